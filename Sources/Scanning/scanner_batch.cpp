// Automatic and batch scanning. Each mount or unmount compares the mounted
// volumes with the known ones and works on each new one; batch disks are
// queued and ejected by a one-shot idle timer once mounts have settled.
#include "Sources/Scanning/scanner_batch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Sources/Scanning/updater.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Events.h"
#include "Toolbox/Menus.h"
#include "Toolbox/VolumeEvents.h"
#include "Toolbox/Volumes.h"

// Keeps a list of the volumes already known and treats a mounted volume missing from it as new
// work. RefreshVolumeStack is the centre: it settles the options, passes each unknown volume to
// HandleNewVolume, rebuilds the list and arms the ejection timer. HandleNewVolume scans, strips or
// locates according to the batch mode, and a batch also queues the volume for ejection. The batch
// commands only set the mode and hold a window open, so they depend on RefreshVolumeStack being
// called for each mount while they wait.
uint16_t g_batchScannerMode = 0;

namespace {

std::vector<tb::FSVolumeRefNum> g_volumeStack;
int64_t g_lastUpdate = 0;
std::vector<tb::FSVolumeRefNum> sg_unmountList;
// Non-null from the moment the timer is installed until it has fired or been removed, so it also
// tells whether ejection is already scheduled.
tb::EventLoopTimerRef sg_unmountVolumesTimer = nullptr;
// Guards against reentry: a mount reported during a scan returns at once, and the loop already
// running finds that volume when it restarts.
bool s_isRunning = false;

constexpr uint64_t kSmallestFloppy = 307201;
constexpr uint64_t kLargestFloppy = 2047999;

bool Known(tb::FSVolumeRefNum v) { return std::find(g_volumeStack.begin(), g_volumeStack.end(), v) != g_volumeStack.end(); }

void RefreshCatalogWindow(CatalogWindowInfo* winInfo, WindowRef window) {
    winInfo->needsSetUpList = 1;
    winInfo->rebuildPane1 = winInfo->rebuildPane2 = winInfo->recountSelection = 1;
    CMarkWindowContentAsDirty(winInfo);
    CDrawWindow(window);
}

void QVScUnmountVolumesTimer(tb::EventLoopTimerRef, void*) {
    // The queue is taken over and emptied before the first ejection, so a volume queued meanwhile
    // waits for the next timer. A failed ejection is printed but not queued again.
    const std::vector<tb::FSVolumeRefNum> list = std::move(sg_unmountList);
    sg_unmountList.clear();
    for (tb::FSVolumeRefNum v : list) {
        int32_t dissenter = 0;
        if (tb::OSErr err = tb::FSEjectVolumeSync(v, &dissenter); err != tb::noErr)
            std::printf("fail to eject volume (err = %ld, dissenter = %d)\n", long(err), int(dissenter));
    }
    sg_unmountVolumesTimer = nullptr;
}

// Whether new and known disks are to be worked on now.
void AutomaticOptions(bool& scanNew, bool& scanKnown) {
    if (gInBackground) {
        scanNew = gScanFlags & kScanAutoNewInBackground;
        scanKnown = gScanFlags & kScanAutoKnownInBackground;
    } else {
        scanNew = gScanFlags & kScanAutoNewInFront;
        scanKnown = gScanFlags & kScanAutoKnownInFront;
    }
    // A batch overrides the user's options, otherwise a disk inserted with automatic scanning off
    // would be ignored.
    if (g_batchScanning && (g_batchScannerMode == 0 || g_batchScannerMode == 2 || g_batchScannerMode == 3))
        scanNew = scanKnown = true;
}

// Works on one newly mounted volume; false when its scan failed and the run ends.
bool HandleNewVolume(CatalogWindowInfo* winInfo, WindowRef window, tb::FSVolumeRefNum v, bool scanNew,
                     bool& firstOfRun) {
    if (g_eventHandlingInScanProgressWindow > 0) {
        g_diskIsBeingScanned = 1;
        bkgndScannerActivated = 1;
        SetScanButtonTitle("progress bar string skip control title");
    } else if (firstOfRun) {
        ClearUndoStack();
        // ScanDrive reads this flag: outside a batch it makes the scan automatic, so recognition
        // asks the user nothing. RefreshVolumeStack clears it when the run ends.
        bkgndScannerActivated = 1;
    }
    firstOfRun = false;
    bool scan = true;
    if (g_batchScanning) {
        tb::Delay(60);
        if (g_batchScannerMode == 2 || g_batchScannerMode == 3) {
            if (g_batchScannerMode == 2) {
                if (g_diskIsBeingScanned) KillIDFile(v);
            } else {
                ParmHandle list = nullptr;
                AddDiskToParmList(winInfo, v, list);
                LocateAVolume(winInfo, window, list);
            }
            g_diskIsBeingScanned = 0;
            DrawScanProgressWindow();
            // Modes 2 and 3 have done their work here and skip ScanDrive, but the volume still
            // becomes known and is queued for ejection below.
            scan = false;
        } else if (scanProgress) {
            tb::ShowControl(scanProgress);
        }
    }
    // ScanDrive also returns noErr when it decides there is nothing to do, so a declined disk
    // counts as handled. Only an error ends the run, leaving the volume out of the ejection queue.
    if (scan && ScanDrive(winInfo, window, v, scanNew, false) != tb::noErr) {
        if (g_batchScanning && scanProgress) tb::HideControl(scanProgress);
        return false;
    }
    // Must happen before returning true: the caller starts again from the first volume and would
    // otherwise pick this one for ever.
    g_volumeStack.push_back(v);
    if (g_batchScanning) {
        if (g_batchScannerMode == 0 && scanProgress) tb::HideControl(scanProgress);
        sg_unmountList.push_back(v);
        RefreshCatalogWindow(winInfo, window);
    }
    return true;
}

// The window a batch command waits in, until the user closes it.
void RunBatchCommand(CatalogWindowInfo* winInfo, uint16_t mode, const char* titleKey) {
    (void)winInfo;
    g_batchScannerMode = scannerMode = mode;
    if (mode == 0) ClearUndoStack();
    tb::HiliteMenu(0);
    DisableAllMenus();
    g_diskIsBeingScanned = 0;
    lastEventAt = 0;
    // Runs before g_batchScanning is set, so floppies already in the drives are sent out rather
    // than handled as batch disks.
    EjectAllVolumes();
    CreateBatchScanWindow(titleKey, mode == 0);
    g_batchScanning = 1;
    DrawScanProgressWindow();
    diskScanAborted = 0;
    // The body is empty because the disks are worked on from within event handling; the wait ends
    // when the window is gone or the check returns true.
    while (scanProgressWindow && !ScannerEventCheck()) {
    }
    g_batchScanning = 0;
    DisposeBatchScanWindow();
    EnableAllMenus();
}

}  // namespace

