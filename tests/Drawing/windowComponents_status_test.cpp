/*
 * Checks what surrounds a catalog's list: status bar texts, column header buttons, the
 * selection-size placard and the up button. Most tests size a window, let the run loop settle, set
 * fields of its CatalogWindowInfo directly and call a layout function, which reads those fields at
 * that moment, so no redraw is needed in between. Two tests instead render the window to pixels
 * and measure how dark an area is.
 */
#include "Sources/Drawing/windowComponents_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/AppFixture.h"

using namespace qvtest;

namespace {

// Converts a Pascal string: the first byte is the length and the characters follow it. Bytes above
// 0x7F, such as Mac Roman quotes, pass through unchanged.
std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class CatalogFurniture : public AppWindowsTest {
protected:
    // A new untitled catalog window `width` pixels wide, in front.
    WindowRef NewWindow(int width) {
        // Opening leaves the new window in front, which is how the next line finds it, so nothing
        // may bring another window forward in between.
        EXPECT_TRUE(OpenNewUntitledWindow());
        WindowRef w = theFrontWindow;
        tb::Rect r;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
        // Only the right edge moves, so the height stays as opened.
        r.right = int16_t(r.left + width);
        tb::SetWindowBounds(w, tb::kWindowContentRgn, r);
        RunLoopUntilIdle();
        return w;
    }
};

TEST_F(CatalogFurniture, StatusBarCountsTakeTheirSingularOnlyForOne) {
    WindowRef w = NewWindow(1000);
    CatalogWindowInfo* c = Catalog(w);
    struct Case {
        uint32_t n;
        const char *lines, *volumes, *files, *archives;
    };
    // Zero takes the plural like every count but one, and 12345 also covers the thousands
    // separator.
    const Case cases[] = {{0, "0 lines", "0 disks", "0 files", "0 archives"},
                          {1, "1 line", "1 disk", "1 file", "1 archive"},
                          {2, "2 lines", "2 disks", "2 files", "2 archives"},
                          {12345, "12,345 lines", "12,345 disks", "12,345 files", "12,345 archives"}};
    for (const Case& k : cases) {
        c->lineCount = c->volumeCount = c->totalFiles = c->totalArchives = k.n;
        StatusBarText t[kStatusTextCount];
        ASSERT_TRUE(WCLayOutStatusBar(c, w, t));
        EXPECT_EQ(Text(t[kStatusLines].text), k.lines);
        EXPECT_EQ(Text(t[kStatusVolumes].text), k.volumes);
        EXPECT_EQ(Text(t[kStatusFiles].text), k.files);
        EXPECT_EQ(Text(t[kStatusArchives].text), k.archives);
    }
    // A hidden bar is reported through the return value, so the texts are of use only after a true
    // result.
    c->showStatusBar = 0;
    StatusBarText t[kStatusTextCount];
    EXPECT_FALSE(WCLayOutStatusBar(c, w, t));
}

TEST_F(CatalogFurniture, ANarrowStatusBarShowsOnlyDisksAndLines) {
    WindowRef w = NewWindow(393);
    CatalogWindowInfo* c = Catalog(w);
    c->lineCount = 12;
    c->volumeCount = 4000000000u;
    c->totalFiles = 4000000000u;
    c->totalArchives = 2;
    StatusBarText t[kStatusTextCount];
    ASSERT_TRUE(WCLayOutStatusBar(c, w, t));
    tb::Rect content;
    tb::GetWindowPortBounds(w, content);
    ASSERT_LT(content.right - content.left, 450);  // as narrow as the window's menu bar allows
    EXPECT_TRUE(t[kStatusLines].shown);
    EXPECT_TRUE(t[kStatusVolumes].shown);
    EXPECT_FALSE(t[kStatusFiles].shown);
    EXPECT_FALSE(t[kStatusArchives].shown);
    EXPECT_FALSE(t[kStatusFree].shown);

    // With the same large disk and file counts but 1000 pixels of width, every text is shown. The
    // array is reused, so this layout must set shown again for the entries that the narrow one
    // turned off.
    WindowRef wide = NewWindow(1000);
    CatalogWindowInfo* d = Catalog(wide);
    d->volumeCount = 4000000000u;
    d->totalFiles = 4000000000u;
    ASSERT_TRUE(WCLayOutStatusBar(d, wide, t));
    for (const StatusBarText& s : t) EXPECT_TRUE(s.shown);
    EXPECT_EQ(Text(t[kStatusFree].text), "Catalog not saved");  // untitled
    EXPECT_EQ(t[kStatusFiles].x, 1000 - 10);                     // right-aligned
    // The division is an integer one: 999 / 2 is 499, which puts the centre at 619.
    EXPECT_EQ(t[kStatusFree].x, 999 / 2 + 120);                  // centred
}

TEST_F(CatalogFurniture, SavedCatalogShowsTheFreeSpaceOfItsDisk) {
    WindowRef w = OpenTestCatalog("free.qvc");
    tb::Rect r;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
    r.right = int16_t(r.left + 1000);
    tb::SetWindowBounds(w, tb::kWindowContentRgn, r);
    RunLoopUntilIdle();
    StatusBarText t[kStatusTextCount];
    ASSERT_TRUE(WCLayOutStatusBar(Catalog(w), w, t));
    const std::string free = Text(t[kStatusFree].text);
    // Mac Roman quotes around the disk's name.
    EXPECT_NE(free.find(" free on \xD2"), std::string::npos) << free;
    EXPECT_EQ(free.back(), '\xD3');
}

TEST_F(CatalogFurniture, HeaderButtonsShowTheSortedColumnAndItsDirection) {
    WindowRef w = NewWindow(800);
    CatalogWindowInfo* c = Catalog(w);
    // The sort column is stored as the column kind plus one.
    c->fileSortColumn = kColumnSize + 1;
    // An ascending sort gives kSortUpAdornment and a descending one 1. The unsorted Name button
    // has 1 as well, so it is value that tells which column is sorted.
    for (uint8_t descending : {0, 1}) {
        c->fileSortDescending = descending;
        std::vector<ColumnHeaderButton> buttons;
        tb::Rect filler;
        WCLayOutColumnHeaders(c, w, buttons, filler);
        ASSERT_GE(buttons.size(), 2u);
        const ColumnHeaderButton& name = buttons[0];
        const ColumnHeaderButton& size = buttons[1];
        EXPECT_EQ(name.kind, kColumnName);
        EXPECT_EQ(Text(name.title), "Name");
        EXPECT_EQ(name.value, 0);
        EXPECT_EQ(name.adornment, 1);
        EXPECT_EQ(size.kind, kColumnSize);
        EXPECT_EQ(Text(size.title), "Size");
        EXPECT_EQ(size.state, 1);  // the front window is active
        EXPECT_EQ(size.value, 1);
        EXPECT_EQ(size.adornment, descending ? 1 : kSortUpAdornment);
        // Column frames are in unscrolled coordinates, so the scroll value is subtracted; the
        // button then starts 5 pixels before its column.
        EXPECT_EQ(size.rect.left, c->columns[c->columnSlotOfKind[kColumnSize]].frame.left - c->hScrollBar.value - 5);
    }
}

TEST_F(CatalogFurniture, AHeaderScrolledOutIsSkippedAndTheFillerFollowsTheLastDrawn) {
    WindowRef w = NewWindow(400);
    CatalogWindowInfo* c = Catalog(w);
    const ColumnHeader& name = c->columns[c->columnSlotOfKind[kColumnName]];
    c->hScrollBar.value = name.frame.right + 1;  // Name is wholly left of the band
    std::vector<ColumnHeaderButton> buttons;
    tb::Rect filler;
    WCLayOutColumnHeaders(c, w, buttons, filler);
    ASSERT_FALSE(buttons.empty());
    for (const ColumnHeaderButton& b : buttons) EXPECT_NE(b.kind, kColumnName);
    int right = 0;
    // The filler overlaps the last button by a pixel: a button ending at 206 gives right = 200 and
    // a filler starting at 205.
    for (const ColumnHeaderButton& b : buttons) right = std::max(right, b.rect.right - 6);
    EXPECT_EQ(filler.left, right + 5);
    EXPECT_EQ(filler.bottom, buttons.back().rect.bottom);  // one lower edge along the whole row
    EXPECT_LT(buttons.back().rect.left, 400 - 15);  // headers past the band are skipped too
}

TEST_F(CatalogFurniture, PlacardShowsTheSelectionSizeAndCount) {
    WindowRef w = NewWindow(600);
    tb::Str255 text;
    WCSelectionSizeText(Catalog(w), text);
    EXPECT_EQ(Text(text), "0 bytes in 0 items");
}

TEST_F(CatalogFurniture, AWindowDrawsItsFurnitureIntoAPicture) {
    WindowRef w = OpenTestCatalog("drawn.qvc");
    std::vector<uint32_t> pixels;
    int width = 0;
    ASSERT_TRUE(tb::RenderWindowContentToPNG(w, qvtest::BuildOutputPath("catalog_furniture.png"), &pixels, &width));
    ASSERT_GT(width, 300);
    // The status bar's texts leave dark pixels right of the separator.
    int dark = 0;
    // The band holds 26 x 60 = 1560 pixels, and the width check above keeps x inside its row. A
    // pixel counts when red and green are both below half.
    for (int y = 2; y < 28; ++y)
        for (int x = 240; x < 300; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80) ++dark;
        }
    EXPECT_GT(dark, 10);
}

