/*
 * Checks how a report divides its width into columns, orders its rows and fits its scroll range to
 * the window. The column test needs a bare ReportWindowInfo, the sorting tests add a built catalog
 * but no report window, and the last test opens a real one. ReportSorting loads rows with Rows,
 * sorts them with Sorted or RDoSortItems and reads the result back from the same row array, so a
 * check made after a sort sees the order that sort left.
 */
#include "Sources/Reports/reportLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Sources/Drawing/sorting.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

TEST(ReportColumns, SharesAndSpansOfAnEightHundredPixelContent) {
    // The columns after the icon share the 752 pixels from 30 to 782. Forty percent of that is
    // 300.8, rounded to 301, which puts the right edge of the name at 331 in the table below.
    EXPECT_EQ(RShare(800, 40), 301);
    struct Case {
        uint16_t kind;
        uint8_t second;
        int16_t key;
        bool shown;
        int16_t left, right;
    };
    const Case cases[] = {
        {searchReportType, 0, kRKeyIcon, true, 0, 30},
        {searchReportType, 0, kRKeyName, true, 30, 331},
        {searchReportType, 0, kRKeySize, true, 331, 406},
        {searchReportType, 0, kRKeyKind, true, 406, 602},
        {searchReportType, 0, kRKeyCreated, true, 602, 692},
        {searchReportType, 0, kRKeyModified, true, 692, 782},
        {searchReportType, 0, kRKeySerial, false, 0, 0},
        {searchReportType, 1, kRKeySerial, true, 331, 421},
        {searchReportType, 1, kRKeyPath, true, 421, 782},
        {searchReportType, 1, kRKeyDiskLabel, false, 0, 0},
        {searchReportType, 1, kRKeySize, false, 0, 0},
        {labelReportType, 1, kRKeyDiskLabel, true, 421, 782},
        {labelReportType, 1, kRKeyPath, false, 0, 0},
    };
    for (const Case& c : cases) {
        ReportWindowInfo r;
        r.windowType = c.kind;
        r.showSecondSet = c.second;
        int16_t left = 0, right = 0;
        ASSERT_EQ(RColumnSpan(&r, 800, c.key, left, right), c.shown) << c.key << " set " << int(c.second);
        // A column outside the displayed set has no span, so the zeros in its table row are
        // placeholders and are not compared.
        if (!c.shown) continue;
        EXPECT_EQ(left, c.left) << c.key;
        EXPECT_EQ(right, c.right) << c.key;
    }
}

// Rows over a built catalog, sorted without a window.
class ReportSorting : public ::testing::Test {
protected:
    void SetUp() override { savedPrefs_ = gPrefFlags; }
    void TearDown() override {
        gPrefFlags = savedPrefs_;
        tb::DisposeHandle(report.reportItems);
    }
    // Replaces the row array, which the fixture owns: the previous handle is disposed here and the
    // last one in TearDown. sourceInfo ties the rows to the catalog that holds their records.
    void Rows(uint16_t kind, const std::vector<DataPtr>& items) {
        report.windowType = kind;
        report.sourceInfo = b.info();
        tb::DisposeHandle(report.reportItems);
        report.reportItems = tb::NewHandleClear(items.size() * sizeof(ReportItem));
        report.itemCount = int32_t(items.size());
        for (size_t i = 0; i < items.size(); ++i) RItems(&report)[i] = ReportItem{items[i], 0};
    }
    // Sorts the whole list, with both bounds inclusive, and returns the names in their new order.
    // A disk's root record gets a slash, so a disk can be told from a folder with the same name.
    std::vector<std::string> Sorted(int16_t key, uint8_t reverse) {
        RDoSortItems(&report, key, reverse, 0, report.itemCount - 1, false);
        ResetLongOperation();
        std::vector<std::string> names;
        for (int32_t i = 0; i < report.itemCount; ++i) {
            const DataPtr& p = RItems(&report)[i].spec;
            names.push_back(ItemName(b.info(), p) + (p.offset == kRootOffset ? "/" : ""));
        }
        return names;
    }
    CatalogBuilder b;
    ReportWindowInfo report;

private:
    uint32_t savedPrefs_ = 0;
};

