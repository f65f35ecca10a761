/*
 * Checks the geometry of the list panes by arithmetic, then the drawing of the list by reading
 * pixels back from a bitmap. The drawing tests share a fixture that builds a small disk with one
 * selected file, rebuilds the cached rows and supplies the context. Expected positions follow from
 * fixed measures: rows of 18 pixels starting at y 46, and 15 pixels at the right and bottom kept
 * out of the panes.
 */
#include "Sources/Drawing/windowComponents.h"

#include <gtest/gtest.h>

#include "Sources/Windows/windows.h"

namespace {
// The templates inside gtest would not find an operator declared in this namespace, so rectangles
// are compared within EXPECT_TRUE and not with EXPECT_EQ.
bool operator==(const tb::Rect& a, const tb::Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
}  // namespace

TEST(PaneRectangles, OneAndTwoPanesWithAndWithoutTheStatusBar) {
    struct Case {
        int16_t listTop, splitY;
        tb::Rect upper, lower, both;
    };
    // A content area 300 high and 500 wide.
    const Case cases[] = {
        {46, 0, {46, 0, 285, 485}, {3, 0, 285, 485}, {46, 0, 285, 485}},
        {50, 0, {50, 0, 285, 485}, {3, 0, 285, 485}, {50, 0, 285, 485}},
        {16, 0, {16, 0, 285, 485}, {3, 0, 285, 485}, {16, 0, 285, 485}},
        {46, 150, {46, 0, 150, 485}, {153, 0, 285, 485}, {46, 0, 285, 485}},
    };
    for (const Case& c : cases) {
        CatalogWindowInfo info;
        // Results are relative to the content's corner, so the offsets 40 and 60 drop out: 340 -
        // 40 - 15 gives the bottom 285, and 560 - 60 - 15 the right 485.
        info.windowBounds = {40, 60, 340, 560};
        info.listTop = c.listTop;
        info.splitY = c.splitY;
        tb::Rect r;
        WCGetPaneQDRect(&info, nullptr, 0, r);
        EXPECT_TRUE(r == c.upper) << c.listTop << "/" << c.splitY;
        // A splitY of 0 means a single pane, so the lower rectangle is compared only in the last
        // case, where it starts at 150 + 3 = 153.
        if (c.splitY) {
            WCGetPaneQDRect(&info, nullptr, 1, r);
            EXPECT_TRUE(r == c.lower);
        }
        WCGetBothPaneQDRect(&info, nullptr, r);
        EXPECT_TRUE(r == c.both);
    }
}

TEST(PaneRectangles, JustificationOfEachColumnKind) {
    EXPECT_EQ(WCJustificationForColumn(kColumnName), 3);
    EXPECT_EQ(WCJustificationForColumn(kColumnSize), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnKind), 0);
    EXPECT_EQ(WCJustificationForColumn(kColumnFree), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnItems), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnLocked), 1);
    EXPECT_EQ(WCJustificationForColumn(kColumnComment), 0);
    EXPECT_EQ(WCJustificationForColumn(18), 3);  // out of range: the default
    EXPECT_EQ(WCJustificationForColumn(-1), 3);
}

// ---------------------------------------------------------------------------
// Drawing the list

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/ListLines.h"
#include "tests/support/ListWindow.h"

using namespace qvtest;

namespace {

uint16_t Grey(const tb::RGBColor& c) { return c.red; }
// Channels are 16 bits wide and the limit is half. A mid grey of 0x8080 just fails to be dark,
// which the drag image test needs for its background.
bool IsDark(const tb::RGBColor& c) { return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000; }

class ListDrawingTest : public ::testing::Test {
protected:
    ListDrawingTest() : w(420, 223) {}
    void SetUp() override {
        savedFlags = gPrefFlags;
        // The preference flags are global, so they are saved before this change and put back in
        // TearDown.
        gPrefFlags &= ~kPrefPlainListBackground;
        DiskSpec disk;
        disk.name = "Disk";
        ItemSpec locked = File("locked", 10);
        locked.flags = kFDLocked;
        disk.items = {File("alpha", 1234), Folder("Sub", {File("inner")}), locked};
        v = w.AddOpenDisk(disk);
        // The flag is set before Rebuild so that the record in the cached row carries it too.
        SetItemFlags(w.info(), FindItem(w.info(), v, "alpha"), kFDSelected);
        w.Rebuild();
    }
    void TearDown() override {
        tb::CGContextRelease(c);
        gPrefFlags = savedFlags;
    }
    // Leaves the context in c for TearDown to release. Only the latest one is remembered, so a
    // test draws or creates a context once.
    tb::CGContextRef Draw() {
        c = tb::CGBitmapContextCreate(420, 223);
        DrawListInContext(c, w.info(), nullptr);
        return c;
    }
    ListWindow w;
    VolumeHandle v = nullptr;
    tb::CGContextRef c = nullptr;
    uint32_t savedFlags = 0;
};

}  // namespace

