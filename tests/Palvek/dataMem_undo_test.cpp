// The undo stack: taking disks out of a catalog onto it and releasing them.
#include "Sources/Palvek/dataMem_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Sources/Interface/selection.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Memory.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

// Every disk has the same small tree, a file "a" of 1 byte and a folder "f" holding "b" of 2
// bytes, so tests can rely on those paths and sizes. Only the name and serial differ, and a
// rescanned copy is made by passing the same pair again.
qvtest::DiskSpec Disk(const std::string& name, uint32_t serial) {
    qvtest::DiskSpec spec;
    spec.name = name;
    spec.serial = serial;
    spec.items = {qvtest::File("a", 1), qvtest::Folder("f", {qvtest::File("b", 2)})};
    return spec;
}

// Gives each test a catalog of three listed disks, all on the label list as well, with an empty
// undo stack. Members are built in order of declaration and destroyed in reverse, so the scratch
// folder guard outlives the catalog.
class UndoStack : public ::testing::Test {
protected:
    qvtest::ScratchFolderGuard folder;
    void SetUp() override {
        // The undo state is global and outlives a test, so it is set by hand here instead of being
        // taken as the last test left it.
        gUndoMode = kUndoNothing;
        gUndoStack = nullptr;
        gUndoWinInfo = catalog.info();
        for (uint32_t serial = 1; serial <= 3; ++serial) {
            VolumeHandle v = catalog.AddDisk(Disk("Disk " + std::to_string(serial), serial));
            // Each disk asks for as many copies as its serial, giving a label total of 1 + 2 + 3 =
            // 6. The uneven numbers show which disk's copies were subtracted on removal.
            v->labelCopies = uint16_t(serial);
            DataPtr root{v, kRootOffset};
            bool whole = false;
            LRAddSpecToList(catalog.info(), &root, &whole, false);
            v->volumeFlags |= kOnLabelListFlag;
            disks.push_back(v);
        }
    }
    void TearDown() override {
        // ClearUndoStack releases stacked disks only in an undo mode. A test may end in
        // kUndoNothing with disks still stacked, so a mode is forced first.
        gUndoMode = kUndoClear;
        ClearUndoStack();
        // The catalog is destroyed after this returns, so the global must not go on pointing at
        // its window record.
        gUndoWinInfo = nullptr;
    }
    qvtest::CatalogBuilder catalog;
    std::vector<VolumeHandle> disks;
};

TEST_F(UndoStack, ARemovedDiskLeavesTheListTheCountsAndTheLabelList) {
    CatalogWindowInfo* c = catalog.info();
    ASSERT_EQ(c->labelListCount, 3);
    ASSERT_EQ(c->labelTotal, 6);
    // Taken before the removal, because the catalog's total is lowered by it. The disk itself is
    // only moved to the stack, so its own fileCount can still be read afterwards.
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
    // LRFindInList gives an index, or -1 for a disk not on the list. Disk 3 was at index 2 and
    // moves down to 1 when the entry before it goes.
    EXPECT_EQ(LRFindInList(c, disks[1]), -1);
    EXPECT_EQ(LRFindInList(c, disks[2]), 1);
    EXPECT_EQ(disks[1]->volumeFlags & kOnLabelListFlag, 0u);
    FileDirInfo root;
    GetFileData(DataPtr{disks[1], kRootOffset}, root, 0);
    // Removal marks the root record as deleted. Undo has to take the mark off again, which the
    // tests further down check.
    EXPECT_NE(root.flags & kFDDeleted, 0);
    EXPECT_EQ(gUndoStack, disks[1]);

    // Taking out the remaining disks covers the ends of the list: head, tail and the label list
    // itself must all become null, not just empty.
    RemoveVolumeFromList(c, disks[0]);
    RemoveVolumeFromList(c, disks[2]);
    EXPECT_EQ(c->volumeListHead, nullptr);
    EXPECT_EQ(c->volumeListTail, nullptr);
    EXPECT_EQ(c->labelList, nullptr);
    EXPECT_EQ(c->labelTotal, 0);
    // The stack is last in, first out and is linked through nextVolume, the same field the catalog
    // list uses. After removing disks 2, 1 and 3 it reads 3, 1, 2 from the top.
    EXPECT_EQ(gUndoStack, disks[2]);
    EXPECT_EQ(disks[2]->nextVolume, disks[0]);
    EXPECT_EQ(PopUndoStack(), disks[2]);
    EXPECT_EQ(gUndoStack, disks[0]);
    // A popped disk is on neither list, so it is put back into the catalog and not left without a
    // holder.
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
    // One item of a disk that stays, then the root, a folder and a hidden nested file of the disk
    // that goes, so each kind of entry passes through the removal.
    const Pick picks[] = {{disks[0], "a", false}, {disks[1], "", false}, {disks[1], "f", false},
                          {disks[1], "f/b", true}};
    // A root counts in the selected bytes as its size less the free space. With the size of 1000
    // set below, that is 1000 - 100 = 900, so subtracting the plain size on removal would give a
    // wrong total.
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
        // Roots are left out of selectedItems. The count is 3 before the removal ("a", "f" and
        // "f/b") and must drop to 1, while selectedHidden goes from 1 to 0.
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
    // The records are read again from the stacked disk, since the marks live in them and not in
    // the selection entries. Left in place, they would come back with the disk on undo.
    for (const Pick& p : picks) {
        if (p.volume != disks[1]) continue;
        DataPtr ptr = p.path[0] ? qvtest::FindItem(c, p.volume, p.path) : DataPtr{p.volume, kRootOffset};
        FileDirInfo rec;
        GetFileData(ptr, rec, c->scratchRefNum);
        EXPECT_EQ(rec.flags & (kFDSelected | kFDExpanded), 0) << p.path;
    }
    // The entry that stays was allocated by this test. Both ends are nulled so that the catalog's
    // record keeps no pointer to it.
    delete c->selectionHead;
    c->selectionHead = c->selectionTail = nullptr;
}