ItemSpec Dated(std::string name, uint64_t size, uint32_t created) {
    ItemSpec f = File(std::move(name), size);
    f.created = created;
    return f;
}

TEST_F(ReportSorting, EqualNamesBreakTiesBySizeThenCreatedInTheSameDirection) {
    VolumeHandle v = b.AddDisk(Disk("D", 1, {Dated("same", 20, 5), Dated("same", 10, 9), Dated("same", 10, 3),
                                             Dated("Disk 10", 1, 1), Dated("disk 9", 1, 1)}));
    std::vector<DataPtr> items;
    // The record at kRootOffset is the disk itself, so k starts at 1 and the five files follow in
    // the order they were added.
    for (uint32_t k = 1; k <= 5; ++k) items.push_back(DataPtr{v, kRootOffset + k * kRecordSize});
    Rows(searchReportType, items);
    // Digits count as a number here: 9 precedes 10, while a character comparison would put Disk 10
    // first.
    EXPECT_EQ(Sorted(kRKeyName, 0), (std::vector<std::string>{"disk 9", "Disk 10", "same", "same", "same"}));
    auto detail = [&](int i) {
        FileDirInfo r;
        GetFileData(RItems(&report)[i].spec, r, 0);
        const uint64_t size = r.size;  // copied: the record's fields are packed
        const uint32_t created = r.created;
        return std::pair<uint64_t, uint32_t>(size, created);
    };
    // Among the three equal names the size decides first, 10 before 20, and the creation date then
    // splits the two of size 10, 3 before 9. The reverse sort below flips all these levels
    // together.
    EXPECT_EQ(detail(2), (std::pair<uint64_t, uint32_t>(10, 3)));
    EXPECT_EQ(detail(3), (std::pair<uint64_t, uint32_t>(10, 9)));
    EXPECT_EQ(detail(4), (std::pair<uint64_t, uint32_t>(20, 5)));
    EXPECT_EQ(Sorted(kRKeyName, 1), (std::vector<std::string>{"same", "same", "same", "Disk 10", "disk 9"}));
    EXPECT_EQ(detail(0), (std::pair<uint64_t, uint32_t>(20, 5)));
    EXPECT_EQ(detail(1), (std::pair<uint64_t, uint32_t>(10, 9)));
    EXPECT_EQ(detail(2), (std::pair<uint64_t, uint32_t>(10, 3)));
}

TEST_F(ReportSorting, KindPutsFilesBeforeFoldersAndDisksAscendingAndAfterThemDescending) {
    ItemSpec app = File("app", 1);
    app.type = tb::FourCC("APPL");
    VolumeHandle v = b.AddDisk(Disk("Vol", 1, {Folder("folder"), File("text.txt", 1), app}));
    Rows(searchReportType, AllItems(b.info(), true));
    // Folder and disk share the kind; the class puts the plain folder first.
    EXPECT_EQ(Sorted(kRKeyKind, 0), (std::vector<std::string>{"app", "text.txt", "folder", "Vol/"}));
    EXPECT_EQ(Sorted(kRKeyKind, 1), (std::vector<std::string>{"Vol/", "folder", "text.txt", "app"}));
    (void)v;
}

TEST_F(ReportSorting, ADiskSortsBySpaceUsedNotCapacity) {
    DiskSpec big = Disk("Big", 1, {});
    big.capacity = 1000;
    big.freeBytes = 900;  // 100 used
    DiskSpec small = Disk("Small", 2, {});
    small.capacity = 500;
    small.freeBytes = 100;  // 400 used
    VolumeHandle a = b.AddDisk(big);
    VolumeHandle c = b.AddDisk(small);
    Rows(labelReportType, {DataPtr{c, kRootOffset}, DataPtr{a, kRootOffset}});
    // Used space is 100 against 400, so Big comes first. Capacity, 1000 against 500, and free
    // space, 900 against 100, would both put Small first, so the result tells the three apart.
    EXPECT_EQ(Sorted(kRKeySize, 0), (std::vector<std::string>{"Big/", "Small/"}));
}

