#include "Sources/Interface/clicking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Windows.h"
#include "tests/support/ClickWindow.h"

using namespace qvtest;

namespace {

class CatalogClicks : public ClickWindowTest {
protected:
    // Drags the split box to `v` and lets go there.
    static void DragSplitTo(WindowRef w, int v) {
        const tb::Point press = Middle(WCalcSplitBoxRect(Catalog(w), w));
        Mouse(w, tb::mouseDown, press);
        EXPECT_EQ(clickMode, kClickSplit);
        DoContentMStillDn({int16_t(v), press.h});
        EXPECT_EQ(g_cWindowSplitPosition, uint16_t(v));
        Mouse(w, tb::mouseUp, {int16_t(v), press.h});
    }
    static tb::Point Middle(const tb::Rect& r) {
        return {int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }
    // A point `dh` right of the left of header slot `slot`.
    static tb::Point HeaderPoint(WindowRef w, int16_t slot, int dh) {
        const CatalogWindowInfo* c = Catalog(w);
        const tb::Rect& f = c->columns[slot].frame;
        return tb::Point{int16_t(c->headerTop + (f.top + f.bottom) / 2), int16_t(f.left + dh)};
    }
};

TEST_F(CatalogClicks, ClicksSelectPlainlyWithCtrlAndWithShiftAndABlankPressClears) {
    WindowRef w = OpenDisks(6);
    Click(w, NamePoint(w, 1));
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1}));
    EXPECT_EQ(Catalog(w)->selectedItems, 0u);  // disks are not counted as items
    Click(w, NamePoint(w, 4), tb::cmdKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 4}));
    Click(w, NamePoint(w, 1), tb::cmdKey);  // Ctrl on a selected row takes it out
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{4}));
    Click(w, NamePoint(w, 1), tb::shiftKey);  // above the selection: the span fills
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Catalog(w)->selectionEntries, 4u);
    Click(w, NamePoint(w, 2));  // a plain press on a selected row keeps the selection
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 2, 3, 4}));
    Click(w, BlankPoint(w, 2), tb::cmdKey);  // Ctrl on blank keeps it
    EXPECT_EQ(Selected(w).size(), 4u);
    Click(w, BlankPoint(w, 2));  // a blank press starts a rubber band on a cleared selection
    EXPECT_TRUE(Selected(w).empty());
    EXPECT_EQ(Catalog(w)->selectionEntries, 0u);
    EXPECT_EQ(clickMode, 0);
}

TEST_F(CatalogClicks, TriangleOpensAndClosesAndAltOpensTheSubtree) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_EQ(c->lineCount, 3u);
    Click(w, NamePoint(w, 2));
    Click(w, TrianglePoint(w, 0));
    EXPECT_EQ(c->lineCount, 5u);  // Docs and z
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{4}));  // the selection moved down with its row
    Click(w, TrianglePoint(w, 0));
    EXPECT_EQ(c->lineCount, 3u);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{2}));
    Click(w, TrianglePoint(w, 0), tb::optionKey);
    EXPECT_EQ(c->lineCount, 7u);  // Docs opened too
    // A release away from the triangle changes nothing.
    Mouse(w, tb::mouseDown, TrianglePoint(w, 0));
    Mouse(w, tb::mouseUp, NamePoint(w, 3));
    EXPECT_EQ(c->lineCount, 7u);
}

TEST_F(CatalogClicks, HeaderClickSortsAndAgainReversesAndAStillResizeKeepsTheWidth) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    const int16_t slot = c->columnSlotOfKind[kColumnModified];
    ASSERT_GE(slot, 0);
    auto headerPoint = [&](int16_t s, int dh) { return HeaderPoint(w, s, dh); };
    Click(w, headerPoint(slot, 5));
    EXPECT_EQ(c->fileSortMethod, 7);
    EXPECT_EQ(c->volumeSortMethod, 5);
    EXPECT_EQ(c->savedState, 0);
    const uint8_t descending = c->fileSortDescending;
    Click(w, headerPoint(slot, 5));
    EXPECT_EQ(c->fileSortDescending, !descending);
    EXPECT_EQ(c->volumeSortDescending, !descending);
    // Ctrl sorts files only; Alt on Type changes nothing.
    const int16_t size = c->columnSlotOfKind[kColumnSize];
    Click(w, headerPoint(size, 5), tb::cmdKey);
    EXPECT_EQ(c->fileSortMethod, 2);
    EXPECT_EQ(c->volumeSortMethod, 5);

    const uint16_t width = c->columns[0].width;
    const int16_t gap = int16_t(c->columns[0].frame.right - c->columns[0].frame.left + 4);
    c->savedState = 1;
    Click(w, headerPoint(0, gap));
    EXPECT_EQ(c->columns[0].width, width);
    EXPECT_EQ(c->savedState, 1);
    // A drag of the gap 30 pixels to the right widens the column by 30.
    Mouse(w, tb::mouseDown, headerPoint(0, gap));
    DoContentMStillDn(headerPoint(0, gap + 30));
    Mouse(w, tb::mouseUp, headerPoint(0, gap + 30));
    EXPECT_EQ(c->columns[0].width, width + 30);
    EXPECT_EQ(c->columns[1].frame.left, c->columns[0].frame.right + 10);
    EXPECT_EQ(c->savedState, 0);
}

