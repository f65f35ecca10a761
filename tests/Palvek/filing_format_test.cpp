// The record codecs of catalog documents: golden bytes where the format fixes
// them, and conversions between the two formats.
#include <gtest/gtest.h>

#include <cstring>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Endian.h"

// The allocated length is whatever makes the data plus 20 bytes of framing a multiple of 1024. For
// 1004 used bytes, 1004 + 20 = 1024 fits exactly. One byte more needs the next kilobyte, 2048 - 20
// = 2028. Zero used bytes still allocate the smallest block, 1004.
TEST(DocumentCodec, PaddingRuleFillsWholeKilobytes) {
    struct Case { uint32_t used, allocated; };
    const Case cases[] = {{0, 1004}, {1, 1004}, {1004, 1004}, {1005, 2028}, {2028, 2028}, {2029, 3052},
                          {100000, 100332}};
    for (const Case& c : cases) {
        // EXPECT_EQ takes its arguments by reference, so the unary plus hands it a promoted
        // temporary instead of the field itself. The same idiom is used for record fields
        // throughout these tests.
        EXPECT_EQ(+(FileBlockAllocatedLength(c.used)), +(c.allocated)) << c.used;
        EXPECT_EQ(+((14 + FileBlockAllocatedLength(c.used) + 6) % 1024), 0u) << c.used;
    }
}

TEST(DocumentCodec, ItemRecordsAreBigEndianAndReadBack) {
    FileDirInfo file{};
    file.flags = kFDLocked | kFDInvisible;
    file.fileType = tb::FourCC("APPL");
    file.fileCreator = tb::FourCC("ttxt");
    // The size needs more than 32 bits and its low bytes all differ, so a swapped half or a
    // reversed byte shows up in the golden bytes 00 00 00 01 23 45 67 89.
    file.size = 0x0000000123456789ull;
    file.parent = 220;
    file.created = 0xA0B0C0D0;
    file.modified = 7;
    file.depth = 3;
    uint8_t bytes[kItemFixedSize];
    ByteSwapFileDirInfoForWrite(file, bytes);
    const uint8_t golden[kItemFixedSize] = {0x08, 0x40, 'A', 'P', 'P', 'L', 't', 't', 'x', 't', 0, 0, 0, 1,
                                            0x23, 0x45, 0x67, 0x89, 0, 0, 0, 220, 0xA0, 0xB0, 0xC0, 0xD0,
                                            0, 0, 0, 7, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, golden, sizeof golden), 0);
    FileDirInfo back{};
    ByteSwapFileDirInfoForRead(bytes, back);
    // Both records start zeroed, so bytes that no assignment touched compare equal too. The
    // comparison relies on the stored part being the first kItemFixedSize bytes of the record in
    // memory.
    EXPECT_EQ(std::memcmp(&back, &file, kItemFixedSize), 0);

    FileDirInfo folder{};
    // The container flag selects a second layout for the same bytes. From offset 2 a file has its
    // four-byte type and creator, while a folder has two 16-bit fields and then firstChild. The
    // codec therefore has to settle the flags before it swaps anything else.
    folder.flags = kFDContainer;
    folder.archiveType = 9;
    folder.sortKey = kNeverSorted;
    folder.firstChild = 304;
    folder.childCount = 2;
    folder.descendantCount = 5;
    ByteSwapFileDirInfoForWrite(folder, bytes);
    EXPECT_EQ(tb::GetBE16(bytes + 2), 9);        // archiveType first
    EXPECT_EQ(tb::GetBE16(bytes + 4), 0xFFFF);   // then sortKey
    EXPECT_EQ(tb::GetBE32(bytes + 6), 304u);
    EXPECT_EQ(tb::GetBE32(bytes + 36), 5u);
    ByteSwapFileDirInfoForRead(bytes, back);
    EXPECT_EQ(+(back.archiveType), 9);
    EXPECT_EQ(+(back.sortKey), kNeverSorted);
}

