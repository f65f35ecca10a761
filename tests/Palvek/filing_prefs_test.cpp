// The preference defaults, and the settings as the running application keeps
// them: the catalogs reopened after a quit and the list settings copied
// between a catalog and the defaults.
#include "Sources/Palvek/filing_prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Folders.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

TEST(PreferenceDefaults, DefaultColumnsAreNameSizeKindModifiedWithTheirFrames) {
    SetDefaultPreferences();
    struct Case { int16_t kind, left, right; };
    const Case cases[] = {{kColumnName, 5, 245}, {kColumnSize, 255, 305}, {kColumnKind, 315, 445},
                          {kColumnModified, 455, 555}};
    for (int slot = 0; slot < 4; ++slot) {
        const ColumnHeader& h = gDefaultCHeaders[slot];
        EXPECT_EQ(h.inUse, 1);
        EXPECT_EQ(h.kind, cases[slot].kind);
        EXPECT_EQ(h.headerNumber, cases[slot].kind + 1);
        EXPECT_EQ(h.frame.left, cases[slot].left);
        EXPECT_EQ(h.frame.right, cases[slot].right);
        EXPECT_EQ(h.frame.top, 1);
        EXPECT_EQ(h.frame.bottom, 16);
    }
    EXPECT_EQ(gDefaultCHeaders[4].inUse, 0);
}

TEST(PreferenceDefaults, FlagsFollowTheAppearance) {
    gHaveAqua = true;
    SetDefaultPreferences();
    EXPECT_EQ(gPrefFlags, 0x02080000u);
    EXPECT_EQ(gScanFlags, 0x7AF0C000u);
    gHaveAqua = false;
    SetDefaultPreferences();
    EXPECT_EQ(gPrefFlags, 0x02000000u);
    EXPECT_EQ(gStatusHeight, 50);
    gHaveAqua = true;
    SetDefaultPreferences();
    EXPECT_EQ(gStatusHeight, 46);
}

// ---- In the running application ----

namespace {

using namespace qvtest;

// The application under the virtual display with preferences of the test's own.
class PrefsInTheApplication : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = old;
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        tb::SetApplicationFolderForTesting(dir_.path());
        savedOpenLast_ = openLastUsedFiles;
    }
    void TearDown() override {
        CloseAllWindowsForTests();
        tb::SetApplicationFolderForTesting("");
        if (savedConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
        openLastUsedFiles = savedOpenLast_;
    }
    // Opens a test catalog document and answers its window (in front).
    WindowRef Open(const std::string& name, bool readOnly) {
        tb::FSRef ref;
        EXPECT_EQ(tb::FSPathMakeRef(WriteTestCatalog(dir_ / name), ref), tb::noErr);
        OpenFileRef(ref, true, readOnly);
        RunLoopUntilIdle();
        return tb::FrontWindow();
    }

    TempDir dir_;
    std::string savedConfig_;
    uint8_t savedOpenLast_ = 0;
};

TEST_F(PrefsInTheApplication, CatalogsOpenAtQuitReopenWithTheFrontOneInFront) {
    openLastUsedFiles = 1;
    ASSERT_TRUE(OpenNewUntitledWindow());
    Open("Z.qvc", true);
    Open("Y.qvc", false);
    Open("X.qvc", false);
    ASSERT_EQ(ListedWindows().size(), 4u);
    SendAppleEvent(tb::kAEQuitApplication);
    RunLoopUntilIdle();
    ASSERT_TRUE(gQuit);
    ASSERT_TRUE(ListedWindows().empty());
    const std::vector<ReopenDocument> recorded = CollectLastFiles();
    ASSERT_EQ(recorded.size(), 3u);  // front to back; the untitled one is not recorded
    EXPECT_EQ(recorded[0].ref.path, dir_ / "X.qvc");
    EXPECT_EQ(recorded[1].ref.path, dir_ / "Y.qvc");
    EXPECT_EQ(recorded[2].ref.path, dir_ / "Z.qvc");
    EXPECT_TRUE(recorded[2].readOnly);

    // The next start: Z opens first, read-only, then Y, then X, which ends in front.
    CloseAllWindowsForTests();
    SendAppleEvent(tb::kAEOpenApplication);
    RunLoopUntilIdle();
    const std::vector<WindowRef> windows = ListedWindows();
    ASSERT_EQ(windows.size(), 3u);
    const char* const order[] = {"Z.qvc", "Y.qvc", "X.qvc"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(Catalog(windows[i]), nullptr);
        EXPECT_EQ(Catalog(windows[i])->documentRef.path, dir_ / order[i]);
        EXPECT_EQ(Catalog(windows[i])->readOnly, i == 0);
    }
    EXPECT_EQ(tb::FrontWindow(), windows[2]);

    // With the option off, an untitled window opens instead.
    CloseAllWindowsForTests();
    openLastUsedFiles = 0;
    SendAppleEvent(tb::kAEOpenApplication);
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    EXPECT_FALSE(Catalog(ListedWindows()[0])->documentRef.IsValid());
}

