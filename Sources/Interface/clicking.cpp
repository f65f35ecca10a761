// Presses in a catalog window's content: classifying a press, tracking it
// while the button is held and completing it at the release; the row under
// the pointer, the disclosure triangles, the pane split, the column headers
// and the cursor over the list.
#include "Sources/Interface/clicking.h"

#include <algorithm>
#include <cstdlib>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Windows.h"

// The pane in which the current press began, 1 for the lower one. DoContentMUp puts it back to 0
// only after the release has been handled, as HandleOtherPane still needs it then.
uint8_t pane2Selected = 0;
// A double click counts only if this is set. CHandleMDown clears it before it classifies a new
// press, so a press on a header or a triangle cannot serve as the first half of one.
bool g_tLastWasSelectionClick = false;
bool g_tLastWasRenameClick = false;
int16_t theClickedEntryNum = 0;
// A slot in the column order, not a column kind; -1 means that no header is highlighted.
int16_t g_cColumnDraggingHilitedColumn = -1;
tb::Rect g_cClickedDisclosureQDRect{};

namespace {

CatalogWindowInfo* mDnCInfo = nullptr;
// selectDelta is the distance between the pointer and the thing being dragged, and its sign
// depends on the drag. For the split it is added to the pointer, while for a header or a resize it
// is subtracted.
tb::Point lastWhere, selectDelta, trackedPointer;
bool gCOptDown = false;
// A copy taken at the press, good enough for choosing triangle pictures. OpenOrCloseClicked reads
// the record again before it changes anything.
FileDirInfo clickedEntry;
DataPtr clickedEntrySpec;
// Whether the pressed picture is the one now showing, so that TrackTriangle repaints only when the
// pointer crosses the edge.
bool triSelected = false;
bool hiliteDrawn = false;

// The pressed header.
int16_t theSelectedHeader = -1;
tb::Point firstDown;
// True while a header press may still be a plain click. ReleaseHeader sorts only if it is still
// set, so any drag has to clear it.
bool noDrag = false;
uint32_t gMouseDownStart = 0;
bool gClickingSortFiles = false, gClickingSortVols = false;
tb::Rect gOutlineStart{};  // the resize outline as the press found it

// The keys of the modifier word; a press also carries the button's state.
constexpr uint16_t kModifierKeys = tb::cmdKey | tb::shiftKey | tb::alphaLock | tb::optionKey | tb::controlKey;

int32_t HScroll(const CatalogWindowInfo* cInfo) { return UGetLongScrollBarValue(&cInfo->hScrollBar); }

// The right and bottom edges are excluded, so two rectangles that touch never both claim a point.
bool InRect(tb::Point p, const tb::Rect& r) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// A header's rectangle in list coordinates, its right edge included.
tb::Rect HeaderRect(const CatalogWindowInfo* cInfo, int slot) {
    tb::Rect r = cInfo->columns[slot].frame;
    r.top = int16_t(r.top + cInfo->headerTop);
    r.bottom = int16_t(r.bottom + cInfo->headerTop);
    r.right = int16_t(r.right + 1);
    return r;
}

void DrawPressed(WindowRef window) {
    CMarkWindowContentAsDirty(mDnCInfo);
    CDrawWindow(window);
}

// ---- Disclosure triangles ----

// The pause between the frames of the opening and closing animation.
constexpr uint32_t delayTime = 3;

// Paints a picture of the pressed triangle straight onto the window, over
// the list's background as the Name column has it, within the pane. False when the window
// cannot be painted now.
bool DrawClickedTriangle(WindowRef window, DisclosureTriangle picture) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    tb::Rect pane, area;
    WCGetPaneQDRect(cInfo, window, pane2Selected ? 1 : 0, pane);
    // Only the part of the triangle inside its pane is painted. One that lies wholly outside gives
    // false, and DoContentMDn then treats the press as one on the row.
    if (!USectQDRect(&g_cClickedDisclosureQDRect, &pane, &area)) return false;
    tb::CGContextRef c = tb::QDBeginCGContext(window, area);
    if (!c) return false;
    if (gPrefFlags & kPrefPlainListBackground) tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    else DSetPaneBackgroundColorForColumn(c, cInfo, cInfo->columnSlotOfKind[kColumnName]);
    // The background has to be filled first, or the new picture would be painted over the previous
    // frame.
    tb::CGContextFillRect(c, UCGRectOf(area));
    tb::PlotIconRefInContext(c, UCGRectOf(g_cClickedDisclosureQDRect), tb::kAlignAbsoluteCenter, tb::kTransformNone,
                             nullptr, DDDisclosureTriangleIcon(picture));
    tb::QDEndCGContext(window, c);
    return true;
}

