// The volume walk: folders are read one entry at a time, excluded entries
// skipped, and each included entry written as the next 84-byte record, so a
// container's subtree follows it at once. Also the volume root record.
#include "Sources/Scanning/scanner.h"

#include <cstring>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DiskTypes/diskTypes.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/archiveScanner.h"
#include "Sources/Scanning/updater_customList.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

using tb::FSCatalogEntry;
using tb::FSCatalogInfo;
using tb::FSRef;
using tb::FourCC;
using tb::noErr;

VolumeHandle currentData = nullptr;
DataPtr markSpec;
uint32_t sizeOfData = kRecordSize;
uint32_t totalFiles = 1;
uint32_t memoryAllocated = 0;
uint16_t allocationSize = 200;
uint32_t filesOnDisk = 0;
uint32_t filesScanned = 0;
uint32_t howManyFiles = 0;
uint32_t howManyArchives = 0;
uint8_t diskScanAborted = 0;
int16_t scanningError = 0;
Str255 gTooDeepFolder = {};

tb::Handle scanBuffer = nullptr;
uint32_t sbStartOff = 0;
uint32_t sbEndOff = 0;
uint32_t sbBufferInUse = 0;
tb::Handle extBuffer = nullptr;
uint32_t ebStartOff = 0;
uint32_t ebBufferInUse = 0;


// Bytes of one extension block header and of one entry header.
constexpr uint32_t kExtBlockHeader = sizeof(ExtDataBlock);
constexpr uint32_t kExtEntryHeader = sizeof(ExtDataEntry);
// A file type whose high half reads like an archive kind of 0 or a volume
// root would be taken for a container: such types are kept as four blanks.
constexpr uint32_t kBlankFileType = FourCC("    ");
// Bytes of a root record and of a named item record in a catalog document.
constexpr uint32_t kStoredRootSize = 80;
constexpr uint32_t kStoredItemSize = 37;
// Characters of a name a root and an item record hold; a longer name goes
// whole into the extension kind 'name'.
constexpr uint8_t kRootNameLength = 27;
constexpr uint8_t kItemNameLength = 31;

// ---------------------------------------------------------------------------
// Stopping

// The first error of a scan is kept; every later builder and loop stops.
static void StopScan(OSErr err) {
    if (scanningError == 0) scanningError = err;
    diskScanAborted = 1;
}

// Errors that end a folder's listing while keeping what was gathered: the
// folder went away, could not be read or is simply finished. A name the
// system refuses as too long is never one of them: the folder's contents
// would be lost without a word.
static bool IsQuietFolderError(OSErr err) {
    return err == tb::afpAccessDenied || err == tb::fnfErr || err == tb::ioErr || err == tb::dirNFErr ||
           err == tb::errFSNoMoreItems;
}

// ---------------------------------------------------------------------------
// Write-behind of records and extension data

// A buffer run that cannot be written stops the scan with its error.
static void StoreRunError(OSErr err) {
    if (scanningError == 0) scanningError = err;
    diskScanAborted = 1;
    ShowNoMoreRAMBox(20);
}

// Writes the run of records the buffer holds to the item scratch file and
// empties the buffer.
static void WriteRecordRun(CatalogWindowInfo* winInfo, VolumeHandle volume) {
    if (sbBufferInUse > 0) {
        OSErr err = tb::FSWriteFork(winInfo->scratchRefNum, uint64_t(volume->scratchPos) + sbStartOff - kRootOffset,
                                    scanBuffer->bytes, sbBufferInUse);
        if (err != noErr) StoreRunError(err);
    }
    sbStartOff = sbEndOff = sbBufferInUse = 0;
}

void PutFileDataInScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset,
                             const FileDirInfo& record, bool isUpdate) {
    const DataPtr ptr{volume, offset};
    // In memory the record goes straight into the item area; so does an
    // update of an earlier record while nothing is held back. The root is
    // always written through, so that its copy in memory stays current.
    if (!(volume->volumeState & kVolItemsSpilled) || (isUpdate && sbBufferInUse == 0) || offset == kRootOffset) {
        PutFileData(ptr, record, winInfo->scratchRefNum);
        if (offset == kRootOffset && sbBufferInUse > 0 && offset >= sbStartOff && offset < sbEndOff)
            std::memcpy(scanBuffer->bytes + (offset - sbStartOff), &record, kRecordSize);
        return;
    }
    if (sbBufferInUse > 0 && offset < sbStartOff) {
        PutFileData(ptr, record, winInfo->scratchRefNum);
        return;
    }
    if (sbBufferInUse > 0 && offset < sbEndOff) {
        std::memcpy(scanBuffer->bytes + (offset - sbStartOff), &record, kRecordSize);
        return;
    }
    if (!scanBuffer) scanBuffer = NewMemoryBuffer();
    // A record that does not continue the run, or that the buffer has no
    // room for, starts a new one.
    if (sbBufferInUse > 0 && (offset != sbEndOff || sbBufferInUse + kRecordSize > tb::GetHandleSize(scanBuffer)))
        WriteRecordRun(winInfo, volume);
    if (kRecordSize > tb::GetHandleSize(scanBuffer)) {
        PutFileData(ptr, record, winInfo->scratchRefNum);
        return;
    }
    if (sbBufferInUse == 0) sbStartOff = sbEndOff = offset;
    std::memcpy(scanBuffer->bytes + sbBufferInUse, &record, kRecordSize);
    sbEndOff += kRecordSize;
    sbBufferInUse += kRecordSize;
}

void GetFileDataFromScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset,
                               FileDirInfo& record) {
    if ((volume->volumeState & kVolItemsSpilled) && sbBufferInUse > 0 && offset >= sbStartOff && offset < sbEndOff) {
        std::memcpy(&record, scanBuffer->bytes + (offset - sbStartOff), kRecordSize);
        return;
    }
    GetFileData(DataPtr{volume, offset}, record, winInfo->scratchRefNum);
}

void FlushScanBuffers(CatalogWindowInfo* winInfo) {
    if (extBuffer) {
        if ((currentData->volumeState & kVolExtSpilled) && ebBufferInUse > ebStartOff) {
            OSErr err = tb::FSWriteFork(winInfo->extScratchRefNum, uint64_t(currentData->extScratchPos) + ebStartOff,
                                        extBuffer->bytes, ebBufferInUse - ebStartOff);
            if (err != noErr) StoreRunError(err);
        }
        tb::DisposeHandle(extBuffer);
        extBuffer = nullptr;
    }
    if (scanBuffer) {
        if (currentData->volumeState & kVolItemsSpilled) WriteRecordRun(winInfo, currentData);
        tb::DisposeHandle(scanBuffer);
        scanBuffer = nullptr;
    }
    sbStartOff = sbEndOff = sbBufferInUse = 0;
    ebStartOff = ebBufferInUse = 0;
    if (scanningError != 0) diskScanAborted = 1;
}

// The current end of the volume's extension area.
static uint32_t ExtAreaEnd(VolumeHandle volume) {
    if (volume->volumeState & kVolExtSpilled) return volume->extLength;
    return uint32_t(tb::GetHandleSize(volume->extData));
}

static bool HasExtArea(VolumeHandle volume) {
    return volume->extData != nullptr || volume->extScratchPos != int32_t(kNoScratchPos);
}

// Whether a spilled extension area is collected in extBuffer from ebStartOff on.
static bool ExtBufferHolds(VolumeHandle volume, uint32_t offset) {
    return (volume->volumeState & kVolExtSpilled) && extBuffer && offset >= ebStartOff;
}

// Reads or writes bytes of the extension area, in memory, in the extension
// buffer or in the scratch file. A range never straddles ebStartOff: the
// item being built owns the area's last block, and the buffer starts at or
// before it.
static OSErr ReadExtBytes(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset, void* out, uint32_t n) {
    if (!(volume->volumeState & kVolExtSpilled)) {
        std::memcpy(out, volume->extData->bytes + offset, n);
        return noErr;
    }
    if (ExtBufferHolds(volume, offset)) {
        std::memcpy(out, extBuffer->bytes + (offset - ebStartOff), n);
        return noErr;
    }
    size_t actual = 0;
    OSErr err = tb::FSReadFork(winInfo->extScratchRefNum, uint64_t(uint32_t(volume->extScratchPos)) + offset, out, n,
                               &actual);
    if (err == noErr && actual != n) err = tb::eofErr;
    return err;
}

static OSErr WriteExtBytes(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset, const void* in,
                           uint32_t n) {
    if (!(volume->volumeState & kVolExtSpilled)) {
        std::memcpy(volume->extData->bytes + offset, in, n);
        return noErr;
    }
    if (ExtBufferHolds(volume, offset)) {
        std::memcpy(extBuffer->bytes + (offset - ebStartOff), in, n);
        return noErr;
    }
    return tb::FSWriteFork(winInfo->extScratchRefNum, uint64_t(uint32_t(volume->extScratchPos)) + offset, in, n);
}

