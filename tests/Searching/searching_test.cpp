// Resolution of criteria, the search walk over its scopes on a four-disk
// catalog, the read-ahead window over spilled volumes, and the hit list.
#include "Sources/Searching/searching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Searching/searching_window.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/ListLines.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ScratchFolder.h"

using namespace qvtest;

namespace {

// The criterion's text is length-prefixed: byte 0 holds the count and the characters follow from
// byte 1, with no terminator to rely on.
std::string TextOf(ParmHandle h) {
    const SearchParm& p = Parm(h);
    return std::string(reinterpret_cast<const char*>(p.text + 1), p.text[0]);
}

// A number above its criterion's limit is lowered to the limit, not refused, and the text is
// rewritten to match: depth "40000" becomes 32767 in both. Text within range keeps its leading
// zeros, as "007" does. The 20-digit rows catch wrapping: 18446744073709551617 is 2 to the 64th
// plus 1, so 64-bit arithmetic that wrapped would yield 1 rather than the limit.
TEST(Resolution, NumbersCodesAndValidity) {
    struct Case {
        int16_t criterion;
        std::string text;
        bool valid;
        uint32_t value;
        std::string textAfter;
    } cases[] = {
        {kCritSize, "007", true, 7, "007"},
        {kCritSize, "0012", true, 12, "0012"},
        {kCritSize, "5000000", true, 5000000, "5000000"},
        {kCritSize, "4294967295", true, 4294967295u, "4294967295"},
        {kCritFreeSpace, "4294967296", true, 4294967295u, "4294967295"},
        {kCritDepth, "40000", true, 32767, "32767"},
        {kCritSerial, "99999999999999999999", true, 2147483647, "2147483647"},
        {kCritItemsInFolder, "18446744073709551617", true, 2147483647, "2147483647"},
        {kCritAllItemsBelow, "2147483647", true, 2147483647, "2147483647"},
        {kCritSize, "12a", false, 0, "12a"},
        {kCritSize, "", false, 0, ""},
        {kCritType, "TEXT", true, tb::FourCC("TEXT"), "TEXT"},
        {kCritCreator, "TEX", false, 0, "TEX"},
        {kCritType, "TEXTS", false, 0, "TEXTS"},
        {kCritName, "", false, 0, ""},
        {kCritName, "a", true, 0, "a"},
    };
    for (const Case& c : cases) {
        Filter parm(Criterion(c.criterion, 1, c.text));
        EXPECT_EQ(ResolveSearchParm(parm), c.valid) << c.criterion << " " << c.text;
        // Refused text must leave the value at 0, so "12a" may not store the 12 it begins with.
        EXPECT_EQ(Parm(parm).value, c.value) << c.criterion << " " << c.text;
        EXPECT_EQ(TextOf(parm), c.textAfter) << c.criterion << " " << c.text;
        // The test function is set even when the text is refused, unlike for the criteria in
        // SeparatorsAndOutOfRangeAreInvalidAndUntouched, which keep a null one.
        EXPECT_NE(Parm(parm).test, nullptr);
    }
}

TEST(CriteriaOptions, OptionIIsBit36MinusI) {
    // Option 5 gives bit 36 - 5 = 31, the top bit of the word. Bit 12 in the next line belongs to
    // option 24.
    EXPECT_EQ(CriteriaOptionBit(kOptionName), 0x80000000u);
    EXPECT_EQ(CriteriaOptionBit(kOptionComment), 0x00001000u);
    // The default words name options 5, 12, 13, 16 and 5, 9, 12, 13, 16, 17, 18.
    EXPECT_EQ(CriteriaOptionBit(kOptionName) | CriteriaOptionBit(kOptionType) | CriteriaOptionBit(kOptionCreator) |
                  CriteriaOptionBit(kOptionClass),
              0x81900000u);
    // Options 9, 17 and 18 add bits 27, 19 and 18, which is 0x080C0000 on top of 0x81900000.
    EXPECT_EQ(0x81900000u | CriteriaOptionBit(kOptionCreated) | CriteriaOptionBit(kOptionItemsInFolder) |
                  CriteriaOptionBit(kOptionAllItemsBelow),
              0x899C0000u);
}

// Tolerances are in seconds and follow from the operator alone: 86400 is one day, 1209600 is 14
// days, 5356800 is 62 days and 16070400 is 186 days.
TEST(Resolution, DateTolerances) {
    struct Case {
        int16_t op;
        uint32_t tolerance;
    } cases[] = {{1, 0}, {4, 0}, {9, 86400}, {10, 172800}, {14, 1209600}, {18, 5356800}, {20, 16070400}};
    for (const Case& c : cases) {
        Filter parm(ValueCriterion(kCritCreated, c.op, 0));
        // The preset 77 is no operator's result, so the rows expecting 0 prove that zero is
        // written and not merely left over.
        Parm(parm).tolerance = 77;
        EXPECT_TRUE(ResolveSearchParm(parm));
        EXPECT_EQ(Parm(parm).tolerance, c.tolerance) << c.op;
    }
    // Operator 5 has no tolerance of its own, and resolving it must leave the field as it was.
    Filter separator(ValueCriterion(kCritCreated, 5, 0));
    Parm(separator).tolerance = 77;
    ResolveSearchParm(separator);
    EXPECT_EQ(Parm(separator).tolerance, 77u);
}

TEST(Resolution, SeparatorsAndOutOfRangeAreInvalidAndUntouched) {
    // The text "12" would do for a numeric criterion, so the refusal can only come from the
    // criterion number.
    for (int16_t criterion : {11, 14, 20, 23, 27, -1}) {
        Filter parm(Criterion(criterion, 1, "12"));
        EXPECT_FALSE(ResolveSearchParm(parm)) << criterion;
        EXPECT_EQ(Parm(parm).test, nullptr) << criterion;
        EXPECT_EQ(Parm(parm).value, 0u) << criterion;
    }
}

TEST(Resolution, TodayAndYesterdayFollowTheClock) {
    Filter today(ValueCriterion(kCritModified, kDateToday, 0));
    Filter yesterday(ValueCriterion(kCritModified, kDateYesterday, 0));
    // The same two filters are resolved again on the second day, so a date kept from the first
    // resolution would fail. The unsigned type matters: 40000 * 86400 is 3456000000, too large for
    // a signed 32-bit integer.
    for (uint32_t day : {40000u, 40001u}) {
        // The clock stands 50000 seconds into the day, while the expected values are whole
        // multiples of 86400, so the time of day has to be dropped.
        tb::SetClockForTests(day * 86400 + 50000);
        ResolveFilter(today);
        ResolveFilter(yesterday);
        EXPECT_EQ(Parm(today).value, day * 86400);
        EXPECT_EQ(Parm(yesterday).value, (day - 1) * 86400);
    }
    // The clock setting outlives this test, so the fixed day is not left in place for the tests
    // that follow.
    tb::SetClockForTests(0);
}

// Four disks of the same shape: root "Dn", folders with files named after
// their disk, a hidden folder, and a nested folder.
class SearchWalk : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 1; n <= 4; ++n) {
            const std::string d = std::to_string(n);
            // Only the folder gets the hidden flag. The file inside it has none, so it stays out
            // of the hits only if the walk does not enter the folder.
            ItemSpec hidden = Folder("secret" + d, {File("hit in hidden " + d)});
            hidden.flags = kFDHidden;
            DiskSpec disk;
            disk.name = "D" + d;
            disk.serial = uint32_t(n);
            disk.items = {Folder("A" + d, {File("hit a" + d), Folder("B" + d, {File("hit b" + d)}), File("plain")}),
                          hidden, File("hit top " + d)};
            disks_.push_back(catalog_.AddDisk(disk));
        }
        info()->windowBounds = {0, 0, 400, 600};
    }
    void TearDown() override {
        // The read-ahead window and the hit list are globals, and the window refers to a volume of
        // this fixture's catalog. Both are dropped here, before the catalog member is destroyed.
        ClearSearchBuffer();
        DisposeSearchResults();
        while (info()->selectionHead) {
            SelectionEntry* e = info()->selectionHead;
            info()->selectionHead = e->next;
            delete e;
        }
    }

    CatalogWindowInfo* info() { return catalog_.info(); }
    DataPtr Item(int disk, const std::string& path) { return FindItem(info(), disks_[size_t(disk - 1)], path); }
    // An offset of 0 means no item. It is also how a search reports that it has run out of hits.
    std::string Name(const DataPtr& ref) { return ref.offset ? ItemName(info(), ref) : std::string("none"); }

    // Every hit on all disks from `start`, by name.
    std::vector<std::string> AllHits(ParmHandle filter, DataPtr start = {}) {
        std::vector<std::string> names;
        // Each hit becomes the next start, so the search must resume behind its start. If it could
        // return the start itself, this loop would not end.
        for (;;) {
            const DataPtr hit = DoSearchAllVolumes(info(), start, filter);
            if (hit.offset == 0) return names;
            names.push_back(Name(hit));
            start = hit;
        }
    }

    // A selection is recorded twice, as an entry in the window's list and as a flag on the item's
    // record. The list takes the entry over, and TearDown deletes it.
    void Select(const DataPtr& ref, int32_t line) {
        auto* e = new SelectionEntry();
        e->spec = ref;
        e->line = line;
        InsertSelectionIntoList(info(), e);
        SetItemFlags(info(), ref, kFDSelected);
    }

    CatalogBuilder catalog_;
    std::vector<VolumeHandle> disks_;
};