bool ClickedIsExpanded() { return (clickedEntry.flags & kFDExpanded) != 0; }

void TrackTriangle(WindowRef window, tb::Point pt) {
    const bool inside = InRect(pt, g_cClickedDisclosureQDRect);
    if (inside == triSelected) return;
    const bool expanded = ClickedIsExpanded();
    if (inside) DrawClickedTriangle(window, expanded ? kTriangleExpandedPressed : kTriangleCollapsedPressed);
    else DrawClickedTriangle(window, expanded ? kTriangleExpanded : kTriangleCollapsed);
    triSelected = inside;
}

// The two frames from one state to the other, drawn before the list changes.
void AnimateTriangle(WindowRef window, bool expanding) {
    DrawClickedTriangle(window, kTriangleHalfway);
    tb::Delay(delayTime);
    DrawClickedTriangle(window, expanding ? kTriangleExpandedPressed : kTriangleCollapsedPressed);
    // Closing holds its last frame for another 3 ticks, 6 in all; opening goes straight on to the
    // list change.
    if (!expanding) tb::Delay(delayTime);
}

void OpenOrCloseClicked(WindowRef window) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    // Taken before the hierarchy changes, because AdjustSelections and HandleOtherPane both need
    // the line count from before and after.
    const uint32_t oldLines = cInfo->lineCount;
    FileDirInfo record;
    GetFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
    AnimateTriangle(window, !(record.flags & kFDExpanded));
    if (record.flags & kFDExpanded) {
        CloseHierarchy(cInfo, window, clickedEntrySpec, record);
        // The record is read again after calls that may have written it, here and below, so the
        // final write changes only the expanded flag and does not put back old values.
        GetFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
        if (gCOptDown) RecursiveDirectoryOpenClose(cInfo, clickedEntrySpec, record, false);
        AdjustSelections(cInfo, theClickedEntryNum, oldLines, cInfo->lineCount);
        GetFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
        record.flags &= uint16_t(~kFDExpanded);
        PutFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
    } else {
        // The flag is stored before OpenHierarchy runs and set once more after the recursive step,
        // so the item ends up open whatever those calls did with the record.
        record.flags |= kFDExpanded;
        PutFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
        OpenHierarchy(cInfo, clickedEntrySpec, record);
        if (gCOptDown) RecursiveDirectoryOpenClose(cInfo, clickedEntrySpec, record, true);
        record.flags |= kFDExpanded;
        PutFileData(clickedEntrySpec, record, cInfo->scratchRefNum);
        AdjustSelections(cInfo, theClickedEntryNum, oldLines, cInfo->lineCount);
    }
    if (cInfo->splitY != 0) HandleOtherPane(cInfo, window, oldLines, cInfo->lineCount);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
}

void ReleaseTriangle(WindowRef window, tb::Point pt) {
    // Only a release inside the triangle opens or closes the item. Outside it, the normal picture
    // is put back if the pressed one is still showing.
    if (InRect(pt, g_cClickedDisclosureQDRect)) OpenOrCloseClicked(window);
    else if (triSelected) DrawClickedTriangle(window, ClickedIsExpanded() ? kTriangleExpanded : kTriangleCollapsed);
    triSelected = false;
    g_cClickedDisclosureQDRect = {};
}

// ---- The pane split ----

