// The menus' enabling rules by window kind, selection and document state,
// and commands reaching their subsystems through the running main loop.
#include "Sources/Palvek/menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace qvtest;

// The text comes as a Pascal string with its length in the first byte, so the characters start at
// 1 and the length is given explicitly.
std::string Localized(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Item 0 stands for the menu as a whole.
bool Enabled(int16_t menu, uint16_t item) { return tb::IsMenuItemEnabled(tb::GetMenuHandle(menu), item); }

class MenuRules : public AppWindowsTest {
protected:
    // Selects the disks by their place in the list (0 first).
    void SelectDisks(CatalogWindowInfo* c, WindowRef w, std::vector<int> which) {
        // Adds to the selection and never clears it. Callers that want these disks alone must
        // clear the list first, and one test below adds a second disk to the first on purpose.
        // Places beyond the end of the list select nothing.
        int n = 0;
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume, ++n) {
            for (int k : which) {
                if (k != n) continue;
                DataPtr root{v, kRootOffset};
                FileDirInfo record;
                GetFileData(root, record, c->scratchRefNum);
                AddASelection(c, w, root, record, n, true, 0, false);
            }
        }
    }
};

}  // namespace

TEST_F(MenuRules, EditTextsFollowTheSelectedDisks) {
    WindowRef w = OpenTestCatalog("Two.qvc");
    CatalogWindowInfo* c = Catalog(w);
    RunLoopUntilIdle();
    struct Case { std::vector<int> disks; const char* cut; bool cutOn; const char* clear; bool clearOn; const char* copy; };
    const Case cases[] = {
        {{}, "menu item cut", false, "menu item clear", false, "menu item copy"},
        {{0}, "menu item cut item", true, "menu item clear item", true, "menu item copy item"},
        {{0, 1}, "menu item cut item", true, "menu item clear items", true, "menu item copy item"},
    };
    for (const Case& k : cases) {
        // SelectDisks only adds, so without this each case would keep the disks of the one before.
        ClearSelectionList(c, w, false);
        SelectDisks(c, w, k.disks);
        // Texts and states are compared after an adjustment, since a changed selection alone
        // doesn't bring the menus up to date.
        MAdjustMenus();
        // In the Edit menu, item 3 is Cut, 4 is Copy and 6 is Clear. With two disks only the text
        // of Clear turns to the plural.
        EXPECT_EQ(MenuText(kEditMenuID, 3), Localized(k.cut)) << k.disks.size();
        EXPECT_EQ(Enabled(kEditMenuID, 3), k.cutOn) << k.disks.size();
        EXPECT_EQ(MenuText(kEditMenuID, 6), Localized(k.clear)) << k.disks.size();
        EXPECT_EQ(Enabled(kEditMenuID, 6), k.clearOn) << k.disks.size();
        EXPECT_EQ(MenuText(kEditMenuID, 4), Localized(k.copy)) << k.disks.size();
        EXPECT_EQ(Enabled(kDisksMenuID, 4), !k.disks.empty()) << k.disks.size();  // Update volume
    }
}

TEST_F(MenuRules, FileItemsFollowTheDocumentState) {
    struct Case { const char* what; bool save, revert; };
    // No window: Close stays enabled; Save and Revert are off.
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kFileMenuID, 4));
    EXPECT_FALSE(Enabled(kFileMenuID, 5));
    EXPECT_FALSE(Enabled(kFileMenuID, 7));
    EXPECT_TRUE(Enabled(kFileMenuID, 2));

    ASSERT_TRUE(OpenNewUntitledWindow());
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kFileMenuID, 5));   // untitled: Save asks for a file
    EXPECT_FALSE(Enabled(kFileMenuID, 7));  // nothing to revert to
    EXPECT_FALSE(Enabled(kDisksMenuID, 4));
    EXPECT_TRUE(Enabled(kDisksMenuID, 2));  // Scan volume

    WindowRef w = OpenTestCatalog("Bound.qvc");
    MAdjustMenus();
    EXPECT_FALSE(Enabled(kFileMenuID, 5));  // saved
    EXPECT_FALSE(Enabled(kFileMenuID, 7));
    // Marks the catalog as changed without changing anything in it, which is enough to turn on
    // both Save and Revert.
    USetFileSavedState(Catalog(w), w, false);
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kFileMenuID, 5));
    EXPECT_TRUE(Enabled(kFileMenuID, 7));
    // The catalog still counts as changed, so it is the read-only state alone that turns Save off.
    Catalog(w)->readOnly = 1;
    MAdjustMenus();
    EXPECT_FALSE(Enabled(kFileMenuID, 5));
}

