// Clicking on the rows of a catalog list and sweeping a rubber band over
// them: the hit test of a row, the click with its modifiers and the sweep
// with its automatic scrolling.
#include <algorithm>

#include "Sources/DragAndDrop/dragCatalog.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Windows.h"

namespace {

// The anchor row of the sweep and the rows the last step covered; rows are
// pane-relative and 32-bit, since autoscroll carries them far off the page.
struct SweepRow {
    DataPtr spec;
    int32_t row = 0;
};
// The anchor point of the band in window coordinates. Autoscroll shifts it by the distance
// scrolled, so it may lie outside the pane.
tb::Point firstClick;
// The first keeps naming the pressed item while its row number changes with scrolling. The other
// two hold the span of the previous step, which lets the next step revisit rows that the band has
// just left.
SweepRow firstEntryInSelectionRect, topOfSelectionRect, bottomOfSelectionRect;

// The cell kinds in the order a row's content is tried.
constexpr int16_t kHitOrder[] = {kColumnName,     kColumnSize,      kColumnKind,     kColumnType,   kColumnCreator,
                                 kColumnCreated,  kColumnModified,  kColumnFree,     kColumnScanDate,
                                 kColumnItems,    kColumnSerial,    kColumnPath,     kColumnLabel,
                                 kColumnDiskLabel, kColumnItemNotes, kColumnComment,  kColumnVersion};

int32_t PaneTopLine(const CatalogWindowInfo* cInfo, bool inPane2) {
    return inPane2 ? cInfo->pane2TopLine : cInfo->pane1TopLine;
}

LongScrollBar& PaneBar(CatalogWindowInfo* cInfo, bool inPane2) {
    return inPane2 ? cInfo->pane2ScrollBar : cInfo->pane1ScrollBar;
}

void ReadRecord(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record) {
    GetFileData(spec, record, cInfo->scratchRefNum);
}

// The contextual click on a row: an inactive window is only brought
// forward; in the active one the menu shows once the new selection is drawn.
void ContextClick(tb::Window* window, tb::Point where) {
    if (!tb::IsWindowActive(window)) {
        USelectWindow(window);
        return;
    }
    // The menu wants a global point, while the click arrives in window coordinates.
    tb::Point global = where;
    tb::LocalToGlobal(window, global);
    MAdjustMenus();
    // The flag covers this single draw and is down again before the menu opens.
    g_wDrawEventDisabled = true;
    CDrawWindow(window);
    g_wDrawEventDisabled = false;
    DoContextMenu(global);
}

}  // namespace

// The first cell hit ends the search. A miss leaves gNameHit as it was, so it is not cleared here.
bool CheckLineActiveArea(CatalogWindowInfo* cInfo, tb::Window* window, const tb::Rect& rect, const DataPtr& spec,
                         const FileDirInfo& record, int16_t row, bool inPane2) {
    tb::Rect visible;
    WCGetContentQDRect(cInfo, window, visible);
    // Leaves out the same 15-pixel strip at the right that SetUpSelectionRectClip leaves out.
    visible.right = int16_t(visible.right - 15);
    for (int16_t kind : kHitOrder) {
        const int16_t slot = cInfo->columnSlotOfKind[kind];
        // The range test has to come first, because a kind without a valid slot must not index the
        // columns.
        if (slot < 0 || slot >= kColumnCount || !cInfo->columns[slot].inUse) continue;
        if (!WCIsColumnVisible(cInfo, visible, slot)) continue;
        // HitTestColumn takes the row counted from 1, while `row` counts from 0.
        if (HitTestColumn(rect, cInfo, window, kind, spec, record, int16_t(row + 1), inPane2 ? 1 : 0)) {
            if (kind == kColumnName) gNameHit = true;
            return true;
        }
    }
    return false;
}

void ExtendSelectionTo(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec, const FileDirInfo& record,
                       int32_t row) {
    const int32_t topLine = PaneTopLine(cInfo, pane2Selected != 0);
    const SelectionEntry* head = cInfo->selectionHead;
    const SelectionEntry* tail = cInfo->selectionTail;
    const int32_t line = row + topLine;
    // Both ends are copied before AddASelection runs, since the new entry may itself become the
    // head or the tail.
    const int32_t H = head ? head->line : 0, T = tail ? tail->line : 0;
    const DataPtr headSpec = head ? head->spec : DataPtr{}, tailSpec = tail ? tail->spec : DataPtr{};
    // The call toggles, so the clicked row must be unselected on entry, as HandleSelectionClick
    // ensures. With an empty list before the click, the one new entry is the whole result.
    if (!AddASelection(cInfo, window, spec, record, row, true, 0, false) || !head) return;
    // The span between the new line and the selection fills up, in display
    // order, so that each entry goes in next to the one before.
    int32_t first = H, last = T;
    DataPtr item = headSpec;
    if (line < H) first = line, last = H, item = spec;
    else if (line > T) first = T, last = line, item = tailSpec;
    FileDirInfo itemRecord;
    for (int32_t l = first + 1; l < last; ++l) {
        // The step comes before the skip below, so that `item` advances on every pass and stays in
        // step with `l`.
        if (!GetNextEntry(cInfo, item, true, item, itemRecord)) break;
        // The clicked row is in the list already, and toggling a row that is selected would take
        // it out.
        if (l == line || (itemRecord.flags & kFDSelected)) continue;
        if (!AddASelection(cInfo, window, item, itemRecord, l - topLine, true, 0, false)) break;  // no memory left
    }
}

