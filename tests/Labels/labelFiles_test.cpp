// Label template and sheet layout files: their bytes, damaged files, safe
// replacing, the layout chosen at start and from the layouts menu, and the
// check that listed disks name templates.
#include "Sources/Labels/labelFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/LabelItems.h"
#include "tests/support/MountedFolder.h"

using namespace qvtest;

namespace {

// A length-prefixed name (static buffer, one at a time).
const unsigned char* P(const std::string& s) {
    // One length byte plus room for 255 characters, so a longer name must not be passed in. The
    // next call overwrites the text, so two results can't be held in one expression.
    static unsigned char buf[256];
    buf[0] = uint8_t(s.size());
    std::memcpy(buf + 1, s.data(), s.size());
    return buf;
}

// The sizes count as inches unless flags holds kLTDCentimetres.
LabelTemplateDimensions Dims(float width, float height, uint16_t flags = 0) {
    LabelTemplateDimensions d;
    d.templateWidth = width;
    d.middleHeight = height;
    d.dimFlags = flags;
    return d;
}

// Current item and list preferences are left at their defaults, so the bytes of two calls differ
// only by the items and the dimensions given.
std::vector<uint8_t> Encode(const ItemList& list, const LabelTemplateDimensions& dim = Dims(2, 2)) {
    std::vector<uint8_t> bytes;
    EncodeLabelTemplate(LabelTemplateItem(), list.start, dim, FileListPrefs(), bytes);
    return bytes;
}

// Everything one decode gives back, with its error code. A failed decode can still leave items
// here, because the decoder links each item it manages to read.
struct Decoded {
    tb::OSErr err = 0;
    LabelTemplateItem current;
    LabelTemplateDimensions dim;
    FileListPrefs prefs;
    ItemList items;
};

// The bytes don't say which version they are, so the caller must. With version1 set, the same
// bytes give bounds that are shifted.
void Decode(const std::vector<uint8_t>& bytes, bool version1, Decoded& out) {
    out.err = DecodeLabelTemplate(bytes.data(), bytes.size(), version1, &out.current, &out.items.start,
                                  &out.items.end, &out.dim, &out.prefs);
}

// Doesn't check the values, which lets the tests below build files with forbidden ones, such as 0
// rows.
std::vector<uint8_t> LayoutBytes(const LabelSheetLayout& layout) {
    std::vector<uint8_t> bytes(kLabelSheetFileSize);
    EncodeLabelSheetLayout(layout, bytes.data());
    return bytes;
}

}  // namespace

TEST(LabelTemplateCodec, HeaderFlagsAndItemRecordsHaveTheirPlaces) {
    ItemList none;
    struct Case {
        uint16_t flags;
        uint8_t byte16;
    };
    // The flags sit in byte 16 and byte 17 stays 0. Storing them as a 16-bit big-endian number
    // would put 0x02 in byte 17 instead, which is what these two checks would catch.
    for (const Case& k : {Case{kLTDPrintOutline, 0x02}, Case{kLTDCentimetres | kLTDPrintOutline, 0x03}}) {
        const std::vector<uint8_t> bytes = Encode(none, Dims(2, 1, k.flags));
        ASSERT_EQ(bytes.size(), kLabelTemplateHeaderSize);  // no items: the header alone
        EXPECT_EQ(bytes[16], k.byte16);
        EXPECT_EQ(bytes[17], 0);
        EXPECT_EQ(tb::GetBE32(bytes.data()), 0x40000000u);  // 2.0f big-endian
        Decoded d;
        Decode(bytes, false, d);
        EXPECT_EQ(d.err, tb::noErr);
        EXPECT_EQ(d.dim.dimFlags, k.flags);
        // An empty list decodes to a null start, not to a list with an empty item.
        EXPECT_EQ(d.items.start, nullptr);
    }

    ItemList one;
    one.Add(MakeItem(kLabelText, {1, 2, 30, 40}, "Hi"));
    const std::vector<uint8_t> bytes = Encode(one);
    // 110 bytes of header, 54 of item record and 3 of text: a length byte and "Hi". The record
    // therefore starts at 110 with the item kind, its bounds follow from 112 as top, left, bottom,
    // right, and its data length is at 110 + 50 = 160.
    ASSERT_EQ(bytes.size(), 167u);
    EXPECT_EQ(tb::GetBE32(bytes.data() + 160), 3u);
    EXPECT_EQ(tb::GetBE16(bytes.data() + 110), uint16_t(kLabelText));
    EXPECT_EQ(tb::GetBE16(bytes.data() + 116), 30u);  // bottom
    // The data follows its record directly, without padding. For text the first data byte is the
    // character count, so the stored length is 3 although the text has 2 characters.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 164, bytes.end()), (std::vector<uint8_t>{2, 'H', 'i'}));

    // A whole 256-byte text block is stored as it is.
    ItemList full;
    // The largest text block allowed: a count of 255 and 255 characters make 256 bytes. That
    // length doesn't fit in one byte, so the 32-bit length field must hold it in full.
    LabelTemplateItem big = MakeItem(kLabelText, {0, 0, 10, 10});
    std::vector<uint8_t> block(256, 'x');
    block[0] = 255;
    big.itemData = DataBlock(block);
    full.Add(big);
    const std::vector<uint8_t> fullBytes = Encode(full);
    ASSERT_EQ(fullBytes.size(), kLabelTemplateHeaderSize + kLabelItemRecordSize + 256);
    EXPECT_EQ(tb::GetBE32(fullBytes.data() + 160), 256u);
}

