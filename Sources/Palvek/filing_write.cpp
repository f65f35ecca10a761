// Writing catalog documents: the header, one block per disk with its items in
// list order, the tagged blocks; or the old format for export. Items go
// through one large write buffer; spilled volumes are read back in windows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Endian.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Printing.h"

// The fork's position: the file position where the write buffer's first byte belongs.
static uint64_t sForkPos = 0;
// Zero bytes for reserved block headers, folder length words and block padding. A single write
// taken from here must not be longer than kBlockUnit.
static const uint8_t sZeros[kBlockUnit] = {};
static const unsigned char sBlank[] = " ";  // an empty name's stand-in

// A name as stored: its length byte, negated when an extension block follows,
// then at most 31 characters. An empty name is stored as one blank, since a
// length of 0 could not be negated. Answers the number of characters written.
static uint8_t PutStoredName(uint8_t* at, const FileDirInfo& record) {
    // The stored form drops characters past the 31st, which keeps the write inside the 1 + 31
    // bytes that PutItem sets aside for the name.
    uint8_t len = record.name[0] > 31 ? 31 : record.name[0];
    const unsigned char* chars = record.name + 1;
    if (len == 0) {
        len = 1;
        chars = sBlank;
    }
    // A five-character name is stored with length byte 5, or 251 (-5 as an unsigned byte) when an
    // extension block follows. The blank standing in for an empty name gives 1 or 255.
    at[0] = record.extOffset != kNoExtData ? uint8_t(-int(len)) : len;
    std::memcpy(at + 1, chars, len);
    return len;
}

// ---- Direct writes and the write buffer ----

static OSErr WriteDirect(tb::FSIORefNum refNum, const void* data, uint32_t count) {
    // The position moves on only after a successful write. Bytes still waiting in the write buffer
    // belong at sForkPos too, so a direct write must come when the buffer is empty, or the two
    // would claim the same place in the file.
    OSErr err = tb::FSWriteFork(refNum, sForkPos, data, count);
    if (err == tb::noErr) sForkPos += count;
    return err;
}

// Patches a word that was written earlier. sForkPos stays where it is, so appending continues
// undisturbed after a patch.
static OSErr WriteBE32At(tb::FSIORefNum refNum, uint64_t position, uint32_t value) {
    uint8_t bytes[4];
    tb::PutBE32(bytes, value);
    return tb::FSWriteFork(refNum, position, bytes, sizeof bytes);
}

// On failure the bytes stay counted in the buffer and the position does not move, so positions
// worked out from the two remain consistent.
static OSErr FlushWriteBuffer(tb::FSIORefNum refNum) {
    if (wbBufferInUse == 0) return tb::noErr;
    OSErr err = WriteDirect(refNum, dataWriteBuffer->bytes, wbBufferInUse);
    if (err == tb::noErr) wbBufferInUse = 0;
    return err;
}

// Drops whatever has not been flushed, so on the successful path FlushWriteBuffer has to run
// first. Clearing the pointer makes SetUpWriteFileBuffer get a new buffer for the next disk.
static void ReleaseWriteBuffer() {
    tb::DisposeHandle(dataWriteBuffer);
    dataWriteBuffer = nullptr;
    wbBufferInUse = 0;
}

// Appends bytes in file order. Data is copied whole or written whole, never split between buffer
// and fork, and PatchFolderLength relies on that when it looks for a length word.
OSErr PutDataInWriteBuffer(tb::FSIORefNum refNum, int32_t count, const void* data) {
    if (count < 0) {
        std::fprintf(stderr, "%s:%d: assertion failed: count >= 0\n", __FILE__, __LINE__);
        std::abort();
    }
    size_t size = tb::GetHandleSize(dataWriteBuffer);
    // 128 bytes of the buffer are always left spare. With a 1000-byte buffer holding 800, a put of
    // 100 needs 1028, so the 800 are flushed first and the 100 then go to the start of the buffer.
    if (uint64_t(count) + wbBufferInUse + 128 > size) {
        OSErr err = FlushWriteBuffer(refNum);
        if (err != tb::noErr) return err;
        // A put larger than a small buffer goes straight to the fork.
        if (uint64_t(count) + 128 > size) return WriteDirect(refNum, data, uint32_t(count));
    }
    std::memcpy(dataWriteBuffer->bytes + wbBufferInUse, data, size_t(count));
    wbBufferInUse += uint32_t(count);
    return tb::noErr;
}

