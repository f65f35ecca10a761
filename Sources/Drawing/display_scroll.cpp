// Scrolling a catalog window's panes.
#include "Sources/ItemManipulation/renameItems.h"
#include "Sources/Drawing/display_scroll.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Windows.h"

namespace {

// One pane's cache, top line, page and scroll bar.
struct Pane {
    // The members are references into the window's record, so a change made through a Pane is a
    // change to the window itself, and the scrolling code can be written once for both panes.
    OffscreenEntry*& head;
    OffscreenEntry*& tail;
    int32_t& topLine;
    int16_t& pageLines;
    LongScrollBar& bar;
    uint8_t& rebuild;
};

Pane PaneOf(CatalogWindowInfo* c, bool upper) {
    if (upper)
        return {c->pane1RowsHead, c->pane1RowsTail, c->pane1TopLine, c->pane1PageLines, c->pane1ScrollBar,
                c->rebuildPane1};
    return {c->pane2RowsHead, c->pane2RowsTail, c->pane2TopLine, c->pane2PageLines, c->pane2ScrollBar,
            c->rebuildPane2};
}

void DisposeRow(OffscreenEntry* row) {
    // The row owns a reference to its icon, which must be given up before the row goes. Unlinking
    // the row from the list is the caller's part.
    tb::ReleaseIconRef(static_cast<tb::IconRef>(row->icon));
    delete row;
}

// A new row after the tail for the line that follows it; none at the end.
void AppendRow(CatalogWindowInfo* c, Pane& p) {
    if (!p.tail) return;
    DataPtr spec;
    FileDirInfo record;
    // The next line is found from the tail's spec, so no line number is needed. At the end of the
    // list nothing is appended and the cache becomes one row shorter as the head is dropped.
    if (!GetNextEntry(c, p.tail->spec, true, spec, record)) return;
    auto* row = new (std::nothrow) OffscreenEntry();
    if (!row) return;
    row->spec = spec;
    row->record = record;
    row->prev = p.tail;
    p.tail->next = row;
    p.tail = row;
}

// Shifts the cache by one row instead of rebuilding it, so rows that stay keep their fetched icons
// and built texts. The caller has already moved the scroll bar.
void ScrollDown(CatalogWindowInfo* c, WindowRef window, bool upper) {
    Pane p = PaneOf(c, upper);
    if (OffscreenEntry* old = p.head) {
        AppendRow(c, p);  // found from the old tail before the head goes
        // If the old head was the sole row and nothing could be appended, both ends must become
        // null.
        p.head = old->next;
        if (p.head) p.head->prev = nullptr;
        else p.tail = nullptr;
        DisposeRow(old);
    }
    p.topLine += 1;
    CDrawWindow(window);
}

void ScrollUp(CatalogWindowInfo* c, WindowRef window, bool upper) {
    Pane p = PaneOf(c, upper);
    if (p.head) {
        DataPtr spec;
        FileDirInfo record;
        // Looked up before any row is removed, because the tail dropped below may be the head
        // itself.
        const bool before = GetPrevEntry(c, p.head->spec, spec, record);
        // A sole row is given up just when there is a line to take its place, so the cache is not
        // emptied at the start of the list.
        if (p.head != p.tail || before) {
            OffscreenEntry* old = p.tail;
            p.tail = old->prev;
            if (p.tail) p.tail->next = nullptr;
            else p.head = nullptr;
            DisposeRow(old);
        }
        if (before) {
            auto* row = new (std::nothrow) OffscreenEntry();
            if (row) {
                row->spec = spec;
                row->record = record;
                row->next = p.head;
                if (p.head) p.head->prev = row;
                else p.tail = row;
                p.head = row;
            }
        }
    }
    // The caller has lowered the bar's value before this call, and the test below counts on it:
    // with a maximum of 20, a step up from the end finds the bar at 19.
    p.topLine -= 1;
    // Leaving the maximum, where the cache was one row short: fill the page.
    if (UGetLongScrollBarValue(&p.bar) + 1 == UGetLongScrollBarMaximum(&p.bar)) AppendRow(c, p);
    CDrawWindow(window);
}

void DrawDirty(CatalogWindowInfo* c, WindowRef window) {
    CMarkWindowContentAsDirty(c);
    CDrawWindow(window);
}

// The one-line, page and thumb actions of a pane's scroll bar.
void ScrollAction(tb::ControlRef control, tb::ControlPartCode part, bool upper) {
    // One-line steps shift the row cache, while page and thumb moves set the bar, mark the content
    // dirty and redraw. In both cases the bar moves before the pane is drawn.
    LongScrollBar* bar = UGetLongScrollBarOfControl(control);
    WindowRef window = tb::GetControlOwner(control);
    CatalogWindowInfo* c = CatalogRecordOf(window);
    if (!bar || !c) return;
    const int32_t value = UGetLongScrollBarValue(bar);
    switch (part) {
        case tb::kControlUpButtonPart:
            // The limit is tested before the step, since ScrollUp and ScrollDown change the top
            // line without checking the range.
            if (value > UGetLongScrollBarMinimum(bar)) {
                USetLongScrollBarValue(bar, value - 1);
                ScrollUp(c, window, upper);
            }
            break;
        case tb::kControlDownButtonPart:
            if (value < UGetLongScrollBarMaximum(bar)) {
                USetLongScrollBarValue(bar, value + 1);
                ScrollDown(c, window, upper);
            }
            break;
        case tb::kControlPageUpPart:
        case tb::kControlPageDownPart: {
            tb::Rect content;
            tb::GetWindowPortBounds(window, content);
            // Height of the pane being paged: the upper one ends at the split, or at the window's
            // bottom when splitY is 0, and the lower one runs from just below the split to the
            // bottom.
            const int span = upper ? (c->splitY != 0 ? c->splitY + 14 : content.bottom) - (content.top + c->listTop)
                                   : content.bottom - (content.top + c->splitY + 2);
            const int32_t step = PageScrollLines(span, gLineHeight);
            const int32_t target = part == tb::kControlPageUpPart ? value - step : value + step;
            USetLongScrollBarValue(bar, target);  // clamped by the bar
            DrawDirty(c, window);
            break;
        }
        case tb::kControlIndicatorPart:
            UUpdateVirtualLongScrollBar(bar);
            DrawDirty(c, window);
            break;
        default: break;
    }
}

// Brings `line` into view, returning 0 if it already is and 1 if the pane was moved. A nonzero
// mode makes the line the top one; mode 0 places it near the bottom of the page.
int16_t SetupOffscreenEntry(CatalogWindowInfo* c, WindowRef window, DataPtr spec, int32_t line, int16_t mode,
                            bool upper) {
    Pane p = PaneOf(c, upper);
    const int32_t top = p.topLine, page = p.pageLines;
    if (mode != 0) {
        if (top <= line && line <= top + page - mode) return 0;
        p.topLine = line;
        if (p.rebuild) {
            // While a rebuild is pending the bar's range may not fit lineCount yet, so it is set
            // here before the value, which the bar clamps. 100 lines and a page of 20 give a
            // maximum of 82.
            const int32_t maximum = std::max<int32_t>(1, int32_t(c->lineCount) - page + 2);
            USetLongScrollBarMaximum(&p.bar, maximum);
            USetLongScrollBarView(&p.bar, page);
            if (maximum < line + 1) USetLongScrollBarValue(&p.bar, maximum);
        }
        USetLongScrollBarValue(&p.bar, line + 1);
    } else {
        if (top - 1 <= line && line <= top + page - 2) return 0;
        int32_t n = 0;
        DataPtr reached = spec;
        FileDirInfo record;
        while (n < page - 2 && GetPrevEntry(c, reached, reached, record)) ++n;
        p.topLine = line - n;
        USetLongScrollBarValue(&p.bar, p.topLine + 1);
        spec = reached;
    }
    // The row-cache update builds the page from this head.
    if (p.head) p.head->spec = spec;
    DrawDirty(c, window);
    return 1;
}

}  // namespace

