#include "Sources/EventHandling/catalogWindowEvents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"

using namespace qvtest;

namespace {

class CatalogWindowEvents : public AppWindowsTest {
protected:
    // A catalog of `disks` disks, one line each at All Disks, opened in a
    // window whose upper pane is `paneHeight` pixels above the bottom bar.
    WindowRef OpenDisks(int disks, int paneHeight, int width = 600) {
        CatalogBuilder b;
        for (int i = 0; i < disks; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Disk %03d", i);
            b.AddDisk(Disk(name, uint32_t(i + 1), {File("f", 1)}));
        }
        WindowRef w = OpenBuiltCatalog(b, dir / "many.qvc");
        CatalogWindowInfo* c = Catalog(w);
        tb::Rect r;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
        r.bottom = int16_t(r.top + c->listTop + paneHeight + 15);
        r.right = int16_t(r.left + width);
        tb::SetWindowBounds(w, tb::kWindowContentRgn, r);
        RunLoopUntilIdle();
        return w;
    }

    static void Wheel(WindowRef w, int16_t v, int16_t h, tb::WheelMotion motion, double dy = 0,
                      uint16_t modifiers = 0) {
        tb::SimulateWheel(w, tb::Point{v, h}, motion, dy, modifiers);
    }

    // A key pressed in the window.
    static void Key(WindowRef w, uint8_t code) {
        tb::EventRecord e;
        e.what = tb::keyDown;
        e.message = code;
        e.window = w;
        tb::SimulateUserEvent(e);
        RunLoopUntilIdle();
    }

    static int Rows(OffscreenEntry* head) {
        int n = 0;
        for (; head; head = head->next) ++n;
        return n;
    }

    // Splits the window at `y` and lays the panes out again.
    static void Split(WindowRef w, int16_t y) {
        CatalogWindowInfo* c = Catalog(w);
        c->splitY = y;
        c->rebuildPane2 = 1;
        ResetScrollbars(c, w);
        SetUpList(c, w, true, true);
    }
};

TEST_F(CatalogWindowEvents, WheelScrollsThePaneUnderThePointerOnly) {
    WindowRef w = OpenDisks(60, 300);
    CatalogWindowInfo* c = Catalog(w);
    const int16_t inList = int16_t(c->listTop + 20);

    ASSERT_TRUE(c->showStatusBar);
    ASSERT_GT(c->headerTop, 4);
    Wheel(w, int16_t(c->headerTop / 2), 50, tb::kWheelDown);  // over the status bar
    Wheel(w, int16_t(c->listTop - 2), 50, tb::kWheelDown);    // over the column headers
    EXPECT_EQ(c->pane1ScrollBar.value, 1);
    // A notch moves several lines, as in the desktop's lists, and less than a page.
    Wheel(w, inList, 50, tb::kWheelDown);
    const int32_t notch = c->pane1ScrollBar.value - 1;
    EXPECT_GE(notch, 2);
    EXPECT_LT(notch, c->pane1PageLines - 2);
    EXPECT_EQ(c->pane1TopLine, notch);
    EXPECT_EQ(Rows(c->pane1RowsHead), c->pane1PageLines);
    Wheel(w, inList, 50, tb::kWheelDown);
    EXPECT_GE(c->pane1TopLine, 2 * notch);
    EXPECT_LE(c->pane1TopLine, 2 * notch + 1);  // the fractions add up
    for (int i = 0; i < 3; ++i) Wheel(w, inList, 50, tb::kWheelUp);  // the last one meets the top
    EXPECT_EQ(c->pane1ScrollBar.value, 1);
    EXPECT_EQ(c->pane1TopLine, 0);
    EXPECT_EQ(Rows(c->pane1RowsHead), c->pane1PageLines);

    // Fine movement adds up: ten tenths of a notch move as one notch does.
    for (int i = 0; i < 10; ++i) Wheel(w, inList, 50, tb::kWheelSmooth, 0.1);
    EXPECT_EQ(c->pane1TopLine, notch);
    for (int i = 0; i < 2; ++i) Wheel(w, inList, 50, tb::kWheelUp);

    Split(w, int16_t(c->listTop + 120));
    Wheel(w, int16_t(c->splitY + 30), 50, tb::kWheelDown);
    EXPECT_EQ(c->pane1ScrollBar.value, 1);
    EXPECT_GT(c->pane2TopLine, 0);
    const int32_t lower = c->pane2TopLine;
    Wheel(w, inList, 50, tb::kWheelDown);
    EXPECT_GT(c->pane1TopLine, 0);
    EXPECT_EQ(c->pane2TopLine, lower);
}

TEST_F(CatalogWindowEvents, ActivationGivesEachWindowItsOwnComparatorsAndSortedColumns) {
    WindowRef a = OpenTestCatalog("a.qvc");
    WindowRef b = OpenTestCatalog("b.qvc");
    ASSERT_NE(a, b);
    // The stored methods only, as a document holds them: what they derive
    // is left stale, for activation to make afresh.
    const struct {
        WindowRef window;
        uint16_t fileMethod, volumeMethod;
        uint8_t descending;
        FileCompareProc fileCompare;
        VolumeCompareProc volumeCompare;
        uint16_t fileColumn, volumeColumn;
    } windows[] = {
        {a, kFileSortSize, kVolumeSortSerial, 1, FSizeComp, VSerialComp, 2, 11},
        {b, kFileSortName, kVolumeSortName, 0, FNameComp, VNameComp, 1, 1},
    };
    for (const auto& w : windows) {
        CatalogWindowInfo* c = Catalog(w.window);
        c->fileSortMethod = w.fileMethod;
        c->volumeSortMethod = w.volumeMethod;
        c->fileSortDescending = w.descending;
        c->fileCompare = FMdDateComp;
        c->volumeCompare = VFreeComp;
        c->fileSortColumn = c->volumeSortColumn = 7;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& w : windows) {
            tb::SelectWindow(w.window);
            RunLoopUntilIdle();
            const CatalogWindowInfo* c = Catalog(w.window);
            EXPECT_EQ(c->fileCompare, w.fileCompare);
            EXPECT_EQ(c->volumeCompare, w.volumeCompare);
            EXPECT_EQ(c->fileSortColumn, w.fileColumn);
            EXPECT_EQ(c->volumeSortColumn, w.volumeColumn);
            EXPECT_EQ(c->fileSortDescending, w.descending);
            EXPECT_EQ(c->fileSortMethod, w.fileMethod);
        }
    }
}

