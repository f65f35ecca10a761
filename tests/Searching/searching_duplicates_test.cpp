// Find Duplicates: which items pair under the chosen properties, the runs
// listed once each, the precomputed keys against the plain chain, and the
// command's scopes, alerts and stops in a catalog window.
#include "Sources/Searching/searching_duplicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Sources/Searching/searchTests.h"
#include "Toolbox/Text.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ProgressClock.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Checks duplicate finding in layers, from the compare chain up to the menu command. An option
// word is turned into an ordered chain, candidates are added to a DupKeys built on that chain, and
// SortAndMatch leaves the paired rows in the global search results. Those results belong to
// whoever ran the match until a report takes them over, so the direct tests copy the rows out and
// dispose of them before the next run. The window tests run the same path through
// RunDuplicateSearch and the dialog, and judge it by the report, the alerts and the freed globals.
constexpr uint32_t kDefaultDupFlags = 0x899C0000;

uint32_t Options(std::initializer_list<int16_t> options) {
    uint32_t flags = 0;
    for (int16_t o : options) flags |= CriteriaOptionBit(o);
    return flags;
}

// The option word for one test.
class DupFlags {
public:
    // The old word is saved before the new one is set, so the global goes back to its former value
    // when the object goes out of scope, even when an assertion leaves the test early.
    explicit DupFlags(uint32_t flags) : saved_(gDupFileFlags) { gDupFileFlags = flags; }
    ~DupFlags() { gDupFileFlags = saved_; }

private:
    uint32_t saved_;
};

std::vector<DataPtr> ResultRefs() {
    std::vector<DataPtr> refs;
    // Without a handle the item pointer is null, which works only because the count is 0 then and
    // the loop reads nothing.
    const auto* items = reinterpret_cast<const ReportItem*>(searchResultHandle ? searchResultHandle->bytes : nullptr);
    for (uint32_t i = 0; i < searchResultCount; ++i) refs.push_back(items[i].spec);
    return refs;
}

// Every item but the disk roots, in storage order.
std::vector<DataPtr> Items(CatalogWindowInfo* c) {
    std::vector<DataPtr> refs;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
        for (uint32_t i = 1; i < VolumeRecordCount(v); ++i) refs.push_back({v, kRootOffset + i * kRecordSize});
    return refs;
}

// The rows the precomputed keys give over the candidates.
std::vector<DataPtr> KeyRows(CatalogWindowInfo* c, const std::vector<DataPtr>& candidates, const DupCompareList& list) {
    // The keys keep to one chain for their whole life, so each option word needs a new object.
    DupKeys keys(list);
    for (const DataPtr& ref : candidates) {
        FileDirInfo record;
        GetFileData(ref, record, c->scratchRefNum);
        EXPECT_TRUE(keys.Add(c, ref, record));
    }
    EXPECT_TRUE(keys.SortAndMatch(c));
    // The references are copied out before the global results are disposed; the next run then
    // starts without old rows.
    std::vector<DataPtr> rows = ResultRefs();
    DisposeSearchResults();
    return rows;
}

// The same as names.
std::vector<std::string> DuplicateNames(CatalogWindowInfo* c, const std::vector<DataPtr>& candidates, uint32_t flags) {
    std::vector<std::string> names;
    for (const DataPtr& ref : KeyRows(c, candidates, DFSetUpSortList(flags))) names.push_back(ItemNameUTF8(c, ref));
    return names;
}

ItemSpec Made(ItemSpec spec, uint32_t created) {
    spec.created = created;
    return spec;
}

TEST(DuplicateChain, BuiltFromTheHighestChosenOptionDown) {
    // Option n sits at bit 36 - n. The default word has bits 31, 27, 24, 23, 20, 19 and 18 set,
    // which gives options 5, 9, 12, 13, 16, 17 and 18. The added 0xFF sets bits that belong to no
    // option and must change nothing.
    const DupCompareList list = DFSetUpSortList(kDefaultDupFlags | 0xFF);
    std::vector<int16_t> options;
    for (const DupCompareElm& e : list) options.push_back(e.option);
    EXPECT_EQ(options, (std::vector<int16_t>{18, 17, 16, 13, 12, 9, 5}));
    // The name, option 5, ends the chain, so it decides only between items that every other chosen
    // property found equal.
    EXPECT_EQ(list.back().proc, DFNameComp);
    // Options past 24 (bits 11 to 8) add nothing.
    EXPECT_TRUE(DFSetUpSortList(0x00000F00).empty());
}