TEST_F(ListDrawingTest, RowsShowGridSelectionTrianglesAndTints) {
    // Rows are numbered from 1 and run disk, alpha, locked, Sub. The triangle checks below count
    // on locked in row 3 and Sub in row 4.
    ASSERT_EQ(w.RowOf(v, ""), 1);
    ASSERT_EQ(w.RowOf(v, "alpha"), 2);
    ASSERT_EQ(w.RowOf(v, "Sub"), 4);
    Draw();
    ASSERT_TRUE(tb::CGBitmapContextWritePNG(c, qvtest::BuildOutputPath("list_drawing.png").c_str()));

    // Rows are 18 pixels from y 46; each ends in a white grid line on its
    // lowest pixel row, over the Name column's sorted tint.
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, 3, 46 + 18 - 1)), 0xFFFF);
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, 3, 46 + 18 - 3)), 0xDDDD);
    // The Size column's band is the plain pane grey.
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, 270, 46 + 18 - 3)), 0xEEEE);

    // The selected item's name sits in a black box.
    tb::Rect text, hit;
    DDGetNameQDRectsForRow(w.info(), nullptr, w.info()->pane1RowsHead->next->record, 2, 0, nullptr, nullptr, &text,
                           nullptr);
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // first letter of alpha is one.
    const unsigned char name[] = "\x05" "alpha";
    UGetListTextQDRect(nullptr, name, &text, 0, gCurrentFont, int16_t(gFontSize), 0, &hit);
    // Both probes lie just outside the text's rectangle, whose right and bottom edges are
    // exclusive, so a dark pixel there belongs to the box and not to a letter.
    EXPECT_TRUE(IsDark(tb::CGBitmapContextPixel(c, hit.left - 1, hit.top - 1)));
    EXPECT_TRUE(IsDark(tb::CGBitmapContextPixel(c, hit.right, hit.bottom)));

    // Containers have a disclosure triangle at the cell's left, files none.
    tb::Rect triangle;
    DDGetNameQDRectsForRow(w.info(), nullptr, w.info()->pane1RowsHead->record, 4, 0, &triangle, nullptr, nullptr,
                           nullptr);
    EXPECT_TRUE(IsDark(tb::CGBitmapContextPixel(c, triangle.left + 7, triangle.top + 8)));
    DDGetNameQDRectsForRow(w.info(), nullptr, w.info()->pane1RowsHead->record, 3, 0, &triangle, nullptr, nullptr,
                           nullptr);
    EXPECT_FALSE(IsDark(tb::CGBitmapContextPixel(c, triangle.left + 7, triangle.top + 8)));

    // The header row carries the column titles.
    auto inkIn = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (IsDark(tb::CGBitmapContextPixel(c, x, y))) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(5, 30, 80, 46));     // "Name"
    EXPECT_TRUE(inkIn(315, 30, 380, 46));  // "Kind"
    // A stretch without a title has no dark pixel, so the ink found above comes from the titles
    // and not from the header's background.
    EXPECT_FALSE(inkIn(110, 30, 200, 46));

    // The cached rows keep their icon and kind text once drawn.
    OffscreenEntry* sub = w.info()->pane1RowsHead->next->next->next;
    EXPECT_NE(sub->icon, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sub->kindText + 1), sub->kindText[0]), "Folder");
}

TEST_F(ListDrawingTest, PlainBackgroundHasNoTintsAndNoGrid) {
    gPrefFlags |= kPrefPlainListBackground;
    Draw();
    // The grid line would be at y 63, and y 61 lies in the band above it; both are sampled in the
    // Name and the Size column.
    for (int y : {46 + 18 - 1, 46 + 18 - 3})
        for (int x : {3, 270}) EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, x, y)), 0xFFFF) << x << "," << y;
}

TEST_F(ListDrawingTest, OverlaysShadeTheirPaneOnly) {
    // The order is top, left, bottom, right. The pane ends at 223 - 15 = 208, so y 215 is inside
    // this rectangle but must be clipped away.
    g_cSelectionQDRect = {60, 100, 300, 200};  // runs below the pane
    g_cPane2Selected = 0;
    Draw();
    g_cSelectionQDRect = {};
    const uint16_t shaded = Grey(tb::CGBitmapContextPixel(c, 150, 150));
    EXPECT_LT(shaded, 0xEEEE);
    EXPECT_GT(shaded, 0xC000);
    // Below the pane (the scroll bar's strip) nothing is painted.
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, 150, 215)), 0xFFFF);
}

TEST_F(ListDrawingTest, DragImageRowsShowNameAndIconOnlyWithoutHighlight) {
    OffscreenEntry* alpha = w.info()->pane1RowsHead->next;
    ASSERT_TRUE(alpha->record.flags & kFDSelected);
    tb::Rect text, hit;
    DDGetNameQDRectsForRow(w.info(), nullptr, alpha->record, 2, 0, nullptr, nullptr, &text, nullptr);
    const unsigned char name[] = "\x05" "alpha";
    UGetListTextQDRect(nullptr, name, &text, 0, gCurrentFont, int16_t(gFontSize), 0, &hit);
    c = tb::CGBitmapContextCreate(420, 223);
    // A level of 0.5 reads back as 0x8080, unlike white, black or the list's own greys, so an
    // untouched pixel can be recognised.
    tb::CGContextSetRGBFillColor(c, 0.5, 0.5, 0.5, 1);
    tb::CGContextFillRect(c, tb::CGRectMake(0, 0, 420, 223));
    DrawADataRowInContext(c, w.info(), nullptr, alpha, 2, true, 0, true);
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, hit.left - 1, hit.top - 1)), 0x8080);  // no highlight box
    bool ink = false;
    for (int x = hit.left; x < hit.right && !ink; ++x)
        for (int y = hit.top; y < hit.bottom && !ink; ++y) ink = IsDark(tb::CGBitmapContextPixel(c, x, y));
    EXPECT_TRUE(ink);  // the name in black, not white
    // Neither other cells nor the grid line.
    const tb::Rect size = w.info()->columns[w.info()->columnSlotOfKind[kColumnSize]].frame;
    // Row 2 covers y 64 to 81. The probe at y 73 is in its middle, and the last check reads y 81,
    // where the grid line would be.
    for (int x = size.left; x < size.right; ++x)
        EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, x, 46 + 18 + 9)), 0x8080) << x;
    EXPECT_EQ(Grey(tb::CGBitmapContextPixel(c, 3, 46 + 36 - 1)), 0x8080);
}