TEST_F(UndoStack, ClearingReleasesTheStackOnlyInAnUndoMode) {
    CatalogWindowInfo* c = catalog.info();
    RemoveVolumeFromList(c, disks[0]);
    // Set by hand on a disk that is still listed, to tell a clear that ends the undoable operation
    // from one that leaves the marks alone.
    disks[1]->volumeState |= kVolJustAdded;
    gUndoMode = kUndoNothing;
    ClearUndoStack();
    EXPECT_EQ(gUndoStack, disks[0]);
    EXPECT_NE(disks[1]->volumeState & kVolJustAdded, 0);
    // The state has ended: no window is the undo window any more.
    EXPECT_EQ(gUndoWinInfo, nullptr);
    EXPECT_EQ(gUndoWindow, nullptr);

    // The clear above nulled the undo window. It is needed again here, because the just-added
    // marks sit on that window's listed disks.
    gUndoWinInfo = c;
    gUndoMode = kUndoRescan;
    ClearUndoStack();
    EXPECT_EQ(gUndoStack, nullptr);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(disks[1]->volumeState & kVolJustAdded, 0);

    // Without a catalog window the window's record is never read, and the
    // state still ends.
    RemoveVolumeFromList(c, disks[1]);
    gUndoMode = kUndoCut;
    gUndoWinInfo = nullptr;
    ClearUndoStack();
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(gUndoStack, nullptr);
    gUndoWinInfo = c;
}

// ---------------------------------------------------------------------------
// Undo

std::vector<VolumeHandle> Listed(CatalogWindowInfo* c) {
    std::vector<VolumeHandle> out;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) out.push_back(v);
    return out;
}

// Walks the same nextVolume link as Listed, so a disk can be in only one of the two chains at a
// time. Tests compare both to see where a disk is.
std::vector<VolumeHandle> Stacked() {
    std::vector<VolumeHandle> out;
    for (VolumeHandle v = gUndoStack; v; v = v->nextVolume) out.push_back(v);
    return out;
}

// Passes the catalog's scratch file number, so the root can be read even when the disk's items
// have been spilled.
uint16_t RootFlags(CatalogWindowInfo* c, VolumeHandle v) {
    FileDirInfo rec;
    GetFileData(DataPtr{v, kRootOffset}, rec, c->scratchRefNum);
    return rec.flags;
}

// Returns the selected disks in selection order and checks on the way that each entry is a root
// whose own record carries the selected mark, so entries and records must agree.
std::vector<VolumeHandle> SelectedRoots(CatalogWindowInfo* c) {
    std::vector<VolumeHandle> out;
    for (SelectionEntry* e = c->selectionHead; e; e = e->next) {
        EXPECT_EQ(e->spec.offset, kRootOffset);
        EXPECT_NE(RootFlags(c, e->spec.volume) & kFDSelected, 0);
        out.push_back(e->spec.volume);
    }
    return out;
}

