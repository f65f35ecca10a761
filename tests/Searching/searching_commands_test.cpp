// The Find commands on a catalog window: the dialog's outcome turned into a
// search, the hits selected or listed in the search report, Find Again and
// Find All repeating the chain, the menus on every way out, and the two label
// commands.
#include "Sources/Searching/searching_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Searching/searching_window.h"
#include "Toolbox/Menus.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Reports/reportWindow.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/ListLines.h"
#include "tests/support/ProgressClock.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Drives the Find commands with scripted dialog actions and then reads the outcome from outside:
// the selection list, the front report, the menu states and the search globals. Simple searches go
// through DoFind, while repeats and filter searches go mostly through menu choices, as a user
// would make them. The chains, filter slots and option words are process-wide, so one test's
// search would steer the next; they are put back to known defaults before and after each test.
class FindCommands : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        // Runs after the base set-up, so that nothing loaded while the application starts can
        // override the defaults set here.
        ResetSearchState();
    }
    void TearDown() override {
        // An answerer may hold references to a test's local variables, which are gone by now, so
        // it is removed before anything else here could raise an alert.
        SetAlertAnswerer(nullptr);
        ResetSearchState();
        ReportWindowTest::TearDown();
    }
    // Each slot owns its own tree and is nulled right after the tree is disposed; otherwise the
    // second reset, in TearDown, would dispose the same tree twice.
    static void ResetSearchState() {
        DisposeFilter(gSearchParm);
        gSearchParm = nullptr;
        DisposeFilter(gFilterParm);
        gFilterParm = nullptr;
        DisposeFilter(gUntitledFilterParm);
        gUntitledFilterParm = nullptr;
        DisposeFilter(gSavedFilterParm);
        gSavedFilterParm = nullptr;
        // The name is a Pascal string, so a zero length byte alone means that no saved filter is
        // named.
        parmInUse[0] = 0;
        gFSUseFilter = 1;
        gFSAllDisks = gFSWithinSelections = gFSSelectionsOnly = 0;
        gFSFindAll = gFSBuildList = 1;
        // Tells Find Again and Find All which search to repeat: 1 for the simple chain, 0 for the
        // filter.
        recentSearchWasSimple = 1;
        gSSAllDisks = gSSWithinSelections = gSSSelectionsOnly = 0;
        gSSFindAll = gSSBuildList = 1;
    }
    // Two disks: "Work" holding folder "Docs" and files, "Backup" with more.
    WindowRef OpenTwoDisks() {
        return OpenDisks({Disk("Work", 1,
                               {Folder("Docs", {File("beta note", 2), File("alpha note", 1)}), File("gamma", 3)}),
                          Disk("Backup", 2, {File("note copy", 4), File("delta", 5)})});
    }
    static std::vector<std::string> Selected(WindowRef w) {
        std::vector<std::string> names;
        // Names come in selection-list order, so tests that expect several hits sort them before
        // comparing.
        for (SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next)
            names.push_back(ItemName(Catalog(w), e->spec));
        return names;
    }
    static bool MenuEnabled(int16_t menu, uint16_t item) {
        return tb::IsMenuItemEnabled(tb::GetMenuHandle(menu), item);
    }
    static bool FindAgainEnabled() {
        // The enabled state is worked out by the menu adjustment, so it must run first or the
        // answer would be left over from an earlier moment.
        MAdjustMenus();
        return MenuEnabled(kSearchMenuID, 3);
    }
    // Returns the first listed window that has a report record, or null when no report is open.
    static WindowRef FrontReport() {
        for (WindowRef w : ListedWindows())
            if (ReportRecordOf(w)) return w;
        return nullptr;
    }
    // Find with the actions done in its dialog.
    static void Find(WindowRef w, std::vector<DialogAction> actions) {
        // The script must be in place before DoFind opens the dialog and must end with a click
        // that closes it; Click(1) confirms and Click(2) cancels.
        DialogRun run(std::move(actions));
        DoFind(Catalog(w), w);
    }
};

TEST_F(FindCommands, CancelOnFirstUseLeavesNoChainAndFindAgainDisabled) {
    WindowRef w = OpenTwoDisks();
    EXPECT_FALSE(FindAgainEnabled());
    // The typed text must be dropped with the cancelled dialog, so there is still nothing for Find
    // Again to repeat.
    Find(w, {Text(12, "note"), Click(2)});
    EXPECT_EQ(gSearchParm, nullptr);
    // Item 0 stands for the menu as a whole, not for one of its commands.
    EXPECT_TRUE(MenuEnabled(kSearchMenuID, 0)) << "the menus come back";
    EXPECT_FALSE(FindAgainEnabled());
    EXPECT_EQ(FrontReport(), nullptr);
}

