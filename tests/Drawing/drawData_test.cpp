/*
 * Checks what a catalog list puts in its cells: the column texts, the places of row, triangle,
 * icon and name, the icons themselves, and which points of a cell count as hits. The fixtures
 * describe small disks as DiskSpec trees and hand them to a builder or a list window; the tests
 * then look up a record by path and pass it to one getter at a time. Getters write Pascal strings,
 * which Text() turns into std::string for comparison. Tests that change globals such as intlStuff,
 * gPrefFlags or gIconSize have them put back afterwards, because later tests read the same ones.
 */
#include "Sources/Drawing/drawData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clock.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnicodeNames.h"

using namespace qvtest;

namespace {
// A Pascal string holds its length in byte 0 and its characters from byte 1, with no terminator.
// Copying exactly p[0] bytes leaves Mac Roman bytes as they are.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// One disk with an item for each case the text getters tell apart: plain folder, application
// folder, archives, a bare file, and a file with note, comment, version and label. Items are
// looked up by path, and the empty path means the disk itself.
class CellTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiskSpec disk;
        disk.name = "Disk";
        disk.diskType = 3;
        // Folder() gives the archive its child; clearing the folder mark and setting archiveType
        // then turns it from a folder into an archive.
        ItemSpec zip = Folder("Pack.zip", {File("in")});
        zip.folder = false;
        zip.archiveType = 9;
        ItemSpec sit = Folder("Old.APP", {File("in")});
        sit.folder = false;
        sit.archiveType = 1;
        ItemSpec cpt = Folder("Pack.cpt", {File("in")});
        cpt.folder = false;
        cpt.archiveType = 4;
        ItemSpec noted = File("noted");
        // 300 bytes are more than the 255 a Str255 can carry, so the getter has to cut the note
        // and cannot simply copy it.
        noted.note = std::string(300, 'n');
        noted.comment = "a comment";
        noted.version = 0x01106003;
        noted.flags = (4 | 1) << 7;  // bits 9 and 7: label 5
        disk.items = {Folder("Plain"), Folder("Tool.app"), zip, sit, cpt, File("readme"), noted};
        volume = b.AddDisk(disk);
    }
    std::string Cell(void (*get)(CatalogWindowInfo*, const FileDirInfo&, const DataPtr&, Str255),
                     const std::string& path) {
        const DataPtr item = FindItem(b.info(), volume, path);
        FileDirInfo rec;
        GetFileData(item, rec, 0);
        // The buffer starts unset, so a getter has to write the length byte even when it has
        // nothing to show; otherwise Text() would read a random length.
        Str255 text;
        get(b.info(), rec, item, text);
        return Text(text);
    }
    // GetKindString takes the item before the record, the reverse of the getters that Cell()
    // accepts, and so needs its own helper.
    std::string Kind(const std::string& path) {
        const DataPtr item = FindItem(b.info(), volume, path);
        FileDirInfo rec;
        GetFileData(item, rec, 0);
        Str255 text = {0};
        GetKindString(b.info(), item, rec, text);
        return Text(text);
    }
    CatalogBuilder b;
    VolumeHandle volume = nullptr;
};
}  // namespace

// The disk's type 3 gives "CD". For "Old.APP" the ending of the name decides before archiveType 1
// does, and its case does not matter, as "Tool.app" gets the same text.
TEST_F(CellTextTest, KindTextsByItemKind) {
    EXPECT_EQ(Kind(""), "CD");
    EXPECT_EQ(Kind("Plain"), "Folder");
    EXPECT_EQ(Kind("Tool.app"), "Application");
    EXPECT_EQ(Kind("Old.APP"), "Application");  // an archive whose name ends in .APP
    EXPECT_EQ(Kind("Pack.zip"), "Zip archive");
    EXPECT_EQ(Kind("Pack.cpt"), "Compact Pro archive");
    EXPECT_EQ(Kind("readme"), "Plain text document");  // a 'TEXT' file
}

