/*
 * Column frames, line heights and the cached rows of each pane are worked out here without a real
 * window, from geometry set by hand. PrepareWindow fixes the sizes, AddDiskOfFiles makes a disk on
 * which file fk is line k, and Rebuild has SetUpList fill the caches, whose names are then
 * compared with a range of line numbers. The caches and selection entries are separate lists that
 * have to be disposed of while the catalog still exists.
 */
#include "Sources/Drawing/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListLines.h"

using namespace qvtest;
using Names = std::vector<std::string>;

TEST(ColumnLayout, DefaultColumnsGetTheirFrames) {
    SetDefaultPreferences();
    ColumnHeader columns[kColumnCount];
    std::copy(std::begin(gDefaultCHeaders), std::end(gDefaultCHeaders), columns);
    // The default headers may carry frames already. Cleared, any frame found below comes from
    // LayOutColumnFrames.
    for (ColumnHeader& h : columns) h.frame = {};
    LayOutColumnFrames(columns);
    struct Case {
        int16_t kind, left, right;
    };
    // Each column starts 10 pixels after the one before it ends: the name takes 5 to 245, so the
    // size starts at 255.
    const Case cases[] = {{kColumnName, 5, 245}, {kColumnSize, 255, 305}, {kColumnKind, 315, 445},
                          {kColumnModified, 455, 555}};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(columns[slot].kind, cases[slot].kind);
        EXPECT_EQ(columns[slot].frame.left, cases[slot].left);
        EXPECT_EQ(columns[slot].frame.right, cases[slot].right);
        EXPECT_EQ(columns[slot].frame.top, 1);
        EXPECT_EQ(columns[slot].frame.bottom, 16);
    }
    EXPECT_EQ(columns[4].inUse, 0);
    EXPECT_EQ(columns[4].frame.right, 0);  // slots not in use are left alone
}

// With a small font the line is the icon plus 2 pixels, so 32 gives 34. An icon size that is not
// supported, such as 20, is set to 16 first and gives 18.
TEST(LineMetrics, LineHeightFollowsIconAndTextAndFixesOddIconSizes) {
    struct Case {
        uint16_t icon, fontSize;
        uint16_t usedIcon;
        int16_t height;
    };
    // A 24-pixel font is taller than any 16-pixel icon: its own ascent and
    // descent, measured, make the line (0 below stands for that).
    const Case cases[] = {{16, 9, 16, 18}, {20, 9, 16, 18}, {12, 9, 12, 14}, {32, 9, 32, 34}, {16, 24, 16, 0}};
    // The sizes are globals that other tests share, so they are put back at the end.
    const uint16_t savedIcon = gIconSize, savedSize = gFontSize;
    for (const Case& c : cases) {
        gIconSize = c.icon;
        gFontSize = c.fontSize;
        CalculateLineDimensions(nullptr);
        EXPECT_EQ(gIconSize, c.usedIcon);
        int16_t ascent = 0, descent = 0;
        ListTextMetrics(gCurrentFont, c.fontSize, ascent, descent);
        const int16_t height = c.height ? c.height : int16_t(ascent + descent + 2);
        if (!c.height) {
            // The font case proves something only if the text really is taller than the 18-pixel
            // line of a 16-pixel icon.
            EXPECT_GT(height, 18 + 6);
        }
        EXPECT_EQ(gLineHeight, height) << "icon " << c.icon << " size " << c.fontSize;
        EXPECT_EQ(gFontAscent + gFontDescent + 2 <= gLineHeight, true);
    }
    gNewPrintingIconSize = 7;
    CalculatePrintingLineDimensions(nullptr);
    EXPECT_EQ(gNewPrintingIconSize, 16);
    EXPECT_EQ(gCatalogPrintingLineHeight, 18);
    gIconSize = savedIcon;
    gFontSize = savedSize;
    // The line height and font metrics derive from the two sizes, so restoring those alone would
    // leave them stale.
    CalculateLineDimensions(nullptr);
}

