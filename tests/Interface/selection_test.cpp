/*
 * Exercises the linked list of selected entries that a CatalogWindowInfo keeps, the lookup of an
 * entry by its spec, and the running totals of selected items and bytes. The first tests link
 * hand-made entries into a bare info, so only order, links and lookup are at work. The
 * SelectionOps tests select and deselect real items of a catalog built in memory, where the entry,
 * the kFDSelected flag in the item's record and the totals have to change together. The last
 * fixture cuts the memory budget and lets DoSelectAll run into it.
 */
#include "Sources/Interface/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListLines.h"

using namespace qvtest;

namespace {
// Collects the lines from head to tail and checks each back link on the way, so a comparison made
// through it also proves that prev mirrors next. The null links at the two ends are left to the
// tests.
std::vector<int32_t> Lines(const CatalogWindowInfo& info) {
    std::vector<int32_t> lines;
    for (const SelectionEntry* e = info.selectionHead; e; e = e->next) {
        lines.push_back(e->line);
        if (e->next) {
            EXPECT_EQ(e->next->prev, e);
        }
    }
    return lines;
}
}  // namespace

TEST(SelectionList, InsertsKeepLinesAscendingAndReorderPutsRenumberedEntriesRight) {
    CatalogWindowInfo info;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    // The order makes every kind of insert happen: 5 into an empty list, 9 after the tail, 2
    // before the head, 7 between 5 and 9.
    for (int32_t line : {5, 9, 2, 7, 1, 12}) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->line = line;
        entries.back()->spec.offset = uint32_t(220 + 84 * line);
        InsertSelectionIntoList(&info, entries.back().get());
    }
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{1, 2, 5, 7, 9, 12}));
    EXPECT_EQ(info.selectionHead->line, 1);
    EXPECT_EQ(info.selectionTail->line, 12);
    EXPECT_EQ(info.selectionEntries, 6u);

    // Renumbering leaves the order alone until the list is reordered.
    ResortASelection(&info, {nullptr, uint32_t(220 + 84 * 12)}, 0);
    ResortASelection(&info, {nullptr, uint32_t(220 + 84 * 1)}, 30);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{30, 2, 5, 7, 9, 0}));
    ReorderSelectionList(&info);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{0, 2, 5, 7, 9, 30}));
    // Head and tail have traded places, so the new tail had a successor before and the new head a
    // predecessor; both links must be gone.
    EXPECT_EQ(info.selectionTail->next, nullptr);
    EXPECT_EQ(info.selectionHead->prev, nullptr);
}

TEST(SelectionList, ReorderIsStableForEqualLines) {
    CatalogWindowInfo info;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    for (int32_t line : {4, 1, 4, 0}) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->line = line;
        InsertSelectionIntoList(&info, entries.back().get());
    }
    // Stale lines: both entries of line 4 become 2, in their list order.
    SelectionEntry* first4 = info.selectionTail->prev;
    // The list reads 0, 1, 4, 4 here, so the last two entries are the equal ones. They are held by
    // pointer because their line numbers cannot tell them apart.
    SelectionEntry* second4 = info.selectionTail;
    first4->line = second4->line = 2;
    info.selectionHead->line = 9;
    // The list now reads 9, 1, 2, 2: the head has to travel past both equal entries without
    // changing their order.
    ReorderSelectionList(&info);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{1, 2, 2, 9}));
    EXPECT_EQ(info.selectionHead->next, first4);
    EXPECT_EQ(info.selectionTail->prev, second4);
}