TEST(LabelTemplateCodec, VersionOneBoundsLoseTheirOffset) {
    ItemList stored;
    stored.Add(MakeItem(kLabelRectangle, {100, 120, 200, 220}));
    stored.Add(MakeItem(kLabelOval, {118, 118, 218, 218}));
    Decoded d;
    // The encoder writes the bounds as they are and the decoder takes 118 off each side, so the
    // shift shows up here: top 100 becomes -18, left 120 becomes 2. Width and height stay 100.
    Decode(Encode(stored), true, d);
    ASSERT_EQ(d.err, tb::noErr);
    ASSERT_EQ(d.items.size(), 2u);
    // The first and the last item are checked, so the shift must reach beyond the head of the
    // list.
    const tb::Rect a = LItem(d.items.start).itemBounds, b = LItem(d.items.end).itemBounds;
    EXPECT_EQ(std::vector<int>({a.top, a.left, a.bottom, a.right}), std::vector<int>({-18, 2, 82, 102}));
    EXPECT_EQ(std::vector<int>({b.top, b.left, b.bottom, b.right}), std::vector<int>({0, 0, 100, 100}));
}

TEST(LabelTemplateCodec, EveryKindRoundTripsByteForByte) {
    ItemList list;
    // Starting above zero gives some items negative coordinates, which must survive being stored
    // as 16-bit values.
    int16_t y = -60;
    for (int16_t kind = kLabelInfoField; kind <= kLabelOval; ++kind, y = int16_t(y + 12)) {
        LabelTemplateItem item = MakeItem(kind, {y, -50, int16_t(y + 10), 50}, kind <= kLabelText ? "Text é" : "");
        // The values are unusual on purpose: negative font, colour parts at 0xFFFF and 0x8000,
        // several style bits at once. A lost sign or swapped bytes would change them.
        item.lineWidth = 3;
        item.linePattern = 5;
        item.fillPattern = 38;
        item.lineBackColor = {1, 2, 3};
        item.fillForeColor = {0xFFFF, 0x8000, 7};
        item.infoFieldKind = kInfoAllItems;
        item.textFont = -3;
        item.textSize = 9;
        item.textStyle = 0x7F;
        item.textJustification = 3;
        item.textDirection = 4;
        list.Add(item);
    }
    // Binary data with zero bytes inside, so the stored length must decide where it ends and not a
    // terminator.
    LabelTemplateItem png = MakeItem(kLabelPicture, {0, 0, 20, 20});
    png.itemData = DataBlock(PNGBytes(4, 3));
    list.Add(png);
    // An old QuickDraw picture is kept byte for byte though it draws nothing.
    LabelTemplateItem pict = MakeItem(kLabelPicture, {20, 20, 40, 40});
    pict.itemData = DataBlock({0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x11, 0x01, 0xFF});
    list.Add(pict);
    FileListPrefs prefs;
    prefs.listFlags = kFLIndentByDepth | kFLUnderlineFolders;
    prefs.listColumns = 3;
    prefs.useFilter = 1;
    tb::PStrCopy(prefs.filterName, P("Only folders"), sizeof prefs.filterName);
    // The current item is stored in the header, apart from the list. Its text size of 24 differs
    // from the 9 of the looped items, so a mix-up between the two would be seen.
    LabelTemplateItem current = MakeItem(kLabelRoundRect, {5, 6, 7, 8});
    current.textSize = 24;

    std::vector<uint8_t> bytes;
    // 3.3 has no exact float form, so the final comparison holds only if the bits of the width are
    // carried over unchanged.
    EncodeLabelTemplate(current, list.start, Dims(3.3f, 1.25f, kLTDCentimetres), prefs, bytes);
    Decoded d;
    Decode(bytes, false, d);
    ASSERT_EQ(d.err, tb::noErr);
    EXPECT_EQ(d.items.size(), list.size());
    // A field the encoder left out would be missing from both encodings and the byte comparison
    // below would still pass. These direct checks cover that for the current item and the
    // preferences.
    EXPECT_EQ(d.current.textSize, 24);
    EXPECT_EQ(d.prefs.listColumns, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.prefs.filterName + 1), d.prefs.filterName[0]),
              "Only folders");
    // Encoding the decoded result again compares all stored fields at once, including those no
    // check names.
    std::vector<uint8_t> again;
    EncodeLabelTemplate(d.current, d.items.start, d.dim, d.prefs, again);
    EXPECT_EQ(again, bytes);
}