TEST(DuplicateNames, EqualOnlyWhenEqualButForCaseAndDigitRunsSortByValue) {
    // Digit runs compare by value: "File 9" comes before "File 10", although the character 9 sorts
    // after 1. Runs of equal value are still told apart, the one with more leading zeros first, so
    // "a007" comes before "a7" and the two do not count as duplicates.
    struct Case {
        const char* a;
        const char* b;
        int order;  // of a against b
    } cases[] = {
        {"Caf\xc3\xa9", "CAF\xc3\x89", 0},  {"Read Me", "read me", 0},  {"File 01", "File 1", -1},
        {"File 9", "File 10", -1},          {"File 10", "File 9", 1},   {"x2y", "x10y", -1},
        {"a007", "a7", -1},                 {"abc", "abd", -1},        {"ab", "abc", -1},
        {"file", "FILE 1", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.a) + " / " + k.b);
        std::string fa, fb;
        // The comparison gets texts that are already case-folded; the folding is what makes the
        // two spellings of Café equal, and it covers accented letters too.
        tb::CaseFoldUTF8(k.a, fa);
        tb::CaseFoldUTF8(k.b, fb);
        EXPECT_EQ(DupCompareTexts(kOptionName, fa, fb), k.order);
        // Swapping the sides must flip the sign exactly, since a sort over an inconsistent order
        // could separate equal items.
        EXPECT_EQ(DupCompareTexts(kOptionName, fb, fa), -k.order);
    }
}

