/*
 * Checks how the children of folders, archives and disks are put in order and how the list's lines
 * are then walked. SetSortingMethod picks comparator, direction and column, and sorts at once if
 * its last argument is true; a sort relinks the chain of sibling records and leaves a key in the
 * container that tells which order it is in. Only containers that are open, or that are the
 * current hierarchy level, are sorted, so a test has to open a folder before it expects an order.
 * The walkers follow the same chains in both directions. Progress counters, the stop flag and the
 * memory budget are global and are reset around the tests that use them.
 */
#include "Sources/Drawing/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListLines.h"

using namespace qvtest;
using Names = std::vector<std::string>;

namespace {

// The flags are added to those the spec already has, so an item that is given a label or a lock
// beforehand keeps it.
ItemSpec WithFlags(ItemSpec spec, uint16_t flags) {
    spec.flags = uint16_t(spec.flags | flags);
    return spec;
}

ItemSpec Dated(ItemSpec spec, uint32_t created, uint32_t modified) {
    spec.created = created;
    spec.modified = modified;
    return spec;
}

// Six siblings that every file method orders differently.
DiskSpec MethodsDisk() {
    // x10 and x9 are both 100 bytes long, which makes every order by size fall back on the name
    // for these two.
    ItemSpec x10 = Dated(File("x10", 100), 5, 50);
    x10.flags = 6 << 7;  // label 6
    // Reads as 2.4.2, final stage, so it comes after the 1.1 beta of "beta" in the order by
    // version.
    x10.version = 0x02428001;
    x10.comment = "b";
    ItemSpec x9 = Dated(File("x9", 100), 6, 40);
    x9.type = tb::FourCC("APPL");
    x9.creator = tb::FourCC("abcd");
    x9.note = "apple";
    ItemSpec beta = Dated(File("beta", 5), 7, 60);
    beta.creator = tb::FourCC("zzzz");
    beta.flags = kFDLocked;
    beta.version = 0x01106003;
    beta.comment = "a";
    ItemSpec alpha = Dated(Folder("Alpha", {File("a1", 1), File("a2", 2)}), 1, 70);
    alpha.flags = 2 << 7;  // label 2
    alpha.note = "zebra";
    ItemSpec tool = Dated(Folder("Tool.app"), 2, 20);
    ItemSpec zip = Dated(Folder("Stuff.zip", {File("inside", 7)}), 3, 30);
    zip.folder = false;
    zip.archiveType = 9;
    DiskSpec disk;
    disk.name = "Disk";
    disk.items = {x10, x9, beta, alpha, tool, zip};
    return disk;
}

class SortingTest : public ::testing::Test {
protected:
    // The step counter and the stop flag are global. They are cleared on both sides of a test, so
    // that a sort stopped in one test cannot stop the first sort of the next.
    void SetUp() override { ResetLongOperation(); }
    void TearDown() override { ResetLongOperation(); }

    VolumeHandle AddOpenDisk(const DiskSpec& disk) {
        VolumeHandle v = b.AddDisk(disk);
        // With its root closed a disk's children are not sorted at all, so most tests start from
        // an open root.
        SetItemFlags(info(), Root(v), kFDExpanded);
        return v;
    }
    CatalogWindowInfo* info() { return b.info(); }
    static DataPtr Root(VolumeHandle v) { return {v, kRootOffset}; }
    DataPtr Item(VolumeHandle v, const std::string& path) { return FindItem(info(), v, path); }
    // Sets the flag only. The folder's chain keeps its old order until SortDirectory or a sorting
    // call reaches it.
    void Open(VolumeHandle v, const std::string& path) { SetItemFlags(info(), Item(v, path), kFDExpanded); }

    CatalogBuilder b;
};

}  // namespace

// ---------------------------------------------------------------------------
// File methods and directions

TEST_F(SortingTest, EveryFileMethodOrdersChildrenWithItsTieBreaks) {
    // Each case gives the order expected of the six siblings and the column number that the window
    // has to mark as the sorted one.
    struct Case {
        int16_t method;
        bool descending;
        Names order;
        uint16_t column;
    };
    const Case cases[] = {
        {kFileSortName, false, {"Alpha", "beta", "Stuff.zip", "Tool.app", "x9", "x10"}, 1},
        {kFileSortName, true, {"x10", "x9", "Tool.app", "Stuff.zip", "beta", "Alpha"}, 1},
        {kFileSortSize, false, {"Tool.app", "Alpha", "beta", "Stuff.zip", "x9", "x10"}, 2},
        // Descending size: equal sizes still by name from A to Z.
        {kFileSortSize, true, {"x9", "x10", "Stuff.zip", "beta", "Alpha", "Tool.app"}, 2},
        // Ascending kind: every plain folder, application folders included, after all files and
        // archives; the 'APPL' file's kind text reads before the text files'.
        {kFileSortKind, false, {"x9", "beta", "x10", "Stuff.zip", "Alpha", "Tool.app"}, 3},
        {kFileSortKind, true, {"Alpha", "Tool.app", "Stuff.zip", "beta", "x10", "x9"}, 3},
        {kFileSortType, false, {"x9", "beta", "x10", "Stuff.zip", "Alpha", "Tool.app"}, 4},
        {kFileSortCreator, false, {"Stuff.zip", "x9", "x10", "beta", "Alpha", "Tool.app"}, 5},
        {kFileSortCreated, false, {"Alpha", "Tool.app", "Stuff.zip", "x10", "x9", "beta"}, 6},
        {kFileSortCreated, true, {"beta", "x9", "x10", "Stuff.zip", "Tool.app", "Alpha"}, 6},
        {kFileSortModified, false, {"Tool.app", "Stuff.zip", "x9", "x10", "beta", "Alpha"}, 7},
        // Ascending items: folders by child count, then every file by name.
        {kFileSortItems, false, {"Tool.app", "Stuff.zip", "Alpha", "beta", "x9", "x10"}, 10},
        {kFileSortLocked, false, {"Alpha", "Stuff.zip", "Tool.app", "x9", "x10", "beta"}, 12},
        {kFileSortPath, false, {"Alpha", "beta", "Stuff.zip", "Tool.app", "x9", "x10"}, 13},
        {kFileSortLabel, false, {"beta", "Stuff.zip", "Tool.app", "x9", "Alpha", "x10"}, 14},
        {kFileSortItemNotes, false, {"beta", "Stuff.zip", "Tool.app", "x10", "x9", "Alpha"}, 16},
        {kFileSortVersion, false, {"Alpha", "Tool.app", "Stuff.zip", "x9", "beta", "x10"}, 17},
        {kFileSortComment, false, {"Alpha", "Stuff.zip", "Tool.app", "x9", "beta", "x10"}, 18},
    };
    VolumeHandle v = AddOpenDisk(MethodsDisk());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << (c.descending ? " descending" : " ascending"));
        // Method and direction are codes of the same argument, so choosing both takes two calls.
        // The first only sets the method, the second sets the direction and sorts; -1 leaves the
        // volumes' method alone.
        SetSortingMethod(info(), c.method, -1, false);
        SetSortingMethod(info(), c.descending ? kFileSortDescending : kFileSortAscending, -1, true);
        EXPECT_EQ(ChildNames(info(), Root(v)), c.order);
        EXPECT_EQ(info()->fileSortColumn, c.column);
        // The root has to carry the key of the order just made, or the next sort could not tell a
        // current chain from a stale one.
        EXPECT_EQ(+ReadRecord(info(), Root(v)).sortKey, CurrentSortKey(info()));
        // The links run both ways: walking backwards gives the reverse.
        Names back = LinesBackward(info());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, LinesForward(info()));
    }
}