// Takes disks out of a catalog as Clear does.
void ClearAsClearDoes(CatalogWindowInfo* c, WindowRef window, const std::vector<VolumeHandle>& volumes) {
    // The old state is ended first, so that the stack will hold only the disks of this clear.
    // Forgetting the just-added marks keeps disks added earlier from being taken for part of it.
    ClearUndoStack();
    ForgetJustAdded(c);
    for (VolumeHandle v : volumes) RemoveVolumeFromList(c, v);
    // The state is set after the removals and not before, since ClearUndoStack at the top resets
    // both the mode and the undo window.
    gUndoMode = kUndoClear;
    gUndoWinInfo = c;
    gUndoWindow = window;
}

class Undo : public UndoStack {
protected:
    // There is no real window in these tests, so gUndoWindow is null and DoUndo has to work from
    // the window record alone.
    void ClearDisks(const std::vector<VolumeHandle>& volumes) { ClearAsClearDoes(catalog.info(), nullptr, volumes); }
};

// Follows a clear through two undos: the mode goes from kUndoClear to kUndoUndoneClear and back,
// and the disks move from stack to list and back with it.
TEST_F(Undo, ClearedDisksComeBackSelectedAndGoAgain) {
    CatalogWindowInfo* c = catalog.info();
    ClearDisks({disks[0], disks[2]});
    ASSERT_EQ(Listed(c), std::vector<VolumeHandle>{disks[1]});
    EXPECT_TRUE(disks[0]->volumeState & kVolItemsSpilled);
    // Starts from 1 so that the change to 0, which the undo must make, can be seen.
    c->savedState = 1;

    DoUndo();
    EXPECT_EQ(gUndoMode, kUndoUndoneClear);
    // Disk 3 is popped before disk 1, yet the list has its old order again, so the place in the
    // list doesn't depend on the order of popping.
    EXPECT_EQ(Listed(c), (std::vector<VolumeHandle>{disks[0], disks[1], disks[2]}));
    EXPECT_TRUE(Stacked().empty());
    // Selected before the list is sorted again; their lines are renumbered
    // at the next rebuild.
    std::vector<VolumeHandle> selected = SelectedRoots(c);
    // Both sides are sorted by handle because the order of the selection is not part of what is
    // checked.
    std::sort(selected.begin(), selected.end());
    std::vector<VolumeHandle> back = {disks[0], disks[2]};
    std::sort(back.begin(), back.end());
    EXPECT_EQ(selected, back);
    EXPECT_EQ(c->recountSelection, 1);
    for (VolumeHandle v : {disks[0], disks[2]}) {
        EXPECT_EQ(RootFlags(c, v) & kFDDeleted, 0);
        EXPECT_FALSE(v->volumeState & kVolItemsSpilled);  // read back: memory allows
        // Back off the label list they were on.
        EXPECT_EQ(v->volumeFlags & kOnLabelListFlag, 0u);
    }
    EXPECT_EQ(c->lineCount, 3u);
    EXPECT_EQ(c->savedState, 0);
    EXPECT_EQ(c->needsSetUpList, 1);
    // The unary plus hands EXPECT_EQ a plain value. Without it the macro would bind a reference to
    // the field itself.
    EXPECT_EQ(+c->volumeCount, 3u);

    // Undoing the undo must take out just the two disks that came back. Disk 2 stays, and the
    // selection made by the first undo is emptied with them.
    DoUndo();
    EXPECT_EQ(gUndoMode, kUndoClear);
    EXPECT_EQ(Listed(c), std::vector<VolumeHandle>{disks[1]});
    EXPECT_EQ(Stacked().size(), 2u);
    EXPECT_EQ(c->selectionHead, nullptr);
    EXPECT_EQ(c->lineCount, 1u);
    EXPECT_EQ(+c->volumeCount, 1u);
}

