// The application under the virtual display, driven by posted events: the
// start-up sequence, the required Apple events, the menu bar's commands and
// quitting.
#include "Sources/Palvek/palvek.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Sources/Initialization/initialization.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Alerts.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Events.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Printing.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/ScannerSleeps.h"
#include "tests/support/TempDir.h"

namespace {

using namespace qvtest;

class Application : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
    }
    void TearDown() override { CloseAllWindowsForTests(); }

    std::string WriteCatalog(const std::string& name) { return WriteTestCatalog(dir_ / name); }

    TempDir dir_;
};

TEST_F(Application, StartsWithItsMenuBarAndNoWindow) {
    EXPECT_EQ(gFirstWindow, nullptr);
    EXPECT_EQ(splashWindow, nullptr);  // the splash preference was off
    for (int16_t id : {kApplicationMenuID, kFileMenuID, kEditMenuID, kItemsMenuID, kSearchMenuID, kDisksMenuID,
                       kViewMenuID, kLabelsMenuID})
        EXPECT_TRUE(tb::IsMenuInBar(id)) << id;
    // The application menu carries Preferences and Quit, so File and Edit lose their last two items.
    EXPECT_EQ(tb::CountMenuItems(tb::GetMenuHandle(kFileMenuID)), 12);
    EXPECT_EQ(tb::CountMenuItems(tb::GetMenuHandle(kEditMenuID)), 10);
    EXPECT_EQ(tb::GetMenuItemHierarchicalID(tb::GetMenuHandle(kApplicationMenuID), 3), kPreferencesMenuID);
    EXPECT_EQ(tb::GetItemMark(tb::GetMenuHandle(kViewMenuID), 3) != 0, gShowRuler != 0);
    EXPECT_EQ(gStatusHeight, gRulerHeight + 16);
    EXPECT_NE(hierarchyMenu, nullptr);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
}

// Coming back to the front, the program lists the label templates the folder
// holds now: one added meanwhile shows, one removed goes.
TEST_F(Application, ResumingRefillsTheLabelTemplateMenu) {
    tb::FSRef folder;
    ASSERT_EQ(UFindLabelTemplateFolder(true, folder), tb::noErr);
    const std::string path = folder.path + "/Added While Away";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    tb::FinderInfo info;
    info.fdType = tb::FourCC("LTM2");
    info.fdCreator = tb::FourCC("qVoR");
    ASSERT_EQ(tb::WriteFinderInfo(ref, info), tb::noErr);
    auto listed = [] {
        tb::MenuRef menu = tb::GetMenuHandle(kLabelTemplateMenuID);
        for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i)
            if (MenuText(kLabelTemplateMenuID, i) == "Added While Away") return true;
        return false;
    };
    EXPECT_FALSE(listed());
    auto post = [](bool resume) {
        tb::EventRecord event;
        event.what = tb::osEvt;
        event.message = (uint32_t(tb::suspendResumeMessage) << 24) | (resume ? uint32_t(tb::resumeFlag) : 0u);
        tb::PostEventRecord(event);
        RunLoopUntilIdle();
    };
    post(false);
    EXPECT_TRUE(gInBackground);
    post(true);
    EXPECT_FALSE(gInBackground);
    EXPECT_TRUE(listed());
    std::remove(path.c_str());
    post(false);
    post(true);
    EXPECT_FALSE(listed());
}

TEST(Splash, StaysAtLeastTwoSeconds) {
    StartApplicationForTests();
    const uint32_t saved = gPrefFlags;
    gPrefFlags &= ~uint32_t(kPrefNoSplash);
    const uint32_t start = tb::TickCount();
    ShowSplashScreen();
    ASSERT_NE(splashWindow, nullptr);
    EXPECT_EQ(tb::FrontWindow(), splashWindow);
    HideSplashScreen();
    EXPECT_GE(tb::TickCount() - start, 119u);
    EXPECT_EQ(splashWindow, nullptr);
    gPrefFlags = saved;
}

TEST_F(Application, OpenApplicationMakesAnUntitledWindow) {
    SendAppleEvent(tb::kAEOpenApplication);
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    WindowRef w = ListedWindows()[0];
    EXPECT_EQ(tb::FrontWindow(), w);
    EXPECT_EQ(theFrontWindow, w);
    ASSERT_NE(Catalog(w), nullptr);
    EXPECT_EQ(TitleOf(w), "Untitled Catalog");
    EXPECT_EQ(MenuText(kViewMenuID, 9), "Untitled Catalog");
    EXPECT_EQ(tb::GetItemCmd(tb::GetMenuHandle(kViewMenuID), 9), '1');
    EXPECT_NE(tb::GetItemMark(tb::GetMenuHandle(kViewMenuID), 9), 0);  // the active window is checked
    // Reopen with a catalog in front changes nothing; while a quit is pending nothing opens.
    SendAppleEvent(tb::kAEReopenApplication);
    RunLoopUntilIdle();
    EXPECT_EQ(ListedWindows().size(), 1u);
}

