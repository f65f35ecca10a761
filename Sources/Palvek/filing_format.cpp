// The byte layout of catalog documents: every stored record converted field by
// field between memory (host order) and the file (big-endian), both formats.
// Bytes that no reader interprets are written as zeros.
#include <cstring>
#include <new>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Endian.h"

using tb::GetBE16;
using tb::GetBE32;
using tb::GetBE64;
using tb::PutBE16;
using tb::PutBE32;
using tb::PutBE64;

// Rounds the whole block, header and terminator included, up to a multiple of 1024 and returns
// what is left for data and padding. For 100 used bytes the span is 120, so the result is 1004 and
// the block takes 1024; 1004 used bytes fit exactly and come back unchanged; 1005 give 2028, a
// block of 2048.
uint32_t FileBlockAllocatedLength(uint32_t used) {
    uint64_t span = uint64_t(used) + kFileBlockHeaderSize + kFileBlockTerminatorSize;
    if (span % kBlockUnit == 0) return used;
    return uint32_t(span / kBlockUnit * kBlockUnit + (kBlockUnit - kFileBlockHeaderSize - kFileBlockTerminatorSize));
}

// ---- Items ----

// For containers the four bytes at offset 2 are archiveType then sortKey; held
// as one 32-bit value with archiveType as its high half, they convert as one field.
void ByteSwapFileDirInfoForWrite(const FileDirInfo& r, uint8_t out[kItemFixedSize]) {
    // The file fields are packed without alignment gaps, the 32-bit type at offset 2 and the
    // 64-bit size at 10, so each is stored on its own instead of copying the struct. The name is
    // not part of these 40 bytes.
    PutBE16(out + 0, r.flags);
    PutBE32(out + 2, r.fileType);
    PutBE32(out + 6, r.fileCreator);
    PutBE64(out + 10, r.size);
    PutBE32(out + 18, r.parent);
    PutBE32(out + 22, r.created);
    PutBE32(out + 26, r.modified);
    PutBE16(out + 30, r.depth);
    PutBE32(out + 32, r.childCount);
    PutBE32(out + 36, r.descendantCount);
}

// Sets the fields held in the 40 bytes and no others: the name and extOffset keep what they had,
// so a caller with a fresh record has to fill them itself.
void ByteSwapFileDirInfoForRead(const uint8_t in[kItemFixedSize], FileDirInfo& r) {
    r.flags = GetBE16(in + 0);
    r.fileType = GetBE32(in + 2);
    r.fileCreator = GetBE32(in + 6);
    r.size = GetBE64(in + 10);
    r.parent = GetBE32(in + 18);
    r.created = GetBE32(in + 22);
    r.modified = GetBE32(in + 26);
    r.depth = GetBE16(in + 30);
    r.childCount = GetBE32(in + 32);
    r.descendantCount = GetBE32(in + 36);
}

// The old size has 32 bits, which puts every later field four bytes earlier than in the current
// item and makes the header 36 bytes long. The name and freeBytes are left to the caller.
void ByteSwapOldFileDirInfoForWrite(const OldFileDirInfo& r, uint8_t out[kOldItemHeaderSize]) {
    PutBE16(out + 0, r.flags);
    PutBE32(out + 2, r.fileType);
    PutBE32(out + 6, r.fileCreator);
    PutBE32(out + 10, r.size);
    PutBE32(out + 14, r.parentOrDiskType);
    PutBE32(out + 18, r.created);
    PutBE32(out + 22, r.modified);
    PutBE16(out + 26, r.depth);
    PutBE32(out + 28, r.childCount);
    PutBE32(out + 32, r.descendantCount);
}

void ByteSwapOldFileDirInfoForRead(const uint8_t in[kOldItemHeaderSize], OldFileDirInfo& r) {
    r.flags = GetBE16(in + 0);
    r.fileType = GetBE32(in + 2);
    r.fileCreator = GetBE32(in + 6);
    r.size = GetBE32(in + 10);
    r.parentOrDiskType = GetBE32(in + 14);
    r.created = GetBE32(in + 18);
    r.modified = GetBE32(in + 22);
    r.depth = GetBE16(in + 26);
    r.childCount = GetBE32(in + 28);
    r.descendantCount = GetBE32(in + 32);
}

