// Volume records and their item records: item access by value, item and volume
// names, creating and growing volume records, and the catalog's list of volumes.
// Calls the Toolbox's blocks and forks, the standard alerts and the scratch files.
#include "Sources/Palvek/dataMem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem_internal.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"

// Keeps the item records of each volume and hands them out as copies, from a memory block or, once
// a volume has spilled, from the window's scratch file. GetFileData and PutFileData hide that
// difference, and names, custom marks and list handling work through them. Allocation and growth
// try memory first and turn to the file when it runs short. Item offsets count from the start of
// the volume header, so the root lies at kRootOffset and file and block positions are found by
// subtracting that. A failed scratch read or write of a record ends in DeathAlert instead of an
// error result.
void DataMemAssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

// AllocateMoreMem asks this after growing a block, so that growth which succeeded but left too
// little memory can be undone. A missing main buffer does not count against it.
bool MemoryStaysHealthy() {
    if (tb::FreeMem() < minFreeRAM) return false;
    return !mainBuffer || int64_t(tb::GetHandleSize(mainBuffer)) >= minFreeRAM;
}

bool DataEqual(const DataPtr& a, const DataPtr& b) { return a.volume == b.volume && a.offset == b.offset; }

// Volume roots are containers too and are ruled out before the type lookup. A container whose type
// comes out as four blanks is no archive.
bool IsArchiveRecord(const FileDirInfo& r) {
    return (r.flags & kFDContainer) && r.archiveType != kVolumeRootType &&
           GetArchiveType(int16_t(r.archiveType)) != tb::FourCC("    ");
}

// Fields are copied one by one, so whatever else `to` holds stays its own. Both name arrays are
// copied whole, including bytes past the text.
void CopyStoredVolumeHeader(VolumeHeader& to, const VolumeHeader& from) {
    to.serial = from.serial;
    to.scanDate = from.scanDate;
    to.labelDate = from.labelDate;
    to.freeBytes = from.freeBytes;
    to.storedSize = from.storedSize;
    to.extStoredSize = from.extStoredSize;
    std::memcpy(to.labelTemplateName, from.labelTemplateName, sizeof from.labelTemplateName);
    to.labelCopies = from.labelCopies;
    std::memcpy(to.userVolumeName, from.userVolumeName, sizeof from.userVolumeName);
    to.volumeFlags = from.volumeFlags;
}

// The memory block of a spilled volume need hold no more than the root, so its size says nothing
// about the area; areaLength does.
uint32_t ItemAreaLength(VolumeHandle volume) {
    if (volume->volumeState & kVolItemsSpilled) return volume->areaLength;
    return uint32_t(tb::GetHandleSize(volume->items));
}

uint32_t VolumeRecordCount(VolumeHandle volume) {
    if (!volume) return 0;
    // The root is counted too: an area of 840 bytes holds 10 records.
    return ItemAreaLength(volume) / kRecordSize;
}

// ---------------------------------------------------------------------------
// Item access

// Every offset names a whole record inside the area: 136 + 84·k.
static void CheckItemOffset(uint32_t offset, uint32_t areaLength) {
    // This test comes first because the unsigned subtractions below would wrap for a smaller
    // offset. An area of 252 bytes accepts 136, 220 and 304; 388 would start past its last record.
    DM_ASSERT(offset >= kRootOffset);
    DM_ASSERT((offset - kRootOffset) % kRecordSize == 0);
    DM_ASSERT(uint64_t(offset - kRootOffset) + kRecordSize <= areaLength);
}

static uint64_t ScratchPosOf(VolumeHandle volume, uint32_t offset) {
    DM_ASSERT(volume->scratchPos >= 0);
    // The header is not part of the area in the file: with the area at 1000, the record at offset
    // 220 is found at 1084.
    return uint64_t(volume->scratchPos) + (offset - kRootOffset);
}

