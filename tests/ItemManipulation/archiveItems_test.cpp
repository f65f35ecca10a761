// The copy check of entries inside archives and of archives themselves, over
// a catalog built in memory with archives of several kinds.
#include "Sources/ItemManipulation/archiveItems.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

ItemSpec Archive(std::string name, uint16_t kind, std::vector<ItemSpec> children) {
    ItemSpec spec = Folder(std::move(name), std::move(children));
    spec.archiveType = kind;
    return spec;
}

TEST(ArchiveCopyCheck, RefusesCompactProAndNamesTheInnermostArchive) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Disk";
    disk.items = {Folder("Plain", {File("p", 1)}), Archive("old.cpt", 4, {File("c", 1)}),
                  Archive("pack.zip", 9, {Folder("Inner", {File("z", 1)}), Archive("nested.sit", 2, {File("n", 1)})}),
                  Archive("odd", 1, {File("o", 1)})};
    VolumeHandle v = catalog.AddDisk(disk);
    CatalogWindowInfo* c = catalog.info();
    RecountShownLines(c);  // an empty list knows of no archives

    struct Case {
        const char* path;
        bool checkItself;
        bool allowed;
        bool inArchive;
        const char* archive;  // the entry archiveSpec names
    };
    const Case cases[] = {
        {"Plain/p", false, true, false, "Plain/p"},
        {"Plain", true, true, false, "Plain"},
        {"old.cpt/c", false, false, false, "old.cpt"},
        {"old.cpt", true, false, false, "old.cpt"},
        {"old.cpt", false, true, false, "old.cpt"},          // as a file to copy, the archive itself is fine
        {"pack.zip/Inner/z", false, true, true, "pack.zip"},
        {"pack.zip/Inner", true, true, true, "pack.zip"},
        {"pack.zip", true, true, true, "pack.zip"},          // expand-only, but it passes the check
        {"pack.zip/nested.sit/n", false, true, true, "pack.zip/nested.sit"},
        {"odd", true, true, false, "odd"},                   // a kind nothing works on: a plain folder
        {"", true, true, false, ""},                         // the disk's root
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        const DataPtr entry = FindItem(c, v, k.path);
        ASSERT_NE(entry.volume, nullptr);
        FileDirInfo record;
        GetFileData(entry, record, c->scratchRefNum);
        bool inArchive = !k.inArchive;
        DataPtr archive;
        EXPECT_EQ(ACIArchiveCopyCheck(c, entry, record, k.checkItself, inArchive, archive), k.allowed);
        if (!k.allowed) continue;
        EXPECT_EQ(inArchive, k.inArchive);
        EXPECT_TRUE(DataEqual(archive, FindItem(c, v, k.archive)));
    }
}

TEST(ArchiveCopyCheck, ArchiveWorkIsRefusedWithTheArchivesName) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Disk";
    disk.items = {Archive("pack.zip", 9, {File("z", 1)})};
    VolumeHandle v = catalog.AddDisk(disk);
    AlertScript alerts(42, {1});
    EXPECT_EQ(ACIRefuseArchiveWork(catalog.info(), FindItem(catalog.info(), v, "pack.zip")), kArchiveKindRefusedErr);
    EXPECT_EQ(alerts.count(42), 1);
    EXPECT_NE(alerts.text(42).find("pack.zip"), std::string::npos) << alerts.text(42);
}

}  // namespace
