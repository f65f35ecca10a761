/*
 * Checks the filter and label template menus against data folders built in a temporary directory,
 * and the small menu helpers on a menu of their own. The fixture redirects the XDG variables
 * before each test, so every folder lookup in its tests must come after SetUp. Tests write files
 * with a type and creator, load a menu or a list of names, and compare the item texts read back.
 * The user's folder is merged with the shipped ones by name, and the first file of a name wins.
 */
#include "Sources/Palvek/utilities_folderMenus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities_files.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Reuses a menu already known under the ID and makes one otherwise. A reused menu can still hold
// items, which is why the tests clear it before filling it.
tb::MenuRef Menu(tb::MenuID id) {
    tb::MenuRef m = tb::GetMenuHandle(id);
    return m ? m : tb::NewMenu(id, reinterpret_cast<const unsigned char*>("\x04Test"));
}

// Reads the texts back in menu order, counting from 1. The length comes from the first byte of
// each Pascal string, as it has no terminating zero.
std::vector<std::string> Items(tb::MenuRef m) {
    std::vector<std::string> out;
    for (tb::MenuItemIndex i = 1; i <= tb::CountMenuItems(m); ++i) {
        tb::Str255 t;
        tb::GetMenuItemText(m, i, t);
        out.emplace_back(reinterpret_cast<char*>(t + 1), t[0]);
    }
    return out;
}

// Each call overwrites the same static buffer, so a result must be used before the next call and
// two cannot be held at once. The text may have at most 255 bytes, as its length has to fit in one
// byte.
const unsigned char* P(const char* s) {
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

// Points the user's and the shipped data folders at the test's own.
class AppFolders : public ::testing::Test {
protected:
    void SetUp() override {
        Keep("XDG_DATA_HOME", savedHome, hadHome);
        Keep("XDG_DATA_DIRS", savedDirs, hadDirs);
        setenv("XDG_DATA_HOME", (dir / "user").c_str(), 1);
        // The operator / binds tighter than +, so this joins two whole paths around a relative
        // entry. shipA comes before shipB and so takes precedence, and the relative entry must not
        // stop shipB from being read.
        setenv("XDG_DATA_DIRS", (dir / "shipA" + ":relative:" + dir / "shipB").c_str(), 1);
    }
    void TearDown() override {
        Put("XDG_DATA_HOME", savedHome, hadHome);
        Put("XDG_DATA_DIRS", savedDirs, hadDirs);
    }
    // The flag tells an unset variable from an empty one, so that Put can unset it again. The
    // value is copied because a later setenv may invalidate the pointer from getenv.
    static void Keep(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (v) value = v;
    }
    static void Put(const char* name, const std::string& value, bool had) {
        if (had) setenv(name, value.c_str(), 1);
        else unsetenv(name);
    }
    // A file `name` in "<base>/quorvane/<folder>" of that type and creator.
    void Make(const std::string& base, const char* folder, const std::string& name, const char (&type)[5],
              const char (&creator)[5], const std::string& contents = "") {
        const std::string path = dir / (base + "/quorvane/" + folder);
        std::filesystem::create_directories(path);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its Finder info is written.
        std::ofstream(path + "/" + name) << contents;
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(path + "/" + name, ref), tb::noErr);
        tb::FinderInfo info;
        info.fdType = tb::FourCC(type);
        info.fdCreator = tb::FourCC(creator);
        ASSERT_EQ(tb::WriteFinderInfo(ref, info), tb::noErr);
    }
    TempDir dir;
    std::string savedHome, savedDirs;
    bool hadHome = false, hadDirs = false;
};

