#include "Sources/Drawing/drawData.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/Windows/windows.h"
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
    EXPECT_EQ(Kind("readme"), "Document");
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
