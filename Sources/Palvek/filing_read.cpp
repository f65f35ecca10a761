// Reading catalog documents of both formats into a new catalog window record:
// the header, each disk's records in depth-first order, the tagged blocks.
// Every length, count and position read is checked before it is used.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Printing.h"

bool gReadingInFile = false;
int16_t filingError = 0;
tb::Handle dataReadBuffer = nullptr;
tb::Handle extDataReadBuffer = nullptr;
tb::Handle dataWriteBuffer = nullptr;
tb::Handle extDataWriteBuffer = nullptr;
uint32_t rbBufferInUse = 0, rbStartOff = 0, rbEndOff = 0, scratchStart = 0;
uint32_t rbExtBufferInUse = 0, rbExtStartOff = 0, rbExtEndOff = 0, extScratchStart = 0;
uint32_t wbBufferInUse = 0, wbStartOff = 0, wbEndOff = 0;
uint32_t wbExtBufferInUse = 0, wbExtStartOff = 0, wbExtEndOff = 0;
uint64_t readFilePos = 0;
bool gDocumentReadInPart = false;
uint32_t rbCurrentBlockPosition = 0;
uint32_t rbCurrentBlockLength = 0;

static uint32_t sReadOffset = 0;     // next unread byte of dataReadBuffer
static uint64_t sForkSize = 0;       // size of the document being read
static uint16_t sFormat = 0;         // its format word

constexpr uint32_t kFolderLengthWordSize = 4;
constexpr uint32_t kBlankType = 0x20202020;
constexpr uint32_t kDiskTypeGuessLimit = 3145728;
constexpr uint32_t kLastDiskType = 8;

void ReleaseFilingBuffers() {
    for (tb::Handle* h : {&dataReadBuffer, &extDataReadBuffer, &dataWriteBuffer, &extDataWriteBuffer}) {
        tb::DisposeHandle(*h);
        *h = nullptr;
    }
    rbBufferInUse = rbStartOff = rbEndOff = scratchStart = 0;
    rbExtBufferInUse = rbExtStartOff = rbExtEndOff = extScratchStart = 0;
    wbBufferInUse = wbStartOff = wbEndOff = 0;
    wbExtBufferInUse = wbExtStartOff = wbExtEndOff = 0;
}

// ---- The read buffer ----

// Reads exactly `count` bytes at `position`; eofErr when the file ends first.
static OSErr ReadExactly(tb::FSIORefNum refNum, uint64_t position, void* out, size_t count) {
    if (position + count > sForkSize) return tb::eofErr;
    size_t actual = 0;
    OSErr err = tb::FSReadFork(refNum, position, out, count, &actual);
    if (err == tb::noErr && actual != count) err = tb::eofErr;
    return err;
}

static OSErr ReadBlockHeader(tb::FSIORefNum refNum, uint32_t dataPosition, FileBlockHeader& header) {
    if (dataPosition < kCatHeaderSize + kFileBlockHeaderSize) return tb::eofErr;
    uint8_t bytes[kFileBlockHeaderSize];
    OSErr err = ReadExactly(refNum, dataPosition - kFileBlockHeaderSize, bytes, sizeof bytes);
    if (err == tb::noErr) ByteSwapFileBlockHeaderForRead(bytes, header);
    return err;
}

// Moves on to the block that continues the current one. Continuations must lie
// further on in the file, so a chain of them always ends.
static OSErr ContinueBlock(tb::FSIORefNum refNum) {
    if (sFormat != kCurrentFileFormat) return tb::eofErr;
    FileBlockHeader header;
    OSErr err = ReadBlockHeader(refNum, rbCurrentBlockPosition, header);
    if (err != tb::noErr) return err;
    uint32_t next = header.continuation;
    if (next == kNoContinuation || next <= rbCurrentBlockPosition || next > sForkSize) return tb::eofErr;
    FileBlockHeader nextHeader;
    err = ReadBlockHeader(refNum, next, nextHeader);
    if (err != tb::noErr) return err;
    rbCurrentBlockPosition = next;
    rbCurrentBlockLength = nextHeader.used;
    readFilePos = next;
    return tb::noErr;
}

static OSErr RefillReadBuffer(tb::FSIORefNum refNum) {
    if (readFilePos - rbCurrentBlockPosition >= rbCurrentBlockLength) {
        OSErr err = ContinueBlock(refNum);
        if (err != tb::noErr) return err;
    }
    uint64_t blockEnd = uint64_t(rbCurrentBlockPosition) + rbCurrentBlockLength;
    uint64_t count = tb::GetHandleSize(dataReadBuffer) - 16;
    if (count > blockEnd - readFilePos) count = blockEnd - readFilePos;
    if (count > sForkSize - std::min(readFilePos, sForkSize)) count = sForkSize - std::min(readFilePos, sForkSize);
    if (count == 0) return tb::eofErr;
    OSErr err = ReadExactly(refNum, readFilePos, dataReadBuffer->bytes, size_t(count));
    if (err != tb::noErr) return err;
    rbBufferInUse = uint32_t(count);
    sReadOffset = 0;
    readFilePos += count;
    return tb::noErr;
}

OSErr GetDataFromReadBuffer(tb::FSIORefNum refNum, uint32_t count, void* destination) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        uint32_t available = rbBufferInUse - sReadOffset;
        if (available == 0) {
            OSErr err = RefillReadBuffer(refNum);
            if (err != tb::noErr) return filingError = err;
            continue;
        }
        uint32_t n = available < count ? available : count;
        std::memcpy(out, dataReadBuffer->bytes + sReadOffset, n);
        sReadOffset += n;
        out += n;
        count -= n;
    }
    return tb::noErr;
}

// Bytes of the document not yet read: a bound for what counts may claim.
static uint64_t BytesLeft() { return sForkSize - std::min(sForkSize, readFilePos) + (rbBufferInUse - sReadOffset); }

// ---- Extension data ----

