// The popups of the application's folders and of the scratch-file volume.
#include "Sources/Palvek/utilities_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Toolbox/Text.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

// Both "LTMP" and "LTM2" count as label templates and "LPAG" as a label sheet, but the creator
// must match too. So "Foreign" drops out for its creator, "My Filter" for its type, and "Plain"
// for having neither; the subfolder is no file at all.
TEST(FolderMenus, ListOnlyTheApplicationsFilesOfTheFoldersTypes) {
    TempDir dir;
    // Type and creator are written through extended attributes, so on a file system without them
    // the files below could not be told apart.
    if (!XattrsSupported(dir.path())) GTEST_SKIP() << "no extended attributes here";
    TreeBuilder tree(dir.path());
    const uint32_t app = FourCC("qVoR");
    struct File {
        const char* name;
        uint32_t type, creator;
    };
    const File files[] = {{"CD Label", FourCC("LTMP"), app},    {"Disk Label", FourCC("LTM2"), app},
                          {"Foreign", FourCC("LTM2"), FourCC("abcd")}, {"My Filter", FourCC("PARM"), app},
                          {"Avery", FourCC("LPAG"), app},       {"Plain", 0, 0}};
    for (const File& f : files) {
        tree.File(f.name, 4);
        ASSERT_TRUE(tree.SetFinderInfo(f.name, FinderInfoSpec{f.type, f.creator, 0}));
    }
    tree.Folder("Sub Folder");
    tb::FSRef folder;
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), folder), tb::noErr);
    // The stale entry shows that a load replaces the list instead of adding to it. The sheet menu
    // is then loaded into the same vector, which must lose both templates.
    std::vector<std::string> items = {"left over"};
    ASSERT_EQ(ULoadLabelTemplateMenu(items, folder), tb::noErr);
    EXPECT_EQ(items, (std::vector<std::string>{"CD Label", "Disk Label"}));
    ASSERT_EQ(ULoadLabelSheetMenu(items, folder), tb::noErr);
    EXPECT_EQ(items, std::vector<std::string>{"Avery"});
    tb::FSRef missing;
    // The result is not checked, since the path does not exist. The load that follows must fail
    // and still empty the list, which holds "Avery" at this point.
    tb::FSPathMakeRef(dir / "missing", missing);
    EXPECT_NE(ULoadLabelSheetMenu(items, missing), tb::noErr);
    EXPECT_TRUE(items.empty());
}

TEST(TempVolumeMenu, FindsTheSavedVolumeByNameIgnoringCaseElseTheFirst) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Work");
    std::filesystem::create_directories(dir / "Backup");
    ListedVolumes listed;
    listed.Add(dir / "Work");
    listed.Add(dir / "Backup");
    std::vector<std::string> names;
    const std::vector<tb::FSVolumeRefNum> list = LoadTempFileVolumeMenu(names);
    ASSERT_EQ(names, (std::vector<std::string>{"Work", "Backup"}));
    uint32_t date = 0;
    tb::Str255 name;
    // Items count from 1 as in a menu, so 2 is "Backup". With two volumes listed, 0 and 3 lie just
    // outside and give nsvErr.
    ASSERT_EQ(GetTempFileVolumeInfo(list, 2, date, name), tb::noErr);
    EXPECT_EQ(tb::PStrToUTF8(name), "Backup");
    EXPECT_EQ(GetTempFileVolumeInfo(list, 3, date, name), tb::nsvErr);
    EXPECT_EQ(GetTempFileVolumeInfo(list, 0, date, name), tb::nsvErr);

    tb::Str255 wanted;
    tb::UTF8ToPStr("BACKUP", wanted, sizeof wanted);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date, wanted), 2);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date + 1, wanted), 2);  // by name alone
    // A name that no listed volume has falls back to item 1, even though the date given is that of
    // "Backup".
    tb::UTF8ToPStr("Ejected", wanted, sizeof wanted);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date, wanted), 1);
}

