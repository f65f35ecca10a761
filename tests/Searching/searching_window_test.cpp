// The search modes in real catalog windows under the virtual display: a
// document opened as a user opens it, searched, and its window's title,
// selection, rows and scrolling read back after the main loop has drawn it.
#include "Sources/Searching/searching_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/ListLines.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
    }
    void TearDown() override {
        ClearSearchBuffer();
        CloseAllWindowsForTests();
    }

    // Writes a catalog of these disks and opens it in a window.
    CatalogWindowInfo* Open(const std::vector<DiskSpec>& disks) {
        CatalogBuilder builder;
        for (const DiskSpec& d : disks) builder.AddDisk(d);
        const std::string path = dir_ / "Search.qvc";
        EXPECT_EQ(WriteDocument(builder.info(), path, false), tb::noErr);
        SendDocuments(tb::kAEOpenDocuments, {path});
        RunLoopUntilIdle();
        window_ = tb::FrontWindow();
        return Catalog(window_);
    }

    std::vector<std::string> Selected(CatalogWindowInfo* c) {
        std::vector<std::string> names;
        for (SelectionEntry* e = c->selectionHead; e; e = e->next) names.push_back(ItemName(c, e->spec));
        return names;
    }

    // The cached rows of pane 1 that show a selected item.
    std::vector<std::string> SelectedRows(CatalogWindowInfo* c) {
        std::vector<std::string> names;
        for (OffscreenEntry* row = c->pane1RowsHead; row; row = row->next)
            if (row->record.flags & kFDSelected) names.push_back(ItemName(c, row->spec));
        return names;
    }

    TempDir dir_;
    WindowRef window_ = nullptr;
};

std::vector<ItemSpec> Fillers(int n) {
    std::vector<ItemSpec> items;
    for (int i = 0; i < n; ++i) items.push_back(File("filler " + std::to_string(100 + i)));
    return items;
}

TEST_F(SearchWindow, FindFirstGoesUpScrollsToTheHitAndSelectsItsRow) {
    DiskSpec alpha = Disk("Alpha", 1, {Folder("Many", Fillers(80)), File("x")});
    DiskSpec beta = Disk("Beta", 2, {Folder("Far", {Folder("Away", {File("target")})})});
    CatalogWindowInfo* c = Open({alpha, beta});
    ASSERT_NE(c, nullptr);
    // Show the whole of Alpha's big folder, then go into Alpha as a level.
    OpenParentHierarchy(c, window_, FindItem(c, c->volumeListHead, "Many/filler 100"));
    c->levelStack = new HierarchyLevel{DataPtr{c->volumeListHead, kRootOffset}, 0, 0, nullptr};
    c->lineCount = uint32_t(LinesForward(c).size());
    c->rebuildPane1 = c->rebuildPane2 = 1;
    SetUpList(c, window_, true, true);

    Filter filter(Criterion(kCritName, kTextIs, "target"));
    ASSERT_TRUE(DoFindFirst(c, window_, filter, true));
    RunLoopUntilIdle();
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(Selected(c), std::vector<std::string>{"target"});
    EXPECT_EQ(SelectedRows(c), std::vector<std::string>{"target"});
    const int32_t line = c->selectionHead->line;
    EXPECT_EQ(line, FindScrollLocation(c, c->selectionHead->spec));
    EXPECT_GE(line, c->pane1TopLine);
    EXPECT_LT(line, c->pane1TopLine + c->pane1PageLines);
    EXPECT_EQ(c->lineCount, LinesForward(c).size());
    EXPECT_EQ(TitleOf(window_).find("\xE2\x80\x9C"), std::string::npos);  // no level in the title
}

TEST_F(SearchWindow, FindAgainClosesWhatItOpenedAndFindAllSelectsEveryHit) {
    DiskSpec disk = Disk("Disk", 1, {Folder("A", {File("m hit"), File("a hit")}), Folder("B", {File("b hit")})});
    CatalogWindowInfo* c = Open({disk});
    Filter filter(Criterion(kCritName, kTextEndsWith, "hit"));
    ASSERT_TRUE(DoFindFirst(c, window_, filter, false));
    RunLoopUntilIdle();
    // The walk follows A's chain as stored; opening A sorts it by name, so
    // the search goes on after "m hit", the last of A's lines.
    EXPECT_EQ(Selected(c), std::vector<std::string>{"m hit"});
    EXPECT_TRUE(ReadRecord(c, FindItem(c, c->volumeListHead, "A")).flags & kFDExpanded);
    ASSERT_TRUE(FindAgain(c, window_, filter, false));
    RunLoopUntilIdle();
    EXPECT_EQ(Selected(c), std::vector<std::string>{"b hit"});
    EXPECT_FALSE(ReadRecord(c, FindItem(c, c->volumeListHead, "A")).flags & kFDExpanded);
    const uint32_t beeps = SWBeepCount();
    EXPECT_FALSE(FindAgain(c, window_, filter, false));
    EXPECT_EQ(SWBeepCount(), beeps + 1);

    ASSERT_TRUE(FindAll(c, window_, filter, true, false));
    RunLoopUntilIdle();
    EXPECT_EQ(Selected(c), (std::vector<std::string>{"a hit", "m hit", "b hit"}));
    EXPECT_EQ(SelectedRows(c), Selected(c));
    EXPECT_EQ(c->lineCount, LinesForward(c).size());
}

TEST_F(SearchWindow, NothingFoundShowsAlert22Once) {
    CatalogWindowInfo* c = Open({Disk("Disk", 1, {File("a")})});
    AlertScript answers(22, {1});
    Filter filter(Criterion(kCritName, kTextIs, "missing"));
    EXPECT_FALSE(FindAll(c, window_, filter, true, false));
    RunLoopUntilIdle();
    EXPECT_EQ(answers.shown(), std::vector<int16_t>{22});
    EXPECT_EQ(c->selectionHead, nullptr);
}

}  // namespace