TEST(DuplicateRuns, EachRunListedOnceAndOnlyEqualItemsPair) {
    struct Case {
        const char* what;
        std::vector<ItemSpec> items;
        // Counts listed items, not runs: three "a" and two "b" give 5, and the single "c" adds
        // nothing.
        size_t rows;
    };
    const Case cases[] = {
        {"four equal files", {File("a"), File("a"), File("a"), File("a")}, 4},
        {"runs of three and two", {File("a"), File("b"), File("a"), File("b"), File("a"), File("c")}, 5},
        {"case only", {File("Caf\x8e"), File("CAF\x83")}, 2},
        {"leading zero", {File("File 01"), File("File 1")}, 0},
        {"a folder and a file", {Folder("same"), File("same")}, 0},
        {"another day", {Made(File("a"), 10), Made(File("a"), 11)}, 0},
        {"two empty folders", {Folder("f"), Folder("F")}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CatalogBuilder b;
        // Each item in a folder of its own, as copies on a disk lie.
        std::vector<ItemSpec> folders;
        // The holders get numbered names so that no two of them are equal.
        for (size_t i = 0; i < k.items.size(); ++i) folders.push_back(Folder("holder " + std::to_string(i), {k.items[i]}));
        b.AddDisk(Disk("Disk", 1, folders));
        std::vector<DataPtr> candidates;
        // Keeps items whose name does not begin with "holder", so the row count speaks only of the
        // items in the case.
        for (const DataPtr& ref : Items(b.info()))
            if (ItemName(b.info(), ref).rfind("holder", 0) != 0) candidates.push_back(ref);
        EXPECT_EQ(DuplicateNames(b.info(), candidates, kDefaultDupFlags).size(), k.rows);
    }
}

TEST(DuplicateRuns, ScanDateLabelDateAndFreeSpaceAloneMakeOneRun) {
    CatalogBuilder b;
    b.AddDisk(Disk("Disk", 1, {File("a", 1), File("b", 2), Folder("c")}));
    const std::vector<DataPtr> items = Items(b.info());
    // None of these three options tells two of the items apart, so files of different size and a
    // folder all fall into one run of 3.
    EXPECT_EQ(DuplicateNames(b.info(), items, Options({kOptionScanDate, kOptionLabelDate, kOptionFreeSpace})).size(),
              items.size());
}

TEST(DuplicateRuns, NotesCommentsAndVersionsCompare) {
    CatalogBuilder b;
    // The item d keeps no note and no version. It has no partner in that, and must not be taken
    // for equal to an item that has one.
    ItemSpec a = File("a"), bb = File("b"), c = File("c"), d = File("d");
    a.note = "Backup";
    bb.note = "BACKUP";
    c.note = "other";
    a.version = bb.version = 0x01008000;
    c.version = 0x02008000;
    b.AddDisk(Disk("Disk", 1, {a, bb, c, d}));
    const std::vector<DataPtr> items = Items(b.info());
    EXPECT_EQ(DuplicateNames(b.info(), items, Options({kOptionItemNote})), (std::vector<std::string>{"a", "b"}))
        << "notes equal but for case";
    std::vector<std::string> byVersion = DuplicateNames(b.info(), items, Options({kOptionVersion}));
    // Only which items pair is tested for versions, not their order, so the names are sorted
    // first.
    std::sort(byVersion.begin(), byVersion.end());
    EXPECT_EQ(byVersion, (std::vector<std::string>{"a", "b"}));
}

// A random catalog of few distinct names, sizes and days, so that runs are
// many; the precomputed keys must give the plain chain's rows in its order,
// and those rows must be exactly the items that have an equal partner.
TEST(DuplicateRuns, PrecomputedKeysGiveThePlainChainsRowsAndOrder) {
    // The fixed seed gives the same catalog each time the test runs, so a failing round can be
    // repeated.
    std::mt19937 random(20261219);
    const char* names[] = {"a", "A", "File 1", "File 01", "file 1", "x9", "x10", "Caf\x8e", "CAF\x83"};
    const char* notes[] = {"", "n", "N", "m"};
    const int16_t optionPool[] = {kOptionName,     kOptionSize,    kOptionKind,      kOptionLabel,
                                  kOptionCreated,  kOptionModified, kOptionDepth,    kOptionType,
                                  kOptionCreator,  kOptionLocked,   kOptionVisible,  kOptionClass,
                                  kOptionItemsInFolder, kOptionAllItemsBelow, kOptionItemNote, kOptionVersion,
                                  kOptionComment};
    // A lambda cannot name itself, so it is passed along as an argument to recurse. Folders arise
    // only at depths 0 and 1, about one item in five, with up to three children each, which bounds
    // the nesting.
    auto randomItem = [&](int depth, auto& self) -> ItemSpec {
        ItemSpec item = (depth < 2 && random() % 5 == 0) ? Folder(names[random() % 9]) : File(names[random() % 9], random() % 3);
        if (item.folder)
            for (int n = int(random() % 4); n > 0; --n) item.children.push_back(self(depth + 1, self));
        // Each property takes only a few values; with wide ranges hardly any items would agree on
        // several options at once.
        item.created = random() % 2;
        item.type = random() % 2 ? tb::FourCC("TEXT") : tb::FourCC("PDF ");
        item.flags = uint16_t((random() % 4 == 0 ? kFDLocked : 0) | ((random() % 3) << 7));
        item.note = notes[random() % 4];
        item.comment = notes[random() % 4];
        item.version = random() % 3 == 0 ? 0 : 0x01000000u * (1 + random() % 2);
        return item;
    };
    CatalogBuilder b;
    // Two disks are built from the same pool, so runs also reach across disks.
    for (int disk = 0; disk < 2; ++disk) {
        std::vector<ItemSpec> items;
        for (int i = 0; i < 100; ++i) items.push_back(randomItem(0, randomItem));
        b.AddDisk(Disk("Disk", uint32_t(disk + 1), items));
    }
    CatalogWindowInfo* c = b.info();
    const std::vector<DataPtr> candidates = Items(c);
    for (int round = 0; round < 12; ++round) {
        // Round 0 uses the default word. The later rounds switch each option on with a chance of
        // one in three, so chains of many lengths and mixtures are tried.
        uint32_t flags = round == 0 ? kDefaultDupFlags : 0;
        for (int16_t o : optionPool)
            if (round > 0 && random() % 3 == 0) flags |= CriteriaOptionBit(o);
        // A failure then prints the option word, which is enough to rebuild the chain that went
        // wrong.
        SCOPED_TRACE(flags);
        const DupCompareList list = DFSetUpSortList(flags);

        const std::vector<DataPtr> fast = KeyRows(c, candidates, list);

        // DFSortBuffer works in place, so it gets a copy and the candidates keep their storage
        // order for the other checks.
        std::vector<DataPtr> plainKeys = candidates;
        // The upper bound is the index of the last element, not the count.
        ASSERT_TRUE(DFSortBuffer(c, plainKeys.data(), 0, int64_t(plainKeys.size()) - 1, list));
        ASSERT_TRUE(DFFindMatches(c, plainKeys.data(), uint32_t(plainKeys.size()), list));
        // Both ways publish their rows in the same globals. KeyRows has already disposed of its
        // own, so these are the plain chain's alone.
        const std::vector<DataPtr> plain = ResultRefs();
        DisposeSearchResults();

        ASSERT_EQ(fast.size(), plain.size());
        // Compares position by position, so even items that are equal under the chain must come
        // out in the same order from both sorts.
        for (size_t i = 0; i < fast.size(); ++i) EXPECT_TRUE(DataEqual(fast[i], plain[i])) << i;

        // The rows are the items with an equal partner, each once.
        auto equal = [&](const DataPtr& x, const DataPtr& y) {
            FileDirInfo rx, ry;
            GetFileData(x, rx, c->scratchRefNum);
            GetFileData(y, ry, c->scratchRefNum);
            return DFEvalList(c, list, rx, ry, x, y) == 0;
        };
        size_t expected = 0;
        // A plain comparison of all pairs, independent of any sorting. The break counts an item
        // once however many partners it has, so a run of three adds 3 and not 6.
        for (size_t i = 0; i < candidates.size(); ++i)
            for (size_t j = 0; j < candidates.size(); ++j)
                if (i != j && equal(candidates[i], candidates[j])) {
                    ++expected;
                    break;
                }
        EXPECT_EQ(fast.size(), expected);
        // Runs lie together: a row equals its neighbour before or after.
        for (size_t i = 0; i < fast.size(); ++i)
            EXPECT_TRUE((i > 0 && equal(fast[i - 1], fast[i])) || (i + 1 < fast.size() && equal(fast[i], fast[i + 1])));
    }
}

TEST(DuplicateKeys, AppendsPastTheRoomReservedAndAGrowthFailureIsReported) {
    CatalogBuilder b;
    std::vector<ItemSpec> files;
    // The numbers repeat after 1000, so each name occurs three times and all 3000 files belong in
    // the result.
    for (int i = 0; i < 3000; ++i) files.push_back(File("f" + std::to_string(i % 1000)));
    b.AddDisk(Disk("Disk", 1, files));
    const std::vector<DataPtr> items = Items(b.info());
    const DupCompareList list = DFSetUpSortList(kDefaultDupFlags);
    {
        DupKeys keys(list);
        // Room for 10 keys is far too little for 3000, so adding them has to grow the storage
        // while keeping what is already there.
        ASSERT_TRUE(keys.Reserve(10));
        for (const DataPtr& ref : items) {
            FileDirInfo record;
            GetFileData(ref, record, b.info()->scratchRefNum);
            ASSERT_TRUE(keys.Add(b.info(), ref, record));
        }
        EXPECT_EQ(keys.count(), 3000u);
        ASSERT_TRUE(keys.SortAndMatch(b.info()));
        EXPECT_EQ(searchResultCount, 3000u);
        DisposeSearchResults();
    }
    // A second set without reserved room, so that its growth has to ask for memory under the
    // budget below.
    DupKeys keys(list);
    MemoryBudgetGuard budget;
    // The catalog and the references already exist, so the limit meets mainly the growing keys. At
    // 64 KB, 3000 keys would fit only at less than 22 bytes each.
    budget.StartWithBudget(64 * 1024, false);
    bool refused = false;
    for (const DataPtr& ref : items) {
        FileDirInfo record;
        GetFileData(ref, record, b.info()->scratchRefNum);
        // Add must report the refusal by returning false; the loop stops there because the set is
        // incomplete from then on.
        if (!keys.Add(b.info(), ref, record)) {
            refused = true;
            break;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_LT(keys.count(), 3000u);
}

// ---------------------------------------------------------------------------
// The command in a catalog window

class FindDuplicates : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        // Starting the application read the preferences file: the options under test come after it.
        gDupFileFlags = kDefaultDupFlags;
        // Every alert is answered with 1 and its number kept, so a test can check both which
        // alerts came and that none did.
        SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
            alerts.push_back(r.number);
            return 1;
        });
    }
    void TearDown() override {
        // The answerer points into this fixture, so it goes before the rest is taken down.
        SetAlertAnswerer(nullptr);
        // A failed test may leave rows behind; they refer to the catalog, so they are freed before
        // the base class tears down the windows.
        DisposeSearchResults();
        ReportWindowTest::TearDown();
    }
    static WindowRef FrontReport() {
        for (WindowRef w : ListedWindows())
            if (ReportRecordOf(w)) return w;
        return nullptr;
    }
    // The widest choice: search everywhere, take all hits and list them. Tests narrow it by
    // setting further fields.
    static SearchChoices ListAllDisks() {
        SearchChoices choices;
        choices.allDisks = choices.findAll = choices.list = true;
        return choices;
    }
    std::vector<int16_t> alerts;
    // Built before SetUp and destroyed after TearDown, so the word that was in force before the
    // test returns even though SetUp writes the global directly.
    DupFlags flags{kDefaultDupFlags};
};

