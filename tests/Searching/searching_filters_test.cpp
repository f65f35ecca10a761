// The filter Find Again repeats: a deep copy that outlives the tree it was
// made from, and nothing left behind when memory gives out.
#include "Sources/Searching/searching_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Toolbox/Memory.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/MemoryBudget.h"

using namespace qvtest;

namespace {

std::string TextOf(ParmHandle h) {
    const SearchParm& p = Parm(h);
    return std::string(reinterpret_cast<const char*>(p.text + 1), p.text[0]);
}

// The tree as text: criteria by their text, groups in brackets, connectors
// as & | ^; every link is checked on the way.
std::string Shape(ParmHandle first, ParmHandle parent) {
    std::string out;
    ParmHandle previous = nullptr;
    for (ParmHandle p = first; p; previous = p, p = Parm(p).next) {
        EXPECT_EQ(Parm(p).parent, parent);
        EXPECT_EQ(Parm(p).previous, previous);
        if (Parm(p).criterion == kCritGroup) out += "[" + Shape(Parm(p).firstChild, p) + "]";
        else out += TextOf(p);
        if (Parm(p).next) out += " &|^"[Parm(p).connector];
    }
    return out;
}

// a OR (b AND (c XOR d)) AND e, with b trimmed.
ParmHandle SampleTree() {
    ParmHandle inner = Group({Criterion(kCritName, kTextIs, "c"), Criterion(kCritName, kTextIs, "d")}, {kConnectXor});
    ParmHandle b = Criterion(kCritName, kTextContains, "b");
    ParmHandle outer = Group({b, inner}, {kConnectAnd});
    MinimizeParm(b);
    return Chain({Criterion(kCritName, kTextContains, "a"), outer, Criterion(kCritSize, kNumGreater, "5")},
                 {kConnectOr, kConnectAnd});
}

TEST(RepeatedFilter, ACopyKeepsTheShapeAndOutlivesItsSource) {
    ParmHandle source = SampleTree();
    const size_t trimmed = tb::GetHandleSize(Parm(Parm(source).next).firstChild);
    Filter copy(CopyFilter(source));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), source);
    EXPECT_EQ(Shape(copy, nullptr), "a|[b&[c^d]]&5");
    EXPECT_EQ(tb::GetHandleSize(Parm(Parm(copy.get()).next).firstChild), trimmed);
    DisposeFilter(source);
    // Read again after the source is gone: the copy shares no block with it.
    EXPECT_EQ(Shape(copy, nullptr), "a|[b&[c^d]]&5");
    EXPECT_EQ(CopyFilter(nullptr), nullptr);
}

TEST(RepeatedFilter, SetRepeatedFilterNeverKeepsTheSlotItself) {
    Filter slot(SampleTree());
    ASSERT_TRUE(SetRepeatedFilter(slot));
    EXPECT_NE(gFilterParm, slot.get());
    EXPECT_EQ(Shape(gFilterParm, nullptr), "a|[b&[c^d]]&5");
    ASSERT_TRUE(SetRepeatedFilter(nullptr));
    EXPECT_EQ(gFilterParm, nullptr);
}

TEST(RepeatedFilter, ACopyThatRunsOutOfMemoryLeavesNothing) {
    Filter source(SampleTree());
    const int64_t before = tb::MemoryInUse();
    {
        MemoryBudgetGuard budget;
        // Room for a few records, not for all six.
        budget.StartWithBudget(int64_t(3 * kGrownParmSize), false);
        EXPECT_EQ(CopyFilter(source), nullptr);
    }
    EXPECT_EQ(tb::MemoryInUse(), before);
}

}  // namespace