void NewToOldFileDirInfo(const FileDirInfo& r, OldFileDirInfo& old) {
    old = OldFileDirInfo{};
    old.flags = r.flags;
    old.created = r.created;
    old.modified = r.modified;
    old.depth = r.depth;
    old.childCount = r.childCount;
    old.descendantCount = r.descendantCount;
    std::memcpy(old.name, r.name, sizeof old.name);
    // Sizes of 4 GB and above do not fit the old field and are stored as its maximum instead of
    // being cut to the low half: 5 GB, 0x140000000, becomes 0xFFFFFFFF, not 0x40000000.
    old.size = (r.size >> 32) ? 0xFFFFFFFF : uint32_t(r.size);
    // Files keep type and creator; containers archiveType, sortKey and firstChild,
    // which share those bytes. The root's disk type is not stored.
    old.fileType = r.fileType;
    old.fileCreator = r.fileCreator;
    old.parentOrDiskType = 0;
}

void OldToNewFileDirInfo(const OldFileDirInfo& old, FileDirInfo& r) {
    std::memset(&r, 0, sizeof r);
    r.flags = old.flags;
    r.fileType = old.fileType;
    r.fileCreator = old.fileCreator;
    r.size = old.size;
    // Flags and fileType must already be set, because archiveType shares the bytes of fileType.
    // The root carries its disk type over; any other item gets 0, since its old value is a
    // distance and not a parent.
    r.parent = (r.flags & kFDContainer) && r.archiveType == kVolumeRootType ? old.parentOrDiskType : 0;
    r.created = old.created;
    r.modified = old.modified;
    r.depth = old.depth;
    r.childCount = old.childCount;
    r.descendantCount = old.descendantCount;
    std::memcpy(r.name, old.name, sizeof r.name);
    // Old items have no extension data; the zero left by the memset must be replaced by the value
    // that says so.
    r.extOffset = kNoExtData;
}

// ---- Column headers ----

void ByteSwapColumnHeaderForWrite(const ColumnHeader& h, uint8_t out[18]) {
    // Both formats store this 18-byte layout. The three spare bytes are written as zeros; signed
    // fields keep their bit pattern through the cast, so -1 is stored as 0xFFFF and reads back as
    // -1.
    out[0] = h.inUse;
    out[1] = 0;
    PutBE16(out + 2, 0);
    PutBE16(out + 4, uint16_t(h.headerNumber));
    PutBE16(out + 6, uint16_t(h.kind));
    PutBE16(out + 8, h.width);
    PutBE16(out + 10, uint16_t(h.frame.top));
    PutBE16(out + 12, uint16_t(h.frame.left));
    PutBE16(out + 14, uint16_t(h.frame.bottom));
    PutBE16(out + 16, uint16_t(h.frame.right));
}

void ByteSwapColumnHeaderForRead(const uint8_t in[18], ColumnHeader& h) {
    h.inUse = in[0];
    h.spare1 = 0;
    h.spare2 = 0;
    h.headerNumber = int16_t(GetBE16(in + 4));
    h.kind = int16_t(GetBE16(in + 6));
    h.width = GetBE16(in + 8);
    h.frame.top = int16_t(GetBE16(in + 10));
    h.frame.left = int16_t(GetBE16(in + 12));
    h.frame.bottom = int16_t(GetBE16(in + 14));
    h.frame.right = int16_t(GetBE16(in + 16));
}

// ---- Extension blocks ----

void ByteSwapExtDataForWrite(const uint8_t* block, uint32_t length, uint8_t*& copy) {
    copy = nullptr;
    if (length < sizeof(ExtDataBlock)) return;
    ExtDataBlock head;
    std::memcpy(&head, block, sizeof head);
    if (head.blockLength != length) return;
    // Entry lengths are taken before swapping, and every entry must lie inside the block.
    uint32_t at = sizeof head;
    for (uint16_t i = 0; i < head.entryCount; ++i) {
        // Two tests per entry: its header must fit before it is read, and its data must fit before
        // the next step starts from it.
        if (at + sizeof(ExtDataEntry) > length) return;
        ExtDataEntry entry;
        std::memcpy(&entry, block + at, sizeof entry);
        at += sizeof entry + entry.dataLength;
        if (at > length) return;
    }
    // The copy is made after the checks, so the loop below can follow the same lengths without
    // testing again. The caller owns it and frees it with delete[].
    copy = new (std::nothrow) uint8_t[length];
    if (!copy) return;
    std::memcpy(copy, block, length);
    PutBE16(copy + 0, head.blockLength);
    PutBE16(copy + 2, head.entryCount);
    at = sizeof head;
    for (uint16_t i = 0; i < head.entryCount; ++i) {
        ExtDataEntry entry;
        std::memcpy(&entry, block + at, sizeof entry);
        PutBE16(copy + at, entry.dataLength);
        PutBE16(copy + at + 2, entry.extID);
        // The step uses the length held in entry; the one in copy is big-endian by now, and on a
        // little-endian machine a length of 12 read from there would come out as 3072.
        at += sizeof entry + entry.dataLength;
    }
}