void RefreshVolumeStack(CatalogWindowInfo* winInfo, WindowRef window) {
    if (s_isRunning) return;
    s_isRunning = true;
    // Cancelling a pending ejection restarts the one-second wait at each mount or unmount; the
    // queue itself is kept and the timer is armed again below.
    if (sg_unmountVolumesTimer) {
        if (tb::OSStatus err = tb::RemoveEventLoopTimer(sg_unmountVolumesTimer); err != tb::noErr)
            std::printf("fail remove unmount volumes timer (%ld)\n", long(err));
        sg_unmountVolumesTimer = nullptr;
    }
    bool scanNew = false, scanKnown = false;
    AutomaticOptions(scanNew, scanKnown);
    // scanKnown only helps to let the run start; whether a known disk is updated is decided later,
    // in ScanDrive.
    const bool allowed = DAAreDragActionsEnabled() && winInfo && winInfo->windowType == 0 && (scanNew || scanKnown);
    if (allowed) {
        bool firstOfRun = true, workedOn = false;
        tb::FSVolumeRefNum v;
        tb::FSVolumeInfo info;
        for (int i = 1; tb::FSGetVolumeInfoByIndex(i, v, info) == tb::noErr; ++i) {
            if (Known(v)) continue;
            workedOn = true;
            if (!HandleNewVolume(winInfo, window, v, scanNew, firstOfRun)) break;
            i = 0;  // the list may have changed meanwhile: start again from the first volume
        }
        if (workedOn) {
            if (g_eventHandlingInScanProgressWindow > 0) {
                SetScanButtonTitle("progress bar string done control title");
                g_diskIsBeingScanned = 0;
                DrawScanProgressWindow();
            } else if (scanProgressWindow) {
                CloseScanProgressWindow();
                RefreshCatalogWindow(winInfo, window);
            }
        }
    }
    // Runs even when nothing was allowed, so volumes passed over or failed become known too and
    // are not tried at the next mount.
    SetupVolumeStack();
    // The timer only ejects batch disks: with none waiting there is nothing to arm.
    if (!sg_unmountVolumesTimer && !sg_unmountList.empty()) {
        if (tb::OSStatus err = tb::InstallEventLoopIdleTimer(tb::GetMainEventLoop(), 1.0, 0, QVScUnmountVolumesTimer,
                                                             nullptr, &sg_unmountVolumesTimer);
            err != tb::noErr)
            std::printf("fail install unmount volumes timer (%ld)\n", long(err));
    }
    bkgndScannerActivated = 0;
    s_isRunning = false;
}