TEST_F(CellTextTest, VolumeKindsOutsideTheKnownDiskTypesReadAsHardDisk) {
    for (uint32_t type : {0u, 1u, 9u, 99u}) {
        FileDirInfo root;
        GetFileData({volume, kRootOffset}, root, 0);
        // Only the local copy of the root record changes, so the text has to come from the record
        // passed in, not from the one stored in the catalog.
        root.diskType = type;
        Str255 text;
        GetKindString(b.info(), {volume, kRootOffset}, root, text);
        EXPECT_EQ(Text(text), "Hard disk") << type;
    }
}

TEST_F(CellTextTest, LabelNotesCommentAndVersion) {
    auto label = [&](const std::string& path) {
        FileDirInfo rec;
        GetFileData(FindItem(b.info(), volume, path), rec, 0);
        Str255 text;
        GetLabelString(b.info(), rec, text);
        return Text(text);
    };
    EXPECT_EQ(label("noted"), "Yellow");
    EXPECT_EQ(label("readme"), "-");

    const std::string note = Cell(GetItemNotesString, "noted");
    EXPECT_EQ(note, std::string(250, 'n'));  // a longer note shows its first 250 bytes
    EXPECT_EQ(Cell(GetItemNotesString, "readme"), " ");
    EXPECT_EQ(Cell(GetCommentString, "noted"), "a comment");
    EXPECT_EQ(Cell(GetCommentString, "readme"), " ");

    // 0x01106003 is read byte by byte: major 01, then minor 1 and bug-fix 0, then 0x60 for beta,
    // then revision 3. The zero bug-fix digit is left out, which gives "1.1b3".
    EXPECT_EQ(Cell(GetVersionString, "noted"), "1.1b3");
    EXPECT_EQ(Cell(GetVersionString, "readme"), "-");
    // A file or archive without a version shows a hyphen, while the rows of folders and disks show
    // a single space.
    EXPECT_EQ(Cell(GetVersionString, "Pack.zip"), "-");
    EXPECT_EQ(Cell(GetVersionString, "Plain"), " ");
    EXPECT_EQ(Cell(GetVersionString, ""), " ");
}

TEST_F(CellTextTest, DiskLabelWithItsCopies) {
    struct Case {
        uint16_t copies;
        const char* text;
    };
    const Case cases[] = {{0, "Data CD"}, {1, "Data CD"}, {3, "Data CD (x3)"}, {12, "Data CD (x12)"}};
    FileDirInfo root;
    GetFileData({volume, kRootOffset}, root, 0);
    for (const Case& c : cases) {
        VolumeHeader header;
        // The literal is split because a hex escape takes in every hex digit that follows: in
        // "\x07Data" the D and the a would become part of the number. 7 is the length of "Data
        // CD".
        const unsigned char name[] = "\x07" "Data CD";
        tb::PStrCopy(header.labelTemplateName, name, sizeof header.labelTemplateName);
        header.labelCopies = c.copies;
        Str255 text;
        GetDiskLabelString(b.info(), root, header, text);
        EXPECT_EQ(Text(text), c.text);
        FileDirInfo file;
        GetFileData(FindItem(b.info(), volume, "readme"), file, 0);
        // The buffer still holds the disk's label from the call before, so a file's row has to
        // overwrite it with the single space.
        GetDiskLabelString(b.info(), file, header, text);
        EXPECT_EQ(Text(text), " ");
    }
}