TEST_F(SearchWalk, AllDisksInListOrder) {
    Filter hits(Criterion(kCritName, kTextStartsWith, "hit"));
    ResolveFilter(hits);
    // Three hits per disk, depth first: the nested folder is finished before the walk returns to
    // the top level. A fourth file starting with "hit" lies in the hidden folder and must be
    // absent.
    const std::vector<std::string> expected = {"hit a1", "hit b1", "hit top 1", "hit a2", "hit b2", "hit top 2",
                                               "hit a3", "hit b3", "hit top 3", "hit a4", "hit b4", "hit top 4"};
    EXPECT_EQ(AllHits(hits), expected);
    // Depth counts from 1 at the root, so this filter finds the disks themselves. With an empty
    // start even the first root is a candidate.
    Filter roots(Criterion(kCritDepth, kNumEqual, "1"));
    ResolveFilter(roots);
    EXPECT_EQ(AllHits(roots), (std::vector<std::string>{"D1", "D2", "D3", "D4"}));
}

TEST_F(SearchWalk, ResumedOnTheThirdDiskNeverVisitsTheFirstTwo) {
    Filter anything;  // no filter: every visited item is a hit
    const std::vector<std::string> names = AllHits(anything, Item(3, "A3/B3"));
    ASSERT_FALSE(names.empty());
    // The start is a folder here. It is not a hit itself, but the walk goes down into it before
    // moving on to what follows.
    EXPECT_EQ(names.front(), "hit b3");
    for (const std::string& n : names) {
        EXPECT_EQ(n.find('1'), std::string::npos) << n;
        EXPECT_EQ(n.find('2'), std::string::npos) << n;
    }
    // The root of the disk resumed in is not a hit again; the next disk's is.
    EXPECT_EQ(std::count(names.begin(), names.end(), "D3"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "D4"), 1);
}

