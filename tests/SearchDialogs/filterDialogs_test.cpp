// Filter trees: linking, deleting, the clean-up after deletions, row
// numbering, trimming and growing, and freeing long lists.
#include "Sources/SearchDialogs/filterDialogs.h"

#include <gtest/gtest.h>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FilterBuilder.h"

using namespace qvtest;

namespace {

// Most trees here are built from this criterion; it gives short row texts, with the letter telling
// the records apart.
ParmHandle Name(const std::string& text) { return Criterion(kCritName, kTextContains, text); }

// The text is a counted string: byte 0 holds the length and the characters start at byte 1.
std::string TextOf(ParmHandle h) {
    const SearchParm& p = Parm(h);
    return std::string(reinterpret_cast<const char*>(p.text + 1), p.text[0]);
}

TEST(FilterTree, CriteriaMenusByFamily) {
    // Besides the four menus, the table covers numbers that belong to none of them, within the
    // range (11, 14, 20, 23) and outside it (-1, 27). They give 0.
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
    // A connector is stored in the earlier of the two records it joins, so a record with nothing
    // after it has none.
    EXPECT_EQ(Parm(a).connector, kConnectNone);
    AddParmToList(list.ref(), b);
    EXPECT_EQ(Parm(a).next, b);
    EXPECT_EQ(Parm(b).previous, a);
    EXPECT_EQ(Parm(a).connector, kConnectAnd);
    EXPECT_EQ(Parm(b).next, nullptr);
    // The test follows the list forwards: b can be reached from a, but not a from b. Callers must
    // pass the earlier record first.
    EXPECT_TRUE(ParmsOnSameLevel(a, b));
    EXPECT_FALSE(ParmsOnSameLevel(b, a));
}

TEST(FilterTree, DeletingTheOnlyCriterionLeavesTheEmptyFilter) {
    Filter list(Name("x"));
    // The list head is passed by reference, so removing its one record can set it to null, which
    // stands for the empty filter.
    DeleteParmFromList(list.ref(), list.get());
    EXPECT_EQ(list.get(), nullptr);
}

TEST(FilterTree, DeletingTheLastOfAListClearsTheConnectorBefore) {
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c");
    Filter list(Chain({a, b, c}, {kConnectOr, kConnectXor}));
    // b was joined to c by XOR. With c gone there is nothing to join, and a connector left in b
    // would show at the end of the last row.
    DeleteParmFromList(list.ref(), c);
    EXPECT_EQ(Parm(b).next, nullptr);
    EXPECT_EQ(Parm(b).connector, kConnectNone);
    // Deleting the first record moves the head to b and clears b's link back to the deleted one.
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
    // Deleting may change the head of the list it is given. This list's head is kept in the group,
    // so it is copied out, passed and then written back.
    ParmHandle members = Parm(g).firstChild;
    DeleteParmFromList(members, z);
    Parm(g).firstChild = members;
    // Repeated passes must give the same tree as one that is already tidy, so running the clean-up
    // again does no harm.
    for (int pass = 0; pass < 3; ++pass) CleanUpParmList(list.ref());
    EXPECT_EQ(Parm(x).next, y);
    EXPECT_EQ(Parm(y).previous, x);
    EXPECT_EQ(Parm(y).next, w);
    EXPECT_EQ(Parm(w).previous, y);
    EXPECT_EQ(Parm(y).parent, nullptr);
    // After z was deleted y had no connector of its own. It takes the group's XOR, which keeps the
    // join to w.
    EXPECT_EQ(Parm(y).connector, kConnectXor);
    EXPECT_EQ(GetParmHandle(2, list), y);
}

TEST(FilterTree, AnEmptyFirstGroupIsDeleted) {
    ParmHandle a = Name("a"), b = Name("b");
    ParmHandle g = Group({a}, {});
    Filter list(Chain({g, b}, {kConnectAnd}));
    ParmHandle members = Parm(g).firstChild;
    // This empties the group, so members becomes null and is stored as such before the clean-up
    // looks at it.
    DeleteParmFromList(members, a);
    Parm(g).firstChild = members;
    CleanUpParmList(list.ref());
    // The group was the head of the list, so its removal must move the head as well as clear b's
    // link back.
    EXPECT_EQ(list.get(), b);
    EXPECT_EQ(Parm(b).previous, nullptr);
}

TEST(FilterTree, RowsNumberCriteriaDepthFirst) {
    // a AND (b OR (c XOR d)) AND e: rows a b c d e.
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c"), d = Name("d"), e = Name("e");
    ParmHandle inner = Group({c, d}, {kConnectXor});
    ParmHandle outer = Group({b, inner}, {kConnectOr});
    Filter tree(Chain({a, outer, e}, {kConnectAnd, kConnectAnd}));
    // GetParmHandle counts rows from 1 and gives null for 0, while GetParmNumber counts from 0.
    // The loop below therefore looks up n + 1 and expects n back. Groups take no number of their
    // own.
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
    // False trims the records to the length of their text and true grows them again. The walk has
    // to go into groups, since the record with the text is a member of one.
    MaxMinFilter(tree, false);
    EXPECT_EQ(tb::GetHandleSize(a), TrimmedParmSize(6));
    // A group has no text, so it shrinks to the size for zero characters.
    EXPECT_EQ(tb::GetHandleSize(g), TrimmedParmSize(0));
    EXPECT_EQ(TextOf(a), "Budget");
    // Resizing keeps the handles, so the links between records still hold afterwards.
    EXPECT_EQ(Parm(g).firstChild, a);
    MaxMinFilter(tree, true);
    EXPECT_EQ(tb::GetHandleSize(a), kGrownParmSize);
    EXPECT_EQ(TextOf(a), "Budget");
    // The regrown part lies beyond the text and must read as zero, not as leftover memory.
    EXPECT_EQ(Parm(a).text[200], 0);
}

TEST(FilterTree, LongListsAreFreedWithoutDeepRecursion) {
    DisposeFilter(nullptr);
    std::vector<ParmHandle> records;
    for (int i = 0; i < 100000; ++i) records.push_back(Name("n"));
    // One flat list of 100,000 records: a walk that called itself for the next record would need
    // as many stack frames. Trimming and numbering both have to get to the end of it.
    Filter tree(Chain(records, std::vector<int16_t>(records.size(), kConnectOr)));
    MaxMinFilter(tree, false);
    EXPECT_EQ(GetParmNumber(records.back(), tree), 99999);
}

// ---- Row texts and the summary ----

std::vector<std::string> RowTexts(ParmHandle tree) {
    // Rows are asked for from 1 upwards until none is found, so an empty filter gives an empty
    // vector.
    std::vector<std::string> rows;
    for (int32_t n = 1; ParmHandle p = GetParmHandle(n, tree); ++n) rows.push_back(ConstructParmString(p));
    return rows;
}

using Texts = std::vector<std::string>;

class FilterRows : public ::testing::Test {
protected:
    void SetUp() override {
        // The thousands separator is a global setting. It is fixed to a comma so that texts such
        // as "1,234,567" do not depend on the system, and the old value is put back in TearDown.
        savedSeparator_ = intlStuff[1];
        intlStuff[1] = ',';
    }
    void TearDown() override { intlStuff[1] = savedSeparator_; }
    uint8_t savedSeparator_ = 0;
};

TEST_F(FilterRows, EachCriterionShowsItsOperatorAndValue) {
    // The second argument of ValueCriterion is the operator's number, whose meaning depends on the
    // criterion: 2 reads "is greater than" for a size, "is not" for a creator and, further down,
    // "is before" for a date.
    struct Case {
        ParmHandle parm;
        const char* row;
    } cases[] = {
        {Criterion(kCritName, kTextStartsWith, "Budget"), "Name starts with “Budget”"},
        {Criterion(kCritComment, kTextNotContains, "old"), "Finder comment does not contain “old”"},
        {ValueCriterion(kCritSize, 2, 1234567), "Size (KB) is greater than 1,234,567 KB"},
        {ValueCriterion(kCritDepth, 1, 3), "Depth is 3"},
        {ValueCriterion(kCritItemsInFolder, 3, 1000), "Items in folder is less than 1,000"},
        {ValueCriterion(kCritLabel, 1, 1), "Finder label is ‘None’"},
        {ValueCriterion(kCritType, 1, 0x54455854), "Type is ‘TEXT’"},
        {ValueCriterion(kCritCreator, 2, 0x71566F52), "Creator is not ‘qVoR’"},
        {ValueCriterion(kCritAttribute, 1, kAttrFolder), "Attribute is Folder"},
        {ValueCriterion(kCritDiskType, 2, 2), "Disk type is not Floppy disk"},
    };
    for (const Case& c : cases) {
        // Gives the record an owner for the length of this pass.
        Filter owner(c.parm);
        EXPECT_EQ(ConstructParmString(c.parm), c.row);
    }
    // A label shows its name between the quotes.
    Filter label(ValueCriterion(kCritLabel, 1, 3));
    const std::string row = ConstructParmString(label);
    EXPECT_EQ(row.rfind("Finder label is ‘", 0), 0u) << row;
    // The closing quote takes three bytes in UTF-8, so the last three bytes are compared. The
    // label's name itself is left open; the next check just demands that there is one.
    EXPECT_EQ(row.substr(row.size() - 3), "’") << row;
    EXPECT_GT(row.size(), std::string("Finder label is ‘’").size()) << row;
    // A date shows in the long form, without the time.
    Filter date(ValueCriterion(kCritModified, 2, 3786912000u));
    // The expected text comes from the date routine itself, so the test does not fix how a date is
    // spelled.
    EXPECT_EQ(ConstructParmString(date), "Modified is before " + UCarbonDateAsLongString(3786912000u, true, false));
}

TEST_F(FilterRows, BracketsOpenAndCloseOnTheGroupsEdgesAndTheConnectorFollows) {
    // a AND ((b OR c) XOR d) OR e
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c"), d = Name("d"), e = Name("e");
    ParmHandle inner = Group({b, c}, {kConnectOr});
    // b is the first member of inner, and inner the first of outer, so b's row opens two brackets.
    // c closes inner and then shows inner's connector, "or else"; d closes outer and shows outer's
    // "or". A group's connector follows its closing bracket, on the row of its last member.
    ParmHandle outer = Group({inner, d}, {kConnectXor});
    Filter tree(Chain({a, outer, e}, {kConnectAnd, kConnectOr}));
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” and", "[ [ Name contains “b” or", "Name contains “c” ] or else",
                                     "Name contains “d” ] or", "Name contains “e”"}));
    // The summary puts a space after the last row too, so its text ends in one.
    EXPECT_EQ(BuildFilterString(tree), "Name contains “a” and [ [ Name contains “b” or Name contains “c” ] or else "
                                       "Name contains “d” ] or Name contains “e” ");
    EXPECT_EQ(BuildFilterString(nullptr), "No filter");
}

