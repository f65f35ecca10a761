// The search modes on a catalog window record: find first going up from a
// level, find again closing what it opened, find all selecting hits whose
// folder sorts under the walk, alert 22, today on two days, the list mode,
// the selection scopes and locating a disk.
#include "Sources/Searching/searching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Searching/searching_window.h"
#include "Toolbox/Clock.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/CatalogDisks.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/ListLines.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

class SearchModes : public ::testing::Test {
protected:
    void SetUp() override { info()->windowBounds = {0, 0, 300, 600}; }
    // The search buffer, the results and the clock are globals, not part of the window, so
    // whatever a test leaves in them would reach the next test.
    void TearDown() override {
        ClearSelectionList(info(), nullptr, false);
        while (HierarchyLevel* level = info()->levelStack) {
            // The outer level is stored before its inner one is deleted. Levels come from new,
            // both in the tests and here when a search has not gone up and removed them.
            info()->levelStack = level->outer;
            delete level;
        }
        DisposeList1(info());
        DisposeList2(info());
        ClearSearchBuffer();
        DisposeSearchResults();
        tb::SetClockForTests(0);
    }

    // Disks may share the default serial 1; tests that locate a disk by serial pass distinct ones.
    // The order of calls gives the numbers that Item uses.
    VolumeHandle AddDisk(const std::string& name, std::vector<ItemSpec> items, uint32_t serial = 1) {
        DiskSpec disk;
        disk.name = name;
        disk.serial = serial;
        disk.items = std::move(items);
        VolumeHandle v = catalog_.AddDisk(disk);
        disks_.push_back(v);
        return v;
    }

    // The window as a freshly read catalog shows it: every disk closed.
    void ShowAllDisks() {
        // Closed disks take one line each, so the line count is the number of disks. Call this
        // after the last disk is added, or the count will be too low.
        info()->lineCount = uint32_t(disks_.size());
        info()->rebuildPane1 = info()->rebuildPane2 = 1;
        SetUpList(info(), nullptr, true, true);
    }

    CatalogWindowInfo* info() { return catalog_.info(); }
    // Disks are numbered from 1 here, while disks_ starts at 0.
    DataPtr Item(int disk, const std::string& path) { return FindItem(info(), disks_[size_t(disk - 1)], path); }
    bool IsOpen(const DataPtr& ref) { return (ReadRecord(info(), ref).flags & kFDExpanded) != 0; }

    // Names come in the order of the selection list, and the tests compare that order too, not
    // just which items are selected.
    std::vector<std::string> Selected() {
        std::vector<std::string> names;
        for (SelectionEntry* e = info()->selectionHead; e; e = e->next) names.push_back(ItemName(info(), e->spec));
        return names;
    }

    // Every selected entry sits on its item's line, and the line count is
    // the number of lines the walkers give.
    void ExpectConsistentWindow() {
        // The stored line count is checked against a fresh walk, and each entry's stored line
        // against a fresh search. A search that opens or closes folders has to update all of these
        // along with the selected flag in the record.
        EXPECT_EQ(info()->lineCount, LinesForward(info()).size());
        for (SelectionEntry* e = info()->selectionHead; e; e = e->next) {
            EXPECT_EQ(e->line, FindScrollLocation(info(), e->spec)) << ItemName(info(), e->spec);
            EXPECT_TRUE(ReadRecord(info(), e->spec).flags & kFDSelected);
        }
    }

    CatalogBuilder catalog_;
    std::vector<VolumeHandle> disks_;
};

TEST_F(SearchModes, FindFirstFromALevelWithAllDisksGoesUp) {
    std::vector<ItemSpec> many;
    // If the search left Deep open, these forty files would push the target forty lines down. They
    // are searched, yet Deep must end up closed.
    for (int i = 0; i < 40; ++i) many.push_back(File("filler " + std::to_string(100 + i)));
    AddDisk("One", {Folder("Inside", {File("x")}), File("y")});
    AddDisk("Two", {Folder("Deep", many), Folder("Far", {Folder("Away", {File("target")})})});
    ShowAllDisks();
    // Into disk One: its two children are the lines.
    info()->levelStack = new HierarchyLevel{DataPtr{disks_[0], kRootOffset}, 0, 0, nullptr};
    SetItemFlags(info(), Item(1, "Inside"), kFDListed);
    SetItemFlags(info(), Item(1, "y"), kFDListed);
    info()->lineCount = 2;
    // The item is named "target" in lower case, so the match must ignore case.
    Filter filter(Criterion(kCritName, kTextIs, "TARGET"));
    ASSERT_TRUE(DoFindFirst(info(), nullptr, filter, true));
    // The hit lies on disk Two, which has no line while the window is inside One. The level must
    // therefore be gone before the hit can be shown.
    EXPECT_EQ(info()->levelStack, nullptr);
    EXPECT_EQ(Selected(), std::vector<std::string>{"target"});
    EXPECT_TRUE(IsOpen(Item(2, "Far")));
    EXPECT_TRUE(IsOpen(Item(2, "Far/Away")));
    EXPECT_FALSE(IsOpen(Item(2, "Deep")));
    ExpectConsistentWindow();
    const int32_t line = info()->selectionHead->line;
    // The hit must lie in the first pane's visible range, from the top line up to but not
    // including top line plus page lines.
    EXPECT_GE(line, info()->pane1TopLine);
    EXPECT_LT(line, info()->pane1TopLine + info()->pane1PageLines);
}