TEST_F(FindDuplicates, CopiesInTwoFoldersAreListedInTheSearchReport) {
    WindowRef w = OpenDisks({Disk("Work", 1, {Folder("A", {File("report", 3)}), Folder("B", {File("report", 3)}),
                                              File("other", 1)})});
    // No pre-filter is used. "other" has no partner and the folders A and B differ in name, so
    // only the two reports are left.
    EXPECT_TRUE(RunDuplicateSearch(Catalog(w), w, false, nullptr, ListAllDisks()));
    WindowRef report = FrontReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(RowNames(report), (std::vector<std::string>{"report", "report"}));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(searchResultHandle, nullptr) << "the report owns the rows";
}

TEST_F(FindDuplicates, ADamagedItemCountOnlyMisleadsTheFirstRoom) {
    WindowRef w = OpenDisks({Disk("Work", 1, {Folder("A", {File("report", 3)}), Folder("B", {File("report", 3)})})});
    CatalogWindowInfo* c = Catalog(w);
    const DataPtr root{c->volumeListHead, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, c->scratchRefNum);
    // The root now claims almost 4.3 billion items below it. The count may serve as a hint for the
    // first reservation, but must be held to what the disk can really contain.
    record.descendantCount = 0xFFFFFFF0u;
    PutFileData(root, record, c->scratchRefNum);
    EXPECT_TRUE(RunDuplicateSearch(c, w, false, nullptr, ListAllDisks()));
    EXPECT_TRUE(alerts.empty()) << "no memory is asked for items the disk does not have";
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"report", "report"}));
}