TEST_F(FilterRows, TheSummaryStopsAt255Characters) {
    std::vector<ParmHandle> records;
    // "Name contains “abcde” and " takes 26 characters, so 40 rows come to over 1,000 and the
    // limit must cut in. It counts characters and not bytes; the curly quotes take three bytes
    // each.
    for (int i = 0; i < 40; ++i) records.push_back(Name("abcde"));
    Filter tree(Chain(records, std::vector<int16_t>(records.size(), kConnectAnd)));
    const std::string summary = BuildFilterString(tree);
    EXPECT_EQ(tb::UTF8CharCount(summary), 255u);
    EXPECT_EQ(summary.rfind("Name contains “abcde” and Name", 0), 0u);
}

// ---- Grouping ----

TEST(FilterGroups, CommonParentsCoverExactlyTheRows) {
    // a AND (b OR c OR d) XOR e: rows a b c d e.
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c"), d = Name("d"), e = Name("e");
    ParmHandle g = Group({b, c, d}, {kConnectOr, kConnectOr});
    Filter tree(Chain({a, g, e}, {kConnectAnd, kConnectXor}));
    // The fields a and b give the run of neighbours on one level that covers the rows exactly. For
    // rows a to d the end climbs from d to its group, as d is that group's last member. For a to c
    // it cannot climb, because d would be covered too.
    struct Case {
        ParmHandle first, last;
        ParmHandle a, b;  // none: no run covers the rows
        bool groupable, grouped;
    } cases[] = {
        {a, e, a, e, false, false},   // the whole top level
        {a, d, a, g, true, false},    // a and the whole group
        {b, d, b, d, false, true},    // exactly the group
        {b, c, b, c, true, false},    // the group's first two
        {c, e, nullptr, nullptr, false, false},  // starts inside the group, ends outside
        {a, c, nullptr, nullptr, false, false},  // ends inside the group
        {c, c, c, c, false, false},   // one row
    };
    for (const Case& k : cases) {
        // Both start as null, and the cases without a common run expect them to be null
        // afterwards.
        ParmHandle ra = nullptr, rb = nullptr;
        EXPECT_EQ(FindCommonParents(k.first, k.last, ra, rb), k.a != nullptr) << GetParmNumber(k.first, tree);
        EXPECT_EQ(ra, k.a);
        EXPECT_EQ(rb, k.b);
        // A run can be grouped when it has at least two neighbours and leaves out part of their
        // level. One row fails the first condition, a to e and b to d the second.
        EXPECT_EQ(ParmsAreGroupable(k.first, k.last), k.groupable) << GetParmNumber(k.first, tree);
        EXPECT_EQ(ParmsAreGrouped(k.first, k.last), k.grouped) << GetParmNumber(k.first, tree);
    }
}

