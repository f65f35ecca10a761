// Dragging rows of catalog windows, following drags over them and receiving
// drops. Nothing is carried out here: drops are queued for the drop actions,
// which run from the drag-action idle timer once the drag is over.
#include "Sources/DragAndDrop/dragCatalog.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Sources/DragAndDrop/dragActions.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Windows.h"

// Stays false until DDInitDragging runs. While it is false, installing and removing window
// handlers does nothing, so the order at start-up matters.
bool gHasDragAndDrop = false;
// Each catalog window's handlers get this one record as their refCon, so it describes whichever
// window the drag is over. The enter message resets it and the leave message clears it; a value
// must not be expected to survive from one window to the next.
DragTrackingState ddCGlobals;
bool gOptionDown = false;
// Set once a receiver has asked for the promised flavour. DDTrackRowDrag reads it to know whether
// the drop location still has to be looked up.
bool ddSentData = false;
// Together with ddDragTargetFSSpec this is the outcome of the latest row drag. The path means
// something only while this flag is true.
bool ddDragToFSLoc = false;
tb::FSRef ddDragTargetFSSpec;

namespace {

constexpr tb::FlavorFlags kFlagsNone = 0;

// The promise every dragged row carries: a real item of unknown type, named
// through the promised flavour.
struct PromiseHFSFlavor {
    uint32_t fileType;
    uint32_t fileCreator;
    uint16_t fdFlags;
    uint32_t promisedFlavor;
} __attribute__((packed));
// The packing matters: with natural alignment the last field would move from offset 10 to 12 and
// the size would grow to 16.
static_assert(sizeof(PromiseHFSFlavor) == 14, "a promise is 14 bytes");

// The pane rectangle of a window-local point: 1 pane 1, 2 pane 2, 0 neither.
int PaneAt(const CatalogWindowInfo* info, const tb::Rect& content, tb::Point p) {
    // The strips of 15 at the right and bottom belong to no pane. With content.right at 400, a
    // point at h 384 can hit a pane and one at 385 cannot.
    const int16_t right = int16_t(content.right - 15), bottom = int16_t(content.bottom - 15);
    if (p.h < content.left || p.h >= right) return 0;
    if (info->splitY == 0) return p.v >= content.top + info->listTop && p.v < bottom ? 1 : 0;
    // listTop counts from the top of the content, while splitY is compared directly with the
    // window-local point. With splitY 200, pane 1 ends at 198, pane 2 begins at 202, and 199 to
    // 201 hit neither.
    if (p.v >= content.top + info->listTop && p.v < info->splitY - 1) return 1;
    if (p.v >= info->splitY + 2 && p.v < bottom) return 2;
    return 0;
}

void ShowRing(WindowRef window, bool pane2, bool leftSender) {
    // No ring is shown while the drag has not yet left the window it started from. The caller
    // takes this from the drag's attributes at each message.
    if (!leftSender) return;
    g_cDragFocusWindow = window;
    g_cDragFocusPane2 = pane2;
    CDrawWindow(window);
}

void HideRing(WindowRef window, bool leftSender) {
    // Only the window that holds the focus gives it up, so a late call for one window cannot wipe
    // the ring of another.
    if (!leftSender || g_cDragFocusWindow != window) return;
    g_cDragFocusWindow = nullptr;
    CDrawWindow(window);
}

// Takes the highlight off the folder row the tracking selected; a row that
// was selected before the drag stays selected. True when a selection changed.
bool RemoveTargetHighlight(CatalogWindowInfo* info, WindowRef window, DragTrackingState& state) {
    bool changed = false;
    // Works from hiliteSpec, the entry's lasting identity, and not from the cached row, which may
    // show another entry after scrolling.
    if (state.hiliteEntry && state.hiliteSpec.volume) {
        FileDirInfo record;
        GetFileData(state.hiliteSpec, record, info->scratchRefNum);
        // Both flags are needed: kFDFlagged is what HighlightTarget sets on a row it selected
        // itself. A row that is selected but not flagged was the user's own selection.
        if ((record.flags & kFDSelected) && (record.flags & kFDFlagged)) {
            RemoveSelectionFromList(info, window, state.hiliteSpec, false, false);
            // The record is read again because removing the selection may have rewritten it.
            // Writing back the earlier copy could bring the selected flag back.
            GetFileData(state.hiliteSpec, record, info->scratchRefNum);
            record.flags &= uint16_t(~kFDFlagged);
            PutFileData(state.hiliteSpec, record, info->scratchRefNum);
            changed = true;
        }
        // The cached copy follows, if the row is still the highlighted one.
        if (DataEqual(state.hiliteEntry->spec, state.hiliteSpec)) state.hiliteEntry->record = record;
    }
    // Cleared even when no flag was changed, so a second call finds nothing to do and returns
    // false.
    state.hiliteRow = -1;
    state.hiliteEntry = nullptr;
    state.hiliteSpec = {};
    return changed;
}

// Selects the folder row under the mouse and remembers it as the drop target. The result tells
// only whether a selection changed and a redraw is due, not whether there is a target.
bool HighlightTarget(CatalogWindowInfo* info, WindowRef window, DragTrackingState& state, OffscreenEntry* entry,
                     int16_t row) {
    bool changed = false;
    FileDirInfo record;
    GetFileData(entry->spec, record, info->scratchRefNum);
    if (!(record.flags & kFDSelected)) {
        // pane2Selected is borrowed for the call: AddASelection runs with the pane under the
        // mouse, and the value from before is put back whether or not it succeeds.
        const uint8_t savedPane = pane2Selected;
        pane2Selected = state.inPane2;
        if (AddASelection(info, window, entry->spec, record, row, true, 0, false)) {
            GetFileData(entry->spec, record, info->scratchRefNum);
            // Marks the selection as made by the tracking, so that RemoveTargetHighlight knows it
            // may undo it.
            record.flags |= kFDFlagged;
            PutFileData(entry->spec, record, info->scratchRefNum);
            changed = true;
        }
        pane2Selected = savedPane;
    }
    entry->record = record;
    // Remembered even when the row was already selected, because the receive handler takes the
    // target folder from here.
    state.hiliteRow = row;
    state.hiliteEntry = entry;
    state.hiliteSpec = entry->spec;
    return changed;
}

bool EveryItem(tb::DragRef drag, bool (*test)(tb::DragRef, tb::DragItemRef)) {
    uint16_t count = 0;
    // A drag without items fails the test, so an empty drag is not accepted just because no item
    // objects.
    if (tb::CountDragItems(drag, &count) != tb::noErr || count == 0) return false;
    // Drag items are numbered from 1, hence the inclusive upper bound.
    for (uint16_t i = 1; i <= count; ++i) {
        tb::DragItemRef item = 0;
        if (tb::GetDragItemReferenceNumber(drag, i, &item) != tb::noErr || !test(drag, item)) return false;
    }
    return true;
}

bool IsOurRow(tb::DragRef drag, tb::DragItemRef item) {
    tb::FlavorFlags flags = 0;
    // The flavour name alone is not enough: the sender-only flag that DDAddRowItem sets must be
    // there too, so a "DATA" flavour offered without it does not count as a row.
    return tb::GetFlavorFlags(drag, item, kDragItemDataFlavor, &flags) == tb::noErr && (flags & tb::flavorSenderOnly);
}

bool IsRowOrFile(tb::DragRef drag, tb::DragItemRef item) {
    if (IsOurRow(drag, item)) return true;
    int32_t size = 0;
    // The item must offer real file data of non-zero size; a promise of a file is another flavour
    // and does not pass.
    return tb::GetFlavorDataSize(drag, item, tb::kDragFlavorTypeHFS, &size) == tb::noErr && size != 0;
}

}  // namespace