TEST_F(SortingTest, NamesCompareDigitRunsByValueAndIgnoreCase) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {File("x10"), File("X9"), File("x100"), File("a"), File("B")};
    VolumeHandle v = AddOpenDisk(disk);
    SetSortingMethod(info(), kFileSortName, -1, true);
    // Compared character by character, "x10" and "x100" would come before "X9"; as numbers the
    // runs are 9, 10 and 100. "B" stands after "a" because case does not count.
    EXPECT_EQ(ChildNames(info(), Root(v)), (Names{"a", "B", "X9", "x10", "x100"}));
}

TEST_F(SortingTest, SortKeysAreDistinctPerMethodAndDirectionAndNeverTheUnsortedMark) {
    std::vector<int16_t> keys;
    for (int16_t m = kFileSortName; m <= kFileSortComment; ++m)
        for (int16_t d : {kFileSortAscending, kFileSortDescending}) {
            // The direction code in the second call leaves the method as it is, so each method
            // gives two keys. If two orders shared a key, a chain in one would pass for sorted in
            // the other and stay as it was.
            SetSortingMethod(info(), m, -1, false);
            SetSortingMethod(info(), d, -1, false);
            keys.push_back(CurrentSortKey(info()));
        }
    std::sort(keys.begin(), keys.end());
    // After the sort equal keys would be neighbours, so finding no equal pair proves them all
    // distinct.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), kNeverSorted), 0);
}

// Names that probe the comparison: case, accents, digit runs with leading
// zeros and of ten digits or more, common prefixes, names past 16 characters.
static std::string ProbeName(std::mt19937& random) {
    static const char* const kParts[] = {"a", "A", "b", "Report ", "report", "x", "X", "\x8E", "\x83", "-", " ",
                                         "_", "0", "00", "7", "007", "9", "10", "1234567890123", "99", "z", "Z",
                                         "long common prefix ", "\xA7", "."};
    std::string name;
    // One to five parts are joined and cut to 31 characters, the length a Str31 can hold. The
    // generator is seeded by the caller, so a failing run can be repeated.
    const int parts = 1 + int(random() % 5);
    for (int k = 0; k < parts; ++k) name += kParts[random() % (sizeof kParts / sizeof kParts[0])];
    return name.substr(0, 31);
}

TEST_F(SortingTest, KeyedSortGivesExactlyTheComparatorsOrder) {
    // A comparator the chain sort does not know goes the slow way: two record
    // reads and a full comparison each time. Both ways must agree item for item.
    std::mt19937 random(7);
    DiskSpec disk;
    disk.name = "D";
    for (int k = 0; k < 600; ++k) {
        ItemSpec f = File(ProbeName(random), random() % 5);
        // Every seventh item becomes an empty folder, so that containers and files meet in the
        // same chain.
        if (k % 7 == 0) f = Folder(ProbeName(random));
        // Ten dates and five sizes for 600 items make ties frequent, and with them the
        // tie-breaking rules get used.
        f.modified = random() % 10;
        disk.items.push_back(f);
    }
    for (int16_t method : {kFileSortName, kFileSortSize, kFileSortKind, kFileSortModified}) {
        // Both catalogs are built from the same specification, so a record has the same offset in
        // each and the two orders can be compared by offset alone.
        CatalogBuilder fast, slow;
        for (CatalogBuilder* cb : {&fast, &slow}) {
            VolumeHandle v = cb->AddDisk(disk);
            SetItemFlags(cb->info(), Root(v), kFDExpanded);
            SetSortingMethod(cb->info(), method, -1, false);
            // Not sorted yet: the comparator has to be swapped first, or the slow catalog would
            // already be in the order made with the known one.
            SetSortingMethod(cb->info(), kFileSortDescending, -1, false);
        }
        // The comparator is a plain function pointer, to which only a lambda without captures
        // converts. A static variable can be used in one without being captured.
        static FileCompareProc sWrapped;
        sWrapped = slow.info()->fileCompare;
        // Gives the same answers as the wrapped comparator but has another address, so the sort
        // cannot recognise it and take the keyed way.
        slow.info()->fileCompare = [](CatalogWindowInfo* c, const DataPtr& a, const FileDirInfo& ra,
                                      const DataPtr& b2, const FileDirInfo& rb) { return sWrapped(c, a, ra, b2, rb); };
        SortEntireList(fast.info());
        SortEntireList(slow.info());
        std::vector<uint32_t> fastOffsets, slowOffsets;
        for (auto [cb, out] : {std::pair{&fast, &fastOffsets}, std::pair{&slow, &slowOffsets}}) {
            DataPtr ref;
            FileDirInfo rec;
            // The same reference goes in as the current line and comes back as the next one.
            for (bool ok = GetFirstEntry(cb->info(), ref, rec); ok; ok = GetNextEntry(cb->info(), ref, true, ref, rec))
                out->push_back(ref.offset);
        }
        EXPECT_EQ(fastOffsets, slowOffsets) << "method " << method;
        // The 600 children and the root's own line. The folders are empty and add no lines, so a
        // lost or doubled record would show here.
        EXPECT_EQ(fastOffsets.size(), 601u);
    }
}

TEST_F(SortingTest, SortedNamesAgreeWithTheTextComparisonPairByPair) {
    std::mt19937 random(11);
    DiskSpec disk;
    disk.name = "D";
    for (int k = 0; k < 800; ++k) disk.items.push_back(File(ProbeName(random)));
    VolumeHandle v = AddOpenDisk(disk);
    SetSortingMethod(info(), kFileSortName, -1, true);
    const Names names = ChildNames(info(), Root(v));
    ASSERT_EQ(names.size(), 800u);
    for (size_t k = 0; k + 1 < names.size(); ++k) {
        Str255 a, b2;
        tb::PStrSet(a, names[k].data(), names[k].size(), sizeof a);
        tb::PStrSet(b2, names[k + 1].data(), names[k + 1].size(), sizeof b2);
        // Less than or equal, because the random names can repeat or compare as equal. Looking at
        // neighbours is enough as long as the comparison is transitive.
        EXPECT_LE(UCompareStringNumerically(a, b2), 0) << names[k] << " before " << names[k + 1];
    }
}