TEST_F(FindCommands, ASeparatorCriterionEndsAtOnceWithTheMenusBack) {
    WindowRef w = OpenTwoDisks();
    // Choice 11 is the separator. Confirming it still allocates a chain, but the record resolves
    // to no test, so the command has to leave early and still enable the menus.
    Find(w, {Choose(11, 11), Click(1)});
    ASSERT_NE(gSearchParm, nullptr);
    EXPECT_EQ(Parm(gSearchParm).test, nullptr);
    EXPECT_TRUE(MenuEnabled(kSearchMenuID, 0));
    EXPECT_TRUE(MenuEnabled(kFileMenuID, 0));
    EXPECT_EQ(FrontReport(), nullptr);
    EXPECT_TRUE(Selected(w).empty());
}

TEST_F(FindCommands, ListModeShowsTheHitsInTheSearchReportInNameOrder) {
    WindowRef w = OpenTwoDisks();
    Find(w, {Text(12, "note"), Choose(kSDResultPopup, 3), Click(1)});
    WindowRef report = FrontReport();
    ASSERT_NE(report, nullptr);
    // "beta note" is stored before "alpha note", so this order shows that the report sorts. "note
    // copy" lies on the other disk, which is searched because the window is at its top level.
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"alpha note", "beta note", "note copy"}));
    EXPECT_EQ(searchResultHandle, nullptr) << "the report owns the hits";
    EXPECT_EQ(searchResultCount, 0u);
    EXPECT_TRUE(MenuEnabled(kSearchMenuID, 0));
    EXPECT_TRUE(HavePreviousSearch());

    // A new Find closes the old report first.
    const uint64_t serial = tb::GetWindowSerial(report);
    Find(w, {Text(12, "delta"), Click(1)});
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"delta"}));
}

TEST_F(FindCommands, FindFirstFromALevelOnAllDisksEndsAtAllDisks) {
    WindowRef w = OpenTwoDisks();
    CatalogWindowInfo* c = Catalog(w);
    // Into the second disk, then Find the first "note" on all disks.
    VolumeHandle backup = c->volumeListHead;
    while (backup && ItemName(c, DataPtr{backup, kRootOffset}) != "Backup") backup = backup->nextVolume;
    ASSERT_NE(backup, nullptr);
    GoDownInHierarchy(c, w, DataPtr{backup, kRootOffset}, 0);
    ASSERT_NE(c->levelStack, nullptr);
    // The window shows Backup while "alpha note" lies on Work, so selecting the hit forces the
    // window to leave its level.
    Find(w, {Text(12, "alpha"), Choose(kSDResultPopup, 1), Choose(kSDScopePopup, 1), Click(1)});
    EXPECT_EQ(gSSAllDisks, 1);
    // An empty level stack means that the window is back at the list of all disks.
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(Selected(w), (std::vector<std::string>{"alpha note"}));
    EXPECT_EQ(FrontReport(), nullptr);
}

TEST_F(FindCommands, FindAgainSelectsTheNextHitAndFindAllSelectsEvery) {
    WindowRef w = OpenTwoDisks();
    Find(w, {Text(12, "note"), Choose(kSDResultPopup, 1), Click(1)});
    ASSERT_EQ(Selected(w).size(), 1u);
    const std::string first = Selected(w)[0];
    ASSERT_TRUE(FindAgainEnabled());
    // Item 3 is Find Again. It must move on from the current hit and replace the selection, not
    // add to it.
    ChooseMenu(kSearchMenuID, 3);
    ASSERT_EQ(Selected(w).size(), 1u);
    EXPECT_NE(Selected(w)[0], first);
    EXPECT_NE(Selected(w)[0].find("note"), std::string::npos);

    // Item 4 is Find All. It selects all three hits although the dialog had asked for the first
    // one only.
    ChooseMenu(kSearchMenuID, 4);
    std::vector<std::string> all = Selected(w);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"alpha note", "beta note", "note copy"}));
}

TEST_F(FindCommands, AStoppedSearchFreesTheHitsAndShowsNothing) {
    std::vector<ItemSpec> many;
    // All 5000 files match, so partial hits that were kept or listed after the stop would show up
    // in the checks below.
    for (int i = 0; i < 5000; ++i) many.push_back(File("note " + std::to_string(i), 1));
    WindowRef w = OpenDisks({Disk("Big", 1, many)});
    {
        ProgressClock clock(true);  // Stop as soon as the progress window is up
        Find(w, {Text(12, "note"), Choose(kSDResultPopup, 3), Click(1)});
        EXPECT_TRUE(clock.seen().shown);
        EXPECT_TRUE(clock.seen().stopButton) << "a list search can be stopped";
    }
    EXPECT_EQ(FrontReport(), nullptr);
    EXPECT_EQ(searchResultHandle, nullptr);
    EXPECT_EQ(searchResultCount, 0u);
    EXPECT_TRUE(MenuEnabled(kSearchMenuID, 0));
    EXPECT_FALSE(statBoxInUse);
}