bool DDInitDragging() {
    gHasDragAndDrop = true;
    return gHasDragAndDrop;
}

tb::OSErr DDCInstallHandlers(WindowRef window) {
    // Without drag and drop this counts as success, so a window can open as usual.
    if (!gHasDragAndDrop) return tb::noErr;
    ddCGlobals.hiliteEntry = nullptr;
    tb::OSErr err = tb::InstallTrackingHandler(DDCTrackingHandler, window, &ddCGlobals);
    if (err != tb::noErr) return err;
    err = tb::InstallReceiveHandler(DDCReceiveHandler, window, &ddCGlobals);
    // Leaves either both handlers installed or neither: a window that highlighted targets but took
    // no drop would mislead the user.
    if (err != tb::noErr) tb::RemoveTrackingHandler(DDCTrackingHandler, window);
    return err;
}

void DDCRemoveHandlers(WindowRef window) {
    if (!gHasDragAndDrop) return;
    tb::RemoveTrackingHandler(DDCTrackingHandler, window);
    tb::RemoveReceiveHandler(DDCReceiveHandler, window);
    // The window is going away, so the global must not keep pointing at it.
    if (g_cDragFocusWindow == window) g_cDragFocusWindow = nullptr;
}

tb::OSErr DDGetDropLocationAsFSSpec(tb::DragRef drag, tb::FSRef& outSpec, bool& outIsFS) {
    bool isTrash = false;
    tb::FSRef location;
    const tb::OSErr err = tb::GetDropLocationFSRef(drag, location, outIsFS, isTrash);
    // outSpec is written only for a drop on a file system location. Otherwise it keeps its old
    // content, so callers must test the error and outIsFS before using it.
    if (err == tb::noErr && outIsFS) outSpec = location;
    return err;
}