// Every ordered pair of names: the comparator's leading-character shortcut
// must give the full text comparison's answer, for every Mac Roman byte, case
// pairs, digit runs and common prefixes longer than the shortcut covers.
TEST_F(SortingTest, NameComparatorAgreesWithTheTextComparisonOnEveryPair) {
    std::mt19937 random(99);
    std::vector<std::string> names;
    // Odd byte values stand alone and even ones between two letters, so that every value from 1 to
    // 255 occurs in some name, both at the start and inside. Zero is left out.
    for (int c = 1; c < 256; c += 2) names.push_back(std::string(1, char(c)));
    for (int c = 2; c < 256; c += 2) names.push_back("x" + std::string(1, char(c)) + "y");
    // The two alphabet prefixes are 19 characters long and differ only in case; the others put
    // digit runs of several lengths, with and without leading zeros, ahead of the random part.
    const std::string prefixes[] = {"", "abcdefghijklmnopqrs", "ABCDEFGHIJKLMNOPQRS", "12345678901234",
                                    "a007", "x123456789", "x9999999999", "x00000000001"};
    const std::string common = "aAbB09_ -.\x8A\x80";
    for (int k = 0; k < 480; ++k) {
        // Taking the prefixes in turn gives 60 names for each, so many pairs share their whole
        // beginning and differ only after it.
        std::string s = prefixes[k % 8];
        for (int length = 1 + int(random() % 14); length > 0; --length) {
            switch (random() % 4) {
            case 0: s += char(1 + random() % 255); break;
            case 1: s += char('0' + random() % 10); break;
            default: s += common[random() % common.size()]; break;
            }
        }
        names.push_back(s.substr(0, 31));
    }
    DiskSpec disk;
    disk.name = "D";
    for (const std::string& n : names) disk.items.push_back(File(n));
    VolumeHandle v = AddOpenDisk(disk);
    // Chooses the comparator without sorting; the pairs are compared directly below, and the order
    // of the chain does not matter.
    SetSortingMethod(info(), kFileSortName, -1, false);
    struct Named {
        DataPtr ref;
        FileDirInfo record;
        Str255 name;
    };
    std::vector<Named> items;
    // Follows the sibling links as stored until offset 0, which marks the end of a chain. Records
    // and full names are read once here, ahead of the pairwise loop.
    for (DataPtr c{v, ReadRecord(info(), Root(v)).firstChild}; c.offset != 0;) {
        Named n{c, ReadRecord(info(), c), {}};
        GetItemName(info(), n.ref, n.record, n.name);
        items.push_back(n);
        c.offset = n.record.nextSibling;
    }
    ASSERT_EQ(items.size(), names.size());
    // 128 + 127 + 480 names give 735 x 735 = 540,225 pairs, each in both orders and each name with
    // itself. All differences are counted, but only the first ten are written out.
    int disagreements = 0;
    for (const Named& a : items)
        for (const Named& b2 : items) {
            // The two results have to be equal as numbers; having the same sign is not enough for
            // this check.
            const int16_t want = UCompareStringNumerically(a.name, b2.name);
            const int16_t got = FNameComp(info(), a.ref, a.record, b2.ref, b2.record);
            if (want != got && ++disagreements <= 10)
                ADD_FAILURE() << ItemName(info(), a.ref) << " against " << ItemName(info(), b2.ref) << ": " << got
                              << " instead of " << want;
        }
    EXPECT_EQ(disagreements, 0);
}

TEST_F(SortingTest, WithoutMemoryForKeysTheSortComparesRecordsAndGivesTheSameOrder) {
    std::mt19937 random(5);
    DiskSpec disk;
    disk.name = "D";
    for (int k = 0; k < 2000; ++k) disk.items.push_back(File(ProbeName(random)));
    VolumeHandle v = AddOpenDisk(disk);
    SetSortingMethod(info(), kFileSortName, -1, false);
    // Free memory plus memory in use is the whole budget, kept so that the same limit can be set
    // again.
    const int64_t budget = tb::FreeMem() + tb::MemoryInUse();
    // Room for the record offsets, not for the keys.
    tb::SetMemoryBudget(tb::MemoryInUse() + 2000 * 4 + 4096);
    SortEntireList(info());
    // Put back before the names are read, because reading them may need memory too and the budget
    // applies to the whole process.
    tb::SetMemoryBudget(budget);
    const Names names = ChildNames(info(), Root(v));
    ASSERT_EQ(names.size(), 2000u);
    for (size_t k = 0; k + 1 < names.size(); ++k) {
        Str255 a, b2;
        tb::PStrSet(a, names[k].data(), names[k].size(), sizeof a);
        tb::PStrSet(b2, names[k + 1].data(), names[k + 1].size(), sizeof b2);
        // The sort reports nothing about its lack of memory, so the order is checked pair by pair;
        // the count above shows that no record was lost.
        EXPECT_LE(UCompareStringNumerically(a, b2), 0) << names[k] << " before " << names[k + 1];
    }
}

// ---------------------------------------------------------------------------
// Lazy sort

TEST_F(SortingTest, OnlyOpenContainersWithStaleKeysAreSorted) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("Open", {File("z"), File("y"), Folder("Inner", {File("q"), File("p")})}),
                  Folder("Closed", {File("c2"), File("c1")})};
    VolumeHandle v = AddOpenDisk(disk);
    Open(v, "Open");
    Open(v, "Open/Inner");
    // Reaches the root, "Open" and "Inner". "Closed" keeps the order it was built in and its mark
    // of never having been sorted, which is what makes the sort lazy.
    SetSortingMethod(info(), kFileSortName, -1, true);
    EXPECT_EQ(ChildNames(info(), Item(v, "Open")), (Names{"Inner", "y", "z"}));
    EXPECT_EQ(ChildNames(info(), Item(v, "Open/Inner")), (Names{"p", "q"}));
    EXPECT_EQ(ChildNames(info(), Item(v, "Closed")), (Names{"c2", "c1"}));
    EXPECT_EQ(+ReadRecord(info(), Item(v, "Closed")).sortKey, kNeverSorted);

    // Opening it sorts it.
    Open(v, "Closed");
    FileDirInfo closed = ReadRecord(info(), Item(v, "Closed"));
    // The caller's record is brought up to date together with the stored one, so its key can be
    // read without fetching it again.
    SortDirectory(info(), Item(v, "Closed"), closed);
    EXPECT_EQ(+closed.sortKey, CurrentSortKey(info()));
    EXPECT_EQ(ChildNames(info(), Item(v, "Closed")), (Names{"c1", "c2"}));

    // Changing only the direction makes every open container stale.
    SetSortingMethod(info(), kFileSortDescending, -1, true);
    // The key covers the direction as well. "Closed" was opened above, so this time it is sorted
    // along with the others.
    EXPECT_EQ(ChildNames(info(), Item(v, "Open/Inner")), (Names{"q", "p"}));
    EXPECT_EQ(ChildNames(info(), Item(v, "Closed")), (Names{"c2", "c1"}));
    EXPECT_EQ(LinesForward(info()), (Names{"D", "Open", "z", "y", "Inner", "q", "p", "Closed", "c2", "c1"}));
}