TEST_F(FilterRows, GroupingAndUngroupingMoveTheBracketsAndKeepTheConnectors) {
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c");
    Filter tree(Chain({a, b, c}, {kConnectAnd, kConnectOr}));
    // The group takes a's place at the head of the list. The AND stays between the members, while
    // b's OR moves out to the group, which is now what c follows.
    ASSERT_TRUE(GroupParms(tree.ref(), a, b));
    EXPECT_EQ(RowTexts(tree), (Texts{"[ Name contains “a” and", "Name contains “b” ] or", "Name contains “c”"}));
    const ParmHandle g = tree.get();
    EXPECT_EQ(Parm(g).criterion, kCritGroup);
    EXPECT_EQ(Parm(g).firstChild, a);
    EXPECT_EQ(Parm(b).connector, kConnectNone);
    // The record after the run must point back to the group and no longer to b.
    EXPECT_EQ(Parm(c).previous, g);

    // The first two of the group of two can be grouped no further; of a group of three they nest.
    EXPECT_FALSE(GroupParms(tree.ref(), a, b));
    // Ungrouping reverses this: the group's OR returns to b, which again stands directly before c.
    ASSERT_TRUE(UngroupParms(tree.ref(), a, b));
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” and", "Name contains “b” or", "Name contains “c”"}));
    EXPECT_EQ(tree.get(), a);
    EXPECT_EQ(Parm(b).parent, nullptr);

    ParmHandle d = Name("d");
    AddParmToList(tree.ref(), d);
    // b, c and d are grouped first and then b and c within them, so the second group is made
    // inside an existing one and becomes its first member.
    ASSERT_TRUE(GroupParms(tree.ref(), b, d));
    ASSERT_TRUE(GroupParms(tree.ref(), b, c));
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” and", "[ [ Name contains “b” or", "Name contains “c” ] and",
                                     "Name contains “d” ]"}));
    const ParmHandle outer = Parm(a).next;
    // From a, the way to b leads through the outer group's first child and then the inner group's.
    EXPECT_EQ(Parm(Parm(outer).firstChild).firstChild, b);
    EXPECT_EQ(Parm(d).parent, outer) << "the third member stays in the outer group";
    EXPECT_FALSE(ParmsAreGroupable(c, d)) << "the rows start inside the inner group";
    // Just the inner group is dissolved. Its members move up one level, so the outer group must
    // take b as its first child again.
    ASSERT_TRUE(UngroupParms(tree.ref(), b, c));
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” and", "[ Name contains “b” or", "Name contains “c” and",
                                     "Name contains “d” ]"}));
    EXPECT_EQ(Parm(outer).firstChild, b);
}

