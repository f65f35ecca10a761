#include "Sources/Palvek/dataMem_scrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/utilization.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

// The names of the catalog's disks in list order, each with its items' names.
std::vector<std::string> Disks(CatalogWindowInfo* c) {
    std::vector<std::string> out;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
        std::string line = ItemName(c, {v, kRootOffset}) + ":" + std::to_string(v->serial);
        line += ":" + ItemName(c, FindItem(c, v, "F/x"));
        out.push_back(line);
    }
    return out;
}

// Entries are released by the selection code, as in a window.
void Select(CatalogWindowInfo* c, const DataPtr& spec) {
    auto* e = new SelectionEntry();
    e->spec = spec;
    e->line = c->selectionTail ? c->selectionTail->line + 1 : 1;
    InsertSelectionIntoList(c, e);
    if (spec.offset != kRootOffset) c->selectedItems += 1;
}

class DiskScrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMyScrap();
        ClearUndoStack();
        DiskSpec a{"A", 11, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 5)})}};
        a.items[0].children[0].comment = "a comment";
        va = src.AddDisk(a);
        vb = src.AddDisk({"B", 12, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 7)})}});
        dst.AddDisk({"C", 1, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 1)})}});
    }
    void TearDown() override {
        ClearSelectionList(src.info(), nullptr, false);
        ClearSelectionList(dst.info(), nullptr, false);
        ClearUndoStack();
        ResetMyScrap();
    }
    CatalogBuilder src, dst;
    VolumeHandle va = nullptr, vb = nullptr;
};

TEST_F(DiskScrapTest, TwoDisksPasteTwiceAndACopyOfAFileEmptiesTheScrap) {
    Select(src.info(), {va, kRootOffset});
    Select(src.info(), {vb, kRootOffset});
    DoCopy(src.info(), false);
    ASSERT_EQ(CountScrapDisks(), 2u);

    DoPaste(dst.info(), nullptr);
    EXPECT_EQ(gUndoMode, kUndoPaste);
    // The second paste meets the serials in use: the user gives them new ones.
    int alerts = 0;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        EXPECT_EQ(r.number, 60);
        ++alerts;
        return 1;
    });
    DoPaste(dst.info(), nullptr);
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(dst.info()->volumeCount, 5u);
    EXPECT_EQ(CountScrapDisks(), 2u);
    std::vector<std::string> disks = Disks(dst.info());
    EXPECT_EQ(std::count(disks.begin(), disks.end(), "A:11:x"), 1);
    EXPECT_EQ(std::count(disks.begin(), disks.end(), "B:12:x"), 1);
    // Items and ext data came whole; the pasted disks are linked to nothing of the source.
    for (VolumeHandle v = dst.info()->volumeListHead; v; v = v->nextVolume) {
        EXPECT_NE(v, va);
        EXPECT_NE(v, vb);
    }
    EXPECT_EQ(dst.info()->totalFiles, 1u + 2u * 2u);

    Select(src.info(), FindItem(src.info(), va, "F/x"));
    DoCopy(src.info(), false);
    EXPECT_EQ(scrapInUse, 0);
    EXPECT_EQ(CountScrapDisks(), 0u);
}

TEST_F(DiskScrapTest, CutTakesTheDiskOutAndUndoBringsItBack) {
    Select(src.info(), {vb, kRootOffset});
    DoCut(src.info(), nullptr, false);
    EXPECT_EQ(gUndoMode, kUndoCut);
    EXPECT_EQ(src.info()->volumeCount, 1u);
    EXPECT_EQ(src.info()->selectionHead, nullptr);
    EXPECT_EQ(CountScrapDisks(), 1u);
    DoUndo();
    EXPECT_EQ(src.info()->volumeCount, 2u);
    EXPECT_EQ(gUndoMode, kUndoUndoneCut);

    // Clear takes disks out without touching the scrap; a file in the
    // selection is left where it is.
    ClearSelectionList(src.info(), nullptr, false);
    Select(src.info(), {va, kRootOffset});
    DoClear(src.info(), nullptr);
    EXPECT_EQ(gUndoMode, kUndoClear);
    EXPECT_EQ(src.info()->volumeCount, 1u);
    EXPECT_EQ(CountScrapDisks(), 1u);
}

TEST_F(DiskScrapTest, ASpilledDiskPastesEqualToTheSource) {
    ASSERT_TRUE(MoveVolumeToScratch(src.info(), va));
    ASSERT_TRUE(va->volumeState & kVolItemsSpilled);
    Select(src.info(), {va, kRootOffset});
    DoCopy(src.info(), false);
    ASSERT_EQ(CountScrapDisks(), 1u);
    CatalogBuilder empty;
    DoPaste(empty.info(), nullptr);
    ASSERT_EQ(empty.info()->volumeCount, 1u);
    VolumeHandle pasted = empty.info()->volumeListHead;
    EXPECT_EQ(ItemName(empty.info(), {pasted, kRootOffset}), "A");
    EXPECT_EQ(ItemName(empty.info(), FindItem(empty.info(), pasted, "F/x")), "x");
    FileDirInfo record;
    GetFileData(FindItem(empty.info(), pasted, "F/x"), record, empty.info()->scratchRefNum);
    EXPECT_EQ(record.size, 5u);
}

}  // namespace