TEST_F(SortingTest, OpeningAnEmptyContainerSortsAndStoresNothing) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("Empty")};
    VolumeHandle v = AddOpenDisk(disk);
    Open(v, "Empty");
    FileDirInfo copy = ReadRecord(info(), Item(v, "Empty"));
    SortDirectory(info(), Item(v, "Empty"), copy);
    // Only the caller's copy gets the key; the stored record is left unwritten, and no status box
    // appears for a sort that has nothing to do.
    EXPECT_EQ(+copy.sortKey, CurrentSortKey(info()));
    EXPECT_EQ(+ReadRecord(info(), Item(v, "Empty")).sortKey, kNeverSorted);
    EXPECT_FALSE(statBoxInUse);
}

TEST_F(SortingTest, EveryRecordCountsOneProgressStep) {
    for (int n : {1, 2, 3, 10, 57}) {
        CatalogBuilder cb;
        DiskSpec disk;
        disk.name = "D";
        // 37 has no common factor with any n used here, so k x 37 mod n yields each number from 0
        // to n - 1 once: different names, out of order.
        for (int k = 0; k < n; ++k) disk.items.push_back(File("f" + std::to_string((k * 37) % n)));
        VolumeHandle v = cb.AddDisk(disk);
        SetItemFlags(cb.info(), Root(v), kFDExpanded);
        SetSortingMethod(cb.info(), kFileSortName, -1, false);
        // The counter has to start from 0 for each n, as it is compared with the exact number of
        // children below.
        ResetLongOperation();
        FileDirInfo root = ReadRecord(cb.info(), Root(v));
        SortDirectory(cb.info(), Root(v), root);
        EXPECT_TRUE(statBoxInUse);
        EXPECT_EQ(statCurrentStep, n) << n << " children";
        // Sorting changes which child comes first, so the record passed in has to follow the
        // stored one; a caller that wrote back an old copy would undo the sort.
        EXPECT_EQ(+root.firstChild, +ReadRecord(cb.info(), Root(v)).firstChild);
        if (n == 1) {
            FileDirInfo only = ReadRecord(cb.info(), {v, root.firstChild});
            // A single child still goes through the sort and has to end up with no neighbour on
            // either side.
            EXPECT_EQ(+only.prevSibling, 0u);
            EXPECT_EQ(+only.nextSibling, 0u);
        }
    }
}

TEST_F(SortingTest, ALevelContainerIsSortedAsIfOpenAndStaysStoredClosed) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("Top", {File("b"), File("a")})};
    VolumeHandle v = AddOpenDisk(disk);
    // The level names its container and that container's depth. "Top" stays closed in the catalog,
    // yet its children are the lines of the list.
    HierarchyLevel level{Item(v, "Top"), 1, 0, nullptr};
    info()->levelStack = &level;
    SetSortingMethod(info(), kFileSortName, -1, true);
    EXPECT_EQ(LinesForward(info()), (Names{"a", "b"}));
    EXPECT_FALSE(ReadRecord(info(), Item(v, "Top")).flags & kFDExpanded);
    // The level lives on this test's stack while the catalog is destroyed later, so the pointer
    // must not be left behind.
    info()->levelStack = nullptr;
}

TEST_F(SortingTest, ForceContainerResortPutsARenamedItemInPlace) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("F", {File("a"), File("m"), File("z")})};
    VolumeHandle v = AddOpenDisk(disk);
    Open(v, "F");
    SetSortingMethod(info(), kFileSortName, -1, true);
    const DataPtr a = Item(v, "F/a");
    FileDirInfo rec = ReadRecord(info(), a);
    Str31 shortName = {1, 'q'};
    Str255 fullName = {1, 'q'};
    SetItemName(info(), a, rec, shortName, fullName);
    // Stored before the resort is asked for, since the sort reads the records from the catalog;
    // left unstored, the old name would decide the place.
    PutFileData(a, rec, info()->scratchRefNum);
    ForceContainerResort(info(), a, rec);
    EXPECT_EQ(ChildNames(info(), Item(v, "F")), (Names{"m", "q", "z"}));
    // The resort reaches the folder above the item and the disk above that, and both are left with
    // the current key.
    EXPECT_EQ(+ReadRecord(info(), Item(v, "F")).sortKey, CurrentSortKey(info()));
    EXPECT_EQ(+ReadRecord(info(), Root(v)).sortKey, CurrentSortKey(info()));
}

TEST_F(SortingTest, ForcedResortOfAClosedChainNeverPassesForAnotherMethodsOrder) {
    // The parent is closed, so the re-sort does not reach it. Its key must not
    // become the key of another order: after switching from descending to
    // ascending names and opening it, its children must read ascending.
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("F", {File("a"), File("b"), File("c")})};
    VolumeHandle v = AddOpenDisk(disk);
    Open(v, "F");
    SetSortingMethod(info(), kFileSortName, -1, false);
    SetSortingMethod(info(), kFileSortDescending, -1, true);
    ASSERT_EQ(ChildNames(info(), Item(v, "F")), (Names{"c", "b", "a"}));
    // The fourth argument lists the flags to clear, so this closes F. Its chain stays linked in
    // descending order.
    SetItemFlags(info(), Item(v, "F"), 0, kFDExpanded);
    const DataPtr b2 = Item(v, "F/b");
    ForceContainerResort(info(), b2, ReadRecord(info(), b2));
    // The key that says "not sorted" belongs to no method or direction, so whichever order is
    // chosen next, F counts as stale.
    EXPECT_EQ(+ReadRecord(info(), Item(v, "F")).sortKey, kNeverSorted);

    SetSortingMethod(info(), kFileSortAscending, -1, true);
    Open(v, "F");
    FileDirInfo f = ReadRecord(info(), Item(v, "F"));
    SortDirectory(info(), Item(v, "F"), f);
    EXPECT_EQ(ChildNames(info(), Item(v, "F")), (Names{"a", "b", "c"}));
}