TEST_F(FilterRows, NewCriteriaAreInsertedBeforeARowOrAppendedJoinedByAnd) {
    Filter tree;
    ParmHandle a = Name("a");
    // A null position means the end of the list; in an empty filter the new record becomes the
    // head.
    InsertParmInList(tree.ref(), a, nullptr);
    EXPECT_EQ(tree.get(), a);
    InsertParmInList(tree.ref(), Name("b"), nullptr);
    ParmHandle b = GetParmHandle(2, tree);
    // Set to OR by hand, so that the rows below show whether inserting y keeps the connector that
    // a already had.
    Parm(a).connector = kConnectOr;
    ParmHandle g = Group({Name("c"), Name("d")}, {kConnectXor});
    AddParmToList(tree.ref(), g);
    // Before the group's first member: inside the group.
    InsertParmInList(tree.ref(), Name("x"), Parm(g).firstChild);
    // y goes between a and b. a keeps its OR, now leading to y, and y gets the AND that joins it
    // to b.
    InsertParmInList(tree.ref(), Name("y"), b);
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” or", "Name contains “y” and", "Name contains “b” and",
                                     "[ Name contains “x” and", "Name contains “c” or else", "Name contains “d” ]"}));
    // x went in before the group's first member, so it needs the group as its parent and the group
    // needs x as its first child. With one link missing, the bracket would open on the wrong row.
    EXPECT_EQ(Parm(GetParmHandle(4, tree)).parent, g);
    EXPECT_EQ(Parm(g).firstChild, GetParmHandle(4, tree));
}