TEST_F(SearchModes, FindAgainClosesTheLastFoldersAndBeepsAtTheEnd) {
    AddDisk("Disk", {Folder("A", {File("x hit")}), Folder("B", {File("y hit")})});
    ShowAllDisks();
    // Only the two files end in "hit"; the disk and both folders do not, so there is one hit in
    // each folder.
    Filter filter(Criterion(kCritName, kTextEndsWith, "hit"));
    ASSERT_TRUE(DoFindFirst(info(), nullptr, filter, false));
    EXPECT_EQ(Selected(), std::vector<std::string>{"x hit"});
    EXPECT_TRUE(IsOpen(Item(1, "A")));
    ExpectConsistentWindow();

    ASSERT_TRUE(FindAgain(info(), nullptr, filter, false));
    EXPECT_EQ(Selected(), std::vector<std::string>{"y hit"});
    // A was opened only to show the first hit, so it closes when the search moves on to B. Its
    // lines go with it, which the consistency check below covers.
    EXPECT_FALSE(IsOpen(Item(1, "A")));
    EXPECT_TRUE(IsOpen(Item(1, "B")));
    ExpectConsistentWindow();

    // The beep counter keeps running across tests, so only the difference from here can be
    // checked.
    const uint32_t beeps = SWBeepCount();
    // The search doesn't wrap round to "x hit": at the end it beeps, returns false and leaves the
    // last hit selected.
    EXPECT_FALSE(FindAgain(info(), nullptr, filter, false));
    EXPECT_EQ(SWBeepCount(), beeps + 1);
    EXPECT_EQ(Selected(), std::vector<std::string>{"y hit"});
}

TEST_F(SearchModes, FindAllSelectsHitsWhoseFolderSortsUnderTheWalk) {
    // Stored "m hit" before "a hit": opening the folder sorts it by name.
    AddDisk("Disk", {Folder("F", {File("m hit"), File("a hit"), File("z")}), File("q hit")});
    ShowAllDisks();
    Filter filter(Criterion(kCritName, kTextContains, "hit"));
    ASSERT_TRUE(FindAll(info(), nullptr, filter, true, false));
    // The selection follows the lines on screen, not the stored order: "m hit" is met first but
    // comes second once F is sorted. Sorting during the walk must neither skip a hit nor select
    // one twice.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"a hit", "m hit", "q hit"}));
    // None of the hits may keep kFDFlagged once the search is over.
    for (const char* path : {"F/m hit", "F/a hit", "q hit"})
        EXPECT_FALSE(ReadRecord(info(), Item(1, path)).flags & kFDFlagged) << path;
    ExpectConsistentWindow();
}

TEST_F(SearchModes, NothingFoundShowsAlert22OnceAfterTheProgressWindowClosed) {
    AddDisk("Disk", {File("a")});
    ShowAllDisks();
    std::vector<int16_t> alerts;
    // Starts as true so that the check at the end also fails if the alert never comes. The
    // answerer overwrites it with the state of the progress window at the moment the alert is
    // shown.
    bool progressUp = true;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        alerts.push_back(r.number);
        progressUp = statBoxInUse;
        return 1;
    });
    Filter filter(Criterion(kCritName, kTextIs, "missing"));
    Str255 title = {1, 'F'};
    StartStatusBox(title, title, true, true, 10, true);  // as the Find All command arms it
    EXPECT_FALSE(FindAll(info(), nullptr, filter, true, false));
    EXPECT_EQ(alerts, std::vector<int16_t>{22});
    EXPECT_FALSE(progressUp);
    EXPECT_EQ(info()->selectionHead, nullptr);
}

