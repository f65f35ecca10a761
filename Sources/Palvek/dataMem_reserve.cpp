// The memory reserve and the scratch files: the two reserve blocks whose size
// tells how healthy memory is, spilling the largest item or ext area of any
// catalog to its window's scratch files and reading it back, the work buffers
// of long file operations and the block copy between files.
// Calls the Toolbox's blocks, forks and scratch folder, the alerts and the undo stack.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_internal.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/ScratchFiles.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

tb::Handle mainBuffer = nullptr;
tb::Handle emergencyBuffer = nullptr;
uint8_t gMemLow = 0;
uint8_t gOutOfRAM = 0;
int32_t scratchNumber = 0;

namespace {

constexpr int64_t kMainReserveSize = 1024000;
constexpr int64_t kEmergencyReserveSize = 10000;
constexpr int64_t kReserveStep = 10240;
constexpr int64_t kOutOfMemoryLimit = 25600;
constexpr int64_t kWorkBufferSize = 1024000;
constexpr int16_t kAlertScratchFile = 1;
constexpr int16_t kAlertNoReserve = 2;
constexpr int16_t kAlertMemoryLow = 17;
constexpr int16_t kAlertOutOfMemory = 19;

std::vector<CatalogWindowInfo*> sCatalogs;

// "Nothing can be moved" is remembered until something changes: a new
// candidate noted, or a block made or grown anywhere. The reserve check runs
// around every sizeable allocation, so with nothing to move it costs nothing.
uint64_t sCandidateEpoch = 1;
uint64_t sNothingAtEpoch = 0;
uint64_t sNothingAtAllocations = 0;

// The scratch file whose areas are being rearranged: a nested spill must not
// take space at its end while it is cut back.
tb::FSIORefNum sFileInMove = 0;

int64_t MainReserveSize() { return int64_t(tb::GetHandleSize(mainBuffer)); }

bool NothingToMoveKnown() {
    return sNothingAtEpoch == sCandidateEpoch && sNothingAtAllocations == tb::AllocationCount();
}

void RememberNothingToMove() {
    sNothingAtEpoch = sCandidateEpoch;
    sNothingAtAllocations = tb::AllocationCount();
}

}  // namespace

// ---------------------------------------------------------------------------
// The catalogs and their volumes' state

void AddCatalogToMemoryManager(CatalogWindowInfo* cInfo) {
    if (!cInfo || std::find(sCatalogs.begin(), sCatalogs.end(), cInfo) != sCatalogs.end()) return;
    sCatalogs.push_back(cInfo);
    NoteSpillCandidate();
}

void RemoveCatalogFromMemoryManager(CatalogWindowInfo* cInfo) {
    sCatalogs.erase(std::remove(sCatalogs.begin(), sCatalogs.end(), cInfo), sCatalogs.end());
}

void NoteSpillCandidate() { ++sCandidateEpoch; }

void SetVolumeBusy(VolumeHandle volume) {
    volume->busyCount += 1;
    volume->volumeState |= kVolBusy;
}

void ClearVolumeBusy(VolumeHandle volume) {
    if (volume->busyCount > 0) volume->busyCount -= 1;
    if (volume->busyCount > 0) return;
    volume->volumeState &= uint16_t(~kVolBusy);
    NoteSpillCandidate();
}

// ---------------------------------------------------------------------------
// Memory health

void AllocateBuffer() {
    // What no running process holds in the scratch folders was left by a run
    // that did not end cleanly.
    RemoveLeftoverScratchFiles();
    tb::DisposeHandle(mainBuffer);
    tb::DisposeHandle(emergencyBuffer);
    mainBuffer = emergencyBuffer = nullptr;
    mainBuffer = tb::NewHandleClear(size_t(kMainReserveSize));
    if (!mainBuffer || tb::FreeMem() < minFreeRAM) DeathAlert(kAlertNoReserve);
    emergencyBuffer = tb::NewHandleClear(size_t(kEmergencyReserveSize));
    if (!emergencyBuffer || tb::FreeMem() < minFreeRAM) DeathAlert(kAlertNoReserve);
}