uint8_t HandleSelectionClick(CatalogWindowInfo* cInfo, tb::Window* window, tb::Point where, const DataPtr& spec,
                             const FileDirInfo& record, int16_t row, bool shift, bool cmd, bool control,
                             const tb::EventRecord& event) {
    // A rectangle of one pixel, so that a click passes through the same hit test as a band.
    const tb::Rect probe{where.v, where.h, int16_t(where.v + 1), int16_t(where.h + 1)};
    const bool inPane2 = pane2Selected != 0;
    if (!CheckLineActiveArea(cInfo, window, probe, spec, record, row, inPane2)) {
        // A miss: a rubber band starts here, adding to the selection with Command.
        if (!cmd) ClearSelectionList(cInfo, window, true);
        clickMode = kClickSweep;
        g_cSelectionQDRect = {where.v, where.h, where.v, where.h};
        // The sweep keeps its own copy of the pressed pane; its later steps read this one and not
        // pane2Selected.
        g_cPane2Selected = int16_t(pane2Selected);
        // All three start on the pressed row, which gives the first tracking step a previous span
        // of one row.
        firstEntryInSelectionRect = topOfSelectionRect = bottomOfSelectionRect = {spec, row};
        firstClick = where;
        CDrawWindow(window);
        return 1;
    }
    // The state before this click, which the rename flag at the end depends on.
    const bool wasSelected = (record.flags & kFDSelected) != 0;
    if (shift) {
        // Shift on a row that is already selected changes nothing in the selection.
        if (!wasSelected) ExtendSelectionTo(cInfo, window, spec, record, row);
    } else {
        AddASelection(cInfo, window, spec, record, row, cmd, 0, false);
    }
    CDrawWindow(window);
    uint8_t result = 1;
    // With Control no drag is started and the result stays 1; otherwise the drag decides the
    // result.
    if (control) {
        if (!gDragOccurred) ContextClick(window, where);
    } else {
        result = DDCStartDrag(cInfo, window, event, where, pane2Selected ? 1 : 0);
    }
    if (!gDragOccurred) {
        g_tLastWasSelectionClick = true;
        g_tLastWasRenameClick = wasSelected;
    }
    return result;
}

void SetUpSelectionRectClip(CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect) {
    WCGetContentQDRect(cInfo, window, rect);
    const tb::Rect content = rect;
    rect.left = int16_t(content.left + 1);
    rect.right = int16_t(content.right - 15);
    // The lower pane starts under the split, the upper one under the list's top edge. A splitY of
    // 0 means no split, and the upper pane then reaches down to 15 pixels above the content's
    // bottom.
    if (g_cPane2Selected) {
        rect.top = int16_t(content.top + cInfo->splitY + 3);
        rect.bottom = int16_t(content.bottom - 15);
    } else {
        rect.top = int16_t(content.top + cInfo->listTop + 2);
        rect.bottom = int16_t(cInfo->splitY != 0 ? cInfo->splitY - 1 : content.bottom - 15);
    }
}

