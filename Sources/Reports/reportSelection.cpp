// Report selection and mouse. The totals are kept exact through every path,
// so that readers may stop after selectedCount selected rows.
#include "Sources/Reports/reportSelection.h"

#include <algorithm>

#include "Sources/DragAndDrop/dragReport.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportKeys.h"
#include "Toolbox/Windows.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Reports/reportWindowEvents.h"

// Keeps the selected byte of each report row in step with the record's count, hidden count and
// size, and turns mouse events into selection, sort and column-set changes. A press enters through
// RHandleMDown, which marks a header or the box, starts a marquee on empty space, or hands a row
// to ClickOnRow. While a marquee runs, RHandleMStillDown scrolls and selects from the pointer that
// RTrackMouse stores. RHandleMUp carries out header and box presses and clears the press state.
// That state is global, so rMouseDownWindow ties it to one report until the release or
// RAbandonPress.
int16_t rClickMode = 0;
int16_t rColumnClicked = -1;
bool rMouseStillDown = false;
// The marquee as last applied to the rows, not merely as last drawn: the next step needs it to
// find rows the marquee has left.
tb::Rect rSelectionRect{};
// The fixed corner of the marquee. It moves by a row height whenever the list scrolls, so it stays
// on the item where the press began.
tb::Point rInitialWhere{};
tb::Point rLastWhere{};
tb::Point rLastClick{};
// Time of the last plain release; 0 means that no earlier click can pair with the next one as a
// double click.
uint32_t rMUpTime = 0;
uint16_t rEventModifiers = 0;
WindowRef rMouseDownWindow = nullptr;
tb::Point rTrackedPointer{};

namespace {

void CloseGetInfoOf(ReportWindowInfo* r) {
    // A Get Info window opened from another report stays open.
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
}

tb::FSIORefNum ScratchOf(ReportWindowInfo* r) { return r->sourceInfo ? r->sourceInfo->scratchRefNum : 0; }

}  // namespace

// The record is read again on each call, so adding and taking away balance only while the item's
// size and hidden flag stay the same. A disk root of capacity 500 with 200 free counts as 300.
void AddItemToSelectK(ReportWindowInfo* r, const ReportItem& entry, bool add) {
    FileDirInfo record;
    GetFileData(entry.spec, record, ScratchOf(r));
    const uint64_t size = RItemSize(entry.spec, record);
    if (add) {
        if (record.flags & kFDHidden) r->selectedHidden += 1;
        r->selectedSize += size;
    } else {
        if (record.flags & kFDHidden) r->selectedHidden -= 1;
        r->selectedSize -= size;
    }
}

void AddUpSelectK(ReportWindowInfo* r) {
    ReportItem* items = RItems(r);
    // selectedCount must already be right: it ends the loop early. With two selected rows at 4 and
    // 9 of 1000, reading stops after row 9, but a count that was too low would leave later rows
    // out of the totals.
    int32_t left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        AddItemToSelectK(r, items[i], true);
        --left;
    }
}

void RSetRowSelected(ReportWindowInfo* r, int32_t index, bool selected) {
    ReportItem& e = RItems(r)[index];
    // A row already in the wanted state must not be counted twice, so callers may ask for the same
    // state again. The index is not checked, and drawing is left to the caller.
    if ((e.selected != 0) == selected) return;
    e.selected = selected ? 1 : 0;
    r->selectedCount += selected ? 1 : -1;
    AddItemToSelectK(r, e, selected);
}

// The totals go to zero even when rows inside low..high keep their byte, so a caller that keeps a
// range has to count it again, as SelectRange does.
void RClearAllSelections(ReportWindowInfo* r, WindowRef, int32_t low, int32_t high) {
    CloseGetInfoOf(r);
    ReportItem* items = RItems(r);
    int32_t left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        --left;
        // With low 0x7FFFFFFF and high -1 every index lies below low, so no selected row is
        // spared.
        if (i < low || i > high) items[i].selected = 0;
    }
    r->selectedCount = 0;
    r->selectedHidden = 0;
    r->selectedSize = 0;
}