tb::OSErr DDSendDataProc(tb::FlavorType type, void*, tb::DragItemRef item, tb::DragRef drag) {
    if (type != tb::kDragPromisedFlavor) return tb::badDragFlavorErr;
    // Set before the lookup, so a failed lookup also counts as asked and DDTrackRowDrag does not
    // repeat it.
    ddSentData = true;
    const tb::OSErr err = DDGetDropLocationAsFSSpec(drag, ddDragTargetFSSpec, ddDragToFSLoc);
    if (err != tb::noErr) return err;
    // A drop somewhere other than a real folder gets no promised name, and that is not an error.
    if (!ddDragToFSLoc) return tb::noErr;
    // The promise names a new item inside the folder dropped on (its name, a
    // colon and the seconds); nothing is made there: the copy follows the drag.
    const std::string& folder = ddDragTargetFSSpec.path;
    // For the folder /data/Docs at second 1000 the name is "Docs:1000" and the promise is
    // "/data/Docs/Docs:1000".
    const size_t slash = folder.find_last_of('/');
    const std::string name = (slash == std::string::npos ? folder : folder.substr(slash + 1)) + ":" +
                             std::to_string(static_cast<long long>(std::time(nullptr)));
    // The root is replaced by an empty string, since its path already is the slash; otherwise the
    // result would start with two.
    const std::string promised = (folder == "/" ? "" : folder) + "/" + name;
    return tb::SetDragItemFlavorData(drag, item, tb::kDragPromisedFlavor, promised.data(), int32_t(promised.size()),
                                     0);
}

// Stricter than the window test: a folder row takes only our own rows, so a drag holding a file
// manager's item can be dropped on the window but never highlights a folder.
bool DDRCItemCanAcceptDrag(tb::DragRef drag) { return EveryItem(drag, IsOurRow); }

bool DDRCWindowCanAcceptDrag(tb::DragRef drag) {
    // Another application's files cannot be read before the drop: its offer decides.
    if (tb::DragItemsPending(drag)) return tb::DragOffersFlavor(drag, tb::kDragFlavorTypeHFS);
    return EveryItem(drag, IsRowOrFile);
}

bool DDAddRowItem(tb::DragRef drag, tb::DragItemRef ref, const DragItemData& data) {
    const PromiseHFSFlavor promise{tb::FourCC("????"), tb::FourCC("????"), 0, tb::kDragPromisedFlavor};
    // The data holds raw pointers that mean something only inside this process; the sender-only
    // flag keeps them from other programs.
    tb::AddDragItemFlavor(drag, ref, kDragItemDataFlavor, &data, sizeof data, tb::flavorSenderOnly);
    if (tb::AddDragItemFlavor(drag, ref, tb::kDragFlavorTypePromiseHFS, &promise, sizeof promise, kFlagsNone) !=
            tb::noErr ||
        tb::AddDragItemFlavor(drag, ref, tb::kDragPromisedFlavor, nullptr, 0, kFlagsNone) != tb::noErr)
        return false;
    uint16_t count = 0;
    tb::CountDragItems(drag, &count);
    // True only just after the first row was added, so the later rows of a multiple selection do
    // not replace the offered name.
    if (count == 1 && data.sourceInfo && data.volume) {
        // The file manager is offered the first row's name for what it will get.
        FileDirInfo record;
        const DataPtr spec{data.volume, data.offset};
        GetFileData(spec, record, data.sourceInfo->scratchRefNum);
        tb::SetDragDirectSaveName(drag, GetItemFileName(data.sourceInfo, spec, record));
    }
    return true;
}