TEST_F(FindDuplicates, DiskRootsAreCandidatesOnlyWithoutThePrefilter) {
    WindowRef w = OpenDisks({Disk("Same", 1, {File("x", 1)}), Disk("Same", 2, {File("y", 2)})});
    // The files have different names and sizes, so the two roots are the only possible pair.
    EXPECT_TRUE(RunDuplicateSearch(Catalog(w), w, false, nullptr, ListAllDisks()));
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"Same", "Same"}));
    // A filter every item passes: the roots are not looked at.
    Filter any(Criterion(kCritName, kTextNotContains, "zzz"));
    // The filter is resolved before it is handed to the search, which works with the resolved
    // tests.
    ResolveFilter(any);
    EXPECT_FALSE(RunDuplicateSearch(Catalog(w), w, true, any, ListAllDisks()));
    // The report of the first run is gone as well, so a run that finds nothing leaves no old
    // result on view.
    EXPECT_EQ(FrontReport(), nullptr);
    // Alert 23 is the verdict that there are no duplicates.
    EXPECT_EQ(alerts, std::vector<int16_t>{23});
}

TEST_F(FindDuplicates, ThePrefilterChoosesTheCandidates) {
    WindowRef w = OpenDisks({Disk("Work", 1, {Folder("A", {File("log", 1), File("data", 2)}),
                                              Folder("B", {File("log", 1), File("data", 2)})})});
    // The "data" files are a pair too, so two rows in place of four show that the filter acted
    // before the pairing.
    Filter logs(Criterion(kCritName, kTextIs, "log"));
    ResolveFilter(logs);
    EXPECT_TRUE(RunDuplicateSearch(Catalog(w), w, true, logs, ListAllDisks()));
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"log", "log"}));
}