void ScrollDown1(CatalogWindowInfo* cInfo, WindowRef window) { ScrollDown(cInfo, window, true); }
void ScrollDown2(CatalogWindowInfo* cInfo, WindowRef window) { ScrollDown(cInfo, window, false); }
void ScrollUp1(CatalogWindowInfo* cInfo, WindowRef window) { ScrollUp(cInfo, window, true); }
void ScrollUp2(CatalogWindowInfo* cInfo, WindowRef window) { ScrollUp(cInfo, window, false); }

// A scroll moves the rows from under an open rename box: it is abandoned.
void ScrollProc1(tb::ControlRef control, tb::ControlPartCode part) {
    RIEndEditBox(true, true);
    ScrollAction(control, part, true);
}
void ScrollProc2(tb::ControlRef control, tb::ControlPartCode part) {
    RIEndEditBox(true, true);
    ScrollAction(control, part, false);
}

// The distance grows with the pane's height, but more slowly: a height of 1000 gives 100, which at
// a line height of 20 is 5 lines. Raising both arguments to at least 1 avoids a division by zero.
double WheelLinesPerNotch(int height, int lineHeight) {
    return std::pow(double(std::max(height, 1)), 2.0 / 3.0) / std::max(lineHeight, 1);
}

// Two lines less than fit, so that a page step keeps some context, and at least one so that a tiny
// pane still moves: a span of 200 at line height 16 gives 12 - 2 = 10.
int32_t PageScrollLines(int span, int lineHeight) { return std::max(1, span / std::max(1, lineHeight) - 2); }