namespace {
// A random item with values that every file method can tell apart or tie on.
ItemSpec RandomSortItem(std::mt19937& random, int depth) {
    // Ten stems with three endings give few names for many items, so equal ones occur often. "007"
    // and "7" followed by 1 become 0071 and 71, the same number written in two ways.
    static const char* const kNames[] = {"a", "B", "x9", "x10", "Tool.app", "z", "007", "7", "\x8E", "e"};
    const std::string name = std::string(kNames[random() % 10]) + std::to_string(random() % 3);
    ItemSpec s = File(name, random() % 3);
    // Containers occur down to depth 3 and have up to five children, possibly none, so empty
    // chains are covered as well.
    if (depth < 4 && random() % 3 == 0) {
        std::vector<ItemSpec> children;
        for (int n = int(random() % 6); n > 0; --n) children.push_back(RandomSortItem(random, depth + 1));
        s = Folder(name, children);
        if (random() % 4 == 0) {
            s.folder = false;
            s.archiveType = uint16_t(random() % 2 ? 9 : 1);
        }
        if (random() % 2) s.flags |= kFDExpanded;
    } else {
        s.type = random() % 2 ? tb::FourCC("APPL") : tb::FourCC("TEXT");
        s.creator = random() % 2 ? tb::FourCC("abcd") : tb::FourCC("zzzz");
        if (random() % 2) s.version = 0x01106003 + uint32_t(random() % 3);
    }
    s.created = random() % 3;
    s.modified = random() % 3;
    // One random bit for the lock and three for the label, 0 to 7, which start at bit 7.
    s.flags |= uint16_t((random() % 2 ? kFDLocked : 0) | (random() % 8) << 7);
    if (random() % 3 == 0) s.note = std::string(1, char('a' + random() % 3));
    if (random() % 3 == 0) s.comment = std::string(1, char('a' + random() % 3));
    return s;
}

// Every open container reachable from `container` carries the current key
// and holds its whole chain, linked both ways, in the comparator's order.
void ExpectReachableChainsSorted(CatalogWindowInfo* c, const DataPtr& container) {
    const FileDirInfo rec = ReadRecord(c, container);
    // A closed container may hold a stale chain, and an empty one gets no key stored, so neither
    // is checked and nothing below them is visited.
    if (!(rec.flags & kFDExpanded) || rec.childCount == 0) return;
    ASSERT_EQ(rec.sortKey, CurrentSortKey(c)) << ItemName(c, container);
    std::vector<std::pair<DataPtr, FileDirInfo>> children;
    uint32_t previous = 0;
    // Stops at one child more than the count says. A chain that runs in a circle thus ends in a
    // failed count below and not in an endless loop.
    for (DataPtr child{container.volume, rec.firstChild}; child.offset != 0 && children.size() <= rec.childCount;) {
        const FileDirInfo cr = ReadRecord(c, child);
        // The first child must have 0 as its previous sibling, which is why the comparison starts
        // with 0.
        ASSERT_EQ(cr.prevSibling, previous);
        previous = child.offset;
        children.push_back({child, cr});
        child.offset = cr.nextSibling;
    }
    ASSERT_EQ(children.size(), rec.childCount);
    // Equal neighbours are accepted. The window's own comparator is asked, so the check fits
    // whichever method is set at the moment.
    for (size_t k = 0; k + 1 < children.size(); ++k)
        ASSERT_LE(c->fileCompare(c, children[k].first, children[k].second, children[k + 1].first,
                                 children[k + 1].second),
                  0)
            << ItemName(c, children[k].first) << " before " << ItemName(c, children[k + 1].first) << ", method "
            << c->fileSortMethod;
    for (const auto& child : children)
        if (child.second.flags & kFDContainer) ExpectReachableChainsSorted(c, child.first);
}
}  // namespace

TEST_F(SortingTest, EveryReachableOpenChainStaysInOrderThroughMethodChangesOpeningAndForcedResorts) {
    std::mt19937 random(17);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        CatalogBuilder cb;
        DiskSpec disk;
        disk.name = "V";
        for (int k = 0; k < 8; ++k) disk.items.push_back(RandomSortItem(random, 1));
        VolumeHandle v = cb.AddDisk(disk);
        SetItemFlags(cb.info(), Root(v), kFDExpanded);
        SetSortingMethod(cb.info(), kFileSortName, kVolumeSortName, true);
        std::vector<DataPtr> items;
        DataPtr ref{v, kRootOffset};
        // Walks in storage order to collect items in closed folders too. The references are used
        // through all 50 steps below; a sort changes the links of records, not their offsets.
        for (FileDirInfo rec = ReadRecord(cb.info(), ref); ref.offset != 0; GetNextUnsortedItem(cb.info(), ref, rec))
            if (ref.offset != kRootOffset) items.push_back(ref);
        for (int step = 0; step < 50; ++step) {
            const DataPtr item = items[random() % items.size()];
            FileDirInfo rec = ReadRecord(cb.info(), item);
            switch (random() % 3) {
            case 0:  // any method or direction code
                SetSortingMethod(cb.info(), int16_t(1 + random() % 16), -1, true);
                break;
            case 1:  // a folder opened (and sorted) or closed
                if (!(rec.flags & kFDContainer)) break;
                // The flag is flipped and stored before the sort. A folder being closed is not
                // sorted, so it may grow stale until it is opened again.
                rec.flags ^= kFDExpanded;
                PutFileData(item, rec, cb.info()->scratchRefNum);
                if (rec.flags & kFDExpanded) SortDirectory(cb.info(), item, rec);
                break;
            default:  // an item's sort data changed
                rec.size = random() % 3;
                rec.created = random() % 3;
                rec.modified = random() % 3;
                rec.flags ^= kFDLocked;
                // The new values have to be in the catalog before the resort, which compares
                // stored records.
                PutFileData(item, rec, cb.info()->scratchRefNum);
                ForceContainerResort(cb.info(), item, rec);
                break;
            }
            ExpectReachableChainsSorted(cb.info(), Root(v));
            // A failed ASSERT leaves only the helper in which it stands, so the loop has to ask
            // for itself whether to go on.
            if (HasFatalFailure()) return;
        }
    }
}

// Sorts a root whose count claims one child more than its chain holds.
static void SortDamagedChain() {
    // Writes the alert's number to stderr, where the death test looks for it, and answers with
    // button 1 so that no one has to.
    SetAlertAnswerer([](const AlertRequest& r) {
        std::fprintf(stderr, "alert %d\n", r.number);
        return int16_t(1);
    });
    CatalogBuilder cb;
    DiskSpec disk;
    disk.name = "D";
    disk.items = {File("b"), File("a")};
    VolumeHandle v = cb.AddDisk(disk);
    FileDirInfo root;
    GetFileData({v, kRootOffset}, root, 0);
    // The chain holds two records. The sort follows the links, finds the end one record too soon
    // and raises the fatal alert, so the last call here does not return.
    root.childCount = 3;
    root.flags |= kFDExpanded;
    PutFileData({v, kRootOffset}, root, 0);
    SetSortingMethod(cb.info(), kFileSortName, -1, true);
}

TEST(SortingDeathTest, AChainShorterThanItsCountIsFatalAlertOne) {
    // In this style the child process starts the test program anew and runs it up to the
    // EXPECT_EXIT. The alert answerer set in the child does not affect this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SortDamagedChain(), testing::ExitedWithCode(1), "alert 1\n");
}

// ---------------------------------------------------------------------------
// Choosing methods