TEST_F(ReportSorting, ASortSwitchKeepsTheChoiceForTheNextSearchReportOrForTheCatalog) {
    VolumeHandle v = b.AddDisk(Disk("D", 1, {File("b", 2), File("a", 1)}));
    defaultReportSortType = kRKeyName;
    defaultReportSortReverse = 0;
    Rows(searchReportType, AllItems(b.info()));
    report.reportSortKey = kRKeyName;
    RDoSortSwitch(&report, nullptr, kRKeySize, 1);
    EXPECT_EQ(defaultReportSortType, kRKeySize);
    EXPECT_EQ(defaultReportSortReverse, 1);
    EXPECT_EQ(ItemName(b.info(), RItems(&report)[0].spec), "b");

    Rows(labelReportType, {DataPtr{v, kRootOffset}});
    report.reportSortKey = kRKeyName;
    report.reportSortReverse = 0;
    RDoSortSwitch(&report, nullptr, kRKeyDiskLabel, 1);
    // A label report keeps its order with the catalog, so the choice goes into the catalog's own
    // fields.
    EXPECT_EQ(b.info()->labelListSortKey, kRKeyDiskLabel);
    EXPECT_EQ(b.info()->labelListSortReverse, 1);
    EXPECT_EQ(defaultReportSortType, kRKeySize);  // the search report's default stays
    defaultReportSortType = kRKeyName;
    defaultReportSortReverse = 0;
}

// The keyed whole-list sort gives exactly the order of the comparison the
// heapsort is handed, for every key of both kinds and both directions.
TEST_F(ReportSorting, TheKeyedSortOrdersAsTheComparisonDoes) {
    // A fixed seed gives the same number sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261219);
    const char* const stems[] = {"a", "A", "b", "item 9", "Item 10", "item 010", "x.txt", "X.TXT", "é", "10"};
    for (int d = 0; d < 3; ++d) {
        std::vector<ItemSpec> items;
        // Enough rows for the sort to merge sorted runs.
        for (int f = 0; f < 6; ++f) {
            std::vector<ItemSpec> children;
            for (int i = 0; i < 140; ++i) {
                // Ten names, four sizes and three values for each date over 840 files per disk
                // guarantee ties, which brings the tie-breaking rules into play.
                ItemSpec file = File(stems[random() % 10], random() % 4);
                file.created = random() % 3;
                file.modified = random() % 3;
                if (random() % 4 == 0) file.type = tb::FourCC("APPL");
                children.push_back(file);
            }
            items.push_back(Folder(stems[random() % 10], children));
        }
        DiskSpec disk = Disk(stems[random() % 10], uint32_t(random() % 3 + 1), items);
        disk.capacity = 1000 + random() % 5;
        VolumeHandle v = b.AddDisk(disk);
        v->labelCopies = uint16_t(random() % 3 + 1);
    }
    std::vector<DataPtr> all = AllItems(b.info(), true);
    for (uint16_t kind : {searchReportType, labelReportType}) {
        for (int16_t key = 0; key <= 8; ++key) {
            if (key == (kind == searchReportType ? kRKeyDiskLabel : kRKeyPath)) continue;
            for (uint8_t reverse = 0; reverse < 2; ++reverse) {
                std::shuffle(all.begin(), all.end(), random);
                Rows(kind, all);
                // Copied before either sort runs, so both start from the same shuffled order.
                std::vector<ReportItem> expected(RItems(&report), RItems(&report) + report.itemCount);
                // RCompareFunc is handed over without the report, key or direction, so these
                // globals carry them and must be set before SQSort runs.
                grSortRInfo = &report;
                grSortHow = key;
                grSortReverse = reverse;
                grSortscratchForkNum = 0;
                SQSort(expected.data(), int32_t(expected.size()), sizeof(ReportItem), RCompareFunc);
                RDoSortItems(&report, key, reverse, 0, report.itemCount - 1, false);
                ResetLongOperation();
                for (int32_t i = 0; i < report.itemCount; ++i) {
                    FileDirInfo a, e;
                    GetFileData(RItems(&report)[i].spec, a, 0);
                    GetFileData(expected[size_t(i)].spec, e, 0);
                    // Rows are compared by RDataComp, not by identity: two items that tie on every
                    // level may swap places, and the result 0 accepts that.
                    ASSERT_EQ(RDataComp(&report, RItems(&report)[i], expected[size_t(i)], a, e, key, reverse), 0)
                        << "kind " << kind << " key " << key << " reverse " << int(reverse) << " row " << i;
                }
            }
        }
    }
}