namespace {
// A 500 GB disk with 120 GB free, a folder of one file, and deep folders.
class ColumnTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The getters take decimal point, thousands separator, date order and AM/PM from the
        // global intlStuff. It is saved here and replaced with fixed values, so that the expected
        // texts do not depend on the machine's own settings; TearDown() puts it back.
        std::memcpy(savedIntl, intlStuff, sizeof savedIntl);
        tb::IntlRecordFromLocale({".", ",", "%m/%d/%y", "%r", "AM", "PM"}, intlStuff);
        DiskSpec disk;
        disk.name = "Big";
        // Sizes are shown in powers of ten: 500,000,000,000 bytes read "500.0 GB", and less the
        // 120 GB free they leave "380.0 GB" used.
        disk.capacity = 500'000'000'000;
        disk.freeBytes = 120'000'000'000;
        // Above 2,147,483,647, the largest signed 32-bit value, so a serial formatted as signed
        // would come out negative.
        disk.serial = 3'000'000'000u;
        disk.scanDate = tb::LocalDateToSecs(2024, 3, 5, 9, 0, 0);
        ItemSpec doc = File("photo.PNG", 2'500);
        doc.type = 0;
        doc.creator = 0;
        ItemSpec text = File("notes", 999);
        text.created = tb::LocalDateToSecs(2023, 12, 24, 18, 30, 0);
        ItemSpec zip = Folder("Pack.zip", {File("in")});
        zip.archiveType = 9;
        disk.items = {Folder("One", {text}), Folder("Two", {File("a"), File("b")}), doc, zip,
                      Folder(std::string(31, 'd'), {Folder(std::string(31, 'e'), {File("leaf")})})};
        volume = b.AddDisk(disk);
    }
    FileDirInfo Rec(const std::string& path) {
        FileDirInfo rec;
        GetFileData(FindItem(b.info(), volume, path), rec, 0);
        return rec;
    }
    void TearDown() override { std::memcpy(intlStuff, savedIntl, sizeof savedIntl); }
    DataPtr Ptr(const std::string& path) { return FindItem(b.info(), volume, path); }
    uint8_t savedIntl[tb::kIntlRecordSize];
    CatalogBuilder b;
    VolumeHandle volume = nullptr;
};
}  // namespace

TEST_F(ColumnTextTest, SizesFreeAndItems) {
    Str255 t;
    GetSizeString(b.info(), Ptr(""), Rec(""), t, false);
    EXPECT_EQ(Text(t), "380.0 GB");  // the used space of the volume
    GetFreeString(b.info(), Ptr(""), Rec(""), t, false);
    EXPECT_EQ(Text(t), "120.0 GB");
    GetTotalString(b.info(), Rec(""), t);
    EXPECT_EQ(Text(t), "500.0 GB");
    GetSizeString(b.info(), Ptr("photo.PNG"), Rec("photo.PNG"), t, false);
    EXPECT_EQ(Text(t), "2 KB");  // 500 over is exactly half: rounded down
    GetSizeString(b.info(), Ptr("photo.PNG"), Rec("photo.PNG"), t, true);
    EXPECT_EQ(Text(t), "2,500 bytes");
    GetFreeString(b.info(), Ptr("One"), Rec("One"), t, false);
    EXPECT_EQ(Text(t), " ");

    struct Case { const char* path; const char* items; };
    // The text counts direct children only: the disk has five of them but eleven items in all. A
    // count of one takes the singular.
    const Case cases[] = {{"", "5 items"}, {"One", "1 item"}, {"Two", "2 items"}, {"Pack.zip", "1 item"},
                          {"photo.PNG", " "}};
    for (const auto& c : cases) {
        GetItemsString(b.info(), Rec(c.path), t);
        EXPECT_EQ(Text(t), c.items) << c.path;
    }
}

TEST_F(ColumnTextTest, TypesCreatorsSerialAndDates) {
    Str255 t;
    GetTypeString(b.info(), Rec("One/notes"), t);
    EXPECT_EQ(Text(t), "TEXT");
    GetCreatorString(b.info(), Rec("One/notes"), t);
    EXPECT_EQ(Text(t), "ttxt");
    GetTypeString(b.info(), Rec("Pack.zip"), t);
    EXPECT_EQ(Text(t), "ZIP ");
    GetTypeString(b.info(), Rec("One"), t);
    EXPECT_EQ(Text(t), " ");
    GetCreatorString(b.info(), Rec(""), t);
    EXPECT_EQ(Text(t), " ");

    // Every row shows its disk's serial, unsigned, with separators.
    GetSerialString(b.info(), Rec("One/notes"), *volume, t);
    EXPECT_EQ(Text(t), "3,000,000,000");
    VolumeHeader small;
    small.serial = 1234;
    GetSerialString(b.info(), Rec(""), small, t);
    EXPECT_EQ(Text(t), "1,234");

    // The date getters read this global at each call. EXPECT checks do not leave the test when
    // they fail, so the line that restores it is still reached.
    const uint32_t savedFlags = gPrefFlags;
    gPrefFlags = 0;
    GetCrDateString(b.info(), Rec("One/notes"), t);
    EXPECT_EQ(Text(t), "Dec 24, 2023");
    gPrefFlags = kPrefDatesWithTime;
    GetCrDateString(b.info(), Rec("One/notes"), t);
    EXPECT_EQ(Text(t), "Dec 24, 2023, 6:30 PM");
    GetMdDateString(b.info(), Rec("One/notes"), t);
    EXPECT_EQ(Text(t), "--");
    GetScDateString(b.info(), Rec(""), *volume, t);
    EXPECT_EQ(Text(t), "Mar 5, 2024, 9:00 AM");
    // The scan date comes from the volume's header and is shown on the disk's own row only; a
    // folder gets the blank.
    GetScDateString(b.info(), Rec("One"), *volume, t);
    EXPECT_EQ(Text(t), " ");
    gPrefFlags = savedFlags;
}

