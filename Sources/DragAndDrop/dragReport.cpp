// Dragging report rows and following drags over reports. The rows stand for
// entries of the report's catalog; nothing is carried out here.
#include "Sources/DragAndDrop/dragReport.h"

#include "Sources/DragAndDrop/dragActions.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Windows.h"

// Lets report rows be dragged out and shows where a drag would land. DDRInstallHandlers passes
// this one state to both handlers of each report window as their refCon. The tracking handler
// fills it on entry and on each move, and the receive handler takes the pane flag and the target
// row from it. Sharing it works because only one drag runs at a time. DDRStartDrag is the sending
// side and marks its own report through dragInProgress, which the tracking handler reads.
DragTrackingState ddRGlobals;

namespace {

// The sourceInfo test matters as much as the type: the highlight and tracking code reads
// r->sourceInfo->scratchRefNum without checking it again.
bool IsTrackedReport(ReportWindowInfo* r) {
    return r && (r->windowType == searchReportType || r->windowType == labelReportType) && r->sourceInfo;
}

// Bottom and right edges are excluded, so a point on the border of two touching rows belongs to
// one of them. With rows 80 to 98 and 98 to 116, v = 98 hits only the second.
bool Contains(const tb::Rect& r, tb::Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// Takes the highlight off the row the tracking selected; true when it changed.
bool RemoveRowHighlight(ReportWindowInfo* r, DragTrackingState& state) {
    bool changed = false;
    const int32_t index = state.hiliteRow;
    // The range test skips the lookup when no row is highlighted (-1) or the list has become
    // shorter than the remembered index.
    if (index >= 0 && index < r->itemCount) {
        ReportItem entry;
        RGetItemInfo(r, index, entry);
        FileDirInfo record;
        GetFileData(entry.spec, record, r->sourceInfo->scratchRefNum);
        if (entry.selected && (record.flags & kFDFlagged)) {
            // A selection lives in four places: the count, the select list, the report item and
            // the flag in the file record. They have to change together, here and in HighlightRow,
            // or the report and its catalog disagree.
            r->selectedCount -= 1;
            AddItemToSelectK(r, entry, false);
            entry.selected = 0;
            RPutItemInfo(r, index, entry);
            record.flags &= uint16_t(~kFDFlagged);
            PutFileData(entry.spec, record, r->sourceInfo->scratchRefNum);
            changed = true;
        }
    }
    state.hiliteRow = -1;
    return changed;
}

bool HighlightRow(ReportWindowInfo* r, DragTrackingState& state, int32_t index) {
    bool changed = false;
    ReportItem entry;
    RGetItemInfo(r, index, entry);
    // A row that is already selected is only remembered as the target. Counting it again would
    // push selectedCount above the real number.
    if (!entry.selected) {
        FileDirInfo record;
        GetFileData(entry.spec, record, r->sourceInfo->scratchRefNum);
        r->selectedCount += 1;
        AddItemToSelectK(r, entry, true);
        entry.selected = 1;
        RPutItemInfo(r, index, entry);
        record.flags |= kFDFlagged;
        PutFileData(entry.spec, record, r->sourceInfo->scratchRefNum);
        changed = true;
    }
    state.hiliteRow = int16_t(index);
    return changed;
}

}  // namespace

tb::OSErr DDRInstallHandlers(WindowRef window) {
    // Without drag support this counts as success, so a report window can still open.
    if (!gHasDragAndDrop) return tb::noErr;
    ddRGlobals.hiliteRow = -1;
    tb::OSErr err = tb::InstallTrackingHandler(DDRTrackingHandler, window, &ddRGlobals);
    if (err != tb::noErr) return err;
    err = tb::InstallReceiveHandler(DDRReceiveHandler, window, &ddRGlobals);
    // Both handlers or neither: if the second installation fails, the first is taken back, so the
    // window is not left tracking drags it cannot receive.
    if (err != tb::noErr) tb::RemoveTrackingHandler(DDRTrackingHandler, window);
    return err;
}

void DDRRemoveHandlers(WindowRef window) {
    if (!gHasDragAndDrop) return;
    tb::RemoveTrackingHandler(DDRTrackingHandler, window);
    tb::RemoveReceiveHandler(DDRReceiveHandler, window);
}

void DDRHideDragHilite(ReportWindowInfo*, WindowRef window) {
    RSetIsDragFocus(false);
    RDrawWindow(window);
}

uint8_t DDRStartDrag(ReportWindowInfo* r, WindowRef window, const tb::EventRecord& event) {
    if (!IsTrackedReport(r)) return 0;
    // A button released in place ends here with gDragOccurred untouched, which is how the caller
    // tells a click from a drag.
    if (!tb::WaitMouseMoved(event.where)) return 0;
    gDragOccurred = true;
    tb::DragRef drag = nullptr;
    if (tb::NewDrag(&drag) != tb::noErr) return 1;
    // Tracking lets windows go on working, so this one may be closed before it returns. The serial
    // taken now allows the pointer to be checked afterwards.
    const uint64_t serial = tb::GetWindowSerial(window);
    const uint64_t sourceSerial = tb::GetWindowSerial(r->sourceWindow);
    // Each selected row becomes one drag item, with its row index as the item reference. The data
    // names the entry in the source catalog, not the report row.
    for (int32_t i = RFirstSelection(r); i >= 0; i = RNextSelection(r, i)) {
        ReportItem entry;
        RGetItemInfo(r, i, entry);
        const DragItemData data{r->sourceInfo, r->sourceWindow, entry.spec.volume, entry.spec.offset, sourceSerial};
        if (!DDAddRowItem(drag, tb::DragItemRef(i), data)) {
            tb::DisposeDrag(drag);
            return 1;
        }
    }
    if (!DDPrepareRowDrag(drag, event)) {
        tb::DisposeDrag(drag);
        return 1;
    }
    // Set before tracking so that the enter message for this same window leaves the selection
    // alone, since those are the rows being dragged. It has to be cleared on every way out from
    // here.
    r->dragInProgress = 1;
    // The image is placed in window coordinates, while DDTrackRowDrag gets the untouched global
    // point.
    tb::Point local = event.where;
    tb::GlobalToLocal(window, local);
    tb::Rect area;
    RGetDataArea(window, area);
    if (DDSetDragImage(drag, area, local, [&](tb::CGContextRef c) { RDrawDragImageInContext(c, r, window); }) !=
        tb::noErr) {
        r->dragInProgress = 0;
        tb::DisposeDrag(drag);
        return 0;
    }
    const tb::OSErr err = DDTrackRowDrag(drag, event, window, event.where);
    // If the window has gone, or another one now has the same pointer, the serial no longer leads
    // back to it. The record r is then not touched again.
    const bool stillOpen = tb::WindowFromSerial(serial) == window;
    tb::OSErr actionErr = tb::noErr;
    if (stillOpen) r->dragInProgress = 0;
    // Rows dropped on a file manager's folder or the Trash: the real items follow now.
    if (stillOpen && ddDragToFSLoc && err == tb::noErr)
        actionErr = DARDoDragToFSLocation(r, window, ddDragTargetFSSpec, DADragAsksCopy(drag));
    // The drag is disposed of only after the drop action, because DADragAsksCopy still reads it.
    tb::DisposeDrag(drag);
    return err != tb::noErr || actionErr != tb::noErr ? 1 : 0;
}

tb::OSErr DDRTrackingHandler(tb::DragTrackingMessage message, WindowRef window, void* refCon, tb::DragRef drag) {
    if (g_ddDragAndDropDisabled != 0 || !refCon) return tb::noErr;
    ReportWindowInfo* r = ReportRecordOf(window);
    if (!IsTrackedReport(r)) return tb::noErr;
    DragTrackingState& state = *static_cast<DragTrackingState*>(refCon);
    tb::DragAttributes attributes = 0;
    tb::GetDragAttributes(drag, &attributes);
    const bool leftSender = (attributes & tb::kDragHasLeftSenderWindow) != 0;

    switch (message) {
        case tb::kDragTrackingEnterWindow:
            // Acceptance is worked out once on entry and kept for the whole stay. Files of another
            // application can pass the window test but fail the item test, so they get the focus
            // ring without a folder row being highlighted.
            state.windowAccepts = DDRCWindowCanAcceptDrag(drag);
            state.itemAccepts = DDRCItemCanAcceptDrag(drag);
            state.mouseInList = 0;
            state.hiliteRow = -1;
            // A report that is not the source loses its selection, because the target folder is
            // shown by selecting it.
            if (!r->dragInProgress) {
                RClearAllSelections(r, window, 0x7FFFFFFF, -1);
                RDrawWindow(window);
            }
            break;

        case tb::kDragTrackingInWindow: {
            if (!state.windowAccepts) break;
            tb::Rect content;
            UGetWindowLocalContentRect(window, &content);
            tb::Point mouse;
            tb::GetDragMouse(drag, &mouse);
            tb::GlobalToLocal(window, mouse);
            // The top 80 and the right 15 pixels do not count as list. A content area of 400 by
            // 600 at the origin leaves v 80 to 399 and h 0 to 584.
            tb::Rect list = content;
            list.top = int16_t(list.top + 80);
            list.right = int16_t(list.right - 15);
            bool changed = false;
            if (Contains(list, mouse)) {
                // The focus ring waits until the drag has left its sender window once, so a short
                // move inside the source does not show it.
                if (leftSender) {
                    RSetIsDragFocus(true);
                    changed = true;
                }
                state.mouseInList = 1;
            } else {
                if (state.mouseInList && leftSender) DDRHideDragHilite(r, window);
                state.mouseInList = 0;
            }
            if (state.itemAccepts) {
                int32_t target = -1;
                // Screen rows are translated to report indexes, and the search ends at the first
                // row under the pointer. Only a container hit on its own line content becomes the
                // target; otherwise target stays -1.
                for (int32_t row = 0; row < r->visibleRows; ++row) {
                    const int32_t index = RAbsRef(r, row);
                    if (index < 0 || index >= r->itemCount) continue;
                    tb::Rect rowRect;
                    RGetRowRect(content, rowRect, row);
                    if (!Contains(rowRect, mouse)) continue;
                    ReportItem entry;
                    RGetItemInfo(r, index, entry);
                    FileDirInfo record;
                    GetFileData(entry.spec, record, r->sourceInfo->scratchRefNum);
                    // The line test takes a rectangle, so the pointer becomes a one-pixel square:
                    // v 120, h 40 gives 120, 40, 121, 41.
                    const tb::Rect probe{mouse.v, mouse.h, int16_t(mouse.v + 1), int16_t(mouse.h + 1)};
                    if (state.mouseInList && (record.flags & kFDContainer) &&
                        RCheckForLineClick(r, window, record, probe, rowRect, row, entry))
                        target = index;
                    break;
                }
                // The old row goes before the new one is set, because hiliteRow remembers just
                // one. Moving from folder row 3 to a plain file gives target -1: row 3 is cleared
                // and nothing replaces it.
                if (target != state.hiliteRow) {
                    changed |= RemoveRowHighlight(r, state);
                    if (target >= 0) changed |= HighlightRow(r, state, target);
                }
            }
            if (changed) RDrawWindow(window);
            break;
        }

        case tb::kDragTrackingLeaveWindow:
            if (state.windowAccepts && state.mouseInList) {
                RemoveRowHighlight(r, state);
                DDRHideDragHilite(r, window);
            }
            // With windowAccepts at zero, further move messages do nothing until the next enter
            // message evaluates the drag again.
            state.windowAccepts = 0;
            state.itemAccepts = 0;
            state.mouseInList = 0;
            break;
        default: break;
    }
    return tb::noErr;
}

tb::OSErr DDRReceiveHandler(WindowRef window, void* refCon, tb::DragRef drag) {
    if (g_ddDragAndDropDisabled != 0 || !refCon) return tb::noErr;
    ReportWindowInfo* r = ReportRecordOf(window);
    if (!IsTrackedReport(r)) return tb::noErr;
    DragTrackingState& state = *static_cast<DragTrackingState*>(refCon);
    tb::OSErr err = tb::noErr;
    // The drop must be passed on before the highlight is removed, since RemoveRowHighlight resets
    // hiliteRow to -1. A value of -1 here means the list itself and no folder row.
    if (state.mouseInList) err = DARReceiveDrag(r, window, drag, state.hiliteRow);
    if (RemoveRowHighlight(r, state)) RDrawWindow(window);
    return err;
}