void ReleaseSplit(WindowRef window, tb::Point pt) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    // This value means that no split line is being dragged, so the line is gone from the next
    // drawing.
    g_cWindowSplitPosition = 0xFFFF;
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    int v = pt.v, d = selectDelta.v;
    // v + d is where the dragged line lies. With headerTop at 40, a line above 70 removes the
    // split and one from 70 to 140 moves to 140. The lower limit can push it up again: with the
    // content ending at 160 it becomes 60, which the last test turns into 0.
    if (v + d < cInfo->headerTop + 30) v = d = 0;
    else if (v + d <= cInfo->headerTop + 100) v = cInfo->headerTop + 100, d = 0;
    if (v > content.bottom - 100) v = content.bottom - 100, d = 0;
    if (v + d < cInfo->headerTop + 30) v = d = 0;  // a window too low for two panes keeps one
    // A split that has just been made starts the second pane at the first pane's position. This
    // must come before splitY is assigned, as the old value 0 is what shows that the split is new.
    if (cInfo->splitY == 0 && v + d != 0) {
        cInfo->pane2ScrollBar.maximum = cInfo->pane1ScrollBar.maximum;
        cInfo->pane2ScrollBar.value = cInfo->pane1ScrollBar.value;
        cInfo->pane2ScrollBar.viewSize = cInfo->pane1ScrollBar.viewSize;
        cInfo->pane2TopLine = cInfo->pane1TopLine;
    }
    cInfo->splitY = int16_t(v + d);
    ResetScrollbars(cInfo, window);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    cInfo->recountSelection = 1;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    linesDrawn = false;
}

// ---- Column headers ----

// The sort methods a header click chooses: file and volume, 0 for none.
struct HeaderMethods {
    int16_t file, volume;
};
// Indexed by column kind, not by the column's current slot. Kind 1, for instance, sorts files by
// method 2 and volumes by method 3. The kinds with file method 0 are the ones SortByHeader forces
// to volumes, so the two must be changed together.
constexpr HeaderMethods kHeaderMethods[kColumnCount] = {
    {1, 1},  {2, 3},  {3, 9},  {4, 0},   {5, 0},   {6, 4},  {7, 5},   {0, 6},   {0, 7},
    {8, 8},  {0, 2},  {9, 10}, {10, 11}, {11, 12}, {0, 13}, {12, 14}, {13, 0},  {14, 15},
};

void PressHeaders(CatalogWindowInfo* cInfo, WindowRef window, const tb::EventRecord& event, tb::Point where,
                  bool cmd, bool option) {
    const int32_t hs = HScroll(cInfo);
    // Header frames are kept in unscrolled list coordinates, so the scroll is added to the pointer
    // here and taken off again for the outline, which lies in window coordinates.
    const tb::Point p{where.v, int16_t(where.h + hs)};
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    // The columns in use fill the first slots, so the first unused one ends the search.
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        const tb::Rect r = HeaderRect(cInfo, slot);
        const tb::Rect& frame = cInfo->columns[slot].frame;
        if (p.v < r.top || p.v >= r.bottom) continue;
        if (p.h >= r.left && p.h < r.right) {
            firstDown = p;
            noDrag = true;
            gMouseDownStart = event.when;
            // A plain click sorts both files and volumes, Command sorts files only and Option
            // volumes only. With both keys down, Command wins.
            gClickingSortFiles = cmd || !option;
            gClickingSortVols = !cmd;
            g_cColumnDraggingQDRect = {int16_t(content.top + cInfo->listTop), int16_t(frame.left - 2 - hs),
                                       int16_t(content.bottom - 15), int16_t(frame.right + 2 - hs)};
            selectDelta = {int16_t(where.v - g_cColumnDraggingQDRect.top), int16_t(p.h - (frame.left - 3))};
            g_cColumnDraggingHilitedColumn = theSelectedHeader = int16_t(slot);
            linesDrawn = false;
            clickMode = kClickHeader;
            DrawPressed(window);
            return;
        }
        // The gap of 10 pixels after a column is its resize handle. With a right edge at 200, the
        // point 200 still belongs to the header and 201 to 210 resize it. The next header starts
        // at 210, but this slot is tested first and takes that point.
        if (p.h >= frame.right && p.h <= frame.right + 10) {
            g_cColumnDraggingQDRect = {int16_t(content.top + cInfo->listTop), int16_t(frame.left - 3 - hs),
                                       int16_t(content.bottom - 15), int16_t(frame.right + 7 - hs)};
            gOutlineStart = g_cColumnDraggingQDRect;
            selectDelta.h = int16_t(p.h - (frame.right + 7));
            g_cColumnDraggingHilitedColumn = theSelectedHeader = int16_t(slot);
            linesDrawn = hiliteDrawn = true;
            clickMode = kClickResize;
            tb::SetApplicationCursor(tb::kColResizeCursor);
            DrawPressed(window);
            return;
        }
    }
}