TEST_F(FilterRows, DeleteRemovesTheSelectedRowsOnlyAndTidiesTheGroups) {
    // The row numbers count from 0, in any order, as the descending list shows.
    struct Case {
        std::vector<int32_t> rows;
        Texts left;
    } cases[] = {
        // Rows 1 and 3 of "a, (b, c), d": row 2 stays, and the group of one gives way to its member.
        {{0, 2}, {"Name contains “b” or", "Name contains “d”"}},
        // Both members of the group and the last row.
        {{1, 2, 3}, {"Name contains “a”"}},
        // Every row: the empty filter.
        {{3, 2, 1, 0}, {}},
        {{}, {"Name contains “a” and", "[ Name contains “b” or else", "Name contains “c” ] or", "Name contains “d”"}},
    };
    for (const Case& k : cases) {
        ParmHandle g = Group({Name("b"), Name("c")}, {kConnectXor});
        Filter tree(Chain({Name("a"), g, Name("d")}, {kConnectAnd, kConnectOr}));
        // The numbers refer to the rows as they were before the call. In {1, 2, 3} the deletion of
        // row 1 must not shift what 2 and 3 stand for, or the wrong rows would go.
        DeleteParmRows(tree.ref(), k.rows);
        EXPECT_EQ(RowTexts(tree), k.left) << k.rows.size();
    }
    // The only members of two groups in one step: both groups go.
    ParmHandle g1 = Group({Name("b")}, {}), g2 = Group({Name("d"), Name("e")}, {kConnectOr});
    Filter tree(Chain({Name("a"), g1, Name("c"), g2}, {kConnectAnd, kConnectOr, kConnectAnd}));
    DeleteParmRows(tree.ref(), {1, 3, 4});
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” and", "Name contains “c”"}));
    // The row texts would not show an empty group, so the records themselves are looked through.
    for (ParmHandle p = tree.get(); p; p = Parm(p).next) EXPECT_NE(Parm(p).criterion, kCritGroup);
}

// ---- The filter editing dialog, driven as a user would ----