int16_t SetupOffscreenEntry1(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line, int16_t mode) {
    return SetupOffscreenEntry(cInfo, window, spec, line, mode, true);
}

int16_t SetupOffscreenEntry2(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line, int16_t mode) {
    // A splitY of 0 means there is no lower pane. The answer is then 1 although nothing was moved
    // or drawn.
    if (cInfo->splitY == 0) return 1;
    return SetupOffscreenEntry(cInfo, window, spec, line, mode, false);
}

// Acts on the upper pane's bar alone, and does not redraw when the bar is already at the wanted
// end.
void ScrollWindowToEnd(CatalogWindowInfo* cInfo, WindowRef window, bool toStart) {
    if (!cInfo || cInfo->windowType != catalogType) return;
    LongScrollBar* bar = &cInfo->pane1ScrollBar;
    const int32_t target = toStart ? UGetLongScrollBarMinimum(bar) : UGetLongScrollBarMaximum(bar);
    if (UGetLongScrollBarValue(bar) == target) return;
    USetLongScrollBarValue(bar, target);
    DrawDirty(cInfo, window);
}

void HScrollProc(tb::ControlRef control, tb::ControlPartCode part) {
    RIEndEditBox(true, true);
    LongScrollBar* bar = UGetLongScrollBarOfControl(control);
    WindowRef window = tb::GetControlOwner(control);
    if (!bar || !window) return;
    const int32_t value = UGetLongScrollBarValue(bar);
    const int32_t minimum = UGetLongScrollBarMinimum(bar), maximum = UGetLongScrollBarMaximum(bar);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // Page steps move by half the window's width, so a window 800 wide scrolls by 400 and half of
    // the columns stay in sight.
    const int32_t half = (content.right - content.left) / 2;
    switch (part) {
        case tb::kControlUpButtonPart:
            if (value > minimum) USetLongScrollBarValue(bar, value - 15);
            break;
        case tb::kControlDownButtonPart:
            if (value < maximum) USetLongScrollBarValue(bar, value + 15);
            break;
        case tb::kControlPageUpPart: USetLongScrollBarValue(bar, value - half); break;
        case tb::kControlPageDownPart: USetLongScrollBarValue(bar, value + half); break;
        case tb::kControlIndicatorPart: UUpdateVirtualLongScrollBar(bar); break;
        default: return;
    }
    // A sideways move leaves the lines shown as they are, so the content is not marked dirty as it
    // is for vertical page moves.
    CDrawWindow(window);
}