TEST_F(CatalogWindowEvents, SidewaysWheelMovesTheColumnsTenPixelsAUnit) {
    WindowRef w = OpenDisks(5, 150, 330);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_GT(c->hScrollBar.maximum, 40);
    const int16_t inList = int16_t(c->listTop + 20);
    const int32_t start = c->hScrollBar.value;
    Wheel(w, inList, 50, tb::kWheelRight);
    Wheel(w, inList, 50, tb::kWheelRight);
    EXPECT_EQ(c->hScrollBar.value, start + 20);
    Wheel(w, inList, 50, tb::kWheelDown, 0, tb::shiftKey);  // Shift turns the wheel sideways
    EXPECT_EQ(c->hScrollBar.value, start + 30);
    EXPECT_EQ(c->pane1ScrollBar.value, 1);
    Wheel(w, inList, 50, tb::kWheelLeft);
    EXPECT_EQ(c->hScrollBar.value, start + 20);
}

TEST(PageScrollLines, PageIsTheSpanLessTwoLinesAndAtLeastOne) {
    struct Case {
        int span, lineHeight, lines;
    };
    const Case cases[] = {{315, 20, 13}, {215, 18, 9}, {115, 130, 1}, {40, 20, 1}, {0, 18, 1}};
    for (const Case& k : cases) EXPECT_EQ(PageScrollLines(k.span, k.lineHeight), k.lines) << k.span;
}

TEST_F(CatalogWindowEvents, PageKeysHomeAndEndMoveTheUpperPane) {
    WindowRef w = OpenDisks(80, 200);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_EQ(gLineHeight, 18);
    Key(w, tb::kPageUpCharCode);  // at the top: nothing
    EXPECT_EQ(c->pane1ScrollBar.value, 1);
    Key(w, tb::kPageDownCharCode);
    EXPECT_EQ(c->pane1ScrollBar.value, 10);  // (200 + 15) / 18 - 2 = 9 lines
    EXPECT_EQ(c->pane1TopLine, 9);
    Key(w, tb::kEndCharCode);
    EXPECT_EQ(c->pane1ScrollBar.value, c->pane1ScrollBar.maximum);
    EXPECT_EQ(c->pane1TopLine + c->pane1PageLines - 2, 79);  // the last line on the last full row
    Key(w, tb::kPageDownCharCode);  // at the end: nothing
    EXPECT_EQ(c->pane1ScrollBar.value, c->pane1ScrollBar.maximum);
    Key(w, tb::kHomeCharCode);
    EXPECT_EQ(c->pane1TopLine, 0);
    ASSERT_TRUE(c->pane1RowsHead);
    EXPECT_EQ(c->pane1RowsHead->spec.volume, c->volumeListHead);
}