DialogAction ClickRow(int32_t row, bool shift = false, bool ctrl = false, bool twice = false) {
    // The returned action runs later, when the dialog is open, so it keeps copies of the
    // arguments. Rows count from 0.
    return [=](tb::DialogRef d) { tb::DialogTestClickListRow(d, kFEList, row, shift, ctrl, twice); };
}

DialogAction ExpectRows(Texts rows) {
    return [rows](tb::DialogRef d) {
        // The rows are gathered and compared as a whole, so a missing or extra row fails the check
        // as much as a wrong text.
        Texts shown;
        for (int32_t r = 0; r < tb::CountDialogListRows(d, kFEList); ++r)
            shown.push_back(tb::GetDialogListRowText(d, kFEList, r));
        EXPECT_EQ(shown, rows);
    };
}

// The commands the selection offers: Edit, Delete, Group, Ungroup and the connector popup.
DialogAction ExpectOffered(bool edit, bool remove, bool group, bool ungroup, bool connector) {
    return [=](tb::DialogRef d) {
        // A highlight value of 255 marks a disabled control in the Dialog Manager, so anything
        // else counts as offered.
        const auto on = [d](int16_t item) { return tb::GetDialogItemHilite(d, item) != 255; };
        EXPECT_EQ(on(kFEEdit), edit);
        EXPECT_EQ(on(kFEDelete), remove);
        EXPECT_EQ(on(kFEGroup), group);
        EXPECT_EQ(on(kFEUngroup), ungroup);
        EXPECT_EQ(on(kFEConnectorPopup), connector);
    };
}

// In the one-criterion Find dialog: the value typed, then OK or Cancel.
DialogAction TypeValue(const std::string& text) {
    // The item number is worked out for the value field of criterion 1. The action must run while
    // the Find dialog is in front, and the click that closes it is a separate action.
    return [text](tb::DialogRef d) { tb::SetDialogItemText(d, SDItemToDialogItem(1, kSDValueField), text); };
}

bool RunEditor(ParmHandle& tree, std::vector<DialogAction> actions) {
    // Counted before the vector is moved into the run, after which its size can no longer be
    // relied on.
    const size_t count = actions.size();
    DialogRun run(std::move(actions));
    const bool ok = DoEditFilterDialog(nullptr, nullptr, tree, kCriterionDialogID,
                                       "dialog box string find items whose prompt");
    // If the dialog closes early, the remaining actions and the checks in them do not run. Without
    // this comparison such a test would pass unnoticed.
    EXPECT_EQ(run.done(), count) << "not every action ran";
    return ok;
}

TEST_F(FilterRows, TheEditorGroupsUngroupsDeletesAndEditsTheSelectedRows) {
    ParmHandle a = Name("a"), b = Name("b"), c = Name("c");
    Filter tree(Chain({a, b, c}, {kConnectAnd, kConnectOr}));
    // The actions run in this order, each on the state the last one left. Click(1) occurs twice:
    // the first closes the Find dialog opened by the double click, and the last closes the editor
    // itself.
    const bool ok = RunEditor(tree.ref(), {
        ExpectRows({"Name contains “a” and", "Name contains “b” or", "Name contains “c”"}),
        ExpectOffered(false, false, false, false, false),
        ClickRow(0),
        ExpectOffered(true, true, false, false, true),
        ClickRow(1, true),
        ExpectOffered(false, true, true, false, true),
        Click(kFEGroup),
        ExpectRows({"[ Name contains “a” and", "Name contains “b” ] or", "Name contains “c”"}),
        ExpectOffered(false, true, false, true, true),
        Click(kFEUngroup),
        ExpectRows({"Name contains “a” and", "Name contains “b” or", "Name contains “c”"}),
        // Rows 1 and 3, Ctrl-clicked: Delete takes those two only.
        ClickRow(0),
        ClickRow(2, false, true),
        Click(kFEDelete),
        ExpectRows({"Name contains “b”"}),
        ExpectOffered(false, false, false, false, false),
        // A double click edits the row in the one-criterion dialog.
        ClickRow(0, false, false, true),
        TypeValue("z"),
        Click(1),
        ExpectRows({"Name contains “z”"}),
        Click(1),
    });
    EXPECT_TRUE(ok);
    ASSERT_NE(tree.get(), nullptr);
    // One record is left, without a group around it or a neighbour after it.
    EXPECT_EQ(Parm(tree.get()).next, nullptr);
    EXPECT_EQ(TextOf(tree.get()), "z");
    // "z" is one character, so the record has shrunk to the trimmed size for a text of length 1.
    EXPECT_EQ(tb::GetHandleSize(tree.get()), TrimmedParmSize(1)) << "trimmed when the dialog closes";
}