TEST(LabelSheetCodec, LayoutBytesAndTheirLimits) {
    LabelSheetLayout layout;
    layout.sheetRows = 2;
    layout.sheetColumns = 5;
    layout.topMargin = 0.5f;
    layout.sheetUnits = 1;
    const std::vector<uint8_t> bytes = LayoutBytes(layout);
    // Rows 2 and columns 5 as 16-bit numbers, then the top margin: 0.5f is 0x3F000000. All are
    // big-endian.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x05, 0x3F, 0x00, 0x00, 0x00}));
    // The units take the last two bytes, 36 and 37, of the 38-byte file.
    EXPECT_EQ(tb::GetBE16(bytes.data() + 36), 1u);
    LabelSheetLayout read;
    // Set to a value the file doesn't hold, so the check for 2 below proves that the decoder wrote
    // the field.
    read.sheetRows = 9;
    ASSERT_TRUE(DecodeLabelSheetLayout(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read.sheetRows, 2);
    EXPECT_EQ(read.sheetColumns, 5);
    EXPECT_FLOAT_EQ(read.topMargin, 0.5f);
    EXPECT_FLOAT_EQ(read.labelWidth, 2.75f);
    EXPECT_EQ(read.sheetUnits, 1);
}

// Damaged files: each read fails, the file stays as it was, and a template
// keeps the items read before the damage.
TEST(LabelFilesMalformed, DamagedTemplatesFailKeepingTheItemsBeforeTheDamage) {
    LabelFolders folders;
    ItemList two;
    two.Add(MakeItem(kLabelText, {0, 0, 20, 60}, "First"));
    two.Add(MakeItem(kLabelRectangle, {0, 0, 20, 60}));
    const std::vector<uint8_t> sound = Encode(two);
    // 110 + 54 + 6 = 170, where the 6 is the length byte and "First". The rectangle has no data,
    // so the file ends right after its record, at 224.
    const size_t second = kLabelTemplateHeaderSize + kLabelItemRecordSize + 6;  // the second record's start
    ASSERT_EQ(sound.size(), second + kLabelItemRecordSize);

    // Keeps the first n bytes, so n must not exceed the size of the sound file.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(sound.begin(), sound.begin() + n); };
    // Changes only the data length of the second record. No byte follows that record, so even a
    // length of 1 points past the end.
    auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> b = sound;
        tb::PutBE32(b.data() + second + 50, length);
        return b;
    };
    // Puts a sound rectangle before the bad text block, so that one item is there to be kept when
    // the text is refused.
    auto textBlock = [&](std::vector<uint8_t> block) {
        ItemList one;
        one.Add(MakeItem(kLabelRectangle, {0, 0, 5, 5}));
        LabelTemplateItem text = MakeItem(kLabelInfoField, {0, 0, 5, 5});
        text.itemData = DataBlock(block);
        one.Add(text);
        return Encode(one);
    };
    // Overwrites the template width, the first four bytes of the header. Going through the raw
    // bits lets a NaN reach the file as it is.
    auto withWidth = [&](float width) {
        std::vector<uint8_t> b = sound;
        uint32_t bits;
        std::memcpy(&bits, &width, 4);
        tb::PutBE32(b.data(), bits);
        return b;
    };
    // The count of 255 fits within the block, so only the block's own size, one byte over 256, can
    // make the read fail.
    std::vector<uint8_t> longText(257, 'y');
    longText[0] = 255;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        tb::OSErr err;
        size_t kept;
    };
    // Data that runs out gives eofErr, data that is present but not allowed gives paramErr. Header
    // damage keeps 0 items, since the header is read first; damage in the second item keeps 1. At
    // 72 points an inch, 999 inches is 71,928 points, above the 32,767 a signed 16-bit coordinate
    // can hold.
    const Case cases[] = {
        {"cut in the header", cut(kLabelTemplateHeaderSize - 1), tb::eofErr, 0},
        {"cut inside an item record", cut(second + 30), tb::eofErr, 1},
        {"data length past the end", withLength(1), tb::eofErr, 1},
        {"data length 0xFFFFFFFF", withLength(0xFFFFFFFF), tb::eofErr, 1},
        {"a length byte beyond its block", textBlock({5, 'a', 'b'}), tb::paramErr, 1},
        {"a text block of 257 bytes", textBlock(longText), tb::paramErr, 1},
        {"a NaN width", withWidth(std::numeric_limits<float>::quiet_NaN()), tb::paramErr, 0},
        {"a width of 1,000", withWidth(1000), tb::paramErr, 0},
        {"a width of 999 inches, beyond 16-bit points", withWidth(999), tb::paramErr, 0},
        {"a negative width", withWidth(-1), tb::paramErr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        folders.Put(folders.templates(), "Damaged", k.bytes, kLabelTemplateFileType);
        LabelTemplateItem current;
        LabelTemplateDimensions dim;
        FileListPrefs prefs;
        ItemList read;
        // Starts as true so that the check below proves the reader sets it even when the read
        // fails: the file type is not that of version 1.
        bool v1 = true;
        tb::OSErr err = 0;
        EXPECT_FALSE(ReadLabelTemplateFromDisk(&current, &read.start, &read.end, &dim, &prefs, P("Damaged"), &v1,
                                               &err));
        EXPECT_EQ(err, k.err);
        EXPECT_FALSE(v1);
        EXPECT_EQ(read.size(), k.kept);
        EXPECT_EQ(ReadFileBytes(folders.templates() + "/Damaged"), k.bytes);
    }
}