// "Mine" exists in the user's folder and in shipA, "Shipped" in shipA and shipB, so each must be
// listed once. The order expected is by folder, user first, and not alphabetical: "Shipped" comes
// before "Only in B".
TEST_F(AppFolders, MenusListOurFilesOfTheirKindAndAUserFileStandsForAShippedOne) {
    Make("user", kFiltersFolderName, "Mine", "PARM", "qVoR");
    Make("user", kFiltersFolderName, "Template of another", "LTM2", "xxxx");
    Make("user", kFiltersFolderName, "Filter of another", "PARM", "abcd");
    Make("shipA", kFiltersFolderName, "Mine", "PARM", "qVoR", "shipped, not read");
    Make("shipA", kFiltersFolderName, "Shipped", "PARM", "qVoR");
    Make("shipB", kFiltersFolderName, "Shipped", "PARM", "qVoR", "shadowed by shipA's");
    Make("shipB", kFiltersFolderName, "Only in B", "PARM", "qVoR");
    tb::FSRef user;
    ASSERT_EQ(UFindParmFolder(false, user), tb::noErr);

    tb::MenuRef menu = Menu(3101);
    ClearMenu(menu, 1);
    tb::AppendMenuItemText(menu, P("Edit Filters…"));
    tb::AppendMenuItemText(menu, P("old entry"));
    // Loading starts at item 2, so "Edit Filters…" stays and "old entry" is replaced.
    EXPECT_EQ(ULoadParmMenu(menu, &user, 2), tb::noErr);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Edit Filters…", "Mine", "Shipped", "Only in B"}));
    EXPECT_EQ(ULoadLabelTemplateMenu(menu, &user, 2), tb::noErr);
    EXPECT_EQ(Items(menu), std::vector<std::string>{"Edit Filters…"}) << "the other creator's template is not ours";

    // Reading finds the user's file first, then the first shipped one;
    // shipped files are never deleted.
    tb::FSRef ref;
    ASSERT_TRUE(CreateFSRefForFilter(P("Mine"), &ref));
    EXPECT_EQ(ref.path, dir / "user/quorvane/filters/Mine");
    ASSERT_TRUE(CreateFSRefForFilter(P("Shipped"), &ref));
    EXPECT_EQ(ref.path, dir / "shipA/quorvane/filters/Shipped");
    EXPECT_FALSE(DeleteFilterFromDisk(P("Shipped")));
    // The reference still names shipA's file from the lookup above, the one the refused deletion
    // must leave in place.
    EXPECT_TRUE(std::filesystem::exists(ref.path));

    // Without a folder of the user's, the menu and the popups' lists hold
    // the shipped files alone.
    EXPECT_EQ(ULoadParmMenu(menu, nullptr, 1), tb::fnfErr);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Mine", "Shipped", "Only in B"}));
    std::vector<std::string> names{"left over"};
    EXPECT_NE(ULoadParmMenu(names, tb::FSRef()), tb::noErr);
    EXPECT_EQ(names, (std::vector<std::string>{"Mine", "Shipped", "Only in B"}));
}

TEST_F(AppFolders, AskingForAFolderWithoutCreateMakesNothing) {
    tb::FSRef folder;
    // This must run before the call that creates: SetUp makes no folders, so anything found under
    // "user" here would come from this lookup.
    EXPECT_EQ(UFindLabelTemplateFolder(false, folder), tb::fnfErr);
    EXPECT_FALSE(std::filesystem::exists(dir / "user")) << "not even the parent folders";
    EXPECT_EQ(UFindLabelTemplateFolder(true, folder), tb::noErr);
    EXPECT_EQ(folder.path, dir / "user/quorvane/label-templates");
}

TEST(MenuHelpers, FindClearAndUncheckItemsFromAGivenOne) {
    tb::MenuRef menu = Menu(3102);
    ClearMenu(menu, 1);
    for (const char* t : {"Alpha", "beta", "Gamma", "BETA"}) tb::AppendMenuItemText(menu, P(t));
    struct Case {
        int16_t first;
        const char* text;
        int16_t found;
    };
    // The search ignores case and begins at the given item: "BETA" from 1 stops at item 2, "beta"
    // from 3 goes on to item 4. No match gives 0, and so does a start past the last item.
    for (const Case& c : {Case{1, "BETA", 2}, Case{3, "beta", 4}, Case{1, "gamma", 3}, Case{1, "Delta", 0},
                          Case{5, "Alpha", 0}})
        EXPECT_EQ(FindInMenu(menu, c.first, P(c.text)), c.found) << c.text << " from " << c.first;

    // With all four checked, unchecking from item 3 must leave the mark on item 2. Disabling item
    // 2 must not cost it that mark either.
    for (tb::MenuItemIndex i = 1; i <= 4; ++i) tb::CheckMenuItem(menu, i, true);
    tb::DisableMenuItem(menu, 2);
    UncheckMenu(menu, 3);
    EXPECT_EQ(tb::GetItemMark(menu, 2), tb::checkMark);
    EXPECT_EQ(tb::GetItemMark(menu, 3), tb::noMark);
    EXPECT_EQ(tb::GetItemMark(menu, 4), tb::noMark);
    EXPECT_FALSE(CheckItemEnable(menu, 2));
    EXPECT_TRUE(CheckItemEnable(menu, 1));
    ClearMenu(menu, 2);
    EXPECT_EQ(Items(menu), std::vector<std::string>{"Alpha"});
    ClearMenu(menu, 5);  // past the end: nothing
    EXPECT_EQ(tb::CountMenuItems(menu), 1);
}

}  // namespace