TEST(SelectionList, TheIndexFindsEveryEntryThroughGrowthAndRemovalAndARangeLinksInOrder) {
    CatalogWindowInfo info;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    // Only the offset tells these specs apart. Line -5 gives -200, which wraps to a large unsigned
    // value that no other line has.
    auto spec = [](int32_t line) { return DataPtr{nullptr, uint32_t(220 + 84 * line)}; };
    auto add = [&](int32_t line) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->line = line;
        entries.back()->spec = spec(line);
        InsertSelectionIntoList(&info, entries.back().get());
    };
    // Out of order, past several doublings of the index.
    std::vector<int32_t> lines;
    for (int32_t k = 0; k < 500; ++k) lines.push_back(k * 3);
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    for (int32_t line : lines) add(line);
    // A range filled in order between two selected lines goes in next to the entry before.
    for (int32_t line = 301; line < 303; ++line) add(line);
    for (int32_t line : {-5, 2000}) add(line);  // a new head and a new tail
    EXPECT_EQ(info.selectionEntries, 504u);
    const std::vector<int32_t> order = Lines(info);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.front(), -5);
    EXPECT_EQ(order.back(), 2000);
    EXPECT_EQ(*(std::find(order.begin(), order.end(), 300) + 1), 301);
    EXPECT_EQ(*(std::find(order.begin(), order.end(), 301) + 2), 303);

    for (int32_t k = 0; k < 500; k += 2) UnlinkSelectionEntry(&info, FindSelection(&info, spec(k * 3)));
    EXPECT_EQ(info.selectionEntries, 254u);
    // Looks up both halves, since a removal must neither leave its own entry findable nor hide one
    // that stays.
    for (int32_t k = 0; k < 500; ++k) {
        const SelectionEntry* found = FindSelection(&info, spec(k * 3));
        if (k % 2 == 0) {
            EXPECT_EQ(found, nullptr) << k;
        } else {
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(found->line, k * 3);
        }
    }
    // Renumbering reaches the entry through the index.
    ResortASelection(&info, spec(3), 7777);
    // The entry is still found under spec(3) although its line is now 7777: the lookup goes by
    // spec, not by line.
    EXPECT_EQ(FindSelection(&info, spec(3))->line, 7777);
    DisposeSelectionList(&info);
    for (auto& e : entries) e.release();  // the list disposed of them
    EXPECT_EQ(info.selectionHead, nullptr);
    EXPECT_EQ(FindSelection(&info, spec(9)), nullptr);
    EXPECT_EQ(info.selectionEntries, 0u);
}

namespace {

// A disk of 1,000,000 bytes with 400,000 free, holding folder F {a, b}, c and the hidden h.
class SelectionOps : public ::testing::Test {
protected:
    void SetUp() override {
        DiskSpec d;
        d.name = "Disk";
        // Capacity less free space is 600,000, far from the 67 bytes the four files add up to, so
        // a disk counted by its files would show.
        d.capacity = 1'000'000;
        d.freeBytes = 400'000;
        ItemSpec hidden = File("h", 7);
        hidden.flags = kFDHidden;
        d.items = {Folder("F", {File("a", 10), File("b", 20)}), File("c", 30), hidden};
        v = b.AddDisk(d);
    }
    // Runs after a failed ASSERT too, while the catalog the entries point into still exists.
    void TearDown() override { ClearSelectionList(c(), nullptr, false); }
    CatalogWindowInfo* c() { return b.info(); }
    // An empty path stands for the disk itself, whose record lies at kRootOffset.
    DataPtr Item(const std::string& path) { return path.empty() ? DataPtr{v, kRootOffset} : FindItem(c(), v, path); }
    // Reads the record anew on each call, so AddASelection sees the flag as the catalog holds it
    // at that moment. Null comes back when the item was selected already, whether it is then kept
    // or deselected.
    SelectionEntry* Select(const std::string& path, int32_t line, bool extend, uint8_t swept = 0) {
        const DataPtr p = Item(path);
        return AddASelection(c(), nullptr, p, ReadRecord(c(), p), line, extend, swept, false);
    }
    // Asks the catalog's record and not the list, so a test notices when only one of the two has
    // changed.
    bool Flagged(const std::string& path) { return (ReadRecord(c(), Item(path)).flags & kFDSelected) != 0; }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const SelectionEntry* e = c()->selectionHead; e; e = e->next) names.push_back(ItemName(c(), e->spec));
        return names;
    }

    CatalogBuilder b;
    VolumeHandle v = nullptr;
};

}  // namespace

