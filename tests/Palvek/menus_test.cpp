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

std::string Localized(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool Enabled(int16_t menu, uint16_t item) { return tb::IsMenuItemEnabled(tb::GetMenuHandle(menu), item); }

class MenuRules : public AppWindowsTest {
protected:
    // Selects the disks by their place in the list (0 first).
    void SelectDisks(CatalogWindowInfo* c, WindowRef w, std::vector<int> which) {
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
        ClearSelectionList(c, w, false);
        SelectDisks(c, w, k.disks);
        MAdjustMenus();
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
    USetFileSavedState(Catalog(w), w, false);
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kFileMenuID, 5));
    EXPECT_TRUE(Enabled(kFileMenuID, 7));
    Catalog(w)->readOnly = 1;
    MAdjustMenus();
    EXPECT_FALSE(Enabled(kFileMenuID, 5));
}

TEST_F(MenuRules, MenusDisabledAsWholesAreEnabledAgainByTheNextAdjustment) {
    DisableAllMenus();
    MAdjustMenus();  // no window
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
    tb::NavSetShownHookForTests([&] {
        listed = tb::NavTestListedVolumes();
        tb::NavTestSelectVolumes(listed);
        tb::NavTestRespond(true);
    });
    TypeKey('k', true);  // Disks > Scan volume
    RunLoopUntilIdle();
    EXPECT_EQ(listed.size(), 2u);
    CatalogWindowInfo* c = Catalog(w);
    EXPECT_EQ(c->volumeCount, 2u);
    EXPECT_EQ(c->savedState, 0);

    // The first volume is selected when the dialog opens: Return scans it alone.
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef second = theFrontWindow;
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