TEST_F(Undo, ARescanSwapsTheOldAndNewCopies) {
    CatalogWindowInfo* c = catalog.info();
    // As a rescan leaves it: the old copy stacked, the new one listed.
    ClearUndoStack();
    ForgetJustAdded(c);
    VolumeHandle old = disks[1];
    RemoveVolumeFromList(c, old);
    // BuildDisk makes a disk without listing it, and the next line inserts it. The name and serial
    // are those of the old copy, as after a real rescan.
    VolumeHandle fresh = catalog.BuildDisk(Disk("Disk 2", 2));
    InsertDiskIntoList(c, fresh, false);
    gUndoMode = kUndoRescan;
    gUndoWinInfo = c;

    DoUndo();
    EXPECT_EQ(gUndoMode, kUndoUndoneRescan);
    EXPECT_EQ(Stacked(), std::vector<VolumeHandle>{fresh});
    std::vector<VolumeHandle> listed = Listed(c);
    EXPECT_NE(std::find(listed.begin(), listed.end(), old), listed.end());
    EXPECT_EQ(RootFlags(c, old) & kFDDeleted, 0);
    // The mark has moved with the swap: inserting the fresh copy gave it kVolJustAdded, and now
    // the old copy is the one just added.
    EXPECT_TRUE(old->volumeState & kVolJustAdded);
    EXPECT_FALSE(old->volumeState & kVolRestored);
    // Unlike the undo of a clear, a swap of copies selects nothing.
    EXPECT_EQ(c->selectionHead, nullptr);

    DoUndo();
    EXPECT_EQ(gUndoMode, kUndoRescan);
    EXPECT_EQ(Stacked(), std::vector<VolumeHandle>{old});
    listed = Listed(c);
    EXPECT_NE(std::find(listed.begin(), listed.end(), fresh), listed.end());
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(RootFlags(c, fresh) & kFDDeleted, 0);
}

TEST_F(Undo, ADiskAddedOutsideAnyUndoableOperationStays) {
    CatalogWindowInfo* c = catalog.info();
    ClearUndoStack();
    // Copied in from another catalog: inserted, with no undo state of its own.
    VolumeHandle copied = catalog.BuildDisk(Disk("Copied", 9));
    InsertDiskIntoList(c, copied, false);
    ASSERT_TRUE(copied->volumeState & kVolJustAdded);
    // Clearing forgets the just-added mark that the insertion gave the copied disk. The first undo
    // then brings disk 1 back and the second stacks it again, and the copied disk must not go
    // along.
    ClearDisks({disks[0]});
    DoUndo();
    DoUndo();
    std::vector<VolumeHandle> listed = Listed(c);
    EXPECT_NE(std::find(listed.begin(), listed.end(), copied), listed.end());
    EXPECT_EQ(Stacked(), std::vector<VolumeHandle>{disks[0]});
}

TEST_F(Undo, NothingHappensWithoutAnUndoOrWithoutMemory) {
    CatalogWindowInfo* c = catalog.info();
    // None of these modes is one that DoUndo acts on, so both the mode and the list must stay as
    // they are.
    for (uint16_t mode : {uint16_t(0), uint16_t(1), uint16_t(14)}) {
        gUndoMode = mode;
        gUndoWinInfo = c;
        DoUndo();
        EXPECT_EQ(gUndoMode, mode);
        EXPECT_EQ(Listed(c).size(), 3u);
    }
    ClearDisks({disks[0]});
    std::vector<int16_t> alerts;
    // Answers each alert with 1 and records its number. The lambda holds a reference to the local
    // vector, so it has to be removed before the test returns.
    SetAlertAnswerer([&](const AlertRequest& r) {
        alerts.push_back(r.number);
        return int16_t(1);
    });
    // The reserve down to 20,480 bytes, with no memory to grow it back.
    const int64_t budget = tb::FreeMem() + tb::MemoryInUse();
    AllocateBuffer();
    tb::SetHandleSize(mainBuffer, 20480);
    // Set after the reserve has been shrunk, because the budget is worked out from the memory in
    // use at that moment. It leaves just minFreeRAM to spare.
    tb::SetMemoryBudget(tb::MemoryInUse() + minFreeRAM);
    DoUndo();
    EXPECT_EQ(alerts, (std::vector<int16_t>{17, 19}));
    // The refusal must come before anything is moved: the mode is unchanged and the cleared disk
    // is still off the list, so the undo can be tried again.
    EXPECT_EQ(gUndoMode, kUndoClear);
    EXPECT_EQ(Listed(c).size(), 2u);
    // The reserve, the budget and the low-memory flag are global, so all are put back. The
    // pointers are nulled as well, since the handles are gone.
    tb::DisposeHandle(mainBuffer);
    tb::DisposeHandle(emergencyBuffer);
    mainBuffer = emergencyBuffer = nullptr;
    tb::SetMemoryBudget(budget);
    gMemLow = 0;
    SetAlertAnswerer(nullptr);
}