void TrackHeader(WindowRef window, tb::Point pt, uint32_t now) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    int32_t hs = HScroll(cInfo);
    // firstDown is in list coordinates, so the scroll is added to the pointer before they are
    // compared.
    if (noDrag && (std::abs(firstDown.h - (pt.h + hs)) > 4 || std::abs(firstDown.v - pt.v) > 4)) noDrag = false;
    // A press becomes a drag after moving more than 4 pixels or being held for 30 ticks; at 29 it
    // is still a click. The signed difference also copes with a press time slightly ahead of the
    // current one.
    if (noDrag && int32_t(now - gMouseDownStart) <= 29) return;
    noDrag = false;
    tb::SetApplicationCursor(tb::kGrabbingCursor);
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    LongScrollBar& bar = cInfo->hScrollBar;
    bool changed = false;
    if (pt.h < content.left + 1 && bar.value > bar.minimum) {
        USetLongScrollBarValue(&bar, bar.value - 15);
        changed = true;
    } else if (pt.h > content.right - 15 && bar.value < bar.maximum) {
        USetLongScrollBarValue(&bar, bar.value + 15);
        changed = true;
    }
    // Read again, because the automatic scrolling above may have moved the columns under the
    // pointer.
    hs = HScroll(cInfo);
    const int16_t width = int16_t(g_cColumnDraggingQDRect.right - g_cColumnDraggingQDRect.left);
    const int16_t left = int16_t(pt.h - selectDelta.h);
    if (left != g_cColumnDraggingQDRect.left) {
        g_cColumnDraggingQDRect.left = left;
        g_cColumnDraggingQDRect.right = int16_t(left + width);
        changed = true;
    }
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        const tb::Rect& f = cInfo->columns[slot].frame;
        // In the gap between two columns nothing matches, so the last highlighted header stays the
        // target.
        if (pt.h > f.left - hs + 1 && pt.h < f.right - hs + 1) {
            if (g_cColumnDraggingHilitedColumn != slot) {
                g_cColumnDraggingHilitedColumn = int16_t(slot);
                changed = true;
            }
            break;
        }
    }
    linesDrawn = true;
    if (changed) DrawPressed(window);
}

void SortByHeader(CatalogWindowInfo* cInfo, WindowRef window, int16_t slot) {
    const int16_t kind = cInfo->columns[slot].kind;
    // The sort columns kept in the window count from 1 while kinds count from 0, hence the 1
    // added.
    const int16_t n = int16_t(kind + 1);
    bool files = gClickingSortFiles, vols = gClickingSortVols;
    if (n == 8 || n == 9 || n == 11 || n == 15) files = false, vols = true;
    int16_t fileCode = -1, volumeCode = -1;
    // When files and volumes are sorted together, the file column decides whether this is a second
    // click, and the volumes take the files' new direction.
    if ((files && n == cInfo->fileSortColumn) || (!files && vols && n == cInfo->volumeSortColumn)) {
        // The sorted column again: the direction turns.
        if (files && vols) {
            const bool descending = !cInfo->fileSortDescending;
            // Adding true gives the descending code, which relies on it directly following the
            // ascending one.
            fileCode = int16_t(kFileSortAscending + descending);
            volumeCode = int16_t(kVolumeSortAscending + descending);
        } else if (files) {
            fileCode = int16_t(kFileSortAscending + !cInfo->fileSortDescending);
        } else {
            volumeCode = int16_t(kVolumeSortAscending + !cInfo->volumeSortDescending);
        }
    } else {
        const HeaderMethods& m = kHeaderMethods[kind];
        if (files && m.file) fileCode = m.file;
        if (vols && m.volume) volumeCode = m.volume;
    }
    // Happens when the chosen half has no method. Option on the column of kind 3 asks for volumes
    // only, and its volume method is 0, so nothing is sorted or saved.
    if (fileCode == -1 && volumeCode == -1) return;
    SetSortingMethod(cInfo, fileCode, volumeCode, true);
    CMarkWindowAsNeedingReorderSelections(cInfo);
    cInfo->recountSelection = 1;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    USetFileSavedState(cInfo, window, false);
}

