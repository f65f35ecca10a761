// The popups of the application's folders and of the scratch-file volume.
#include "Sources/Palvek/utilities_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Toolbox/Text.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

TEST(FolderMenus, ListOnlyTheApplicationsFilesOfTheFoldersTypes) {
    TempDir dir;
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
    std::vector<std::string> items = {"left over"};
    ASSERT_EQ(ULoadLabelTemplateMenu(items, folder), tb::noErr);
    EXPECT_EQ(items, (std::vector<std::string>{"CD Label", "Disk Label"}));
    ASSERT_EQ(ULoadLabelSheetMenu(items, folder), tb::noErr);
    EXPECT_EQ(items, std::vector<std::string>{"Avery"});
    tb::FSRef missing;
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
    ASSERT_EQ(GetTempFileVolumeInfo(list, 2, date, name), tb::noErr);
    EXPECT_EQ(tb::PStrToUTF8(name), "Backup");
    EXPECT_EQ(GetTempFileVolumeInfo(list, 3, date, name), tb::nsvErr);
    EXPECT_EQ(GetTempFileVolumeInfo(list, 0, date, name), tb::nsvErr);

    tb::Str255 wanted;
    tb::UTF8ToPStr("BACKUP", wanted, sizeof wanted);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date, wanted), 2);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date + 1, wanted), 2);  // by name alone
    tb::UTF8ToPStr("Ejected", wanted, sizeof wanted);
    EXPECT_EQ(GetTempFileVolMenuItemNumber(list, date, wanted), 1);
}