// The file position where the next put will land, whether or not the bytes before it have been
// flushed: with sForkPos at 5000 and 300 bytes waiting, it is 5300. A flush in between does not
// change the answer.
void GetWriteBufferPos(tb::FSIORefNum, uint64_t& position) { position = sForkPos + wbBufferInUse; }

// ---- Read windows over spilled volumes ----

static void FillItemWindow(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset) {
    uint32_t bufferRecords = uint32_t(tb::GetHandleSize(dataReadBuffer) / kRecordSize);
    uint32_t length = volume->areaLength - (offset - kRootOffset);
    if (length > bufferRecords * kRecordSize) length = bufferRecords * kRecordSize;
    // The window holds whole records, so a record that starts inside it also ends inside it. If
    // records were 100 bytes and the buffer 1050, a full window would be 1000 bytes.
    length -= length % kRecordSize;
    if (tb::FSReadFork(cInfo->scratchRefNum, uint64_t(volume->scratchPos) + (offset - kRootOffset),
                       dataReadBuffer->bytes, length) != tb::noErr)
        DeathAlert(1);
    rbStartOff = offset;
    rbEndOff = offset + length;
    rbBufferInUse = length;
    scratchStart = offset - kRootOffset;
}

static void FillExtWindow(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t extOffset) {
    // An offset at or past the end of the extension data gives an empty window instead of a
    // wrapped-around length. GetExtDataFromReadBuffer then finds the block outside the window and
    // takes its other path.
    uint32_t length = volume->extLength > extOffset ? volume->extLength - extOffset : 0;
    if (length > tb::GetHandleSize(extDataReadBuffer)) length = uint32_t(tb::GetHandleSize(extDataReadBuffer));
    if (tb::FSReadFork(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos) + extOffset,
                       extDataReadBuffer->bytes, length) != tb::noErr)
        DeathAlert(1);
    rbExtStartOff = extOffset;
    rbExtEndOff = extOffset + length;
    rbExtBufferInUse = length;
    extScratchStart = extOffset;
}

// Prepares the shared buffers for one disk. The count of waiting bytes is reset without a flush,
// so the previous disk's data must already be in the fork.
void SetUpWriteFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    wbBufferInUse = 0;
    if (!dataWriteBuffer) dataWriteBuffer = NewMemoryBuffer();
    // Window offsets are relative to a volume, so a window left from the previous disk would match
    // the same offsets and hand out the wrong disk's records. Both windows are emptied before
    // either is filled.
    rbStartOff = rbEndOff = rbBufferInUse = 0;
    rbExtStartOff = rbExtEndOff = rbExtBufferInUse = 0;
    // An area no longer than one record holds nothing beyond the root, which is read through
    // GetFileData, so no item window is loaded.
    if ((volume->volumeState & kVolItemsSpilled) && volume->areaLength > kRecordSize) {
        if (!dataReadBuffer) dataReadBuffer = NewMemoryBuffer();
        if (dataReadBuffer) FillItemWindow(cInfo, volume, kFirstItemOffset);
    }
    if ((volume->volumeState & kVolExtSpilled) && volume->extLength > 0) {
        if (!extDataReadBuffer) extDataReadBuffer = NewMemoryBuffer();
        if (extDataReadBuffer) FillExtWindow(cInfo, volume, 0);
    }
}

// Copies one item record out, so the caller's copy stays good when a later read moves the window.
// Volumes in memory, a missing read buffer and the root record go through the ordinary item
// access.
void GetFileDataFromReadBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, FileDirInfo& record) {
    if (!(volume->volumeState & kVolItemsSpilled) || !dataReadBuffer || offset == kRootOffset) {
        GetFileData(DataPtr{volume, offset}, record, cInfo->scratchRefNum);
        return;
    }
    // List order need not follow storage order, so the wanted record can lie before the window as
    // well as after it. In both cases the window is reloaded to start at that record.
    if (offset < rbStartOff || offset >= rbEndOff) FillItemWindow(cInfo, volume, offset);
    if (offset + kRecordSize > rbEndOff) {
        // Outside the spilled area: let the item access say so.
        GetFileData(DataPtr{volume, offset}, record, cInfo->scratchRefNum);
        return;
    }
    std::memcpy(&record, dataReadBuffer->bytes + (offset - rbStartOff), kRecordSize);
}

static uint16_t BlockLengthAt(const uint8_t* p) {
    ExtDataBlock head;
    // The header is copied out because a block may start at an address not aligned for the
    // structure.
    std::memcpy(&head, p, sizeof head);
    return head.blockLength;
}