TEST_F(SearchModes, TodayIsTheDayOfEachRun) {
    // Both times are whole days times 86400 seconds plus a time of day; 45001 * 86400 + 80000 is
    // 3,888,166,400 and still fits in 32 bits.
    const uint32_t dayA = 45000, dayB = 45001;
    ItemSpec a = File("on day A"), b = File("on day B");
    // File A is changed at 01:00 and file B at 22:13:20, while the clock below stands at 12:00. On
    // day B the search must accept a time later than now but on the same day, and reject A from
    // the day before.
    a.modified = dayA * 86400 + 3600;
    b.modified = dayB * 86400 + 80000;
    AddDisk("Disk", {a, b});
    ShowAllDisks();
    // One filter serves both runs. If "today" were fixed when the filter was built or first used,
    // the second run would find the wrong file.
    Filter kept(ValueCriterion(kCritModified, kDateToday, 0));
    for (auto [day, expected] : {std::pair{dayA, "on day A"}, std::pair{dayB, "on day B"}}) {
        tb::SetClockForTests(day * 86400 + 43200);
        DisposeSearchResults();
        ASSERT_TRUE(FindAll(info(), nullptr, kept, true, true));
        // The count is asserted first because the block is then read as an array and its first
        // entry used.
        ASSERT_EQ(searchResultCount, 1u);
        const auto* items = reinterpret_cast<const ReportItem*>(searchResultHandle->bytes);
        EXPECT_EQ(ItemName(info(), items[0].spec), expected);
    }
}

TEST_F(SearchModes, FindAllIntoTheListChangesNothingInTheWindow) {
    AddDisk("Disk", {Folder("F", {File("hit 1"), File("hit 2")}), File("hit 3")});
    ShowAllDisks();
    Filter filter(Criterion(kCritName, kTextStartsWith, "hit"));
    ASSERT_TRUE(FindAll(info(), nullptr, filter, true, true));
    EXPECT_EQ(searchResultCount, 3u);
    // The result block holds exactly three entries, with no spare room at its end.
    EXPECT_EQ(tb::GetHandleSize(searchResultHandle), 3 * sizeof(ReportItem));
    EXPECT_EQ(info()->selectionHead, nullptr);
    EXPECT_FALSE(IsOpen(Item(1, "F")));
    // Only the closed disk has a line, although two of the hits lie inside F: listing results does
    // not open folders.
    EXPECT_EQ(info()->lineCount, 1u);
}

TEST_F(SearchModes, SelectionScopes) {
    AddDisk("Disk", {Folder("F", {File("hit in F"), Folder("G", {File("hit in G")})}), File("hit outside")});
    ShowAllDisks();
    // All three files start with "hit", so leaving out "hit outside" can only be due to the scope.
    Filter filter(Criterion(kCritName, kTextStartsWith, "hit"));
    // Select the folder F (open the disk first so that F is a line).
    OpenParentHierarchy(info(), nullptr, Item(1, "F"));
    SetUpList(info(), nullptr, true, true);
    AddASelection(info(), nullptr, Item(1, "F"), ReadRecord(info(), Item(1, "F")), 1, false, 0, false);
    ASSERT_TRUE(DoFindAllWithinSelections(info(), nullptr, filter, false, false));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"hit in G", "hit in F"}));  // G sorts before "hit in F"
    ExpectConsistentWindow();
    // Selection only: of the two selected, the one that passes.
    ASSERT_TRUE(DoFindFirstInSelectionsOnly(info(), nullptr, Filter(Criterion(kCritName, kTextIs, "hit in G")), false));
    EXPECT_EQ(Selected(), std::vector<std::string>{"hit in G"});
    // The scope is now just "hit in G", and a search that finds nothing returns false.
    EXPECT_FALSE(DoFindFirstWithinSelections(info(), nullptr, Filter(Criterion(kCritName, kTextIs, "nothing")), false));
}

TEST_F(SearchModes, LocatingAHiddenDiskShowsHiddenItems) {
    AddDisk("One", {File("a")}, 7);
    AddDisk("Two", {File("b")}, 8);
    SetItemFlags(info(), DataPtr{disks_[1], kRootOffset}, kFDHidden);
    // The hidden disk takes no line, so the count is set to 1 by hand; ShowAllDisks would count
    // both disks.
    info()->lineCount = 1;
    info()->rebuildPane1 = 1;
    SetUpList(info(), nullptr, true, true);
    // The value is given as text even though the comparison is numeric. The list stays a raw
    // handle because LocateAVolume frees it, and an owner here would free it a second time.
    ParmHandle list = Criterion(kCritSerial, kNumEqual, "8");
    LocateAVolume(info(), nullptr, list);  // frees the list
    EXPECT_EQ(Selected(), std::vector<std::string>{"Two"});
    EXPECT_TRUE(info()->viewFlags & kViewShowHidden);
    // Showing hidden items gives disk Two its line, so the count goes from 1 to 2.
    EXPECT_EQ(info()->lineCount, 2u);
    const uint32_t beeps = SWBeepCount();
    // With no list there is nothing to locate: one beep and no search.
    LocateAVolume(info(), nullptr, nullptr);
    EXPECT_EQ(SWBeepCount(), beeps + 1);
}