TEST(LabelFilesMalformed, DamagedLayoutsFailAndLeaveTheLayoutAsItWas) {
    LabelFolders folders;
    LabelSheetLayout sound;
    // A layout that is sound but for the two values given, so a refusal can only come from them.
    auto with = [&](uint16_t rows, float width) {
        LabelSheetLayout l = sound;
        l.sheetRows = rows;
        l.labelWidth = width;
        return LayoutBytes(l);
    };
    // The size must match exactly: one byte missing and one byte too many are both refused, though
    // the extra byte would leave all the fields readable.
    std::vector<uint8_t> shortFile = LayoutBytes(sound), longFile = LayoutBytes(sound);
    shortFile.pop_back();
    longFile.push_back(0);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // Rows may run from 1 to 100, so 0 and 101 lie just outside. At 72 points an inch, 456
        // inches is 32,832 points, just over the 16-bit limit of 32,767.
        std::vector<uint8_t> bytes;
    } cases[] = {{"rows 0", with(0, 1)},       {"rows 101", with(101, 1)},         {"37 bytes", shortFile},
                 {"39 bytes", longFile},       {"an infinite width", with(2, inf)}, {"456 inches", with(2, 456)},
                 {"a width of 1,000", with(2, 1000)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        folders.Put(folders.sheets(), "Damaged", k.bytes, kLabelSheetFileType);
        LabelSheetLayout layout;
        // The default is 3 columns, so 7 shows whether a failed read touched the caller's layout,
        // either by filling it partly or by resetting it.
        layout.sheetColumns = 7;
        EXPECT_FALSE(ReadLabelSheetLayoutFromDisk(&layout, P("Damaged")));
        EXPECT_EQ(layout.sheetColumns, 7);
        EXPECT_EQ(ReadFileBytes(folders.sheets() + "/Damaged"), k.bytes);
    }
    // The largest that fit: 100 rows, 455 inches (32,760 points), 999 cm.
    folders.Put(folders.sheets(), "Sound", with(100, 455), kLabelSheetFileType);
    LabelSheetLayout layout;
    EXPECT_TRUE(ReadLabelSheetLayoutFromDisk(&layout, P("Sound")));
    EXPECT_EQ(layout.sheetRows, 100);
    // The limit in points depends on the unit. 999 cm is about 28,318 points and fits, while 999
    // inches would not.
    LabelSheetLayout metric = sound;
    metric.sheetUnits = 1;
    metric.labelHeight = 999;
    folders.Put(folders.sheets(), "Metric", LayoutBytes(metric), kLabelSheetFileType);
    EXPECT_TRUE(ReadLabelSheetLayoutFromDisk(&layout, P("Metric")));
    EXPECT_FLOAT_EQ(layout.labelHeight, 999);
}