// An ext block that the window cannot hold, read from the scratch file into a
// block of its own size (a block is at most 65,535 bytes).
static std::vector<uint8_t> sOwnExtBlock;

// Reads the block header first to learn the length, then the whole block. The result points into
// sOwnExtBlock and is good until the next call, which may resize it.
static const uint8_t* ReadOwnExtBlock(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t at) {
    if (uint64_t(at) + sizeof(ExtDataBlock) > volume->extLength) return nullptr;
    uint8_t head[sizeof(ExtDataBlock)];
    const uint64_t pos = uint64_t(volume->extScratchPos) + at;
    size_t actual = 0;
    if (tb::FSReadFork(cInfo->extScratchRefNum, pos, head, sizeof head, &actual) != tb::noErr ||
        actual != sizeof head)
        DeathAlert(1);
    const uint16_t blockLength = BlockLengthAt(head);
    // The length comes from the data itself, so it is checked before it sizes a buffer. With
    // extLength 1000, a block at 900 claiming 120 bytes would end at 1020 and is refused with a
    // null answer.
    if (blockLength < sizeof(ExtDataBlock) || uint64_t(at) + blockLength > volume->extLength) return nullptr;
    sOwnExtBlock.resize(blockLength);
    if (tb::FSReadFork(cInfo->extScratchRefNum, pos, sOwnExtBlock.data(), blockLength, &actual) != tb::noErr ||
        actual != blockLength)
        DeathAlert(1);
    return sOwnExtBlock.data();
}

// Finds an item's extension block without copying it for the caller. The answer points into the
// volume's own data, the read window or sOwnExtBlock, so the caller must not free it and must be
// done with it before the next extension read. A null block with length 0 means no whole block was
// found at that offset.
void GetExtDataFromReadBuffer(CatalogWindowInfo* cInfo, const DataPtr& item, const FileDirInfo& record,
                              const uint8_t*& block, uint16_t& length) {
    block = nullptr;
    length = 0;
    VolumeHandle volume = item.volume;
    uint64_t at = record.extOffset;
    if (!(volume->volumeState & kVolExtSpilled)) {
        size_t size = tb::GetHandleSize(volume->extData);
        if (at + sizeof(ExtDataBlock) > size) return;
        uint16_t blockLength = BlockLengthAt(volume->extData->bytes + at);
        if (at + blockLength > size) return;
        block = volume->extData->bytes + at;
        length = blockLength;
        return;
    }
    if (!extDataReadBuffer) extDataReadBuffer = NewMemoryBuffer();
    // The order of the tests matters: the block's length may be read only once its header is known
    // to lie inside the window. The test is asked again after a refill, when the window starts
    // exactly at the block.
    auto inWindow = [&] {
        return extDataReadBuffer && at >= rbExtStartOff && at + sizeof(ExtDataBlock) <= rbExtEndOff &&
               at + BlockLengthAt(extDataReadBuffer->bytes + (at - rbExtStartOff)) <= rbExtEndOff;
    };
    if (!inWindow() && extDataReadBuffer) FillExtWindow(cInfo, volume, uint32_t(at));
    const uint8_t* p = nullptr;
    if (inWindow()) p = extDataReadBuffer->bytes + (at - rbExtStartOff);
    else p = ReadOwnExtBlock(cInfo, volume, uint32_t(at));  // longer than the window, or no window
    if (!p) return;
    const uint16_t blockLength = BlockLengthAt(p);
    if (blockLength < sizeof(ExtDataBlock)) return;
    block = p;
    length = blockLength;
}

// Adds the catalog header and the stored sizes kept on each disk. Tagged blocks are not in the
// sum, which makes it an estimate for PreSizeFork; WriteOutFile sets the real length at the end.
// Two disks of 5000 + 300 and 2000 + 0 bytes add 7300 in the current format and 7000 in the old
// one, which leaves extension data out.
uint64_t CalcFileSize(CatalogWindowInfo* cInfo, bool oldFormat) {
    uint64_t size = kCatHeaderSize;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume)
        size += v->storedSize + (oldFormat ? 0 : uint64_t(v->extStoredSize));
    return size;
}

// ---- Items ----