namespace {

// A window 223 pixels high under the status bar: ten rows of 18 pixels in
// one pane (the tenth partly visible).
void PrepareWindow(CatalogWindowInfo* c) {
    // A 16-pixel icon with font size 9 gives the 18-pixel line that the row counts in these tests
    // rely on.
    gIconSize = 16;
    gFontSize = 9;
    c->showStatusBar = 1;
    c->headerTop = 30;
    c->listTop = 46;
    c->windowBounds = {100, 100, 100 + 223, 100 + 400};
}

// The next pointer is read before its entry is deleted, and head and tail are cleared so that
// nothing refers to freed entries.
void DisposeCachesAndSelection(CatalogWindowInfo* c) {
    DisposeList1(c);
    DisposeList2(c);
    for (SelectionEntry* e = c->selectionHead; e;) {
        SelectionEntry* next = e->next;
        delete e;
        e = next;
    }
    c->selectionHead = c->selectionTail = nullptr;
}

// A volume of `files` files, open, sorted by name: lines = files + 1.
VolumeHandle AddDiskOfFiles(CatalogBuilder& cb, int files) {
    DiskSpec disk;
    disk.name = "D";
    for (int k = 1; k <= files; ++k) disk.items.push_back(File("f" + std::to_string(k)));
    VolumeHandle v = cb.AddDisk(disk);
    SetItemFlags(cb.info(), {v, kRootOffset}, kFDExpanded);
    SetSortingMethod(cb.info(), kFileSortName, kVolumeSortName, true);
    cb.info()->lineCount = uint32_t(LinesForward(cb.info()).size());
    return v;
}

Names RowNames(CatalogWindowInfo* c, OffscreenEntry* head) {
    Names names;
    for (OffscreenEntry* row = head; row; row = row->next) names.push_back(ItemName(c, row->spec));
    return names;
}

// Names of lines from..to of a disk made by AddDiskOfFiles.
Names Range(int from, int to) {
    // Both ends are included and 0 stands for the disk: Range(0, 2) is D, f1, f2.
    Names names;
    for (int k = from; k <= to; ++k) names.push_back(k == 0 ? "D" : "f" + std::to_string(k));
    return names;
}

// The flags force both caches to be made anew. Tests that call SetUpList directly let it start
// from the rows already cached.
void Rebuild(CatalogWindowInfo* c) {
    c->rebuildPane1 = c->rebuildPane2 = 1;
    SetUpList(c, nullptr, true, true);
}

// The two helpers hide the free functions of the same names, hence the :: in their bodies.
// TearDown runs before b is destroyed, so the catalog is still there when its lists are freed.
class SetUpListTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareWindow(info()); }
    void TearDown() override { DisposeCachesAndSelection(info()); }
    CatalogWindowInfo* info() { return b.info(); }
    Names RowNames(OffscreenEntry* head) { return ::RowNames(info(), head); }
    void Rebuild() { ::Rebuild(info()); }

    CatalogBuilder b;
};

}  // namespace

// A maximum of 1 means no scrolling, as values start at one. The page size depends on the geometry
// alone, so it is 10 even without lines.
TEST_F(SetUpListTest, ACatalogWithoutLinesHasEmptyCachesAndCannotScroll) {
    Rebuild();
    EXPECT_EQ(info()->pane1RowsHead, nullptr);
    EXPECT_EQ(info()->pane1RowsTail, nullptr);
    EXPECT_EQ(info()->pane1ScrollBar.maximum, 1);
    EXPECT_EQ(info()->pane1PageLines, 10);
    EXPECT_EQ(info()->rebuildPane1, 0);
}

