// The filter Find Again repeats: a deep copy that outlives the tree it was
// made from, and nothing left behind when memory gives out.
#include "Sources/Searching/searching_filters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Toolbox/Memory.h"
#include "tests/support/AppHarness.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Byte 0 of the text holds its length and the characters start at byte 1, so the string is built
// from a pointer and a count instead of being read up to a terminator.
std::string TextOf(ParmHandle h) {
    const SearchParm& p = Parm(h);
    return std::string(reinterpret_cast<const char*>(p.text + 1), p.text[0]);
}

// The tree as text: criteria by their text, groups in brackets, connectors
// as & | ^; every link is checked on the way.
std::string Shape(ParmHandle first, ParmHandle parent) {
    // Nested groups go through the same function with the group's own handle as the expected
    // parent, so one call at the top checks parent and previous links at each depth. The checks
    // are EXPECTs, so a bad link is reported and the walk still goes on to give the text.
    std::string out;
    ParmHandle previous = nullptr;
    for (ParmHandle p = first; p; previous = p, p = Parm(p).next) {
        EXPECT_EQ(Parm(p).parent, parent);
        EXPECT_EQ(Parm(p).previous, previous);
        if (Parm(p).criterion == kCritGroup) out += "[" + Shape(Parm(p).firstChild, p) + "]";
        else out += TextOf(p);
        // The connector's value is the index into the literal: 1 gives &, 2 gives | and 3 gives ^.
        // A record that has a follower but connector 0 prints a space, which then fails the
        // comparison. The last record's connector isn't printed.
        if (Parm(p).next) out += " &|^"[Parm(p).connector];
    }
    return out;
}

// a OR (b AND (c XOR d)) AND e, with b trimmed.
ParmHandle SampleTree() {
    // The tree is built from the inside out, because a group needs its children's handles. Each
    // list of connectors is one shorter than its list of records.
    ParmHandle inner = Group({Criterion(kCritName, kTextIs, "c"), Criterion(kCritName, kTextIs, "d")}, {kConnectXor});
    ParmHandle b = Criterion(kCritName, kTextContains, "b");
    ParmHandle outer = Group({b, inner}, {kConnectAnd});
    // One trimmed record gives the tree blocks of different sizes, so a copy that made each block
    // equally large would be caught by the size check in the first test.
    MinimizeParm(b);
    return Chain({Criterion(kCritName, kTextContains, "a"), outer, Criterion(kCritSize, kNumGreater, "5")},
                 {kConnectOr, kConnectAnd});
}

TEST(RepeatedFilter, ACopyKeepsTheShapeAndOutlivesItsSource) {
    ParmHandle source = SampleTree();
    // The second top-level record is the outer group and its first child is b, the trimmed one.
    // The size is noted now because the source is disposed of before the test ends.
    const size_t trimmed = tb::GetHandleSize(Parm(Parm(source).next).firstChild);
    Filter copy(CopyFilter(source));
    // A null copy has to end the test here, since the lines below follow its links.
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), source);
    EXPECT_EQ(Shape(copy, nullptr), "a|[b&[c^d]]&5");
    EXPECT_EQ(tb::GetHandleSize(Parm(Parm(copy.get()).next).firstChild), trimmed);
    DisposeFilter(source);
    // Read again after the source is gone: the copy shares no block with it.
    EXPECT_EQ(Shape(copy, nullptr), "a|[b&[c^d]]&5");
    // Null in gives null out. CopyFilter also returns null when memory runs out, so a caller has
    // to look at its argument to tell an empty filter from a failed copy.
    EXPECT_EQ(CopyFilter(nullptr), nullptr);
}

TEST(RepeatedFilter, SetRepeatedFilterNeverKeepsTheSlotItself) {
    Filter slot(SampleTree());
    ASSERT_TRUE(SetRepeatedFilter(slot));
    EXPECT_NE(gFilterParm, slot.get());
    EXPECT_EQ(Shape(gFilterParm, nullptr), "a|[b&[c^d]]&5");
    // Setting null counts as success and empties the global. It also means this test leaves no
    // repeated filter behind for the next one.
    ASSERT_TRUE(SetRepeatedFilter(nullptr));
    EXPECT_EQ(gFilterParm, nullptr);
}