// Puts an item's ext block, swapped; -11 when the block in memory is damaged.
static OSErr PutExtBlock(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, const DataPtr& item,
                         const FileDirInfo& record) {
    const uint8_t* block;
    uint16_t length;
    GetExtDataFromReadBuffer(cInfo, item, record, block, length);
    if (!block) return -11;
    uint8_t* copy;
    // The swap works on a copy, since the block found may be the volume's live data. The copy
    // belongs to this method and is deleted once it has been put.
    ByteSwapExtDataForWrite(block, length, copy);
    if (!copy) {
        // With no copy made, a block whose own length field agrees with the length found is not
        // treated as damaged, so this raises the alert.
        if (length >= sizeof(ExtDataBlock) && BlockLengthAt(block) == length) DeathAlert(18);
        return -11;
    }
    OSErr err = PutDataInWriteBuffer(refNum, length, copy);
    delete[] copy;
    return err;
}

// Writes the folder length word of a container whose subtree has just been put.
static OSErr PatchFolderLength(tb::FSIORefNum refNum, uint64_t wordPos) {
    uint64_t end;
    GetWriteBufferPos(refNum, end);
    // The length counts what follows the word, not the word itself: a word at 5000 with the
    // subtree ending at 5600 holds 596. The folder's own extension block comes after the word and
    // is included.
    uint32_t value = uint32_t(end - wordPos - 4);
    // A word at or past sForkPos is still in the buffer and is patched there. Patching the fork
    // instead would be undone when the buffer is flushed over it.
    if (wordPos >= sForkPos) {
        tb::PutBE32(dataWriteBuffer->bytes + (wordPos - sForkPos), value);
        return tb::noErr;
    }
    return WriteBE32At(refNum, wordPos, value);
}

// Puts an item as its fixed part and name, then for a container a length word, then the extension
// block, then the whole subtree through WriteOutDirectory. The two methods call each other down
// the folder tree.
static OSErr PutItem(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& container,
                     const FileDirInfo& record, tb::FSIORefNum refNum, uint16_t depth) {
    uint8_t fixed[kItemFixedSize + 1 + 31];
    ByteSwapFileDirInfoForWrite(record, fixed);
    const uint8_t len = PutStoredName(fixed + kItemFixedSize, record);
    const bool hasExt = record.extOffset != kNoExtData;
    OSErr err = PutDataInWriteBuffer(refNum, int32_t(kItemFixedSize + 1 + len), fixed);
    if (err != tb::noErr) return err;
    bool isContainer = record.flags & kFDContainer;
    uint64_t wordPos = 0;
    if (isContainer) {
        // The subtree's size is not known yet, so zeros hold the place. The position is taken
        // before the put, and stays right even if that put flushes the buffer.
        GetWriteBufferPos(refNum, wordPos);
        err = PutDataInWriteBuffer(refNum, 4, sZeros);
        if (err != tb::noErr) return err;
    }
    if (hasExt) {
        err = PutExtBlock(cInfo, refNum, DataPtr{volume, offset}, record);
        if (err != tb::noErr) return err;
    }
    if (!isContainer) return tb::noErr;
    err = WriteOutDirectory(cInfo, volume, offset, record, refNum, false, uint16_t(depth + 1));
    if (err != tb::noErr) return err;
    // The flag tested is that of the enclosing container, not of this item. Without it the length
    // word keeps its zeros.
    if (container.flags & kFDCustom) return PatchFolderLength(refNum, wordPos);
    return tb::noErr;
}

// Old-format items carry no extension block and no folder length word. The distance worked out by
// WriteOutDirectory takes their place in the tree, and the name length is stored without negation.
static OSErr PutOldItem(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& record,
                        tb::FSIORefNum refNum, uint32_t distance) {
    OldFileDirInfo old;
    NewToOldFileDirInfo(record, old);
    old.parentOrDiskType = distance;
    uint8_t fixed[kOldItemHeaderSize + 1 + 31];
    ByteSwapOldFileDirInfoForWrite(old, fixed);
    uint8_t len = record.name[0] > 31 ? 31 : record.name[0];
    fixed[kOldItemHeaderSize] = len;
    std::memcpy(fixed + kOldItemHeaderSize + 1, record.name + 1, len);
    OSErr err = PutDataInWriteBuffer(refNum, int32_t(kOldItemHeaderSize + 1 + len), fixed);
    if (err != tb::noErr || !(record.flags & kFDContainer)) return err;
    return WriteOutDirectory(cInfo, volume, offset, record, refNum, true, uint16_t(record.depth + 1));
}