TEST_F(FilterRows, TheEditorInsertsNewRowsAndChangesConnectorsAndCancelKeepsTheEdits) {
    ParmHandle a = Name("a"), b = Name("b");
    Filter tree(Chain({a, b}, {kConnectOr}));
    // New puts the record before the selected row, or at the end with none selected. With the
    // first two rows selected, the connector popup changes the first and leaves the second, whose
    // connector leads out of the selection.
    const bool ok = RunEditor(tree.ref(), {
        ClickRow(1),
        ExpectOffered(true, true, false, false, false),   // the last row has no connector
        Click(kFENew),
        TypeValue("n"),
        Click(1),
        ExpectRows({"Name contains “a” and", "Name contains “n” and", "Name contains “b”"}),
        // Editing a row and cancelling leaves it as it was, links and all.
        ClickRow(0),
        Click(kFEEdit),
        TypeValue("changed"),
        Click(2),
        ExpectRows({"Name contains “a” and", "Name contains “n” and", "Name contains “b”"}),
        ClickRow(1, true),
        Choose(kFEConnectorPopup, kConnectXor),
        ExpectRows({"Name contains “a” or else", "Name contains “n” and", "Name contains “b”"}),
        // No row selected: New appends at the end, joined by AND.
        [](tb::DialogRef d) { tb::ClearDialogListSelection(d, kFEList); },
        Click(kFENew),
        TypeValue("e"),
        Click(1),
        ExpectRows({"Name contains “a” or else", "Name contains “n” and", "Name contains “b” and",
                    "Name contains “e”"}),
        // Cancelling New adds nothing.
        Click(kFENew),
        Click(2),
        Key(0xff1b /* Escape */),
    });
    // Escape makes the editor report false, yet the tree was changed directly as the user worked,
    // so the rows stay as last shown. Callers must not take false to mean that nothing changed.
    EXPECT_FALSE(ok);
    EXPECT_EQ(RowTexts(tree), (Texts{"Name contains “a” or else", "Name contains “n” and", "Name contains “b” and",
                                     "Name contains “e”"}))
        << "Cancel keeps the edits";
    // Links are checked in both directions, since the row texts follow the forward ones and would
    // not reveal a wrong link back.
    EXPECT_EQ(Parm(GetParmHandle(2, tree)).previous, a);
    EXPECT_EQ(Parm(a).next, GetParmHandle(2, tree));
}

TEST_F(FilterRows, SelectingEveryRowAndDeletingLeavesTheEmptyFilter) {
    ParmHandle g = Group({Name("b"), Name("c")}, {kConnectOr});
    Filter tree(Chain({Name("a"), g}, {kConnectAnd}));
    // With the last row in the selection no connector is offered, and a selection of the whole top
    // level cannot be grouped, which leaves Delete.
    RunEditor(tree.ref(), {
        [](tb::DialogRef d) { tb::DialogTestPressKeyWithShift(d, 'a', false, true); },
        ExpectOffered(false, true, false, false, false),
        Click(kFEDelete),
        ExpectRows({}),
        Click(1),
    });
    // Deleting the whole tree sets the caller's head to null. The editor still has to close
    // normally on an empty filter, and the summary then says "No filter".
    EXPECT_EQ(tree.get(), nullptr);
    EXPECT_EQ(BuildFilterString(tree), "No filter");
}

}  // namespace