TEST(LabelFilesMalformed, NamesReachOnlyFilesOfTheFolder) {
    LabelFolders folders;
    LabelSheetLayout layout;
    layout.sheetRows = 3;
    // A colon in the name on disk answers to a slash in the name the program uses, so this file is
    // read below as "a/b".
    folders.Put(folders.sheets(), "a:b", LayoutBytes(layout), kLabelSheetFileType);
    // Files beside the folder and sidecars are never named.
    folders.Put(folders.sheets() + "/..", "Outside", LayoutBytes(layout), kLabelSheetFileType);
    // Both this file and "Outside" hold a sound layout, so a read that did reach one of them would
    // succeed and fail the test. Only the name can be the reason for refusing.
    folders.Put(folders.sheets(), "._x", LayoutBytes(layout), kLabelSheetFileType);
    LabelSheetLayout read;
    EXPECT_TRUE(ReadLabelSheetLayoutFromDisk(&read, P("a/b")));
    EXPECT_EQ(read.sheetRows, 3);
    // A slash stands for a colon, so this names "..:Outside" of the folder: none.
    EXPECT_FALSE(ReadLabelSheetLayoutFromDisk(&read, P("../Outside")));
    // These names are refused with bdNamErr before a file is looked for, in reads and writes
    // alike. The write asks to replace, so an existing "._x" is no excuse to go ahead.
    for (const char* name : {"..", ".", "._x", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadLabelSheetLayoutFromDisk(&read, P(name)));
        LabelTemplateItem current;
        LabelTemplateDimensions dim;
        FileListPrefs prefs;
        ItemList list;
        tb::OSErr err = 0;
        // The version flag may be null when the caller has no use for it.
        EXPECT_FALSE(ReadLabelTemplateFromDisk(&current, &list.start, &list.end, &dim, &prefs, P(name), nullptr, &err));
        EXPECT_EQ(err, tb::bdNamErr);
        EXPECT_FALSE(WriteLabelSheetLayoutToDisk(layout, P(name), true, &err));
        EXPECT_EQ(err, tb::bdNamErr);
    }
    // The refused writes have created nothing, and no temporary file is left.
    EXPECT_EQ(FolderEntries(folders.sheets()), (std::vector<std::string>{"._x", "a:b"}));
}

TEST(LabelFiles, WrittenFilesReadBackWithTheirTypes) {
    LabelFolders folders;
    ItemList list;
    list.Add(MakeItem(kLabelInfoField, {0, 0, 20, 60}, "Disk: "));
    // Starts as an error so that the check below proves a successful write clears it.
    tb::OSErr err = 1;
    // The two flags after the name are replace and version 1, in that order. Version 1 only
    // changes the file type here; the bounds are written as given.
    ASSERT_TRUE(WriteLabelTemplateToDisk(LabelTemplateItem(), list.start, Dims(2, 2), FileListPrefs(), P("Old Style"),
                                         true, true, &err));
    EXPECT_EQ(err, tb::noErr);
    LabelTemplateItem current;
    LabelTemplateDimensions dim;
    FileListPrefs prefs;
    ItemList read;
    bool v1 = false;
    ASSERT_TRUE(ReadLabelTemplateFromDisk(&current, &read.start, &read.end, &dim, &prefs, P("Old Style"), &v1, &err));
    EXPECT_TRUE(v1);
    ASSERT_EQ(read.size(), 1u);
    // Version-1 files take the bounds offset off when read; the editor adds it before writing.
    EXPECT_EQ(LItem(read.start).itemBounds.top, -kVersion1BoundsOffset);

    // Without replace an existing file stays.
    const std::vector<uint8_t> before = ReadFileBytes(folders.templates() + "/Old Style");
    // An empty list and another size would give different bytes, so a write that slipped through
    // would show in the comparison.
    EXPECT_FALSE(WriteLabelTemplateToDisk(LabelTemplateItem(), nullptr, Dims(1, 1), FileListPrefs(), P("Old Style"),
                                          false, false, &err));
    EXPECT_EQ(err, tb::dupFNErr);
    EXPECT_EQ(ReadFileBytes(folders.templates() + "/Old Style"), before);

    LabelSheetLayout layout;
    layout.sheetColumns = 2;
    ASSERT_TRUE(WriteLabelSheetLayoutToDisk(layout, P("Two Up"), false, &err));
    // A new value for each attempt: after the refused write and the replacing one, reading back 4
    // proves that the second went through.
    layout.sheetColumns = 4;
    EXPECT_FALSE(WriteLabelSheetLayoutToDisk(layout, P("Two Up"), false, &err));
    EXPECT_EQ(err, tb::dupFNErr);
    ASSERT_TRUE(WriteLabelSheetLayoutToDisk(layout, P("Two Up"), true, &err));
    LabelSheetLayout readLayout;
    ASSERT_TRUE(ReadLabelSheetLayoutFromDisk(&readLayout, P("Two Up")));
    EXPECT_EQ(readLayout.sheetColumns, 4);
    // The menus list what was written.
    std::vector<std::string> names;
    tb::FSRef folder;
    ASSERT_EQ(UFindLabelTemplateFolder(false, folder), tb::noErr);
    ULoadLabelTemplateMenu(names, folder);
    EXPECT_EQ(names, std::vector<std::string>{"Old Style"});
    ASSERT_EQ(UFindLabelSheetFolder(false, folder), tb::noErr);
    ULoadLabelSheetMenu(names, folder);
    EXPECT_EQ(names, std::vector<std::string>{"Two Up"});
}