TEST_F(CatalogClicks, ASecondPlainPressNearAndSoonEntersTheContainer) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    const uint32_t soon = 5, late = tb::GetDblTime() + 1;
    struct Case {
        const char* what;
        bool firstOnBlank;
        int16_t dh;
        uint16_t modifiers;
        uint32_t later;
        bool enters;
    };
    const Case cases[] = {
        {"4 px away, soon", false, 4, 0, soon, true},
        {"5 px away", false, 5, 0, soon, false},
        {"Caps Lock on", false, 0, tb::alphaLock, soon, false},
        {"Shift", false, 0, tb::shiftKey, soon, false},
        {"after the double-click time", false, 0, 0, late, false},
        {"the first press started a rubber band", true, 0, 0, soon, false},
    };
    uint32_t t = 10000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (c->levelStack) Key(w, tb::kUpArrowCharCode, tb::cmdKey);
        ASSERT_EQ(c->levelStack, nullptr);
        t += 1000;
        const tb::Point first = k.firstOnBlank ? BlankPoint(w, 1) : NamePoint(w, 1);
        const tb::Point second{first.v, int16_t(first.h + k.dh)};
        // Presses carry the button's state, as real ones do.
        Mouse(w, tb::mouseDown, first, tb::btnState, t);
        Mouse(w, tb::mouseUp, first, 0, t);
        Mouse(w, tb::mouseDown, second, uint16_t(tb::btnState | k.modifiers), t + k.later);
        Mouse(w, tb::mouseUp, second, k.modifiers, t + k.later);
        EXPECT_EQ(c->levelStack != nullptr, k.enters);
        if (c->levelStack) {
            EXPECT_EQ(NameOf(w, c->levelStack->spec), "Disk 1");
        }
    }
}

TEST_F(CatalogClicks, TheSplitSnapsBelowTheHeadersAndAboveTheBottom) {
    WindowRef w = OpenDisks(40);
    CatalogWindowInfo* c = Catalog(w);
    tb::Rect content;
    tb::GetWindowPortBounds(w, content);
    const int top = c->headerTop, bottom = content.bottom;
    ASSERT_GT(bottom - 100, top + 150);
    // Pane 1 shows line 5 first: a new lower pane starts there too.
    USetLongScrollBarValue(&c->pane1ScrollBar, 6);
    SetUpList(c, w, true, false);
    ASSERT_EQ(c->pane1TopLine, 5);
    struct Case {
        int release, splitY;
    };
    const Case cases[] = {
        {top + 20, 0},          {top + 29, 0},          {top + 30, top + 100},   {top + 60, top + 100},
        {top + 100, top + 100}, {top + 150, top + 150}, {bottom - 99, bottom - 100}, {bottom - 40, bottom - 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.release);
        c->splitY = 0;
        ResetScrollbars(c, w);
        RunLoopUntilIdle();
        DragSplitTo(w, k.release);
        EXPECT_EQ(c->splitY, k.splitY);
        EXPECT_EQ(g_cWindowSplitPosition, 0xFFFF);
        if (k.splitY != 0) {
            EXPECT_EQ(c->pane2TopLine, 5);
            EXPECT_EQ(UGetLongScrollBarValue(&c->pane2ScrollBar), 6);
        }
    }
}

