// Dragging rows of search and label reports, and following drags over them:
// the report's drag focus and the folder row under the pointer. Drops are
// only queued here, for the drop actions.
#pragma once

#include <cstdint>

#include "Sources/DragAndDrop/dragCatalog.h"
#include "Sources/Reports/reportWindow.h"

extern DragTrackingState ddRGlobals;

// Report window creation and closing.
tb::OSErr DDRInstallHandlers(WindowRef window);
void DDRRemoveHandlers(WindowRef window);

// A press on a selected row of a report: 0 when the button was let go without
// moving or the drag was tracked, 1 when the drag failed.
uint8_t DDRStartDrag(ReportWindowInfo* info, WindowRef window, const tb::EventRecord& event);

tb::OSErr DDRTrackingHandler(tb::DragTrackingMessage message, WindowRef window, void* refCon, tb::DragRef drag);
tb::OSErr DDRReceiveHandler(WindowRef window, void* refCon, tb::DragRef drag);
// The report's drag focus off, and the window drawn.
void DDRHideDragHilite(ReportWindowInfo* info, WindowRef window);