TEST_F(SortingTest, DirectionCodesChangeNeitherMethodNorComparatorNorColumn) {
    // The method passed here has to survive the direction codes that follow, together with its
    // comparator and column, for files and volumes alike.
    SetSortingMethod(info(), kFileSortComment, kVolumeSortComment, false);
    EXPECT_EQ(info()->fileSortMethod, kFileSortComment);
    EXPECT_EQ(info()->volumeSortMethod, kVolumeSortComment);
    EXPECT_EQ(info()->fileCompare, &FCommentComp);
    EXPECT_EQ(info()->volumeCompare, &VCommentComp);
    EXPECT_EQ(info()->fileSortColumn, 18);
    EXPECT_EQ(info()->volumeSortColumn, 18);
    SetSortingMethod(info(), kFileSortDescending, kVolumeSortDescending, false);
    EXPECT_EQ(info()->fileSortMethod, kFileSortComment);
    EXPECT_EQ(info()->fileCompare, &FCommentComp);
    EXPECT_EQ(info()->fileSortColumn, 18);
    EXPECT_EQ(info()->fileSortDescending, 1);
    EXPECT_EQ(info()->volumeSortDescending, 1);
    EXPECT_EQ(info()->volumeSortMethod, kVolumeSortComment);
    // -1 leaves a side alone; an unknown code selects the name comparator.
    SetSortingMethod(info(), -1, 40, false);
    EXPECT_EQ(info()->fileCompare, &FCommentComp);
    EXPECT_EQ(info()->volumeCompare, &VNameComp);
    EXPECT_EQ(info()->volumeSortColumn, 1);
    // The unknown code changes comparator and column but is not stored as the method, which still
    // reads as the last valid one.
    EXPECT_EQ(info()->volumeSortMethod, kVolumeSortComment);
    SetSortingMethod(info(), kFileSortAscending, -1, true);
    // Applying a method asks for both panes' rows and the selection count to be made again; with
    // each mark at 1 the sum is 3.
    EXPECT_EQ(info()->rebuildPane1 + info()->rebuildPane2 + info()->recountSelection, 3);
}

// ---------------------------------------------------------------------------
// Volumes

namespace {
DiskSpec Volume(const std::string& name, uint32_t serial, uint32_t diskType = 1, uint64_t used = 0) {
    DiskSpec d;
    d.name = name;
    d.serial = serial;
    d.diskType = diskType;
    d.capacity = 1000;
    // Disks are compared by used space, so it is given directly and the free space follows from
    // it. It must not exceed the capacity of 1000, as the unsigned difference would wrap round.
    d.freeBytes = 1000 - used;
    return d;
}
}  // namespace

TEST_F(SortingTest, VolumeMethodsBreakTiesBySerial) {
    // Two pairs of equal values are built in: the name "Same" with serials 1 and 4, and 10 bytes
    // used with serials 1 and 2. By size "Same:1" comes before "Other:2", so there the serial
    // decides and not the name.
    b.AddDisk(Volume("Same", 1, 3, 10));
    b.AddDisk(Volume("Same", 4, 1, 500));
    b.AddDisk(Volume("Other", 2, 1, 10));
    b.AddDisk(Volume("Abc", 3, 3, 900));
    struct Case {
        int16_t method;
        bool descending;
        Names order;  // name:serial
    };
    const Case cases[] = {
        {kVolumeSortName, false, {"Abc:3", "Other:2", "Same:1", "Same:4"}},
        // Equal names in descending order: the higher serial first.
        {kVolumeSortName, true, {"Same:4", "Same:1", "Other:2", "Abc:3"}},
        {kVolumeSortSerial, false, {"Same:1", "Other:2", "Abc:3", "Same:4"}},
        {kVolumeSortSize, false, {"Same:1", "Other:2", "Same:4", "Abc:3"}},
        {kVolumeSortSize, true, {"Abc:3", "Same:4", "Other:2", "Same:1"}},
        {kVolumeSortFree, false, {"Abc:3", "Same:4", "Same:1", "Other:2"}},
        // Equal kinds by name and serial ascending, even in descending order.
        {kVolumeSortKind, true, {"Other:2", "Same:4", "Abc:3", "Same:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume method " << c.method);
        SetSortingMethod(info(), -1, c.method, false);
        SetSortingMethod(info(), -1, c.descending ? kVolumeSortDescending : kVolumeSortAscending, true);
        Names got;
        // Volumes form a linked list of their own, and sorting relinks it. Both ends are checked
        // afterwards, since a wrong end would lead a walker astray.
        for (VolumeHandle v = info()->volumeListHead; v; v = v->nextVolume)
            got.push_back(ItemName(info(), Root(v)) + ":" + std::to_string(v->serial));
        EXPECT_EQ(got, c.order);
        EXPECT_EQ(info()->volumeListHead->prevVolume, nullptr);
        EXPECT_EQ(info()->volumeListTail->nextVolume, nullptr);
    }
}

TEST_F(SortingTest, AMissingVolumeComparesAfterEveryVolume) {
    VolumeHandle v = b.AddDisk(Volume("Z", 1));
    SetSortingMethod(info(), -1, kVolumeSortDescending, false);
    // -1 places the first argument ahead. The direction is set to descending to show that it does
    // not turn this answer round: a missing volume stays last.
    EXPECT_EQ(VNameComp(info(), v, nullptr), -1);
    EXPECT_EQ(VSizeComp(info(), v, nullptr), -1);
}

// ---------------------------------------------------------------------------
// Walkers

namespace {
DiskSpec WalkDisk() {
    DiskSpec d;
    d.name = "One";
    // a2 is hidden inside a folder that gets opened, H is hidden and open itself, and E has no
    // children, so each rule of the walkers has an item to act on.
    d.items = {Folder("A", {File("a1"), WithFlags(File("a2"), kFDHidden), Folder("B", {File("b1")})}), File("c"),
               WithFlags(Folder("H", {File("h1")}), kFDHidden | kFDExpanded), Folder("E")};
    return d;
}
}  // namespace

class WalkerTest : public SortingTest {
protected:
    void SetUp() override {
        // The base class has to run first, because it clears the global progress state before any
        // disk is added.
        SortingTest::SetUp();
        one = AddOpenDisk(WalkDisk());
        Open(one, "A");
        Open(one, "E");  // open but empty: drawn closed
        DiskSpec two;
        two.name = "Two";
        two.items = {File("t1")};
        b.AddDisk(two);  // closed
        DiskSpec three;
        three.name = "Three";
        three.items = {File("x1")};
        VolumeHandle v3 = AddOpenDisk(three);
        // Open and hidden at once: its child has to disappear with it although the root is marked
        // as open.
        SetItemFlags(info(), Root(v3), kFDHidden);
    }
    VolumeHandle one = nullptr;
};

TEST_F(WalkerTest, OpenClosedAndHiddenContainersBothWays) {
    // B and Two are listed but closed, so b1 and t1 are missing here and also in the longer list
    // below.
    const Names shown{"One", "A", "a1", "B", "c", "E", "Two"};
    EXPECT_EQ(LinesForward(info()), shown);
    Names back = LinesBackward(info());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, shown);

    info()->viewFlags |= kViewShowHidden;
    const Names all{"One", "A", "a1", "a2", "B", "c", "H", "h1", "E", "Two", "Three", "x1"};
    EXPECT_EQ(LinesForward(info()), all);
    back = LinesBackward(info());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, all);
}