// Before bytes are appended to a spilled extension area: the buffer comes
// into use at the area's old end, and when the area's new end would not fit
// in it, what lies before the item's block goes to the scratch file and the
// block moves to the front. Without a buffer that can hold the block the
// bytes go to the file directly.
static OSErr MakeExtBufferRoom(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t oldEnd, uint32_t blockOffset,
                               uint32_t newEnd) {
    if (!(volume->volumeState & kVolExtSpilled)) return noErr;
    if (!extBuffer) {
        extBuffer = NewMemoryBuffer();
        if (!extBuffer) return noErr;  // the bytes go to the file directly
        ebStartOff = oldEnd;
    }
    const uint32_t room = tb::GetHandleSize(extBuffer) > 16 ? uint32_t(tb::GetHandleSize(extBuffer) - 16) : 0;
    if (newEnd - ebStartOff <= room) return noErr;
    const uint32_t from = blockOffset < ebStartOff ? ebStartOff : blockOffset;
    OSErr err = tb::FSWriteFork(winInfo->extScratchRefNum, uint64_t(uint32_t(volume->extScratchPos)) + ebStartOff,
                                extBuffer->bytes, from - ebStartOff);
    if (err != noErr) return err;
    std::memmove(extBuffer->bytes, extBuffer->bytes + (from - ebStartOff), oldEnd - from);
    ebStartOff = from;
    if (newEnd - ebStartOff <= room) return noErr;
    // Not even the block fits: the buffer is written out and set aside.
    err = tb::FSWriteFork(winInfo->extScratchRefNum, uint64_t(uint32_t(volume->extScratchPos)) + ebStartOff,
                          extBuffer->bytes, oldEnd - ebStartOff);
    tb::DisposeHandle(extBuffer);
    extBuffer = nullptr;
    ebStartOff = 0;
    return err;
}

// Makes room for `growth` bytes at the end of the extension area, creating
// the area when the volume has none. False (alert 20 shown, scan stopped)
// when memory and the scratch file both fail.
static bool GrowExtArea(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t growth) {
    OSErr err;
    if (!HasExtArea(volume)) {
        err = AllocateExtMem(winInfo, growth, volume);
        if (err == 1) err = noErr;
        if (err == noErr) volume->extStoredSize = 0;
    } else {
        err = AllocateMoreExtMem(winInfo, growth, volume);
    }
    if (err != noErr) {
        ShowNoMoreRAMBox(20);
        diskScanAborted = 1;
        return false;
    }
    volume->extStoredSize += growth;
    ebBufferInUse = ExtAreaEnd(volume);
    return true;
}

// A write failure on the extension scratch file stops the scan with its error.
static int64_t ExtWriteFailed(OSErr err) {
    if (scanningError == 0) scanningError = err;
    diskScanAborted = 1;
    ShowNoMoreRAMBox(20);
    return -1;
}

int64_t PutExtDataInScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t extOffset, const void* data,
                               uint16_t length, int16_t extID) {
    // The item being built owns the last block of the area, so its entries are
    // appended in place. A spilled area is collected in extBuffer.
    const ExtDataBlock emptyBlock = {uint16_t(kExtBlockHeader), 0};
    ExtDataBlock block = emptyBlock;
    const uint32_t oldEnd = HasExtArea(volume) ? ExtAreaEnd(volume) : 0;
    const uint32_t oldBlockOffset = extOffset;
    bool newBlock = extOffset == kNoExtData || uint64_t(extOffset) + kExtBlockHeader > oldEnd;
    if (!newBlock) {
        if (OSErr err = ReadExtBytes(winInfo, volume, extOffset, &block, kExtBlockHeader); err != noErr)
            return ExtWriteFailed(err);
        // A block that does not lie inside the area cannot be extended; the
        // item starts a new one.
        if (block.blockLength < kExtBlockHeader || uint64_t(extOffset) + block.blockLength > oldEnd) {
            newBlock = true;
            block = emptyBlock;
        }
    }
    if (uint32_t(block.blockLength) + kExtEntryHeader + length > 0xFFFF) return extOffset;  // a block holds 64K

    // A block that is no longer the last one (someone appended after it) is
    // copied to the end with the new entry, leaving its old bytes as dead space.
    const bool moveBlock = !newBlock && oldBlockOffset + block.blockLength != oldEnd;
    uint32_t growth = kExtEntryHeader + length;
    if (newBlock || moveBlock) growth += moveBlock ? block.blockLength : kExtBlockHeader;
    if (!GrowExtArea(winInfo, volume, growth)) return extOffset;

    uint32_t blockOffset = (newBlock || moveBlock) ? oldEnd : extOffset;
    if (OSErr err = MakeExtBufferRoom(winInfo, volume, oldEnd, moveBlock ? oldBlockOffset : blockOffset,
                                      oldEnd + growth);
        err != noErr)
        return ExtWriteFailed(err);
    if (moveBlock) {
        std::vector<uint8_t> old(block.blockLength);
        OSErr err = ReadExtBytes(winInfo, volume, oldBlockOffset, old.data(), uint32_t(old.size()));
        if (err == noErr) err = WriteExtBytes(winInfo, volume, blockOffset, old.data(), uint32_t(old.size()));
        if (err != noErr) return ExtWriteFailed(err);
    }
    ExtDataEntry entry = {length, uint16_t(extID)};
    uint32_t entryOffset = blockOffset + block.blockLength;
    block.blockLength = uint16_t(block.blockLength + kExtEntryHeader + length);
    block.entryCount += 1;
    OSErr err = WriteExtBytes(winInfo, volume, entryOffset, &entry, kExtEntryHeader);
    if (err == noErr && length) err = WriteExtBytes(winInfo, volume, entryOffset + kExtEntryHeader, data, length);
    if (err == noErr) err = WriteExtBytes(winInfo, volume, blockOffset, &block, kExtBlockHeader);
    if (err != noErr) return ExtWriteFailed(err);
    return blockOffset;
}