// Two mounted volumes named "Same", made in different seconds, and one named "Other".
TEST(TempVolumeMenu, SameNamedVolumesAreToldByTheirCreationDate) {
    TempDir dir;
    // A volume is named after the last part of its path, so two parent folders are needed to get
    // two volumes called "Same".
    std::filesystem::create_directories(dir / "one/Same");
    // The second folder is born in a later second than the first.
    const time_t first = time(nullptr);
    // Creation dates are compared in whole seconds, so the loop polls every 20 ms until the second
    // changes. That takes about a second at most.
    while (time(nullptr) == first) {
        struct timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    std::filesystem::create_directories(dir / "two/Same");
    std::filesystem::create_directories(dir / "Other");
    ListedVolumes listed;
    // "Other" is listed first on purpose. A name that is not found gives item 1, while a name
    // found with the wrong date gives item 2, the first "Same"; with "Same" in front the two
    // results would look alike.
    const tb::FSVolumeRefNum other = listed.Add(dir / "Other");
    const tb::FSVolumeRefNum one = listed.Add(dir / "one/Same");
    const tb::FSVolumeRefNum two = listed.Add(dir / "two/Same");
    std::vector<std::string> names;
    const std::vector<tb::FSVolumeRefNum> list = LoadTempFileVolumeMenu(names);
    ASSERT_EQ(list, (std::vector<tb::FSVolumeRefNum>{other, one, two}));
    uint32_t date1 = 0, date2 = 0;
    tb::Str255 name;
    ASSERT_EQ(GetTempFileVolumeInfo(list, 2, date1, name), tb::noErr);
    ASSERT_EQ(GetTempFileVolumeInfo(list, 3, date2, name), tb::noErr);
    if (date1 == 0 || date1 == date2) GTEST_SKIP() << "this file system keeps no birth times";

    struct Case {
        uint32_t date;
        const char* name;
        int16_t volume, item;
    };
    // The two lookups differ when the name is missing or empty: the volume lookup gives
    // kCacheVolumeRefNum, the menu lookup item 1. A matching date does not help there, as date1
    // with "Gone" shows.
    const Case cases[] = {{date2, "same", two, 3},
                          {date1, "Same", one, 2},
                          {12345, "SAME", one, 2},  // no date matches: the first of the name
                          {date1, "Gone", kCacheVolumeRefNum, 1},
                          {date1, "", kCacheVolumeRefNum, 1}};
    for (const Case& c : cases) {
        tb::Str255 wanted;
        tb::UTF8ToPStr(c.name, wanted, sizeof wanted);
        EXPECT_EQ(GetTempFileVolVRefNum(c.date, wanted), c.volume) << c.name << " " << c.date;
        EXPECT_EQ(GetTempFileVolMenuItemNumber(list, c.date, wanted), c.item) << c.name << " " << c.date;
    }
}

TEST(LongItemNames, TheWholeNameComesAsACatalogName) {
    TempDir dir;
    // 200 characters, one of them beyond ASCII, and a colon, which catalog
    // names hold as a slash.
    const std::string longName = std::string(197, 'n') + "\xC3\xA9:x";
    { std::ofstream(dir / longName) << ""; }
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(dir / longName, ref), tb::noErr);
    tb::Str255 out;
    ASSERT_EQ(UGetLongItemName(&ref, out), tb::noErr);
    // The accented letter takes two bytes in UTF-8 but one, 0x8E, in Mac Roman. The 201-byte file
    // name therefore comes out as 200 bytes, which a Str255 can hold.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), std::string(197, 'n') + "\x8E/x");

    const tb::FSRef gone{dir / "gone"};
    // A length set beforehand proves that the failing call itself empties the string.
    out[0] = 3;
    EXPECT_NE(UGetLongItemName(&gone, out), tb::noErr);
    EXPECT_EQ(out[0], 0);
}