TEST_F(WalkerTest, StepsBetweenVolumesAndPastChildren) {
    DataPtr ref;
    FileDirInfo rec;
    // The line after the last line of a volume is the next volume's root.
    ASSERT_TRUE(GetNextEntry(info(), Item(one, "E"), true, ref, rec));
    EXPECT_EQ(ItemName(info(), ref), "Two");
    // The previous line of a root is the last visible line of the volume before.
    ASSERT_TRUE(GetPrevEntry(info(), ref, ref, rec));
    EXPECT_EQ(ItemName(info(), ref), "E");
    // Without descending, an open folder's children are passed over.
    ASSERT_TRUE(GetNextEntry(info(), Item(one, "A"), false, ref, rec));
    EXPECT_EQ(ItemName(info(), ref), "c");
}

TEST_F(WalkerTest, BelowALevelOnlyTheLevelContainersSubtreeIsListed) {
    HierarchyLevel level{Item(one, "A"), 1, 0, nullptr};
    info()->levelStack = &level;
    // Nothing but the level now makes A's children visible, which shows that the walkers do not
    // rely on the open flag there.
    SetItemFlags(info(), Item(one, "A"), 0, kFDExpanded);  // a level container is stored closed
    EXPECT_EQ(LinesForward(info()), (Names{"a1", "B"}));
    EXPECT_EQ(LinesBackward(info()), (Names{"B", "a1"}));
    DataPtr ref;
    FileDirInfo rec;
    EXPECT_FALSE(GetPrevEntry(info(), Item(one, "A/a1"), ref, rec));
    // In the whole list "c" would follow B, but it lies outside the level, so the walk ends here.
    EXPECT_FALSE(GetNextEntry(info(), Item(one, "A/B"), true, ref, rec));

    HierarchyLevel empty{Item(one, "E"), 1, 0, nullptr};
    info()->levelStack = &empty;
    EXPECT_FALSE(GetFirstEntry(info(), ref, rec));
    EXPECT_FALSE(GetLastEntry(info(), ref, rec));
    // A start outside the level is refused in both directions, and the walk does not wander
    // through the rest of the disk.
    EXPECT_FALSE(GetNextEntry(info(), Item(one, "c"), true, ref, rec));
    EXPECT_FALSE(GetPrevEntry(info(), Item(one, "c"), ref, rec));
    info()->levelStack = nullptr;
}

TEST_F(SortingTest, AStepBackIntoAFolderFindsItsLastLineAfterEveryResort) {
    DiskSpec disk;
    disk.name = "D";
    disk.items = {Folder("F", {File("a"), File("b"), Folder("S", {File("s1"), File("s2")})})};
    VolumeHandle v = AddOpenDisk(disk);
    Open(v, "F");
    Open(v, "F/S");
    DiskSpec next;
    next.name = "E";
    // A second disk is needed because the step back starts from its root and has to find the end
    // of the disk before it.
    const DataPtr nextRoot = Root(b.AddDisk(next));
    // The line before the next disk is the last line of F.
    const auto lineBefore = [&] {
        DataPtr ref;
        FileDirInfo rec;
        EXPECT_TRUE(GetPrevEntry(info(), nextRoot, ref, rec));
        return ItemName(info(), ref);
    };
    // Each order asked twice: the second step back remembers where the
    // chains ended, and must not keep an end that a resort moved.
    const struct {
        int16_t method;
        // In ascending order F holds a, b, S, and S ends with s2. Descending turns this into S, b,
        // a, so the last line is "a".
        const char* lastOfF;
    } orders[] = {{kFileSortName, "s2"}, {kFileSortDescending, "a"}, {kFileSortAscending, "s2"}};
    for (const auto& order : orders) {
        SetSortingMethod(info(), order.method, -1, true);
        EXPECT_EQ(lineBefore(), order.lastOfF);
        EXPECT_EQ(lineBefore(), order.lastOfF);
    }
    // Closing the inner folder ends F at the folder itself.
    SetItemFlags(info(), Item(v, "F/S"), 0, kFDExpanded);
    // No resort took place, only the flag changed, so an end remembered inside S must not be used
    // either.
    EXPECT_EQ(lineBefore(), "S");
}

TEST_F(WalkerTest, StorageOrderIgnoresOpenHiddenAndLevels) {
    Names got;
    DataPtr ref{info()->volumeListHead, kRootOffset};
    FileDirInfo rec = ReadRecord(info(), ref);
    // The limit of 100 ends the loop if the walker should go round in a circle; the expected list
    // has 14 names.
    while (ref.offset != 0 && got.size() < 100) {
        got.push_back(ItemName(info(), ref));
        GetNextUnsortedItem(info(), ref, rec);
    }
    EXPECT_EQ(got, (Names{"One", "A", "a1", "a2", "B", "b1", "c", "H", "h1", "E", "Two", "t1", "Three", "x1"}));
}

namespace {
// A random tree: folders open or closed, some items hidden.
ItemSpec RandomWalkItem(std::mt19937& random, int depth, int& counter) {
    // The counter is shared by the whole tree and by all volumes of a round, so every name is
    // unique and comparing names is the same as comparing items.
    const std::string name = "n" + std::to_string(counter++);
    ItemSpec s = File(name);
    if (depth < 4 && random() % 2) {
        std::vector<ItemSpec> children;
        for (int n = int(random() % 4); n > 0; --n) children.push_back(RandomWalkItem(random, depth + 1, counter));
        s = Folder(name, children);
        // Set without regard to the number of children, so open but empty folders occur as well.
        if (random() % 2) s.flags |= kFDExpanded;
    }
    if (random() % 5 == 0) s.flags |= kFDHidden;
    return s;
}

// Display order below a container, by its definition: children in chain
// order, hidden ones left out with everything below them, open ones entered.
void ExpectedLinesBelow(CatalogWindowInfo* c, const DataPtr& container, bool showHidden, Names& out) {
    // Works only from stored links and flags and calls none of the walkers, so the two can be held
    // against each other.
    const FileDirInfo rec = ReadRecord(c, container);
    if (rec.descendantCount == 0) return;
    for (DataPtr child{container.volume, rec.firstChild}; child.offset != 0;) {
        const FileDirInfo cr = ReadRecord(c, child);
        // A hidden item is skipped before its own children are looked at, which leaves out
        // everything below it even if it is open.
        if (!(cr.flags & kFDHidden) || showHidden) {
            out.push_back(ItemName(c, child));
            if ((cr.flags & kFDContainer) && (cr.flags & kFDExpanded)) ExpectedLinesBelow(c, child, showHidden, out);
        }
        child.offset = cr.nextSibling;
    }
}
}  // namespace