TEST_F(MenuRules, MenusDisabledAsWholesAreEnabledAgainByTheNextAdjustment) {
    DisableAllMenus();
    MAdjustMenus();  // no window
    // Asks for item 0 of each menu, the state of the menu itself, from the application menu
    // through to Labels.
    for (int16_t id = kApplicationMenuID; id <= kLabelsMenuID; ++id) EXPECT_TRUE(Enabled(id, 0)) << id;
}

TEST_F(MenuRules, ScanVolumeScansTheChosenVolumesIntoTheFrontCatalog) {
    TempDir a, b;
    std::ofstream(a / "one.txt") << "1";
    std::ofstream(b / "two.txt") << "22";
    ListedVolumes volumes;
    volumes.Add(a.path());
    volumes.Add(b.path());
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef w = theFrontWindow;
    RunLoopUntilIdle();
    std::vector<std::string> listed;
    // The hook has to be in place before the command is given, because the dialog opens and is
    // answered while the loop runs. It selects every volume listed and then accepts.
    tb::NavSetShownHookForTests([&] {
        listed = tb::NavTestListedVolumes();
        tb::NavTestSelectVolumes(listed);
        tb::NavTestRespond(true);
    });
    TypeKey('k', true);  // Disks > Scan volume
    RunLoopUntilIdle();
    EXPECT_EQ(listed.size(), 2u);
    CatalogWindowInfo* c = Catalog(w);
    EXPECT_EQ(+c->volumeCount, 2u);
    // A scan leaves the catalog with changes that are not saved yet.
    EXPECT_EQ(+c->savedState, 0);

    // The first volume is selected when the dialog opens: Return scans it alone.
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef second = theFrontWindow;
    // Accepts without touching the selection, so the count of 1 below comes from what the dialog
    // had selected by itself.
    tb::NavSetShownHookForTests([] { tb::NavTestRespond(true); });
    ASSERT_TRUE(tb::ChooseMenuItem(kDisksMenuID, 2, 0));
    RunLoopUntilIdle();
    EXPECT_EQ(Catalog(second)->volumeCount, 1u);

    // Cancel scans nothing.
    tb::NavSetShownHookForTests([] { tb::NavTestRespond(false); });
    ASSERT_TRUE(tb::ChooseMenuItem(kDisksMenuID, 2, 0));
    RunLoopUntilIdle();
    EXPECT_EQ(Catalog(second)->volumeCount, 1u);
}

namespace {

// Puts a key into the event queue. The context menu runs inside DoContextMenu and takes its keys
// from there, so they must be posted before that call.
void PostKey(uint8_t c) {
    tb::EventRecord r;
    r.what = tb::keyDown;
    r.message = c;
    tb::PostEventRecord(r);
}

// The context menu's items: their texts ("-" for a separator) and the submenus they carry.
std::vector<std::string> ContextItems(std::vector<int16_t>* submenus = nullptr) {
    std::vector<std::string> out;
    for (uint16_t i = 1; i <= tb::CountMenuItems(contextMenu); ++i) {
        out.push_back(tb::IsMenuItemSeparator(contextMenu, i) ? "-" : MenuText(kContextMenuID, i));
        if (submenus) submenus->push_back(tb::GetMenuItemHierarchicalID(contextMenu, i));
    }
    return out;
}

}  // namespace