TEST_F(ColumnTextTest, PathsFromTheVolumeDown) {
    Str255 t;
    GetPathString(b.info(), Ptr(""), t);
    EXPECT_EQ(Text(t), "Big");
    GetPathString(b.info(), Ptr("One/notes"), t);
    EXPECT_EQ(Text(t), "Big:One:notes");
    const std::string d(31, 'd'), e(31, 'e');
    GetPathString(b.info(), Ptr(d + "/" + e + "/leaf"), t);
    EXPECT_EQ(Text(t), "Big:" + d + ":" + e + ":leaf");
}

TEST_F(ColumnTextTest, LongPathsEndInTheEllipsis) {
    // Eight levels of 30-character folders: "V" and 8 x 31 characters, then
    // ":leaf" makes 254 characters, as many as fit beside the ellipsis.
    ItemSpec inner = Folder(std::string(30, 'h'), {File("leaf"), File("leaf5")});
    // Builds from the inside out: the 'h' folder is wrapped in 'g', then 'f', and so on to 'a'.
    // The loop below spells the same path from the outside in.
    for (int level = 6; level >= 0; --level) inner = Folder(std::string(30, char('a' + level)), {inner});
    DiskSpec disk;
    disk.name = "V";
    disk.items = {inner};
    VolumeHandle deep = b.AddDisk(disk);
    std::string path, full = "V";
    for (int level = 0; level <= 7; ++level) {
        path += std::string(30, char('a' + level)) + "/";
        full += ":" + std::string(30, char('a' + level));
    }
    Str255 t;
    GetPathString(b.info(), FindItem(b.info(), deep, path + "leaf"), t);
    EXPECT_EQ(Text(t), full + ":leaf");
    EXPECT_EQ(t[0], 254);
    GetPathString(b.info(), FindItem(b.info(), deep, path + "leaf5"), t);
    // With ":leaf5" the path is 249 + 6 = 255 characters. That would just fill a Str255, yet the
    // last character gives way to the ellipsis, byte 0xC9 in Mac Roman, so the first 254
    // characters stay.
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(Text(t), full + ":leaf\xC9");
}

TEST_F(ColumnTextTest, FileKindsFromTheDesktopTypes) {
    Str255 t;
    GetKindString(b.info(), Ptr("photo.PNG"), Rec("photo.PNG"), t);
    EXPECT_EQ(Text(t), "PNG image");
    GetKindString(b.info(), Ptr("One/notes"), Rec("One/notes"), t);  // 'TEXT' and no extension
    EXPECT_EQ(Text(t), "Plain text document");
    FileDirInfo unknown = Rec("One/notes");
    // A type without a kind of its own, on a name without an extension, leaves only the general
    // "Document". The change is made to a copy of the record.
    unknown.fileType = tb::FourCC("zzzz");
    GetKindString(b.info(), Ptr("One/notes"), unknown, t);
    EXPECT_EQ(Text(t), "Document");

    // Kinds are kept per type, creator and extension: items asked in turns,
    // twice over, each get their own.
    struct Case {
        const char* name;
        const char* kind;
    } cases[] = {{"a.png", "PNG image"}, {"b.jpg", "JPEG image"}, {"c.PNG", "PNG image"}, {"d", "Document"}};
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            // The item pointer stays that of "One/notes" while the record gets another name, so
            // the extension has to be taken from the record's name.
            FileDirInfo r = unknown;
            r.name[0] = uint8_t(std::strlen(c.name));
            std::memcpy(r.name + 1, c.name, r.name[0]);
            GetKindString(b.info(), Ptr("One/notes"), r, t);
            EXPECT_EQ(Text(t), c.kind) << c.name << " pass " << pass;
        }
    }
}