TEST_F(SearchWalk, HiddenFoldersAreSkippedUnlessShown) {
    Filter filter(Criterion(kCritName, kTextContains, "hidden"));
    ResolveFilter(filter);
    EXPECT_TRUE(AllHits(filter).empty());
    // The flag is read while walking: the same resolved filter now finds one file on each of the
    // four disks.
    info()->viewFlags |= kViewShowHidden;
    EXPECT_EQ(AllHits(filter).size(), 4u);
}

TEST_F(SearchWalk, FolderScope) {
    Filter none;
    const DataPtr a1 = Item(1, "A1");
    // The folder itself is never a hit; the walk stays inside it.
    EXPECT_EQ(Name(DoSearchDirectory(info(), a1, {}, none)), "hit a1");
    // B1 holds nothing after this file, so the walk climbs back to A1 and takes the next item
    // there.
    EXPECT_EQ(Name(DoSearchDirectory(info(), a1, Item(1, "A1/B1/hit b1"), none)), "plain");
    // "plain" is the last item of A1. More items follow on the disk, but climbing further would
    // leave the scope.
    EXPECT_EQ(Name(DoSearchDirectory(info(), a1, Item(1, "A1/plain"), none)), "none");
    // A file as the scope has nothing below it, so there is no hit, not even the file.
    EXPECT_EQ(Name(DoSearchDirectory(info(), Item(1, "A1/plain"), {}, none)), "none");
    // SetUp puts eight items below each root, the hidden folder and its file among them: 4 * 8 =
    // 32.
    EXPECT_EQ(CountItemsToSearch(info(), true), 4u * 8u);
}