TEST_F(CatalogWindowEvents, OneLineUpFromTheEndFillsThePageAgainInBothPanes) {
    WindowRef w = OpenDisks(40, 300);
    CatalogWindowInfo* c = Catalog(w);
    Split(w, int16_t(c->listTop + 140));
    struct Pane {
        LongScrollBar* bar;
        OffscreenEntry** head;
        int16_t* page;
    };
    for (const Pane& p : {Pane{&c->pane1ScrollBar, &c->pane1RowsHead, &c->pane1PageLines},
                          Pane{&c->pane2ScrollBar, &c->pane2RowsHead, &c->pane2PageLines}}) {
        auto* control = static_cast<tb::ControlRef>(p.bar->control);
        USetLongScrollBarValue(p.bar, p.bar->maximum - 1);
        CMarkWindowContentAsDirty(c);
        RunLoopUntilIdle();
        tb::TrackControlPart(control, tb::kControlDownButtonPart);  // to the maximum: a row short
        EXPECT_EQ(Rows(*p.head), *p.page - 1);
        tb::TrackControlPart(control, tb::kControlDownButtonPart);  // refused at the maximum
        EXPECT_EQ(p.bar->value, p.bar->maximum);
        tb::TrackControlPart(control, tb::kControlUpButtonPart);
        EXPECT_EQ(Rows(*p.head), *p.page);
        EXPECT_EQ(p.bar->value, p.bar->maximum - 1);
    }
}

TEST_F(CatalogWindowEvents, ScrollBarStepShiftsTheCacheAndPageStepWalks) {
    WindowRef w = OpenDisks(40, 200);
    CatalogWindowInfo* c = Catalog(w);
    auto* bar = static_cast<tb::ControlRef>(c->pane1ScrollBar.control);
    const DataPtr second = c->pane1RowsHead->next->spec;
    OffscreenEntry* kept = c->pane1RowsHead->next;
    tb::TrackControlPart(bar, tb::kControlDownButtonPart);
    EXPECT_EQ(c->pane1ScrollBar.value, 2);
    EXPECT_EQ(c->pane1RowsHead, kept);  // the rows below moved up, none rebuilt
    EXPECT_EQ(c->pane1RowsHead->spec.volume, second.volume);
    tb::TrackControlPart(bar, tb::kControlPageDownPart);
    RunLoopUntilIdle();
    EXPECT_EQ(c->pane1ScrollBar.value, 2 + 9);
    EXPECT_EQ(c->pane1TopLine, 10);
}

TEST_F(CatalogWindowEvents, BringingALineIntoViewByMode) {
    WindowRef w = OpenDisks(60, 200);  // 12 page lines, the last partly shown
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_EQ(c->pane1PageLines, 12);
    struct Case {
        int32_t top, line;
        int16_t mode;
        int16_t scrolled;
        int32_t newTop;
    };
    const Case cases[] = {
        {10, 21, 1, 0, 10},  // the partly shown row is in view for mode 1
        {10, 21, 2, 1, 21},  // ... not for mode 2, which puts it at the top
        {10, 15, 2, 0, 10},
        {10, 30, 1, 1, 30},
        {10, 9, 0, 0, 10},   // just above the top counts as in view
        {10, 40, 0, 1, 30},  // on the last full row
        {10, 5, 0, 1, 0},    // as low as the lines above it allow
    };
    for (const Case& k : cases) {
        USetLongScrollBarValue(&c->pane1ScrollBar, k.top + 1);
        CMarkWindowContentAsDirty(c);
        RunLoopUntilIdle();
        ASSERT_EQ(c->pane1TopLine, k.top);
        VolumeHandle v = c->volumeListHead;
        for (int32_t i = 0; i < k.line; ++i) v = v->nextVolume;
        EXPECT_EQ(SetupOffscreenEntry1(c, w, DataPtr{v, kRootOffset}, k.line, k.mode), k.scrolled) << k.line;
        RunLoopUntilIdle();
        EXPECT_EQ(c->pane1TopLine, k.newTop) << k.line << " mode " << k.mode;
    }
    EXPECT_EQ(SetupOffscreenEntry2(c, w, DataPtr{c->volumeListHead, kRootOffset}, 0, 1), 1);  // not split
}