// Writes a container's children, each followed by its own subtree, so the file follows list order
// with parents before their contents. It serves both formats and stops at the first error.
OSErr WriteOutDirectory(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& container,
                        tb::FSIORefNum refNum, bool oldFormat, uint16_t expectedDepth) {
    (void)offset;
    // Bounds the recursion, so a folder that leads back to one of its own ancestors ends in an
    // error rather than in endless nesting.
    if (expectedDepth > kMaxFolderDepth) return -11;
    // A sibling chain longer than the volume can hold has a loop in it.
    uint32_t visitsLeft = VolumeRecordCount(volume);
    uint32_t distance = 0;
    for (uint32_t child = container.firstChild; child != 0;) {
        // The count is per sibling chain: in a volume of three records, a fourth visit in one
        // chain fails the save.
        if (visitsLeft-- == 0) return -11;
        FileDirInfo record;
        GetFileDataFromReadBuffer(cInfo, volume, child, record);
        if (CountsAsFile(record)) StepLongOperation(kOSStepProgressBar + kOSActivateProgressWindow);
        OSErr err;
        if (!oldFormat) {
            // The stored depth has to agree with the level reached by walking the tree; a mismatch
            // means the item links are damaged.
            if (record.depth != expectedDepth) return -11;
            err = PutItem(cInfo, volume, child, container, record, refNum, expectedDepth);
        } else {
            // Distances count one kOldRootSize per record between the container and the child,
            // whatever the records take in the file. The first child is 1 unit away; if it is a
            // folder with 3 descendants, the next sibling is 1 + 3 + 1 = 5 units away.
            distance += kOldRootSize;
            err = PutOldItem(cInfo, volume, child, record, refNum, distance);
            if (record.flags & kFDContainer) distance += kOldRootSize * record.descendantCount;
        }
        if (err != tb::noErr) return err;
        child = record.nextSibling;
    }
    return tb::noErr;
}

// ---- Blocks ----

// The block header, padding and terminator of a block whose data has been written.
static OSErr EndBlock(tb::FSIORefNum refNum, uint64_t blockStart) {
    FileBlockHeader header;
    // Works from sForkPos, so the buffer must be flushed before a block is ended, or the waiting
    // bytes would be missing from the length and overwritten by the padding.
    header.used = uint32_t(sForkPos - blockStart - kFileBlockHeaderSize);
    header.allocated = FileBlockAllocatedLength(header.used);
    uint8_t bytes[kFileBlockHeaderSize];
    ByteSwapFileBlockHeaderForWrite(header, bytes);
    OSErr err = tb::FSWriteFork(refNum, blockStart, bytes, sizeof bytes);
    // Pads the data with zeros up to the allocated length: 1500 bytes used of 2048 allocated take
    // 548 zeros. The terminator then follows directly and points back to the start of the data.
    if (err == tb::noErr) err = WriteDirect(refNum, sZeros, header.allocated - header.used);
    if (err != tb::noErr) return err;
    FileBlockTerminator terminator;
    terminator.dataPosition = uint32_t(blockStart + kFileBlockHeaderSize);
    uint8_t foot[kFileBlockTerminatorSize];
    ByteSwapFileBlockTerminatorForWrite(terminator, foot);
    return WriteDirect(refNum, foot, sizeof foot);
}

// Links a block's data from the previous block's next field, or from the header.
static OSErr LinkBlock(tb::FSIORefNum refNum, uint64_t previousNextField, uint64_t dataStart) {
    // 0 stands for no previous block. It cannot be mistaken for a real field, because the catalog
    // header occupies the start of the file.
    return WriteBE32At(refNum, previousNextField ? previousNextField : 16, uint32_t(dataStart));
}

// The root goes straight to the fork while the buffer is still empty. Its extension block then
// becomes the first thing in the buffer, ahead of the items.
static OSErr WriteRoot(CatalogWindowInfo* cInfo, VolumeHandle volume, const FileDirInfo& root, tb::FSIORefNum refNum) {
    uint8_t bytes[kRootStoredSize] = {};
    ByteSwapFileDirInfoForWrite(root, bytes);
    PutStoredName(bytes + 40, root);
    const bool hasExt = root.extOffset != kNoExtData;
    OSErr err = WriteDirect(refNum, bytes, sizeof bytes);
    if (err == tb::noErr && hasExt) err = PutExtBlock(cInfo, refNum, DataPtr{volume, kRootOffset}, root);
    return err;
}