OSErr CopyExtDataToBuffer(tb::FSIORefNum refNum, uint16_t& length) {
    length = 0;
    uint8_t head[4];
    OSErr err = GetDataFromReadBuffer(refNum, 4, head);
    if (err != tb::noErr) return err;
    ExtDataBlock block{tb::GetBE16(head), tb::GetBE16(head + 2)};
    if (block.blockLength < sizeof block ||
        sizeof block + sizeof(ExtDataEntry) * uint32_t(block.entryCount) > block.blockLength)
        return filingError = -13;
    // A block longer than the work buffer memory gave is no damage: the
    // buffer grows to hold it (a block is at most 65,535 bytes).
    if (!extDataReadBuffer) extDataReadBuffer = tb::NewHandleClear(block.blockLength);
    if (!extDataReadBuffer || (block.blockLength > tb::GetHandleSize(extDataReadBuffer) &&
                               tb::SetHandleSize(extDataReadBuffer, block.blockLength) != tb::noErr))
        return filingError = tb::memFullErr;
    uint8_t* out = extDataReadBuffer->bytes;
    std::memcpy(out, &block, sizeof block);
    uint32_t at = sizeof block;
    for (uint16_t i = 0; i < block.entryCount; ++i) {
        err = GetDataFromReadBuffer(refNum, 4, head);
        if (err != tb::noErr) return err;
        ExtDataEntry entry{tb::GetBE16(head), tb::GetBE16(head + 2)};
        if (at + sizeof entry + entry.dataLength > block.blockLength) return filingError = -13;
        std::memcpy(out + at, &entry, sizeof entry);
        err = GetDataFromReadBuffer(refNum, entry.dataLength, out + at + sizeof entry);
        if (err != tb::noErr) return err;
        at += sizeof entry + entry.dataLength;
    }
    // The entries must add up to the block's length exactly.
    if (at != block.blockLength) return filingError = -13;
    rbExtBufferInUse = length = block.blockLength;
    return tb::noErr;
}

// A sound table fits its handle and gives every kind an id of its own: two
// kinds under one id would read, and save, each other's data.
static bool ExtDataIDTableIsSound(tb::Handle table) {
    size_t size = tb::GetHandleSize(table);
    if (size < kExtDataIDTableHead) return false;
    uint64_t count = tb::GetBE16(table->bytes);
    uint64_t entrySize = tb::GetBE32(table->bytes + 2);
    if (entrySize < 8 || kExtDataIDTableHead + count * entrySize > size) return false;
    std::vector<bool> used(UINT16_MAX + 1);
    for (uint64_t i = 0; i < count; ++i) {
        const uint16_t id = tb::GetBE16(table->bytes + kExtDataIDTableHead + i * entrySize);
        if (used[id]) return false;
        used[id] = true;
    }
    return true;
}

int16_t FLookUpExtDataID(tb::Handle table, OSType kind) {
    if (!ExtDataIDTableIsSound(table)) return -1;
    uint16_t count = tb::GetBE16(table->bytes);
    uint32_t entrySize = tb::GetBE32(table->bytes + 2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = table->bytes + kExtDataIDTableHead + size_t(i) * entrySize;
        if (tb::GetBE32(entry + 2) == kind) return int16_t(tb::GetBE16(entry));
    }
    return -1;
}

// ---- Stores into the volume being read ----

// Writes what a write-back buffer holds to its scratch fork at `pos`; a
// failure is kept in filingError and shown as alert 20.
static bool WriteBackRun(tb::FSIORefNum refNum, uint64_t pos, const tb::Handle buffer, uint32_t count) {
    if (count == 0) return true;
    OSErr err = tb::FSWriteFork(refNum, pos, buffer->bytes, count);
    if (err == tb::noErr) return true;
    filingError = err;
    ShowNoMoreRAMBox(20);
    return false;
}

static bool WriteBackItems(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    const bool written = WriteBackRun(cInfo->scratchRefNum, uint64_t(volume->scratchPos) + wbStartOff - kRootOffset,
                                      dataWriteBuffer, wbBufferInUse);
    wbBufferInUse = wbStartOff = wbEndOff = 0;
    return written;
}

static bool WriteBackExt(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    const bool written = WriteBackRun(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos) + wbExtStartOff,
                                      extDataWriteBuffer, wbExtBufferInUse);
    wbExtBufferInUse = wbExtStartOff = wbExtEndOff = 0;
    return written;
}

// The room a write-back buffer offers: its size less 16 bytes.
static uint32_t WriteBackRoom(tb::Handle buffer) {
    const size_t size = tb::GetHandleSize(buffer);
    return size > 16 ? uint32_t(size - 16) : 0;
}

void PutFileDataInWriteBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset,
                              const FileDirInfo& record) {
    // A volume in memory takes the record in place (what PutFileData does, without the call).
    if (!(volume->volumeState & kVolItemsSpilled) && volume->items &&
        offset - kRootOffset + uint64_t(kRecordSize) <= volume->items->size) {
        std::memcpy(volume->items->bytes + (offset - kRootOffset), &record, kRecordSize);
        return;
    }
    // A spilled volume's records are collected in runs and written in large
    // pieces. The root is always written through, so that its copy in memory
    // stays current; records before the run go straight to the file.
    const bool inRun = wbBufferInUse > 0 && offset >= wbStartOff && offset < wbEndOff;
    if (!(volume->volumeState & kVolItemsSpilled) || offset == kRootOffset ||
        (wbBufferInUse > 0 && offset < wbStartOff)) {
        PutFileData(DataPtr{volume, offset}, record, cInfo->scratchRefNum);
        if (inRun) std::memcpy(dataWriteBuffer->bytes + (offset - wbStartOff), &record, kRecordSize);
        return;
    }
    if (inRun) {
        std::memcpy(dataWriteBuffer->bytes + (offset - wbStartOff), &record, kRecordSize);
        return;
    }
    if (!dataWriteBuffer) dataWriteBuffer = NewMemoryBuffer();
    if (wbBufferInUse > 0 && (offset != wbEndOff || wbBufferInUse + kRecordSize >= WriteBackRoom(dataWriteBuffer)) &&
        !WriteBackItems(cInfo, volume))
        return;
    if (kRecordSize >= WriteBackRoom(dataWriteBuffer)) {
        PutFileData(DataPtr{volume, offset}, record, cInfo->scratchRefNum);
        return;
    }
    if (wbBufferInUse == 0) wbStartOff = wbEndOff = offset;
    std::memcpy(dataWriteBuffer->bytes + wbBufferInUse, &record, kRecordSize);
    wbEndOff += kRecordSize;
    wbBufferInUse += kRecordSize;
}

void PutExtDataInWriteBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t, FileDirInfo& record,
                             const void* data, uint32_t length) {
    if (!(volume->volumeState & kVolExtSpilled)) {
        size_t oldSize = tb::GetHandleSize(volume->extData);
        bool stored = false;
        if (!volume->extData) {
            volume->extData = tb::NewHandleClear(length);
            stored = volume->extData != nullptr;
        } else if (tb::FreeMem() > minFreeRAM || IsMemoryLow()) {
            stored = tb::SetHandleSize(volume->extData, oldSize + length) == tb::noErr;
        }
        if (stored) {
            std::memcpy(volume->extData->bytes + oldSize, data, length);
            record.extOffset = uint32_t(oldSize);
            return;
        }
        if (!MoveExtDataToScratch(cInfo, volume)) return;
    }
    // The area grows at the end of the ext scratch file (made when it has none
    // there yet); the bytes are collected in the write-back buffer.
    OSErr err = AllocateMoreExtMem(cInfo, length, volume);
    if (err != tb::noErr) {
        filingError = err;
        MemoryError(20, err);
        return;
    }
    const uint32_t at = volume->extLength - length;
    if (!extDataWriteBuffer) extDataWriteBuffer = NewMemoryBuffer();
    const uint32_t room = WriteBackRoom(extDataWriteBuffer);
    if (wbExtBufferInUse > 0 && (at != wbExtEndOff || wbExtBufferInUse + length >= room) &&
        !WriteBackExt(cInfo, volume))
        return;
    record.extOffset = at;
    if (length >= room) {
        OSErr written = tb::FSWriteFork(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos) + at, data, length);
        if (written != tb::noErr) {
            filingError = written;
            ShowNoMoreRAMBox(20);
        }
        return;
    }
    if (wbExtBufferInUse == 0) wbExtStartOff = wbExtEndOff = at;
    std::memcpy(extDataWriteBuffer->bytes + wbExtBufferInUse, data, length);
    wbExtEndOff += length;
    wbExtBufferInUse += length;
}

void ClearReadFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, bool flush) {
    if (flush && (volume->volumeState & kVolItemsSpilled) && dataWriteBuffer) WriteBackItems(cInfo, volume);
    tb::DisposeHandle(dataWriteBuffer);
    dataWriteBuffer = nullptr;
    wbBufferInUse = wbStartOff = wbEndOff = 0;
}

void ClearExtReadFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, bool flush) {
    if (flush && (volume->volumeState & kVolExtSpilled) && extDataWriteBuffer) WriteBackExt(cInfo, volume);
    tb::DisposeHandle(extDataWriteBuffer);
    extDataWriteBuffer = nullptr;
    wbExtBufferInUse = wbExtStartOff = wbExtEndOff = 0;
}

// ---- Items ----

// The next `count` unread bytes when the read buffer holds them all, else null.
static inline const uint8_t* PeekReadBuffer(uint32_t count) {
    return rbBufferInUse - sReadOffset >= count ? dataReadBuffer->bytes + sReadOffset : nullptr;
}

// Reads an item's name: a length above 32 is refused, 32 keeps 31 characters.
static OSErr ReadItemName(tb::FSIORefNum refNum, uint8_t len, FileDirInfo& record) {
    if (len > 32) return -12;
    uint8_t copied[32];
    const uint8_t* chars = PeekReadBuffer(len);
    if (chars) {
        sReadOffset += len;
    } else {
        if (GetDataFromReadBuffer(refNum, len, copied) != tb::noErr) return -13;
        chars = copied;
    }
    if (len == 32) len = 31;
    std::memset(record.name, 0, sizeof record.name);
    record.name[0] = len;
    std::memcpy(record.name + 1, chars, len);
    // In memory an empty name is one blank.
    if (len == 0) record.name[0] = 1, record.name[1] = ' ';
    return tb::noErr;
}

// The fixed part of an item; `nameLength` is the stored length byte, negative when an ext block follows.
static OSErr ReadItemFixedPart(tb::FSIORefNum refNum, FileDirInfo& record, int& nameLength) {
    if (sFormat == kCurrentFileFormat) {
        uint8_t copied[kItemFixedSize + 1];
        const uint8_t* bytes = PeekReadBuffer(sizeof copied);
        if (bytes) {
            sReadOffset += sizeof copied;
        } else {
            if (GetDataFromReadBuffer(refNum, sizeof copied, copied) != tb::noErr) return -13;
            bytes = copied;
        }
        ByteSwapFileDirInfoForRead(bytes, record);
        nameLength = int8_t(bytes[kItemFixedSize]);
        return tb::noErr;
    }
    std::memset(&record, 0, sizeof record);
    uint8_t bytes[kOldItemHeaderSize + 1];
    if (GetDataFromReadBuffer(refNum, sizeof bytes, bytes) != tb::noErr) return -13;
    OldFileDirInfo old;
    ByteSwapOldFileDirInfoForRead(bytes, old);
    OldToNewFileDirInfo(old, record);
    nameLength = bytes[kOldItemHeaderSize];
    return tb::noErr;
}