void RDoSelectAll(ReportWindowInfo* r, WindowRef window) {
    CloseGetInfoOf(r);
    // Zeroed first because the pass adds every row, including those that were selected before.
    r->selectedHidden = 0;
    r->selectedSize = 0;
    ReportItem* items = RItems(r);
    // One pass: each record is read once for both the byte and the totals.
    for (int32_t i = 0; i < r->itemCount; ++i) {
        items[i].selected = 1;
        AddItemToSelectK(r, items[i], true);
    }
    r->selectedCount = r->itemCount;
    RDrawWindow(window);
}

// Accepts a null record, which RNextSelection does not. A count of 0 saves the scan of the list.
int32_t RFirstSelection(ReportWindowInfo* r) {
    if (!r || r->selectedCount == 0) return -1;
    return RNextSelection(r, -1);
}

int32_t RLastSelection(ReportWindowInfo* r) {
    if (!r || r->selectedCount == 0) return -1;
    // itemCount is one past the last row, so the search starts at itemCount - 1.
    return RPrevSelection(r, r->itemCount);
}

int32_t RNextSelection(ReportWindowInfo* r, int32_t i) {
    const ReportItem* items = RItems(r);
    if (!items) return -1;
    // Starts after i, so passing the last answer back walks the selection; -1 starts at row 0.
    for (int32_t k = std::max(i + 1, 0); k < r->itemCount; ++k)
        if (items[k].selected) return k;
    return -1;
}

int32_t RPrevSelection(ReportWindowInfo* r, int32_t i) {
    const ReportItem* items = RItems(r);
    if (!items) return -1;
    // An i beyond the end is pulled back to the last row, so the index stays inside the list after
    // rows have gone.
    for (int32_t k = std::min(i - 1, r->itemCount - 1); k >= 0; --k)
        if (items[k].selected) return k;
    return -1;
}

// ---------------------------------------------------------------------------
// Hit tests

bool RCheckForLineClick(ReportWindowInfo* r, WindowRef window, const FileDirInfo& record, const tb::Rect& test,
                        const tb::Rect& rowRect, int32_t, const ReportItem& entry) {
    // A cheap test on the whole row comes first, since measuring the cell texts below costs more.
    // The second test lets a rectangle without area through by its top left corner.
    if (!USectQDRect(&test, &rowRect, nullptr) && !UQDPointInQDRect(tb::Point{test.top, test.left}, &rowRect))
        return false;
    tb::Rect icon, archive;
    RRowIconRects(r, window, rowRect, icon, archive, entry.spec, record);
    auto touches = [&test](const tb::Rect& box) {
        tb::Rect probe = test;
        // A point is a rectangle of one pixel.
        if (probe.bottom == probe.top) probe.bottom = int16_t(probe.top + 1);
        if (probe.right == probe.left) probe.right = int16_t(probe.left + 1);
        return USectQDRect(&probe, &box, nullptr);
    };
    if (touches(icon)) return true;
    // An empty archive rectangle means that the row draws no such icon.
    if (!UEmptyQDRect(&archive) && touches(archive)) return true;
    RCell cells[5];
    const int n = RRowCells(r, window, rowRect, entry.spec, record, cells);
    int16_t font, size;
    RRowFont(font, size);
    for (int i = 0; i < n; ++i) {
        // The hit area is that of the drawn text, not of the whole cell, so a press in the blank
        // part of a column counts as a miss and can start a marquee.
        tb::Rect hit;
        if (!cells[i].utf8.empty())
            UGetListUTF8TextHitTestQDRect(window, cells[i].utf8, &cells[i].box, cells[i].justification, font, size,
                                          cells[i].face, &hit);
        else
            UGetListTextHitTestQDRect(window, cells[i].text, &cells[i].box, cells[i].justification, font, size,
                                      cells[i].face, &hit);
        if (touches(hit)) return true;
    }
    return false;
}

static tb::Rect ContentOf(WindowRef window) {
    tb::Rect r;
    tb::GetWindowPortBounds(window, r);
    return r;
}

bool RInSwitchBox(WindowRef window, tb::Point p, int16_t inset) {
    const tb::Rect content = ContentOf(window);
    // At a content right edge of 640 the box runs from 625 up to but not including 641. An inset
    // of 1, used for the press, makes that 626 to 640; the release is tested with 0 and so is a
    // little more forgiving.
    tb::Rect box{kRHeaderTop, int16_t(content.right - 15), kRListTop, int16_t(content.right + 1)};
    UInsetQDRect(&box, inset, inset);
    return p.v >= box.top && p.v < box.bottom && p.h >= box.left && p.h < box.right;
}