static OSErr WriteOldRoot(const VolumeHandle volume, const FileDirInfo& root, tb::FSIORefNum refNum) {
    OldFileDirInfo old;
    NewToOldFileDirInfo(root, old);
    old.parentOrDiskType = 0;
    // These three bits are cleared first and set again from the volume's own fields, so values
    // carried over from the root's flags cannot leak into them.
    old.flags &= uint16_t(~(kOldRootOnLabelList | kOldRootHasUserName | kOldRootSeveralCopies));
    if (volume->volumeFlags & kOnLabelListFlag) old.flags |= kOldRootOnLabelList;
    if (volume->userVolumeName[0] != 0) old.flags |= kOldRootHasUserName;
    if (volume->labelCopies >= 2) old.flags |= kOldRootSeveralCopies;
    uint8_t bytes[kOldRootSize] = {};
    ByteSwapOldFileDirInfoForWrite(old, bytes);
    // The name starts at byte 37 and the free space at byte 64, which leaves room for exactly 27
    // characters.
    uint8_t len = root.name[0] > 27 ? 27 : root.name[0];
    bytes[36] = len;
    std::memcpy(bytes + 37, root.name + 1, len);
    // The old field has 32 bits. Free space that does not fit is stored as the largest value:
    // 6,000,000,000 bytes becomes 4,294,967,295, while 3,000,000,000 is stored as it is.
    tb::PutBE32(bytes + 64, (volume->freeBytes >> 32) ? 0xFFFFFFFF : uint32_t(volume->freeBytes));
    return WriteDirect(refNum, bytes, sizeof bytes);
}

static OSErr WriteVolumeHead(CatalogWindowInfo* cInfo, VolumeHandle volume, const FileDirInfo& root,
                             tb::FSIORefNum refNum, bool oldFormat) {
    if (oldFormat) {
        uint8_t note[kOldNoteMax];
        // The length goes in as the room available and is then held to that maximum. A disk
        // without a note gets length 0, so the uninitialized array is not taken for text.
        int16_t noteLength = kOldNoteMax;
        if (!GetExtData(DataPtr{volume, kRootOffset}, root, note, cInfo->noteExtID, noteLength,
                        cInfo->extScratchRefNum))
            noteLength = 0;
        if (noteLength > int16_t(kOldNoteMax)) noteLength = kOldNoteMax;
        uint8_t bytes[kOldVolumeHeaderSize];
        NewToOldVolumeHeader(*volume, note, uint32_t(noteLength), bytes);
        return WriteDirect(refNum, bytes, sizeof bytes);
    }
    uint8_t bytes[kVolumeBlockHeadSize] = {};
    ByteSwapVolumeHeaderForWrite(*volume, bytes);
    return WriteDirect(refNum, bytes, sizeof bytes);
}

// One disk: its block (current format) or its old volume header, root and items.
static OSErr WriteVolume(CatalogWindowInfo* cInfo, VolumeHandle volume, tb::FSIORefNum refNum, bool oldFormat,
                         uint64_t& previousNextField) {
    TryToIncreaseFreeMemory();
    uint64_t blockStart = sForkPos;
    OSErr err = tb::noErr;
    // Holds the place of the block header, whose lengths are known only after the items are
    // written; EndBlock fills it in.
    if (!oldFormat) err = WriteDirect(refNum, sZeros, kFileBlockHeaderSize);
    if (err != tb::noErr) return err;
    uint64_t dataStart = sForkPos;
    FileDirInfo root;
    GetFileData(DataPtr{volume, kRootOffset}, root, cInfo->scratchRefNum);
    err = WriteVolumeHead(cInfo, volume, root, refNum, oldFormat);
    if (err != tb::noErr) return err;
    uint64_t nextField = dataStart + (oldFormat ? kOldVolumeHeaderSize - 4 : kVolumeStoredSize);
    SetUpWriteFileBuffer(cInfo, volume);
    // In the old format the first disk is not linked from the header, so linking starts with the
    // second. In the current format each disk is linked, the first one from the catalog header.
    if (previousNextField || !oldFormat) err = LinkBlock(refNum, previousNextField, dataStart);
    if (err != tb::noErr) return err;
    previousNextField = nextField;
    err = oldFormat ? WriteOldRoot(volume, root, refNum) : WriteRoot(cInfo, volume, root, refNum);
    if (err != tb::noErr) return err;
    SetVolumeBusy(volume);
    err = WriteOutDirectory(cInfo, volume, kRootOffset, root, refNum, oldFormat, uint16_t(root.depth + 1));
    // Cleared before the error is looked at, so a failed save does not leave the volume marked
    // busy.
    ClearVolumeBusy(volume);
    if (err != tb::noErr) return err;
    err = FlushWriteBuffer(refNum);
    ReleaseWriteBuffer();
    if (err != tb::noErr || oldFormat) return err;
    return EndBlock(refNum, blockStart);
}