void MStillDnSelect(CatalogWindowInfo* cInfo, tb::Window* window, tb::Point pt) {
    if (!tb::Button()) return;
    const bool inPane2 = g_cPane2Selected != 0;
    tb::Rect clip;
    SetUpSelectionRectClip(cInfo, window, clip);

    // Autoscroll: at most one step each way; the anchor stays on its content.
    LongScrollBar& h = cInfo->hScrollBar;
    LongScrollBar& v = PaneBar(cInfo, inPane2);
    auto* hControl = static_cast<tb::ControlRef>(h.control);
    if (pt.h < clip.left && UGetLongScrollBarValue(&h) > UGetLongScrollBarMinimum(&h)) {
        // Content moves right as the view scrolls left, so the anchor moves with it. The bar's
        // limit is tested first, or the anchor would drift when nothing can scroll.
        firstClick.h = int16_t(firstClick.h + 15);
        HScrollProc(hControl, tb::kControlUpButtonPart);
    } else if (pt.h > clip.right && UGetLongScrollBarValue(&h) < UGetLongScrollBarMaximum(&h)) {
        firstClick.h = int16_t(firstClick.h - 15);
        HScrollProc(hControl, tb::kControlDownButtonPart);
    }
    if (pt.v < clip.top && UGetLongScrollBarValue(&v) > UGetLongScrollBarMinimum(&v)) {
        // Scrolling up one line pushes the rows down by one: an anchor on row 4 is then on row 5,
        // and its point moves down by one line height.
        firstEntryInSelectionRect.row += 1;
        firstClick.v = int16_t(firstClick.v + gLineHeight);
        USetLongScrollBarValue(&v, UGetLongScrollBarValue(&v) - 1);
        inPane2 ? ScrollUp2(cInfo, window) : ScrollUp1(cInfo, window);
    } else if (pt.v > clip.bottom && UGetLongScrollBarValue(&v) < UGetLongScrollBarMaximum(&v)) {
        // The reverse case: an anchor on row 0 becomes row -1 once it has left through the top of
        // the pane.
        firstEntryInSelectionRect.row -= 1;
        firstClick.v = int16_t(firstClick.v - gLineHeight);
        USetLongScrollBarValue(&v, UGetLongScrollBarValue(&v) + 1);
        inPane2 ? ScrollDown2(cInfo, window) : ScrollDown1(cInfo, window);
    }
    // Minimum and maximum put the corners in order whichever way the pointer moved from the
    // anchor.
    tb::Rect band{std::min(firstClick.v, pt.v), std::min(firstClick.h, pt.h), std::max(firstClick.v, pt.v),
                  std::max(firstClick.h, pt.h)};
    // A straight horizontal or vertical drag would give an empty rectangle. Left and right both at
    // 50 become 49 and 50, so the band can still touch a cell.
    if (band.right - band.left < 1) band.left = int16_t(band.right - 1);
    if (band.bottom - band.top < 1) band.top = int16_t(band.bottom - 1);
    g_cSelectionQDRect = band;
    if (cInfo->volumeCount == 0 || !cInfo->volumeListHead) {
        CDrawWindow(window);
        return;
    }

    // Holding the pointer inside the pane makes a drag beyond its edge act on the row at that
    // edge.
    const int16_t clampedV = std::clamp(pt.v, clip.top, clip.bottom);
    OffscreenEntry* under = nullptr;
    const int16_t pointerRow = CalculateClickedEntryNum(cInfo, inPane2, int16_t(clampedV + 1), &under);
    if (!under) {
        CDrawWindow(window);
        return;
    }
    const SweepRow pointer{under->spec, pointerRow};
    SweepRow top = firstEntryInSelectionRect, bottom = pointer;
    if (clampedV < firstClick.v) top = pointer, bottom = firstEntryInSelectionRect;
    // The walk covers the old and the new span together. If the last step covered rows 3 to 8 and
    // this one covers 3 to 5, rows 6 to 8 are still visited, where `touched` is now false.
    const SweepRow from = top.row <= topOfSelectionRect.row ? top : topOfSelectionRect;
    const SweepRow to = bottomOfSelectionRect.row >= bottom.row ? bottomOfSelectionRect : bottom;
    topOfSelectionRect = top;
    bottomOfSelectionRect = bottom;

    DataPtr item = from.spec;
    FileDirInfo record;
    ReadRecord(cInfo, item, record);
    for (int32_t row = from.row; row <= to.row; ++row) {
        if (row != from.row && !GetNextEntry(cInfo, item, true, item, record)) break;
        const bool touched = row >= top.row && row <= bottom.row &&
                             CheckLineActiveArea(cInfo, window, band, item, record, int16_t(row), inPane2);
        const bool selected = (record.flags & kFDSelected) != 0;
        // The call must come before the last test. It also runs for selected rows the band no
        // longer touches, and there a null result is normal because no entry is made; only a null
        // for a touched row ends the walk.
        if (touched != selected && !AddASelection(cInfo, window, item, record, row, true, 1, false) && touched)
            break;  // no memory for more entries
    }
    gNameHit = false;  // a sweep arms no rename
    CDrawWindow(window);
}

void MUpSelect(CatalogWindowInfo* cInfo, tb::Window* window) {
    // Once the flags are cleared, a later removal limited to swept entries passes over these.
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) e->sweepFlag = 0;
    g_cSelectionQDRect = {};
    CDrawWindow(window);
}