OSErr ReadInDirectory(CatalogWindowInfo* cInfo, const DataPtr& container, const FileDirInfo& containerInfo,
                      tb::FSIORefNum refNum, uint16_t format) {
    VolumeHandle volume = container.volume;
    // The children fill exactly the container's subtree range; counts that say
    // otherwise are refused before anything lands outside the volume record.
    uint64_t end = uint64_t(container.offset) + uint64_t(kRecordSize) * (1 + uint64_t(containerInfo.descendantCount));
    uint64_t next = uint64_t(container.offset) + kRecordSize;
    uint16_t depth = uint16_t(containerInfo.depth + 1);
    if (containerInfo.depth >= kMaxFolderDepth) return -11;
    uint32_t prev = 0;
    for (uint32_t i = 0; i < containerInfo.childCount; ++i) {
        if (next + kRecordSize > end) return -13;
        FileDirInfo record;
        int nameLength;
        OSErr err = ReadItemFixedPart(refNum, record, nameLength);
        if (err != tb::noErr) return err;
        if (record.depth != depth) return -11;
        if (longOperationAborted) return 1;  // the user stopped the open
        record.flags &= uint16_t(~(kFDExpanded | kFDListed | kFDSelected | kFDDeleted));
        if (format == kOldFileFormat) record.flags &= uint16_t(~kFDHidden);
        bool isContainer = record.flags & kFDContainer;
        if (record.archiveType == kVolumeRootType) {
            if (isContainer) record.archiveType = 0;
            else record.fileType = kBlankType;
        }
        uint64_t descendants = isContainer ? record.descendantCount : 0;
        uint64_t span = uint64_t(kRecordSize) * (1 + descendants);
        if (next + span > end) return -13;
        uint32_t offset = uint32_t(next);
        record.parent = container.offset;
        record.prevSibling = prev;
        record.nextSibling = i + 1 == containerInfo.childCount ? 0 : uint32_t(next + span);
        record.extOffset = kNoExtData;
        if (CountsAsFile(record)) {
            volume->fileCount++;
            if (isContainer) volume->archiveCount++;
            StepLongOperation(kOSStepProgressBar + kOSActivateProgressWindow);
        }
        bool hasExt = format == kCurrentFileFormat && nameLength < 0;
        err = ReadItemName(refNum, uint8_t(hasExt ? -nameLength : nameLength), record);
        if (err != tb::noErr) return err;
        if (format == kCurrentFileFormat && isContainer) {
            uint8_t word[kFolderLengthWordSize];
            if (GetDataFromReadBuffer(refNum, sizeof word, word) != tb::noErr) return -13;
        }
        if (hasExt) {
            uint16_t length;
            if (CopyExtDataToBuffer(refNum, length) != tb::noErr) return -13;
            PutExtDataInWriteBuffer(cInfo, volume, offset, record, extDataReadBuffer->bytes, length);
        }
        if (isContainer) {
            record.firstChild = descendants ? offset + kRecordSize : 0;
            record.sortKey = kNeverSorted;
            PutFileDataInWriteBuffer(cInfo, volume, offset, record);
            if (filingError) return filingError;
            err = ReadInDirectory(cInfo, DataPtr{volume, offset}, record, refNum, format);
            if (err != tb::noErr) return err;
        } else {
            PutFileDataInWriteBuffer(cInfo, volume, offset, record);
        }
        if (filingError) return filingError;
        prev = offset;
        next += span;
    }
    return next == end ? tb::noErr : -13;
}

// ---- Disks ----

// The root record of a disk as stored; `nameLength` negative when an ext block follows.
static OSErr ReadRoot(tb::FSIORefNum refNum, FileDirInfo& root, int& nameLength, uint64_t& freeBytes) {
    std::memset(&root, 0, sizeof root);
    if (sFormat == kCurrentFileFormat) {
        uint8_t bytes[kRootStoredSize];
        OSErr err = GetDataFromReadBuffer(refNum, sizeof bytes, bytes);
        if (err != tb::noErr) return err;
        ByteSwapFileDirInfoForRead(bytes, root);
        nameLength = int8_t(bytes[40]);
        uint8_t len = uint8_t(nameLength < 0 ? -nameLength : nameLength);
        if (len > 31) len = 31;
        root.name[0] = len;
        std::memcpy(root.name + 1, bytes + 41, len);
        return tb::noErr;
    }
    uint8_t bytes[kOldRootSize];
    OSErr err = GetDataFromReadBuffer(refNum, sizeof bytes, bytes);
    if (err != tb::noErr) return err;
    OldFileDirInfo old;
    ByteSwapOldFileDirInfoForRead(bytes, old);
    uint8_t len = bytes[36] > 27 ? 27 : bytes[36];
    old.name[0] = len;
    std::memcpy(old.name + 1, bytes + 37, len);
    OldToNewFileDirInfo(old, root);
    nameLength = 0;
    freeBytes = tb::GetBE32(bytes + 64);
    return tb::noErr;
}

// Sets up the read buffer at the start of a disk's data.
static OSErr StartDiskBlock(tb::FSIORefNum refNum, uint32_t position) {
    filingError = 0;
    sReadOffset = 0;
    rbBufferInUse = 0;
    wbBufferInUse = 0;
    scratchStart = 0;
    if (sFormat == kCurrentFileFormat) {
        FileBlockHeader header;
        OSErr err = ReadBlockHeader(refNum, position, header);
        if (err != tb::noErr) return err;
        rbCurrentBlockLength = header.used;
    } else {
        rbCurrentBlockLength = uint32_t(sForkSize - position);
    }
    readFilePos = rbCurrentBlockPosition = position;
    return tb::noErr;
}