// A tagged block. One without data still gets its whole tagged header, so that
// no reader takes it for a disk.
static OSErr WriteTaggedBlock(const TaggedBlock* tagged, tb::FSIORefNum refNum, uint64_t& previousNextField) {
    uint64_t blockStart = sForkPos;
    OSErr err = WriteDirect(refNum, sZeros, kFileBlockHeaderSize);
    if (err != tb::noErr) return err;
    uint64_t dataStart = sForkPos;
    uint32_t length = uint32_t(tb::GetHandleSize(tagged->data));
    uint8_t head[kTaggedHeaderSize];
    PutTaggedHeader(head, tagged->tag, length, 0);
    err = WriteDirect(refNum, head, sizeof head);
    if (err == tb::noErr && length) err = WriteDirect(refNum, tagged->data->bytes, length);
    if (err == tb::noErr) err = LinkBlock(refNum, previousNextField, dataStart);
    if (err != tb::noErr) return err;
    // The link to the following block goes 12 bytes into this block's data, inside the tagged
    // header.
    previousNextField = dataStart + 12;
    return EndBlock(refNum, blockStart);
}

static TaggedBlock* FindTaggedBlock(CatalogWindowInfo* cInfo, OSType tag) {
    for (TaggedBlock* b = cInfo->taggedBlocks; b; b = b->next)
        if (b->tag == tag) return b;
    return nullptr;
}

// The page format and print settings as they stand now, in their tagged blocks.
static void RefreshPrintBlocks(CatalogWindowInfo* cInfo) {
    TaggedBlock* blocks[2];
    const OSType tags[2] = {kTagPageFormat, kTagPrintSettings};
    for (int i = 0; i < 2; ++i) {
        blocks[i] = FindTaggedBlock(cInfo, tags[i]);
        if (blocks[i]) continue;
        blocks[i] = new (std::nothrow) TaggedBlock;
        if (!blocks[i]) return;
        blocks[i]->tag = tags[i];
        blocks[i]->next = cInfo->taggedBlocks;
        cInfo->taggedBlocks = blocks[i];
    }
    for (TaggedBlock* b : blocks) {
        tb::DisposeHandle(b->data);
        b->data = nullptr;
    }
    tb::PMFlattenPageFormat(cInfo->pageFormat, blocks[0]->data);
    tb::PMFlattenPrintSettings(cInfo->printSettings, blocks[1]->data);
}

// The fork is grown to the estimate first, so that a full disk fails the save
// before anything is written.
static OSErr PreSizeFork(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, bool oldFormat) {
    uint64_t oldSize;
    OSErr err = tb::FSGetForkSize(refNum, oldSize);
    if (err != tb::noErr) return err;
    err = tb::FSAllocateFork(refNum, CalcFileSize(cInfo, oldFormat));
    if (err != tb::noErr) {
        // A partly grown fork is put back to its former size before the error is passed on.
        tb::FSSetForkSize(refNum, oldSize);
        return err;
    }
    // The shared position and buffer count start afresh for this file; what an earlier save left
    // in them would shift every position.
    sForkPos = 0;
    wbBufferInUse = 0;
    return tb::noErr;
}

static OSErr WriteHeader(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, bool oldFormat) {
    // The changes below are made to a copy of the header part, so the open window keeps its own
    // values.
    CatFileData header = *cInfo;
    if (header.headerTop != 0) header.headerTop = 30;
    if (header.listTop != 0) header.listTop = gHaveAqua ? 16 : 20;
    // The position in memory belongs to an earlier file. The link to the first block is patched in
    // by LinkBlock once that block's place is known.
    header.firstBlockPos = 0;
    if (oldFormat) {
        uint8_t bytes[kOldCatHeaderSize];
        NewToOldCatFileData(header, bytes);
        return WriteDirect(refNum, bytes, sizeof bytes);
    }
    uint8_t bytes[kCatHeaderSize];
    ByteSwapCatFileDataForWrite(header, bytes);
    return WriteDirect(refNum, bytes, sizeof bytes);
}