void ReallocateBuffer() {
    if (mainBuffer) {
        bool mainReleased = false;
        while (!emergencyBuffer) {
            emergencyBuffer = tb::NewHandleClear(size_t(kEmergencyReserveSize));
            if (emergencyBuffer || MoveLargestVolumeToDisk()) continue;
            if (mainReleased) DeathAlert(kAlertNoReserve);
            tb::SetHandleSize(mainBuffer, 0);
            mainReleased = true;
        }
        const int64_t size = MainReserveSize();
        if (size == 0) tb::SetHandleSize(mainBuffer, size_t(kMainReserveSize));
        else if (size < kMainReserveSize && tb::FreeMem() - minFreeRAM > kMainReserveSize - size)
            tb::SetHandleSize(mainBuffer, size_t(kMainReserveSize));
    }
    // Before start-up has made the reserves, spilling alone keeps memory free.
    while (tb::FreeMem() < minFreeRAM) {
        if (MoveLargestVolumeToDisk()) continue;
        const int64_t size = MainReserveSize();
        if (!mainBuffer || size == 0 || size <= kOutOfMemoryLimit) break;
        tb::SetHandleSize(mainBuffer, size_t(size - kReserveStep));
    }
    CheckForLowMem();
}

void CheckForLowMem() {
    if (!mainBuffer || MainReserveSize() >= minFreeRAM || gMemLow) return;
    gMemLow = 1;
    Str255 text;
    UNumToString(tb::memFullErr, text);
    DStandardAlert(kAlertCaution, kAlertMemoryLow, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

uint8_t CheckForOutOfMem() {
    gOutOfRAM = 0;
    if (mainBuffer && MainReserveSize() <= kOutOfMemoryLimit) {
        ShowNoMoreRAMBox(kAlertOutOfMemory);
        gOutOfRAM = 1;
    }
    return gOutOfRAM;
}

bool IsMemoryLow() { return mainBuffer && MainReserveSize() < minFreeRAM; }

void TryToIncreaseFreeMemory() {
    while (tb::FreeMem() < minFreeRAM && MoveLargestVolumeToDisk()) {
    }
}

tb::Handle NewMemoryBuffer() {
    // The steps end at 10,240 bytes: a block of 0 bytes would pass for a
    // buffer and leave its user a window that holds nothing.
    for (int64_t size = kWorkBufferSize; size > 0; size -= kReserveStep) {
        if (tb::Handle buffer = tb::NewHandleClear(size_t(size))) {
            ReallocateBuffer();
            return buffer;
        }
        MoveLargestVolumeToDisk();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Spilling

bool MoveLargestVolumeToDisk() {
    if (NothingToMoveKnown()) return false;
    CatalogWindowInfo* bestInfo = nullptr;
    VolumeHandle best = nullptr;
    bool bestIsItems = false;
    uint64_t bestSize = 0;
    auto consider = [&](CatalogWindowInfo* c, VolumeHandle v, bool items, uint64_t size) {
        if (size > bestSize) {
            bestInfo = c;
            best = v;
            bestIsItems = items;
            bestSize = size;
        }
    };
    for (CatalogWindowInfo* c : sCatalogs) {
        if (c->windowType != catalogType) continue;
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
            if (v->volumeState & kVolBusy) continue;
            // An area is a candidate only when spilling it frees memory: a
            // volume of its root alone, or an empty ext area, would be
            // "moved" again and again without gaining a byte.
            const size_t items = tb::GetHandleSize(v->items);
            if (!(v->volumeState & kVolItemsSpilled) && items > kRecordSize) consider(c, v, true, kRootOffset + items);
            if (!(v->volumeState & kVolExtSpilled) && tb::GetHandleSize(v->extData) > 0)
                consider(c, v, false, tb::GetHandleSize(v->extData));
        }
    }
    const bool moved = best && (bestIsItems ? MoveVolumeToScratch(bestInfo, best) : MoveExtDataToScratch(bestInfo, best));
    if (!moved) RememberNothingToMove();
    return moved;
}

namespace {

// Writes an area from memory into its space in a scratch file: its old space
// when the length is unchanged, else new space at the end of the file. New
// space that a failed write took is given back, so failures never grow the
// file. False (the area stays in memory) on any error.
bool WriteAreaToScratch(tb::FSIORefNum refNum, const void* bytes, uint32_t length, int32_t& pos,
                        uint32_t& areaLength) {
    int32_t at = pos;
    uint64_t oldEnd = 0;
    const bool fresh = pos < 0 || areaLength != length;
    if (fresh) {
        if (tb::FSGetForkSize(refNum, oldEnd) != tb::noErr) return false;
        if (ReserveAtEndOfScratchFile(refNum, length, at) != tb::noErr) {
            tb::FSSetForkSize(refNum, oldEnd);
            return false;
        }
    }
    if (length > 0 && tb::FSWriteFork(refNum, uint64_t(at), bytes, length) != tb::noErr) {
        if (fresh) tb::FSSetForkSize(refNum, oldEnd);
        return false;
    }
    pos = at;
    areaLength = length;
    return true;
}

}  // namespace

bool MoveVolumeToScratch(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (!cInfo) return false;
    if (cInfo->scratchRefNum == 0 && NewTempFile(cInfo) != tb::noErr) return false;
    if (volume->volumeState & kVolItemsSpilled) return false;
    if (cInfo->scratchRefNum == sFileInMove) return false;
    SetVolumeBusy(volume);
    const uint32_t length = uint32_t(tb::GetHandleSize(volume->items));
    const bool written = WriteAreaToScratch(cInfo->scratchRefNum, volume->items->bytes, length, volume->scratchPos,
                                            volume->areaLength);
    if (written) {
        // The root stays in memory as well as in the file.
        tb::SetHandleSize(volume->items, kRecordSize);
        volume->volumeState |= kVolItemsSpilled;
    }
    ClearVolumeBusy(volume);
    return written;
}

bool MoveExtDataToScratch(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (!cInfo) return false;
    // Nothing to spill counts as done.
    if ((volume->volumeState & kVolExtSpilled) || !volume->extData) return true;
    if (cInfo->extScratchRefNum == 0 && NewExtTempFile(cInfo) != tb::noErr) return false;
    if (cInfo->extScratchRefNum == sFileInMove) return false;
    SetVolumeBusy(volume);
    const uint32_t length = uint32_t(tb::GetHandleSize(volume->extData));
    const bool written = WriteAreaToScratch(cInfo->extScratchRefNum, volume->extData->bytes, length,
                                            volume->extScratchPos, volume->extLength);
    if (written) {
        tb::DisposeHandle(volume->extData);
        volume->extData = nullptr;
        volume->volumeState |= kVolExtSpilled;
    }
    ClearVolumeBusy(volume);
    return written;
}

// ---------------------------------------------------------------------------
// Reading back

void MoveVolumeToMemory(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (!(volume->volumeState & kVolItemsSpilled)) return;
    SetVolumeBusy(volume);
    const size_t oldSize = tb::GetHandleSize(volume->items);
    ReallocateBuffer();
    OSErr err = tb::SetHandleSize(volume->items, volume->areaLength);
    ReallocateBuffer();
    if (err != tb::noErr || tb::GetHandleSize(volume->items) == oldSize) {
        tb::SetHandleSize(volume->items, oldSize);
    } else {
        size_t actual = 0;
        err = tb::FSReadFork(cInfo->scratchRefNum, uint64_t(volume->scratchPos), volume->items->bytes,
                             volume->areaLength, &actual);
        if (err == tb::noErr && actual == volume->areaLength) volume->volumeState &= uint16_t(~kVolItemsSpilled);
        else tb::SetHandleSize(volume->items, oldSize);
    }
    ClearVolumeBusy(volume);
}

void MoveExtDataToMemory(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (!(volume->volumeState & kVolExtSpilled)) return;
    SetVolumeBusy(volume);
    ReallocateBuffer();
    tb::Handle block = tb::NewHandleClear(volume->extLength);
    ReallocateBuffer();
    size_t actual = 0;
    if (block && tb::FSReadFork(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos), block->bytes,
                                volume->extLength, &actual) == tb::noErr &&
        actual == volume->extLength) {
        DeallocateEntry(volume->extData);
        volume->extData = block;
        volume->volumeState &= uint16_t(~kVolExtSpilled);
    } else {
        DeallocateEntry(block);
    }
    ClearVolumeBusy(volume);
}

void TryToFreeRAM(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (cInfo->scratchRefNum == 0 || !(volume->volumeState & kVolItemsSpilled)) return;
    MoveVolumeToMemory(cInfo, volume);
    MoveExtDataToMemory(cInfo, volume);
}

// ---------------------------------------------------------------------------
// Moving areas within a scratch file and copying between files

namespace {

// Copies `count` bytes through `buffer`, from the lowest position upwards:
// right for a destination beyond the source range and for one below the
// source within one file. Read or write errors are fatal. Without a work
// buffer the copy goes through a small one of its own: a move half done
// would lose the areas it shifts.
void CopyThroughBuffer(tb::Handle buffer, uint64_t sourcePos, tb::FSIORefNum sourceFile, uint64_t destPos,
                       tb::FSIORefNum destFile, uint64_t count) {
    uint8_t fallback[8192];
    const bool own = tb::GetHandleSize(buffer) > 16;
    uint8_t* bytes = own ? buffer->bytes : fallback;
    const uint64_t chunk = own ? tb::GetHandleSize(buffer) - 16 : sizeof fallback;
    while (count > 0) {
        if (count > chunk) StepLongOperation(kOSDontActivateProgressWindow);
        const size_t n = size_t(std::min(count, chunk));
        size_t actual = 0;
        if (tb::FSReadFork(sourceFile, sourcePos, bytes, n, &actual) != tb::noErr || actual != n)
            DeathAlert(kAlertScratchFile);
        if (tb::FSWriteFork(destFile, destPos, bytes, n) != tb::noErr) DeathAlert(kAlertScratchFile);
        sourcePos += n;
        destPos += n;
        count -= n;
    }
}

// The areas that lay above a range that moved away shift down by its length.
void ShiftAreasAbove(VolumeHandle first, VolumeHandle moved, int32_t VolumeHeader::*posField, int32_t pos,
                     int32_t length) {
    for (VolumeHandle other = first; other; other = other->nextVolume)
        if (other != moved && other->*posField > pos) other->*posField -= length;
}

// Moves one volume's range of a scratch file to the end of the file and closes
// the gap it leaves, so the file never holds holes between areas. Positions
// are compared as signed numbers: volumes without space (-1) never shift.
void MoveAreaToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume, tb::FSIORefNum refNum,
                         int32_t VolumeHeader::*posField, uint32_t VolumeHeader::*lengthField) {
    const int32_t pos = volume->*posField;
    if (pos < 0 || refNum == 0) return;
    uint64_t end = 0;
    if (tb::FSGetForkSize(refNum, end) != tb::noErr) DeathAlert(kAlertScratchFile);
    const uint64_t p = uint64_t(pos);
    const uint64_t length = volume->*lengthField;
    if (p + length >= end) return;  // it already ends the file
    // The buffer comes first: getting it may spill other areas, and none may
    // take space at the end of this file while its length is being used.
    tb::Handle buffer = NewMemoryBuffer();
    const tb::FSIORefNum outerMove = sFileInMove;
    sFileInMove = refNum;
    if (tb::FSGetForkSize(refNum, end) != tb::noErr) DeathAlert(kAlertScratchFile);
    if (ExtendScratchFile(refNum, end + length) != tb::noErr) DeathAlert(kAlertScratchFile);
    CopyThroughBuffer(buffer, p, refNum, end, refNum, length);
    CopyThroughBuffer(buffer, p + length, refNum, p, refNum, end - p);
    if (tb::FSSetForkSize(refNum, end) != tb::noErr) DeathAlert(kAlertScratchFile);
    sFileInMove = outerMove;
    tb::DisposeHandle(buffer);
    volume->*posField = int32_t(end - length);
    ShiftAreasAbove(cInfo->volumeListHead, volume, posField, pos, int32_t(length));
    // The undo window's files also hold the areas of the volumes on the undo stack.
    if (cInfo == gUndoWinInfo) ShiftAreasAbove(gUndoStack, volume, posField, pos, int32_t(length));
}

}  // namespace

void MoveVolumeToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    MoveAreaToEndOfFile(cInfo, volume, cInfo->scratchRefNum, &VolumeHeader::scratchPos, &VolumeHeader::areaLength);
}

void MoveExtDataToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    MoveAreaToEndOfFile(cInfo, volume, cInfo->extScratchRefNum, &VolumeHeader::extScratchPos,
                        &VolumeHeader::extLength);
}

void DiskBlockMove(uint64_t sourcePos, tb::FSIORefNum sourceFile, uint64_t destPos, tb::FSIORefNum destFile,
                   uint64_t count) {
    if (count == 0) return;
    tb::Handle buffer = NewMemoryBuffer();
    CopyThroughBuffer(buffer, sourcePos, sourceFile, destPos, destFile, count);
    tb::DisposeHandle(buffer);
}

// ---------------------------------------------------------------------------
// Scratch files

namespace {

// The volume the preferences chose for temporary data; none (the scratch
// files then live in the user's cache) when no such volume is mounted.
tb::FSVolumeRefNum TemporaryDataVolume() {
    const int16_t volume = GetTempFileVolVRefNum(gTemporaryDataVolumeCrDate, gTemporaryDataVolumeName);
    return volume == kCacheVolumeRefNum ? tb::FSVolumeRefNum(tb::kFSInvalidVolumeRefNum) : tb::FSVolumeRefNum(volume);
}

// The localized name format of `key` with the running number in place of "%ld".
bool NextScratchName(const char* key, std::string& name) {
    Str255 format;
    UGetLocalizedPString(key, format);
    if (format[0] == 0) return false;
    std::string text(reinterpret_cast<const char*>(format + 1), format[0]);
    const std::string number = std::to_string(scratchNumber++);
    const size_t at = text.find("%ld");
    if (at != std::string::npos) text.replace(at, 3, number);
    else text += number;
    if (text.size() > 255) text.resize(255);
    Str255 macName;
    macName[0] = uint8_t(text.size());
    std::memcpy(macName + 1, text.data(), text.size());
    name = tb::PStrToFileName(macName);
    return true;
}

}  // namespace