TEST_F(CatalogClicks, ClosingAFolderKeepsTheOtherPaneOnItsItems) {
    WindowRef w = OpenDisks(30);
    CatalogWindowInfo* c = Catalog(w);
    Click(w, TrianglePoint(w, 0));  // Disk 0: Docs, z
    Click(w, TrianglePoint(w, 1));  // Docs: x, y
    ASSERT_EQ(c->lineCount, 34u);
    DragSplitTo(w, c->headerTop + 150);
    ASSERT_NE(c->splitY, 0);
    auto startPane2At = [&](int32_t line, const char* name) {
        USetLongScrollBarValue(&c->pane2ScrollBar, line + 1);
        SetUpList(c, w, false, true);
        RunLoopUntilIdle();
        ASSERT_EQ(c->pane2TopLine, line);
        ASSERT_EQ(NameOf(w, Row(w, 0, 1)->spec), name);
    };
    // Closing Docs swallows pane 2's first row x: pane 2 starts at Docs.
    startPane2At(2, "x");
    Click(w, TrianglePoint(w, 1));
    EXPECT_EQ(c->pane2TopLine, 1);
    EXPECT_EQ(UGetLongScrollBarValue(&c->pane2ScrollBar), 2);
    EXPECT_EQ(NameOf(w, Row(w, 0, 1)->spec), "Docs");
    // Closing Disk 0 above pane 2's first row moves pane 2 up by the lines that went.
    startPane2At(3, "Disk 1");
    Click(w, TrianglePoint(w, 0));
    EXPECT_EQ(c->lineCount, 30u);
    EXPECT_EQ(c->pane2TopLine, 1);
    EXPECT_EQ(UGetLongScrollBarValue(&c->pane2ScrollBar), 2);
    EXPECT_EQ(NameOf(w, Row(w, 0, 1)->spec), "Disk 1");
}

TEST_F(CatalogClicks, AHeaderDraggedOntoTheFirstGoesFirstAndAHeldStillPressDoesNothing) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    const ColumnHeader before[4] = {c->columns[0], c->columns[1], c->columns[2], c->columns[3]};
    const uint16_t fileMethod = c->fileSortMethod, volumeMethod = c->volumeSortMethod;
    const uint8_t descending = c->fileSortDescending;
    c->savedState = 1;
    // Held for 40 ticks without moving, then let go: neither a sort nor a move.
    const tb::Point third = HeaderPoint(w, 2, 5);
    Mouse(w, tb::mouseDown, third, 0, tb::TickCount() - 40);
    DoContentMStillDn(third);
    Mouse(w, tb::mouseUp, third);
    EXPECT_EQ(c->fileSortMethod, fileMethod);
    EXPECT_EQ(c->volumeSortMethod, volumeMethod);
    EXPECT_EQ(c->fileSortDescending, descending);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(c->columns[s].kind, before[s].kind);
    EXPECT_EQ(c->savedState, 1);

    Mouse(w, tb::mouseDown, third);
    DoContentMStillDn(HeaderPoint(w, 0, 10));
    EXPECT_EQ(g_cColumnDraggingHilitedColumn, 0);
    Mouse(w, tb::mouseUp, HeaderPoint(w, 0, 10));
    const int16_t order[4] = {before[2].kind, before[0].kind, before[1].kind, before[3].kind};
    for (int16_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(c->columns[s].kind, order[s]);
        EXPECT_EQ(c->columnSlotOfKind[order[s]], s);
        EXPECT_EQ(c->columns[s].frame.left, s == 0 ? 5 : c->columns[s - 1].frame.right + 10);
        EXPECT_EQ(c->columns[s].frame.right, c->columns[s].frame.left + c->columns[s].width);
    }
    EXPECT_EQ(c->columns[3].frame.left, before[3].frame.left);  // outside the moved range
    EXPECT_EQ(c->fileSortMethod, fileMethod);
    EXPECT_EQ(c->savedState, 0);
    EXPECT_EQ(g_cColumnDraggingHilitedColumn, -1);
}

TEST_F(CatalogClicks, TheListDrawsTheTrianglesFromTheirPictures) {
    const bool aqua = gHaveAqua;
    for (bool appearance : {true, false}) {
        gHaveAqua = appearance;
        for (int state = kTriangleCollapsed; state <= kTriangleExpanded; ++state)
            EXPECT_NE(DDDisclosureTriangleIcon(DisclosureTriangle(state)), nullptr) << appearance << " " << state;
    }
    gHaveAqua = aqua;
    WindowRef w = OpenDisks(2);
    CatalogWindowInfo* c = Catalog(w);
    tb::Rect triangle;
    DDGetNameQDRectsForRow(c, w, Row(w, 0)->record, 1, 0, &triangle, nullptr, nullptr, nullptr);
    // Whether the triangle's picture is dark at (dh, dv) from its corner.
    auto dark = [&](int dh, int dv) {
        std::vector<uint32_t> pixels;
        int width = 0;
        EXPECT_TRUE(tb::RenderWindowContentToPNG(w, dir / "list.png", &pixels, &width));
        const uint32_t p = pixels[size_t(triangle.top + dv) * size_t(width) + size_t(triangle.left + dh)];
        return ((p >> 8) & 0xFF) < 0x90;
    };
    EXPECT_TRUE(dark(8, 8));
    EXPECT_TRUE(dark(6, 11));  // pointing right: the lower left is filled
    Click(w, TrianglePoint(w, 0));
    ASSERT_EQ(c->lineCount, 4u);
    EXPECT_TRUE(dark(8, 8));
    EXPECT_FALSE(dark(6, 11));  // pointing down
}