TEST_F(MenuRules, TheContextMenuOffersTheEnabledCommandsInGroups) {
    WindowRef w = OpenTestCatalog("Context.qvc");
    CatalogWindowInfo* c = Catalog(w);
    RunLoopUntilIdle();
    // Events left from opening the window could otherwise be taken for the answer to the menu.
    tb::FlushEvents(tb::everyEvent);

    // Nothing selected: no command of the groups is enabled, so no menu shows.
    MAdjustMenus();
    PostKey(tb::kEscapeCharCode);
    DoContextMenu(tb::Point{300, 300});
    tb::EventRecord e;
    // The Escape posted above is still waiting, which shows that no menu ran and took it.
    EXPECT_TRUE(tb::EventAvail(tb::keyDownMask, e)) << "the menu was shown and took the key";
    EXPECT_TRUE(ContextItems().empty());
    tb::FlushEvents(tb::everyEvent);

    // One disk selected.
    SelectDisks(c, w, {0});
    MAdjustMenus();
    PostKey(tb::kEscapeCharCode);
    DoContextMenu(tb::Point{300, 300});
    std::vector<int16_t> submenus;
    // Texts are taken from the menu bar's own items, so the context menu must repeat them as they
    // stand after the adjustment. Separators stand between groups, with none at either end.
    const std::vector<std::string> expected = {
        MenuText(kEditMenuID, 3), MenuText(kEditMenuID, 4), MenuText(kEditMenuID, 6), "-",
        MenuText(kEditMenuID, 8), "-",
        MenuText(kItemsMenuID, 2), "-",
        MenuText(kItemsMenuID, 4), "-",
        MenuText(kItemsMenuID, 7), MenuText(kItemsMenuID, 8), "-",
        MenuText(kItemsMenuID, 15), MenuText(kItemsMenuID, 16), "-",  // a disk can't be hidden or shown in the Finder
        MenuText(kItemsMenuID, 19), "-",
        MenuText(kDisksMenuID, 4), "-",
        MenuText(kLabelsMenuID, 3), MenuText(kLabelsMenuID, 6), MenuText(kLabelsMenuID, 4)};
    EXPECT_EQ(ContextItems(&submenus), expected);
    EXPECT_EQ(MenuText(kContextMenuID, 1), Localized("menu item cut item"));
    ASSERT_EQ(submenus.size(), expected.size());
    // Counted from 0 with the separators: place 16 is item 19 of the Items menu and place 20 is
    // item 3 of the Labels menu. Plain commands such as Cut at place 0 carry no submenu and give
    // 0.
    EXPECT_EQ(submenus[16], kFinderLabelMenuID);
    EXPECT_EQ(submenus[20], kLabelTemplateMenuID);
    EXPECT_EQ(submenus[0], 0);

    // A read-only catalog offers neither Move to Trash nor Delete; the
    // separator of their group goes with them.
    c->readOnly = 1;
    MAdjustMenus();
    PostKey(tb::kEscapeCharCode);
    DoContextMenu(tb::Point{300, 300});
    const std::vector<std::string> items = ContextItems();
    // Items 15 and 16 and one separator go, which leaves 20 of the 23 entries.
    EXPECT_EQ(items.size(), expected.size() - 3);
    EXPECT_EQ(std::count(items.begin(), items.end(), MenuText(kItemsMenuID, 16)), 0);
    c->readOnly = 0;
}

TEST_F(MenuRules, AContextMenuChoiceRunsTheCommandItStandsFor) {
    WindowRef w = OpenTestCatalog("Choice.qvc");
    CatalogWindowInfo* c = Catalog(w);
    RunLoopUntilIdle();
    tb::FlushEvents(tb::everyEvent);
    ASSERT_EQ(c->volumeCount, 2u);
    SelectDisks(c, w, {0});
    MAdjustMenus();
    // Down three times: Clear (Edit item 6), the third item of the context menu.
    for (int i = 0; i < 3; ++i) PostKey(tb::kDownArrowCharCode);
    PostKey(tb::kReturnCharCode);
    DoContextMenu(tb::Point{300, 300});
    RunLoopUntilIdle();
    EXPECT_EQ(+c->volumeCount, 1u);
    // Dismissed: nothing runs.
    SelectDisks(c, w, {0});
    MAdjustMenus();
    PostKey(tb::kEscapeCharCode);
    DoContextMenu(tb::Point{300, 300});
    RunLoopUntilIdle();
    EXPECT_EQ(+c->volumeCount, 1u);
}