// A failed write leaves the old file byte for byte and nothing beside it.
TEST(LabelFiles, AFailedWriteKeepsTheOldFile) {
    struct Case {
        const char* what;
        bool full;
    };
    for (const Case& k : {Case{"a read-only folder", false}, Case{"a full disk", true}}) {
        SCOPED_TRACE(k.what);
        LabelFolders folders;
        std::unique_ptr<SmallFileSystem> small;
        if (k.full) {
            // Mounted before the first write, so the old file lies on the small disk too. It is
            // declared after folders and so is destroyed before it.
            small = std::make_unique<SmallFileSystem>(folders.templates(), "64k");
            // GTEST_SKIP returns from the whole test, not just from this round of the loop.
            if (!small->mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        ItemList old;
        old.Add(MakeItem(kLabelText, {0, 0, 20, 60}, "Old"));
        ASSERT_TRUE(WriteLabelTemplateToDisk(LabelTemplateItem(), old.start, Dims(2, 2), FileListPrefs(), P("Kept"),
                                             true, false));
        ASSERT_TRUE(WriteLabelSheetLayoutToDisk(LabelSheetLayout(), P("Kept"), true));
        const std::vector<uint8_t> oldTemplate = ReadFileBytes(folders.templates() + "/Kept");
        const std::vector<uint8_t> oldLayout = ReadFileBytes(folders.sheets() + "/Kept");

        ItemList bigger;
        LabelTemplateItem picture = MakeItem(kLabelPicture, {0, 0, 50, 50});
        // 200,000 bytes can't fit on a 64 KB disk, so that write must run out of space partway.
        // For the read-only folder the size doesn't matter and 10 bytes do.
        picture.itemData = DataBlock(std::vector<uint8_t>(k.full ? 200000 : 10, 7));
        bigger.Add(picture);
        // Made only after the old files are written, since nothing can be written to the folders
        // from here on.
        std::unique_ptr<ReadOnlyFolder> readOnly, readOnlySheets;
        if (!k.full) {
            readOnly = std::make_unique<ReadOnlyFolder>(folders.templates());
            readOnlySheets = std::make_unique<ReadOnlyFolder>(folders.sheets());
            if (!readOnly->mounted() || !readOnlySheets->mounted())
                GTEST_SKIP() << "a read-only bind mount needs root";
        }
        tb::OSErr err = 0;
        EXPECT_FALSE(WriteLabelTemplateToDisk(LabelTemplateItem(), bigger.start, Dims(2, 2), FileListPrefs(),
                                              P("Kept"), true, false, &err));
        // Replacing is allowed here, so the error must name the real cause and not the existing
        // file.
        EXPECT_EQ(err, k.full ? tb::dskFulErr : tb::wPrErr);
        EXPECT_EQ(ReadFileBytes(folders.templates() + "/Kept"), oldTemplate);
        // A new file begun before the error must be gone again, or it would turn up as a template
        // of its own.
        EXPECT_EQ(FolderEntries(folders.templates()), std::vector<std::string>{"Kept"});
        // Only the templates folder is on the small disk, so the layout half applies to the
        // read-only case alone.
        if (!k.full) {
            LabelSheetLayout other;
            other.sheetRows = 9;
            EXPECT_FALSE(WriteLabelSheetLayoutToDisk(other, P("Kept"), true, &err));
            EXPECT_EQ(err, tb::wPrErr);
            EXPECT_EQ(ReadFileBytes(folders.sheets() + "/Kept"), oldLayout);
            EXPECT_EQ(FolderEntries(folders.sheets()), std::vector<std::string>{"Kept"});
        }
    }
}

namespace {

// The layouts menu of the running program, filled from a folder of the test's own.
class SheetLayoutMenu : public ::testing::Test {
protected:
    // The application is started first because the menu fetched below belongs to it. The layout,
    // its name and the default name are globals shared by all tests in the process, so they are
    // saved before anything changes them.
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
        savedLayout = currentLabelSheetLayout;
        tb::PStrCopy(savedName, currentLabelSheetLayoutName, sizeof savedName);
        tb::PStrCopy(savedDefault, defaultLabelSheetLayout, sizeof savedDefault);
        menu = tb::GetMenuHandle(kSheetLayoutMenuID);
        ASSERT_NE(menu, nullptr);
        LabelSheetLayout two;
        two.sheetRows = 2;
        two.sheetColumns = 2;
        LabelSheetLayout five;
        five.sheetRows = 5;
        five.sheetColumns = 1;
        LabelSheetLayout damaged;
        damaged.sheetRows = 0;
        folders.Put(folders.sheets(), "Avery Two", LayoutBytes(two), kLabelSheetFileType);
        folders.Put(folders.sheets(), "Five Rows", LayoutBytes(five), kLabelSheetFileType);
        folders.Put(folders.sheets(), "Damaged", LayoutBytes(damaged), kLabelSheetFileType);
        tb::FSRef folder;
        ASSERT_EQ(UFindLabelSheetFolder(false, folder), tb::noErr);
        ULoadLabelSheetMenu(menu, &folder, 1);
        // The damaged file counts too: the menu is filled by file, whether or not its layout can
        // be read.
        ASSERT_EQ(tb::CountMenuItems(menu), 3);
        // Back to the built-in 4 rows and 3 columns, which none of the three files holds, so a
        // layout that was read can be told apart from one that was not.
        currentLabelSheetLayout = LabelSheetLayout();
    }
    void TearDown() override {
        currentLabelSheetLayout = savedLayout;
        tb::PStrCopy(currentLabelSheetLayoutName, savedName, sizeof currentLabelSheetLayoutName);
        tb::PStrCopy(defaultLabelSheetLayout, savedDefault, sizeof defaultLabelSheetLayout);
        tb::FSRef folder;
        ULoadLabelSheetMenu(menu, UFindLabelSheetFolder(false, folder) == tb::noErr ? &folder : nullptr, 1);
        CloseAllWindowsForTests();
    }
    // Menu items count from 1, so 0 means not found. As no item 0 can be ticked, a missing name
    // makes a comparison with Ticked() fail.
    uint16_t ItemNamed(const std::string& name) {
        for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i)
            if (MenuText(kSheetLayoutMenuID, i) == name) return i;
        return 0;
    }
    // Returns all ticked items, so comparing with a single one also proves that the earlier tick
    // was taken away.
    std::vector<uint16_t> Ticked() {
        std::vector<uint16_t> items;
        for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i)
            if (tb::GetItemMark(menu, i) != 0) items.push_back(i);
        return items;
    }
    std::string Current() { return std::string(reinterpret_cast<const char*>(currentLabelSheetLayoutName + 1),
                                               currentLabelSheetLayoutName[0]); }
    LabelFolders folders;
    tb::MenuRef menu = nullptr;
    LabelSheetLayout savedLayout;
    tb::Str31 savedName, savedDefault;
};

}  // namespace