// ---------------------------------------------------------------------------
// Cell geometry, icons and hit tests

#include "Sources/Drawing/display.h"
#include "Sources/Palvek/utilities_draw.h"
#include "tests/support/ListLines.h"
#include "tests/support/ListWindow.h"

namespace {

// The ink of a box of a bitmap, one darkness value per pixel.
std::vector<int> InkOf(tb::CGContextRef c, const tb::Rect& box) {
    std::vector<int> ink;
    // Row by row from the top left, so boxes of equal size can be compared pixel by pixel. Green
    // is enough for black on white: white gives 0, black 0xFFFF.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ink.push_back(0xFFFF - tb::CGBitmapContextPixel(c, x, y).green);
    return ink;
}

TEST(DrawNames, NamesMacRomanCannotHoldAreDrawnWholeAndApart) {
    ListWindow w(600, 300);
    TempDir temp;
    VolumeHandle v = ScanUnicodeNamesDisk(w.info(), temp / "Photos");
    ASSERT_NE(v, nullptr);
    SetItemFlags(w.info(), {v, kRootOffset}, kFDExpanded);
    w.Rebuild();
    tb::CGContextRef c = tb::CGBitmapContextCreate(600, 300);
    ASSERT_NE(c, nullptr);
    // The text of each row's Name cell, drawn where the list draws it.
    auto nameInk = [&](const std::string& path) {
        // Rows count from 1, and 0 means that the path has no row. The loop below therefore takes
        // row - 1 steps from the head of the list.
        const int16_t row = w.RowOf(v, path);
        EXPECT_NE(row, 0) << path;
        OffscreenEntry* e = w.info()->pane1RowsHead;
        for (int16_t n = 1; e && n < row; ++n) e = e->next;
        // The empty result makes the ASSERT after the lambda stop the test, instead of reading
        // through a null entry here.
        if (!e) return std::vector<int>();
        DrawName(c, w.info(), nullptr, nullptr, e->spec, e->record, row, true, 0, false);
        tb::Rect text;
        DDGetNameQDRectsForRow(w.info(), nullptr, e->record, row, 0, nullptr, nullptr, &text, nullptr);
        text.bottom = int16_t(text.top + gLineHeight - 2);
        return InkOf(c, text);
    };
    const std::vector<int> photo = nameInk(kPhotoFolder), photoOld = nameInk(kPhotoFolderOld);
    ASSERT_FALSE(photo.empty());
    EXPECT_NE(photo, photoOld) << "two names one character apart look alike";
    EXPECT_NE(std::count(photo.begin(), photo.end(), 0), int(photo.size())) << "nothing drawn";

    // Neither looks like the Mac Roman form both names share.
    const int16_t row = w.RowOf(v, kPhotoFolder);
    OffscreenEntry* e = w.info()->pane1RowsHead;
    for (int16_t n = 1; e && n < row; ++n) e = e->next;
    ASSERT_NE(e, nullptr);
    tb::Rect text;
    DDGetNameQDRectsForRow(w.info(), nullptr, e->record, row, 0, nullptr, nullptr, &text, nullptr);
    text.bottom = int16_t(text.top + gLineHeight - 2);
    // The box is painted white first, or the ink of the name drawn there earlier would mix with
    // the question marks. Black is then set again for the text.
    tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    tb::CGContextFillRect(c, UCGRectOf(text));
    tb::CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    const unsigned char macRoman[] = {2, '?', '?'};
    UDrawListTextInContext(c, nullptr, macRoman, &text, 0, gCurrentFont, int16_t(gFontSize), 0, false);
    EXPECT_NE(InkOf(c, text), photo);
    tb::CGContextRelease(c);
}

class CellGeometryTest : public ::testing::Test {
protected:
    CellGeometryTest() : w(600, 300) {}
    void SetUp() override {
        DiskSpec disk;
        disk.name = "Disk";
        ItemSpec locked = File("locked.txt", 10);
        locked.flags = kFDLocked;
        ItemSpec zip = Folder("Pack.zip", {File("inside.txt")});
        zip.archiveType = 9;
        disk.items = {Folder("A", {Folder("B", {File("deep")})}), locked, zip};
        v = w.AddOpenDisk(disk);
        SetItemFlags(w.info(), FindItem(w.info(), v, "A"), kFDExpanded);
        SetItemFlags(w.info(), FindItem(w.info(), v, "A/B"), kFDExpanded);
        SetItemFlags(w.info(), FindItem(w.info(), v, "Pack.zip"), kFDExpanded);
        // Show the Locked column after the default four.
        CatalogWindowInfo* c = w.info();
        int slot = 0;
        while (c->columns[slot].inUse) ++slot;
        c->columns[slot] = {1, 0, 0, kColumnLocked + 1, kColumnLocked, 30, {}};
        // Where a column lies depends on the columns before it, so the frames are laid out again
        // once the new slot is filled and before the rows are rebuilt.
        LayOutColumnFrames(c->columns);
        SetupHeaderPtrs(c);
        w.Rebuild();
    }
    // One test sets the global icon size to 32, and the other tests' numbers assume 16.
    void TearDown() override { gIconSize = 16; }
    // Rows count from 1 as in the list itself; a number past the last row gives null.
    OffscreenEntry* Row(int16_t n) {
        OffscreenEntry* e = w.info()->pane1RowsHead;
        while (e && --n > 0) e = e->next;
        return e;
    }
    tb::Rect Cell(int16_t row, int16_t kind) {
        tb::Rect r;
        DDGetColumnQDRectForRow(w.info(), nullptr, row, int16_t(kind + 1), 0, r);
        return r;
    }
    ListWindow w;
    VolumeHandle v = nullptr;
};

// A rectangle one pixel in size at a point. The fields run top, left, bottom, right, so the
// vertical value comes first although it is the second argument.
tb::Rect Around(int h, int v) { return {int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1)}; }

}  // namespace

