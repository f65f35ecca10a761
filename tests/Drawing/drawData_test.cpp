#include "Sources/Drawing/drawData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clock.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class CellTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiskSpec disk;
        disk.name = "Disk";
        disk.diskType = 3;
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
        Str255 text;
        get(b.info(), rec, item, text);
        return Text(text);
    }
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

    EXPECT_EQ(Cell(GetVersionString, "noted"), "1.1b3");
    EXPECT_EQ(Cell(GetVersionString, "readme"), "-");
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
        const unsigned char name[] = "\x07" "Data CD";
        tb::PStrCopy(header.labelTemplateName, name, sizeof header.labelTemplateName);
        header.labelCopies = c.copies;
        Str255 text;
        GetDiskLabelString(b.info(), root, header, text);
        EXPECT_EQ(Text(text), c.text);
        FileDirInfo file;
        GetFileData(FindItem(b.info(), volume, "readme"), file, 0);
        GetDiskLabelString(b.info(), file, header, text);
        EXPECT_EQ(Text(text), " ");
    }
}

namespace {
// A 500 GB disk with 120 GB free, a folder of one file, and deep folders.
class ColumnTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(savedIntl, intlStuff, sizeof savedIntl);
        tb::IntlRecordFromLocale({".", ",", "%m/%d/%y", "%r", "AM", "PM"}, intlStuff);
        DiskSpec disk;
        disk.name = "Big";
        disk.capacity = 500'000'000'000;
        disk.freeBytes = 120'000'000'000;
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
    unknown.fileType = tb::FourCC("zzzz");
    GetKindString(b.info(), Ptr("One/notes"), unknown, t);
    EXPECT_EQ(Text(t), "Document");
}