// The candidates each scope collects, without and with a pre-filter every
// item passes: hidden items and those in closed folders count; a selected
// folder's subtree is walked once however much of it is selected too; disk
// roots only without the pre-filter.
TEST_F(FindDuplicates, EachScopeCollectsItsCandidatesOnce) {
    ItemSpec hidden = File("hidden", 1);
    hidden.flags = kFDHidden;
    WindowRef w = OpenDisks({Disk("One", 1, {Folder("A", {File("a1", 1), Folder("A2", {File("a3", 1)}), hidden}),
                                             File("b", 1)}),
                             Disk("Two", 2, {File("c", 1)})});
    CatalogWindowInfo* c = Catalog(w);
    Filter any(Criterion(kCritName, kTextNotContains, "zzz"));
    ResolveFilter(any);
    // Each call collects into new keys, so the counts do not add up across scopes. Nothing is
    // sorted or matched here, and so no global results need disposing.
    auto collect = [&](DupScope scope, bool prefilter) {
        const DupCompareList list = DFSetUpSortList(kDefaultDupFlags);
        DupKeys keys(list);
        bool memoryFailed = false;
        EXPECT_TRUE(DFCollectCandidates(c, keys, scope, prefilter, prefilter ? any.get() : nullptr, memoryFailed));
        EXPECT_FALSE(memoryFailed);
        return keys.count();
    };
    // Two roots and seven items.
    EXPECT_EQ(collect(DupScope::kAllDisks, false), 9u);
    EXPECT_EQ(collect(DupScope::kAllDisks, true), 6u) << "no roots, no hidden item";
    auto select = [&](const std::string& path) {
        const DataPtr item = FindItem(c, c->volumeListHead, path);
        FileDirInfo record;
        GetFileData(item, record, c->scratchRefNum);
        // A failed assertion here returns from the lambda only; the test goes on with fewer items
        // selected.
        ASSERT_NE(AddASelection(c, w, item, record, 0, true, 0, false), nullptr);
    };
    select("A");
    // a1 lies inside A, which is selected already. Walking both would count it twice.
    select("A/a1");
    select("b");
    // Only the selected items themselves count here, A, a1 and b, without what lies inside A.
    EXPECT_EQ(collect(DupScope::kSelectionsOnly, false), 3u);
    EXPECT_EQ(collect(DupScope::kWithinSelections, false), 6u) << "A, its four items and b";
    EXPECT_EQ(collect(DupScope::kWithinSelections, true), 5u) << "the hidden item is not searched";
    ClearSelectionList(c, w, false);
    GoDownInHierarchy(c, w, FindItem(c, c->volumeListHead, "A"), 0);
    ASSERT_NE(c->levelStack, nullptr);
    // The open folder is not a candidate itself: inside A lie a1, A2, a3 and the hidden file,
    // which makes 4.
    EXPECT_EQ(collect(DupScope::kCurrentFolder, false), 4u);
    EXPECT_EQ(collect(DupScope::kCurrentFolder, true), 3u);
}

TEST_F(FindDuplicates, SelectionOnlyWithOneItemFindsNoPair) {
    WindowRef w = OpenDisks({Disk("Work", 1, {File("a", 1), File("a", 1)})});
    CatalogWindowInfo* c = Catalog(w);
    // Two equal files exist, but only the one found here gets selected, so its partner must stay
    // out of the search.
    const DataPtr first = FindItem(c, c->volumeListHead, "a");
    FileDirInfo record;
    GetFileData(first, record, c->scratchRefNum);
    ASSERT_NE(AddASelection(c, w, first, record, 0, true, 0, false), nullptr);
    SearchChoices choices = ListAllDisks();
    // allDisks is still set from the shared choices, so this also shows that the selection scope
    // wins over it.
    choices.selectionsOnly = true;
    EXPECT_FALSE(RunDuplicateSearch(c, w, false, nullptr, choices));
    EXPECT_EQ(alerts, std::vector<int16_t>{23});
    EXPECT_EQ(FrontReport(), nullptr);
    EXPECT_EQ(searchResultHandle, nullptr);
}