// A tagged block: kept whatever its tag, at the head of the record's list.
static OSErr ReadTaggedBlock(CatalogWindowInfo* cInfo, uint32_t& position, tb::FSIORefNum refNum) {
    uint8_t head[kTaggedHeaderSize];
    OSErr err = ReadExactly(refNum, position, head, sizeof head);
    if (err != tb::noErr) return err;
    OSType tag = tb::GetBE32(head + 4);
    uint32_t length = tb::GetBE32(head + 8);
    uint32_t next = tb::GetBE32(head + 12);
    if (uint64_t(position) + kTaggedHeaderSize + length > sForkSize) return tb::eofErr;
    if (next != 0 && next <= position) return -13;
    tb::Handle data = nullptr;
    if (length) {
        data = tb::NewHandleClear(length);
        if (!data) return tb::memFullErr;
        err = ReadExactly(refNum, uint64_t(position) + kTaggedHeaderSize, data->bytes, length);
        if (err != tb::noErr) {
            tb::DisposeHandle(data);
            return err;
        }
    }
    TaggedBlock* block = new (std::nothrow) TaggedBlock;
    if (!block) {
        tb::DisposeHandle(data);
        return tb::memFullErr;
    }
    block->tag = tag;
    block->data = data;
    block->next = cInfo->taggedBlocks;
    cInfo->taggedBlocks = block;
    position = next;
    return tb::noErr;
}

// The disk's header; `position` becomes the next block's position.
static OSErr ReadVolumeHead(tb::FSIORefNum refNum, uint32_t& position, VolumeHeader& header,
                            uint8_t note[kOldNoteMax + 1]) {
    uint32_t next;
    note[0] = 0;
    if (sFormat == kCurrentFileFormat) {
        uint8_t bytes[kVolumeBlockHeadSize];
        OSErr err = GetDataFromReadBuffer(refNum, sizeof bytes, bytes);
        if (err != tb::noErr) return err;
        ByteSwapVolumeHeaderForRead(bytes, header);
        next = tb::GetBE32(bytes + kVolumeStoredSize);
    } else {
        uint8_t bytes[kOldVolumeHeaderSize];
        OSErr err = GetDataFromReadBuffer(refNum, sizeof bytes, bytes);
        if (err != tb::noErr) return err;
        OldToNewVolumeHeader(bytes, header, note, next);
    }
    // The chain only moves forward, so it cannot loop.
    if (next != 0 && next <= position) return -13;
    position = next;
    return tb::noErr;
}

static void AppendVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    volume->freeSlotList = 0;
    volume->nextVolume = nullptr;
    volume->prevVolume = cInfo->volumeListTail;
    if (cInfo->volumeListTail) cInfo->volumeListTail->nextVolume = volume;
    else cInfo->volumeListHead = volume;
    cInfo->volumeListTail = volume;
    NoteSpillCandidate();
}

// Root extension data: the old format's item note, or the stored block.
static OSErr ReadRootExtData(CatalogWindowInfo* cInfo, VolumeHandle volume, FileDirInfo& root, int nameLength,
                             const uint8_t note[kOldNoteMax + 1], tb::FSIORefNum refNum) {
    if (sFormat == kOldFileFormat) {
        if (note[0] == 0) return tb::noErr;
        uint8_t block[8 + kOldNoteMax];
        ExtDataBlock head{uint16_t(note[0] + 8), 1};
        ExtDataEntry entry{note[0], uint16_t(cInfo->noteExtID)};
        std::memcpy(block, &head, sizeof head);
        std::memcpy(block + 4, &entry, sizeof entry);
        std::memcpy(block + 8, note + 1, note[0]);
        PutExtDataInWriteBuffer(cInfo, volume, kRootOffset, root, block, head.blockLength);
        return tb::noErr;
    }
    if (nameLength >= 0) return tb::noErr;
    uint16_t length;
    OSErr err = CopyExtDataToBuffer(refNum, length);
    if (err != tb::noErr) return err;
    PutExtDataInWriteBuffer(cInfo, volume, kRootOffset, root, extDataReadBuffer->bytes, length);
    return tb::noErr;
}

// Fills the new volume record's header and fixes up its root.
static bool SetUpVolumeAndRoot(VolumeHandle volume, const VolumeHeader& stored, FileDirInfo& root,
                               uint64_t oldFreeBytes, bool& onLabelList) {
    CopyStoredVolumeHeader(*volume, stored);
    if (sFormat == kOldFileFormat) volume->freeBytes = oldFreeBytes;
    volume->fileCount = volume->archiveCount = 0;
    volume->extData = nullptr;
    volume->extScratchPos = int32_t(kNoScratchPos);
    volume->extLength = 0;
    // The old root's fact bits are taken before the bits they share are cleared.
    if (sFormat == kOldFileFormat) {
        volume->volumeFlags = 0;
        if (root.flags & kOldRootOnLabelList) {
            root.flags &= uint16_t(~kOldRootOnLabelList);
            volume->volumeFlags |= kOnLabelListFlag;
        }
        if (!(root.flags & kOldRootSeveralCopies)) volume->labelCopies = 1;
        root.flags &= uint16_t(~kOldRootSeveralCopies);
    }
    root.flags &= uint16_t(~(kFDExpanded | kFDSelected | kFDDeleted | 0x0008));
    root.prevSibling = root.nextSibling = 0;
    root.extOffset = kNoExtData;
    if (root.diskType > kLastDiskType) return false;
    if (root.diskType == 0) root.diskType = root.size > kDiskTypeGuessLimit ? 1 : 2;
    onLabelList = volume->volumeFlags & kOnLabelListFlag;
    return true;
}

// A disk that could not be read: the user skips it (0) or stops reading (the error).
static OSErr AskAboutUnreadableDisk(CatalogWindowInfo* cInfo, VolumeHandle volume, const FileDirInfo& root,
                                    OSErr err) {
    Str255 name;
    GetItemName(cInfo, DataPtr{volume, kRootOffset}, root, name);
    int16_t item = 0;
    DStandardAlert(kAlertCaution, 80, name, nullptr, nullptr, nullptr, kAlertDefault1Cancel2, &item);
    if (item == 1) gDocumentReadInPart = true;
    return item == 1 ? OSErr(tb::noErr) : err;
}

