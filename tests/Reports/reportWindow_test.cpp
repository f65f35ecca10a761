/*
 * Opens label reports and search reports over small catalogs and checks their rows, their place
 * among the open windows and the events that close them. A label report works on the catalog's own
 * labelList, so both must keep pointing at the same handle; a search report takes a handle of hits
 * from its caller, and gSearchResultWindow holds the one that is open. The first tests use
 * catalogs made from item lists, while ReportsAndRescans scans a real folder so that a rescan and
 * its Undo exchange volumes under an open report.
 */
#include "Sources/Reports/reportWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

namespace {

class ReportWindows : public ReportWindowTest {
protected:
    // The disks are listed out of order, and 10 comes before 9 when compared as plain text, so a
    // sorted report shows both that it sorted and that it compares numbers by value.
    WindowRef OpenThreeDisks(const std::string& name = "three.qvc") {
        return OpenDisks({Disk("Disk 10", 3, {File("a", 1)}), Disk("Disk 9", 1, {File("b", 2), File("c", 3)}),
                          Disk("Apple", 2, {})},
                         name);
    }
    static std::vector<VolumeHandle> Disks(WindowRef w) {
        std::vector<VolumeHandle> v;
        for (VolumeHandle d = Catalog(w)->volumeListHead; d; d = d->nextVolume) v.push_back(d);
        return v;
    }
    static int CountReports(uint16_t kind) {
        int n = 0;
        for (WindowRef w : ListedWindows())
            if (GetWindowRecord(w)->windowType == kind) ++n;
        return n;
    }
    static std::string Text(const char* key) {
        Str255 t;
        // Titles are compared with the localized strings the program itself looks up, so the tests
        // hold for whatever wording the string table has.
        UGetLocalizedPString(key, t);
        return tb::PStrToUTF8(t);
    }
};

TEST_F(ReportWindows, TheLabelListCommandOpensOneSortedReportAndThenBringsItForward) {
    WindowRef catalog = OpenThreeDisks();
    WindowRef report = OpenLabelReport(catalog, Disks(catalog));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(theFrontWindow, report);
    EXPECT_EQ(TitleOf(report), Text("misc string disks to be labeled title") + "three.qvc");
    ReportWindowInfo* r = Report(report);
    EXPECT_EQ(r->windowType, labelReportType);
    EXPECT_EQ(r->showSecondSet, 1);
    EXPECT_EQ(r->itemCount, 3);
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"Apple", "Disk 9", "Disk 10"}));
    // The label report sorts the catalog's own list.
    EXPECT_EQ(r->reportItems, Catalog(catalog)->labelList);
    bool listed = false;
    for (uint16_t i = kFirstWindowItem; i <= tb::CountMenuItems(tb::GetMenuHandle(kViewMenuID)); ++i)
        listed = listed || MenuText(kViewMenuID, i) == "three.qvc" + Text("menu item view menu disks to be labeled");
    EXPECT_TRUE(listed);

    // With the catalog in front again, a second report would raise the count to 2; the command has
    // to find the open one and bring it forward.
    USelectWindow(catalog);
    RunLoopUntilIdle();
    ChooseMenu(kLabelsMenuID, 7);
    EXPECT_EQ(CountReports(labelReportType), 1);
    EXPECT_EQ(tb::FrontWindow(), report);

    CloseAnyWindow(report);
    RunLoopUntilIdle();
    EXPECT_EQ(Catalog(catalog)->labelListWindow, nullptr);
    EXPECT_EQ(Catalog(catalog)->labelListCount, 3);  // the list outlives its report
}

TEST_F(ReportWindows, AnEmptyLabelListOpensAReportOfNoDisks) {
    WindowRef catalog = OpenThreeDisks();
    WindowRef report = OpenLabelReport(catalog, {});
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Report(report)->itemCount, 0);
    // Scroll values start at 1, so a report without rows still has 1 as its maximum, the same as
    // one with a single row.
    EXPECT_EQ(RWCGetVScrollBarMaximumValue(Report(report)), 1);
}

TEST_F(ReportWindows, ClosingACatalogClosesItsLabelReportAndOnlyItsOwnSearchReport) {
    WindowRef first = OpenThreeDisks("first.qvc");
    WindowRef second = OpenThreeDisks("second.qvc");
    ASSERT_NE(OpenLabelReport(first, Disks(first)), nullptr);
    WindowRef search = OpenSearchReport(first, AllItems(Catalog(first)));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(TitleOf(search), Text("misc string search report title"));
    EXPECT_EQ(CountReports(labelReportType), 1);

    // Closing the second catalog must leave the search report alone, as its hits lie in the first.
    // Closing the first then takes both of its reports along.
    DoCloseWindow(second);
    EXPECT_EQ(gSearchResultWindow, search);
    DoCloseWindow(first);
    RunLoopUntilIdle();
    EXPECT_EQ(gSearchResultWindow, nullptr);
    EXPECT_EQ(CountReports(labelReportType), 0);
    EXPECT_EQ(CountReports(searchReportType), 0);
}