// The up button's arrow is drawn in the text's colour where it leads
// somewhere, and dimmed only at All Disks.
TEST_F(CatalogFurniture, TheUpButtonLooksDimmedOnlyAtAllDisks) {
    WindowRef w = OpenTestCatalog("levels.qvc");
    CatalogWindowInfo* c = Catalog(w);
    // Renders the window afresh at each call and returns the lowest mean of red, green and blue
    // inside the button. The 3-pixel inset leaves out the button's edge, so the arrow decides the
    // result.
    const auto darkest = [&] {
        std::vector<uint32_t> pixels;
        int width = 0;
        EXPECT_TRUE(tb::RenderWindowContentToPNG(w, qvtest::BuildOutputPath("up_button.png"), &pixels, &width));
        tb::Rect r;
        WCCalcUpButtonRect(c, w, r);
        int least = 0xFF;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                if (at >= pixels.size()) continue;
                const uint32_t p = pixels[at];
                least = std::min(least, int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
            }
        return least;
    };
    // This reading has to come first, since going down a level leaves All Disks. The gap is
    // relative: an arrow at 0x20 inside a level demands more than 0x50 here.
    const int atAllDisks = darkest();
    GoDownInHierarchy(c, w, DataPtr{c->volumeListHead, kRootOffset}, 0);
    RunLoopUntilIdle();
    ASSERT_NE(c->levelStack, nullptr);
    const int inALevel = darkest();
    EXPECT_LT(inALevel, 0x60);
    EXPECT_GT(atAllDisks, inALevel + 0x30);
}

}  // namespace