TEST(RepeatedFilter, ACopyThatRunsOutOfMemoryLeavesNothing) {
    Filter source(SampleTree());
    // Taken after the source is built, so the source counts on both sides of the comparison and
    // only what the copy leaves behind can make a difference.
    const int64_t before = tb::MemoryInUse();
    {
        MemoryBudgetGuard budget;
        // Room for a few records, not for all six.
        budget.StartWithBudget(int64_t(3 * kGrownParmSize), false);
        EXPECT_EQ(CopyFilter(source), nullptr);
    }
    // The budget runs out partway through the tree. Equal figures mean that the records already
    // copied were released, not just that null was returned.
    EXPECT_EQ(tb::MemoryInUse(), before);
}

// ---------------------------------------------------------------------------
// Make Filter from Item

// The user's data folder in a folder of the test's own.
class MadeFilters : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        // The variable has to be set before UFindParmFolder looks for the folder; otherwise these
        // tests would create and delete files among the user's real filters.
        dataHome.emplace("XDG_DATA_HOME", data.path());
        ASSERT_EQ(UFindParmFolder(true, folder), tb::noErr);
        // The answerer notes each alert's number and replies 1. It captures this fixture, so
        // TearDown must remove it before the fixture is destroyed.
        SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
            alerts.push_back(r.number);
            return 1;
        });
        savedFlags = gAutoFilterFlags;
        savedSave = gSaveAutoFilter;
        Reset();
    }
    void TearDown() override {
        Reset();
        gAutoFilterFlags = savedFlags;
        gSaveAutoFilter = savedSave;
        SetAlertAnswerer(nullptr);
        dataHome.reset();
        ReportWindowTest::TearDown();
    }
    static void Reset() {
        // Each slot is disposed of separately, which works only while no two slots hold the same
        // tree: a shared one would be freed twice. SetUp and TearDown both run this, so slots may
        // be null here.
        for (ParmHandle* slot : {&gUntitledFilterParm, &gSavedFilterParm, &gFilterParm}) {
            DisposeFilter(*slot);
            *slot = nullptr;
        }
        parmInUse[0] = 0;
        // Starts at 1 so that a test expecting 0 proves that making a filter changed it.
        recentSearchWasSimple = 1;
    }
    // The stream is a temporary, closed at the end of the statement, so the file is on disk when
    // Touch returns. Only its name matters to the tests.
    void Touch(const std::string& name) { std::ofstream(folder.path + "/" + name) << "x"; }
    static std::string Name(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
    static std::string AutoName(const std::string& itemName) {
        tb::Str255 item;
        // The length goes into a single byte, so item names here must stay within 255 characters.
        item[0] = uint8_t(itemName.size());
        std::memcpy(item + 1, itemName.data(), itemName.size());
        tb::Str31 out;
        AutoFilterName(item, out);
        return Name(out);
    }
    // Selects the item at `path` of the front catalog's first disk.
    static void Select(WindowRef w, const std::string& path) {
        CatalogWindowInfo* c = Catalog(w);
        const DataPtr item = FindItem(c, c->volumeListHead, path);
        FileDirInfo record;
        GetFileData(item, record, c->scratchRefNum);
        // A failed ASSERT leaves only Select, not the test that called it; the caller carries on
        // without a selection.
        ASSERT_NE(AddASelection(c, w, item, record, 0, true, 0, false), nullptr);
    }
    TempDir data;
    tb::FSRef folder;
    std::optional<ScopedEnv> dataHome;
    std::vector<int16_t> alerts;
    uint32_t savedFlags = 0;
    uint8_t savedSave = 0;
};

TEST_F(MadeFilters, ASavedFilterTakesAFreeNameWhateverHoldsTheOthers) {
    const std::string long31 = "A name of thirty-one characters";
    ASSERT_EQ(long31.size(), 31u);
    struct Case {
        const char* what;
        std::string item;
        std::vector<std::string> present;
        std::string name;
    };
    std::vector<std::string> nine{long31};
    // Cutting to 29 characters and adding "-1" to "-9" gives 31 again, the most a Str31 holds.
    // With these and the full name taken, the next suffix "-10" needs three characters, so the
    // stem shrinks to 28.
    for (int n = 1; n <= 9; ++n) nine.push_back(long31.substr(0, 29) + "-" + std::to_string(n));
    const Case cases[] = {
        {"free", "Report", {}, "Report"},
        {"taken by any file, in any case", "Report", {"report"}, "Report-1"},
        {"-1 and -2 taken", "Report", {"Report", "Report-1", "REPORT-2"}, "Report-3"},
        {"cut before -1", long31, {long31}, long31.substr(0, 29) + "-1"},
        {"cut before -10", long31, nine, long31.substr(0, 28) + "-10"},
        {"colons", "a:b", {}, "a-b"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const std::string& name : k.present) Touch(name);
        EXPECT_EQ(AutoName(k.item), k.name);
        // Files are removed after each case, or "report" from one case would change the free name
        // found in the next.
        for (const std::string& name : k.present) std::remove((folder.path + "/" + name).c_str());
    }
}

