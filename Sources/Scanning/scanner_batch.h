// Automatic scans of newly mounted volumes, and the batch commands that take
// disk after disk (scan, strip the disk ID, locate) and eject each one once
// the application has been idle for a second.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// A batch command's own mode (0 scan, 2 strip disk ID, 3 locate): an update
// inside the batch changes scannerMode, never this.
extern uint16_t g_batchScannerMode;

// The volume-mounted and -unmounted handlers' work: scans, updates, strips
// or locates each newly mounted volume as the options or a batch ask.
void RefreshVolumeStack(CatalogWindowInfo* winInfo, WindowRef window);
// The volumes mounted now become the known ones.
void SetupVolumeStack();
void DisposeVolumeStack();
// When the known volumes were last rebuilt (seconds).
int64_t VolumeStackLastChange();
bool VolumeStackHas(tb::FSVolumeRefNum vRefNum);

void DoScanFloppy(CatalogWindowInfo* winInfo, WindowRef window);
void DoRemoveIDFromFloppy(CatalogWindowInfo* winInfo, WindowRef window);
void DoLocateFloppyDisk(CatalogWindowInfo* winInfo, WindowRef window);

// Ejects the floppy-sized volumes (ejectable, 307,201 to 2,047,999 bytes).
void EjectAllVolumes();
bool IsFloppySized(bool ejectable, uint64_t totalBytes);
bool IsEjectable(tb::FSVolumeRefNum vRefNum);

// The volumes handled in batch mode that wait to be ejected.
size_t PendingUnmountCount();