// ---- Block headers and terminators ----

void ByteSwapFileBlockHeaderForWrite(const FileBlockHeader& h, uint8_t out[kFileBlockHeaderSize]) {
    PutBE16(out + 0, h.kind);
    PutBE32(out + 2, h.allocated);
    PutBE32(out + 6, h.used);
    PutBE32(out + 10, h.continuation);
}

void ByteSwapFileBlockHeaderForRead(const uint8_t in[kFileBlockHeaderSize], FileBlockHeader& h) {
    h.kind = GetBE16(in + 0);
    h.allocated = GetBE32(in + 2);
    h.used = GetBE32(in + 6);
    h.continuation = GetBE32(in + 10);
}

void ByteSwapFileBlockTerminatorForWrite(const FileBlockTerminator& t, uint8_t out[kFileBlockTerminatorSize]) {
    PutBE16(out + 0, t.kind);
    PutBE32(out + 2, t.dataPosition);
}

void PutTaggedHeader(uint8_t out[kTaggedHeaderSize], OSType tag, uint32_t length, uint32_t next) {
    PutBE32(out + 0, kTaggedBlockMark);
    PutBE32(out + 4, tag);
    PutBE32(out + 8, length);
    PutBE32(out + 12, next);
}

// ---- Strings in fixed fields ----

// A length-prefixed string into a field of `capacity` bytes: the text, then zeros.
void PutPStrField(uint8_t* out, const unsigned char* s, size_t capacity) {
    std::memset(out, 0, capacity);
    // The length byte uses one byte of the field, so a 28-byte field holds 27 characters and a
    // text of 40 is cut to 27. A capacity of 0 is not allowed, since capacity - 1 would wrap.
    size_t len = s[0] < capacity ? s[0] : capacity - 1;
    out[0] = uint8_t(len);
    std::memcpy(out + 1, s + 1, len);
}

// A field of `capacity` bytes to a length-prefixed string, the length clamped to the field.
void GetPStrField(const uint8_t* in, unsigned char* s, size_t capacity) {
    // A damaged length cannot reach past the field: 200 in a 32-byte field is read as 31.
    size_t len = in[0] < capacity ? in[0] : capacity - 1;
    std::memset(s, 0, capacity);
    s[0] = uint8_t(len);
    std::memcpy(s + 1, in + 1, len);
}

// ---- The stored header ----