void ReleaseHeader(WindowRef window) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    const int16_t src = theSelectedHeader, dst = g_cColumnDraggingHilitedColumn;
    if (src >= 0 && dst >= 0 && src != dst) {
        const ColumnHeader moved = cInfo->columns[src];
        // Closes the hole left by the moved column. From slot 1 to slot 3, the columns in 2 and 3
        // move down to 1 and 2 and the moved one goes into 3. Moving left has to copy backward, or
        // the overlapping ranges would overwrite each other.
        if (src < dst) std::copy(cInfo->columns + src + 1, cInfo->columns + dst + 1, cInfo->columns + src);
        else std::copy_backward(cInfo->columns + dst, cInfo->columns + src, cInfo->columns + src + 1);
        cInfo->columns[dst] = moved;
        // Works from left to right, as each frame starts 10 pixels after the one before it. Slots
        // outside the range keep their places, because the widths within it add up to the same
        // total.
        for (int slot = std::min(src, dst); slot <= std::max(src, dst); ++slot) {
            ColumnHeader& c = cInfo->columns[slot];
            cInfo->columnSlotOfKind[c.kind] = int16_t(slot);
            c.frame.left = int16_t(slot == 0 ? 5 : cInfo->columns[slot - 1].frame.right + 10);
            c.frame.right = int16_t(c.frame.left + c.width);
        }
        // Makes sure that a drop on another slot is not taken for a sorting click below.
        noDrag = false;
        USetFileSavedState(cInfo, window, false);
    }
    g_cColumnDraggingQDRect = {};
    g_cColumnDraggingHilitedColumn = -1;
    hiliteDrawn = linesDrawn = false;
    tb::SetApplicationCursor(tb::kArrowCursor);
    if (noDrag && src >= 0) SortByHeader(cInfo, window, src);
    else DrawPressed(window);
    theSelectedHeader = -1;
}

void TrackResize(WindowRef window, tb::Point pt) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    LongScrollBar& bar = cInfo->hScrollBar;
    const int32_t before = bar.value;
    if (pt.h < content.left && bar.value > bar.minimum) {
        USetLongScrollBarValue(&bar, bar.value - 15);
    } else if (pt.h > content.right) {
        // Past the right edge the scroll range grows with the drag, so a column can be made wider
        // than the list now reaches.
        if (bar.maximum < bar.value + 15) bar.maximum = bar.value + 15;
        USetLongScrollBarValue(&bar, bar.value + 15);
    }
    // The outline lies in window coordinates, so it moves against the scroll. Scrolling 15 to the
    // right gives -15 here and shifts the outline left with its column.
    const int32_t scrolled = before - bar.value;
    g_cColumnDraggingQDRect.left = int16_t(g_cColumnDraggingQDRect.left + scrolled);
    g_cColumnDraggingQDRect.right = int16_t(g_cColumnDraggingQDRect.right + scrolled);
    if (pt.h == lastWhere.h && scrolled == 0) return;
    // The minimum is applied last, so it wins over the window's edge. The outline is 10 pixels
    // wider than its column, so its least width of 50 leaves a column of 40.
    const int right = std::max(std::min(pt.h - selectDelta.h, content.right - 2), g_cColumnDraggingQDRect.left + 50);
    g_cColumnDraggingQDRect.right = int16_t(right);
    lastWhere = pt;
    linesDrawn = true;
    DrawPressed(window);
}