// The caller gets a copy, and changes to it are lost without PutFileData. The scratch file is read
// only for items of a spilled volume other than the root.
void GetFileData(const DataPtr& ptr, FileDirInfo& record, tb::FSIORefNum scratchRef) {
    VolumeHandle volume = ptr.volume;
    DM_ASSERT(volume != nullptr);
    if ((volume->volumeState & kVolItemsSpilled) && ptr.offset != kRootOffset) {
        CheckItemOffset(ptr.offset, volume->areaLength);
        size_t actual = 0;
        OSErr err = tb::FSReadFork(scratchRef, ScratchPosOf(volume, ptr.offset), &record, kRecordSize, &actual);
        // A short read counts as a failure, since the record would be only partly filled.
        if (err != tb::noErr || actual != kRecordSize) DeathAlert(1);
        return;
    }
    // The root of a spilled volume stays in memory and is read from there.
    CheckItemOffset(ptr.offset, uint32_t(tb::GetHandleSize(volume->items)));
    std::memcpy(&record, volume->items->bytes + (ptr.offset - kRootOffset), kRecordSize);
}

void PutFileData(const DataPtr& ptr, const FileDirInfo& record, tb::FSIORefNum scratchRef) {
    VolumeHandle volume = ptr.volume;
    DM_ASSERT(volume != nullptr);
    if (volume->volumeState & kVolItemsSpilled) {
        CheckItemOffset(ptr.offset, volume->areaLength);
        if (tb::FSWriteFork(scratchRef, ScratchPosOf(volume, ptr.offset), &record, kRecordSize) != tb::noErr)
            DeathAlert(1);
        if (ptr.offset != kRootOffset) return;
        // The root stays current in memory as well as in the scratch file.
    }
    // Volumes in memory and the root of a spilled one both arrive here, so the offset is checked
    // against the block itself.
    CheckItemOffset(ptr.offset, uint32_t(tb::GetHandleSize(volume->items)));
    std::memcpy(volume->items->bytes + (ptr.offset - kRootOffset), &record, kRecordSize);
}

// Marks the item in the caller's copy only, which the caller must store, but writes each ancestor
// back at once.
void UpdateCustomBits(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record) {
    record.flags |= kFDCustom;
    if (record.parent == 0 || ptr.offset == kRootOffset) return;
    // Walk up to the root; the bound keeps a damaged parent chain from looping.
    uint32_t steps = VolumeRecordCount(ptr.volume);
    DataPtr ancestor{ptr.volume, record.parent};
    // A chain without a loop can't have more ancestors than the volume has records, so the count
    // never cuts a sound chain short.
    while (steps-- > 0) {
        FileDirInfo parentRecord;
        GetFileData(ancestor, parentRecord, cInfo->scratchRefNum);
        parentRecord.flags |= kFDCustom;
        PutFileData(ancestor, parentRecord, cInfo->scratchRefNum);
        // The root is marked and stored before the walk stops at it.
        if (parentRecord.parent == 0 || ancestor.offset == kRootOffset) return;
        ancestor.offset = parentRecord.parent;
    }
}

// ---------------------------------------------------------------------------
// Names

static void CopyPString(unsigned char* dst, const unsigned char* src, size_t maxChars) {
    // `dst` needs room for maxChars + 1 bytes. Longer text is cut: a name of 40 characters with a
    // limit of 31 keeps its first 31.
    size_t len = std::min<size_t>(src[0], maxChars);
    dst[0] = uint8_t(len);
    std::memmove(dst + 1, src + 1, len);
}

// The whole text of a name kept in ext data as a length-prefixed string. An
// entry that is missing, blanked (first byte 0) or shorter than two bytes
// leaves the caller with the name stored in the record.
static bool GetLongNameExt(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, int16_t id,
                           Str255 name) {
    if (!cInfo) return false;
    Str255 buffer = {};
    // Goes in as the room in the buffer and is read afterwards as the length of the entry.
    int16_t length = int16_t(sizeof(Str255));
    if (!GetExtData(ptr, record, buffer, id, length, cInfo->extScratchRefNum)) return false;
    if (buffer[0] == 0 || length < 2) return false;
    // Never more characters than the entry holds.
    size_t held = std::min<size_t>(size_t(length), sizeof(Str255)) - 1;
    // An entry of 41 bytes whose first byte says 60 gives 40 characters, so unset buffer bytes
    // never get into the name.
    CopyPString(name, buffer, std::min<size_t>(buffer[0], held));
    return true;
}

static bool IsVolumeRoot(const FileDirInfo& record) { return record.archiveType == kVolumeRootType; }