TEST_F(CellGeometryTest, RowsCellsAndNameParts) {
    tb::Rect row;
    DDGetRowQDRect(w.info(), nullptr, 2, 0, row);
    // The rows begin 46 pixels down and are 18 high, so row n starts at 46 + 18 x (n - 1): 64 for
    // row 2, which ends at 82.
    EXPECT_EQ(row.top, 46 + 18);
    EXPECT_EQ(row.bottom, 46 + 36);
    EXPECT_EQ(row.left, 1);
    EXPECT_EQ(row.right, 600 - 17);
    const tb::Rect name = Cell(2, kColumnName);
    EXPECT_EQ(name.left, 5);
    EXPECT_EQ(name.right, 245);
    EXPECT_EQ(name.top, row.top);
    w.info()->hScrollBar.value = 30;  // scrolled: every cell moves left
    EXPECT_EQ(Cell(2, kColumnSize).left, 255 - 30);
    w.info()->hScrollBar.value = 0;
    const tb::Rect hidden = Cell(2, kColumnComment);
    EXPECT_TRUE(hidden.left == 0 && hidden.right == 0 && hidden.top == 0 && hidden.bottom == 0);

    // With 32-pixel icons a line of depth 2 has its icon 2 x 32 x 4 / 3 + 18 in.
    gIconSize = 32;
    ASSERT_EQ(Row(4)->record.depth, 3);  // Disk, A, B, deep
    FileDirInfo deep = Row(4)->record;
    deep.depth = 2;
    tb::Rect triangle, icon, text;
    bool textOnly = true;
    DDGetNameQDRectsForRow(w.info(), nullptr, deep, 4, 0, &triangle, &icon, &text, &textOnly);
    const tb::Rect cell = Cell(4, kColumnName);
    // In whole numbers 2 x 32 x 4 / 3 is 256 / 3 = 85, and the 18 pixels kept for the triangle
    // make 103.
    EXPECT_EQ(icon.left, cell.left + 103);
    EXPECT_EQ(icon.right, icon.left + 32);
    EXPECT_EQ(icon.top, (cell.top + cell.bottom) / 2 - 16);
    EXPECT_EQ(triangle.left, cell.left);
    EXPECT_EQ(triangle.right, cell.left + 16);
    EXPECT_EQ(text.left, icon.right + 5);
    EXPECT_FALSE(textOnly);

    // Inside a hierarchy level the depth counts from the level's contents.
    HierarchyLevel level;
    // The contents of a container at depth 1 are at depth 2 and count as 0. Depth 4 therefore
    // counts as 2, and the icon stands where it stood for depth 2 without a level.
    level.depth = 1;
    w.info()->levelStack = &level;
    deep.depth = 4;
    DDGetNameQDRectsForRow(w.info(), nullptr, deep, 4, 0, nullptr, &icon, nullptr, nullptr);
    EXPECT_EQ(icon.left, cell.left + 103);
    // The level is a local variable and the window outlives it, so the pointer has to be cleared
    // before the test ends.
    w.info()->levelStack = nullptr;
}