// Must run before DDTrackRowDrag: it installs the callback and clears what the previous drag left
// in the globals, which would otherwise pass for this drag's outcome.
bool DDPrepareRowDrag(tb::DragRef drag, const tb::EventRecord& event) {
    ddSentData = false;
    if (tb::SetDragSendProc(drag, DDSendDataProc, nullptr) != tb::noErr) return false;
    ddDragToFSLoc = false;
    ddDragTargetFSSpec = {};
    gOptionDown = (event.modifiers & tb::optionKey) != 0;
    return true;
}

tb::OSErr DDSetDragImage(tb::DragRef drag, const tb::Rect& area, tb::Point where,
                         const std::function<void(tb::CGContextRef)>& draw) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return tb::paramErr;
    // Four bytes a pixel, rounded down to a multiple of 16 and then one block more, so a row
    // always fits: width 100 needs 400 and gets 416, width 101 needs 404 and also gets 416.
    const int rowBytes = (width * 4) / 16 * 16 + 16;
    std::vector<uint8_t> buffer(size_t(height) * size_t(rowBytes));
    tb::CGContextRef c = tb::CGBitmapContextCreateARGB(buffer.data(), width, height, rowBytes);
    if (!c) return tb::memFullErr;
    // Lets the callback draw in window coordinates: with the area at left 10 and top 40, what it
    // draws at (10, 40) lands in the image's corner.
    tb::CGContextTranslateCTM(c, -area.left, -area.top);
    draw(c);
    // The image's corner relative to the mouse, vertical first: an area top of 40 and a press at v
    // 100 give -60, so the rows stay under the pointer where they were pressed.
    const tb::Point offset{int16_t(area.top - where.v), int16_t(area.left - where.h)};
    const tb::OSErr err = tb::SetDragImageFromContext(drag, c, offset);
    tb::CGContextRelease(c);
    return err;
}

tb::OSErr DDTrackRowDrag(tb::DragRef drag, const tb::EventRecord& event, WindowRef window, tb::Point global) {
    tb::EventRecord press = event;
    press.window = window;
    press.where = global;
    // Held only for the length of TrackDrag, which returns once the drag is over, and let go
    // before any result is examined.
    g_wDrawEventDisabled = true;
    const tb::OSErr tracked = tb::TrackDrag(drag, press);
    g_wDrawEventDisabled = false;
    // Cancelling is a normal end of a drag, not a failure to report to the caller.
    tb::OSErr err = tracked == tb::userCanceledErr ? tb::OSErr{tb::noErr} : tracked;
    // A receiver that never asked for the promise: the location as the drag ended.
    if (!ddSentData && err == tb::noErr) err = DDGetDropLocationAsFSSpec(drag, ddDragTargetFSSpec, ddDragToFSLoc);
    return err;
}