// Keeps a block offset from PutExtDataInScanBuffer; -1 leaves the record as it was.
static void SetExtOffset(FileDirInfo& record, int64_t result) {
    if (result >= 0) record.extOffset = uint32_t(result);
}

// ---------------------------------------------------------------------------
// Record builders

// Keeps the whole UTF-8 name of a record whose Mac Roman name lost characters.
static void ScanUnicodeName(CatalogWindowInfo* winInfo, VolumeHandle volume, FileDirInfo& record,
                            std::string_view unicodeName) {
    if (unicodeName.size() < 2 || unicodeName.size() > kMaxUnicodeNameBytes || winInfo->unicodeNameExtID < 0) return;
    SetExtOffset(record, PutExtDataInScanBuffer(winInfo, volume, record.extOffset, unicodeName.data(),
                                                uint16_t(unicodeName.size()), winInfo->unicodeNameExtID));
}

int16_t ScanItemName(CatalogWindowInfo* winInfo, const DataPtr& spec, FileDirInfo& record, const unsigned char* name,
                     std::string_view unicodeName) {
    if (spec.offset == kRootOffset || ((record.flags & kFDContainer) && record.archiveType == kVolumeRootType))
        return 1;
    Str255 full;
    if (name[0] == 0) {
        full[0] = 1;
        full[1] = ' ';
    } else {
        std::memcpy(full, name, size_t(name[0]) + 1);
    }
    tb::PStrCopy(record.name, full, sizeof(record.name));
    if (full[0] > kItemNameLength)
        SetExtOffset(record, PutExtDataInScanBuffer(winInfo, spec.volume, record.extOffset, full,
                                                    uint16_t(full[0] + 1), winInfo->nameExtID));
    ScanUnicodeName(winInfo, spec.volume, record, unicodeName);
    return 0;
}

uint32_t ScanVersionNumber(CatalogWindowInfo* winInfo, const FSRef& fileRef, const FSCatalogInfo& catalogInfo,
                           VolumeHandle volume, FileDirInfo& record) {
    if (catalogInfo.rsrcPhysicalSize == 0) return record.extOffset;
    std::vector<uint8_t> fork;
    if (tb::ReadResourceFork(fileRef, fork) != noErr) return record.extOffset;
    std::vector<uint8_t> vers;
    if (!tb::GetResourceFromFork(fork.data(), fork.size(), FourCC("vers"), 1, vers) || vers.size() < 4)
        return record.extOffset;
    // The NumVersion's four bytes as they stand: major, minor and revision,
    // stage, non-release, so the major version is the top byte.
    int64_t r = PutExtDataInScanBuffer(winInfo, volume, record.extOffset, vers.data(), 4, winInfo->versionExtID);
    return r >= 0 ? uint32_t(r) : record.extOffset;
}

// The Finder's label bits 0x000E become the record's 0x0380.
static uint16_t LabelFlags(uint16_t finderFlags) {
    return uint16_t((finderFlags & tb::kColorMask) << 6);
}

// The flags a new file or folder record starts with.
static uint16_t ItemFlags(const FSCatalogInfo& info, const unsigned char* name, bool isFolder) {
    const uint16_t fdFlags = info.finderInfo.fdFlags;
    uint16_t flags = isFolder ? kFDContainer : 0;
    if (info.nodeFlags & tb::kFSNodeLockedMask) flags |= kFDLocked;
    if (!isFolder && (fdFlags & tb::kIsAlias)) flags |= kFDAlias;
    flags |= LabelFlags(fdFlags);
    if (fdFlags & tb::kIsInvisible) {
        flags |= kFDInvisible;
        if (gScanFlags & kScanInvisibleAreHidden) flags |= kFDHidden;
    }
    if (name[0] > 0 && name[1] == '.') flags |= kFDHidden;
    return flags;
}

void LinkAfterPreviousSibling(CatalogWindowInfo* winInfo, const DataPtr& prevSibling, uint32_t offset,
                              FileDirInfo& record) {
    record.prevSibling = prevSibling.offset;
    if (prevSibling.offset == 0) return;
    FileDirInfo prev;
    GetFileDataFromScanBuffer(winInfo, prevSibling.volume, prevSibling.offset, prev);
    prev.nextSibling = offset;
    PutFileDataInScanBuffer(winInfo, prevSibling.volume, prevSibling.offset, prev, true);
}