static void ReleaseVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    ClearReadFileBuffer(cInfo, volume, false);
    ClearExtReadFileBuffer(cInfo, volume, false);
    DisposeVolume(volume);
}

OSErr ReadInVolume(CatalogWindowInfo* cInfo, uint32_t& position, tb::FSIORefNum refNum, uint16_t format) {
    sFormat = format;
    uint32_t blockPosition = position;
    if (format == kCurrentFileFormat) {
        uint8_t mark[4];
        OSErr err = ReadExactly(refNum, position, mark, sizeof mark);
        if (err != tb::noErr) return err;
        if (tb::GetBE32(mark) == kTaggedBlockMark) return ReadTaggedBlock(cInfo, position, refNum);
    }
    OSErr err = StartDiskBlock(refNum, blockPosition);
    if (err != tb::noErr) return err;
    VolumeHeader stored;
    uint8_t note[kOldNoteMax + 1];
    err = ReadVolumeHead(refNum, position, stored, note);
    FileDirInfo root;
    int nameLength = 0;
    uint64_t oldFreeBytes = 0;
    if (err == tb::noErr) err = ReadRoot(refNum, root, nameLength, oldFreeBytes);
    if (err != tb::noErr) return err;
    // A root must be a volume root of depth 0, and its count must fit in what is left of the document.
    uint32_t smallestItem = format == kCurrentFileFormat ? kItemFixedSize + 1 : kOldItemHeaderSize + 1;
    if (!(root.flags & kFDContainer) || root.archiveType != kVolumeRootType || root.depth != 0 ||
        uint64_t(root.descendantCount) * smallestItem > BytesLeft() ||
        VolumeLengthForRecords(1) + uint64_t(kRecordSize) * root.descendantCount > UINT32_MAX)
        return -13;
    VolumeHandle volume = nullptr;
    OSErr result = AllocateMem(cInfo, VolumeLengthForRecords(1 + root.descendantCount), volume);
    if (result > 1 || result < 0 || !volume) {
        if (result == 0 || result == 1) result = tb::memFullErr;
        MemoryError(20, result);
        DisposeVolume(volume);
        return result;
    }
    bool onLabelList = false;
    if (!SetUpVolumeAndRoot(volume, stored, root, oldFreeBytes, onLabelList)) err = -13;
    if (err == tb::noErr) err = ReadRootExtData(cInfo, volume, root, nameLength, note, refNum);
    if (err == tb::noErr) {
        root.firstChild = root.descendantCount ? kFirstItemOffset : 0;
        root.sortKey = kNeverSorted;
        PutFileData(DataPtr{volume, kRootOffset}, root, cInfo->scratchRefNum);
        if (filingError) {
            err = filingError;
            ReleaseVolume(cInfo, volume);
            return err;
        }
        SetVolumeBusy(volume);
        err = ReadInDirectory(cInfo, DataPtr{volume, kRootOffset}, root, refNum, format);
        ClearVolumeBusy(volume);
    }
    if (err == 1) {
        ReleaseVolume(cInfo, volume);
        return 1;
    }
    if (err != tb::noErr) {
        err = AskAboutUnreadableDisk(cInfo, volume, root, err);
        ReleaseVolume(cInfo, volume);
        return err;
    }
    ClearReadFileBuffer(cInfo, volume, true);
    ClearExtReadFileBuffer(cInfo, volume, true);
    if (filingError) {
        err = filingError;
        ReleaseVolume(cInfo, volume);
        return err;
    }
    cInfo->totalFiles += volume->fileCount;
    cInfo->totalArchives += volume->archiveCount;
    cInfo->volumeCount += 1;
    cInfo->lineCount += 1;
    AppendVolume(cInfo, volume);
    // A disk joins the label list only once it is read whole, so the list never names a released volume.
    if (onLabelList) {
        DataPtr rootPtr{volume, kRootOffset};
        bool wholeRedraw = false;
        // Without room on the list the disk is not flagged as listed, so it can be added later.
        if (!LRAddSpecToList(cInfo, &rootPtr, &wholeRedraw, false)) volume->volumeFlags &= ~kOnLabelListFlag;
    }
    return tb::noErr;
}

// ---- The whole document ----

// Reads and checks the header into `record`; sets `imported` for the old format.
static OSErr ReadHeader(tb::FSIORefNum refNum, CatalogWindowInfo* record, bool& imported) {
    uint8_t word[2];
    OSErr err = ReadExactly(refNum, 14, word, sizeof word);
    if (err != tb::noErr) return err;
    sFormat = tb::GetBE16(word);
    if (sFormat == kCurrentFileFormat) {
        uint8_t bytes[kCatHeaderSize];
        err = ReadExactly(refNum, 0, bytes, sizeof bytes);
        if (err != tb::noErr) return err;
        ByteSwapCatFileDataForRead(bytes, *record);
    } else if (sFormat == kOldFileFormat) {
        imported = true;
        uint8_t bytes[kOldCatHeaderSize];
        err = ReadExactly(refNum, 0, bytes, sizeof bytes);
        if (err != tb::noErr) return err;
        OldCatFileData old;
        ByteSwapOldCatFileDataForRead(bytes, old);
        OldToNewCatFileData(old, *record);
    } else {
        return -2;
    }
    if (record->signature1 != kCatSignature1 || record->signature2 != kCatSignature2 ||
        record->signature3 != kCatSignature3 || record->signature4 != kCatSignature4 || !CatFileDataIsSound(*record))
        return -1;
    return tb::noErr;
}

