// The scan driver: scanning one mounted volume into a catalog as a new disk
// or as an update of a catalogued one, the Disks menu's update command, and
// the serial number a new disk takes.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// scannerMode values; 2 and 3 are the batch modes.
enum : uint16_t {
    kScannerNewDisk = 0,
    kScannerUpdate = 1,
};

extern uint16_t scannerMode;
// The user chose, in alert 64, to add an unchanged catalogued disk as a new disk.
extern uint8_t scanAnyway;
// The volume being scanned.
extern tb::FSVolumeRefNum g_scannedVRefNum;
// Automatic and batch scanning set these around their scans; a scan is
// automatic when the first is set and the second is not.
extern uint8_t bkgndScannerActivated;
extern uint8_t g_batchScanning;

// Scans the volume into the catalog. 0 also when nothing was scanned or the
// user stopped the scan; the caller refreshes the window afterwards and
// closes the scan progress window after its last volume.
OSErr ScanDrive(CatalogWindowInfo* winInfo, WindowRef window, tb::FSVolumeRefNum vRefNum, bool scanNew, bool quiet);
// Disks > Update: rescans every selected disk that is mounted.
void UpdateVolumeInCatalog(CatalogWindowInfo* winInfo, WindowRef window);
// Stop alert 21 with the error number; nothing for -35 (no such volume).
void HandleScanError(OSErr err);
