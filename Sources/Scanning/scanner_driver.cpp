// ScanDrive: recognise the volume, decide between a new disk, an update and
// nothing, prepare the volume record, run the walk, then either link the new
// volume in (the old copy waiting on the undo stack) or back the scan out.
#include "Sources/Scanning/scanner_driver.h"

#include <cstring>
#include <vector>

#include "Sources/Drawing/display_levels.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/updater.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

uint16_t scannerMode = kScannerNewDisk;
uint8_t scanAnyway = 0;
tb::FSVolumeRefNum g_scannedVRefNum = tb::kFSInvalidVolumeRefNum;
uint8_t bkgndScannerActivated = 0;
uint8_t g_batchScanning = 0;

namespace {

constexpr int16_t kAlertOutOfMemory = 20;
constexpr int16_t kAlertScanError = 21;
constexpr int16_t kAlertFolderTooDeep = 71;
constexpr int16_t kAlertAlreadyCatalogued = 63;
constexpr uint32_t kNewVolumeStoredSize = 98;
constexpr uint16_t kGrowthForServers = 2000;
constexpr uint16_t kGrowthForDisks = 200;
constexpr int16_t kMaxCarriedNote = 250;
constexpr int16_t kMaxCarriedComment = 255;
constexpr uint8_t kHeaderUserNameLength = 27;
// The largest volume record the driver sizes ahead; larger volumes grow as they are walked.
constexpr uint64_t kMaxPresizedLength = 0x7FFFFFFF;

// What a scan carries from the old copy of a disk to the new one.
struct CarriedData {
    uint32_t serial = 0;
    uint32_t oldScanDate = 0;
    uint8_t note[kMaxCarriedNote] = {};
    int16_t noteLength = 0;
    uint8_t comment[kMaxCarriedComment] = {};
    int16_t commentLength = 0;
    Str255 userVolumeName = {};
    Str31 labelTemplateName = {};
    uint16_t labelCopies = 1;
    bool onLabelList = false;
    bool oldOnLabelList = false;
    bool updating = false;
    VolumeHandle oldVolume = nullptr;
    DataPtr oldRoot;
    FileDirInfo oldRootRecord = {};
};

// An update asked for through the update-without-asking option carries the
// disk's label settings over too; one decided in alert 63 or on mount starts
// them afresh, as for a new disk.
enum class ScanChoice { kNothing, kNewDisk, kUpdate, kUpdateWithLabels };

// Stop alert 21 with the error number.
void ShowScanError(OSErr err) {
    Str255 text;
    UNumToString(err, text);
    DStandardAlert(kAlertStop, kAlertScanError, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

// Alert 71, once a scan is done: a folder lay so deep that a catalog cannot
// hold what is inside it, so it was catalogued empty.
void ReportFolderTooDeep() {
    Str255 depth;
    UNumToString(kDeepestFolderLevel, depth);
    DStandardAlert(kAlertNote, kAlertFolderTooDeep, gTooDeepFolder, depth, nullptr, nullptr, kAlertDefault1, nullptr);
}

// A clean scan state: no error, empty write-behind buffers, a new disk.
void ResetScanState(tb::FSVolumeRefNum vRefNum) {
    ReallocateBuffer();
    g_scannedVRefNum = vRefNum;
    tb::DisposeHandle(scanBuffer);
    scanBuffer = nullptr;
    sbStartOff = sbEndOff = sbBufferInUse = 0;
    tb::DisposeHandle(extBuffer);
    extBuffer = nullptr;
    ebStartOff = ebBufferInUse = 0;
    scannerMode = kScannerNewDisk;
    scanningError = 0;
    diskScanAborted = 0;
    gTooDeepFolder[0] = 0;
}

ScanChoice WhenNotMatched(bool userStop, bool scanNew) {
    if (userStop) return ScanChoice::kNothing;
    if (scanNew) return ScanChoice::kNewDisk;
    return scanAnyway ? ScanChoice::kNewDisk : ScanChoice::kNothing;
}

ScanChoice WhenUnchanged() { return scanAnyway ? ScanChoice::kNewDisk : ScanChoice::kNothing; }

// Alert 63: the disk is catalogued already. 1 update, 3 add as a new disk.
ScanChoice AskAlreadyCatalogued(const unsigned char* volumeName, VolumeHandle matched) {
    Str31 shortName;
    tb::PStrCopy(shortName, volumeName, sizeof(shortName));
    Str255 serial;
    UNumToString(matched->serial, serial);
    int16_t item = 0;
    DStandardAlert(kAlertNote, kAlertAlreadyCatalogued, shortName, serial, nullptr, nullptr, kAlertDefault1Cancel2,
                   &item);
    if (item == 1) return ScanChoice::kUpdate;
    if (item == 3) return ScanChoice::kNewDisk;
    return ScanChoice::kNothing;
}

// Recognition decides: new disk, update or nothing.
ScanChoice DecideScan(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, const tb::FSVolumeInfo& info,
                      const unsigned char* volumeName, bool scanNew, bool quiet, VolumeHandle& matched) {
    const bool automatic = bkgndScannerActivated && !g_batchScanning;
    bool confirmed = false, userStop = false;

    if ((gScanFlags & kScanUpdateWithoutAsking) && !automatic) {
        const bool ask = !quiet;
        if (!CheckForMatchingVolume(winInfo, vRefNum, info, volumeName, matched, ask, confirmed, userStop))
            return WhenNotMatched(userStop, scanNew);
        bool updateConfirmed = false;
        if (!CheckIfDiskNeedsUpdating(winInfo, volumeName, info, matched, ask, updateConfirmed)) return WhenUnchanged();
        return ScanChoice::kUpdateWithLabels;
    }

    const bool ask = !automatic;
    if (!CheckForMatchingVolume(winInfo, vRefNum, info, volumeName, matched, ask, confirmed, userStop))
        return WhenNotMatched(userStop, scanNew);
    bool updateConfirmed = false;
    if (!CheckIfDiskNeedsUpdating(winInfo, volumeName, info, matched, ask, updateConfirmed)) return WhenUnchanged();
    if (!updateConfirmed && !automatic) return AskAlreadyCatalogued(volumeName, matched);
    if (!bkgndScannerActivated) return ScanChoice::kUpdate;
    // In a batch scan the user confirmed this update in alert 64 just now.
    if (g_batchScanning) return ScanChoice::kUpdate;
    const uint32_t option = gInBackground ? kScanAutoKnownInBackground : kScanAutoKnownInFront;
    return (gScanFlags & option) ? ScanChoice::kUpdate : ScanChoice::kNothing;
}

// Takes what the update keeps from the catalogued disk, then parks the old
// copy on the undo stack.
void TakeOldDisk(CatalogWindowInfo* winInfo, VolumeHandle matched, bool withLabels, CarriedData& carried) {
    carried.updating = true;
    carried.oldVolume = matched;
    carried.oldRoot = DataPtr{matched, kRootOffset};
    GetFileData(carried.oldRoot, carried.oldRootRecord, winInfo->scratchRefNum);
    const FileDirInfo& root = carried.oldRootRecord;
    carried.serial = matched->serial;
    carried.oldScanDate = matched->scanDate;

    int16_t length = kMaxCarriedNote;
    if (GetExtData(carried.oldRoot, root, carried.note, winInfo->noteExtID, length, winInfo->extScratchRefNum))
        carried.noteLength = length < kMaxCarriedNote ? length : kMaxCarriedNote;
    length = kMaxCarriedComment;
    if (GetExtData(carried.oldRoot, root, carried.comment, winInfo->commentExtID, length, winInfo->extScratchRefNum))
        carried.commentLength = length < kMaxCarriedComment ? length : kMaxCarriedComment;
    GetUserVolumeName(winInfo, carried.oldRoot, root, carried.userVolumeName);

    if (withLabels) {
        tb::PStrCopy(carried.labelTemplateName, matched->labelTemplateName, sizeof(carried.labelTemplateName));
        carried.labelCopies = matched->labelCopies;
        carried.onLabelList = (matched->volumeFlags & kOnLabelListFlag) != 0;
    }
    // Put back after a stopped update, the old copy returns to the label list.
    carried.oldOnLabelList = (matched->volumeFlags & kOnLabelListFlag) != 0;

    // Whatever started the scan, the search report's rows may point into the old copy.
    DisposeLinkedSearchWindow(winInfo->window);
    RemoveVolumeFromList(winInfo, matched);
    scannerMode = kScannerUpdate;
}

// The new volume record, sized from the volume's item count.
OSErr PrepareVolumeRecord(CatalogWindowInfo* winInfo) {
    memoryAllocated = 0;
    totalFiles = 1;
    ReallocateBuffer();
    memoryAllocated = filesOnDisk + 1;
    allocationSize = filesOnDisk == 0 ? kGrowthForServers : kGrowthForDisks;
    uint64_t length = uint64_t(filesOnDisk) * kRecordSize + kFirstItemOffset;
    if (length > kMaxPresizedLength) {
        memoryAllocated = uint32_t((kMaxPresizedLength - kRootOffset) / kRecordSize);
        length = VolumeLengthForRecords(memoryAllocated);
    }
    currentData = nullptr;
    OSErr err = AllocateMem(winInfo, uint32_t(length), currentData);
    if ((err != tb::noErr && err != 1) || !currentData) {
        if (err == tb::noErr || err == 1) err = tb::memFullErr;
        currentData = nullptr;
        MemoryError(kAlertOutOfMemory, err);
        HandleScanError(err);
        return err;
    }
    markSpec = DataPtr{currentData, kRootOffset};
    if (filesOnDisk == 0) {
        err = AllocateMoreMem(winInfo, allocationSize, currentData);
        if (err != tb::noErr) {
            MemoryError(kAlertOutOfMemory, err);
            scanningError = err;
            diskScanAborted = 1;
        } else {
            memoryAllocated += allocationSize;
        }
    }
    return tb::noErr;
}

// The header of the new volume.
void SetUpNewHeader(const CarriedData& carried, uint32_t scanDate) {
    currentData->extData = nullptr;
    currentData->extScratchPos = int32_t(kNoScratchPos);
    currentData->extLength = 0;
    currentData->storedSize = kNewVolumeStoredSize;
    currentData->extStoredSize = 0;
    currentData->scanDate = scanDate;
    currentData->serial = carried.serial;
    tb::PStrCopy(currentData->labelTemplateName, defaultLabelTemplate, sizeof(currentData->labelTemplateName));
    sizeOfData = kRecordSize;
}

// Appends one extension entry to the new root through the scan buffers.
void AddRootExtData(CatalogWindowInfo* winInfo, const void* data, uint16_t length, int16_t id) {
    FileDirInfo root;
    GetFileDataFromScanBuffer(winInfo, currentData, kRootOffset, root);
    int64_t block = PutExtDataInScanBuffer(winInfo, currentData, root.extOffset, data, length, id);
    if (block < 0) return;
    root.extOffset = uint32_t(block);
    PutFileDataInScanBuffer(winInfo, currentData, kRootOffset, root, true);
}

// The old disk's own data goes to the new root.
void RestoreRootData(CatalogWindowInfo* winInfo, const CarriedData& carried) {
    if (carried.noteLength > 0) AddRootExtData(winInfo, carried.note, uint16_t(carried.noteLength), winInfo->noteExtID);
    if (!carried.updating) return;
    if (carried.commentLength > 0)
        AddRootExtData(winInfo, carried.comment, uint16_t(carried.commentLength), winInfo->commentExtID);
    const unsigned char* name = carried.userVolumeName;
    tb::PStrCopy(currentData->userVolumeName, name, sizeof(currentData->userVolumeName));
    if (name[0] > kHeaderUserNameLength) AddRootExtData(winInfo, name, uint16_t(name[0] + 1), winInfo->userVolumeExtID);
}

// Archives and the folders inside them leave the walk never sorted, as every
// other container does, so the window's sort reaches them.
void MarkContainersNeverSorted(CatalogWindowInfo* winInfo) {
    if (howManyArchives == 0) return;
    for (uint32_t i = 1; i < totalFiles; ++i) {
        const uint32_t offset = kRootOffset + i * kRecordSize;
        FileDirInfo record;
        GetFileDataFromScanBuffer(winInfo, currentData, offset, record);
        if (!(record.flags & kFDContainer) || record.sortKey == kNeverSorted) continue;
        record.sortKey = kNeverSorted;
        PutFileDataInScanBuffer(winInfo, currentData, offset, record, true);
    }
}

void CutAreaAtEnd(CatalogWindowInfo* winInfo, tb::FSIORefNum refNum, int32_t pos, bool items) {
    if (pos == int32_t(kNoScratchPos)) return;
    if (items) MoveVolumeToEndOfFile(winInfo, currentData);
    else MoveExtDataToEndOfFile(winInfo, currentData);
    pos = items ? currentData->scratchPos : currentData->extScratchPos;
    if (tb::FSSetForkSize(refNum, uint64_t(pos)) != tb::noErr) DeathAlert(1);
}

// The old copy of an updated disk goes back into the list as it was.
void PutOldDiskBack(CatalogWindowInfo* winInfo, const CarriedData& carried) {
    VolumeHandle old = PopUndoStack();
    if (!old) return;
    InsertDiskIntoList(winInfo, old, false);
    // Nothing is left to undo, so the disk does not count as just added.
    old->volumeState &= ~kVolJustAdded;
    DataPtr root{old, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, winInfo->scratchRefNum);
    record.flags &= uint16_t(~kFDDeleted);
    PutFileData(root, record, winInfo->scratchRefNum);
    if (carried.oldOnLabelList) {
        bool wholeRedraw = false;
        if (LRAddSpecToList(winInfo, &root, &wholeRedraw, true)) old->volumeFlags |= kOnLabelListFlag;
    }
}

// A stopped scan leaves the catalog as it was before.
OSErr BackOutScan(CatalogWindowInfo* winInfo, const CarriedData& carried) {
    if (currentData) {
        if (currentData->volumeState & kVolItemsSpilled)
            CutAreaAtEnd(winInfo, winInfo->scratchRefNum, currentData->scratchPos, true);
        if (currentData->volumeState & kVolExtSpilled)
            CutAreaAtEnd(winInfo, winInfo->extScratchRefNum, currentData->extScratchPos, false);
        DisposeVolume(currentData);
        currentData = nullptr;
    }
    if (carried.updating) PutOldDiskBack(winInfo, carried);
    ReallocateBuffer();
    ClearUndoStack();
    // A volume that went away during the walk (-35) is reported too: the scan
    // was abandoned, not finished.
    if (scanningError != 0) ShowScanError(scanningError);
    return scanningError;
}

// The finished scan joins the catalog and becomes its undoable operation.
void FinishScan(CatalogWindowInfo* winInfo, WindowRef window, const CarriedData& carried) {
    if (carried.labelTemplateName[0] != 0)
        tb::PStrCopy(currentData->labelTemplateName, carried.labelTemplateName, sizeof(currentData->labelTemplateName));
    currentData->labelCopies = carried.labelCopies;
    if (carried.onLabelList) {
        DataPtr root{currentData, kRootOffset};
        bool wholeRedraw = false;
        if (LRAddSpecToList(winInfo, &root, &wholeRedraw, true)) currentData->volumeFlags |= kOnLabelListFlag;
    }
    currentData->fileCount = howManyFiles;
    currentData->archiveCount = howManyArchives;
    winInfo->totalFiles += howManyFiles;
    winInfo->totalArchives += howManyArchives;
    if (!carried.updating) winInfo->lineCount += 1;
    winInfo->savedState = 0;
    gUndoMode = kUndoRescan;
    gUndoWinInfo = winInfo;
    gUndoWindow = window;
    ReallocateBuffer();
}

}  // namespace

void HandleScanError(OSErr err) {
    if (err != tb::nsvErr) ShowScanError(err);
}

OSErr ScanDrive(CatalogWindowInfo* winInfo, WindowRef window, tb::FSVolumeRefNum vRefNum, bool scanNew, bool quiet) {
    CarriedData carried;
    ResetScanState(vRefNum);

    tb::FSVolumeInfo info;
    if (OSErr err = tb::FSGetVolumeInfo(vRefNum, info); err != tb::noErr) return err;
    Str255 volumeName;
    tb::UTF8ToPStr(info.name, volumeName, sizeof(volumeName));
    scanAnyway = 0;

    carried.serial = GetNextSerialNumber(winInfo);
    VolumeHandle matched = nullptr;
    ScanChoice choice = DecideScan(winInfo, vRefNum, info, volumeName, scanNew, quiet, matched);
    if (choice == ScanChoice::kNothing) return tb::noErr;

    // The scan becomes the catalog's undoable operation: the last one ends here.
    ClearUndoStack();
    // A level of the disk being rescanned would point into its old copy.
    DisplayAllDisks(winInfo, window);
    ForgetJustAdded(winInfo);
    if (choice == ScanChoice::kUpdate || choice == ScanChoice::kUpdateWithLabels)
        TakeOldDisk(winInfo, matched, choice == ScanChoice::kUpdateWithLabels, carried);

    filesScanned = howManyFiles = howManyArchives = 0;
    filesOnDisk = info.fileCount + info.folderCount;
    struct ScanningDisk {
        ScanningDisk() { DiskScanStarts(); }
        ~ScanningDisk() { DiskScanEnds(); }
    } scanning;
    SetupScanProgressWindow();  // draws the disk's name and sets the bar

    if (OSErr err = PrepareVolumeRecord(winInfo); err != tb::noErr) {
        // The catalog stays as it was: an updated disk's old copy goes back.
        if (carried.updating) PutOldDiskBack(winInfo, carried);
        ClearUndoStack();
        return err;
    }
    const uint32_t scanDate = UGetDateTime();
    SetUpNewHeader(carried, scanDate);

    if (!diskScanAborted) {
        uint32_t childCount = 0;
        uint64_t totalSize = 0;
        bool customBelow = false;
        uint32_t count = ScanDirectory(winInfo, window, info.root, 1, carried.updating, carried.oldRoot,
                                       carried.oldRootRecord, childCount, totalSize, customBelow);
        FillVolInfo(winInfo, window, vRefNum, childCount, count, customBelow,
                    carried.updating ? int32_t(carried.oldRootRecord.diskType) : -1);
    }

    const uint32_t unused = memoryAllocated > totalFiles ? memoryAllocated - totalFiles : 0;
    if (DeallocateUnusedMem(winInfo, unused, currentData) != tb::noErr) DeathAlert(1);
    memoryAllocated = totalFiles;
    if (!diskScanAborted) {
        RestoreRootData(winInfo, carried);
        MarkContainersNeverSorted(winInfo);
    }
    FlushScanBuffers(winInfo);
    if (diskScanAborted) return BackOutScan(winInfo, carried);

    // Linked in only once every record is in place, so that a failure above
    // never has to take a listed volume out again.
    InsertDiskIntoList(winInfo, currentData, false);
    InstallIdentFile(winInfo, vRefNum, scanDate, carried.oldScanDate, carried.serial);
    FinishScan(winInfo, window, carried);
    currentData = nullptr;
    if (gTooDeepFolder[0] != 0) ReportFolderTooDeep();
    return tb::noErr;
}

namespace {

bool IsListed(CatalogWindowInfo* winInfo, VolumeHandle volume) {
    for (VolumeHandle v = winInfo->volumeListHead; v; v = v->nextVolume)
        if (v == volume) return true;
    return false;
}

}  // namespace

void UpdateVolumeInCatalog(CatalogWindowInfo* winInfo, WindowRef window) {
    const uint32_t savedFlags = gScanFlags;
    gScanFlags |= kScanUpdateWithoutAsking;
    // The selected disks are those whose roots carry kFDSelected. They are
    // gathered first: a scan takes the copy it updates out of the list, and
    // that may be another selected disk than the one asked for.
    std::vector<VolumeHandle> selected;
    for (VolumeHandle v = winInfo->volumeListHead; v; v = v->nextVolume) {
        FileDirInfo record;
        GetFileData(DataPtr{v, kRootOffset}, record, winInfo->scratchRefNum);
        if (record.flags & kFDSelected) selected.push_back(v);
    }
    for (VolumeHandle v : selected) {
        if (!IsListed(winInfo, v)) continue;
        tb::FSRef volumeRoot;
        uint8_t cancelAll = 0;
        if (!GetFSpec(winInfo, window, v, kRootOffset, volumeRoot, cancelAll)) {
            if (cancelAll) break;
            continue;
        }
        ScanDrive(winInfo, window, volumeRoot.volume, true, false);
        winInfo->rebuildPane1 = winInfo->rebuildPane2 = winInfo->recountSelection = 1;
    }
    winInfo->needsSetUpList = 1;
    gScanFlags = savedFlags;
    CloseScanProgressWindow();
}