// What belongs to the window comes from the provisional record; the rest of the
// run-time state starts afresh.
static void TakeOverWindowState(CatalogWindowInfo* record, const CatalogWindowInfo* provisional, bool imported) {
    record->nextWindow = provisional->nextWindow;
    record->window = provisional->window;
    record->documentRef = provisional->documentRef;
    record->documentRefNum = provisional->documentRefNum;
    record->scratchFileRef = provisional->scratchFileRef;
    record->extScratchFileRef = provisional->extScratchFileRef;
    record->scratchRefNum = provisional->scratchRefNum;
    record->extScratchRefNum = provisional->extScratchRefNum;
    record->hScrollBar = provisional->hScrollBar;
    record->pane1ScrollBar = provisional->pane1ScrollBar;
    record->pane2ScrollBar = provisional->pane2ScrollBar;
    // The scroll bar controls answer to this record's bars from now on.
    for (LongScrollBar* bar : {&record->hScrollBar, &record->pane1ScrollBar, &record->pane2ScrollBar})
        if (bar->control) tb::SetControlReference(static_cast<tb::ControlRef>(bar->control), bar);
    record->untitledNumber = provisional->untitledNumber;
    record->fileFormat = kCurrentFileFormat;
    // The kind decides how the record is treated everywhere; a document only ever holds a catalog.
    record->windowType = catalogType;
    record->savedState = 1;
    record->importedOldFormat = imported;
    record->lineCount = 0;
    record->pane1TopLine = record->pane2TopLine = 0;
    record->pane1PageLines = record->pane2PageLines = 0;
    record->volumeCount = 0;
    record->totalArchives = 0;
    record->totalFiles = 0;
    if (record->startingSerial == 0) record->startingSerial = 1;
    record->notUsed30 = 0xFFFFFFFF;
    record->notInterpreted8 = record->notInterpreted20 = 0;
    // The status bar follows the application's setting, not the document's.
    record->headerTop = provisional->headerTop ? 30 : 0;
    record->showStatusBar = provisional->headerTop ? 1 : 0;
    record->listTop = int16_t((provisional->listTop ? (gHaveAqua ? 16 : 20) : 0) + record->headerTop);
    record->placardWidth = 192;
}

static TaggedBlock* FindTag(CatalogWindowInfo* cInfo, OSType tag) {
    for (TaggedBlock* b = cInfo->taggedBlocks; b; b = b->next)
        if (b->tag == tag) return b;
    return nullptr;
}

struct ExtKindSlot {
    OSType kind;
    int16_t defaultID;
    int16_t CatalogWindowInfo::*field;
    const char* nameKey;
    // Documents written before the kind existed lack it; it is declared in
    // their table as they are read, so that what the catalog stores under it
    // from now on is named in the document it is saved to.
    bool declareWhenMissing = false;
};
static const ExtKindSlot kExtKinds[kExtDataKindCount] = {
    {kExtItemNote, kDefaultNoteExtID, &CatalogWindowInfo::noteExtID, "item note ext data name"},
    {kExtVersion, kDefaultVersionExtID, &CatalogWindowInfo::versionExtID, "version ext data name"},
    {kExtComment, kDefaultCommentExtID, &CatalogWindowInfo::commentExtID, "comment ext data name"},
    {kExtVolumeAlias, kDefaultAliasExtID, &CatalogWindowInfo::aliasExtID, "volume alias ext data name"},
    {kExtLongName, kDefaultNameExtID, &CatalogWindowInfo::nameExtID, "long name ext data name"},
    {kExtUserVolumeName, kDefaultUserVolumeExtID, &CatalogWindowInfo::userVolumeExtID, "user volume ext data name"},
    {kExtVolumePath, kDefaultPathExtID, &CatalogWindowInfo::pathExtID, "volume path ext data name"},
    {kExtUnicodeName, kDefaultUnicodeNameExtID, &CatalogWindowInfo::unicodeNameExtID, "unicode name ext data name",
     true},
};

static bool TableUsesID(tb::Handle table, int16_t id) {
    uint16_t count = tb::GetBE16(table->bytes);
    uint32_t entrySize = tb::GetBE32(table->bytes + 2);
    for (uint32_t i = 0; i < count; ++i)
        if (int16_t(tb::GetBE16(table->bytes + kExtDataIDTableHead + size_t(i) * entrySize)) == id) return true;
    return false;
}

// Adds an entry for `kind` under a fresh id, one that neither the table nor
// another kind of the catalog uses; -1 when no id is free or the table cannot grow.
static int16_t AddKindToTable(CatalogWindowInfo* cInfo, tb::Handle table, const ExtKindSlot& slot) {
    uint16_t count = tb::GetBE16(table->bytes);
    uint32_t entrySize = tb::GetBE32(table->bytes + 2);
    if (count == UINT16_MAX) return -1;
    std::vector<bool> taken(UINT16_MAX + 1);
    for (uint32_t i = 0; i < count; ++i)
        taken[tb::GetBE16(table->bytes + kExtDataIDTableHead + size_t(i) * entrySize)] = true;
    for (const ExtKindSlot& other : kExtKinds)
        if (&other != &slot) taken[uint16_t(cInfo->*other.field)] = true;
    int16_t id = 0;
    while (id < INT16_MAX && taken[uint16_t(id)]) ++id;
    if (taken[uint16_t(id)]) return -1;
    size_t at = kExtDataIDTableHead + size_t(count) * entrySize;
    if (tb::SetHandleSize(table, at + entrySize) != tb::noErr) return -1;
    uint8_t* entry = table->bytes + at;
    std::memset(entry, 0, entrySize);
    tb::PutBE16(entry, uint16_t(id));
    tb::PutBE32(entry + 2, slot.kind);
    Str255 name;
    UGetLocalizedPString(slot.nameKey, name);
    size_t room = entrySize - 8;
    if (room > sizeof(Str31)) room = sizeof(Str31);
    if (room > 0) tb::PStrCopy(entry + 8, name, room);
    tb::PutBE16(table->bytes, uint16_t(count + 1));
    return id;
}