TEST_F(SelectionOps, SelectingASelectedItemKeepsTheSelectionAndWithExtendDeselectsOnlyIt) {
    ASSERT_NE(Select("c", 4, false), nullptr);
    ASSERT_NE(Select("F/a", 2, true), nullptr);
    EXPECT_EQ(Select("c", 4, false), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
    // A copy of the record that missed the flag still finds the item selected.
    FileDirInfo stale = ReadRecord(c(), Item("c"));
    stale.flags &= uint16_t(~kFDSelected);
    // Only the local copy lost the flag. Going by it alone would treat c as newly selected and
    // return an entry.
    EXPECT_EQ(AddASelection(c(), nullptr, Item("c"), stale, 4, false, 0, false), nullptr);
    EXPECT_EQ(c()->selectionEntries, 2u);

    EXPECT_EQ(Select("c", 4, true), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(Flagged("c"));
    EXPECT_TRUE(Flagged("F/a"));
    // The 30 bytes of c have left the total, and the 10 of a remain.
    EXPECT_EQ(c()->selectedItems, 1u);
    EXPECT_EQ(c()->selectedBytes, 10u);
}

TEST_F(SelectionOps, OnlySweptTakesBackWhatASweepOrSelectAllAdded) {
    Select("c", 4, true, 0);
    Select("F/a", 2, true, 1);
    // Both calls ask for swept entries only: c was added with 0 and stays, F/a with 1 and goes.
    RemoveSelectionFromList(c(), nullptr, Item("c"), true, false);
    RemoveSelectionFromList(c(), nullptr, Item("F/a"), true, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));
    EXPECT_FALSE(Flagged("F/a"));
    RemoveSelectionFromList(c(), nullptr, Item("F/b"), false, false);  // not selected: nothing changes
    EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));
    RemoveSelectionFromList(c(), nullptr, Item("c"), false, false);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(c()->selectedBytes, 0u);
}