// Reserves the next record and fills what files and folders share: flags,
// the carried hidden state, the name, the links and dates. Returns whether
// the user's data was carried over.
static bool BeginItemRecord(CatalogWindowInfo* winInfo, const FSCatalogInfo& info, const unsigned char* name,
                            std::string_view unicodeName, uint16_t depth, uint32_t distance,
                            const DataPtr& prevSibling, bool found, const FileDirInfo& oldRecord, bool isFolder,
                            FileDirInfo& record) {
    std::memset(&record, 0, sizeof(record));
    record.extOffset = kNoExtData;
    markSpec.offset += sizeOfData;
    const uint32_t offset = markSpec.offset;

    bool userData = false;
    record.flags = ItemFlags(info, name, isFolder);
    if (found) {
        uint16_t carried = uint16_t((record.flags & ~kFDHidden) | (oldRecord.flags & kFDHidden));
        userData = carried != record.flags;
        record.flags = carried;
    }
    ScanItemName(winInfo, markSpec, record, name, unicodeName);

    record.parent = offset - distance;
    record.created = UUTCDateTimeToSecs(info.createDate);
    record.modified = UUTCDateTimeToSecs(info.contentModDate);
    record.depth = depth;
    LinkAfterPreviousSibling(winInfo, prevSibling, offset, record);
    return userData;
}

// Copies one kind of the old item's extension data into the record's. True when it had one.
static bool CarryExtEntry(CatalogWindowInfo* winInfo, const DataPtr& oldItem, const FileDirInfo& oldRecord,
                          FileDirInfo& record, int16_t extID) {
    uint8_t data[255];
    int16_t length = int16_t(sizeof(data));
    if (!GetExtData(oldItem, oldRecord, data, extID, length, winInfo->extScratchRefNum)) return false;
    if (length < 0) return false;
    if (length > int16_t(sizeof(data))) length = int16_t(sizeof(data));
    SetExtOffset(record, PutExtDataInScanBuffer(winInfo, markSpec.volume, record.extOffset, data, uint16_t(length),
                                                extID));
    return true;
}

// Copies the old item's note, and the Finder comment given to it in the
// catalog, into the record's extension data. True when it had either.
bool CarryItemNote(CatalogWindowInfo* winInfo, const DataPtr& oldItem, const FileDirInfo& oldRecord,
                   FileDirInfo& record) {
    bool carried = CarryExtEntry(winInfo, oldItem, oldRecord, record, winInfo->noteExtID);
    if (CarryExtEntry(winInfo, oldItem, oldRecord, record, winInfo->commentExtID)) carried = true;
    return carried;
}

// Writes the new record and counts its share of a catalog document.
static void EndItemRecord(CatalogWindowInfo* winInfo, const FileDirInfo& record) {
    PutFileDataInScanBuffer(winInfo, markSpec.volume, markSpec.offset, record, false);
    markSpec.volume->storedSize += kStoredItemSize + record.name[0];
}

uint64_t FillFileInfo(CatalogWindowInfo* winInfo, WindowRef window, const FSRef& fileRef,
                      const FSCatalogInfo& catalogInfo, const unsigned char* name, uint64_t size, uint16_t depth,
                      uint32_t distance, const DataPtr& prevSibling, bool found, const DataPtr& oldItem,
                      const FileDirInfo& oldRecord, bool& customFlag, std::string_view unicodeName) {
    (void)window;
    CheckForScannerEvents();
    if (diskScanAborted) return 0;

    FileDirInfo record;
    bool userData = BeginItemRecord(winInfo, catalogInfo, name, unicodeName, depth, distance, prevSibling, found,
                                    oldRecord, false, record);
    record.fileType = catalogInfo.finderInfo.fdType;
    uint16_t typeHigh = uint16_t(record.fileType >> 16);
    if (typeHigh == 0x0000 || typeHigh == 0xFFFF) record.fileType = kBlankFileType;
    record.fileCreator = catalogInfo.finderInfo.fdCreator;
    record.size = size;

    if ((gScanFlags & kScanVersions) && !(catalogInfo.finderInfo.fdFlags & tb::kIsInvisible))
        record.extOffset = ScanVersionNumber(winInfo, fileRef, catalogInfo, markSpec.volume, record);
    if (found && CarryItemNote(winInfo, oldItem, oldRecord, record)) userData = true;
    if (userData) record.flags |= kFDCustom;
    customFlag = userData;

    EndItemRecord(winInfo, record);
    howManyFiles++;
    return size;
}

void FillDirInfo(CatalogWindowInfo* winInfo, WindowRef window, const FSCatalogInfo& catalogInfo,
                 const unsigned char* name, uint16_t depth, uint32_t distance, const DataPtr& prevSibling, bool found,
                 const DataPtr& oldItem, const FileDirInfo& oldRecord, bool& customFlag,
                 std::string_view unicodeName) {
    (void)window;
    CheckForScannerEvents();
    if (diskScanAborted) return;

    FileDirInfo record;
    bool userData = BeginItemRecord(winInfo, catalogInfo, name, unicodeName, depth, distance, prevSibling, found,
                                    oldRecord, true, record);
    record.archiveType = 0;
    record.sortKey = kNeverSorted;
    record.firstChild = 0;
    if (found && CarryItemNote(winInfo, oldItem, oldRecord, record)) userData = true;
    // A folder's kFDCustom waits for its children; the walk sets it.
    customFlag = userData;
    EndItemRecord(winInfo, record);
}