// Writes a whole catalog to an open fork, which stays open and remains the caller's. After an
// error the remaining writing steps are skipped, but the buffer and the progress display are still
// cleaned up.
OSErr WriteOutFile(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, const unsigned char* docName, bool oldFormat) {
    RefreshPrintBlocks(cInfo);
    OSErr err = PreSizeFork(cInfo, refNum, oldFormat);
    if (err == tb::noErr) err = WriteHeader(cInfo, refNum, oldFormat);
    // A save shows how far it got but cannot stop halfway.
    if (err == tb::noErr)
        StartFilingProgress(docName, oldFormat ? "progress bar string exporting file message"
                                               : "progress bar string saving file message",
                            cInfo->totalFiles, false);
    // Carries the place of the last written next field from disk to disk and on to the tagged
    // blocks, which joins them in one chain.
    uint64_t previousNextField = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v && err == tb::noErr; v = v->nextVolume)
        err = WriteVolume(cInfo, v, refNum, oldFormat, previousNextField);
    if (!oldFormat)
        for (const TaggedBlock* b = cInfo->taggedBlocks; b && err == tb::noErr; b = b->next)
            err = WriteTaggedBlock(b, refNum, previousNextField);
    // WriteVolume has already done this after a full disk; it is needed here for one that returned
    // early with an error.
    ReleaseWriteBuffer();
    // The fork ends where the last block ends; the pre-sized rest is cut off.
    if (err == tb::noErr) err = tb::FSSetForkSize(refNum, sForkPos);
    // Also after a failure: its alert is not shown under a progress window.
    ResetLongOperation();
    return err;
}

// ---- Saving beside the previous document ----

static std::string ParentPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file beside `target` in its folder, under a hidden name of
// its own that no other file has (made, never found).
static OSErr CreateFileBeside(const tb::FSRef& target, tb::FSRef& temp) {
    tb::FSRef parent;
    OSErr err = tb::FSPathMakeRef(ParentPath(target.path), parent);
    if (err != tb::noErr) return err;
    // The new file's name is cut so that it stays a valid name beside the longest name.
    const std::string stem = "." + tb::FSRefName(target).substr(0, 200) + ".saving";
    // For a target named Disks the names tried are .Disks.saving, then .Disks.saving-1 up to
    // .Disks.saving-99. Only a name already taken leads to another try; other errors, or a
    // hundredth clash, end the loop and are returned.
    for (int n = 0;; ++n) {
        std::string tempName = stem + (n ? "-" + std::to_string(n) : "");
        err = tb::FSCreateFile(parent, tempName, temp);
        if (err != tb::dupFNErr || n == 99) break;
    }
    return err;
}

// Replaces a file with what the callback writes to an open fork; an error from the callback
// abandons the replacement. With keepOpen the caller receives the fork and must close it, and
// finds 0 there after a failure. Without it the fork is closed here.
OSErr WriteFileReplacing(const tb::FSRef& target, OSType fileType, const std::function<OSErr(tb::FSIORefNum)>& write,
                         tb::FSIORefNum* keepOpen) {
    if (keepOpen) *keepOpen = 0;
    tb::FSRef temp;
    OSErr err = CreateFileBeside(target, temp);
    if (err != tb::noErr) return err;
    tb::FSIORefNum refNum = 0;
    err = tb::FSOpenFork(temp, tb::fsRdWrPerm, refNum);
    if (err == tb::noErr) err = write(refNum);
    // The contents are flushed before the rename, so the target's name does not pass to a file
    // whose writing has still failed to complete.
    if (err == tb::noErr) err = tb::FSFlushFork(refNum);
    if (err == tb::noErr) err = tb::FSReplaceObject(temp, target);
    if (err != tb::noErr) {
        // refNum is still 0 when opening failed, and then there is no fork to close. The new file
        // is removed in either case.
        if (refNum) tb::FSCloseFork(refNum);
        tb::FSDeleteObject(temp);
        return err;
    }
    tb::FinderInfo info;
    info.fdType = fileType;
    info.fdCreator = kCatalogCreator;
    tb::WriteFinderInfo(target, info);  // where the file system keeps none, the name extension tells
    if (keepOpen) {
        *keepOpen = refNum;
        return tb::noErr;
    }
    return tb::FSCloseFork(refNum);
}

// Joins the replacing step to the catalog writer and picks the file type for the format. On
// success newRefNum is an open fork that the caller must keep or close: DoSave holds it as the
// document, and an export closes it.
OSErr WriteDocumentReplacing(CatalogWindowInfo* cInfo, const tb::FSRef& target, bool oldFormat,
                             tb::FSIORefNum& newRefNum) {
    const std::string name = tb::FSRefName(target);
    return WriteFileReplacing(
        target, oldFormat ? kOldCatalogFileType : kCatalogFileType,
        [&](tb::FSIORefNum refNum) {
            Str255 title;
            tb::PStrSet(title, name.data(), name.size(), sizeof title);
            return WriteOutFile(cInfo, refNum, title, oldFormat);
        },
        &newRefNum);
}