TEST_F(SelectionOps, TotalsCountRootsByUsedSpaceAndHiddenItemsApart) {
    struct Case {
        const char* path;
        uint32_t items, hidden;
        uint64_t bytes;
    };
    // A hidden item counts as an item and again as a hidden one. A folder is one item but brings
    // the bytes of its files, 10 + 20 for F.
    const Case cases[] = {
        {"", 0, 0, 600'000},  // the disk: capacity less free space, no item
        {"h", 1, 1, 7},
        {"F", 1, 0, 30},
    };
    for (const Case& k : cases) {
        Select(k.path, 0, false);
        EXPECT_EQ(c()->selectedItems, k.items) << k.path;
        EXPECT_EQ(c()->selectedHidden, k.hidden) << k.path;
        EXPECT_EQ(c()->selectedBytes, k.bytes) << k.path;
        Select(k.path, 0, true);  // deselected: the same amounts go
        EXPECT_EQ(c()->selectedItems, 0u) << k.path;
        EXPECT_EQ(c()->selectedHidden, 0u) << k.path;
        EXPECT_EQ(c()->selectedBytes, 0u) << k.path;
    }
    // Selects a disk and a hidden item together, so one clear has to take back both sorts of
    // amounts and both flags.
    Select("", 0, true);
    Select("h", 5, true);
    ClearSelectionList(c(), nullptr, false);
    EXPECT_EQ(c()->selectedItems + c()->selectedHidden + c()->selectedBytes, 0u);
    EXPECT_FALSE(Flagged(""));
    EXPECT_FALSE(Flagged("h"));
    EXPECT_EQ(FindSelection(c(), Item("h")), nullptr);
}

TEST_F(SelectionOps, AFolderAndOneOfItsFilesCountTheSubtreeOnce) {
    Select("F", 1, true);
    Select("F/a", 2, true);
    EXPECT_TRUE(SIsAncestorSelected(c(), Item("F/a")));
    // Only what lies above an item counts: F is selected itself, yet has no selected ancestor.
    EXPECT_FALSE(SIsAncestorSelected(c(), Item("F")));
    EXPECT_FALSE(SIsAncestorSelected(c(), Item("")));
    EXPECT_EQ(SCountItemsWithinSelection(c()), 3);  // F, a and b
    Select("c", 4, true);
    EXPECT_EQ(SCountItemsWithinSelection(c()), 4);
    Select("", 0, true);  // the disk covers everything on it
    EXPECT_TRUE(SIsAncestorSelected(c(), Item("c")));
    // The disk's descendantCount already covers F, a and c, so their own entries add nothing; the
    // 1 is the disk itself.
    EXPECT_EQ(SCountItemsWithinSelection(c()), 1 + int32_t(ReadRecord(c(), Item("")).descendantCount));
}

TEST_F(SelectionOps, CountingBeepsOnceForEachEntryWhoseItemLostItsFlag) {
    Select("F/a", 2, true);
    Select("c", 4, true);
    Select("h", 5, true);
    // Clears the flag in the record but leaves the entry in the list. All 3 entries are still
    // counted, with a beep for c and one for h.
    SetItemFlags(c(), Item("c"), 0, kFDSelected);
    SetItemFlags(c(), Item("h"), 0, kFDSelected);
    const uint32_t beeps = SWBeepCount();
    EXPECT_EQ(CountSelections(c()), 3);
    EXPECT_EQ(SWBeepCount(), beeps + 2);
}

namespace {

// Six disks listed at All Disks, and no memory reserve to shrink: the
// budget alone decides whether an entry can be had.
class SelectAllMemory : public ::testing::Test {
protected:
    void SetUp() override {
        savedMain = mainBuffer;
        savedEmergency = emergencyBuffer;
        // These are globals shared with other tests, so TearDown has to put them back.
        mainBuffer = emergencyBuffer = nullptr;
        for (int i = 0; i < 6; ++i) {
            DiskSpec d;
            d.name = "Disk " + std::to_string(i);
            d.serial = uint32_t(i + 1);
            d.capacity = 1000;
            d.freeBytes = 100;
            b.AddDisk(d);
        }
        b.info()->lineCount = 6;
        // Notes the number of each alert and answers it with 1. The lambda holds this fixture, so
        // TearDown must remove it.
        SetAlertAnswerer([this](const AlertRequest& r) {
            alerts.push_back(r.number);
            return int16_t(1);
        });
        // Free memory plus memory in use gives the whole budget, which is restored later.
        budget = tb::FreeMem() + tb::MemoryInUse();
    }
    void TearDown() override {
        mainBuffer = savedMain;
        emergencyBuffer = savedEmergency;
        tb::SetMemoryBudget(budget);
        SetAlertAnswerer(nullptr);
        ClearSelectionList(b.info(), nullptr, false);
    }
    std::vector<int32_t> Selected() { return Lines(*b.info()); }

    CatalogBuilder b;
    std::vector<int16_t> alerts;
    int64_t budget = 0;
    tb::Handle savedMain = nullptr, savedEmergency = nullptr;
};

}  // namespace

TEST_F(SelectAllMemory, SelectAllStopsAtTheFirstEntryMemoryCannotGiveAndAlertsOnce) {
    CatalogWindowInfo* c = b.info();
    // What an entry takes from the memory budget, and gives back.
    const int64_t before = tb::MemoryInUse();
    DataPtr first{c->volumeListHead, kRootOffset};
    AddASelection(c, nullptr, first, ReadRecord(c, first), 0, false, 0, false);
    // The cost of an entry is measured, not assumed, and the clear below has to give all of it
    // back.
    const int64_t perEntry = tb::MemoryInUse() - before;
    ASSERT_GT(perEntry, 0);
    ClearSelectionList(c, nullptr, false);
    EXPECT_EQ(tb::MemoryInUse(), before);

    // Room for exactly three entries: disks 0 to 2 are selected and the fourth fails.
    tb::SetMemoryBudget(tb::MemoryInUse() + 3 * perEntry);
    DoSelectAll(c, nullptr);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(alerts, (std::vector<int16_t>{19}));
    EXPECT_EQ(c->selectionEntries, 3u);
    // Each disk adds 1000 - 100 = 900 bytes.
    EXPECT_EQ(c->selectedBytes, 3u * 900u);
    int line = 0;
    // The disk whose entry could not be had must not keep a flag, so just the first three carry
    // one.
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume, ++line)
        EXPECT_EQ((ReadRecord(c, {v, kRootOffset}).flags & kFDSelected) != 0, line < 3) << line;
    // Still no memory: the same stop, without another alert.
    DoSelectAll(c, nullptr);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(alerts.size(), 1u);

    tb::SetMemoryBudget(budget);
    DoSelectAll(c, nullptr);
    // The run keeps the three entries it finds and adds the missing three.
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(alerts.size(), 1u);
}