// The catalog's extension ids from its 'extd' table. A kind the table lacks
// keeps its default id unless another kind already uses that id; then it gets
// a fresh id, added to the table, so that no two kinds share an id.
static void ResolveExtDataIDs(CatalogWindowInfo* cInfo) {
    for (const ExtKindSlot& slot : kExtKinds) cInfo->*slot.field = slot.defaultID;
    TaggedBlock* extd = FindTag(cInfo, kTagExtDataIDs);
    if (!extd) return;
    if (!ExtDataIDTableIsSound(extd->data)) {
        // A damaged table is replaced by a new one, which names the default ids.
        tb::Handle table = NewExtDataIDTable();
        if (!table) return;
        tb::DisposeHandle(extd->data);
        extd->data = table;
        return;
    }
    bool found[kExtDataKindCount];
    for (int k = 0; k < kExtDataKindCount; ++k) {
        int16_t id = FLookUpExtDataID(extd->data, kExtKinds[k].kind);
        found[k] = id != -1;
        if (found[k]) cInfo->*kExtKinds[k].field = id;
    }
    for (int k = 0; k < kExtDataKindCount; ++k) {
        if (found[k]) continue;
        if (!kExtKinds[k].declareWhenMissing && !TableUsesID(extd->data, kExtKinds[k].defaultID)) continue;
        cInfo->*kExtKinds[k].field = AddKindToTable(cInfo, extd->data, kExtKinds[k]);
    }
}

// One print object from its block; bytes that do not give a usable object
// give the default one.
template <typename Object>
static Object* ReadPrintObject(CatalogWindowInfo* cInfo, OSType tag, tb::OSStatus (*unflatten)(tb::Handle, Object*&),
                               tb::OSStatus (*validate)(Object*, bool*), tb::OSStatus (*create)(Object*&),
                               tb::OSStatus (*makeDefault)(Object*)) {
    TaggedBlock* block = FindTag(cInfo, tag);
    Object* object = nullptr;
    if (block && unflatten(block->data, object) == tb::kPMNoError && validate(object, nullptr) == tb::kPMNoError)
        return object;
    if (!object) create(object);
    makeDefault(object);
    return object;
}

// The page format and print settings from their blocks.
static void SetUpPrintObjects(CatalogWindowInfo* cInfo) {
    tb::PMBegin();
    cInfo->pageFormat = ReadPrintObject(cInfo, kTagPageFormat, tb::PMUnflattenPageFormat, tb::PMValidatePageFormat,
                                        tb::PMNewPageFormat, tb::PMDefaultPageFormat);
    cInfo->printSettings = ReadPrintObject(cInfo, kTagPrintSettings, tb::PMUnflattenPrintSettings,
                                           tb::PMValidatePrintSettings, tb::PMNewPrintSettings,
                                           tb::PMDefaultPrintSettings);
    tb::PMEnd();
}

// Reads every block of the chain; 1 when the user stopped.
static OSErr ReadAllBlocks(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, uint32_t position) {
    // An old document of a catalog without disks ends where its first disk would start.
    if (sFormat == kOldFileFormat && position == sForkSize) return tb::noErr;
    while (position != 0) {
        uint16_t format = sFormat;
        OSErr err = ReadInVolume(cInfo, position, refNum, format);
        if (err == 1) return 1;
        if (err != tb::noErr) {
            DStandardAlert(kAlertStop, 93, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
            gDocumentReadInPart = true;
            break;
        }
    }
    return tb::noErr;
}

void StartFilingProgress(const unsigned char* docName, const char* textKey, uint32_t files, bool abortable) {
    Str255 text;
    UGetLocalizedPString(textKey, text);
    // The count comes from the document's header: a wild one only keeps the bar from moving.
    const int32_t steps = int32_t(std::min<uint32_t>(files, INT32_MAX)) - 1;
    StartStatusBox(docName, text, true, false, steps, abortable);
}

OSErr ReadInFile(WindowRef window, CatalogWindowInfo*& record, tb::FSIORefNum refNum, const unsigned char* docName,
                 bool& imported) {
    imported = false;
    gDocumentReadInPart = false;
    ReallocateBuffer();
    TryToIncreaseFreeMemory();
    ReallocateBuffer();
    CatalogWindowInfo* provisional = record;
    CatalogWindowInfo* fresh = new (std::nothrow) CatalogWindowInfo;
    if (!fresh) return tb::memFullErr;
    fresh->window = window;
    // The memory manager may spill the disks of the catalog being read, too.
    AddCatalogToMemoryManager(fresh);
    // The buffers stand for the ones the opening code makes around the read;
    // the writer's read windows go with them.
    ReleaseFilingBuffers();
    dataReadBuffer = NewMemoryBuffer();
    extDataReadBuffer = NewMemoryBuffer();
    // Without memory for an ext buffer, each ext block gets one of its own size.
    OSErr err = dataReadBuffer ? tb::FSGetForkSize(refNum, sForkSize) : OSErr(tb::memFullErr);
    if (err == tb::noErr) err = ReadHeader(refNum, fresh, imported);
    if (err != tb::noErr) {
        ReleaseFilingBuffers();
        DisposeCatalogWindowRecord(fresh);
        return err;
    }
    // Window seam: the window takes the document's place and size when the
    // catalog window code places it.
    const uint32_t storedFiles = fresh->totalFiles;  // recounted as the disks are read
    TakeOverWindowState(fresh, provisional, imported);
    uint32_t position = sFormat == kCurrentFileFormat ? fresh->firstBlockPos : kOldCatHeaderSize;
    StartFilingProgress(docName, imported ? "progress bar string importing file message"
                                          : "progress bar string opening file message",
                        storedFiles, true);
    OSErr result = ReadAllBlocks(fresh, refNum, position);
    ResetLongOperation();
    ReleaseFilingBuffers();
    ResolveExtDataIDs(fresh);
    SetUpPrintObjects(fresh);
    // The scratch files went over to the new record with the window.
    provisional->scratchRefNum = provisional->extScratchRefNum = 0;
    provisional->scratchFileRef = provisional->extScratchFileRef = tb::FSRef();
    DisposeCatalogWindowRecord(provisional);
    record = fresh;
    return result;
}