TEST_F(Application, OpenEventOpensCatalogsAndBringsAnOpenOneForward) {
    const std::string first = WriteCatalog("first.qvc"), second = WriteCatalog("second.qvc");
    SendAppleEvent(tb::kAEOpenApplication);
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    // The untitled window has been drawn, so it stays beside the documents.
    SendDocuments(tb::kAEOpenDocuments, {first, second, dir_ / "not-a-catalog.txt"});
    RunLoopUntilIdle();
    auto windows = ListedWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(TitleOf(windows[1]), "first.qvc");
    EXPECT_EQ(TitleOf(windows[2]), "second.qvc");
    EXPECT_EQ(tb::FrontWindow(), windows[2]);
    CatalogWindowInfo* c = Catalog(windows[1]);
    EXPECT_EQ(uint32_t(c->volumeCount), 2u);
    EXPECT_NE(c->documentRefNum, 0);  // bound to its document
    EXPECT_TRUE(c->savedState);
    // Opening an open document only brings its window forward.
    SendDocuments(tb::kAEOpenDocuments, {first});
    RunLoopUntilIdle();
    EXPECT_EQ(ListedWindows().size(), 3u);
    EXPECT_EQ(tb::FrontWindow(), windows[1]);
}

TEST_F(Application, OpenEventReplacesAnUntouchedUntitledWindow) {
    const std::string doc = WriteCatalog("doc.qvc");
    // The documents come in before the untitled window was ever laid out.
    SendAppleEvent(tb::kAEOpenApplication);
    SendDocuments(tb::kAEOpenDocuments, {doc});
    MainEventLoopPass(0);  // open application: the window exists, not yet drawn
    ASSERT_EQ(ListedWindows().size(), 1u);
    Catalog(ListedWindows()[0])->pane1PageLines = 0;
    MainEventLoopPass(0);
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    EXPECT_EQ(TitleOf(ListedWindows()[0]), "doc.qvc");
}

TEST_F(Application, OpenEventWithNothingToOpenMakesAnUntitledWindow) {
    SendDocuments(tb::kAEOpenDocuments, {dir_ / "missing.qvc"});
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    EXPECT_EQ(TitleOf(ListedWindows()[0]), "Untitled Catalog");
}

// A folder of one file, standing as a mounted volume.
std::string ListedDisk(ListedVolumes& volumes, const std::string& disk) {
    std::filesystem::create_directory(disk);
    std::ofstream(disk + "/file.txt") << "hello";
    volumes.Add(disk);
    return disk;
}

TEST_F(Application, OpenEventNamingADiskAsksBeforeScanningIt) {
    ListedVolumes volumes;
    const std::string disk = ListedDisk(volumes, dir_ / "Gamma");
    struct Case {
        int16_t answer;
        uint32_t disks;
    };
    for (const Case& c : {Case{2, 0}, Case{1, 1}}) {  // Cancel, then Scan
        AlertScript answers(101, {c.answer});
        SendDocuments(tb::kAEOpenDocuments, {disk});
        RunLoopUntilIdle();
        EXPECT_EQ(answers.shown(), std::vector<int16_t>{101});
        ASSERT_EQ(ListedWindows().size(), 1u);  // an untitled window takes the disk
        EXPECT_EQ(uint32_t(Catalog(ListedWindows()[0])->volumeCount), c.disks) << c.answer;
        CloseAllWindowsForTests();
    }
}

// The scan an open event asks for serves events without sleeping while it
// walks the disk.
TEST_F(Application, AnOpenEventsScanDoesNotSleepWhileItWalksTheDisk) {
    ListedVolumes volumes;
    const std::string disk = ListedDisk(volumes, dir_ / "Delta");
    AlertScript answers(101, {1});  // Scan
    ScannerSleepRecorder sleeps;
    lastEventAt = 0;  // the first record polls
    SendDocuments(tb::kAEOpenDocuments, {disk});
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    EXPECT_EQ(uint32_t(Catalog(ListedWindows()[0])->volumeCount), 1u);
    EXPECT_FALSE(sleeps.walking().empty());
    for (uint32_t sleep : sleeps.walking()) EXPECT_EQ(sleep, 0u);
}

