// The counters that hold drag and drop and queued drops back while an alert,
// dialog, file dialog, print job or progress window is up.
#pragma once

#include <cstdint>

#include "Toolbox/Drag.h"

struct CatalogWindowInfo;
struct VolumeRecord;

extern uint16_t g_ddDragAndDropDisabled;
extern uint16_t g_daDragActionsDisabled;

void DDDisableDragAndDrop();
void DDEnableDragAndDrop();
void DADisablePendingDragActions();
void DAEnablePendingDragActions();
// True while nothing holds queued drops and automatic scans back.
bool DAAreDragActionsEnabled();

// The 'DATA' flavour of one dragged row, in memory only (it never leaves the
// program): the catalog window that holds the entry (for a report row, the
// report's source catalog), the entry's volume and item offset (136 = the
// volume root). `sourceWindowSerial` lets a queued drop tell that the window
// was closed meanwhile (tb::WindowFromSerial answers null then): check it
// before touching `sourceInfo`, `sourceWindow` or `volume`.
struct DragItemData {
    CatalogWindowInfo* sourceInfo = nullptr;
    tb::WindowRef sourceWindow = nullptr;
    VolumeRecord* volume = nullptr;
    uint32_t offset = 0;
    uint64_t sourceWindowSerial = 0;
};

constexpr tb::FlavorType kDragItemDataFlavor = tb::FourCC("DATA");