uint8_t DDCStartDrag(CatalogWindowInfo* info, WindowRef window, const tb::EventRecord& event, tb::Point where,
                     int16_t pane) {
    tb::Point global = where;
    tb::LocalToGlobal(window, global);
    if (!tb::WaitMouseMoved(global)) return 1;
    gDragOccurred = true;
    tb::DragRef drag = nullptr;
    if (tb::NewDrag(&drag) != tb::noErr) return 1;

    // Taken while the window is surely open. Each row carries it for the queued drop, and it is
    // compared again after tracking.
    const uint64_t serial = tb::GetWindowSerial(window);
    tb::DragItemRef ref = 0;
    // Walks the whole selection and not the cached rows, so selected entries scrolled out of view
    // are dragged as well.
    for (SelectionEntry* s = info->selectionHead; s; s = s->next) {
        if (!DDAddRowItem(drag, ++ref, DragItemData{info, window, s->spec.volume, s->spec.offset, serial})) {
            tb::DisposeDrag(drag);
            return 1;
        }
    }
    if (!DDPrepareRowDrag(drag, event)) {
        tb::DisposeDrag(drag);
        return 1;
    }
    // The enter message reads this to keep the sender's own selection; it must be reset on each
    // way out that leaves the window open.
    info->dragInProgress = 1;
    // The image: the selected cached rows of the pressed pane, where they stand in the window.
    tb::Rect paneRect;
    WCGetPaneQDRect(info, window, pane, paneRect);
    const tb::OSErr imageErr = DDSetDragImage(drag, paneRect, where, [&](tb::CGContextRef c) {
        int16_t row = 1;
        // The row number counts the unselected rows too, so each selected row is drawn at its own
        // height.
        for (OffscreenEntry* e = pane == 0 ? info->pane1RowsHead : info->pane2RowsHead; e; e = e->next, ++row)
            if (e->record.flags & kFDSelected) DrawADataRowInContext(c, info, window, e, row, true, pane, true);
    });
    if (imageErr != tb::noErr) {
        info->dragInProgress = 0;
        tb::DisposeDrag(drag);
        return 0;
    }
    const tb::OSErr err = DDTrackRowDrag(drag, event, window, global);
    // The window may have closed while the drag was tracked, and its record with it, so info must
    // not be touched until the serial still leads to the same window.
    const bool stillOpen = tb::WindowFromSerial(serial) == window;
    tb::OSErr actionErr = tb::noErr;
    if (stillOpen) info->dragInProgress = 0;
    // Rows dropped on a file manager's folder or the Trash: the real items follow now.
    if (stillOpen && ddDragToFSLoc && err == tb::noErr)
        actionErr = DACDoDragToFSLocation(info, window, ddDragTargetFSSpec, DADragAsksCopy(drag));
    // Disposed of only now because DADragAsksCopy above still reads the drag.
    tb::DisposeDrag(drag);
    return err != tb::noErr || actionErr != tb::noErr ? 1 : 0;
}