TEST_F(SheetLayoutMenu, TheDefaultIsTickedAndReadOrTheFirstBecomesDefault) {
    // Written in another case than the file name: the match ignores case, and the current name
    // then takes the spelling of the menu item.
    tb::PStrCopy(defaultLabelSheetLayout, P("FIVE rows"), sizeof defaultLabelSheetLayout);
    SetupDefaultLabelSheet(menu);
    EXPECT_EQ(Current(), "Five Rows");
    EXPECT_EQ(Ticked(), std::vector<uint16_t>{ItemNamed("Five Rows")});
    EXPECT_EQ(currentLabelSheetLayout.sheetRows, 5);

    // A default that no longer has a file: the first item becomes current and default.
    tb::PStrCopy(defaultLabelSheetLayout, P("Gone"), sizeof defaultLabelSheetLayout);
    SetupDefaultLabelSheet(menu);
    EXPECT_EQ(Ticked(), std::vector<uint16_t>{1});
    EXPECT_EQ(Current(), MenuText(kSheetLayoutMenuID, 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(defaultLabelSheetLayout + 1), defaultLabelSheetLayout[0]),
              MenuText(kSheetLayoutMenuID, 1));

    // A damaged default keeps the built-in layout, and says nothing.
    currentLabelSheetLayout = LabelSheetLayout();
    tb::PStrCopy(defaultLabelSheetLayout, P("damaged"), sizeof defaultLabelSheetLayout);
    AlertScript alerts(8, {1});
    SetupDefaultLabelSheet(menu);
    // The damaged layout is still ticked, unlike when it is chosen from the menu, where a failed
    // read leaves the old tick in place.
    EXPECT_EQ(Ticked(), std::vector<uint16_t>{ItemNamed("Damaged")});
    EXPECT_EQ(currentLabelSheetLayout.sheetRows, 4);
    EXPECT_EQ(currentLabelSheetLayout.sheetColumns, 3);
    EXPECT_FLOAT_EQ(currentLabelSheetLayout.labelWidth, 2.75f);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(SheetLayoutMenu, ChoosingALayoutTicksItOrShowsTheReadAlertAndKeepsTheOld) {
    // Starts from a layout that can be read, with 2 rows, so there is a known state to keep when
    // the next choice fails.
    tb::PStrCopy(defaultLabelSheetLayout, P("Avery Two"), sizeof defaultLabelSheetLayout);
    SetupDefaultLabelSheet(menu);
    ASSERT_EQ(currentLabelSheetLayout.sheetRows, 2);
    AlertScript alerts(8, {1});
    ASSERT_TRUE(tb::ChooseMenuItem(kSheetLayoutMenuID, ItemNamed("Damaged"), 0));
    // The results of a choice are checked only once the event loop has nothing left to do.
    RunLoopUntilIdle();
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{8});
    // Tick, name and layout must stay together. If one of them changed before the read succeeded,
    // the menu would show a layout that isn't in use.
    EXPECT_EQ(Ticked(), std::vector<uint16_t>{ItemNamed("Avery Two")});
    EXPECT_EQ(Current(), "Avery Two");
    EXPECT_EQ(currentLabelSheetLayout.sheetRows, 2);

    ASSERT_TRUE(tb::ChooseMenuItem(kSheetLayoutMenuID, ItemNamed("Five Rows"), 0));
    RunLoopUntilIdle();
    // Still the one alert from the damaged file; a good choice adds none.
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(Ticked(), std::vector<uint16_t>{ItemNamed("Five Rows")});
    EXPECT_EQ(Current(), "Five Rows");
    EXPECT_EQ(currentLabelSheetLayout.sheetRows, 5);
}