TEST(DocumentCodec, OldItemsCutSizesAndKeepTheirName) {
    FileDirInfo r{};
    r.flags = 0;
    r.fileType = tb::FourCC("TEXT");
    // The low 32 bits of 5 << 32 are all zero, so plain truncation would turn a huge file into an
    // empty one. The conversion saturates at 0xFFFFFFFF instead, and a size that fits, such as
    // 4096, passes unchanged.
    r.size = 5ull << 32;
    tb::PStrSet(r.name, "Readme", 6, sizeof r.name);
    OldFileDirInfo old;
    NewToOldFileDirInfo(r, old);
    EXPECT_EQ(+(old.size), 0xFFFFFFFFu);
    EXPECT_EQ(+(old.fileType), +(r.fileType));
    EXPECT_TRUE(tb::PStrEqual(old.name, r.name));
    r.size = 4096;
    NewToOldFileDirInfo(r, old);
    EXPECT_EQ(+(old.size), 4096u);

    uint8_t bytes[kOldItemHeaderSize];
    // For an ordinary item this number is written at offset 14 but does not survive the conversion
    // to the new format, where parent comes back as 0.
    old.parentOrDiskType = 152;
    ByteSwapOldFileDirInfoForWrite(old, bytes);
    EXPECT_EQ(tb::GetBE32(bytes + 14), 152u);
    OldFileDirInfo back;
    ByteSwapOldFileDirInfoForRead(bytes, back);
    FileDirInfo converted;
    OldToNewFileDirInfo(back, converted);
    EXPECT_EQ(+(converted.size), 4096u);
    EXPECT_EQ(+(converted.parent), 0u);  // rebuilt by the reader

    // A root keeps its disk type from offset 14.
    OldFileDirInfo root{};
    // The container flag together with kVolumeRootType in the upper half of fileType marks a root.
    // Only then is the shared field read as a disk type: here 3 is kept, where the 152 of the file
    // above was dropped.
    root.flags = kFDContainer;
    root.fileType = uint32_t(kVolumeRootType) << 16;
    root.parentOrDiskType = 3;
    OldToNewFileDirInfo(root, converted);
    EXPECT_EQ(+(converted.diskType), 3u);
}

static CatalogWindowInfo SampleHeader() {
    // The defaults must be reset before the columns are copied from gDefaultCHeaders below,
    // because other tests change those globals.
    SetDefaultPreferences();
    CatalogWindowInfo h;
    h.signature1 = kCatSignature1;
    h.signature2 = kCatSignature2;
    h.signature3 = kCatSignature3;
    h.signature4 = kCatSignature4;
    h.fileFormat = 2;
    h.firstBlockPos = 638;
    h.catalogID[0] = 1, h.catalogID[1] = 2, h.catalogID[2] = 32766;
    h.notUsed30 = 0xFFFFFFFF;
    std::memcpy(h.columns, gDefaultCHeaders, sizeof h.columns);
    // Widths rise from 10 so that each kind has its own value, for example 27 for kind 17. Slots
    // start at -1, which marks a kind without a slot, and only kind 0 is then given one.
    for (int k = 0; k < kColumnCount; ++k) h.columnWidths[k] = uint16_t(10 + k), h.columnSlotOfKind[k] = -1;
    h.columnSlotOfKind[0] = 0;
    h.totalFiles = 70000;
    h.headerTop = 30;
    h.listTop = 16;
    h.showStatusBar = 1;
    h.fileSortMethod = 7;
    h.volumeSortMethod = 2;
    h.volumeSortDescending = 1;
    h.startingSerial = 9;
    h.lineCount = 0x01020304;
    h.windowBounds = {44, 10, 600, 700};
    h.windowValueA = 46;
    h.windowValueB = 10;
    h.viewFlags = kViewShowHidden;
    return h;
}