// The close event a click in the window's close box sends.
static void ClickCloseBox(WindowRef w) {
    tb::Event close;
    close.eventClass = tb::kEventClassWindow;
    close.kind = tb::kEventWindowClose;
    close.window = w;
    EXPECT_EQ(tb::SendEventToEventTarget(&close, tb::GetWindowEventTarget(w)), tb::noErr);
}

TEST_F(CatalogWindowEvents, ClosingTheWindowOfAPressEndsThePress) {
    WindowRef pressed = OpenDisks(3, 150);
    const uint64_t pressedSerial = tb::GetWindowSerial(pressed);
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef other = theFrontWindow;
    mDnCWindow = pressed;
    mouseStillDown = true;
    clickMode = 3;
    ClickCloseBox(pressed);
    EXPECT_EQ(tb::WindowFromSerial(pressedSerial), nullptr);
    EXPECT_EQ(mDnCWindow, nullptr);
    EXPECT_FALSE(mouseStillDown);
    EXPECT_EQ(clickMode, 0);
    EXPECT_TRUE(tb::IsValidWindowPtr(other));
}

// A save or a sort may be working on the catalog while its progress window
// serves events: the close box then changes nothing.
TEST_F(CatalogWindowEvents, TheCloseBoxWaitsWhileALongOperationRuns) {
    WindowRef w = OpenDisks(3, 150);
    const uint64_t serial = tb::GetWindowSerial(w);
    const unsigned char title[] = "\x04" "Save";
    StartStatusBox(title, title, true, false, 100, false);
    ClickCloseBox(w);
    EXPECT_EQ(tb::WindowFromSerial(serial), w);
    ResetLongOperation();
    ClickCloseBox(w);
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
}

// The content below the status bar (whose free-space text may change
// between two pictures), as drawn now.
std::vector<uint32_t> ListPicture(WindowRef w, const std::string& path, int& width, int& height) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(tb::RenderWindowContentToPNG(w, path, &pixels, &width));
    height = width > 0 ? int(pixels.size()) / width : 0;
    const size_t top = size_t(Catalog(w)->headerTop) * size_t(width);
    return std::vector<uint32_t>(pixels.begin() + long(std::min(top, pixels.size())), pixels.end());
}

TEST_F(CatalogWindowEvents, EverySizeChangeLaysTheWholeListOutAgain) {
    // Each size the window takes in turn, as a frame drag or the window
    // manager's maximise gives it; the window is then drawn exactly as one
    // opened at that size.
    tb::Rect desk;
    tb::GetAvailableWindowPositioningBounds(desk);
    struct Case {
        const char* what;
        int width, height;
    };
    const Case cases[] = {
        {"larger", 900, 700},
        {"smaller", 470, 260},
        // What a maximise gives, less room for a window manager's frame.
        {"maximised", desk.right - desk.left - 40, desk.bottom - desk.top - 100},
        {"back to the first size", 600, 400},
    };
    CatalogBuilder b;
    for (int i = 0; i < 80; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Disk %03d", i);
        b.AddDisk(Disk(name, uint32_t(i + 1), {File("f", 1)}));
    }
    struct Remembering {
        uint8_t before = rememberWindowPositions;
        Remembering() { rememberWindowPositions = 1; }
        ~Remembering() { rememberWindowPositions = before; }
    } remembering;
    const tb::Rect start{int16_t(desk.top + 60), int16_t(desk.left + 10), int16_t(desk.top + 460),
                         int16_t(desk.left + 610)};
    const auto boundsOf = [&start](const Case& c) {
        return tb::Rect{start.top, start.left, int16_t(start.top + c.height), int16_t(start.left + c.width)};
    };
    // How the catalog looks when opened at each size.
    std::vector<std::vector<uint32_t>> expected;
    for (const Case& c : cases) {
        b.info()->windowBounds = boundsOf(c);
        WindowRef fresh = OpenBuiltCatalog(b, dir / (std::string(c.what) + ".qvc"));
        int width = 0, height = 0;
        expected.push_back(ListPicture(fresh, dir / (std::string("fresh ") + c.what + ".png"), width, height));
        EXPECT_EQ(width, c.width);
        CloseAllWindowsForTests();
    }
    // One window taken through the sizes in turn.
    b.info()->windowBounds = start;
    WindowRef w = OpenBuiltCatalog(b, dir / "sizes.qvc");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        tb::SetWindowBounds(w, tb::kWindowContentRgn, boundsOf(c));
        RunLoopUntilIdle();
        tb::Rect now;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, now);
        ASSERT_EQ(now.right - now.left, c.width);
        ASSERT_EQ(now.bottom - now.top, c.height);
        const CatalogWindowInfo* info = Catalog(w);
        EXPECT_EQ(info->pane1PageLines, (c.height - 15 - info->listTop) / gLineHeight + 1)
            << "the rows reach the new bottom";
        int width = 0, height = 0;
        const std::string path = dir / (std::string("resized ") + c.what + ".png");
        const std::vector<uint32_t> resized = ListPicture(w, path, width, height);
        ASSERT_EQ(resized.size(), expected[i].size());
        size_t differing = 0;
        for (size_t k = 0; k < resized.size(); ++k) differing += resized[k] != expected[i][k];
        EXPECT_EQ(differing, 0u) << path << " differs from the window opened at that size";
    }
}