TEST_F(MadeFilters, KeptAsTheUntitledFilterOrSavedAndRepeatedFromACopy) {
    // Two files share a name but differ in folder and size, so the count of hits at the end shows
    // what the filter goes by.
    WindowRef w = OpenDisks({Disk("Work", 1, {Folder("Docs", {File("plan.txt", 3000)}), File("plan.txt", 10)})});
    Select(w, "Docs/plan.txt");
    gAutoFilterFlags = 0x81900000;
    gSaveAutoFilter = 0;
    DoMakeFilterFromFile(Catalog(w));
    ASSERT_NE(gUntitledFilterParm, nullptr);
    EXPECT_EQ(parmInUse[0], 0);
    EXPECT_EQ(recentSearchWasSimple, 0);
    // The escape is the length byte, 8 for "plan.txt". It ends at the p because p is no hex digit;
    // a name starting with a digit or a to f would be swallowed by it. No file of that name may
    // exist, as the filter was not saved.
    EXPECT_FALSE(CreateFSRefForFilter(reinterpret_cast<const unsigned char*>("\x08plan.txt"), nullptr));
    ASSERT_NE(gFilterParm, nullptr);
    EXPECT_NE(gFilterParm, gUntitledFilterParm);

    gSaveAutoFilter = 1;
    Touch("plan.txt");  // something of that name is there already
    DoMakeFilterFromFile(Catalog(w));
    // The suffix follows the whole name, extension included.
    EXPECT_EQ(Name(parmInUse), "plan.txt-1");
    ParmHandle back = nullptr;
    ASSERT_TRUE(ReadFilterFromDisk(&back, parmInUse));
    Filter read(back);
    ResolveFilter(read);
    EXPECT_NE(gFilterParm, gSavedFilterParm);
    // A dialog reading another filter over the slot frees its tree; the
    // filter to repeat is untouched and still finds the one item.
    DisposeFilter(gSavedFilterParm);
    // Cleared by hand, or Reset in TearDown would free the same tree again.
    gSavedFilterParm = nullptr;
    CatalogWindowInfo* c = Catalog(w);
    uint32_t hits = 0;
    for (const DataPtr& ref : AllItems(c, true)) {
        FileDirInfo record;
        GetFileData(ref, record, c->scratchRefNum);
        const bool passes = EvaluateFilter(c, gFilterParm, ref, record);
        // The two filters are compared on each item, misses included, so a saved filter that
        // matched too much would fail as well.
        EXPECT_EQ(passes, EvaluateFilter(c, read, ref, record)) << "the file holds the same filter";
        hits += passes ? 1 : 0;
    }
    EXPECT_EQ(hits, 2u) << "both files named plan.txt";
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MadeFilters, AFilterThatCannotBeWrittenIsReportedAndStaysInUse) {
    WindowRef w = OpenDisks({Disk("Work", 1, {File("plan.txt", 10)})});
    Select(w, "plan.txt");
    // The filters folder is a file: nothing can be written into it.
    ASSERT_EQ(rmdir(folder.path.c_str()), 0);
    std::ofstream(folder.path) << "not a folder";
    gAutoFilterFlags = 0x81900000;
    gSaveAutoFilter = 1;
    DoMakeFilterFromFile(Catalog(w));
    // Exactly one alert is required before alerts[0] is read.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], 92);
    EXPECT_EQ(parmInUse[0], 0) << "no saved filter names a file that is not there";
    // After the failed write the filter is held as the untitled one and can still be repeated,
    // while the saved slot and its name stay empty.
    EXPECT_NE(gUntitledFilterParm, nullptr);
    EXPECT_EQ(gSavedFilterParm, nullptr);
    EXPECT_NE(gFilterParm, nullptr);
    std::remove(folder.path.c_str());
}

}  // namespace