int16_t RHeaderHit(ReportWindowInfo* r, WindowRef window, tb::Point p) {
    // The hit area is two pixels smaller than the header row (63 to 80) at top and bottom.
    if (p.v < 65 || p.v >= 78) return -1;
    const tb::Rect content = ContentOf(window);
    const int32_t w = content.right - content.left;
    // Icon and name take two places and RShownSetKeys adds at most four, which fills the array
    // exactly.
    int16_t keys[6] = {kRKeyIcon, kRKeyName};
    const int n = 2 + RShownSetKeys(r, keys + 2);
    for (int i = 0; i < n; ++i) {
        int16_t left, right;
        RColumnSpan(r, w, keys[i], left, right);
        if (p.h >= left + 1 && p.h < right - 1) return keys[i];
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The mouse

namespace {

bool Extends(uint16_t modifiers) { return modifiers & (tb::shiftKey | tb::cmdKey); }

// The division truncates toward zero, so points just above the list would also give row 0;
// RHandleMDown turns those away itself before it uses the row. With rows 12 high, v 104 gives (104
// - 80) / 12 = 2. The lower bound of 1 prevents a division by zero.
int32_t RowAt(tb::Point p) { return (p.v - kRListTop) / std::max<int16_t>(1, g_rLineHeight); }

// The rows from `low` to `high` alone are selected, the totals made again.
void SelectRange(ReportWindowInfo* r, WindowRef window, int32_t low, int32_t high) {
    RClearAllSelections(r, window, low, high);
    ReportItem* items = RItems(r);
    for (int32_t i = low; i <= high; ++i) items[i].selected = 1;
    // Must be set before AddUpSelectK, which uses it as its limit and adds to the totals just
    // zeroed.
    r->selectedCount = high - low + 1;
    AddUpSelectK(r);
}

// A press on a selected row may become a drag of the selected rows.
void StartDrag(WindowRef window, ReportWindowInfo* r, const tb::EventRecord& event) {
    // Reset on each press, so that an earlier drag does not keep ClickOnRow from showing the
    // context menu.
    gDragOccurred = false;
    if (event.modifiers & tb::controlKey) return;  // the context menu's press
    DDRStartDrag(r, window, event);
}

void ClickOnRow(WindowRef window, ReportWindowInfo* r, const tb::EventRecord& event, int32_t index) {
    const uint16_t m = event.modifiers;
    rEventModifiers = m;
    ReportItem* items = RItems(r);
    if (m & tb::shiftKey) {
        // Shift makes one unbroken range. With rows 3 and 7 selected, a press on 10 selects 3 to
        // 10, on 5 selects 3 to 5, and on 1 selects 1 to 7.
        const int32_t first = RFirstSelection(r);
        if (first < 0) SelectRange(r, window, index, index);
        else if (index > first) SelectRange(r, window, first, index);
        else SelectRange(r, window, index, RLastSelection(r));
        RDrawWindow(window);
    } else if (!items[index].selected || (m & tb::cmdKey)) {
        // A plain press on a selected row does not come here, so the whole selection survives for
        // the drag below. Command toggles the one row and leaves the others.
        CloseGetInfoOf(r);
        if (!(m & tb::cmdKey)) RClearAllSelections(r, window, 0x7FFFFFFF, -1);
        // After a plain press the row is known to be unselected, so the toggle selects it.
        RSetRowSelected(r, index, !items[index].selected);
        RDrawWindow(window);
    }
    StartDrag(window, r, event);
    if ((m & tb::controlKey) && !gDragOccurred) {
        // In a window that is not in front and active, a control press only brings the window
        // forward; the menu needs another press.
        if (window != theFrontWindow || !tb::IsWindowActive(window)) {
            USelectWindow(window);
        } else {
            MAdjustMenus();
            DoContextMenu(event.where);
        }
    }
}

}  // namespace

bool RHandleMDown(WindowRef window, const tb::EventRecord& event, tb::Point where) {
    ReportWindowInfo* r = ReportRecordOf(window);
    rClickMode = 0;
    if (!r) return false;
    rMouseDownWindow = window;
    // Gives the first marquee step a position before any mouse-dragged event has arrived.
    rTrackedPointer = where;
    if (RInSwitchBox(window, where, 1)) {
        rClickMode = 1;
        g_rSwitchBoxPressed = true;
        RDrawWindow(window);
    } else if (const int16_t key = RHeaderHit(r, window, where); key >= 0) {
        rClickMode = 2;
        rColumnClicked = key;
        g_rPressedHeader = key;
        RDrawWindow(window);
    }
    const tb::Rect content = ContentOf(window);
    // Presses on a header or the box end here too, since both lie above the list: they show as
    // pressed now and act on release.
    if (where.v <= kRListTop || where.h >= content.right - kRScrollStrip) return false;

    const int32_t row = RowAt(where);
    const int32_t index = RAbsRef(r, row);
    bool hit = false;
    // Rows count from 0, so this admits one row more than visibleRows; the item index is still
    // held inside the list.
    if (row >= 0 && row <= r->visibleRows && index >= 0 && index < r->itemCount) {
        tb::Rect rowRect;
        RGetRowRect(content, rowRect, row);
        FileDirInfo record;
        GetFileData(RItems(r)[index].spec, record, ScratchOf(r));
        const tb::Rect probe{where.v, where.h, int16_t(where.v + 1), int16_t(where.h + 1)};
        hit = RCheckForLineClick(r, window, record, probe, rowRect, row, RItems(r)[index]);
    }
    if (!hit) {
        // With shift or command held, the present selection stays when a marquee begins.
        if (!Extends(event.modifiers) && r->selectedCount > 0) {
            RClearAllSelections(r, window, 0x7FFFFFFF, -1);
            RDrawWindow(window);
        }
        rInitialWhere = rLastWhere = where;
        rSelectionRect = tb::Rect{where.v, where.h, where.v, where.h};
        rMouseStillDown = true;
        rEventModifiers = event.modifiers;
        return true;
    }
    const bool near = std::abs(where.h - rLastClick.h) <= 3 && std::abs(where.v - rLastClick.v) <= 3;
    // rEventModifiers still holds the keys of the earlier press here, so it must not be updated
    // before this test. The time runs from the earlier release to this press, and the place may
    // differ by 3 pixels each way.
    if (near && !Extends(rEventModifiers) && rMUpTime != 0 && event.when - rMUpTime <= tb::GetDblTime()) {
        rEventModifiers = event.modifiers;
        RShowInParentWindow(r);
        return false;
    }
    ClickOnRow(window, r, event, index);
    return rMouseStillDown;
}

void RHandleMStillDown() {
    WindowRef window = rMouseDownWindow;
    // Only the report the press began in: whatever came forward since is left alone.
    ReportWindowInfo* r = window && tb::IsValidWindowPtr(window) ? ReportRecordOf(window) : nullptr;
    if (!r || !rMouseStillDown) return;
    const tb::Rect content = ContentOf(window);
    const int16_t h = std::max<int16_t>(1, g_rLineHeight);
    const int16_t lastRowEnd = int16_t(r->visibleRows * h + kRListTop);
    tb::Point p = rTrackedPointer;
    auto shift = [](tb::Point& pt, int dv) { pt.v = int16_t(pt.v + dv); };
    if (p.v > content.bottom && RWCGetVScrollBarCurrentValue(r) < RWCGetVScrollBarMaximumValue(r)) {
        // The marquee moves with the rows: with rows 12 high, a start at v 104 becomes 92. Moving
        // rLastWhere as well makes a pointer resting beyond the edge count as moved below, so the
        // newly shown row is tested.
        shift(rLastWhere, -h);
        shift(rInitialWhere, -h);
        rSelectionRect.top = int16_t(rSelectionRect.top - h);
        rSelectionRect.bottom = int16_t(rSelectionRect.bottom - h);
        RScrollDown(r);
    } else if (p.v < kRListTop && RWCGetVScrollBarCurrentValue(r) > RWCGetVScrollBarMinimumValue(r)) {
        shift(rLastWhere, h);
        shift(rInitialWhere, h);
        rSelectionRect.top = int16_t(rSelectionRect.top + h);
        rSelectionRect.bottom = int16_t(rSelectionRect.bottom + h);
        RScrollUp(r);
    }
    p.h = std::clamp<int16_t>(p.h, content.left, int16_t(content.right - kRScrollStrip));
    // Holds the pointer within the rows: 8 rows of 12 end at 176, so v is at most 175. The inner
    // maximum keeps the upper limit from falling below the lower one when no row is visible.
    p.v = std::clamp<int16_t>(p.v, kRListTop, int16_t(std::max<int>(kRListTop, lastRowEnd - 1)));
    if (p.h == rLastWhere.h && p.v == rLastWhere.v) {
        RDrawWindow(window);
        return;
    }
    const tb::Rect marquee{std::min(rInitialWhere.v, p.v), std::min(rInitialWhere.h, p.h),
                           std::max(rInitialWhere.v, p.v), std::max(rInitialWhere.h, p.h)};
    // Covers the old and the new marquee, so rows it has left are deselected. With rows 12 high, a
    // top of 104 and a bottom going from 140 to 120, rows 2 to 5 are tested although the new
    // marquee ends in row 3.
    const int32_t firstRow = (std::min(marquee.top, rSelectionRect.top) - kRListTop) / h;
    const int32_t lastRow = (std::max(marquee.bottom, rSelectionRect.bottom) - kRListTop) / h;
    // Scrolling can carry the marquee's top above the list. Rows scrolled out of view are not
    // tested and keep their state.
    for (int32_t row = std::max(0, firstRow); row <= lastRow; ++row) {
        const int32_t index = RAbsRef(r, row);
        if (index < 0 || index >= r->itemCount) continue;
        tb::Rect rowRect;
        RGetRowRect(content, rowRect, row);
        FileDirInfo record;
        GetFileData(RItems(r)[index].spec, record, ScratchOf(r));
        const bool in = RCheckForLineClick(r, window, record, marquee, rowRect, row, RItems(r)[index]);
        if (in != (RItems(r)[index].selected != 0)) RSetRowSelected(r, index, in);
    }
    RDrawWindow(window);
    rLastWhere = p;
    rSelectionRect = marquee;
}

void RTrackMouse(tb::Point where) { rTrackedPointer = where; }

void RHandleMUp(WindowRef window, const tb::EventRecord& event, tb::Point where) {
    ReportWindowInfo* r = ReportRecordOf(window);
    // A release over another report changes nothing there, but the press state is still cleared
    // below.
    if (r && window == rMouseDownWindow) {
        if (rClickMode == 1) {
            g_rSwitchBoxPressed = false;
            if (RInSwitchBox(window, where, 0)) {
                r->showSecondSet = r->showSecondSet ? 0 : 1;
                // The next search report opens with the set chosen last.
                defaultReportShowSecond = r->showSecondSet;
            }
        } else if (rClickMode == 3) {
            if (RInSwitchBox(window, where, 0))
                RDoSortSwitch(r, window, r->reportSortKey, r->reportSortReverse ? 0 : 1);
        } else if (rClickMode == 2) {
            g_rPressedHeader = -1;
            if (RHeaderHit(r, window, where) == rColumnClicked) {
                // The sorted column turns its direction round; another column takes over the
                // present one. From size ascending, a click on size gives size descending, and a
                // click on kind then gives kind descending.
                const uint8_t reverse = rColumnClicked == r->reportSortKey ? uint8_t(r->reportSortReverse ? 0 : 1)
                                                                           : r->reportSortReverse;
                RDoSortSwitch(r, window, rColumnClicked, reverse);
            }
        }
    }
    if (rMouseStillDown) rSelectionRect = tb::Rect{};
    // These are the keys held at the press. A click with shift or command stores 0, so it cannot
    // become the first half of a double click.
    if (!Extends(rEventModifiers)) {
        rMUpTime = event.when;
        rLastClick = where;
    } else {
        rMUpTime = 0;
    }
    rClickMode = 0;
    rMouseStillDown = false;
    g_rPressedHeader = -1;
    g_rSwitchBoxPressed = false;
    rMouseDownWindow = nullptr;
    if (r) RDrawWindow(window);
}

// Does not redraw, as the window is going away. A press in another window is left running.
void RAbandonPress(WindowRef window) {
    if (window != rMouseDownWindow) return;
    RWEStopMouseStillDownTimer();
    rClickMode = 0;
    rMouseStillDown = false;
    rSelectionRect = tb::Rect{};
    g_rPressedHeader = -1;
    g_rSwitchBoxPressed = false;
    rMouseDownWindow = nullptr;
}