void ReleaseResize(WindowRef window) {
    CatalogWindowInfo* cInfo = mDnCInfo;
    const int16_t slot = theSelectedHeader;
    // An outline that never moved keeps the width and the saved state.
    const bool moved = g_cColumnDraggingQDRect.right - g_cColumnDraggingQDRect.left !=
                       gOutlineStart.right - gOutlineStart.left;
    if (slot >= 0 && moved) {
        ColumnHeader& c = cInfo->columns[slot];
        // The column changes by as much as the outline did, so the edge stays under the pointer.
        const int width = c.width + (g_cColumnDraggingQDRect.right - g_cColumnDraggingQDRect.left) -
                          (gOutlineStart.right - gOutlineStart.left);
        c.width = uint16_t(std::max(width, 38));
        // Also kept by kind, so the width belongs to the column and not to the slot it stands in.
        cInfo->columnWidths[c.kind] = c.width;
        c.frame.right = int16_t(c.frame.left + c.width);
        for (int s = slot + 1; s < kColumnCount && cInfo->columns[s].inUse; ++s) {
            ColumnHeader& n = cInfo->columns[s];
            n.frame.left = int16_t(cInfo->columns[s - 1].frame.right + 10);
            n.frame.right = int16_t(n.frame.left + n.width);
        }
    }
    g_cColumnDraggingHilitedColumn = -1;
    linesDrawn = hiliteDrawn = false;
    g_cColumnDraggingQDRect = {};
    tb::SetApplicationCursor(tb::kArrowCursor);
    ResetHorizontalScroll(cInfo, window);
    DrawPressed(window);
    if (slot >= 0 && moved) USetFileSavedState(cInfo, window, false);
    theSelectedHeader = -1;
}

// ---- Classifying a press ----

void DoContentMDn(CatalogWindowInfo* cInfo, WindowRef window, tb::Point where, bool shift, bool cmd, bool option,
                  bool control, const tb::EventRecord& event, bool& stillDown) {
    // Kept for the rest of the press: tracking and release receive only a point and take the
    // window and catalog from here.
    mDnCWindow = window;
    mDnCInfo = cInfo;
    lastWhere = trackedPointer = where;
    gCOptDown = option;
    stillDown = true;
    clickMode = kClickNone;
    // The tests run in a fixed order and the first match takes the press. clickMode stays at
    // kClickNone if nothing below claims it, and CHandleMDown then reports that there is nothing
    // to track.
    if (InRect(where, WCalcSplitBoxRect(cInfo, window))) {
        clickMode = kClickSplit;
        // With the split at 200 and a press at 203 the distance is -3, so the line stays at 200
        // instead of jumping to the pointer. Without a split the line starts at the pointer.
        selectDelta.v = int16_t(cInfo->splitY != 0 ? cInfo->splitY - where.v : 0);
        g_cWindowSplitPosition = uint16_t(where.v + selectDelta.v);
        linesDrawn = true;
        DrawPressed(window);
        return;
    }
    if (WCPressHierarchyPopup(cInfo, window, where)) {
        stillDown = false;
        return;
    }
    if (WCInUpButton(cInfo, window, where)) {
        MDnInControlPanel(cInfo, window, where);
        return;
    }
    if (where.v > cInfo->listTop - (gHaveAqua ? 16 : 20) && where.v < cInfo->listTop - 4) {
        PressHeaders(cInfo, window, event, where, cmd, option);
        return;
    }
    if (where.v <= cInfo->listTop + 2) return;
    pane2Selected = cInfo->splitY != 0 && where.v >= cInfo->splitY - 1;
    OffscreenEntry* entry = nullptr;
    const int16_t row = CalculateClickedEntryNum(cInfo, pane2Selected, where.v, &entry);
    if (!entry) return;
    theClickedEntryNum = row;
    clickedEntry = entry->record;
    clickedEntrySpec = entry->spec;
    if (clickedEntry.flags & kFDContainer) {
        tb::Rect triangle;
        bool textOnly = false;
        // Rows are counted from 0 in this code, but this call takes them from 1.
        DDGetNameQDRectsForRow(cInfo, window, clickedEntry, int16_t(row + 1), pane2Selected ? 1 : 0, &triangle,
                               nullptr, nullptr, &textOnly);
        if (!textOnly && InRect(where, triangle)) {
            g_cClickedDisclosureQDRect = triangle;
            if (DrawClickedTriangle(window, (clickedEntry.flags & kFDExpanded) ? kTriangleExpandedPressed
                                                                               : kTriangleCollapsedPressed)) {
                triSelected = true;
                clickMode = kClickTriangle;
                return;
            }
            // A window that cannot be painted now takes the press on the row.
            g_cClickedDisclosureQDRect = {};
        }
    }
    HandleSelectionClick(cInfo, window, where, clickedEntrySpec, clickedEntry, row, shift, cmd, control, event);
}

}  // namespace