TEST_F(SearchWalk, WithinSelectionFindsAnInnerSelectedItemOnce) {
    Select(Item(2, "A2"), 1);
    Select(Item(2, "A2/B2/hit b2"), 4);
    Select(Item(4, "hit top 4"), 9);
    Filter filter(Criterion(kCritName, kTextStartsWith, "hit"));
    ResolveFilter(filter);
    std::vector<std::string> names;
    SelectionEntry* entry = info()->selectionHead;
    DataPtr start;
    // The search hands back the selection entry that the hit was found under. Entry and hit go in
    // together as the next starting point, since the hit alone would not tell which selected item
    // is being walked. "hit b2" is reached through A2 and is also selected itself, yet may appear
    // only once.
    while (entry) {
        SelectionEntry* in = nullptr;
        const DataPtr hit = DoSearchWithinSelections(info(), entry, start, in, filter);
        if (hit.offset == 0) break;
        names.push_back(Name(hit));
        entry = in;
        start = hit;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"hit a2", "hit b2", "hit top 4"}));
    // Selection only: the selected items themselves.
    SelectionEntry* first = DoSearchSelectionsOnly(info(), info()->selectionHead, filter);
    // A2 comes first in the selection but its name fails the filter, and its contents are not
    // looked at, so "hit a2" is passed over.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Name(first->spec), "hit b2");
}

TEST_F(SearchWalk, SpilledVolumesGiveTheSameHits) {
    Filter filter(Criterion(kCritName, kTextContains, "HIT"));
    ResolveFilter(filter);
    // The reference result is taken while the volumes are still in memory; the spilled run has to
    // match it in content and order.
    const std::vector<std::string> inMemory = AllHits(filter);
    ScratchFolderGuard scratch;
    for (VolumeHandle v : disks_) ASSERT_TRUE(MoveVolumeToScratch(info(), v));
    EXPECT_EQ(AllHits(filter), inMemory);
    // A filled window shows that the records really went through the read-ahead path.
    EXPECT_NE(searchBufferCount, 0u);
    // A refill near the end of a volume holds only the rest of its area.
    ClearSearchBuffer();
    VolumeHandle last = disks_.back();
    // Records have a fixed size and start at kRootOffset, so the last one begins one record size
    // before the end of the area. The window count is in bytes, hence exactly kRecordSize after
    // this read.
    const DataPtr lastItem{last, kRootOffset + last->areaLength - kRecordSize};
    FileDirInfo record;
    GetFileDataFromSearchBuffer(info(), lastItem, record);
    EXPECT_EQ(searchBufferCount, kRecordSize);
    EXPECT_EQ(diskInBuffer, last);
    EXPECT_EQ(ItemName(info(), lastItem), "hit top 4");
    ClearSearchBuffer();
    EXPECT_EQ(searchBuffer, nullptr);
    EXPECT_EQ(searchBufferCount, 0u);
    for (VolumeHandle v : disks_) MoveVolumeToMemory(info(), v);
}

// With no memory for a read-ahead window the records of a spilled volume are
// read one by one, and the hits are those of the volume in memory.
TEST_F(SearchWalk, SpilledVolumesWithoutMemoryForAWindowGiveTheSameHits) {
    Filter filter(Criterion(kCritName, kTextContains, "HIT"));
    ResolveFilter(filter);
    const std::vector<std::string> inMemory = AllHits(filter);
    ScratchFolderGuard scratch;
    for (VolumeHandle v : disks_) ASSERT_TRUE(MoveVolumeToScratch(info(), v));
    // Starts without a window, so that the search below has to ask for one under the tight budget.
    ClearSearchBuffer();
    std::vector<std::string> hits;
    uint32_t count;
    {
        MemoryBudgetGuard budget;
        budget.StartWithBudget(10000, false);  // less than the smallest work buffer
        hits = AllHits(filter);
        // The count is copied while the budget is in force; the checks wait until the guard has
        // ended it.
        count = searchBufferCount;
    }
    EXPECT_EQ(hits, inMemory);
    EXPECT_EQ(searchBuffer, nullptr);
    EXPECT_EQ(count, 0u);
    for (VolumeHandle v : disks_) MoveVolumeToMemory(info(), v);
}