TEST_F(Undo, ClosingTheUndoWindowEndsTheStateBeforeItsRecordGoes) {
    // A second window record apart from the fixture's catalog, so that disposing of it leaves that
    // catalog to be checked at the end.
    CatalogWindowInfo* undoWindow = NewCatalogWindowRecord(nullptr, tb::Rect{});
    ASSERT_NE(undoWindow, nullptr);
    VolumeHandle v = catalog.BuildDisk(Disk("Elsewhere", 1));
    InsertDiskIntoList(undoWindow, v, false);
    ClearUndoStack();
    RemoveVolumeFromList(undoWindow, v);
    gUndoMode = kUndoClear;
    gUndoWinInfo = undoWindow;
    // Disposing must end the undo state while the record can still be read, and release the
    // stacked disk with it. Otherwise gUndoWinInfo would point at freed memory.
    DisposeCatalogWindowRecord(undoWindow);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(gUndoWinInfo, nullptr);
    EXPECT_EQ(gUndoStack, nullptr);
    // A scan elsewhere then clears the state again without touching it.
    ClearUndoStack();
    DoUndo();
    EXPECT_EQ(Listed(catalog.info()).size(), 3u);
}

TEST(UndoItem, TheTextFollowsTheMode) {
    const uint16_t saved = gUndoMode;
    struct Case {
        uint16_t mode;
        const char* key;
        bool enabled;
    };
    // The number in the key is the mode itself. Mode 0 has the default text and is the one case
    // here where the item is disabled.
    const Case cases[] = {{0, "undo string default", false}, {2, "undo string 2", true},
                          {8, "undo string 8", true}, {13, "undo string 13", true}};
    for (const Case& k : cases) {
        gUndoMode = k.mode;
        Str255 text, expected;
        EXPECT_EQ(GetUndoItemText(text), k.enabled) << k.mode;
        UGetLocalizedPString(k.key, expected);
        // A missing string could leave both texts empty and equal, so the expected one must have a
        // length before the two are compared.
        ASSERT_GT(expected[0], 0) << k.key;
        // These are Pascal strings: byte 0 is the length and the text starts at byte 1, without a
        // terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]),
                  std::string(reinterpret_cast<char*>(expected + 1), expected[0]));
    }
    gUndoMode = saved;
}

// ---------------------------------------------------------------------------
// Edit > Undo in the running application

class UndoInTheApplication : public ::testing::Test {
protected:
    // These tests drive the whole application. Leftover windows are closed before and after each
    // test, and the scan flags are global, so they are saved here and put back in TearDown.
    void SetUp() override {
        qvtest::StartApplicationForTests();
        qvtest::CloseAllWindowsForTests();
        savedFlags_ = gScanFlags;
        gScanFlags |= kScanNoIdentFiles | kScanUpdateWithoutAsking;
    }
    void TearDown() override {
        qvtest::CloseAllWindowsForTests();
        gScanFlags = savedFlags_;
        // Start-up took the memory reserve; later tests squeeze memory without it.
        tb::DisposeHandle(mainBuffer);
        tb::DisposeHandle(emergencyBuffer);
        mainBuffer = emergencyBuffer = nullptr;
    }
    // Scans as the Scan command does: the progress window closes after.
    static OSErr Scan(WindowRef window, tb::FSVolumeRefNum disk) {
        OSErr err = ScanDrive(qvtest::Catalog(window), window, disk, true, true);
        CloseScanProgressWindow();
        qvtest::RunLoopUntilIdle();
        return err;
    }
    // Edit > Undo chosen from the menu bar, and the item's text afterwards.
    std::string ChooseUndo() {
        // The menu text is brought up to date by MAdjustMenus, so it must run after the undo and
        // before the text is read. What is returned names the next step, not the one just done.
        EXPECT_TRUE(tb::ChooseMenuItem(kEditMenuID, 1, 0));
        qvtest::RunLoopUntilIdle();
        MAdjustMenus();
        return qvtest::MenuText(kEditMenuID, 1);
    }
    static std::string Text(const char* key) {
        Str255 text;
        UGetLocalizedPString(key, text);
        return tb::PStrToUTF8(text);
    }
    WindowRef NewWindow() {
        EXPECT_TRUE(OpenNewUntitledWindow());
        qvtest::RunLoopUntilIdle();
        // Relies on the window opened last being at the back of the list.
        return qvtest::ListedWindows().back();
    }

    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;

private:
    uint32_t savedFlags_ = 0;
};

