// Dragging rows of catalog windows: starting a drag from the selection,
// following drags over catalog windows (the focus ring, the folder row under
// the pointer, automatic scrolling), receiving drops, and the location a file
// manager names for rows dragged out. Drops are only queued here; the drop
// actions carry them out after the drag.
#pragma once

#include <cstdint>
#include <functional>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Drag.h"
#include "Toolbox/Events.h"
#include "Toolbox/Files.h"

struct OffscreenEntry;

// The state a drag over windows of one kind keeps (shared by all windows of
// that kind: only one drag exists at a time).
struct DragTrackingState {
    uint8_t windowAccepts = 0;
    uint8_t itemAccepts = 0;
    uint8_t mouseInList = 0;
    uint8_t inPane2 = 0;
    int16_t hiliteRow = -1;
    OffscreenEntry* hiliteEntry = nullptr;
    // The highlighted folder itself: the row cache may reuse its entry while
    // the pane scrolls, the item stays.
    DataPtr hiliteSpec;
};

extern bool gHasDragAndDrop;
extern DragTrackingState ddCGlobals;
extern bool gOptionDown;
extern bool ddSentData;
extern bool ddDragToFSLoc;
extern tb::FSRef ddDragTargetFSSpec;

// Start-up: whether windows take part in drag and drop.
bool DDInitDragging();
// Catalog window creation and closing.
tb::OSErr DDCInstallHandlers(WindowRef window);
void DDCRemoveHandlers(WindowRef window);

// A press on a selected row at local `where` in pane 0 or 1: 1 when the
// button was let go without moving (a click), else 0 once the drag was
// tracked (1 when it failed). gDragOccurred tells a click from a drag.
uint8_t DDCStartDrag(CatalogWindowInfo* info, WindowRef window, const tb::EventRecord& event, tb::Point where,
                     int16_t pane);

tb::OSErr DDGetDropLocationAsFSSpec(tb::DragRef drag, tb::FSRef& outSpec, bool& outIsFS);
tb::OSErr DDSendDataProc(tb::FlavorType type, void* refCon, tb::DragItemRef item, tb::DragRef drag);
// Every item is a row of this program (only those go onto a folder row).
bool DDRCItemCanAcceptDrag(tb::DragRef drag);
// Every item is such a row, or else a file of another application.
bool DDRCWindowCanAcceptDrag(tb::DragRef drag);

tb::OSErr DDCTrackingHandler(tb::DragTrackingMessage message, WindowRef window, void* refCon, tb::DragRef drag);
tb::OSErr DDCReceiveHandler(WindowRef window, void* refCon, tb::DragRef drag);

// Shared by the catalog and report drags: one dragged row's flavours (the
// first also names what a file manager is offered); the promise's state and
// the Option key before tracking; the image of `area` (window coordinates)
// drawn by `draw`, placed under the press at local `where`; the tracking with
// windows drawing at once, and the drop location when nobody asked for it.
bool DDAddRowItem(tb::DragRef drag, tb::DragItemRef ref, const DragItemData& data);
bool DDPrepareRowDrag(tb::DragRef drag, const tb::EventRecord& event);
tb::OSErr DDSetDragImage(tb::DragRef drag, const tb::Rect& area, tb::Point where,
                         const std::function<void(tb::CGContextRef)>& draw);
tb::OSErr DDTrackRowDrag(tb::DragRef drag, const tb::EventRecord& event, WindowRef window, tb::Point global);