TEST(DocumentCodec, HeaderFieldsLieAtTheirOffsets) {
    CatalogWindowInfo h = SampleHeader();
    uint8_t bytes[kCatHeaderSize];
    ByteSwapCatFileDataForWrite(h, bytes);
    EXPECT_EQ(std::memcmp(bytes, "diskvorn", 8), 0);
    EXPECT_EQ(tb::GetBE16(bytes + 14), 2);
    EXPECT_EQ(tb::GetBE32(bytes + 16), 638u);
    EXPECT_EQ(tb::GetBE32(bytes + 20), 0u);
    EXPECT_EQ(tb::GetBE16(bytes + 28), 32766);
    EXPECT_EQ(tb::GetBE32(bytes + 30), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[34], 1);                                  // slot 0 in use
    EXPECT_EQ(tb::GetBE16(bytes + 34 + 4), 1);                // header number
    // The column slots run from 34 to 358, 18 slots of 18 bytes. The widths follow at two bytes
    // per kind, so kind 17 lies at 358 + 34 and holds 10 + 17 = 27. Eighteen widths end at 394,
    // where the file total begins.
    EXPECT_EQ(tb::GetBE16(bytes + 358 + 2 * 17), 27);
    EXPECT_EQ(tb::GetBE32(bytes + 394), 70000u);
    EXPECT_EQ(tb::GetBE16(bytes + 406 + 2), 0xFFFF);
    EXPECT_EQ(std::memcmp(bytes + 456, "1.00", 4), 0);
    EXPECT_EQ(tb::GetBE16(bytes + 460), 7);
    EXPECT_EQ(bytes[465], 1);
    EXPECT_EQ(tb::GetBE16(bytes + 466), 9);
    // lineCount is 0x01020304, so finding 0x04 first means the field was stored low byte first.
    // The expectation holds on a little-endian machine.
    EXPECT_EQ(bytes[468], 0x04);                              // host order: this machine's own
    EXPECT_EQ(tb::GetBE16(bytes + 488), 600);
    EXPECT_EQ(std::memcmp(bytes + 616, "bryl", 4), 0);
    EXPECT_EQ(tb::GetBE32(bytes + 620), kViewShowHidden);

    CatFileData back;
    ByteSwapCatFileDataForRead(bytes, back);
    // The header is compared as two written images, not as two structures, so padding and members
    // outside the stored header cannot affect the result.
    uint8_t again[kCatHeaderSize];
    ByteSwapCatFileDataForWrite(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_TRUE(CatFileDataIsSound(back));
}

TEST(DocumentCodec, HeaderIndexesOutOfRangeAreUnsound) {
    struct Case { const char* what; void (*spoil)(CatFileData&); };
    // Each row puts one index just outside its range, or far outside it. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"column kind", [](CatFileData& h) { h.columns[0].kind = 18; }},
        {"header number", [](CatFileData& h) { h.columns[1].headerNumber = 40; }},
        {"negative kind", [](CatFileData& h) { h.columns[2].kind = -3; }},
        {"slot", [](CatFileData& h) { h.columnSlotOfKind[4] = 18; }},
        {"file sort", [](CatFileData& h) { h.fileSortMethod = 17; }},
        {"volume sort", [](CatFileData& h) { h.volumeSortMethod = 300; }},
    };
    for (const Case& c : cases) {
        // A new header for each case keeps one spoiled field from hiding the next. The unspoiled
        // sample passes the same check in the test above, so a failure here comes from the one
        // changed field.
        CatalogWindowInfo h = SampleHeader();
        c.spoil(h);
        EXPECT_FALSE(CatFileDataIsSound(h)) << c.what;
    }
}

TEST(DocumentCodec, OldHeaderHoldsSixteenColumns) {
    CatalogWindowInfo h = SampleHeader();
    uint8_t old[kOldCatHeaderSize];
    NewToOldCatFileData(h, old);
    EXPECT_EQ(std::memcmp(old, "diskvorn", 8), 0);
    EXPECT_EQ(tb::GetBE16(old + 14), 1);
    EXPECT_EQ(tb::GetBE16(old + 24), 1);
    // Two columns fewer move the total from 394 to 354: two slots of 18 bytes and two widths of 2
    // bytes are 40 bytes less.
    EXPECT_EQ(tb::GetBE32(old + 354), 70000u);
    for (int i = 408; i < 414; ++i) EXPECT_EQ(old[i], 1);
    EXPECT_EQ(tb::GetBE16(old + 432), 0);
    // The old header stores this number high byte first, unlike the new header, which keeps it in
    // host order.
    EXPECT_EQ(tb::GetBE32(old + 434), 0x01020304u);
    EXPECT_EQ(std::memcmp(old + 582, "bryl", 4), 0);

    OldCatFileData parsed;
    ByteSwapOldCatFileDataForRead(old, parsed);
    CatalogWindowInfo back;
    OldToNewCatFileData(parsed, back);
    EXPECT_EQ(+(back.columnWidths[15]), h.columnWidths[15]);
    // Kinds 16 and 17 have no room in the old header, so the conversion back fills their widths
    // from the defaults and leaves them without a slot. The view flags and the starting serial are
    // lost too: 9 comes back as 1.
    EXPECT_EQ(+(back.columnWidths[16]), defaultHeaderWidth[16]);
    EXPECT_EQ(+(back.columnSlotOfKind[16]), -1);
    EXPECT_EQ(+(back.columnSlotOfKind[17]), -1);
    EXPECT_EQ(+(back.viewFlags), 0u);
    EXPECT_EQ(+(back.startingSerial), 1);
    EXPECT_EQ(+(back.fileSortMethod), 7);
    EXPECT_EQ(+(back.windowBounds.right), 700);
}