TEST_F(SearchModes, FindAllKeepsTheShowHiddenSettingItStartedWith) {
    // The first hit is a hidden disk: revealing it shows hidden items, but
    // the walk, finished by then, never looked into the hidden folder.
    AddDisk("hit disk", {File("a")});
    ItemSpec secret = Folder("secret", {File("hit inside")});
    // Set before the disk is added, so the folder is hidden from the start. The disk itself is
    // hidden later through its root record.
    secret.flags = kFDHidden;
    AddDisk("Other", {secret, File("hit visible")});
    SetItemFlags(info(), DataPtr{disks_[0], kRootOffset}, kFDHidden);
    ShowAllDisks();
    Filter filter(Criterion(kCritName, kTextContains, "hit"));
    ASSERT_TRUE(FindAll(info(), nullptr, filter, true, false));
    // "hit inside" would turn up here if the walk read the window's show-hidden flag again after
    // the hidden disk was revealed.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"hit disk", "hit visible"}));
    EXPECT_TRUE(info()->viewFlags & kViewShowHidden);
    ExpectConsistentWindow();
}

TEST_F(SearchModes, AStoppedSearchChangesNothing) {
    std::vector<ItemSpec> many;
    // The one match comes after 3000 other files, so a search that ignored the stop would reach it
    // and select it.
    for (int i = 0; i < 3000; ++i) many.push_back(File("file " + std::to_string(i)));
    many.push_back(File("hit"));
    AddDisk("Disk", many);
    ShowAllDisks();
    Filter filter(Criterion(kCritName, kTextIs, "hit"));
    const uint32_t beeps = SWBeepCount();
    for (int mode = 0; mode < 2; ++mode) {
        Str255 title = {1, 'F'};
        StartStatusBox(title, title, true, true, 10, true);
        // Set before the search starts, so the stop is already pending when the walk begins.
        longOperationAborted = true;  // the user pressed Stop
        const bool shown = mode == 0 ? DoFindFirst(info(), nullptr, filter, true)
                                     : FindAll(info(), nullptr, filter, true, false);
        EXPECT_FALSE(shown) << mode;
        // Clears the stop, so the second mode starts from the same state as the first.
        ResetLongOperation();
    }
    EXPECT_EQ(info()->selectionHead, nullptr);
    // Unlike a search that reaches its end without a hit, a stopped one makes no sound.
    EXPECT_EQ(SWBeepCount(), beeps);
    EXPECT_FALSE(IsOpen(DataPtr{disks_[0], kRootOffset}));
}

TEST_F(SearchModes, AMountedCataloguedDiskIsLocatedBySerial) {
    SetDefaultPreferences();
    TempDir dir;
    ListedVolumes volumes;
    const std::string photos = dir / "Photos", other = dir / "Stranger";
    tb::FSRef parent, made;
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), parent), tb::noErr);
    ASSERT_EQ(tb::FSCreateDirectory(parent, "Photos", made), tb::noErr);
    ASSERT_EQ(tb::FSCreateDirectory(parent, "Stranger", made), tb::noErr);
    const tb::FSVolumeRefNum photosRef = volumes.Add(photos), otherRef = volumes.Add(other);
    tb::FSVolumeInfo volumeInfo;
    ASSERT_EQ(tb::FSGetVolumeInfo(photosRef, volumeInfo), tb::noErr);
    const uint32_t created = UUTCDateTimeToSecs(volumeInfo.createDate);
    // Without a creation date there is nothing to match the mounted disk against, so the test is
    // skipped, not failed.
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    // The disk that should match is second and has serial 9. Archive stands before it with another
    // name and a date 99 seconds later, so taking the first disk would give serial 3.
    disks_.push_back(catalog_.AddDisk(Disk("Archive", 3, created + 99)));
    disks_.push_back(catalog_.AddDisk(Disk("Photos", 9, created)));
    ShowAllDisks();

    ParmHandle list = nullptr;
    AddDiskToParmList(info(), otherRef, list);
    // Both folders are made moments apart and may share a creation second, yet Stranger must add
    // nothing: the date alone is not enough for a match.
    EXPECT_EQ(list, nullptr);  // not a disk of this catalog
    AddDiskToParmList(info(), photosRef, list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Parm(list).criterion, kCritSerial);
    EXPECT_EQ(Parm(list).op, kNumEqual);
    // A single criterion has no follower, so it carries no connector.
    EXPECT_EQ(Parm(list).connector, kConnectNone);
    // The serial is stored as text with a length byte: length 1, then the digit 9.
    EXPECT_EQ(Parm(list).text[0], 1);
    EXPECT_EQ(Parm(list).text[1], '9');
    LocateAVolume(info(), nullptr, list);
    EXPECT_EQ(Selected(), std::vector<std::string>{"Photos"});
    // Locating a disk must leave no search buffer behind.
    EXPECT_EQ(searchBuffer, nullptr);
}

}  // namespace