// A posted key record, as a keyboard drives a popup menu.
void PostKey(uint8_t code) {
    tb::EventRecord e;
    e.what = tb::keyDown;
    e.message = code;
    tb::PostEventRecord(e);
}

// Whether a queued key is still waiting (no menu took it); empties the queue.
bool KeyStillQueued() {
    tb::EventRecord e;
    const bool waiting = tb::EventAvail(tb::keyDownMask, e);
    tb::FlushEvents(tb::everyEvent);
    return waiting;
}

TEST_F(CatalogClicks, AContextClickShowsTheMenuOnlyInTheActiveWindow) {
    WindowRef back = OpenDisks(3, "back.qvc");
    WindowRef front = OpenDisks(3, "front.qvc");
    ASSERT_NE(back, front);
    ASSERT_FALSE(tb::IsWindowActive(back));
    tb::FlushEvents(tb::everyEvent);
    // Each press runs at once; Esc waits in the queue for a menu to take it.
    auto contextPress = [](WindowRef w, tb::Point p) {
        PostKey(tb::kEscapeCharCode);
        tb::EventRecord e;
        e.what = tb::mouseDown;
        e.where = p;
        e.window = w;
        e.modifiers = tb::controlKey;  // the secondary button
        tb::SimulateUserEvent(e);
        const bool shown = !KeyStillQueued();
        e.what = tb::mouseUp;
        tb::SimulateUserEvent(e);
        RunLoopUntilIdle();
        return shown;
    };
    // In the window behind the press only brings the window forward.
    EXPECT_FALSE(contextPress(back, NamePoint(back, 1)));
    EXPECT_TRUE(tb::IsWindowActive(back));
    EXPECT_TRUE(Selected(back).empty());
    EXPECT_EQ(clickMode, kClickNone);
    // In the active window it selects the row, then shows the menu.
    EXPECT_TRUE(contextPress(back, NamePoint(back, 1)));
    EXPECT_EQ(Selected(back), (std::vector<int32_t>{1}));
    EXPECT_TRUE(Selected(front).empty());
}

TEST_F(CatalogClicks, TheCursorShowsWhatAPressThereWouldDo) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    // The first header's frame in window coordinates.
    const int32_t scroll = UGetLongScrollBarValue(&c->hScrollBar);
    tb::Rect first = c->columns[0].frame;
    first.left = int16_t(first.left - scroll);
    first.right = int16_t(first.right - scroll);
    const int16_t v = int16_t(c->headerTop + (first.top + first.bottom) / 2);
    struct Case {
        const char* what;
        tb::Point p;
        tb::CursorKind cursor;
    };
    const Case cases[] = {
        {"the split box", Middle(WCalcSplitBoxRect(c, w)), tb::kRowResizeCursor},
        {"a header", {v, int16_t(first.left + 5)}, tb::kGrabCursor},
        {"a header's right edge", {v, first.right}, tb::kGrabCursor},
        {"the gap after it", {v, int16_t(first.right + 1)}, tb::kColResizeCursor},
        {"the gap's far end", {v, int16_t(first.right + 10)}, tb::kColResizeCursor},
        {"a row", NamePoint(w, 1), tb::kArrowCursor},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tb::Event moved;
        moved.eventClass = tb::kEventClassMouse;
        moved.kind = tb::kEventMouseMoved;
        moved.window = w;
        moved.where = k.p;
        tb::LocalToGlobal(w, moved.where);
        EXPECT_EQ(tb::SendEventToEventTarget(&moved, tb::GetWindowEventTarget(w)), tb::noErr);
        EXPECT_EQ(tb::ApplicationCursor(), k.cursor);
    }
}

}  // namespace
