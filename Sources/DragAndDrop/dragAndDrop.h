// The counters that hold drag and drop and queued drops back while an alert,
// dialog, file dialog, print job or progress window is up.
#pragma once

#include <cstdint>

extern uint16_t g_ddDragAndDropDisabled;
extern uint16_t g_daDragActionsDisabled;

void DDDisableDragAndDrop();
void DDEnableDragAndDrop();
void DADisablePendingDragActions();
void DAEnablePendingDragActions();
// True while nothing holds queued drops and automatic scans back.
bool DAAreDragActionsEnabled();