TEST_F(UndoInTheApplication, UndoSwapsARescansCopiesAndPutsBackClearedDisks) {
    WindowRef window = NewWindow();
    CatalogWindowInfo* c = qvtest::Catalog(window);
    ASSERT_NE(c, nullptr);
    qvtest::TreeBuilder tree(dir / "Undo Disk");
    tree.Folder("");
    tree.File("a.txt", 10);
    tree.File("Docs/b.txt", 20);
    const tb::FSVolumeRefNum disk = volumes.Add(tree.root());
    ASSERT_NE(disk, 0);

    // Scanned, then rescanned after a change: the old copy waits on the stack.
    ASSERT_EQ(Scan(window, disk), 0);
    VolumeHandle old = c->volumeListHead;
    ASSERT_NE(old, nullptr);
    FileDirInfo root;
    GetFileData(DataPtr{old, kRootOffset}, root, c->scratchRefNum);
    // Shifts the date stored in the catalog by 100, so that it no longer agrees with the root on
    // disk when the rescan compares them.
    root.modified -= 100;
    PutFileData(DataPtr{old, kRootOffset}, root, c->scratchRefNum);
    tree.File("Docs/new.txt", 5);
    ASSERT_EQ(Scan(window, disk), 0);
    VolumeHandle fresh = c->volumeListHead;
    ASSERT_NE(fresh, old);
    ASSERT_EQ(gUndoMode, kUndoRescan);
    MAdjustMenus();
    // String 9 goes with a rescan that can be undone and string 8 with one that has been undone,
    // so the text must alternate as the two copies swap.
    EXPECT_EQ(qvtest::MenuText(kEditMenuID, 1), Text("undo string 9"));

    EXPECT_EQ(ChooseUndo(), Text("undo string 8"));
    EXPECT_EQ(gUndoMode, kUndoUndoneRescan);
    EXPECT_EQ(Listed(c), std::vector<VolumeHandle>{old});
    EXPECT_EQ(Stacked(), std::vector<VolumeHandle>{fresh});
    EXPECT_EQ(RootFlags(c, old) & kFDDeleted, 0);

    EXPECT_EQ(ChooseUndo(), Text("undo string 9"));
    EXPECT_EQ(gUndoMode, kUndoRescan);
    EXPECT_EQ(Listed(c), std::vector<VolumeHandle>{fresh});
    EXPECT_EQ(Stacked(), std::vector<VolumeHandle>{old});

    // Three disks taken out as Clear does, then Undo: all back and selected.
    qvtest::CatalogBuilder builder;
    std::vector<VolumeHandle> three;
    for (uint32_t n = 2; n <= 4; ++n) {
        three.push_back(builder.BuildDisk(Disk("Disk " + std::to_string(n), n)));
        InsertDiskIntoList(c, three.back(), false);
    }
    ClearAsClearDoes(c, window, three);
    EXPECT_EQ(ChooseUndo(), Text("undo string 3"));
    EXPECT_EQ(gUndoMode, kUndoUndoneClear);
    // The fresh copy of the scanned disk and the three returned ones. Only those three are
    // selected.
    EXPECT_EQ(Listed(c).size(), 4u);
    EXPECT_EQ(CountSelections(c), 3);
    for (VolumeHandle v : three) EXPECT_NE(RootFlags(c, v) & kFDSelected, 0);
    EXPECT_EQ(c->savedState, 0);

    // The undo window closes; a scan in another window then starts afresh.
    USetFileSavedState(c, window, true);
    CloseAnyWindow(window);
    qvtest::RunLoopUntilIdle();
    EXPECT_EQ(gUndoWinInfo, nullptr);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    WindowRef other = NewWindow();
    ASSERT_EQ(Scan(other, disk), 0);
    EXPECT_EQ(gUndoWinInfo, qvtest::Catalog(other));
    // A first scan of a disk can be undone too: the new window has become the undo window, and the
    // text is the same as after undoing a rescan.
    EXPECT_EQ(ChooseUndo(), Text("undo string 8"));
}

}  // namespace
