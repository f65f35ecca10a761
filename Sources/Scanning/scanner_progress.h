// The scan progress window and the scanner's own event check: while a volume
// is scanned the main loop does not run, and this window is the only place
// events are served. In the batch commands it is the insert-disk prompt.
#pragma once

#include <cstdint>

#include "Toolbox/Controls.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Windows.h"

extern tb::WindowRef scanProgressWindow;
extern tb::Point scanProgressWindowPos;  // content's global top left; v = -1: none yet
extern tb::ControlRef doneButton;
extern tb::ControlRef scanProgress;
extern uint8_t g_diskIsBeingScanned;
extern int32_t g_eventHandlingInScanProgressWindow;
extern uint32_t lastEventAt;
extern uint32_t lastUpdateTime;

// The window's size and its controls' places.
enum : int16_t { kScanWindowWidth = 300, kScanWindowHeight = 100 };

// "A disk is being scanned" belongs to the scan, whatever window it has: set
// where a disk's scan starts, so that the walk's event checks never sleep,
// and cleared where it ends unless the progress window stays up for the
// caller (a command's next volume, a batch command's waiting window).
void DiskScanStarts();
void DiskScanEnds();

// Command scans: opened by the scan, closed by its caller after the last volume.
void OpenScanProgressWindow();
void CloseScanProgressWindow();
void SetupScanProgressWindow();
void DrawScanProgressWindow();

// The batch commands make the window themselves (queued drops keep running):
// `withBar` adds the hidden progress bar of the batch scan.
void CreateBatchScanWindow(const char* titleKey, bool withBar);
void DisposeBatchScanWindow();
// Retitles the button by key.
void SetScanButtonTitle(const char* key);

// Sets the bar, at most every 7 ticks unless forced; a count that outruns
// its total by more than 10 drops the total to 0 (indeterminate next time).
void UpdateScanProgressWindow(uint32_t count, uint32_t& total, bool force);
// True when the scan is to stop or the waiting window to close.
bool ScannerEventCheck();
// The walk's poll: ScannerEventCheck at most once a tick.
void CheckForScannerEvents();