OSErr GetItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name) {
    if (!IsVolumeRoot(record)) {
        // The record has room for 31 characters, so only a name that fills it may have been cut
        // and is worth looking up in the ext data.
        if (record.name[0] > 30 && cInfo && GetLongNameExt(cInfo, ptr, record, cInfo->nameExtID, name))
            return tb::noErr;
        CopyPString(name, record.name, 31);
        return tb::noErr;
    }
    // A nonzero result means the user gave the volume no name, and its real one is used.
    if (GetUserVolumeName(cInfo, ptr, record, name) != 0) GetRealVolumeName(cInfo, ptr, record, name);
    return tb::noErr;
}

OSErr GetItemShortName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name) {
    if (!IsVolumeRoot(record)) {
        CopyPString(name, record.name, 31);
        return tb::noErr;
    }
    if (GetUserVolumeName(cInfo, ptr, record, name) != 0) {
        OSErr err = GetRealVolumeName(cInfo, ptr, record, name);
        if (err != tb::noErr) return err;
    }
    // A user or real name from the ext data can be longer than this; lowering the length byte cuts
    // it in place.
    if (name[0] > 27) name[0] = 27;
    return tb::noErr;
}

// `name` may be null when the caller only wants to know whether there is a user name. A result of
// 1 means there is none or the item is not the root.
OSErr GetUserVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record,
                        unsigned char* name) {
    if (!ptr.volume || ptr.offset != kRootOffset) return 1;
    const VolumeHeader& header = *ptr.volume;
    if (header.userVolumeName[0] == 0) {
        if (name) name[0] = 0;
        return 1;
    }
    if (!name) return tb::noErr;
    if (header.userVolumeName[0] > 26 && cInfo && GetLongNameExt(cInfo, ptr, record, cInfo->userVolumeExtID, name))
        return tb::noErr;
    CopyPString(name, header.userVolumeName, 27);
    return tb::noErr;
}

OSErr GetRealVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name) {
    if (ptr.offset != kRootOffset || !IsVolumeRoot(record)) return 1;
    // Volume names are looked up from 27 characters on, not 31 as for other items.
    if (record.name[0] > 26 && cInfo && GetLongNameExt(cInfo, ptr, record, cInfo->nameExtID, name))
        return tb::noErr;
    CopyPString(name, record.name, 31);
    return tb::noErr;
}

bool GetUnicodeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, std::string& utf8) {
    // A negative id means there is no such kind of entry to look for. `utf8` is left unchanged
    // whenever the result is false.
    if (!cInfo || record.extOffset == kNoExtData || cInfo->unicodeNameExtID < 0) return false;
    char buffer[kMaxUnicodeNameBytes];
    int16_t length = int16_t(sizeof buffer);
    if (!GetExtData(ptr, record, buffer, cInfo->unicodeNameExtID, length, cInfo->extScratchRefNum)) return false;
    // Blanked (first byte 0), too short or too long for a name, or not UTF-8:
    // the Mac Roman name stands.
    if (length < 2 || size_t(length) > sizeof buffer || buffer[0] == 0) return false;
    if (!tb::IsUTF8(buffer, size_t(length))) return false;
    utf8.assign(buffer, size_t(length));
    return true;
}

std::string GetItemNameUTF8(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record) {
    std::string utf8;
    // A name the user gave a volume goes before the Unicode name, which is then not looked up.
    const bool userVolumeName = IsVolumeRoot(record) && GetUserVolumeName(cInfo, ptr, record, nullptr) == 0;
    if (!userVolumeName && GetUnicodeName(cInfo, ptr, record, utf8)) return utf8;
    Str255 name;
    GetItemName(cInfo, ptr, record, name);
    return tb::PStrToUTF8(name);
}

std::string GetItemFileName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record) {
    std::string utf8;
    const bool root = IsVolumeRoot(record);
    // Unlike GetItemNameUTF8, this passes over the user's volume name. Names of volumes are also
    // not run through the file name conversion.
    if (GetUnicodeName(cInfo, ptr, record, utf8)) return root ? utf8 : tb::UnicodeNameToFileName(utf8);
    Str255 name;
    if (!root) {
        GetItemName(cInfo, ptr, record, name);
        return tb::PStrToFileName(name);
    }
    // GetRealVolumeName refuses a record of root type that is not at the root offset; the name in
    // the record then serves, cut at 27.
    if (GetRealVolumeName(cInfo, ptr, record, name) != tb::noErr) CopyPString(name, record.name, 27);
    return tb::PStrToUTF8(name);
}

// ---------------------------------------------------------------------------
// Volume records