OSErr CreateScratchFile(const char* nameKey, tb::FSRef& fileRef, tb::FSIORefNum& refNum) {
    tb::FSRef folder;
    OSErr err = tb::FSFindScratchFolder(TemporaryDataVolume(), folder);
    if (err != tb::noErr) return err;
    for (;;) {
        std::string name;
        if (!NextScratchName(nameKey, name)) return tb::memFullErr;
        err = tb::FSCreateScratchFile(folder, name, fileRef, refNum);
        if (err != tb::dupFNErr) return err;
    }
}

OSErr DeleteScratchFile(tb::FSRef& fileRef, tb::FSIORefNum& refNum) {
    OSErr err = tb::noErr;
    if (refNum != 0) err = tb::FSCloseFork(refNum);
    refNum = 0;
    if (fileRef.IsValid()) {
        OSErr deleted = tb::FSDeleteObject(fileRef);
        if (err == tb::noErr) err = deleted;
    }
    fileRef = tb::FSRef();
    return err;
}

constexpr const char* kTempFileNameKey = "file name str temp file name";

OSErr NewTempFile(CatalogWindowInfo* cInfo) {
    return CreateScratchFile(kTempFileNameKey, cInfo->scratchFileRef, cInfo->scratchRefNum);
}

OSErr NewExtTempFile(CatalogWindowInfo* cInfo) {
    return CreateScratchFile(kTempFileNameKey, cInfo->extScratchFileRef, cInfo->extScratchRefNum);
}

OSErr DeleteTempFile(CatalogWindowInfo* cInfo) { return DeleteScratchFile(cInfo->scratchFileRef, cInfo->scratchRefNum); }

OSErr DeleteExtTempFile(CatalogWindowInfo* cInfo) {
    return DeleteScratchFile(cInfo->extScratchFileRef, cInfo->extScratchRefNum);
}

void RemoveLeftoverScratchFiles() { tb::FSRemoveLeftoverScratchFiles(TemporaryDataVolume()); }