tb::Point CTrackedPointer() { return trackedPointer; }

void CHandleMDown(CatalogWindowInfo* cInfo, WindowRef window, const tb::EventRecord& event, tb::Point where,
                  bool shift, bool cmd, bool option, bool control, bool* stillDownOut) {
    if (stillDownOut) *stillDownOut = false;
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    tb::Rect live = content;
    live.right = int16_t(live.right - 15);
    live.bottom = int16_t(live.bottom - 15);
    // The split box is let through separately, as it need not lie inside the area left after
    // taking 15 pixels off for the scroll bars.
    if (!InRect(where, live) && !InRect(where, WCalcSplitBoxRect(cInfo, window))) return;
    tb::Rect list = live;
    list.top = int16_t(content.top + cInfo->listTop + 4);
    // The second press of a double click has to come within 4 pixels and the double-click time of
    // the last release, with no modifier key held, and on the rows. It then does what the
    // Command-Down Arrow key does and starts no tracking.
    if (std::abs(event.where.h - lastMouseUpWhere.h) <= 4 && std::abs(event.where.v - lastMouseUpWhere.v) <= 4 &&
        event.when - lastMouseUp <= tb::GetDblTime() && !(event.modifiers & kModifierKeys) && g_tLastWasSelectionClick &&
        InRect(where, list)) {
        if (window != theFrontWindow) USelectWindow(window);
        g_tLastWasSelectionClick = g_tLastWasRenameClick = false;
        DoCmdDownArrow(cInfo, window);
        dontSetMUpTime = true;
        return;
    }
    // A press that arrives while another is still being tracked is ignored, so the state of the
    // first one survives.
    if (mouseStillDown) return;
    bool stillDown = true;
    g_tLastWasSelectionClick = g_tLastWasRenameClick = false;
    DoContentMDn(cInfo, window, where, shift, cmd, option, control, event, stillDown);
    if (clickMode == kClickNone) stillDown = false;
    mouseStillDown = stillDown;
    if (stillDownOut) *stillDownOut = stillDown;
}

void DoContentMStillDn(tb::Point pt) {
    WindowRef window = mDnCWindow;
    CatalogWindowInfo* cInfo = mDnCInfo;
    if (!window || !cInfo) return;
    trackedPointer = pt;
    const uint32_t now = tb::TickCount();
    switch (clickMode) {
        case kClickTriangle: TrackTriangle(window, pt); break;
        case kClickHeader: TrackHeader(window, pt, now); break;
        case kClickResize: TrackResize(window, pt); break;
        case kClickSplit:
            // Sideways movement does not change the split line, so it causes no redraw.
            if (pt.v != lastWhere.v) {
                g_cWindowSplitPosition = uint16_t(pt.v + selectDelta.v);
                DrawPressed(window);
            }
            lastWhere = pt;
            break;
        case kClickSweep: MStillDnSelect(cInfo, window, pt); break;
        case kClickUpButton: MStillDnInControlPanel(cInfo, window, pt); break;
        default: break;
    }
}

void DoContentMUp(tb::Point pt) {
    WindowRef window = mDnCWindow;
    CatalogWindowInfo* cInfo = mDnCInfo;
    if (window && cInfo) {
        switch (clickMode) {
            case kClickTriangle: ReleaseTriangle(window, pt); break;
            case kClickHeader: ReleaseHeader(window); break;
            case kClickResize: ReleaseResize(window); break;
            case kClickSplit: ReleaseSplit(window, pt); break;
            case kClickSweep: MUpSelect(cInfo, window); break;
            case kClickUpButton: MUpInControlPanel(cInfo, window, pt); break;
            default: break;
        }
    }
    // Reset even when there was no window to work on, so a later call finds no press in progress.
    clickMode = kClickNone;
    pane2Selected = 0;
}

