// Label geometry, the values info fields show for a disk, file-list line
// boxes and the drawing of items into bitmaps.
#include "Sources/Labels/labelDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Text.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BitmapInk.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

std::string Str(const unsigned char* p) { return tb::PStrToUTF8(p); }

// Expected texts are looked up by key as the program does, so the tests do not depend on the
// wording of the strings.
std::string Localized(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return Str(text);
}

// The order is top, left, bottom, right, as in Rect itself; the expected vectors throughout these
// tests follow it.
std::vector<int> Sides(const tb::Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// The drawings share one bitmap size, so that two of them can be compared pixel by pixel.
constexpr int kW = 200, kH = 120;
constexpr tb::RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF}, kGreen{0, 0x8000, 0};

// Draws the item into a new white bitmap (template mode); the caller releases it.
tb::CGContextRef Draw(const LabelTemplateItem& item) {
    tb::CGContextRef c = tb::CGBitmapContextCreate(kW, kH);
    LDDrawItemTemplateInContext(c, nullptr, item);
    return c;
}

}  // namespace

TEST(LabelGeometry, RectanglesFromLengthsTruncateAndSaturate) {
    struct Case {
        float width, height;
        bool cm;
        std::vector<int> rect;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths become points at 72 to the inch, the fraction is dropped, and the rectangle is
    // centred on zero with an odd point going to the right or bottom. So 1.1 inches is 79.2, cut
    // to 79, from -39 to 40; 5 cm is 141.7, cut to 141, from -70 to 71. A width that is not a
    // number counts as 0.
    const Case cases[] = {
        {2.0f, 1.0f, false, {-36, -72, 36, 72}},
        {1.1f, 0.5f, false, {-18, -39, 18, 40}},
        {5.0f, 5.0f, true, {-70, -70, 71, 71}},
        {2.75f, 2.75f, false, {-99, -99, 99, 99}},
        {3.3f, 0, false, {0, -118, 0, 119}},
        // Too long for 16-bit points: kept at the ends of the range.
        {999.0f, 999.0f, false, {-32768, -32768, 32767, 32767}},
        {nan, 1.0f, false, {-36, 0, 36, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + (k.cm ? " cm" : " in"));
        LabelTemplateDimensions dim;
        dim.templateWidth = k.width;
        // The template's height is the sum of its parts, so it is split between bottom and top,
        // while the sheet layout below takes it whole. Both must give the same rectangle.
        dim.bottomHeight = k.height / 2;
        dim.topHeight = k.height / 2;
        dim.dimFlags = k.cm ? kLTDCentimetres : 0;
        EXPECT_EQ(Sides(LDCalculateTemplateRect(dim)), k.rect);
        LabelSheetLayout layout;
        layout.labelWidth = k.width;
        layout.labelHeight = k.height;
        layout.sheetUnits = k.cm ? 1 : 0;
        EXPECT_EQ(Sides(LDCalculateLabelSheetLabelRect(layout)), k.rect);
    }
}

TEST(LabelInfoFields, DiskValuesCountsAndPlaceholders) {
    StartApplicationForTests();
    CatalogBuilder builder;
    DiskSpec many;
    many.name = "Archive 7";
    many.serial = 12345;
    many.capacity = 1000;
    many.freeBytes = 4000;  // a stale scan: more free than the disk holds
    // More than a thousand items, so that the count needs its grouping comma.
    for (int i = 0; i < 1234; ++i) many.items.push_back(File("f" + std::to_string(i), 1));
    DiskSpec one;
    one.name = "Single";
    one.capacity = 5000;
    one.freeBytes = 1000;
    // One folder holding four files tells the two counts apart: one item at the top level, five in
    // all.
    one.items = {Folder("Only", {File("a"), File("b"), File("c"), File("d")})};
    VolumeHandle manyDisk = builder.AddDisk(many), oneDisk = builder.AddDisk(one);
    // The record is read afresh on each call, so a value reflects what the catalog holds at that
    // moment.
    auto value = [&](VolumeHandle v, int16_t kind) {
        const DataPtr root{v, kRootOffset};
        FileDirInfo record;
        GetFileData(root, record, 0);
        return LDGetInfoFieldValue(builder.info(), kind, root, record);
    };
    // Uses the program's own size formatter, so the checks compare byte counts and not the style
    // of the text.
    auto size = [](uint64_t n) {
        tb::Str255 text;
        SizeToString(text, n, false);
        return Str(text);
    };
    const std::string items = Localized("suffix string items suffix"), item = Localized("suffix string item suffix");
    // If the lookup gave nothing, the comparisons below would pass without any suffix being shown.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(value(manyDisk, kInfoItems), "1,234" + items);
    EXPECT_EQ(value(oneDisk, kInfoItems), "1" + item);
    EXPECT_EQ(value(oneDisk, kInfoAllItems), "5" + items);
    EXPECT_EQ(value(manyDisk, kInfoName), "Archive 7");
    EXPECT_EQ(value(manyDisk, kInfoSerial), "12345");
    // Used space is capacity less free space, held at 0 here because 1000 - 4000 would otherwise
    // wrap to a huge unsigned number.
    EXPECT_EQ(value(manyDisk, kInfoUsed), size(0));
    EXPECT_EQ(value(oneDisk, kInfoUsed), size(4000));
    EXPECT_EQ(value(oneDisk, kInfoCapacity), size(5000));
    EXPECT_EQ(value(oneDisk, kInfoFree), size(1000));
    EXPECT_EQ(value(oneDisk, kInfoLabelDate), Localized("misc string never labeled"));
    EXPECT_EQ(value(oneDisk, kInfoCreated), Localized("day string date time zero"));
    EXPECT_EQ(value(oneDisk, 2), "");  // a separator of the field menu shows nothing
    // A name Mac Roman cannot hold shows whole.
    const DataPtr root{oneDisk, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, 0);
    SetUnicodeName(builder.info(), root, record, "写真 Single");
    // The new name has to be written back, because value() reads the stored record and not this
    // local copy.
    PutFileData(root, record, 0);
    EXPECT_EQ(value(oneDisk, kInfoName), "写真 Single");

    struct Name {
        int16_t kind;
        std::string placeholder;
    };
    // A placeholder is the column header of the field's kind in angle brackets. Kind 6 has no
    // header, so only the brackets are left.
    for (const Name& k : {Name{kInfoFileList, "<" + Localized("column header 19") + ">"},
                          Name{kInfoItems, "<" + Localized("column header 10") + ">"}, Name{6, "<>"}}) {
        LabelTemplateItem field = MakeItem(kLabelInfoField, {});
        field.infoFieldKind = k.kind;
        tb::Str255 text = {0};
        LEGetFieldTempString(field, text);
        EXPECT_EQ(Str(text), k.placeholder);
    }
    // Guards the first case above: with an empty header it would expect the same "<>" as the kind
    // that has none.
    EXPECT_NE(Localized("column header 19"), "");
}

TEST(LabelFileList, LineBoxesTurnWithTheText) {
    struct Case {
        uint8_t direction;
        // j is the column counted from 1, r the line counted from 0, and d the indent in points.
        int32_t j, r, d;
        std::vector<int> box;
    };
    // Two columns share the 200 points with a gap of 4, so each is (200 - 4) / 2 = 98 wide and the
    // second starts at 102. Lines are 10 points apart but their boxes are 12 high, so neighbours
    // overlap by 2. Direction 3 is the same box turned half round: {2, 4, 14, 98} becomes {86,
    // 102, 98, 196}. Directions 2 and 4 divide the height of 100 into columns of 48.
    const Case cases[] = {
        {1, 2, 0, 0, {2, 102, 14, 200}},  // the second column, its first line
        {1, 1, 1, 0, {12, 0, 24, 98}},    // the first column, its second line
        {1, 1, 0, 4, {2, 4, 14, 98}},     // depth 2 indents 4
        {3, 1, 0, 4, {86, 102, 98, 196}},
        {2, 1, 0, 0, {0, 186, 48, 198}},
        {4, 1, 0, 0, {52, 2, 100, 14}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("direction " + std::to_string(k.direction) + " column " + std::to_string(k.j));
        LabelTemplateItem item = MakeItem(kLabelInfoField, {0, 0, 100, 200});
        item.textSize = 9;
        item.textDirection = k.direction;
        EXPECT_EQ(Sides(LDFileListLineBox(item, 2, k.j, k.r, k.d)), k.box);
    }
    // No columns count as one.
    LabelTemplateItem item = MakeItem(kLabelInfoField, {0, 0, 100, 200});
    EXPECT_EQ(Sides(LDFileListLineBox(item, 0, 1, 0, 0)), Sides(LDFileListLineBox(item, 1, 1, 0, 0)));
}

TEST(LabelFileList, NamesFillTheColumnsAndStopAfterTheLast) {
    StartApplicationForTests();
    CatalogBuilder builder;
    DiskSpec disk;
    disk.name = "Listed";
    // Twelve names are more than two columns of four lines can take, so both drawings have to stop
    // early.
    for (int i = 0; i < 12; ++i) disk.items.push_back(File("Name " + std::to_string(i)));
    VolumeHandle v = builder.AddDisk(disk);
    const DataPtr root{v, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, 0);
    // Room for four lines a column.
    LabelTemplateItem list = MakeItem(kLabelInfoField, {10, 10, 64, 190});
    list.infoFieldKind = kInfoFileList;
    list.textSize = 9;
    // Only the number of columns differs between calls. Each returned bitmap belongs to the caller
    // and is released at the end of the test.
    auto draw = [&](uint16_t columns) {
        FileListPrefs prefs;
        prefs.listColumns = columns;
        tb::CGContextRef c = tb::CGBitmapContextCreate(kW, kH);
        LDDrawItemInContext(c, nullptr, list, false, builder.info(), root, record, prefs, nullptr);
        return c;
    };
    tb::CGContextRef none = draw(0), one = draw(1), two = draw(2);
    const Ink inkOne = InkOf(one, kW, kH), inkTwo = InkOf(two, kW, kH);
    // Without this, blank bitmaps would pass the comparison that follows.
    ASSERT_TRUE(inkOne.any());
    EXPECT_FALSE(PixelsDiffer(none, one, kW, kH));  // no columns draw as one
    EXPECT_LT(inkOne.right, 100);                    // short names in the first column only
    // The list spans 10 to 190, so 100 is its middle. Two columns are (180 - 4) / 2 = 88 wide and
    // the second starts at 102, so ink beyond 100 must belong to it.
    EXPECT_GT(inkTwo.right, 100);                    // then on at the top of the next
    EXPECT_LE(inkTwo.top, inkOne.top);
    EXPECT_LE(inkTwo.bottom, 64);
    for (auto c : {none, one, two}) tb::CGContextRelease(c);
}

TEST(LabelItemDrawing, ShapesPatternsAndPictures) {
    LabelTemplateItem oval = MakeItem(kLabelOval, {10, 10, 110, 190});
    // Pattern 5 mixes the fore and back colours, so both have to appear in the fill.
    oval.fillPattern = 5;
    oval.fillForeColor = kRed;
    oval.fillBackColor = kBlue;
    oval.linePattern = 0;
    tb::CGContextRef c = Draw(oval);
    EXPECT_GT(CountPixelsLike(c, kW, kH, kRed), 100);
    EXPECT_GT(CountPixelsLike(c, kW, kH, kBlue), 100);
    // Inscribed: the corners of the bounds stay white.
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 12, 12).green, 0xFFFF);
    tb::CGContextRelease(c);

    struct Line {
        int16_t pattern;
        bool backShown;
    };
    // Pattern 1 is solid and shows the fore colour alone; pattern 5 lets the back colour through
    // as well.
    for (const Line& k : {Line{1, false}, Line{5, true}}) {
        SCOPED_TRACE("line pattern " + std::to_string(k.pattern));
        LabelTemplateItem line = MakeItem(kLabelLine, {60, 10, 60, 190});
        line.lineWidth = 3;
        line.linePattern = k.pattern;
        line.lineForeColor = kRed;
        line.lineBackColor = kBlue;
        line.fillPattern = 1;  // lines are never filled
        line.fillForeColor = kGreen;
        c = Draw(line);
        EXPECT_GT(CountPixelsLike(c, kW, kH, kRed), 50);
        EXPECT_EQ(CountPixelsLike(c, kW, kH, kBlue) > 50, k.backShown);
        EXPECT_EQ(CountPixelsLike(c, kW, kH, kGreen), 0);
        const Ink ink = InkOf(c, kW, kH);
        // The line's bounds have no height, since top and bottom are both 60, so the three rows of
        // ink come from the line width alone.
        EXPECT_EQ(ink.height(), 3);
        tb::CGContextRelease(c);
    }

    // Patterns and widths out of range are held to what exists.
    LabelTemplateItem wild = MakeItem(kLabelRectangle, {10, 10, 110, 190});
    wild.lineWidth = 300;
    wild.linePattern = 9999;
    wild.fillPattern = -4;
    c = Draw(wild);
    // The ink may reach at most 4 pixels beyond each side of the 180-pixel bounds. A width of 300
    // taken as given would cover all 200 pixels of the bitmap.
    EXPECT_LE(InkOf(c, kW, kH).width(), 180 + 8);
    tb::CGContextRelease(c);

    // A PNG picture fills its bounds; other data and oversized pictures draw nothing.
    std::vector<uint8_t> huge = PNGBytes(2, 2);
    // In a PNG the width is a big-endian number at byte 16, after the 8-byte signature and the
    // length and type of the first chunk.
    tb::PutBE32(huge.data() + 16, 100000);
    struct Picture {
        const char* what;
        std::vector<uint8_t> data;
        bool drawn;
    };
    // The cut PNG keeps 30 bytes, which ends inside the checksum of its header chunk, so no image
    // data is left.
    const Picture pictures[] = {{"PNG", PNGBytes(3, 2), true},
                                {"PICT", {0x00, 0x0A, 0, 0, 0, 0, 0, 0x20, 0, 0x20, 0x11, 0x01, 0xFF}, false},
                                {"a PNG 100,000 pixels wide", huge, false},
                                {"a cut PNG", std::vector<uint8_t>(huge.begin(), huge.begin() + 30), false}};
    for (const Picture& k : pictures) {
        SCOPED_TRACE(k.what);
        LabelTemplateItem picture = MakeItem(kLabelPicture, {20, 30, 60, 90});
        picture.itemData = DataBlock(k.data);
        c = Draw(picture);
        const Ink ink = InkOf(c, kW, kH);
        EXPECT_EQ(ink.any(), k.drawn);
        if (k.drawn) {
            // Ink gives the last coloured row and column, whereas a Rect's bottom and right lie
            // one past them, hence the + 1. The 3 by 2 picture is stretched to 60 by 40.
            EXPECT_EQ(Sides({int16_t(ink.top), int16_t(ink.left), int16_t(ink.bottom + 1), int16_t(ink.right + 1)}),
                      (std::vector<int>{20, 30, 60, 90}));
        }
        tb::CGContextRelease(c);
        tb::DisposeHandle(picture.itemData);
    }
}

TEST(LabelItemDrawing, TemplateModeShowsPlaceholdersAndTheLock) {
    StartApplicationForTests();
    // The item is copied but its data handle is not, and the handle is disposed here, so an item
    // given to this lambda must not be used again.
    auto pixels = [](LabelTemplateItem item) {
        tb::CGContextRef c = Draw(item);
        const Ink ink = InkOf(c, kW, kH);
        tb::CGContextRelease(c);
        tb::DisposeHandle(item.itemData);
        return ink;
    };
    // A file list shows its placeholder alone, whatever prefix it holds.
    LabelTemplateItem plain = MakeItem(kLabelInfoField, {10, 10, 40, 190});
    plain.infoFieldKind = kInfoFileList;
    // Copied before the text is attached, so the plain item does not share the prefix's handle.
    LabelTemplateItem prefixed = plain;
    prefixed.itemData = TextBlock("A long prefix ");
    tb::CGContextRef a = Draw(plain), b = Draw(prefixed);
    // Shows that the placeholder is really drawn; two blank bitmaps would also be equal.
    EXPECT_TRUE(InkOf(a, kW, kH).any());
    EXPECT_FALSE(PixelsDiffer(a, b, kW, kH));
    tb::CGContextRelease(a);
    tb::CGContextRelease(b);
    tb::DisposeHandle(prefixed.itemData);
    // Another field shows its prefix before the placeholder.
    LabelTemplateItem name = MakeItem(kLabelInfoField, {10, 10, 40, 190});
    LabelTemplateItem named = MakeItem(kLabelInfoField, {10, 10, 40, 190}, "Disk: ");
    EXPECT_GT(pixels(named).width(), pixels(name).width());
    // The locked field is its icon, 16 points after a blank.
    LabelTemplateItem locked = MakeItem(kLabelInfoField, {10, 10, 40, 190});
    locked.infoFieldKind = kInfoLocked;
    const Ink lock = pixels(locked);
    ASSERT_TRUE(lock.any());
    EXPECT_LE(lock.height(), 16);
    EXPECT_LE(lock.width(), 16);
    // Lines from text of no data draw as a blank: nothing.
    EXPECT_FALSE(pixels(MakeItem(kLabelText, {10, 10, 40, 190})).any());
}

TEST(LabelItems, MakingAnItemFromTheCurrentAttributes) {
    struct Case {
        int16_t kind;
        tb::Rect drawn;
        std::vector<int> bounds;
    };
    // Bounds of a line hold its start and end, not a sorted rectangle. The first runs from (50,
    // 10) up to (20, 40) and is swapped to start at the upper end; the other two kinds keep what
    // was drawn.
    const Case cases[] = {
        {kLabelLine, {50, 10, 20, 40}, {20, 40, 50, 10}},    // drawn upward: turned to start at the upper end
        {kLabelHVLine, {50, 10, 20, 10}, {50, 10, 20, 10}},  // a vertical line keeps its order
        {kLabelRectangle, {50, 10, 20, 40}, {50, 10, 20, 40}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        LabelTemplateItem current = MakeItem(k.kind, {}, "not copied");
        current.linePattern = 0;
        current.lineWidth = 4;
        current.textSize = 18;
        LabelTemplateItem made;
        LEMakeItem(&made, current, k.drawn, tb::Point{100, 200});
        std::vector<int> expected = k.bounds;
        // The origin is taken off: 100 from top and bottom, 200 from left and right. The turned
        // line {20, 40, 50, 10} thus becomes {-80, -160, -50, -190}.
        for (size_t i = 0; i < 4; ++i) expected[i] -= (i % 2 == 0) ? 100 : 200;
        EXPECT_EQ(Sides(made.itemBounds), expected);
        EXPECT_EQ(made.itemKind, k.kind);
        // The current width is 4, but with line pattern 0 the new item gets a width of 0.
        EXPECT_EQ(made.lineWidth, 0);
        EXPECT_EQ(made.textSize, 18);
        // The new item starts without data, so it never shares the current item's handle, which is
        // disposed separately below.
        EXPECT_EQ(made.itemData, nullptr);
        tb::DisposeHandle(current.itemData);
    }
}