TEST(LabelTemplateCheck, EveryListedDiskNeedsAnExistingTemplate) {
    StartApplicationForTests();
    LabelFolders folders;
    // A header of zero bytes without items is enough for the check to accept the template.
    folders.Put(folders.templates(), "Floppy", std::vector<uint8_t>(kLabelTemplateHeaderSize, 0),
                kLabelTemplateFileType);
    struct Case {
        const char* what;
        std::vector<std::string> templates;
        bool ok;
    };
    // "floppy" finds the file "Floppy", so case is ignored here as well. One disk at fault is
    // enough to fail the whole list, even when the first disk is in order, and an empty list
    // passes.
    const Case cases[] = {
        {"two disks of one template", {"Floppy", "floppy"}, true},
        {"an empty list", {}, true},
        {"a missing template", {"Floppy", "Zip"}, false},
        {"a disk without a template", {"Floppy", ""}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CatalogBuilder builder;
        CatalogWindowInfo* c = builder.info();
        for (size_t i = 0; i < k.templates.size(); ++i) {
            DiskSpec disk;
            disk.name = "Disk " + std::to_string(i);
            // Serials start at 1 and differ, so each disk has its own.
            disk.serial = uint32_t(i + 1);
            VolumeHandle v = builder.AddDisk(disk);
            tb::PStrCopy(v->labelTemplateName, P(k.templates[i]), sizeof v->labelTemplateName);
            // The disk goes into the label list by its root entry, which leads the check to the
            // template name set on the volume.
            const DataPtr root{v, kRootOffset};
            bool whole = false;
            LRAddSpecToList(c, &root, &whole, false);
        }
        // Makes sure each disk was listed, also two that share a template. Otherwise a disk
        // dropped on the way could make a case pass for the wrong reason.
        ASSERT_EQ(c->labelListCount, k.templates.size());
        AlertScript alerts(73, {1});
        EXPECT_EQ(CheckExistanceOfDiskLabelTemplates(c), k.ok);
        // A failed check shows alert 73 exactly once, and a passed one shows nothing.
        EXPECT_EQ(alerts.shown(), k.ok ? std::vector<int16_t>{} : std::vector<int16_t>{73});
    }
}