TEST_F(FindDuplicates, StoppingInTheSortLeavesNoReportAndNoAlert) {
    std::vector<ItemSpec> many;
    // Each of 2000 names occurs three times, so a finished run would have listed all 6000 files;
    // an empty outcome can only come from the stop.
    for (int i = 0; i < 6000; ++i) many.push_back(File("copy " + std::to_string(i % 2000), 1));
    WindowRef w = OpenDisks({Disk("Big", 1, many)});
    {
        ProgressClock clock(true);
        EXPECT_FALSE(RunDuplicateSearch(Catalog(w), w, false, nullptr, ListAllDisks()));
        EXPECT_TRUE(clock.seen().shown);
        EXPECT_TRUE(clock.seen().stopButton);
    }
    EXPECT_EQ(FrontReport(), nullptr);
    // A stopped search has not looked at everything, so it must not claim that there are no
    // duplicates.
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(searchResultHandle, nullptr);
    EXPECT_FALSE(statBoxInUse);
}

TEST_F(FindDuplicates, KeysThatCannotBeHeldAreAlert19AndNoOtherVerdict) {
    std::vector<ItemSpec> many;
    for (int i = 0; i < 2000; ++i) many.push_back(File("copy", 1));
    WindowRef w = OpenDisks({Disk("Big", 1, many)});
    {
        // The guard lives only in this block, so the checks after it run without the memory limit.
        MemoryBudgetGuard budget;
        budget.ExhaustFor(Catalog(w));
        EXPECT_FALSE(RunDuplicateSearch(Catalog(w), w, false, nullptr, ListAllDisks()));
    }
    // The low-memory warnings may come first; no "no duplicates" after.
    ASSERT_FALSE(alerts.empty());
    // The last alert is the one tested, because the number of warnings before it is not fixed.
    EXPECT_EQ(alerts.back(), 19);
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), int16_t(23)), 0);
    EXPECT_EQ(FrontReport(), nullptr);
    EXPECT_EQ(searchResultHandle, nullptr);
}

// ---------------------------------------------------------------------------
// Search > Find Duplicates, with the dialog

class FindDuplicatesCommand : public FindDuplicates {
protected:
    void SetUp() override {
        FindDuplicates::SetUp();
        // Filters that a test saves go to the temporary directory. The optional lets the
        // redirection begin after the base set-up and end before the base tear-down.
        dataHome_.emplace("XDG_DATA_HOME", dir_.path());
        Reset();
    }
    void TearDown() override {
        Reset();
        dataHome_.reset();
        FindDuplicates::TearDown();
    }
    static void Reset() {
        // Goes over the addresses of the slots so that each global itself is nulled.
        // gDupFilterParm is not in the list because it names no slot between runs and so holds
        // nothing to free.
        for (ParmHandle* slot : {&gUntitledFilterParm, &gSavedFilterParm, &gFilterParm}) {
            DisposeFilter(*slot);
            *slot = nullptr;
        }
        // The two commands remember their saved filters separately, parmInUse for Find with Filter
        // and dupParmInUse for Find Duplicates.
        parmInUse[0] = dupParmInUse[0] = 0;
        useDupFilter = 0;
        gDSAllDisks = gDSWithinSelections = gDSSelectionsOnly = 0;
        gDSFindAll = gDSBuildList = 1;
        recentSearchWasSimple = 1;
    }
    static void Run(int16_t menuItem, std::vector<DialogAction> actions) {
        DialogRun run(std::move(actions));
        // Item 2 is Find with Filter and item 9 is Find Duplicates. The script object outlives the
        // call, so the dialog finds its actions waiting.
        ChooseMenu(kSearchMenuID, uint16_t(menuItem));
    }
    // Takes over the tree: it is written to disk and then freed, so the caller must not use it
    // again and a later search has to read the file.
    static void Save(const char* name, ParmHandle tree) {
        tb::Str31 p;
        // Builds a Pascal string, the length in byte 0 and the letters after it without a
        // terminator. The name may have at most 31 characters, the room a Str31 offers.
        p[0] = uint8_t(std::strlen(name));
        std::memcpy(p + 1, name, p[0]);
        ASSERT_TRUE(WriteFilterToDisk(tree, p, true));
        DisposeFilter(tree);
    }
    // Makes the named filter the current one for a command by writing into the global it is given;
    // the filter itself is not loaded here.
    static void Use(tb::Str31 slot, const char* name) {
        slot[0] = uint8_t(std::strlen(name));
        std::memcpy(slot + 1, name, slot[0]);
    }
    TempDir dir_;
    std::optional<ScopedEnv> dataHome_;
};

