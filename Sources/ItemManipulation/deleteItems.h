// Deleting the selected entries of a window from their catalog and, where
// the real items can be reached, the real items too: moved to the Trash, or
// deleted on the spot. Calls the catalog model, the selection, the undo
// stack, the progress window, the alerts and real-item resolution.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// Once-per-operation state: each alert is asked or shown once in a deletion.
extern bool diVerifiedDeleteItems;       // alert 76 (delete immediately?) asked
extern bool diVerifiedDeleteLocked;      // alert 78 (locked items) asked
extern bool diShouldDeleteLocked;        // its answer: delete them
extern bool diVerifiedDeleteInUse;       // alert 79 for busy items shown
extern bool diVerifiedHopelesslyLocked;  // alert 79 for a locked volume shown
extern bool diVerifiedDeleteFailed;      // alert 79 with the system's own words shown

// The one entry point of every deleting command: the front window's selected
// entries leave their catalog (disks undoably, under undoMode); with `real`
// their real items go to the Trash (`viaFinder`) or are deleted at once.
void DoDelete(WindowInfoHeader* info, WindowRef window, uint16_t undoMode, bool viaFinder, bool real);
void CDoDelete(CatalogWindowInfo* info, WindowRef window, uint16_t undoMode, bool viaFinder, bool real);
// Deletes one entry (never a disk) and, when real and not viaFinder, its real
// item; false when the user stopped the operation.
bool CDeleteItem(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, bool real,
                 bool viaFinder, bool verify);
// Deletes a real file, or a folder with everything in it; false to stop.
bool DeleteRealItem(const tb::FSRef& spec);
// Alert 76 once per operation; true when deleting may go on.
bool VerifyDeletingObjects(WindowInfoHeader* info);
// Deletes the selected rows' entries of the search report in its catalog.
void RDoDelete(WindowInfoHeader* info, uint16_t undoMode, bool viaFinder, bool real);
// Rows of the search report of `window` whose entries or disks were deleted
// leave it, in one pass; it is drawn again.
void CDeleteUpdateSRW(CatalogWindowInfo* info, WindowRef window);
struct ReportWindowInfo;
// The row of `spec` leaves the report.
void RDeleteItem(ReportWindowInfo* report, const DataPtr& spec);
// Redraws the search report when it lists the catalog of `window`.
void CRDeleteRedrawSRW(WindowRef window);
// A disk that Undo put back gets its report row back, in the report's order,
// when the row had left it; `record` (the caller writes it) forgets that it
// had. True when a row was inserted.
bool CRUndoRemoveFromSRW(WindowRef window, const DataPtr& spec, FileDirInfo& record);
// The progress of deleting at once: one step per real item.
void CRSetUpProgressBar(WindowInfoHeader* info, bool viaFinder, bool real);

// Alert 79 once per operation: items that could not `actionKey` (a localized
// text key) for the reason the system gave.
void AlertItemsStayed(const char* actionKey, const std::string& systemMessage);