int16_t CalculateClickedEntryNum(CatalogWindowInfo* cInfo, bool inPane2, int16_t y, OffscreenEntry** entryOut) {
    if (entryOut) *entryOut = nullptr;
    if (gLineHeight <= 0) return 0;
    const int top = inPane2 ? cInfo->splitY + 3 : cInfo->listTop;
    const int row = (y - top) / gLineHeight;
    OffscreenEntry* e = inPane2 ? cInfo->pane2RowsHead : cInfo->pane1RowsHead;
    // No rows gives -1, while an unset line height gives 0. In both cases the entry stays null, so
    // callers should test the entry and not the number.
    if (!e) return -1;
    int n = 0;
    while (n < row && e->next) e = e->next, ++n;
    if (entryOut) *entryOut = e;
    return int16_t(n);
}

void HandleOtherPane(CatalogWindowInfo* cInfo, WindowRef, uint32_t oldLineCount, uint32_t newLineCount) {
    if (cInfo->splitY == 0) return;
    const bool pressedPane2 = pane2Selected != 0;
    OffscreenEntry* first = pressedPane2 ? cInfo->pane1RowsHead : cInfo->pane2RowsHead;
    int32_t& otherTop = pressedPane2 ? cInfo->pane1TopLine : cInfo->pane2TopLine;
    LongScrollBar& otherBar = pressedPane2 ? cInfo->pane1ScrollBar : cInfo->pane2ScrollBar;
    // The pressed row is counted from the top of its own pane, so that pane's top line is added to
    // get a line number that can be compared with the other pane's.
    const int32_t pressedLine = theClickedEntryNum + (pressedPane2 ? cInfo->pane2TopLine : cInfo->pane1TopLine);
    if (!first) return;
    DataPtr spec = first->spec;
    FileDirInfo record;
    GetFileData(spec, record, cInfo->scratchRefNum);
    // If the other pane's first item is no longer listed, as after its folder was closed, this
    // climbs to the nearest parent that is, stopping at the root at the latest.
    while (!(record.flags & kFDListed) && spec.offset != kRootOffset) {
        spec.offset = record.parent;
        GetFileData(spec, record, cInfo->scratchRefNum);
    }
    if (!DataEqual(spec, first->spec)) {
        otherTop = pressedLine;
        first->spec = spec;
        first->record = record;
    } else if (pressedLine < otherTop) {
        otherTop += int32_t(newLineCount) - int32_t(oldLineCount);
    } else {
        return;
    }
    // The scroll value follows the top line, so the next update keeps it.
    otherBar.value = otherTop + 1;
}

void ResetCursor(tb::Point pt, WindowRef window) {
    CatalogWindowInfo* cInfo = CatalogRecordOf(window);
    if (!cInfo) return;
    if (InRect(pt, WCalcSplitBoxRect(cInfo, window))) {
        tb::SetApplicationCursor(tb::kRowResizeCursor);
        return;
    }
    const tb::Point p{pt.v, int16_t(pt.h + HScroll(cInfo))};
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        const tb::Rect r = HeaderRect(cInfo, slot);
        if (p.v < r.top || p.v >= r.bottom) continue;
        if (p.h >= r.left && p.h < r.right) {
            tb::SetApplicationCursor(tb::kGrabCursor);
            return;
        }
        const int16_t right = cInfo->columns[slot].frame.right;
        // The same split between header and handle as in PressHeaders, so the cursor shows what a
        // press would do.
        if (p.h > right && p.h <= right + 10) {
            tb::SetApplicationCursor(tb::kColResizeCursor);
            return;
        }
    }
    // If the rename box takes the cursor, the arrow must not be set over it.
    if (RIHandleCursorInRenameItemBox(window, pt)) return;
    tb::SetApplicationCursor(tb::kArrowCursor);
}