TEST(DocumentCodec, ExtBlocksSwapTheirHeadersOnly) {
    uint8_t block[4 + 4 + 3 + 4 + 1];
    ExtDataBlock head{sizeof block, 2};
    // Each entry header gives the length of its data first, then its type. The second header
    // starts at 4 + 4 + 3 = 11, an odd offset, so it is copied with memcpy and not written through
    // a pointer.
    ExtDataEntry a{3, 2}, b{1, 300};
    std::memcpy(block, &head, 4);
    std::memcpy(block + 4, &a, 4);
    std::memcpy(block + 8, "abc", 3);
    std::memcpy(block + 11, &b, 4);
    block[15] = 'z';
    uint8_t* copy = nullptr;
    ByteSwapExtDataForWrite(block, sizeof block, copy);
    ASSERT_NE(copy, nullptr);
    const uint8_t golden[] = {0, 16, 0, 2, 0, 3, 0, 2, 'a', 'b', 'c', 0, 1, 0x01, 0x2C, 'z'};
    EXPECT_EQ(std::memcmp(copy, golden, sizeof golden), 0);
    // The converter allocates the copy with new[] and the caller owns it. The source block keeps
    // its host order.
    delete[] copy;

    // An entry of 40 bytes starting at offset 8 would end at 48, beyond the 16-byte block. The
    // call must then set the pointer to null, since it still holds the address freed above.
    ExtDataEntry tooLong{40, 2};
    std::memcpy(block + 4, &tooLong, 4);
    ByteSwapExtDataForWrite(block, sizeof block, copy);
    EXPECT_EQ(copy, nullptr);
}

TEST(DocumentCodec, VolumeHeadersCarryTheirStoredPart) {
    VolumeHeader v;
    v.serial = 42;
    v.freeBytes = 0x0000000500000001ull;
    v.storedSize = 1000;
    v.labelCopies = 3;
    tb::PStrSet(v.userVolumeName, "Backups", 7, sizeof v.userVolumeName);
    v.volumeFlags = kOnLabelListFlag;
    uint8_t bytes[kVolumeStoredSize];
    ByteSwapVolumeHeaderForWrite(v, bytes);
    EXPECT_EQ(tb::GetBE64(bytes + 12), +(v.freeBytes));
    EXPECT_EQ(tb::GetBE16(bytes + 60), 3);
    EXPECT_EQ(bytes[62], 7);
    // The name field runs from 62 up to these flags at 90, which is 28 bytes: a length byte and at
    // most 27 characters. That is where the clamp to 27 below comes from.
    EXPECT_EQ(tb::GetBE32(bytes + 90), kOnLabelListFlag);
    VolumeHeader back;
    ByteSwapVolumeHeaderForRead(bytes, back);
    EXPECT_EQ(+(back.serial), 42u);
    EXPECT_TRUE(tb::PStrEqual(back.userVolumeName, v.userVolumeName));

    // A name length byte larger than its field is clamped to the field.
    bytes[62] = 200;
    ByteSwapVolumeHeaderForRead(bytes, back);
    EXPECT_EQ(+(back.userVolumeName[0]), 27);

    uint8_t old[kOldVolumeHeaderSize];
    const uint8_t note[] = "checked";
    NewToOldVolumeHeader(v, note, 7, old);
    EXPECT_EQ(old[48], 7);
    EXPECT_EQ(tb::GetBE16(old + 274), 3);
    VolumeHeader fromOld;
    uint8_t noteBack[kOldNoteMax + 1];
    // Starting at 1 proves that the conversion writes the value itself, as 0 is expected
    // afterwards. The note buffer has one byte more than kOldNoteMax for the length byte in front
    // of the text.
    uint32_t next = 1;
    OldToNewVolumeHeader(old, fromOld, noteBack, next);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(noteBack[0], 7);
    EXPECT_EQ(std::memcmp(noteBack + 1, "checked", 7), 0);
}