TEST_F(FindDuplicatesCommand, TheUntitledPrefilterChoosesAmongTheCopies) {
    OpenDisks({Disk("Work", 1, {Folder("A", {File("log", 1), File("data", 2)}),
                                Folder("B", {File("log", 1), File("data", 2)})})});
    gUntitledFilterParm = Criterion(kCritName, kTextIs, "data");
    // Switches the pre-filter on. No saved name is set, so the untitled filter is the one used.
    useDupFilter = 1;
    Run(9, {Choose(kFFResultPopup, 3), Click(1)});
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"data", "data"}));
    EXPECT_EQ(recentSearchWasSimple, 1) << "Find Duplicates leaves what Find Again repeats";
    EXPECT_EQ(gDupFilterParm, nullptr) << "no slot is named between runs";
    EXPECT_TRUE(alerts.empty());
}

// Find with Filter on a saved filter, then Find Duplicates reading another
// saved filter over the same slot: Find All still repeats the first filter
// (a freed tree here is what the sanitizer run catches).
TEST_F(FindDuplicatesCommand, FindAllAfterFindDuplicatesReadAnotherFilterOverTheSlot) {
    WindowRef w = OpenDisks({Disk("Work", 1, {Folder("Docs", {File("beta note", 2), File("alpha note", 1)}),
                                              File("gamma", 3), File("gamma", 3)})});
    Save("Notes", Criterion(kCritName, kTextContains, "note"));
    Save("Gammas", Criterion(kCritName, kTextIs, "gamma"));
    Use(parmInUse, "Notes");
    // This run leaves a copy of the Notes filter for Find All to repeat.
    Run(2, {Choose(kFFResultPopup, 3), Click(1)});
    ASSERT_NE(FrontReport(), nullptr);
    // Back to the catalog window, whose command Find Duplicates is.
    HideSearchResultWindow();
    Use(dupParmInUse, "Gammas");
    useDupFilter = 1;
    // Reads Gammas into the slot that held Notes. If Find All pointed at that slot in place of its
    // own copy, its tree would be gone or replaced now.
    Run(9, {Choose(kFFResultPopup, 3), Click(1)});
    ASSERT_NE(FrontReport(), nullptr);
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"gamma", "gamma"}));
    HideSearchResultWindow();
    DoFindAll(Catalog(w), w);
    std::vector<std::string> selected;
    for (SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next) selected.push_back(ItemName(Catalog(w), e->spec));
    std::sort(selected.begin(), selected.end());
    // The two notes are selected and not the two gamma files, so the repeated search is still the
    // first filter.
    EXPECT_EQ(selected, (std::vector<std::string>{"alpha note", "beta note"}));
}

TEST_F(FindDuplicatesCommand, CancelChangesNothingAndAnEmptyFilterLeftIsFreed) {
    OpenDisks({Disk("Work", 1, {File("a", 1), File("a", 1)})});
    // The disk does hold a pair, so the missing report comes from the cancel and not from a lack
    // of duplicates.
    Run(9, {Click(2)});
    EXPECT_EQ(FrontReport(), nullptr);
    EXPECT_TRUE(alerts.empty());
    // A record that resolves to no test: the filter is empty.
    gUntitledFilterParm = Criterion(11, 1);
    Run(9, {Choose(kFFResultPopup, 3), Click(1)});
    ASSERT_NE(FrontReport(), nullptr) << "without the filter every item is a candidate";
    EXPECT_EQ(RowNames(FrontReport()), (std::vector<std::string>{"a", "a"}));
    // The empty tree is disposed of and its slot nulled, so the next run does not find it again.
    EXPECT_EQ(gUntitledFilterParm, nullptr);
}

}  // namespace
