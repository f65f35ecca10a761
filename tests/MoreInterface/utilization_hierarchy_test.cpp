/*
 * Drives the commands that open, close, hide and show folders in a catalog window. Each test
 * selects items, runs a command and then looks at three things that must agree: the flags in the
 * item records, the window's line count, and the items and line numbers of the selection entries.
 * Flags changed directly in a record do not reach the line count until SWRecountLines runs.
 */
#include "Sources/MoreInterface/utilization_hierarchy.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/Interface/selection.h"
#include "Sources/Searching/searching_window.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

class HierarchyKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiskSpec disk{"Disk", 1, 1'000'000, 0, 0, 0, 0, 1, "", {}};
        ItemSpec q = Folder("Q", {Folder("R", {File("r", 1)})});
        // Q is marked open while its parent P is closed, so it adds no lines until P is opened.
        q.flags = kFDExpanded;
        disk.items = {Folder("A", {File("a1", 1), File("a2", 1)}), Folder("B", {File("b1", 1)}),
                      Folder("P", {q, Folder("S", {Folder("T", {File("t", 1)})})}), File("x", 1)};
        v = b.AddDisk(disk);
        FileDirInfo root;
        GetFileData({v, kRootOffset}, root, 0);
        // GetFileData fills a local copy, so the changed flag has to be written back with
        // PutFileData before the recount can see it.
        root.flags |= kFDExpanded;
        PutFileData({v, kRootOffset}, root, 0);
        SWRecountLines(b.info());
    }
    void TearDown() override { ClearSelectionList(b.info(), nullptr, false); }
    void Select(const std::string& path, int32_t line) {
        // The entry is handed over to the list and the fixture keeps no pointer to it; TearDown
        // clears whatever the commands have left there.
        auto* e = new SelectionEntry();
        e->spec = FindItem(b.info(), v, path);
        e->line = line;
        InsertSelectionIntoList(b.info(), e);
        b.info()->selectedItems += 1;
    }
    uint16_t Flags(const std::string& path) {
        FileDirInfo r;
        GetFileData(FindItem(b.info(), v, path), r, 0);
        return r.flags;
    }
    CatalogBuilder b;
    VolumeHandle v = nullptr;
};

TEST_F(HierarchyKeysTest, OpeningTwoFoldersKeepsEntriesOnTheirItemsWithTheirNewLines) {
    ASSERT_EQ(b.info()->lineCount, 5u);  // Disk, A, B, P, x
    Select("A", 2);
    Select("B", 3);
    DoCmdRightArrow(b.info(), nullptr);
    EXPECT_EQ(b.info()->lineCount, 8u);
    SelectionEntry* a = b.info()->selectionHead;
    ASSERT_TRUE(a && a->next);
    EXPECT_TRUE(DataEqual(a->spec, FindItem(b.info(), v, "A")));
    EXPECT_EQ(a->line, 2);
    EXPECT_TRUE(DataEqual(a->next->spec, FindItem(b.info(), v, "B")));
    EXPECT_EQ(a->next->line, 5);
    EXPECT_TRUE(Flags("A/a1") & kFDListed);

    DoCmdLeftArrow(b.info(), nullptr);
    EXPECT_EQ(b.info()->lineCount, 5u);
    EXPECT_EQ(b.info()->selectionHead->next->line, 3);
    EXPECT_FALSE(Flags("A") & kFDExpanded);
}

TEST_F(HierarchyKeysTest, OpeningASubtreeLeavesWhatIsBelowAnOpenSubfolder) {
    Select("P", 4);
    // P, S and T are opened. R becomes visible because Q was open, but stays closed, so its file r
    // adds no line.
    DoOptionCmdRightArrow(b.info(), nullptr);
    EXPECT_TRUE(Flags("P") & kFDExpanded);
    EXPECT_TRUE(Flags("P/S") & kFDExpanded);
    EXPECT_TRUE(Flags("P/S/T") & kFDExpanded);
    EXPECT_FALSE(Flags("P/Q/R") & kFDExpanded) << "Q was open already: not descended into";
    // Disk, A, B, P, Q, R, S, T, t, x
    EXPECT_EQ(b.info()->lineCount, 10u);

    // Closing goes further than opening did: Q, which was open beforehand, is closed as well.
    DoOptionCmdLeftArrow(b.info(), nullptr);
    EXPECT_EQ(b.info()->lineCount, 5u);
    for (const char* path : {"P", "P/Q", "P/S", "P/S/T"}) EXPECT_FALSE(Flags(path) & kFDExpanded) << path;
}

TEST_F(HierarchyKeysTest, HidingMarksTheItemAndItsFoldersAsUserDataAndShowingBringsItBack) {
    FileDirInfo root;
    GetFileData(FindItem(b.info(), v, "A"), root, 0);
    root.flags |= kFDExpanded;
    PutFileData(FindItem(b.info(), v, "A"), root, 0);
    SWRecountLines(b.info());
    ASSERT_EQ(b.info()->lineCount, 7u);
    Select("A/a2", 4);
    auto* disk = new SelectionEntry();
    disk->spec = {v, kRootOffset};
    disk->line = 1;
    InsertSelectionIntoList(b.info(), disk);

    // Hiding takes a2 out of the listing, 7 lines to 6. The selected disk is passed over, yet its
    // entry leaves the selection too.
    DoShowHide(b.info(), nullptr, true);
    EXPECT_TRUE(Flags("A/a2") & kFDHidden);
    EXPECT_TRUE(Flags("A/a2") & kFDCustom);
    EXPECT_TRUE(Flags("A") & kFDCustom);
    EXPECT_FALSE(Flags("") & kFDHidden) << "a disk is never hidden";
    EXPECT_EQ(b.info()->lineCount, 6u);
    EXPECT_EQ(b.info()->selectionHead, nullptr) << "hidden items are not listed: the selection goes";

    DoShowHiddenItems(b.info(), nullptr);
    EXPECT_EQ(b.info()->lineCount, 7u);
    Select("A/a2", 4);
    DoShowHide(b.info(), nullptr, false);
    EXPECT_FALSE(Flags("A/a2") & kFDHidden);
    // a2 is no longer hidden, so this call leaves the count at 7.
    DoShowHiddenItems(b.info(), nullptr);
    EXPECT_EQ(b.info()->lineCount, 7u);
    EXPECT_EQ(b.info()->selectionHead, nullptr);
}

}  // namespace