void DeallocateEntry(tb::Handle block) {
    if (block) tb::DisposeHandle(block);
}

// Frees the blocks before the record that holds their handles. The volume is not unlinked and its
// scratch file space is not given back, so a caller must not leave it in a list.
void DisposeVolume(VolumeHandle volume) {
    if (!volume) return;
    DeallocateEntry(volume->extData);
    DeallocateEntry(volume->items);
    delete volume;
}

static void InitNewVolume(VolumeHandle volume) {
    volume->volumeState = 0;
    volume->labelCopies = 1;
    volume->scratchPos = int32_t(kNoScratchPos);
    volume->extScratchPos = int32_t(kNoScratchPos);
}

OSErr ExtendScratchFile(tb::FSIORefNum refNum, uint64_t newEnd) {
    // Positions in the file are kept as int32_t, so it may not grow beyond what they can express.
    if (newEnd > uint64_t(INT32_MAX)) return tb::dskFulErr;
    // Space is allocated first, so the size is not set when the allocation fails.
    OSErr err = tb::FSAllocateFork(refNum, newEnd);
    if (err == tb::noErr) err = tb::FSSetForkSize(refNum, newEnd);
    return err;
}

OSErr ReserveAtEndOfScratchFile(tb::FSIORefNum refNum, uint32_t length, int32_t& pos) {
    uint64_t end = 0;
    OSErr err = tb::FSGetForkSize(refNum, end);
    if (err != tb::noErr) return err;
    err = ExtendScratchFile(refNum, end + length);
    if (err != tb::noErr) return err;
    // The old end is where the new area starts: 840 bytes added to a file of 1680 give position
    // 1680 and a new end of 2520. On failure `pos` is left alone.
    pos = int32_t(end);
    return tb::noErr;
}

// The volume record is made with its header and root in memory and the rest of
// its item area reserved at the end of the window's item scratch file.
static OSErr AllocateSpilledVolume(CatalogWindowInfo* cInfo, uint32_t length, VolumeHandle volume) {
    if (!cInfo) return tb::memFullErr;
    // The scratch file is made on first need; a reference number of 0 means there is none yet.
    if (cInfo->scratchRefNum == 0) {
        OSErr err = NewTempFile(cInfo);
        if (err != tb::noErr) return err;
    }
    const uint32_t areaLength = length - kRootOffset;
    OSErr err = ReserveAtEndOfScratchFile(cInfo->scratchRefNum, areaLength, volume->scratchPos);
    if (err != tb::noErr) return err;
    volume->areaLength = areaLength;
    // Set only once the area exists, because from here on records other than the root are looked
    // for in the file.
    volume->volumeState |= kVolItemsSpilled;
    return tb::noErr;
}

// Two results are successes: noErr for a volume wholly in memory and 1 for one that spilled. With
// any other result `volume` is null.
OSErr AllocateMem(CatalogWindowInfo* cInfo, uint32_t length, VolumeHandle& volume) {
    volume = nullptr;
    // The length covers the header and whole records, at least the root: three records need 136 +
    // 252 = 388.
    if (length < VolumeLengthForRecords(1) || (length - kRootOffset) % kRecordSize != 0) return tb::paramErr;
    auto* fresh = new VolumeRecord();
    InitNewVolume(fresh);
    fresh->items = tb::NewHandleClear(length - kRootOffset);
    if (fresh->items) {
        volume = fresh;
        return tb::noErr;
    }
    ReallocateBuffer();
    fresh->items = tb::NewHandleClear(kRecordSize);
    if (!fresh->items) {
        // The error is fetched before the delete, which could disturb it. There is no block to
        // free here, whereas the failure below needs DisposeVolume for the root's block.
        OSErr err = tb::MemError();
        delete fresh;
        return err != tb::noErr ? err : OSErr(tb::memFullErr);
    }
    OSErr err = AllocateSpilledVolume(cInfo, length, fresh);
    if (err != tb::noErr) {
        DisposeVolume(fresh);
        return err;
    }
    volume = fresh;
    return 1;
}