TEST_F(SortingTest, WalkersFollowTheDefinitionOfDisplayOrderOnRandomTrees) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        CatalogBuilder cb;
        int counter = 0;
        std::vector<VolumeHandle> volumes;
        for (int n = 1 + int(random() % 3); n > 0; --n) {
            DiskSpec d;
            d.name = "V" + std::to_string(counter++);
            for (int k = int(random() % 4); k > 0; --k) d.items.push_back(RandomWalkItem(random, 1, counter));
            VolumeHandle v = cb.AddDisk(d);
            // Half the roots are open and about one in five is hidden, independently of each
            // other.
            SetItemFlags(cb.info(), Root(v), uint16_t((random() % 2 ? kFDExpanded : 0) | (random() % 5 ? 0 : kFDHidden)));
            volumes.push_back(v);
        }
        for (bool showHidden : {false, true}) {
            cb.info()->viewFlags = showHidden ? kViewShowHidden : 0;
            Names expected;
            for (VolumeHandle v : volumes) {
                const FileDirInfo root = ReadRecord(cb.info(), Root(v));
                // Hiding the root removes the whole volume, so neither its own line nor its
                // contents are expected.
                if ((root.flags & kFDHidden) && !showHidden) continue;
                expected.push_back(ItemName(cb.info(), Root(v)));
                if (root.flags & kFDExpanded) ExpectedLinesBelow(cb.info(), Root(v), showHidden, expected);
            }
            EXPECT_EQ(LinesForward(cb.info()), expected);
            Names back = LinesBackward(cb.info());
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, expected);

            // Each visible container of the first volume as the level, open or closed.
            DataPtr ref{volumes[0], kRootOffset};
            FileDirInfo rec = ReadRecord(cb.info(), ref);
            // Storage order reaches containers inside closed folders, too. It pays no heed to the
            // level stack, so setting a level inside the loop does not disturb the walk.
            for (; ref.offset != 0 && ref.volume == volumes[0]; GetNextUnsortedItem(cb.info(), ref, rec)) {
                if (!(rec.flags & kFDContainer) || (rec.flags & kFDHidden)) continue;
                HierarchyLevel level{ref, rec.depth, 0, nullptr};
                cb.info()->levelStack = &level;
                Names inLevel;
                // Starts below the container without asking for its own open flag, as a level
                // shows its contents either way.
                ExpectedLinesBelow(cb.info(), ref, showHidden, inLevel);
                EXPECT_EQ(LinesForward(cb.info()), inLevel) << "level " << ItemName(cb.info(), ref);
                back = LinesBackward(cb.info());
                std::reverse(back.begin(), back.end());
                EXPECT_EQ(back, inLevel) << "level " << ItemName(cb.info(), ref);
                // The level goes out of scope with each pass, and the comparisons of the next
                // round of the outer loop need the list without one.
                cb.info()->levelStack = nullptr;
            }
        }
    }
}

TEST_F(SortingTest, ACatalogWithoutVolumesHasNoLines) {
    DataPtr ref;
    FileDirInfo rec;
    EXPECT_FALSE(GetFirstEntry(info(), ref, rec));
    EXPECT_FALSE(GetLastEntry(info(), ref, rec));
}

TEST_F(SortingTest, StorageOrderPassesAnEmptyVolumeAndEndsWithOffsetZero) {
    b.AddDisk(Volume("Empty", 1));
    DiskSpec second = Volume("Second", 2);
    second.items = {File("s")};
    VolumeHandle v2 = b.AddDisk(second);
    DataPtr ref{info()->volumeListHead, kRootOffset};
    FileDirInfo rec = ReadRecord(info(), ref);
    // The first volume has a root and nothing else, so the step goes directly to the next volume's
    // root.
    GetNextUnsortedItem(info(), ref, rec);
    EXPECT_EQ(ref.volume, v2);
    EXPECT_EQ(ref.offset, kRootOffset);
    GetNextUnsortedItem(info(), ref, rec);
    EXPECT_EQ(ItemName(info(), ref), "s");
    GetNextUnsortedItem(info(), ref, rec);
    EXPECT_EQ(ref.offset, 0u);
}

// ---------------------------------------------------------------------------
// Heapsort

namespace {
int32_t CompareInts(const void* a, const void* b) {
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    // Compares instead of subtracting, as the difference of two int32_t values can overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
}
// Kept outside the function because the comparator gets only the two records. It has to be set
// before each sort that is meant to stop.
int sComparisonsLeft = 0;
int32_t CompareIntsThenStop(const void* a, const void* b) {
    // Acts once, at the moment the count reaches 0; after that the count is negative and further
    // comparisons only compare.
    if (--sComparisonsLeft == 0) longOperationAborted = true;
    return CompareInts(a, b);
}
}  // namespace

TEST_F(SortingTest, SQSortSortsAndAdvancesTheBarOncePerRecordButOne) {
    for (int n : {0, 1, 2, 3, 100, 1001}) {
        std::vector<int32_t> values(static_cast<size_t>(n), 0);
        std::iota(values.begin(), values.end(), 0);
        std::shuffle(values.begin(), values.end(), std::mt19937(n));
        // Brings the length to n + 1: a single record for n = 0, four for n = 3. The repeated
        // value checks that equal records are handled.
        values.push_back(values.empty() ? 0 : values[0]);  // one duplicate
        ResetLongOperation();
        // A string whose first byte is 0 is an empty Pascal string. The box is given n as its
        // total, which equals the steps expected of n + 1 records.
        StartStatusBox(reinterpret_cast<const unsigned char*>("\0"), reinterpret_cast<const unsigned char*>("\0"),
                       true, false, n, true);
        SQSort(values.data(), int32_t(values.size()), sizeof(int32_t), CompareInts);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << n;
        // Four records take three steps, while one record needs no sorting and leaves the bar at
        // 0.
        EXPECT_EQ(statCurrentStep, values.size() > 1 ? int32_t(values.size()) - 1 : 0) << n;
    }
}

TEST_F(SortingTest, AStoppedSQSortLeavesAPermutation) {
    std::vector<int32_t> values(500);
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), std::mt19937(3));
    std::vector<int32_t> copy = values;
    StartStatusBox(reinterpret_cast<const unsigned char*>("\0"), reinterpret_cast<const unsigned char*>("\0"), true,
                   false, 500, true);
    // Ordering 500 shuffled records takes a comparison sort about 3,770 comparisons on average, so
    // a stop after 1,200 comes well before the end.
    sComparisonsLeft = 1200;
    SQSort(values.data(), int32_t(values.size()), sizeof(int32_t), CompareIntsThenStop);
    // The flag stays set after the sort; TearDown() clears it for the tests that follow.
    EXPECT_TRUE(longOperationAborted);
    EXPECT_FALSE(std::is_sorted(values.begin(), values.end()));
    std::sort(values.begin(), values.end());
    std::sort(copy.begin(), copy.end());
    // Once both are sorted, equality means that each value is still there exactly once: the stop
    // did not fall between the two halves of a move.
    EXPECT_EQ(values, copy);
}