void FillVolInfo(CatalogWindowInfo* winInfo, WindowRef window, tb::FSVolumeRefNum vRefNum, uint32_t childCount,
                 uint32_t descendantCount, bool customBelow, int32_t diskTypeOverride) {
    (void)window;
    CheckForScannerEvents();
    if (diskScanAborted) return;

    // A volume ejected or unplugged during the walk stops the scan; the driver
    // backs it out and tells the user, and the program goes on.
    tb::FSVolumeInfo volumeInfo;
    OSErr err = tb::FSGetVolumeInfo(vRefNum, volumeInfo);
    FSCatalogInfo rootInfo;
    if (err == noErr) err = tb::FSGetCatalogInfo(volumeInfo.root, rootInfo);
    if (err != noErr) {
        StopScan(err);
        return;
    }

    FileDirInfo root;
    std::memset(&root, 0, sizeof(root));
    root.extOffset = kNoExtData;
    root.flags = kFDContainer | kFDListed;
    if (customBelow) root.flags |= kFDCustom;
    if (volumeInfo.flags & (tb::kFSVolFlagHardwareLockedMask | tb::kFSVolFlagSoftwareLockedMask))
        root.flags |= kFDLocked;
    root.flags |= LabelFlags(rootInfo.finderInfo.fdFlags);
    root.archiveType = kVolumeRootType;
    root.sortKey = kNeverSorted;
    root.firstChild = descendantCount >= 1 ? kFirstItemOffset : 0;
    root.size = volumeInfo.totalBytes;
    root.diskType = diskTypeOverride == -1 ? GetDiskType(vRefNum) : uint32_t(diskTypeOverride);
    root.created = UUTCDateTimeToSecs(volumeInfo.createDate);
    root.modified = UUTCDateTimeToSecs(volumeInfo.modifyDate);
    root.childCount = childCount;
    root.descendantCount = descendantCount;

    Str255 volumeName;
    std::string unicodeName;
    tb::UTF8ToCatalogNames(volumeInfo.name, volumeName, unicodeName);
    tb::PStrCopy(root.name, volumeName, size_t(kRootNameLength) + 1);
    if (volumeName[0] > kRootNameLength)
        SetExtOffset(root, PutExtDataInScanBuffer(winInfo, currentData, root.extOffset, volumeName,
                                                  uint16_t(volumeName[0] + 1), winInfo->nameExtID));
    ScanUnicodeName(winInfo, currentData, root, unicodeName);
    std::vector<uint8_t> alias;
    if (tb::FSNewVolumeAlias(vRefNum, alias) == noErr && !alias.empty() && alias.size() <= 0xFFFF - 8)
        SetExtOffset(root, PutExtDataInScanBuffer(winInfo, currentData, root.extOffset, alias.data(),
                                                  uint16_t(alias.size()), winInfo->aliasExtID));

    PutFileDataInScanBuffer(winInfo, currentData, kRootOffset, root, true);
    currentData->freeBytes = volumeInfo.freeBytes;
    currentData->freeSlotList = 0;
    currentData->storedSize += kStoredRootSize;
    currentData->labelCopies = 1;
}

// ---------------------------------------------------------------------------
// Exclusion rules

// The volume's Desktop folder and Trash, looked up once for the root folder.
struct RootFolders {
    bool haveDesktop = false;
    FSRef desktop;
    bool haveTrash = false;
    FSRef trash;
};

static void LookUpRootFolders(tb::FSVolumeRefNum volume, RootFolders& roots) {
    roots.haveDesktop = tb::FSFindFolder(volume, tb::kDesktopFolderType, roots.desktop) == noErr;
    // Without a Desktop folder the volume is not one the Finder set up, and
    // its Trash is not looked for either.
    if (roots.haveDesktop) roots.haveTrash = tb::FSFindFolder(volume, tb::kTrashFolderType, roots.trash) == noErr;
}

static bool IsDesktopDatabase(const tb::FinderInfo& fi) {
    return (fi.fdCreator == FourCC("DMGR") && (fi.fdType == FourCC("BTFL") || fi.fdType == FourCC("DTFL"))) ||
           (fi.fdCreator == FourCC("ERIK") && fi.fdType == FourCC("FNDR"));
}

static bool ScanOption(uint32_t bit) {
    return (gScanFlags & bit) != 0;
}

static bool ExcludeFile(const FSCatalogEntry& entry) {
    const tb::FinderInfo& fi = entry.info.finderInfo;
    if (IsDesktopDatabase(fi)) return !ScanOption(kScanDesktopDatabaseFiles);
    if ((fi.fdFlags & tb::kIsInvisible) && !ScanOption(kScanInvisibleItems)) return true;
    if ((fi.fdFlags & tb::kIsAlias) && !ScanOption(kScanAliases)) return true;
    if ((fi.fdFlags & tb::kHasCustomIcon) && !ScanOption(kScanBlankCustomIconItems) && IsStrOnlySpaces(entry.name) &&
        entry.info.dataLogicalSize + entry.info.rsrcLogicalSize <= kMaxBlankIconFileSize)
        return true;
    return false;
}