// One catalog's columns become the defaults and go on to another catalog,
// which keeps its own sort order; each copy only after its alert's first button.
TEST_F(PrefsInTheApplication, ListSettingsGoFromOneCatalogToTheDefaultsAndOnToAnother) {
    WindowRef aWindow = Open("A.qvc", false);
    WindowRef bWindow = Open("B.qvc", false);
    CatalogWindowInfo* a = Catalog(aWindow);
    CatalogWindowInfo* b = Catalog(bWindow);
    ASSERT_TRUE(a && b);
    for (ColumnHeader& h : a->columns) h = ColumnHeader{};
    const int16_t kinds[3] = {kColumnName, kColumnSize, kColumnCreated};
    for (int s = 0; s < 3; ++s) {
        a->columns[s].inUse = 1;
        a->columns[s].kind = kinds[s];
        a->columns[s].headerNumber = int16_t(kinds[s] + 1);
        a->columns[s].width = uint16_t(90 + s);
        a->columnWidths[kinds[s]] = uint16_t(90 + s);
    }
    LayOutColumnFrames(a->columns);
    SetupHeaderPtrs(a);
    a->showStatusBar = 0;
    a->fileSortMethod = 2;
    a->fileSortDescending = 1;
    a->volumeSortMethod = 6;
    const uint16_t bFileSort = b->fileSortMethod;
    const uint8_t bDescending = b->fileSortDescending;

    std::vector<uint8_t> before(kPrefsFixedSize), after(kPrefsFixedSize);
    BuildPreferencesImage(before.data());
    {
        AlertScript no(69, {2});
        CopyDocumentPrefsToApp(a);
        EXPECT_EQ(no.shown(), std::vector<int16_t>{69});
    }
    BuildPreferencesImage(after.data());
    EXPECT_EQ(after, before);
    {
        AlertScript yes(69, {1});
        CopyDocumentPrefsToApp(a);
    }
    EXPECT_EQ(std::memcmp(gDefaultCHeaders, a->columns, sizeof gDefaultCHeaders), 0);
    for (int k = 0; k < kColumnCount; ++k)
        EXPECT_EQ(defaultHeaderVisible[k], k == kColumnName || k == kColumnSize || k == kColumnCreated) << k;
    EXPECT_EQ(gShowRuler, 0);
    EXPECT_EQ(gStatusHeight, 16);
    EXPECT_EQ(gFileSortNum, 2);
    EXPECT_EQ(gFSortDescending, 1);
    EXPECT_EQ(gVolumeSortNum, 6);
    // Saved at once: the file reads back with them.
    const std::vector<uint8_t> saved = ReadFileBytes(dir_ / "config/quorvane/quorvane.prefs");
    ASSERT_EQ(saved.size(), kPrefsFixedSize);
    BuildPreferencesImage(after.data());
    EXPECT_EQ(saved, after);

    {
        AlertScript no(70, {2});
        CopyAppPrefsToDocument(b, bWindow);
    }
    EXPECT_EQ(b->showStatusBar, 1);
    EXPECT_TRUE(b->savedState);
    {
        AlertScript yes(70, {1});
        CopyAppPrefsToDocument(b, bWindow);
    }
    EXPECT_EQ(std::memcmp(b->columns, a->columns, sizeof b->columns), 0);
    EXPECT_EQ(std::memcmp(b->columnWidths, defaultHeaderWidth, sizeof b->columnWidths), 0);
    EXPECT_EQ(b->columnSlotOfKind[kColumnCreated], 2);
    EXPECT_EQ(b->columnSlotOfKind[kColumnKind], -1);
    EXPECT_EQ(b->showStatusBar, 0);
    EXPECT_EQ(b->headerTop, 0);
    EXPECT_EQ(b->listTop, 16);
    EXPECT_EQ(b->fileSortMethod, bFileSort);  // the sort order is the catalog's own
    EXPECT_EQ(b->fileSortDescending, bDescending);
    EXPECT_FALSE(b->savedState);  // its columns are part of its document
    // A new catalog takes the first catalog's order.
    ASSERT_TRUE(OpenNewUntitledWindow());
    EXPECT_EQ(Catalog(tb::FrontWindow())->fileSortMethod, 2);
    EXPECT_EQ(Catalog(tb::FrontWindow())->showStatusBar, 0);
    SetDefaultPreferences();
}

}  // namespace