TEST_F(ReportWindows, ANewSearchReportReplacesTheOpenOne) {
    WindowRef catalog = OpenThreeDisks();
    WindowRef one = OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    ASSERT_NE(one, nullptr);
    HideSearchResultWindow();
    EXPECT_EQ(gSearchResultWindow, nullptr);
    EXPECT_EQ(CountReports(searchReportType), 0);
    WindowRef hit = OpenSearchReport(catalog, {AllItems(Catalog(catalog))[0]});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(RWCGetVScrollBarMaximumValue(Report(hit)), 1);  // one hit
    EXPECT_EQ(CountReports(searchReportType), 1);
}

TEST_F(ReportWindows, AStoppedFirstSortLeavesNoWindowAndTheHitsToTheCaller) {
    WindowRef catalog = OpenThreeDisks();
    const std::vector<DataPtr> items = AllItems(Catalog(catalog));
    // The hits are built by hand instead of through OpenSearchReport, since the test must keep the
    // handle to see who owns it after a failed setup.
    tb::Handle hits = tb::NewHandleClear(items.size() * sizeof(ReportItem));
    for (size_t i = 0; i < items.size(); ++i) reinterpret_cast<ReportItem*>(hits->bytes)[i] = ReportItem{items[i], 0};
    unsigned char title[] = {1, 'F'};
    StartStatusBox(title, title, true, true, 10, true);
    longOperationAborted = true;  // the user pressed Stop
    // The stop request is already pending when setup starts, so the first sort gives up and setup
    // has to take back what it has built.
    EXPECT_FALSE(SetupSearchResultWindow(Catalog(catalog), catalog, hits, int32_t(items.size())));
    ResetLongOperation();
    EXPECT_EQ(gSearchResultWindow, nullptr);
    EXPECT_EQ(CountReports(searchReportType), 0);
    EXPECT_EQ(ListedWindows(), std::vector<WindowRef>{catalog});
    // Still the caller's: readable and freed here.
    EXPECT_EQ(reinterpret_cast<ReportItem*>(hits->bytes)[0].spec.volume, items[0].volume);
    tb::DisposeHandle(hits);
    // The next search works as usual.
    EXPECT_NE(OpenSearchReport(catalog, items), nullptr);
}

TEST_F(ReportWindows, NoMemoryForTheRecordRaisesAlert18AndLeavesNoWindow) {
    WindowRef catalog = OpenThreeDisks();
    CatalogWindowInfo* c = Catalog(catalog);
    const std::vector<DataPtr> items = AllItems(c);
    tb::Handle hits = tb::NewHandleClear(items.size() * sizeof(ReportItem));
    for (size_t i = 0; i < items.size(); ++i) reinterpret_cast<ReportItem*>(hits->bytes)[i] = ReportItem{items[i], 0};
    AlertScript alerts({{2, {1}}, {17, {1}}, {18, {1}}});  // the low-memory warnings may come first
    {
        // Nothing left to spill or to give up: memory is exhausted.
        MemoryBudgetGuard budget;
        // The budget guard lives only in this block, so the checks and the disposal below run
        // after its destructor.
        budget.ExhaustFor(c);
        EXPECT_FALSE(SetupSearchResultWindow(c, catalog, hits, int32_t(items.size())));
    }
    // Searched for instead of compared with the whole list, because how many warnings precede
    // alert 18 is left open.
    EXPECT_NE(std::find(alerts.shown().begin(), alerts.shown().end(), 18), alerts.shown().end());
    EXPECT_EQ(gSearchResultWindow, nullptr);
    EXPECT_EQ(ListedWindows(), std::vector<WindowRef>{catalog});
    tb::DisposeHandle(hits);
}

TEST_F(ReportWindows, TheSearchReportKeepsInsideTheWorkArea) {
    struct Case {
        tb::Rect bounds;
        tb::Rect expected;
    };
    // Top, left, bottom, right: a window 414 high and 640 wide. It is moved without resizing to 2
    // inside an edge it crosses: a left bound of 60 gives left 62 and right 62 + 640 = 702. In the
    // 600 wide case both sides cannot fit and the right edge wins: 598, with left at 598 - 640 =
    // -42.
    const tb::Rect content{86, 10, 500, 650};
    const Case cases[] = {
        {{0, 0, 1024, 1280}, content},
        {{0, 60, 1024, 1280}, {86, 62, 500, 702}},             // a panel at the left
        {{100, 0, 1024, 1280}, {102, 10, 516, 650}},            // and at the top
        {{0, 0, 480, 1280}, {64, 10, 478, 650}},                // a short screen
        {{0, 0, 1024, 600}, {86, -42, 500, 598}},               // a narrow one
    };
    for (const Case& c : cases) {
        tb::Rect r = content;
        RKeepInsideBounds(r, c.bounds);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.right, c.expected.right);
    }
}