TEST(SetUpListPages, PagesShorterOrEqualToTheLines) {
    struct Case {
        int files;
        int rows;
        int32_t maximum;
    };
    // 5 lines: the rest only, no scrolling; 9 lines (page − 1): no scrolling;
    // 10 lines (a page): one line of scrolling shows the partly visible row whole.
    const Case cases[] = {{4, 5, 1}, {8, 9, 1}, {9, 10, 2}, {30, 10, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        CatalogBuilder cb;
        PrepareWindow(cb.info());
        AddDiskOfFiles(cb, c.files);
        Rebuild(cb.info());
        EXPECT_EQ(RowNames(cb.info(), cb.info()->pane1RowsHead), Range(0, c.rows - 1));
        EXPECT_EQ(ItemName(cb.info(), cb.info()->pane1RowsTail->spec), Range(c.rows - 1, c.rows - 1)[0]);
        EXPECT_EQ(cb.info()->pane1ScrollBar.maximum, c.maximum);
        EXPECT_EQ(cb.info()->pane1ScrollBar.viewSize, 10);
        DisposeCachesAndSelection(cb.info());
    }
}

TEST_F(SetUpListTest, ScrollingWalksFromTheCachedHead) {
    AddDiskOfFiles(b, 30);
    Rebuild();
    // The values move the page forward, back, to the end, past the end and to the start. 99 is
    // held to the maximum, 23, so the top line stays 22.
    for (int32_t value : {6, 3, 23, 99, 1}) {
        info()->pane1ScrollBar.value = value;
        SetUpList(info(), nullptr, true, true);
        const int32_t top = std::min(value, 23) - 1;
        EXPECT_EQ(info()->pane1TopLine, top);
        // At the end of the range the partly visible last row shows whole.
        EXPECT_EQ(RowNames(info()->pane1RowsHead), Range(top, std::min(top + 9, 30)));
        EXPECT_EQ(info()->pane2TopLine, top);  // unsplit: the lower pane follows the upper
    }
    // Each row holds a fresh copy of its item's record.
    for (OffscreenEntry* row = info()->pane1RowsHead; row; row = row->next) {
        FileDirInfo rec = ReadRecord(info(), row->spec);
        EXPECT_EQ(std::memcmp(&rec, &row->record, sizeof rec), 0);
        // SetUpList leaves the icon and the kind text empty.
        EXPECT_EQ(row->icon, nullptr);
        EXPECT_EQ(row->kindText[0], 0);
        if (row->next) {
            EXPECT_EQ(row->next->prev, row);
        }
    }
}

TEST_F(SetUpListTest, ASplitWindowCachesBothPanes) {
    AddDiskOfFiles(b, 30);
    info()->splitY = 100;
    info()->pane2ScrollBar.value = 5;
    Rebuild();
    EXPECT_EQ(info()->pane1PageLines, 3);  // 46 to 99
    EXPECT_EQ(info()->pane2PageLines, 6);  // 102 to 208
    EXPECT_EQ(RowNames(info()->pane1RowsHead), Range(0, 2));
    EXPECT_EQ(RowNames(info()->pane2RowsHead), Range(4, 9));
    EXPECT_EQ(info()->pane2TopLine, 4);

    // Unsplitting leaves the lower cache as it was.
    info()->splitY = 0;
    info()->pane1ScrollBar.value = 8;
    SetUpList(info(), nullptr, true, true);
    EXPECT_EQ(info()->pane2TopLine, 7);
    EXPECT_EQ(RowNames(info()->pane2RowsHead), Range(4, 9));
}

TEST_F(SetUpListTest, AnEmptyContentRectangleLeavesTheCaches) {
    AddDiskOfFiles(b, 30);
    Rebuild();
    OffscreenEntry* head = info()->pane1RowsHead;
    // Top and bottom are equal, so there is no height to lay rows in. Even with both rebuild flags
    // set, the old rows and top line must remain.
    info()->windowBounds = {100, 100, 100, 500};
    info()->pane1ScrollBar.value = 10;
    Rebuild();
    EXPECT_EQ(info()->pane1RowsHead, head);
    EXPECT_EQ(info()->pane1TopLine, 0);
}

TEST_F(SetUpListTest, OneRebuildRenumbersEverySelectedLineAlsoBelowThePage) {
    VolumeHandle v = AddDiskOfFiles(b, 30);
    for (int k : {25, 2, 7}) {
        const DataPtr item = FindItem(info(), v, "f" + std::to_string(k));
        SetItemFlags(info(), item, kFDSelected);
        auto* e = new SelectionEntry();
        e->spec = item;
        // The stale lines are 75, 98 and 93, and the list is kept in their order, which is why f25
        // comes first below.
        e->line = 100 - k;  // stale
        InsertSelectionIntoList(info(), e);
    }
    info()->recountSelection = 1;
    info()->pane1ScrollBar.value = 4;
    Rebuild();
    EXPECT_EQ(info()->recountSelection, 0);
    std::vector<std::pair<std::string, int32_t>> lines;
    for (SelectionEntry* e = info()->selectionHead; e; e = e->next) lines.push_back({ItemName(info(), e->spec), e->line});
    // Renumbered in place; the order is put right by the next draw.
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int32_t>>{{"f25", 25}, {"f7", 7}, {"f2", 2}}));
    ReorderSelectionList(info());
    EXPECT_EQ(info()->selectionHead->line, 2);
    EXPECT_EQ(info()->selectionTail->line, 25);
}