void SetupVolumeStack() {
    g_volumeStack.clear();
    tb::FSVolumeRefNum v;
    tb::FSVolumeInfo info;
    for (int i = 1; tb::FSGetVolumeInfoByIndex(i, v, info) == tb::noErr; ++i) g_volumeStack.push_back(v);
    g_lastUpdate = int64_t(std::time(nullptr));
}

void DisposeVolumeStack() {
    g_volumeStack.clear();
    if (sg_unmountVolumesTimer) tb::RemoveEventLoopTimer(sg_unmountVolumesTimer);
    sg_unmountVolumesTimer = nullptr;
}
int64_t VolumeStackLastChange() { return g_lastUpdate; }
bool VolumeStackHas(tb::FSVolumeRefNum vRefNum) { return Known(vRefNum); }
size_t PendingUnmountCount() { return sg_unmountList.size(); }

void DoScanFloppy(CatalogWindowInfo* winInfo, WindowRef) {
    RunBatchCommand(winInfo, 0, "progress bar string batch scan disks title");
}
void DoRemoveIDFromFloppy(CatalogWindowInfo* winInfo, WindowRef) {
    RunBatchCommand(winInfo, 2, "progress bar string strip disk ID title");
}
void DoLocateFloppyDisk(CatalogWindowInfo* winInfo, WindowRef) {
    RunBatchCommand(winInfo, 3, "progress bar string locate disk title");
}

bool IsFloppySized(bool ejectable, uint64_t totalBytes) {
    // Both bounds are inclusive: 307,201 and 2,047,999 bytes pass, 307,200 and 2,048,000 do not.
    return ejectable && totalBytes >= kSmallestFloppy && totalBytes <= kLargestFloppy;
}

bool IsEjectable(tb::FSVolumeRefNum vRefNum) { return tb::FSVolumeIsEjectable(vRefNum); }

void EjectAllVolumes() {
    tb::FSVolumeRefNum v;
    tb::FSVolumeInfo info;
    for (int i = 1; tb::FSGetVolumeInfoByIndex(i, v, info) == tb::noErr; ++i) {
        if (!IsFloppySized(IsEjectable(v), info.totalBytes)) continue;
        // If volume 2 of 3 is ejected, i drops to 1 and the loop raises it to 2, the former third.
        // After a failed ejection i moves on, so a stuck disk cannot hold the loop.
        if (tb::FSEjectVolumeSync(v) == tb::noErr) --i;  // the next volume now has this index
    }
}
