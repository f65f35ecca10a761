// The undo stack: taking disks out of a catalog onto it and releasing them.
#include "Sources/Palvek/dataMem_undo.h"

#include <gtest/gtest.h>

#include "Sources/Interface/selection.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"

namespace {

qvtest::DiskSpec Disk(const std::string& name, uint32_t serial) {
    qvtest::DiskSpec spec;
    spec.name = name;
    spec.serial = serial;
    spec.items = {qvtest::File("a", 1), qvtest::Folder("f", {qvtest::File("b", 2)})};
    return spec;
}

class UndoStack : public ::testing::Test {
protected:
    void SetUp() override {
        gUndoMode = kUndoNothing;
        gUndoStack = nullptr;
        gUndoWinInfo = catalog.info();
        for (uint32_t serial = 1; serial <= 3; ++serial) {
            VolumeHandle v = catalog.AddDisk(Disk("Disk " + std::to_string(serial), serial));
            v->labelCopies = uint16_t(serial);
            DataPtr root{v, kRootOffset};
            bool whole = false;
            LRAddSpecToList(catalog.info(), &root, &whole, false);
            v->volumeFlags |= kOnLabelListFlag;
            disks.push_back(v);
        }
    }
    void TearDown() override {
        gUndoMode = kUndoClear;
        ClearUndoStack();
        gUndoWinInfo = nullptr;
    }
    qvtest::CatalogBuilder catalog;
    std::vector<VolumeHandle> disks;
};

TEST_F(UndoStack, ARemovedDiskLeavesTheListTheCountsAndTheLabelList) {
    CatalogWindowInfo* c = catalog.info();
    ASSERT_EQ(c->labelListCount, 3);
    ASSERT_EQ(c->labelTotal, 6);
    const uint32_t files = c->totalFiles;
    RemoveVolumeFromList(c, disks[1]);
    EXPECT_EQ(c->volumeListHead, disks[0]);
    EXPECT_EQ(disks[0]->nextVolume, disks[2]);
    EXPECT_EQ(disks[2]->prevVolume, disks[0]);
    EXPECT_EQ(uint32_t(c->volumeCount), 2u);
    EXPECT_EQ(uint32_t(c->totalFiles), files - disks[1]->fileCount);
    EXPECT_EQ(c->volumeRemoved, 1);
    EXPECT_EQ(c->labelListCount, 2);
    EXPECT_EQ(c->labelTotal, 4);
    EXPECT_EQ(LRFindInList(c, disks[1]), -1);
    EXPECT_EQ(LRFindInList(c, disks[2]), 1);
    EXPECT_EQ(disks[1]->volumeFlags & kOnLabelListFlag, 0u);
    FileDirInfo root;
    GetFileData(DataPtr{disks[1], kRootOffset}, root, 0);
    EXPECT_NE(root.flags & kFDDeleted, 0);
    EXPECT_EQ(gUndoStack, disks[1]);

    RemoveVolumeFromList(c, disks[0]);
    RemoveVolumeFromList(c, disks[2]);
    EXPECT_EQ(c->volumeListHead, nullptr);
    EXPECT_EQ(c->volumeListTail, nullptr);
    EXPECT_EQ(c->labelList, nullptr);
    EXPECT_EQ(c->labelTotal, 0);
    EXPECT_EQ(gUndoStack, disks[2]);
    EXPECT_EQ(disks[2]->nextVolume, disks[0]);
    EXPECT_EQ(PopUndoStack(), disks[2]);
    EXPECT_EQ(gUndoStack, disks[0]);
    InsertDiskIntoList(c, disks[2], false);
}

// The removed disk's items leave the selection: their entries go, the
// selection's counts and sizes drop, and their records lose the selected and
// open marks. Entries of other disks stay.
TEST_F(UndoStack, ARemovedDiskLeavesTheSelection) {
    CatalogWindowInfo* c = catalog.info();
    struct Pick {
        VolumeHandle volume;
        const char* path;  // empty for the root
        bool hidden;
    };
    const Pick picks[] = {{disks[0], "a", false}, {disks[1], "", false}, {disks[1], "f", false},
                          {disks[1], "f/b", true}};
    disks[1]->freeBytes = 100;
    int32_t line = 0;
    for (const Pick& p : picks) {
        DataPtr ptr = p.path[0] ? qvtest::FindItem(c, p.volume, p.path) : DataPtr{p.volume, kRootOffset};
        ASSERT_NE(ptr.volume, nullptr) << p.path;
        FileDirInfo rec;
        GetFileData(ptr, rec, 0);
        if (ptr.offset == kRootOffset) rec.size = 1000;
        rec.flags |= kFDSelected | kFDExpanded;
        if (p.hidden) rec.flags |= kFDHidden;
        PutFileData(ptr, rec, 0);
        auto* e = new SelectionEntry();
        e->spec = ptr;
        e->line = line++;
        InsertSelectionIntoList(c, e);
        if (ptr.offset != kRootOffset) c->selectedItems += 1;
        if (p.hidden) c->selectedHidden += 1;
        c->selectedBytes += ptr.offset == kRootOffset ? rec.size - p.volume->freeBytes : rec.size;
    }
    const uint64_t keptBytes = 1;  // "a" of the first disk

    RemoveVolumeFromList(c, disks[1]);
    ASSERT_EQ(CountSelections(c), 1);
    EXPECT_EQ(c->selectionHead->spec.volume, disks[0]);
    EXPECT_EQ(c->selectionHead, c->selectionTail);
    EXPECT_EQ(c->selectedItems, 1u);
    EXPECT_EQ(c->selectedHidden, 0u);
    EXPECT_EQ(c->selectedBytes, keptBytes);
    for (const Pick& p : picks) {
        if (p.volume != disks[1]) continue;
        DataPtr ptr = p.path[0] ? qvtest::FindItem(c, p.volume, p.path) : DataPtr{p.volume, kRootOffset};
        FileDirInfo rec;
        GetFileData(ptr, rec, c->scratchRefNum);
        EXPECT_EQ(rec.flags & (kFDSelected | kFDExpanded), 0) << p.path;
    }
    delete c->selectionHead;
    c->selectionHead = c->selectionTail = nullptr;
}

TEST_F(UndoStack, ClearingReleasesTheStackOnlyInAnUndoMode) {
    CatalogWindowInfo* c = catalog.info();
    RemoveVolumeFromList(c, disks[0]);
    disks[1]->volumeState |= kVolJustAdded;
    gUndoMode = kUndoNothing;
    ClearUndoStack();
    EXPECT_EQ(gUndoStack, disks[0]);
    EXPECT_NE(disks[1]->volumeState & kVolJustAdded, 0);

    gUndoMode = kUndoRescan;
    ClearUndoStack();
    EXPECT_EQ(gUndoStack, nullptr);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(disks[1]->volumeState & kVolJustAdded, 0);

    // Without a catalog window to undo in, nothing happens at all.
    RemoveVolumeFromList(c, disks[1]);
    gUndoMode = kUndoCut;
    gUndoWinInfo = nullptr;
    ClearUndoStack();
    EXPECT_EQ(gUndoMode, kUndoCut);
    EXPECT_EQ(gUndoStack, disks[1]);
    gUndoWinInfo = c;
}

}  // namespace