TEST_F(FindCommands, TheLabelCommandsSelectTheDisksThatNeedALabel) {
    WindowRef w = OpenTwoDisks();
    CatalogWindowInfo* c = Catalog(w);
    VolumeHandle work = nullptr, backup = nullptr;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
        (ItemName(c, DataPtr{v, kRootOffset}) == "Work" ? work : backup) = v;
    ASSERT_TRUE(work && backup);
    work->scanDate = 3'000'000'000u;
    work->labelDate = 3'100'000'000u;  // labelled after its scan
    backup->scanDate = 3'200'000'000u;
    backup->labelDate = 3'100'000'000u;  // scanned again since

    // Item 20 picks disks scanned after they were labelled: Backup has 3.2 against 3.1 billion,
    // while Work has 3.0 against 3.1 and is left out.
    ChooseMenu(kLabelsMenuID, 20);
    EXPECT_EQ(Selected(w), (std::vector<std::string>{"Backup"}));

    std::vector<int16_t> alerts;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        alerts.push_back(r.number);
        return 1;
    });
    // The beep counter keeps running across commands, so only its growth is checked.
    const uint32_t beeps = SWBeepCount();
    ChooseMenu(kLabelsMenuID, 19);  // every disk was labelled
    EXPECT_EQ(alerts, (std::vector<int16_t>{22}));
    EXPECT_EQ(SWBeepCount(), beeps + 1);

    // A label date of 0 means not labelled yet, which is what item 19 looks for.
    backup->labelDate = 0;
    alerts.clear();
    ChooseMenu(kLabelsMenuID, 19);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Selected(w), (std::vector<std::string>{"Backup"}));
}

// ---- Find with Filter ----

class FilterFindCommand : public FindCommands {
protected:
    void SetUp() override {
        FindCommands::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        savedHome_ = old ? old : "";
        setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        // The base tear-down runs while the variable still points at the temporary directory, so
        // anything it might store stays out of the user's data.
        FindCommands::TearDown();
        setenv("XDG_DATA_HOME", savedHome_.c_str(), 1);
    }
    static void FilterFind(std::vector<DialogAction> actions) {
        DialogRun run(std::move(actions));
        ChooseMenu(kSearchMenuID, 2);
    }
    TempDir dir_;
    std::string savedHome_;
};

TEST_F(FilterFindCommand, ASavedFilterIsSearchedWithAndFindAllRepeatsItsOwnCopy) {
    WindowRef w = OpenTwoDisks();
    ParmHandle notes = Criterion(kCritName, kTextContains, "note");
    // A Pascal string: the octal 005 is the length of the five letters that follow.
    const unsigned char name[] = "\005Notes";
    ASSERT_TRUE(WriteFilterToDisk(notes, name, true));
    // With the tree gone from memory, the search can only get the filter by reading its file
    // through the name in parmInUse.
    DisposeFilter(notes);
    tb::PStrCopy(parmInUse, name, sizeof parmInUse);
    FilterFind({Choose(kFFResultPopup, 3), Click(1)});
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"alpha note", "beta note", "note copy"}));
    EXPECT_EQ(recentSearchWasSimple, 0);
    ASSERT_NE(gFilterParm, nullptr);
    EXPECT_NE(gFilterParm, gSavedFilterParm) << "Find Again repeats a copy of its own";
    EXPECT_TRUE(MenuEnabled(kSearchMenuID, 0));

    // The next Find with Filter reads the saved filter again over its slot;
    // the filter Find All repeats is untouched by that.
    FilterFind({Click(2)});
    HideSearchResultWindow();
    DoFindAll(Catalog(w), w);
    EXPECT_EQ(Selected(w).size(), 3u) << "at the top level every disk is searched";
}

TEST_F(FilterFindCommand, AFilterWhoseFileWasDeletedGivesWayToTheUntitledOne) {
    WindowRef w = OpenTwoDisks();
    const unsigned char name[] = "\004Gone";
    tb::PStrCopy(parmInUse, name, sizeof parmInUse);
    // The slot still holds a tree for the missing file. The two filters have different hits, three
    // names with "note" against the single "delta", so the rows tell which one ran.
    gSavedFilterParm = Criterion(kCritName, kTextContains, "note");
    gUntitledFilterParm = Criterion(kCritName, kTextIs, "delta");
    FilterFind({Choose(kFFResultPopup, 3), Click(1)});
    // The name is cleared too, so a later search does not look for the missing file again.
    EXPECT_EQ(parmInUse[0], 0);
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"delta"}));
    (void)w;
}

}  // namespace
