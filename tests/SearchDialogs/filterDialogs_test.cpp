// Filter trees: linking, deleting, the clean-up after deletions, row
// numbering, trimming and growing, and freeing long lists.
#include "Sources/SearchDialogs/filterDialogs.h"

#include <gtest/gtest.h>

#include "tests/support/FilterBuilder.h"

using namespace qvtest;

namespace {

ParmHandle Name(const std::string& text) { return Criterion(kCritName, kTextContains, text); }

std::string TextOf(ParmHandle h) {
    const SearchParm& p = Parm(h);
    return std::string(reinterpret_cast<const char*>(p.text + 1), p.text[0]);
}

TEST(FilterTree, CriteriaMenusByFamily) {
    struct Case {
        int16_t criterion, menu;
    } cases[] = {{1, 51}, {3, 51}, {17, 51}, {21, 51}, {22, 51}, {24, 51}, {25, 51}, {2, 52},  {10, 52},
                 {12, 52}, {13, 52}, {18, 52}, {19, 52}, {4, 53},  {5, 53},  {6, 53},  {9, 53},  {26, 53},
                 {7, 54},  {8, 54},  {15, 54}, {16, 54}, {0, 0},   {11, 0},  {14, 0},  {20, 0},  {23, 0},
                 {27, 0},  {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetCriteriaMenu(c.criterion), c.menu) << c.criterion;
}

TEST(FilterTree, AddParmToListJoinsByAnd) {
    Filter list;
    ParmHandle a = Name("a"), b = Name("b");
    AddParmToList(list.ref(), a);
    EXPECT_EQ(list.get(), a);
    EXPECT_EQ(Parm(a).connector, kConnectNone);
    AddParmToList(list.ref(), b);
    EXPECT_EQ(Parm(a).next, b);
    EXPECT_EQ(Parm(b).previous, a);
    EXPECT_EQ(Parm(a).connector, kConnectAnd);
    EXPECT_EQ(Parm(b).next, nullptr);
    EXPECT_TRUE(ParmsOnSameLevel(a, b));
    EXPECT_FALSE(ParmsOnSameLevel(b, a));
}

TEST(FilterTree, DeletingTheOnlyCriterionLeavesTheEmptyFilter) {
    Filter list(Name("x"));
    DeleteParmFromList(list.ref(), list.get());
    EXPECT_EQ(list.get(), nullptr);
}

TEST(FilterTree, DeletingTheLastOfAListClearsTheConnectorBefore) {
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c");
    Filter list(Chain({a, b, c}, {kConnectOr, kConnectXor}));
    DeleteParmFromList(list.ref(), c);
    EXPECT_EQ(Parm(b).next, nullptr);
    EXPECT_EQ(Parm(b).connector, kConnectNone);
    DeleteParmFromList(list.ref(), a);
    EXPECT_EQ(list.get(), b);
    EXPECT_EQ(Parm(b).previous, nullptr);
}

TEST(FilterTree, AGroupOfOneGivesWayToItsMember) {
    // x OR (y AND z) XOR w; deleting z leaves (y); the clean-up puts y in
    // the group's place with the group's connector.
    ParmHandle x = Name("x"), y = Name("y"), z = Name("z"), w = Name("w");
    ParmHandle g = Group({y, z}, {kConnectAnd});
    Filter list(Chain({x, g, w}, {kConnectOr, kConnectXor}));
    ParmHandle members = Parm(g).firstChild;
    DeleteParmFromList(members, z);
    Parm(g).firstChild = members;
    for (int pass = 0; pass < 3; ++pass) CleanUpParmList(list.ref());
    EXPECT_EQ(Parm(x).next, y);
    EXPECT_EQ(Parm(y).previous, x);
    EXPECT_EQ(Parm(y).next, w);
    EXPECT_EQ(Parm(w).previous, y);
    EXPECT_EQ(Parm(y).parent, nullptr);
    EXPECT_EQ(Parm(y).connector, kConnectXor);
    EXPECT_EQ(GetParmHandle(2, list), y);
}

TEST(FilterTree, AnEmptyFirstGroupIsDeleted) {
    ParmHandle a = Name("a"), b = Name("b");
    ParmHandle g = Group({a}, {});
    Filter list(Chain({g, b}, {kConnectAnd}));
    ParmHandle members = Parm(g).firstChild;
    DeleteParmFromList(members, a);
    Parm(g).firstChild = members;
    CleanUpParmList(list.ref());
    EXPECT_EQ(list.get(), b);
    EXPECT_EQ(Parm(b).previous, nullptr);
}

TEST(FilterTree, RowsNumberCriteriaDepthFirst) {
    // a AND (b OR (c XOR d)) AND e: rows a b c d e.
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c"), d = Name("d"), e = Name("e");
    ParmHandle inner = Group({c, d}, {kConnectXor});
    ParmHandle outer = Group({b, inner}, {kConnectOr});
    Filter tree(Chain({a, outer, e}, {kConnectAnd, kConnectAnd}));
    EXPECT_EQ(GetParmHandle(0, tree), nullptr);
    const ParmHandle rows[] = {a, b, c, d, e};
    for (int32_t n = 0; n < 5; ++n) {
        EXPECT_EQ(GetParmHandle(n + 1, tree), rows[n]) << n;
        EXPECT_EQ(GetParmNumber(rows[n], tree), n) << n;
    }
}

TEST(FilterTree, TrimmingKeepsTheTextAndGrowingRestoresTheBuffer) {
    ParmHandle a = Criterion(kCritName, kTextIs, "Budget");
    ParmHandle g = Group({a}, {});
    Filter tree(Chain({g, Criterion(kCritKind, kTextContains, "")}, {kConnectOr}));
    MaxMinFilter(tree, false);
    EXPECT_EQ(tb::GetHandleSize(a), TrimmedParmSize(6));
    EXPECT_EQ(tb::GetHandleSize(g), TrimmedParmSize(0));
    EXPECT_EQ(TextOf(a), "Budget");
    EXPECT_EQ(Parm(g).firstChild, a);
    MaxMinFilter(tree, true);
    EXPECT_EQ(tb::GetHandleSize(a), kGrownParmSize);
    EXPECT_EQ(TextOf(a), "Budget");
    EXPECT_EQ(Parm(a).text[200], 0);
}

TEST(FilterTree, LongListsAreFreedWithoutDeepRecursion) {
    DisposeFilter(nullptr);
    std::vector<ParmHandle> records;
    for (int i = 0; i < 100000; ++i) records.push_back(Name("n"));
    Filter tree(Chain(records, std::vector<int16_t>(records.size(), kConnectOr)));
    MaxMinFilter(tree, false);
    EXPECT_EQ(GetParmNumber(records.back(), tree), 99999);
}

}  // namespace