TEST_F(SearchWalk, ASpilledVolumeIsReadInRunsOfAboutTwelveThousandRecords) {
    DiskSpec disk;
    disk.name = "Big";
    for (int i = 0; i < 30000; ++i) disk.items.push_back(File("f" + std::to_string(i)));
    disk.items.push_back(File("last hit"));
    VolumeHandle big = catalog_.AddDisk(disk);
    ScratchFolderGuard scratch;
    ASSERT_TRUE(MoveVolumeToScratch(info(), big));
    Filter filter(Criterion(kCritName, kTextIs, "last hit"));
    ResolveFilter(filter);
    std::vector<uint32_t> windowStarts;
    DataPtr position{big, kFirstItemOffset};
    FileDirInfo record;
    // Visits the items in order and notes the window's start offset whenever it changes, which
    // makes one entry per refill. Offset 0 ends the walk.
    for (GetFileDataFromSearchBuffer(info(), position, record); position.offset != 0;
         SGetNextItemInDirectory(info(), {big, kRootOffset}, position, record, true))
        if (windowStarts.empty() || windowStarts.back() != srbStartOff) windowStarts.push_back(srbStartOff);
    const uint32_t run = (1024000 - 16) / kRecordSize;  // records the work buffer holds
    // Three reads for 30,001 records fit only if a run holds between 10,001 and 15,000 of them.
    ASSERT_EQ(windowStarts.size(), 3u);                 // 30,001 records: three reads
    // The second window begins exactly where the first one ended, so no record is read twice or
    // left out.
    EXPECT_EQ(windowStarts[1] - windowStarts[0], run * kRecordSize);
    // The start is the root of the fourth disk, because the new disk is not in disks_. The search
    // has to finish D4 and cross into the spilled volume.
    EXPECT_EQ(Name(DoSearchAllVolumes(info(), {disks_.back(), kRootOffset}, filter)), "last hit");
    MoveVolumeToMemory(info(), big);
}

TEST_F(SearchWalk, HitsAreCountedAtThePoll) {
    // The same item three times gives three entries: the hit list does not merge duplicates.
    for (int i = 0; i < 3; ++i) AddItemToSearchReport(info(), Item(1, "A1"));
    ASSERT_EQ(searchResultCount, 3u);
    const auto* items = reinterpret_cast<const ReportItem*>(searchResultHandle->bytes);
    EXPECT_TRUE(DataEqual(items[2].spec, Item(1, "A1")));
    EXPECT_EQ(items[2].selected, 0);
    // 1,024 visited items later the progress window's third line tells the count.
    StartSearchCount();
    // A zero length byte empties the line, so whatever is read from it below was written during
    // the walk.
    statWindowAuxText[0] = 0;
    AddItemToSearchReport(info(), Item(1, "A1"));
    DiskSpec disk;
    disk.name = "Big";
    for (int i = 0; i < 1100; ++i) disk.items.push_back(File("f" + std::to_string(i)));
    catalog_.AddDisk(disk);
    // Even a root has depth 1, so depth 0 matches nothing. The walk therefore runs past 1,024
    // items without stopping at a hit.
    Filter never(Criterion(kCritDepth, kNumEqual, "0"));
    ResolveFilter(never);
    DoSearchAllVolumes(info(), {}, never);
    const unsigned char* line = statWindowAuxText;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line + 1), line[0]), "4 items found");
}

TEST_F(SearchWalk, MemoryRunningOutStopsTheSearchAndKeepsTheHit) {
    std::vector<int16_t> alerts;
    // Answers each alert with button 1 and notes its number, which lets the test check that number
    // 19 came up exactly once.
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        alerts.push_back(r.number);
        return 1;
    });
    longOperationAborted = false;
    {
        MemoryBudgetGuard budget;
        budget.StartWithBudget(40000, false);
        AddItemToSearchReport(info(), Item(1, "A1"));
    }
    EXPECT_EQ(alerts, std::vector<int16_t>{19});
    // Running out is signalled through this global flag, while the item whose adding set it off
    // still counts as a hit.
    EXPECT_TRUE(longOperationAborted);
    EXPECT_EQ(searchResultCount, 1u);
    // Cleared again because the flag is global and would otherwise still read as an abort in later
    // tests.
    longOperationAborted = false;
}

}  // namespace