tb::OSErr DDCTrackingHandler(tb::DragTrackingMessage message, WindowRef window, void* refCon, tb::DragRef drag) {
    if (g_ddDragAndDropDisabled != 0 || !refCon) return tb::noErr;
    CatalogWindowInfo* info = CatalogRecordOf(window);
    if (!info) return tb::noErr;
    DragTrackingState& state = *static_cast<DragTrackingState*>(refCon);
    tb::DragAttributes attributes = 0;
    tb::GetDragAttributes(drag, &attributes);
    const bool leftSender = (attributes & tb::kDragHasLeftSenderWindow) != 0;

    switch (message) {
        case tb::kDragTrackingEnterWindow:
            // Both answers are worked out once on entering and kept, so the many messages that
            // follow need not go through the drag's items again.
            state.windowAccepts = DDRCWindowCanAcceptDrag(drag);
            state.itemAccepts = DDRCItemCanAcceptDrag(drag);
            state.mouseInList = 0;
            state.hiliteRow = -1;
            state.hiliteEntry = nullptr;
            state.hiliteSpec = {};
            // A drag from elsewhere starts from no selection here.
            if (!info->dragInProgress) ClearSelectionList(info, window, true);
            break;

        case tb::kDragTrackingInWindow: {
            if (!state.windowAccepts) break;
            tb::Rect content;
            WCGetContentQDRect(info, window, content);
            tb::Point mouse;
            tb::GetDragMouse(drag, &mouse);
            tb::GlobalToLocal(window, mouse);
            const int pane = PaneAt(info, content, mouse);
            bool changed = false;
            if (pane != 0) {
                const bool pane2 = pane == 2;
                // Compared with the pane of the previous message, so this and the highlight
                // removal must come before inPane2 is updated. Crossing from pane 1 to pane 2
                // hides the ring, drops the old target and shows the ring again for pane 2.
                if (state.mouseInList && bool(state.inPane2) != pane2) HideRing(window, leftSender);
                if (!state.mouseInList || bool(state.inPane2) != pane2) {
                    if (state.mouseInList) changed |= RemoveTargetHighlight(info, window, state);
                    ShowRing(window, pane2, leftSender);
                }
                state.mouseInList = 1;
                state.inPane2 = pane2;
            } else if (state.mouseInList) {
                HideRing(window, leftSender);
                changed |= RemoveTargetHighlight(info, window, state);
                state.mouseInList = 0;
            }
            // A drag with file manager items stops here: it gets the ring, but no folder target
            // and no scrolling.
            if (state.itemAccepts) {
                OffscreenEntry* entry = nullptr;
                const int16_t row = CalculateClickedEntryNum(info, state.inPane2, mouse.v, &entry);
                if (!entry) {
                    if (changed) CDrawWindow(window);
                    break;
                }
                // Over the column headers or the horizontal scroll bar the list
                // scrolls a line per message; the highlight stays as it is.
                if (mouse.v < content.top + info->listTop) {
                    // The headers stand above pane 1, so upward scrolling moves pane 1 even when
                    // the window is split.
                    LongScrollBar& bar = info->pane1ScrollBar;
                    const int32_t value = UGetLongScrollBarValue(&bar);
                    if (value > UGetLongScrollBarMinimum(&bar)) {
                        // One line per message, stopping at the minimum: from 5 the bar goes to 4,
                        // and at the minimum nothing scrolls.
                        USetLongScrollBarValue(&bar, value - 1);
                        ScrollUp1(info, window);
                    }
                    // Leaving the case here skips the common redraw at its end, so a highlight
                    // already removed has to be drawn now.
                    if (changed) CDrawWindow(window);
                    break;
                }
                if (mouse.v > content.bottom - 15) {
                    // The lower edge belongs to pane 2 in a split window and to pane 1 otherwise,
                    // so the bar and the scroll routine must be picked together.
                    const bool lower2 = info->splitY != 0;
                    LongScrollBar& bar = lower2 ? info->pane2ScrollBar : info->pane1ScrollBar;
                    const int32_t value = UGetLongScrollBarValue(&bar);
                    if (value < UGetLongScrollBarMaximum(&bar)) {
                        USetLongScrollBarValue(&bar, value + 1);
                        if (lower2) ScrollDown2(info, window);
                        else ScrollDown1(info, window);
                    }
                    if (changed) CDrawWindow(window);
                    break;
                }
                // A rectangle one unit wide and high at the mouse, because the row's active area
                // is tested against a rectangle and not a point.
                const tb::Rect probe{mouse.v, mouse.h, int16_t(mouse.v + 1), int16_t(mouse.h + 1)};
                const bool target = state.mouseInList && (entry->record.flags & kFDContainer) &&
                                    CheckLineActiveArea(info, window, probe, entry->spec, entry->record, row,
                                                        state.inPane2);
                // Staying on the same folder changes no selection and causes no redraw; only the
                // cached position is brought up to date.
                if (target && state.hiliteEntry && DataEqual(state.hiliteSpec, entry->spec)) {
                    state.hiliteEntry = entry;  // the same folder, perhaps in another cached row now
                    state.hiliteRow = row;
                } else {
                    // The old target is released before the new one is recorded, since both use
                    // the same fields of the state.
                    changed |= RemoveTargetHighlight(info, window, state);
                    if (target) changed |= HighlightTarget(info, window, state, entry, row);
                }
            }
            if (changed) CDrawWindow(window);
            break;
        }

        case tb::kDragTrackingLeaveWindow:
            if (state.windowAccepts && state.mouseInList) {
                // The focus is cleared directly and not through HideRing, so one redraw covers
                // both the ring and the highlight.
                if (g_cDragFocusWindow == window) g_cDragFocusWindow = nullptr;
                RemoveTargetHighlight(info, window, state);
                CDrawWindow(window);
            }
            state.windowAccepts = 0;
            state.itemAccepts = 0;
            state.mouseInList = 0;
            break;
        default: break;
    }
    return tb::noErr;
}

tb::OSErr DDCReceiveHandler(WindowRef window, void* refCon, tb::DragRef drag) {
    if (g_ddDragAndDropDisabled != 0 || !refCon) return tb::noErr;
    CatalogWindowInfo* info = CatalogRecordOf(window);
    if (!info) return tb::noErr;
    DragTrackingState& state = *static_cast<DragTrackingState*>(refCon);
    // Set by the last tracking message; a drop outside the panes queues nothing and still reports
    // success.
    if (state.mouseInList) {
        // The row cache may have reused the highlighted row's entry while the
        // pane scrolled: the drop goes to the folder that was highlighted.
        const DataPtr target = state.hiliteSpec;
        // hiliteEntry serves here only to tell whether a folder was highlighted; null as target
        // means the window's background. The highlight comes off after queueing, because removing
        // it also clears hiliteSpec.
        const tb::OSErr err = DACReceiveDrag(info, window, drag, state.hiliteEntry ? &target : nullptr);
        if (RemoveTargetHighlight(info, window, state)) CDrawWindow(window);
        return err;
    }
    if (RemoveTargetHighlight(info, window, state)) CDrawWindow(window);
    return tb::noErr;
}