TEST_F(CellGeometryTest, NarrowNameColumnShowsOnlyTheEllipsisAndStillHits) {
    CatalogWindowInfo* c = w.info();
    // At depth 0 the icon (16), the triangle's place (18) and the gap before the text (5) take 39
    // pixels. With 19 left for the name only the ellipsis is shown; with 20, as tested at the end,
    // the icon and name come back.
    c->columns[0].width = 16 + 18 + 5 + 19;  // 19 pixels left for the text
    LayOutColumnFrames(c->columns);
    tb::Rect triangle, icon, text;
    bool textOnly = false;
    DDGetNameQDRectsForRow(c, nullptr, Row(1)->record, 2, 0, &triangle, &icon, &text, &textOnly);  // depth 0
    EXPECT_TRUE(textOnly);
    EXPECT_TRUE(UEmptyQDRect(&icon));
    const tb::Rect cell = Cell(2, kColumnName);
    EXPECT_EQ(text.left, cell.left);
    EXPECT_EQ(text.right, cell.right);
    // Only the ellipsis is a target, and it stands at the right end of the cell: two pixels from
    // the right edge hit, two from the left do not.
    EXPECT_TRUE(HitTestName(Around(cell.right - 2, (cell.top + cell.bottom) / 2), c, nullptr, Row(1)->spec,
                            Row(1)->record, 2, 0));
    EXPECT_FALSE(HitTestName(Around(cell.left + 2, (cell.top + cell.bottom) / 2), c, nullptr, Row(1)->spec,
                             Row(1)->record, 2, 0));
    c->columns[0].width = 16 + 18 + 5 + 20;
    LayOutColumnFrames(c->columns);
    DDGetNameQDRectsForRow(c, nullptr, Row(1)->record, 2, 0, nullptr, nullptr, nullptr, &textOnly);
    EXPECT_FALSE(textOnly);
}