// Grows a spilled item area where it can only grow: at the end of the file.
static OSErr GrowSpilledItemArea(CatalogWindowInfo* cInfo, uint32_t bytes, VolumeHandle volume) {
    MoveVolumeToEndOfFile(cInfo, volume);
    // The area must end the file before it grows, or it would run into the records of the volume
    // behind it. The position is read after the move, which may have changed it.
    OSErr err = ExtendScratchFile(cInfo->scratchRefNum, uint64_t(volume->scratchPos) + volume->areaLength + bytes);
    if (err != tb::noErr) return err;
    volume->areaLength += bytes;
    return tb::noErr;
}

OSErr AllocateMoreMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume) {
    DM_ASSERT(volume != nullptr);
    if (n == 0) return tb::noErr;
    // Checked in 64 bits, since the 32-bit product below could wrap for a large `n`.
    if (uint64_t(n) * kRecordSize + ItemAreaLength(volume) > uint64_t(INT32_MAX)) return tb::memFullErr;
    const uint32_t bytes = n * kRecordSize;
    if (!(volume->volumeState & kVolItemsSpilled)) {
        const size_t oldSize = tb::GetHandleSize(volume->items);
        if (tb::FreeMem() > minFreeRAM) {
            OSErr err = tb::SetHandleSize(volume->items, oldSize + bytes);
            if (err == tb::noErr && tb::GetHandleSize(volume->items) != oldSize && MemoryStaysHealthy())
                return tb::noErr;
            // Reached when the growth failed and also when it worked but left memory too low;
            // either way the block gets its old size back before the volume moves to the file.
            tb::SetHandleSize(volume->items, oldSize);
        }
        if (!MoveVolumeToScratch(cInfo, volume)) return tb::memFullErr;
    }
    return GrowSpilledItemArea(cInfo, bytes, volume);
}

OSErr DeallocateUnusedMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume) {
    DM_ASSERT(volume != nullptr);
    if (n == 0) return tb::noErr;
    // The root always stays.
    if (uint64_t(n) * kRecordSize >= ItemAreaLength(volume)) return tb::paramErr;
    // At this point `n` is below the number of records, so the product can't wrap: with 10 records
    // at most 9 can go.
    const uint32_t bytes = n * kRecordSize;
    if (!(volume->volumeState & kVolItemsSpilled))
        return tb::SetHandleSize(volume->items, tb::GetHandleSize(volume->items) - bytes);
    uint64_t end = 0;
    OSErr err = tb::FSGetForkSize(cInfo->scratchRefNum, end);
    if (err != tb::noErr) return err;
    // The file shrinks only when the area ends it; otherwise the slots stay as
    // unused bytes inside the file, so no other volume's area is cut.
    if (uint64_t(volume->scratchPos) + volume->areaLength == end) {
        err = tb::FSSetForkSize(cInfo->scratchRefNum, end - bytes);
        if (err != tb::noErr) return err;
    }
    // Changed last, so an error from the file leaves the volume as it was. The records lost are
    // those at the end of the area.
    volume->areaLength -= bytes;
    return tb::noErr;
}

void DeallocateMem(CatalogWindowInfo* cInfo) {
    VolumeHandle volume = cInfo->volumeListHead;
    while (volume) {
        // Read before the volume is freed, as the link goes with it.
        VolumeHandle next = volume->nextVolume;
        DisposeVolume(volume);
        volume = next;
    }
    cInfo->volumeListHead = cInfo->volumeListTail = nullptr;
    cInfo->volumeCount = 0;
    cInfo->totalFiles = 0;
    cInfo->totalArchives = 0;
}

// ---------------------------------------------------------------------------
// The catalog's list of volumes

uint32_t GetNextSerialNumber(CatalogWindowInfo* cInfo) {
    std::vector<uint32_t> used;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) used.push_back(v->serial);
    std::sort(used.begin(), used.end());
    // Serial numbers start at 1: a stored starting serial of 0 (or one that
    // reads as negative) counts as 1.
    int32_t start = int16_t(cInfo->startingSerial);
    uint32_t candidate = start < 1 ? 1 : uint32_t(start);
    // Finds the lowest free number from the start on: with a start of 3 and 1, 3, 4 and 7 in use,
    // it steps to 5 and stops at 7. Lower numbers and repeats match nothing and are passed over.
    for (uint32_t serial : used) {
        if (serial == candidate) ++candidate;
        else if (serial > candidate) break;
    }
    return candidate;
}