TEST_F(Application, PrintEventClosesOnlyTheWindowsItOpened) {
    const std::string open = WriteCatalog("open.qvc"), other = WriteCatalog("other.qvc");
    SendDocuments(tb::kAEOpenDocuments, {open});
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    // Each document's print dialog comes up over its window; cancelled here.
    int dialogs = 0;
    setenv("QUORVANE_PRINT_TO_FILE", (dir_ / "printed.pdf").c_str(), 1);
    tb::PMSetPrintDialogHookForTests([&dialogs] {
        ++dialogs;
        tb::PMPrintDialogTestRespond(false);
    });
    SendDocuments(tb::kAEPrintDocuments, {open, other});
    RunLoopUntilIdle();
    tb::PMSetPrintDialogHookForTests(nullptr);
    unsetenv("QUORVANE_PRINT_TO_FILE");
    EXPECT_EQ(dialogs, 2);
    auto windows = ListedWindows();
    ASSERT_EQ(windows.size(), 1u);  // the window the user had stays, the printed-only one went
    EXPECT_EQ(TitleOf(windows[0]), "open.qvc");
}

TEST_F(Application, QuitWithThreeUnsavedCatalogsStopsAtACancel) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(OpenNewUntitledWindow());
    for (WindowRef w : ListedWindows()) USetFileSavedState(Catalog(w), w, false);
    const auto before = ListedWindows();  // the newest, the third, is in front
    const uint64_t frontSerial = tb::GetWindowSerial(before[2]);
    {
        AlertScript answers(86, {3, 2});  // Don't Save, then Cancel
        SendAppleEvent(tb::kAEQuitApplication);
        RunLoopUntilIdle();
        EXPECT_EQ(answers.shown(), (std::vector<int16_t>{86, 86}));
    }
    EXPECT_FALSE(gQuit);
    EXPECT_FALSE(gQuitEvent);
    // The front one closed; the one that cancelled and the one behind it stay.
    EXPECT_EQ(ListedWindows(), (std::vector<WindowRef>{before[0], before[1]}));
    EXPECT_EQ(tb::WindowFromSerial(frontSerial), nullptr);
    EXPECT_EQ(tb::FrontWindow(), before[1]);
    // Quitting again with nothing unsaved ends the loop.
    for (WindowRef w : ListedWindows()) USetFileSavedState(Catalog(w), w, true);
    SendAppleEvent(tb::kAEQuitApplication);
    RunLoopUntilIdle();
    EXPECT_TRUE(gQuit);
    EXPECT_TRUE(ListedWindows().empty());
}

// The front catalog closes while the Scan Volume dialog is up; the quit's
// save question for the catalog left is then on the screen, over that
// catalog, and waits for the user, whose Escape cancels the quit.
TEST_F(Application, AfterTheFrontCatalogClosedUnderADialogTheQuitQuestionWaitsForTheUser) {
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef kept = theFrontWindow;
    USetFileSavedState(Catalog(kept), kept, false);
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef closing = theFrontWindow;
    const uint64_t closingSerial = tb::GetWindowSerial(closing);
    SetAlertAnswerer(nullptr);  // the alerts are real windows
    tb::NavSetShownHookForTests([&] {
        CloseAnyWindow(closing);
        tb::NavTestRespond(false);
    });
    EXPECT_EQ(DoScanOnlineVolumeDialog(Catalog(closing), closing, false, false), tb::noErr);
    tb::NavSetShownHookForTests(nullptr);
    ASSERT_EQ(tb::WindowFromSerial(closingSerial), nullptr);

    bool shown = false;
    WindowRef over = nullptr;
    std::string text;
    tb::AlertSetShownHookForTests([&] {
        shown = tb::AlertTestIsShown();
        over = tb::AlertTestParent();
        text = tb::AlertTestText();
        tb::AlertTestPressKey(0xff1b, false);  // Escape
    });
    SendAppleEvent(tb::kAEQuitApplication);
    RunLoopUntilIdle();
    tb::AlertSetShownHookForTests(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(over, kept);
    EXPECT_NE(text.find(TitleOf(kept)), std::string::npos) << text;
    EXPECT_FALSE(gQuit);
    EXPECT_EQ(ListedWindows(), std::vector<WindowRef>{kept});
    EXPECT_EQ(Catalog(kept)->savedState, 0);
}

TEST_F(Application, QuitItemOfTheApplicationMenuSendsTheQuitEvent) {
    ASSERT_TRUE(OpenNewUntitledWindow());
    EXPECT_TRUE(tb::ChooseMenuItem(kApplicationMenuID, 5, 0));
    RunLoopUntilIdle();
    EXPECT_TRUE(gQuit);
}

TEST_F(Application, MenuKeysReachTheirCommands) {
    TypeKey('n', true);  // New, with no window open
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    TypeKey('n', true);
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 2u);
    EXPECT_EQ(TitleOf(ListedWindows()[1]), "Untitled Catalog 2");
    TypeKey('w', true);  // Close closes the front window (saved: no question)
    RunLoopUntilIdle();
    ASSERT_EQ(ListedWindows().size(), 1u);
    EXPECT_EQ(TitleOf(ListedWindows()[0]), "Untitled Catalog");
    TypeKey('j', true);  // no command: nothing happens
    RunLoopUntilIdle();
    EXPECT_EQ(ListedWindows().size(), 1u);
}

}  // namespace