TEST_F(ReportSorting, AStoppedSortLeavesTheRowsAsTheyWere) {
    b.AddDisk(Disk("D", 1, {File("c"), File("a"), File("b")}));
    Rows(searchReportType, AllItems(b.info()));
    unsigned char title[] = {1, 'S'};
    StartStatusBox(title, title, true, true, 3, true);
    longOperationAborted = true;  // the user pressed Stop
    // With the stop flag already set the sort must leave the rows as added: c, a, b. A finished
    // sort would put a first.
    RDoSortItems(&report, kRKeyName, 0, 0, report.itemCount - 1, true);
    EXPECT_TRUE(longOperationAborted);
    ResetLongOperation();
    EXPECT_EQ(ItemName(b.info(), RItems(&report)[0].spec), "c");
}

// ---------------------------------------------------------------------------
// Layout of a live window

class ReportLayout : public ReportWindowTest {};

TEST_F(ReportLayout, RowsAndScrollRangeFollowTheWindowAndTheFontPreference) {
    std::vector<ItemSpec> files;
    for (int i = 0; i < 30; ++i) files.push_back(File("f" + std::to_string(i), 1));
    WindowRef catalog = OpenDisks({Disk("D", 1, files)});
    WindowRef w = OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    tb::Rect content;
    tb::GetWindowPortBounds(w, content);
    ASSERT_EQ(content.bottom - content.top, 414);
    EXPECT_EQ(g_rLineHeight, 18);
    // Height 414 less 79 leaves 335, which holds 18 whole rows of 18 pixels. Thirty rows less 18
    // visible, plus 1, give the maximum of 13.
    EXPECT_EQ(r->visibleRows, 18);
    EXPECT_EQ(RWCGetVScrollBarMaximumValue(r), 13);
    EXPECT_EQ(RWCGetVScrollBarViewSize(r), 18);

    // One more row height gives one more row and lowers the maximum by one.
    RWCSetVScrollBarCurrentValue(r, 13);
    // The scroll bar stood at its old maximum of 13. After the resize 432 - 79 = 353 holds 19
    // rows, the maximum drops to 12 and the value is pulled down with it.
    Resize(w, 640, 414 + 18);
    EXPECT_EQ(r->visibleRows, 19);
    EXPECT_EQ(RWCGetVScrollBarMaximumValue(r), 12);
    EXPECT_EQ(RWCGetVScrollBarCurrentValue(r), 12);

    gPrefFlags |= kPrefReportsUseListFont;
    gFontSize = 12;
    // This call recomputes the layout from the new font setting without a change of window size:
    // rows of 21 pixels fit 16 times into 353.
    RResizeWindow(r, w);
    EXPECT_EQ(g_rLineHeight, 21);
    EXPECT_EQ(r->visibleRows, (414 + 18 - 79) / 21);
}

}  // namespace