// Fields that only the writing machine reads keep its own byte order.
template <typename T>
static void PutHost(uint8_t* out, T v) { std::memcpy(out, &v, sizeof v); }
// memcpy avoids reading a wider type through a byte pointer that may be unaligned. The caller
// names T, and it has to be as wide as what PutHost stored at that offset.
template <typename T>
static T GetHost(const uint8_t* in) {
    T v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

static void PutRect(uint8_t* out, const tb::Rect& r) {
    PutBE16(out + 0, uint16_t(r.top));
    PutBE16(out + 2, uint16_t(r.left));
    PutBE16(out + 4, uint16_t(r.bottom));
    PutBE16(out + 6, uint16_t(r.right));
}

static tb::Rect GetRect(const uint8_t* in) {
    return {int16_t(GetBE16(in)), int16_t(GetBE16(in + 2)), int16_t(GetBE16(in + 4)), int16_t(GetBE16(in + 6))};
}

void ByteSwapCatFileDataForWrite(const CatFileData& h, uint8_t out[kCatHeaderSize]) {
    // Gives zeros to the gaps that no line below fills: 8 to 11, 20 to 23, 442 to 449 and the byte
    // at 455.
    std::memset(out, 0, kCatHeaderSize);
    PutBE32(out + 0, h.signature1);
    PutBE32(out + 4, h.signature2);
    PutBE16(out + 12, h.windowType);
    PutBE16(out + 14, h.fileFormat);
    PutBE32(out + 16, h.firstBlockPos);
    for (int i = 0; i < 3; ++i) PutBE16(out + 24 + 2 * i, uint16_t(h.catalogID[i]));
    PutBE32(out + 30, h.notUsed30);
    // The columns are indexed by slot, the widths and slot numbers further down by kind. 18
    // headers of 18 bytes fill offsets 34 to 357, and the widths start right behind at 358.
    for (int s = 0; s < kColumnCount; ++s) ByteSwapColumnHeaderForWrite(h.columns[s], out + 34 + 18 * s);
    for (int k = 0; k < kColumnCount; ++k) PutBE16(out + 358 + 2 * k, h.columnWidths[k]);
    PutBE32(out + 394, h.totalFiles);
    PutBE32(out + 398, h.totalArchives);
    PutBE32(out + 402, h.volumeCount);
    for (int k = 0; k < kColumnCount; ++k) PutBE16(out + 406 + 2 * k, uint16_t(h.columnSlotOfKind[k]));
    PutBE16(out + 450, uint16_t(h.headerTop));
    PutBE16(out + 452, uint16_t(h.listTop));
    out[454] = h.showStatusBar;
    PutBE32(out + 456, h.signature3);
    PutBE16(out + 460, h.fileSortMethod);
    PutBE16(out + 462, h.volumeSortMethod);
    out[464] = h.fileSortDescending;
    out[465] = h.volumeSortDescending;
    PutBE16(out + 466, h.startingSerial);
    // These five fields stay in host order: on a machine of the other byte order a line count of
    // 500, 0x000001F4, would read as 0xF4010000.
    PutHost(out + 468, h.lineCount);
    PutHost(out + 472, h.pane1TopLine);
    PutHost(out + 476, h.pane2TopLine);
    PutHost(out + 480, h.pane1PageLines);
    PutHost(out + 482, h.pane2PageLines);
    PutRect(out + 484, h.windowBounds);
    PutBE16(out + 492, h.windowValueA);
    PutBE16(out + 494, h.windowValueB);
    std::memcpy(out + 496, h.legacyPrintRecord, sizeof h.legacyPrintRecord);
    PutBE32(out + 616, h.signature4);
    PutBE32(out + 620, h.viewFlags);
}

void ByteSwapCatFileDataForRead(const uint8_t in[kCatHeaderSize], CatFileData& h) {
    // Starts from the defaults, so members not read below have known values. Nothing is checked
    // here; CatFileDataIsSound tests the columns and sort methods in a separate call and does not
    // look at the signatures.
    h = CatFileData{};
    h.signature1 = GetBE32(in + 0);
    h.signature2 = GetBE32(in + 4);
    h.windowType = GetBE16(in + 12);
    h.fileFormat = GetBE16(in + 14);
    h.firstBlockPos = GetBE32(in + 16);
    for (int i = 0; i < 3; ++i) h.catalogID[i] = int16_t(GetBE16(in + 24 + 2 * i));
    h.notUsed30 = GetBE32(in + 30);
    for (int s = 0; s < kColumnCount; ++s) ByteSwapColumnHeaderForRead(in + 34 + 18 * s, h.columns[s]);
    for (int k = 0; k < kColumnCount; ++k) h.columnWidths[k] = GetBE16(in + 358 + 2 * k);
    h.totalFiles = GetBE32(in + 394);
    h.totalArchives = GetBE32(in + 398);
    h.volumeCount = GetBE32(in + 402);
    for (int k = 0; k < kColumnCount; ++k) h.columnSlotOfKind[k] = int16_t(GetBE16(in + 406 + 2 * k));
    h.headerTop = int16_t(GetBE16(in + 450));
    h.listTop = int16_t(GetBE16(in + 452));
    h.showStatusBar = in[454];
    h.signature3 = GetBE32(in + 456);
    h.fileSortMethod = GetBE16(in + 460);
    h.volumeSortMethod = GetBE16(in + 462);
    h.fileSortDescending = in[464];
    h.volumeSortDescending = in[465];
    h.startingSerial = GetBE16(in + 466);
    h.lineCount = GetHost<uint32_t>(in + 468);
    h.pane1TopLine = GetHost<int32_t>(in + 472);
    h.pane2TopLine = GetHost<int32_t>(in + 476);
    h.pane1PageLines = GetHost<int16_t>(in + 480);
    h.pane2PageLines = GetHost<int16_t>(in + 482);
    h.windowBounds = GetRect(in + 484);
    h.windowValueA = GetBE16(in + 492);
    h.windowValueB = GetBE16(in + 494);
    std::memcpy(h.legacyPrintRecord, in + 496, sizeof h.legacyPrintRecord);
    h.signature4 = GetBE32(in + 616);
    h.viewFlags = GetBE32(in + 620);
}

void NewToOldCatFileData(const CatFileData& h, uint8_t out[kOldCatHeaderSize]) {
    std::memset(out, 0, kOldCatHeaderSize);
    PutBE32(out + 0, kCatSignature1);
    PutBE32(out + 4, kCatSignature2);
    PutBE16(out + 12, h.windowType);
    PutBE16(out + 14, kOldFileFormat);
    for (int i = 0; i < 3; ++i) PutBE16(out + 24 + 2 * i, uint16_t(h.catalogID[i]));
    // Slots and kinds 16 and 17 have no room in the old header and are left out. The 16 headers
    // fill offsets 30 to 317.
    for (int s = 0; s < kOldColumnCount; ++s) ByteSwapColumnHeaderForWrite(h.columns[s], out + 30 + 18 * s);
    for (int k = 0; k < kOldColumnCount; ++k) PutBE16(out + 318 + 2 * k, h.columnWidths[k]);
    PutBE32(out + 354, h.totalFiles);
    PutBE32(out + 358, h.totalArchives);
    PutBE32(out + 362, h.volumeCount);
    for (int k = 0; k < kOldColumnCount; ++k) PutBE16(out + 366 + 2 * k, uint16_t(h.columnSlotOfKind[k]));
    // Set to 1 rather than zero; OldCatFileData has no field for these six bytes, and the old
    // reader passes over them.
    std::memset(out + 408, 1, 6);
    PutBE16(out + 416, uint16_t(h.headerTop));
    PutBE16(out + 418, uint16_t(h.listTop));
    out[420] = h.showStatusBar;
    PutBE32(out + 422, kCatSignature3);
    PutBE16(out + 426, h.fileSortMethod);
    PutBE16(out + 428, h.volumeSortMethod);
    out[430] = h.fileSortDescending;
    out[431] = h.volumeSortDescending;
    PutBE16(out + 432, 0);  // the pane split is not kept
    PutBE32(out + 434, h.lineCount);
    PutBE32(out + 438, uint32_t(h.pane1TopLine));
    PutBE32(out + 442, uint32_t(h.pane2TopLine));
    PutBE16(out + 446, uint16_t(h.pane1PageLines));
    PutBE16(out + 448, uint16_t(h.pane2PageLines));
    PutRect(out + 450, h.windowBounds);
    PutBE16(out + 458, h.windowValueA);
    PutBE16(out + 460, h.windowValueB);
    std::memcpy(out + 462, h.legacyPrintRecord, sizeof h.legacyPrintRecord);
    PutBE32(out + 582, kCatSignature4);
}

// Follows the offsets of NewToOldCatFileData, so a change to one needs the same change in the
// other. It also reads the pane split at 432, which that writer leaves at zero.
void ByteSwapOldCatFileDataForRead(const uint8_t in[kOldCatHeaderSize], OldCatFileData& o) {
    o = OldCatFileData{};
    o.signature1 = GetBE32(in + 0);
    o.signature2 = GetBE32(in + 4);
    o.windowType = GetBE16(in + 12);
    o.fileFormat = GetBE16(in + 14);
    for (int i = 0; i < 3; ++i) o.catalogID[i] = int16_t(GetBE16(in + 24 + 2 * i));
    for (int s = 0; s < kOldColumnCount; ++s) ByteSwapColumnHeaderForRead(in + 30 + 18 * s, o.columns[s]);
    for (int k = 0; k < kOldColumnCount; ++k) o.columnWidths[k] = GetBE16(in + 318 + 2 * k);
    o.totalFiles = GetBE32(in + 354);
    o.totalArchives = GetBE32(in + 358);
    o.volumeCount = GetBE32(in + 362);
    for (int k = 0; k < kOldColumnCount; ++k) o.columnSlotOfKind[k] = int16_t(GetBE16(in + 366 + 2 * k));
    o.headerTop = int16_t(GetBE16(in + 416));
    o.listTop = int16_t(GetBE16(in + 418));
    o.showStatusBar = in[420];
    o.signature3 = GetBE32(in + 422);
    o.fileSortMethod = GetBE16(in + 426);
    o.volumeSortMethod = GetBE16(in + 428);
    o.fileSortDescending = in[430];
    o.volumeSortDescending = in[431];
    o.paneSplit = int16_t(GetBE16(in + 432));
    o.lineCount = GetBE32(in + 434);
    o.pane1TopLine = int32_t(GetBE32(in + 438));
    o.pane2TopLine = int32_t(GetBE32(in + 442));
    o.pane1PageLines = int16_t(GetBE16(in + 446));
    o.pane2PageLines = int16_t(GetBE16(in + 448));
    o.windowBounds = GetRect(in + 450);
    o.windowValueA = GetBE16(in + 458);
    o.windowValueB = GetBE16(in + 460);
    std::memcpy(o.legacyPrintRecord, in + 462, sizeof o.legacyPrintRecord);
    o.signature4 = GetBE32(in + 582);
}

void OldToNewCatFileData(const OldCatFileData& o, CatalogWindowInfo& r) {
    // h is the stored-header part of r, so the reset on the next line and the copies below act on
    // the window record itself. Its other members are left alone, except splitY at the end.
    CatFileData& h = r;
    h = CatFileData{};
    h.signature1 = o.signature1;
    h.signature2 = o.signature2;
    h.windowType = o.windowType;
    h.fileFormat = o.fileFormat;
    std::memcpy(h.catalogID, o.catalogID, sizeof h.catalogID);
    h.notUsed30 = 0xFFFFFFFF;
    for (int s = 0; s < kOldColumnCount; ++s) h.columns[s] = o.columns[s];
    for (int k = 0; k < kOldColumnCount; ++k) {
        h.columnWidths[k] = o.columnWidths[k];
        h.columnSlotOfKind[k] = o.columnSlotOfKind[k];
    }
    // The old header knows 16 columns; the two later kinds start hidden.
    for (int k = kOldColumnCount; k < kColumnCount; ++k) {
        h.columns[k] = gDefaultCHeaders[k];
        h.columnWidths[k] = defaultHeaderWidth[k];
        // -1 marks a kind that has no slot, the one negative value CatFileDataIsSound accepts.
        h.columnSlotOfKind[k] = -1;
    }
    h.totalFiles = o.totalFiles;
    h.totalArchives = o.totalArchives;
    h.volumeCount = o.volumeCount;
    h.headerTop = o.headerTop;
    h.listTop = o.listTop;
    h.showStatusBar = o.showStatusBar;
    h.signature3 = o.signature3;
    h.fileSortMethod = o.fileSortMethod;
    h.volumeSortMethod = o.volumeSortMethod;
    h.fileSortDescending = o.fileSortDescending;
    h.volumeSortDescending = o.volumeSortDescending;
    h.startingSerial = 1;
    h.lineCount = o.lineCount;
    h.pane1TopLine = o.pane1TopLine;
    h.pane2TopLine = o.pane2TopLine;
    h.pane1PageLines = o.pane1PageLines;
    h.pane2PageLines = o.pane2PageLines;
    h.windowBounds = o.windowBounds;
    h.windowValueA = o.windowValueA;
    h.windowValueB = o.windowValueB;
    std::memcpy(h.legacyPrintRecord, o.legacyPrintRecord, sizeof h.legacyPrintRecord);
    h.signature4 = o.signature4;
    h.viewFlags = 0;
    // The pane split lives in the window record and not in the stored header, which is why this
    // function takes a CatalogWindowInfo.
    r.splitY = o.paneSplit;
}

bool ColumnSlotsAreSound(const ColumnHeader columns[kColumnCount]) {
    for (int s = 0; s < kColumnCount; ++s) {
        const ColumnHeader& c = columns[s];
        // A slot not in use is skipped and may hold anything. For one in use, kind 3 must go with
        // header number 4, and kind 18 is out of range.
        if (c.inUse && (c.kind < 0 || c.kind >= kColumnCount || c.headerNumber != c.kind + 1)) return false;
    }
    return true;
}

// Sort codes index the method tables: 1..14 file methods, 1..15 volume
// methods, with the two direction codes after each; 0 leaves the order alone.
bool FileSortMethodIsSound(uint16_t method) { return method <= 16; }
// 15 volume methods and the two direction codes end at 17, one above the file limit of 16; the
// type is unsigned, so 0 is the lowest code and passes.
bool VolumeSortMethodIsSound(uint16_t method) { return method <= 17; }

bool CatFileDataIsSound(const CatFileData& h) {
    if (!ColumnSlotsAreSound(h.columns)) return false;
    for (int k = 0; k < kColumnCount; ++k) {
        int16_t slot = h.columnSlotOfKind[k];
        // -1 is let through as a hidden column; other values have to index the columns, so 0 to 17
        // pass and -2 or 18 are refused.
        if (slot != -1 && (slot < 0 || slot >= kColumnCount)) return false;
    }
    return FileSortMethodIsSound(h.fileSortMethod) && VolumeSortMethodIsSound(h.volumeSortMethod);
}

// ---- Volume headers ----

void ByteSwapVolumeHeaderForWrite(const VolumeHeader& v, uint8_t out[kVolumeStoredSize]) {
    PutBE32(out + 0, v.serial);
    PutBE32(out + 4, v.scanDate);
    PutBE32(out + 8, v.labelDate);
    PutBE64(out + 12, v.freeBytes);
    PutBE32(out + 20, v.storedSize);
    PutBE32(out + 24, v.extStoredSize);
    // The offsets leave 32 bytes for this name and 28 for userVolumeName, and sizeof follows the
    // arrays in memory: making either array longer would run into the field behind it.
    PutPStrField(out + 28, v.labelTemplateName, sizeof v.labelTemplateName);
    PutBE16(out + 60, v.labelCopies);
    PutPStrField(out + 62, v.userVolumeName, sizeof v.userVolumeName);
    PutBE32(out + 90, v.volumeFlags);
}

void ByteSwapVolumeHeaderForRead(const uint8_t in[kVolumeStoredSize], VolumeHeader& v) {
    v.serial = GetBE32(in + 0);
    v.scanDate = GetBE32(in + 4);
    v.labelDate = GetBE32(in + 8);
    v.freeBytes = GetBE64(in + 12);
    v.storedSize = GetBE32(in + 20);
    v.extStoredSize = GetBE32(in + 24);
    GetPStrField(in + 28, v.labelTemplateName, sizeof v.labelTemplateName);
    v.labelCopies = GetBE16(in + 60);
    GetPStrField(in + 62, v.userVolumeName, sizeof v.userVolumeName);
    v.volumeFlags = GetBE32(in + 90);
}

void NewToOldVolumeHeader(const VolumeHeader& v, const uint8_t* note, uint32_t noteLength,
                          uint8_t out[kOldVolumeHeaderSize]) {
    std::memset(out, 0, kOldVolumeHeaderSize);
    PutBE32(out + 0, v.serial);
    PutBE32(out + 4, v.scanDate);
    PutBE32(out + 8, v.labelDate);
    // The old header has no place for freeBytes, extStoredSize and volumeFlags, so storedSize
    // follows the dates directly.
    PutBE32(out + 12, v.storedSize);
    PutPStrField(out + 16, v.labelTemplateName, sizeof v.labelTemplateName);
    // The note field runs from its length byte at 48 to offset 273; 225 characters fill it right
    // up to labelCopies at 274, and a longer note is cut.
    if (noteLength > kOldNoteMax) noteLength = kOldNoteMax;
    out[48] = uint8_t(noteLength);
    // Skipped for an empty note, so note may then be null.
    if (noteLength) std::memcpy(out + 49, note, noteLength);
    PutBE16(out + 274, v.labelCopies);
    PutPStrField(out + 276, v.userVolumeName, sizeof v.userVolumeName);
    // OldToNewVolumeHeader reads the next position from here; this function does not know it and
    // writes 0.
    PutBE32(out + 304, 0);
}

void OldToNewVolumeHeader(const uint8_t in[kOldVolumeHeaderSize], VolumeHeader& v, uint8_t note[kOldNoteMax + 1],
                          uint32_t& nextPosition) {
    v.serial = GetBE32(in + 0);
    v.scanDate = GetBE32(in + 4);
    v.labelDate = GetBE32(in + 8);
    v.storedSize = GetBE32(in + 12);
    // The old format has no extension data. freeBytes and volumeFlags have no field in this header
    // either and are not touched, so the caller must set them.
    v.extStoredSize = 0;
    GetPStrField(in + 16, v.labelTemplateName, sizeof v.labelTemplateName);
    GetPStrField(in + 48, note, kOldNoteMax + 1);
    v.labelCopies = GetBE16(in + 274);
    GetPStrField(in + 276, v.userVolumeName, sizeof v.userVolumeName);
    nextPosition = GetBE32(in + 304);
}