static bool ExcludeFolder(const FSCatalogEntry& entry, const RootFolders* roots) {
    static const unsigned char kBackupsName[] = "\x10"
                                                "Backups.backupdb";
    const tb::FinderInfo& fi = entry.info.finderInfo;
    if (roots) {
        if (roots->haveDesktop && tb::FSCompareFSRefs(entry.ref, roots->desktop) &&
            (!ScanOption(kScanDesktopFolder) || entry.info.valence == 0))
            return true;
        if (roots->haveTrash && tb::FSCompareFSRefs(entry.ref, roots->trash) &&
            (!ScanOption(kScanTrash) || entry.info.valence == 0))
            return true;
        if (UCompareString(entry.name, kBackupsName) == 0) return true;
    }
    if ((fi.fdFlags & tb::kIsInvisible) && !ScanOption(kScanInvisibleItems)) return true;
    if ((fi.fdFlags & tb::kHasCustomIcon) && !ScanOption(kScanBlankCustomIconItems) && IsStrOnlySpaces(entry.name) &&
        entry.info.valence <= 1)
        return true;
    return false;
}

// ---------------------------------------------------------------------------
// The walk

// Takes the next record slot, growing the volume record ahead of need.
static bool TakeRecordSlot(CatalogWindowInfo* winInfo) {
    totalFiles++;
    if (totalFiles >= memoryAllocated) {
        OSErr err = AllocateMoreMem(winInfo, allocationSize, currentData);
        if (err != noErr) {
            StopScan(err);
            return false;
        }
        memoryAllocated += allocationSize;
    }
    return true;
}

// A file's size: both forks, logical or physical by the scan options.
static uint64_t FileScanSize(const FSCatalogInfo& info) {
    if (ScanOption(kScanLogicalSizes)) return info.dataLogicalSize + info.rsrcLogicalSize;
    return info.dataPhysicalSize + info.rsrcPhysicalSize;
}

static uint32_t WalkFolder(CatalogWindowInfo* winInfo, WindowRef window, tb::FSIterator* iterator, uint16_t depth,
                           const RootFolders* roots, CustomList& customList, uint32_t& childCount,
                           uint64_t& totalSize, bool& customBelow);

// A folder at the deepest level a catalog document holds keeps its record but
// not its contents; the first one met is named to the user after the scan.
static void NoteFolderTooDeep(const unsigned char* name) {
    if (gTooDeepFolder[0] == 0) tb::PStrCopy(gTooDeepFolder, name, sizeof(gTooDeepFolder));
}

// One included folder: its record, its subtree, then its counts and size.
// Returns the records of its subtree. The folder is opened through `parent`,
// the listing that holds it.
static uint32_t ScanSubfolder(CatalogWindowInfo* winInfo, WindowRef window, tb::FSIterator* parent,
                              const FSCatalogEntry& entry, uint16_t depth, uint32_t distance, DataPtr& prevSibling,
                              bool found, const DataPtr& oldItem, const FileDirInfo& oldRecord, uint64_t& totalSize,
                              bool& customBelow) {
    bool folderCustom = false;
    FillDirInfo(winInfo, window, entry.info, entry.name, depth, distance, prevSibling, found, oldItem, oldRecord,
                folderCustom, entry.unicodeName);
    if (diskScanAborted) return 0;
    const uint32_t folderOffset = markSpec.offset;

    uint32_t subChildren = 0;
    uint64_t subSize = 0;
    uint32_t below = 0;
    if (depth >= kDeepestFolderLevel) {
        NoteFolderTooDeep(entry.name);
    } else {
        CustomList customList = found ? UpdBuildCustomList(winInfo, oldItem, oldRecord) : nullptr;
        tb::FSIterator* iterator = nullptr;
        OSErr err = tb::FSOpenSubIterator(parent, iterator);
        if (err == noErr) {
            below = WalkFolder(winInfo, window, iterator, uint16_t(depth + 1), nullptr, customList, subChildren,
                               subSize, folderCustom);
            tb::FSCloseIterator(iterator);
        } else if (!IsQuietFolderError(err)) {
            StopScan(err);
        }
        UpdCleanUpCustomList(customList);
    }

    FileDirInfo record;
    GetFileDataFromScanBuffer(winInfo, currentData, folderOffset, record);
    record.descendantCount = below;
    record.childCount = subChildren;
    record.size = subSize;
    record.firstChild = below > 0 ? folderOffset + sizeOfData : 0;
    if ((record.flags & kFDCustom) || folderCustom) {
        record.flags |= kFDCustom;
        customBelow = true;
    }
    PutFileDataInScanBuffer(winInfo, currentData, folderOffset, record, true);

    totalSize += subSize;
    prevSibling.offset = folderOffset;
    return below;
}