TEST_F(MenuRules, TheFinderLabelSubmenuChecksTheLabelOfTheOneSelectedItem) {
    WindowRef w = OpenTestCatalog("Labels.qvc");
    CatalogWindowInfo* c = Catalog(w);
    RunLoopUntilIdle();
    tb::MenuRef labels = tb::GetMenuHandle(kFinderLabelMenuID);
    DataPtr root{c->volumeListHead, kRootOffset};
    // Lists every item with a mark, so a comparison with a single number also shows that no other
    // item is checked.
    auto checked = [&] {
        std::vector<uint16_t> on;
        for (uint16_t i = 1; i <= tb::CountMenuItems(labels); ++i)
            if (tb::GetItemMark(labels, i) != tb::noMark) on.push_back(i);
        return on;
    };
    struct Case { int label; uint16_t item; };
    // The items run against the label numbers: labels 1 to 7 stand at item 10 minus the label, so
    // 1 is item 9, 4 is item 6 and 7 is item 3. Label 0, for none, is item 1.
    for (const Case k : {Case{0, 1}, Case{1, 9}, Case{7, 3}, Case{4, 6}}) {
        FileDirInfo record;
        GetFileData(root, record, c->scratchRefNum);
        // The label lies in the flags from bit 7 up. The old one is cleared first, or its bits
        // would mix with the new: 1 over 4 would read as 5.
        record.flags = uint16_t((record.flags & ~kFDLabelMask) | (k.label << 7));
        PutFileData(root, record, c->scratchRefNum);
        ClearSelectionList(c, w, false);
        // The disk is selected again after its record was written, because SelectDisks hands the
        // selection a record it has just read.
        SelectDisks(c, w, {0});
        MAdjustMenus();
        EXPECT_EQ(checked(), std::vector<uint16_t>{k.item}) << "label " << k.label;
    }
    // Two items selected: no check at all.
    SelectDisks(c, w, {1});
    MAdjustMenus();
    EXPECT_TRUE(checked().empty());
}

TEST(DiskTypeMenus, ItemsAndDiskTypesMapThroughTheirKindTexts) {
    tb::MenuRef m = tb::NewMenu(31200, reinterpret_cast<const unsigned char*>("\x05Types"));
    ASSERT_NE(m, nullptr);
    // The order is chosen so that no item number equals its type: items 1, 2 and 3 hold types 3, 1
    // and 8. A function that returned its argument would fail.
    for (uint32_t type : {3u, 1u, 8u}) {  // CD, Hard disk, Disk image
        tb::Str255 text;
        UGetLocalizedPStringForIndex("kind string %ld", int32_t(type), text);
        tb::AppendMenuItemText(m, text);
    }
    tb::AppendMenuItemText(m, reinterpret_cast<const unsigned char*>("\x07Nothing"));
    struct Case { uint16_t item; uint32_t type; };
    for (const Case k : {Case{1, 3}, Case{2, 1}, Case{3, 8}}) {
        EXPECT_EQ(MMenuItemToDiskType(m, k.item), k.type) << k.item;
        EXPECT_EQ(MDiskTypeToMenuItem(m, k.type), k.item) << k.type;
    }
    // An unmatched item gives type 1 and an unmatched type gives item 1, so a caller can't tell
    // the fallback from a real match. Item 1 here is the CD, not the Hard disk.
    EXPECT_EQ(MMenuItemToDiskType(m, 4), 1u);   // no kind text matches
    EXPECT_EQ(MDiskTypeToMenuItem(m, 6), 1);    // DVD is not in the menu
    EXPECT_EQ(MDiskTypeToMenuItem(m, 999), 1);  // no such type
    // A type finds its item ignoring case; an item's text must name its type exactly.
    tb::SetMenuItemText(m, 4, reinterpret_cast<const unsigned char*>("\x03" "dvd"));
    EXPECT_EQ(MDiskTypeToMenuItem(m, 6), 4);
    // "dvd" differs from the kind text in case, so in this direction it doesn't match, and the
    // result is the fallback of 1 rather than 6.
    EXPECT_EQ(MMenuItemToDiskType(m, 4), 1u);
    tb::SetMenuItemText(m, 4, reinterpret_cast<const unsigned char*>(""));
    EXPECT_EQ(MMenuItemToDiskType(m, 4), 1u);  // an empty text names no type
}