// The result says whether the new volume still exists and may be listed; after 0 it has been freed
// and must not be touched. `continueFlag` says separately whether to go on with further volumes.
uint8_t HandleIdenticalSerials(CatalogWindowInfo* cInfo, VolumeHandle listedVolume, VolumeHandle newVolume,
                               uint8_t& continueFlag) {
    Str255 newName, listedName, serialText;
    FileDirInfo root;
    DataPtr newRoot{newVolume, kRootOffset};
    DataPtr listedRoot{listedVolume, kRootOffset};
    GetFileData(newRoot, root, cInfo->scratchRefNum);
    GetItemName(cInfo, newRoot, root, newName);
    // The one record is used for both roots, so the new volume's name had to be made before this
    // read.
    GetFileData(listedRoot, root, cInfo->scratchRefNum);
    GetItemName(cInfo, listedRoot, root, listedName);
    UNumToString(int64_t(newVolume->serial), serialText);

    int16_t item = 0;
    DStandardAlert(kAlertNote, 60, newName, listedName, serialText, nullptr, kAlertDefault1Cancel2, &item);
    switch (item) {
    case 1:  // give the new disk a serial of its own
        // The new volume is not in the list yet, so the number found is free among all listed
        // ones.
        newVolume->serial = GetNextSerialNumber(cInfo);
        continueFlag = 1;
        return 1;
    case 2:  // drop it and stop
        DisposeVolume(newVolume);
        continueFlag = 0;
        return 0;
    case 3:  // drop it and go on with the next one
        DisposeVolume(newVolume);
        continueFlag = 1;
        return 0;
    default:  // keep both with the same serial
        continueFlag = 1;
        return 1;
    }
}

// Links the volume after the last listed volume that sorts before it, so a new
// volume lands before those it sorts equal to. Without a comparator (no sort
// order set yet) it goes last.
static void LinkVolumeInOrder(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    VolumeHandle after = nullptr;
    if (cInfo->volumeCompare) {
        for (VolumeHandle listed = cInfo->volumeListHead; listed; listed = listed->nextVolume)
            if (cInfo->volumeCompare(cInfo, listed, volume) < 0) after = listed;
    } else {
        after = cInfo->volumeListTail;
    }
    // Without a predecessor the volume goes to the front, before the old head. In an empty list
    // both neighbours are null and it becomes head and tail.
    VolumeHandle before = after ? after->nextVolume : cInfo->volumeListHead;
    volume->prevVolume = after;
    volume->nextVolume = before;
    if (after) after->nextVolume = volume;
    else cInfo->volumeListHead = volume;
    if (before) before->prevVolume = volume;
    else cInfo->volumeListTail = volume;
}

// The result says whether to go on, not whether the volume was listed: dropping it and continuing
// also gives 1, with the volume already freed.
uint8_t InsertDiskIntoList(CatalogWindowInfo* cInfo, VolumeHandle volume, bool checkSerials) {
    // A volume enters a catalog closed, unselected and off the label list.
    DataPtr root{volume, kRootOffset};
    FileDirInfo rootRecord;
    GetFileData(root, rootRecord, cInfo->scratchRefNum);
    // These bits are in the root record and need the write below, while the label flag belongs to
    // the volume itself.
    rootRecord.flags &= uint16_t(~(kFDExpanded | kFDSelected));
    volume->volumeFlags &= ~kOnLabelListFlag;
    PutFileData(root, rootRecord, cInfo->scratchRefNum);
    volume->volumeState |= kVolJustAdded;

    if (!cInfo->volumeListHead) {
        volume->nextVolume = volume->prevVolume = nullptr;
        cInfo->volumeListHead = cInfo->volumeListTail = volume;
    } else {
        if (checkSerials) {
            for (VolumeHandle listed = cInfo->volumeListHead; listed; listed = listed->nextVolume) {
                // Each listed volume with the same serial is asked about in turn. After a new
                // serial has been given, the rest of the walk finds no match.
                if (listed->serial != volume->serial) continue;
                uint8_t continueFlag = 1;
                if (!HandleIdenticalSerials(cInfo, listed, volume, continueFlag)) return continueFlag;
            }
        }
        LinkVolumeInOrder(cInfo, volume);
    }
    // The totals grow only once the volume is linked, so one dropped over its serial is never
    // counted.
    cInfo->volumeCount += 1;
    cInfo->totalFiles += volume->fileCount;
    cInfo->totalArchives += volume->archiveCount;
    NoteSpillCandidate();
    return 1;
}