TEST_F(CellGeometryTest, HitTestsFollowWhatEachCellShows) {
    // Rows: Disk, A, B, deep, locked.txt, Pack.zip, inside.txt.
    ASSERT_EQ(w.RowOf(v, "locked.txt"), 5);
    ASSERT_EQ(w.RowOf(v, "Pack.zip/inside.txt"), 7);
    // h counts from the cell's left edge; the point lies halfway down the row.
    auto hits = [&](int16_t row, int16_t kind, int h) {
        const tb::Rect cell = Cell(row, kind);
        OffscreenEntry* e = Row(row);
        return HitTestColumn(Around(cell.left + h, (cell.top + cell.bottom) / 2), w.info(), nullptr, kind, e->spec,
                             e->record, row, 0);
    };
    tb::Rect icon, text;
    DDGetNameQDRectsForRow(w.info(), nullptr, Row(5)->record, 5, 0, nullptr, &icon, &text, nullptr);
    const tb::Rect name = Cell(5, kColumnName);
    EXPECT_TRUE(hits(5, kColumnName, icon.left - name.left + 2));   // on the icon
    EXPECT_TRUE(hits(5, kColumnName, text.left - name.left + 3));   // on the name's first letters
    EXPECT_FALSE(hits(5, kColumnName, 2));                          // on the triangle's place
    EXPECT_FALSE(hits(5, kColumnName, name.right - name.left - 3)); // past the name's end
    // Sizes are right-justified: the cell's right end hits, its left end not.
    const tb::Rect size = Cell(5, kColumnSize);
    EXPECT_TRUE(hits(5, kColumnSize, size.right - size.left - 3));
    EXPECT_FALSE(hits(5, kColumnSize, 3));
    // A lock is drawn but is no target.
    EXPECT_FALSE(hits(5, kColumnLocked, 8));
    // Inside an archive the Kind cell starts with the archive icon, which hits.
    EXPECT_TRUE(hits(7, kColumnKind, 8));
    EXPECT_FALSE(hits(5, kColumnKind, 125));  // far right of a short kind text
    DataPtr archive = Row(7)->spec;
    // The pointer goes in as the item and comes back as the archive around it. For a file outside
    // any archive the call returns false.
    EXPECT_TRUE(FindParentArchive(w.info(), Row(7)->record, archive));
    EXPECT_TRUE(DataEqual(archive, FindItem(w.info(), v, "Pack.zip")));
    archive = Row(5)->spec;
    EXPECT_FALSE(FindParentArchive(w.info(), Row(5)->record, archive));
}

TEST_F(CellGeometryTest, IconsByItemKind) {
    struct Case { uint32_t diskType; const char* creator; const char* type; };
    const Case disks[] = {{1, "macs", "hdsk"}, {2, "macs", "flpy"}, {3, "macs", "cddr"}, {6, "macs", "cddr"},
                          {4, "macs", "rmov"}, {5, "macs", "rmov"}, {7, "macs", "srvr"}, {8, "ddsk", "rohd"},
                          {0, "macs", "hdsk"}, {42, "macs", "hdsk"}};
    FileDirInfo root = Row(1)->record;
    // Several types share an icon: 3 and 6 the CD, 4 and 5 the removable disk. Types 0 and 42 have
    // none of their own and get the hard disk's.
    for (const Case& c : disks) {
        root.diskType = c.diskType;
        tb::IconRef got = DDGetIcon(w.info(), Row(1)->spec, root);
        // FourCC takes a reference to a five-character array, as a literal is, so the pointer is
        // cast back to one. That holds only while each string in the table has exactly four
        // letters.
        tb::IconRef want = tb::GetIconRef(tb::FourCC(reinterpret_cast<const char(&)[5]>(*c.creator)),
                                          tb::FourCC(reinterpret_cast<const char(&)[5]>(*c.type)));
        EXPECT_NE(got, nullptr) << c.diskType;
        EXPECT_EQ(got, want) << c.diskType;
        tb::ReleaseIconRef(got);
        tb::ReleaseIconRef(want);
    }
    tb::IconRef folder = DDGetIcon(w.info(), Row(2)->spec, Row(2)->record);
    tb::IconRef fldr = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("fldr"));
    EXPECT_EQ(folder, fldr);
    tb::ReleaseIconRef(folder);
    tb::ReleaseIconRef(fldr);
    // A text file's icon comes from its content type, shared by every such file.
    tb::IconRef a = DDGetIcon(w.info(), Row(5)->spec, Row(5)->record);
    tb::IconRef b = DDGetIcon(w.info(), Row(7)->spec, Row(7)->record);
    // Without this check two null icons would pass as equal below.
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    tb::ReleaseIconRef(a);
    tb::ReleaseIconRef(b);
}