TEST_F(CatalogWindowEvents, ABigListScrollsByItsThumbOverItsWholeLengthAndHomeAndEndReachBothEnds) {
    // Lines past the 30,000 a scroll bar control holds unscaled.
    constexpr int kFiles = 120000;
    std::vector<ItemSpec> files;
    files.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%06d", i);
        files.push_back(File(name, 1));
    }
    CatalogBuilder b;
    b.AddDisk(Disk("Big", 1, {Folder("All", std::move(files))}));
    WindowRef w = OpenBuiltCatalog(b, dir / "big.qvc");
    CatalogWindowInfo* c = Catalog(w);
    Key(w, tb::kDownArrowCharCode);                                    // the disk,
    PressKey(w, tb::kRightArrowCharCode, tb::cmdKey | tb::optionKey);  // opened with all it holds
    ASSERT_EQ(c->lineCount, uint32_t(kFiles + 2));
    auto* bar = static_cast<tb::ControlRef>(c->pane1ScrollBar.control);
    const int32_t last = int32_t(c->lineCount) - c->pane1PageLines + 1;  // the top line at the end

    double start = 0, length = 0;
    tb::GetScrollBarThumb(bar, start, length);
    const double page = double(c->pane1PageLines) / c->lineCount;
    EXPECT_GT(length, page / 2) << "the thumb is in proportion to the page";
    EXPECT_LT(length, page * 2);
    EXPECT_EQ(start, 0);

    struct Step {
        const char* what;
        double drag;   // where the thumb is dragged to; < 0: a key instead
        uint8_t key;
        int32_t top;   // the top line expected, -1: about half way
    };
    const Step steps[] = {
        {"End", -1, tb::kEndCharCode, last},          {"Home", -1, tb::kHomeCharCode, 0},
        {"End again", -1, tb::kEndCharCode, last},    {"thumb to the top", 0.0, 0, 0},
        {"thumb to the end", 1.0, 0, last},           {"Home after the thumb", -1, tb::kHomeCharCode, 0},
        {"thumb half way", 0.5, 0, -1},               {"End after the thumb", -1, tb::kEndCharCode, last},
        {"thumb to the top again", 0.0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.drag >= 0) {
            tb::ScrollBarTestDragThumb(bar, s.drag);
            RunLoopUntilIdle();
        } else {
            Key(w, s.key);
        }
        if (s.top >= 0) EXPECT_EQ(c->pane1TopLine, s.top);
        else EXPECT_NEAR(c->pane1TopLine, last / 2, last / 100);
        ASSERT_NE(c->pane1RowsHead, nullptr);
        EXPECT_EQ(Rows(c->pane1RowsHead), s.top == last ? c->pane1PageLines - 1 : c->pane1PageLines);
        tb::GetScrollBarThumb(bar, start, length);
        EXPECT_NEAR(start, double(c->pane1TopLine) / c->lineCount, 0.01) << "the thumb follows";
    }
}

TEST_F(CatalogWindowEvents, AWindowIsNeverSmallerThanItsMinimum) {
    WindowRef w = OpenDisks(3, 150);
    tb::Rect r;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
    tb::SetWindowBounds(w, tb::kWindowContentRgn, tb::Rect{r.top, r.left, int16_t(r.top + 100), int16_t(r.left + 100)});
    RunLoopUntilIdle();
    tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
    EXPECT_GE(r.right - r.left, 325);
    EXPECT_GE(r.bottom - r.top, 200);
}

}  // namespace