// A search report over a disk that a rescan or its Undo takes out of the
// catalog closes before its rows could point into a freed volume.
class ReportsAndRescans : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        savedFlags_ = gScanFlags;
        gScanFlags |= kScanNoIdentFiles | kScanUpdateWithoutAsking;
    }
    void TearDown() override {
        ReportWindowTest::TearDown();
        gScanFlags = savedFlags_;
        tb::DisposeHandle(mainBuffer);
        tb::DisposeHandle(emergencyBuffer);
        // Cleared after disposal so that a later test does not find a freed handle in either
        // global.
        mainBuffer = emergencyBuffer = nullptr;
    }
    // The progress window is closed and the loop run before returning, so that the list of windows
    // is settled when the caller looks at it.
    static OSErr Scan(WindowRef window, tb::FSVolumeRefNum disk) {
        OSErr err = ScanDrive(Catalog(window), window, disk, true, true);
        CloseScanProgressWindow();
        RunLoopUntilIdle();
        return err;
    }
    ListedVolumes volumes;

private:
    uint32_t savedFlags_ = 0;
};

TEST_F(ReportsAndRescans, ARescanAndItsUndoCloseTheCatalogsSearchReport) {
    ASSERT_TRUE(OpenNewUntitledWindow());
    RunLoopUntilIdle();
    WindowRef window = ListedWindows().back();
    CatalogWindowInfo* c = Catalog(window);
    TreeBuilder tree(dir / "Rescanned");
    tree.Folder("");
    tree.File("a.txt", 10);
    const tb::FSVolumeRefNum disk = volumes.Add(tree.root());
    ASSERT_EQ(Scan(window, disk), 0);

    auto makeOlder = [&] {
        // Sets the catalogued root 100 seconds back, so the folder on disk counts as changed even
        // when both scans fall within the same second.
        FileDirInfo root;
        GetFileData(DataPtr{c->volumeListHead, kRootOffset}, root, c->scratchRefNum);
        root.modified -= 100;
        PutFileData(DataPtr{c->volumeListHead, kRootOffset}, root, c->scratchRefNum);
    };
    ASSERT_NE(OpenSearchReport(window, AllItems(c, true)), nullptr);
    makeOlder();
    tree.File("b.txt", 5);
    ASSERT_EQ(Scan(window, disk), 0);
    ASSERT_EQ(gUndoMode, kUndoRescan);
    EXPECT_EQ(gSearchResultWindow, nullptr);

    // These rows point into the rescanned volume, which Undo takes out again in favour of the old
    // one.
    ASSERT_NE(OpenSearchReport(window, AllItems(c, true)), nullptr);
    USelectWindow(window);
    RunLoopUntilIdle();
    ChooseMenu(kEditMenuID, 1);
    EXPECT_EQ(gUndoMode, kUndoUndoneRescan);
    EXPECT_EQ(gSearchResultWindow, nullptr);
    ClearUndoStack();
}

}  // namespace

namespace {

// The label report shows the catalog's own list: taking disks off it or
// putting them on keeps the report's rows and totals in step.
TEST_F(ReportWindows, TheLabelReportFollowsDisksLeavingAndJoiningTheList) {
    WindowRef catalog = OpenThreeDisks();
    CatalogWindowInfo* c = Catalog(catalog);
    // The order of the volume list is not relied on: each disk is put at a fixed index by its
    // name, so disks[1] is Disk 9 below.
    std::vector<VolumeHandle> disks(3);  // Disk 10, Disk 9, Apple
    for (VolumeHandle v : Disks(catalog)) {
        const std::string name = ItemName(c, DataPtr{v, kRootOffset});
        disks[name == "Disk 10" ? 0 : name == "Disk 9" ? 1 : 2] = v;
    }
    WindowRef report = OpenLabelReport(catalog, {disks[0], disks[1]});
    ASSERT_NE(report, nullptr);
    ReportWindowInfo* r = Report(report);
    ASSERT_EQ(RowNames(report), (std::vector<std::string>{"Disk 9", "Disk 10"}));
    // Rows count from 0 here, so this selects Disk 10. Removing Disk 9 must leave the selected
    // count at 1, and removing Disk 10 brings it to 0.
    RSetRowSelected(r, 1, true);
    // A disk joining the list shows at once, in its place of the report's order.
    const DataPtr apple{disks[2], kRootOffset};
    LRAddSpecToList(c, &apple, nullptr, true);
    disks[2]->volumeFlags |= kOnLabelListFlag;
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"Apple", "Disk 9", "Disk 10"}));
    EXPECT_EQ(r->reportItems, c->labelList);
    RemoveVolumeFromList(c, disks[1]);
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"Apple", "Disk 10"}));
    EXPECT_EQ(r->selectedCount, 1);
    EXPECT_TRUE(TotalsAreExact(report));
    RemoveVolumeFromList(c, disks[0]);
    RemoveVolumeFromList(c, disks[2]);
    EXPECT_EQ(r->itemCount, 0);
    // An empty list is a null handle instead of one of length zero, and the drawing below has to
    // cope with it.
    EXPECT_EQ(r->reportItems, nullptr);
    EXPECT_EQ(r->selectedCount, 0);
    EXPECT_TRUE(tb::RenderWindowContentToPNG(report, qvtest::BuildOutputPath("report-label-empty.png")));
    ClearUndoStack();
}

}  // namespace