// One included file. Archives go to the archive framework when it has a
// reader for them; a file without one, or an archive that cannot be read, is
// catalogued as a plain file. Returns the records written inside an archive.
static uint32_t ScanFile(CatalogWindowInfo* winInfo, WindowRef window, const FSCatalogEntry& entry, uint16_t depth,
                         uint32_t distance, DataPtr& prevSibling, bool found, const DataPtr& oldItem,
                         const FileDirInfo& oldRecord, uint64_t& totalSize, bool& customBelow) {
    ArchiveScannerType scannerType = 0;
    QVASFindArchiveScannerType(entry.ref, entry.info, entry.name, scannerType, found ? &oldRecord : nullptr);
    if (scannerType != kNoArchiveScanner) {
        int32_t count = -1;
        uint64_t archiveSize = 0;
        QVASScanArchive(winInfo, entry.ref, entry.info, entry.name, prevSibling, oldItem, found ? &oldRecord : nullptr,
                        scannerType, FileScanSize(entry.info), depth, count, markSpec.offset + sizeOfData - distance,
                        archiveSize, entry.unicodeName);
        if (count >= 0) {
            totalSize += archiveSize;
            customBelow = true;  // archives always carry kFDCustom
            return uint32_t(count);
        }
    }
    bool fileCustom = false;
    totalSize += FillFileInfo(winInfo, window, entry.ref, entry.info, entry.name, FileScanSize(entry.info), depth,
                              distance, prevSibling, found, oldItem, oldRecord, fileCustom, entry.unicodeName);
    if (fileCustom) customBelow = true;
    if (!diskScanAborted) prevSibling.offset = markSpec.offset;
    return 0;
}

uint32_t ScanDirectory(CatalogWindowInfo* winInfo, WindowRef window, const FSRef& folderRef, uint16_t depth,
                       bool useCustom, const DataPtr& oldItem, const FileDirInfo& oldRecord, uint32_t& childCount,
                       uint64_t& totalSize, bool& customBelow) {
    CustomList customList = useCustom ? UpdBuildCustomList(winInfo, oldItem, oldRecord) : nullptr;
    // A folder that cannot be listed (no permission, gone) keeps no items but
    // does not stop the scan; Linux volumes hold such folders routinely.
    tb::FSIterator* iterator = nullptr;
    OSErr err = tb::FSOpenWalkIterator(folderRef, iterator);
    uint32_t k = 0;
    if (err == noErr) {
        RootFolders roots;
        if (depth == 1) {
            gTooDeepFolder[0] = 0;
            LookUpRootFolders(folderRef.volume, roots);
        }
        k = WalkFolder(winInfo, window, iterator, depth, depth == 1 ? &roots : nullptr, customList, childCount,
                       totalSize, customBelow);
        tb::FSCloseIterator(iterator);
    } else if (!IsQuietFolderError(err)) {
        StopScan(err);
    }
    UpdCleanUpCustomList(customList);
    return k;
}

// The entries of one open folder, each excluded or written as the next
// record. `roots` is given for the volume's root folder only.
static uint32_t WalkFolder(CatalogWindowInfo* winInfo, WindowRef window, tb::FSIterator* iterator, uint16_t depth,
                           const RootFolders* roots, CustomList& customList, uint32_t& childCount,
                           uint64_t& totalSize, bool& customBelow) {

    uint32_t k = 0;
    DataPtr prevSibling{currentData, 0};
    FSCatalogEntry entry;
    while (!diskScanAborted) {
        OSErr err = tb::FSGetCatalogInfoBulk(iterator, entry);
        if (err != noErr) {
            if (!IsQuietFolderError(err)) StopScan(err);
            break;
        }
        filesScanned++;
        UpdateScanProgressWindow(filesScanned, filesOnDisk, false);

        DataPtr foundItem;
        FileDirInfo foundRecord;
        bool found = customList != nullptr &&
                     UpdFindInCustomList(customList, UUTCDateTimeToSecs(entry.info.createDate), entry.name, winInfo,
                                         foundItem, foundRecord, entry.unicodeName);
        const bool isFolder = (entry.info.nodeFlags & tb::kFSNodeIsDirectoryMask) != 0;
        if (isFolder ? ExcludeFolder(entry, roots) : ExcludeFile(entry)) continue;

        if (!TakeRecordSlot(winInfo)) break;
        k++;
        childCount++;
        const uint32_t distance = sizeOfData * k;
        if (isFolder)
            k += ScanSubfolder(winInfo, window, iterator, entry, depth, distance, prevSibling, found, foundItem,
                               foundRecord, totalSize, customBelow);
        else
            k += ScanFile(winInfo, window, entry, depth, distance, prevSibling, found, foundItem, foundRecord,
                          totalSize, customBelow);
    }
    return k;
}
