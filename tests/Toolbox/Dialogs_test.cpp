// Dialog items that come and go: fragments appended relative to an item,
// the last items removed with their queued hits, moved and resized items,
// clickable user items and little arrows.
#include "Toolbox/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 300 by 100 dialog whose one button, item 1, sits at x 10, y 20. The tests below compute their
// expected rectangles from these numbers.
const char* kDialog = R"(<interface><object class="GtkWindow" id="dialog"><child>
  <object class="GtkFixed" id="items"><property name="width-request">300</property><property name="height-request">100</property>
    <child><object class="GtkButton" id="item1"><property name="label">OK</property>
      <property name="width-request">60</property><property name="height-request">24</property></object>
      <packing><property name="x">10</property><property name="y">20</property></packing></child>
  </object></child></object></interface>)";

// The ids start again at item1, yet appended to the one-button dialog these become items 2 and 3.
// Their positions are offsets from the item named in the append call.
const char* kFragment = R"(<interface><object class="GtkFixed" id="items">
    <child><object class="GtkButton" id="item1"><property name="label">More</property>
      <property name="width-request">50</property><property name="height-request">20</property></object>
      <packing><property name="x">0</property><property name="y">30</property></packing></child>
    <child><object class="GtkDrawingArea" id="item2">
      <property name="width-request">16</property><property name="height-request">24</property></object>
      <packing><property name="x">70</property><property name="y">30</property></packing></child>
  </object></interface>)";

// Owns the dialog for one test, so it is disposed of even when an ASSERT leaves the test early. A
// constructor cannot use ASSERT, which returns a value-less result, so each test checks the
// pointer itself before going on.
struct DialogHolder {
    tb::DialogRef d = nullptr;
    DialogHolder() { EXPECT_EQ(tb::NewDialogFromBuilderText(kDialog, d), tb::noErr); }
    ~DialogHolder() { tb::DisposeDialog(d); }
};

TEST(DialogItems, AFragmentIsAppendedRelativeToAnItemAndRemovedWithItsHits) {
    DialogHolder h;
    ASSERT_NE(h.d, nullptr);
    ASSERT_EQ(tb::AppendDITLFromBuilderText(h.d, kFragment, 1), tb::noErr);
    ASSERT_EQ(tb::CountDITL(h.d), 3);
    EXPECT_EQ(tb::GetDialogItemKind(h.d, 2), tb::kDialogButtonItem);
    // Item 1 lies at 10,20 and the fragment's button at 0,30, which puts the button at left 10,
    // top 50. The drawing area's x of 70 becomes 80 in the same way.
    const tb::Rect r = tb::GetDialogItemRect(h.d, 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 3).left, 80);

    // Appended items give hits like the loaded ones.
    tb::DialogTestClickItem(h.d, 2);
    // Clicked after item 2, so the queue holds 2, then 1. Once items 2 and 3 are removed, the hit
    // of item 2 must be gone and 1 must come out first, followed by 0 for an empty queue.
    tb::DialogTestClickItem(h.d, 1);
    tb::ShortenDITL(h.d, 2);
    EXPECT_EQ(tb::CountDITL(h.d), 1);
    EXPECT_EQ(tb::DialogNextHit(h.d), 1) << "the removed item's hit goes with it";
    EXPECT_EQ(tb::DialogNextHit(h.d), 0);
    // A fragment without items is refused and must leave the count as it was.
    EXPECT_EQ(tb::AppendDITLFromBuilderText(h.d, "<interface/>", 1), tb::paramErr);
    EXPECT_EQ(tb::CountDITL(h.d), 1);
}

TEST(DialogItems, ItemsMoveAndTheDialogGrows) {
    DialogHolder h;
    ASSERT_NE(h.d, nullptr);
    // The arguments are horizontal, then vertical, the reverse of the order in Rect and Point.
    tb::MoveDialogItem(h.d, 1, 40, 60);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 1).left, 40);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 1).top, 60);
    // Rect runs top, left, bottom, right, so this makes the button 100 wide and 30 high. All four
    // edges are compared, which would show a swap of the axes.
    tb::SetDialogItemRect(h.d, 1, tb::Rect{5, 6, 35, 106});
    const tb::Rect r = tb::GetDialogItemRect(h.d, 1);
    EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}), std::vector<int>({5, 6, 35, 106}));
    int16_t width = 0, height = 0;
    tb::GetDialogSize(h.d, width, height);
    EXPECT_EQ(height, 100);
    // The width goes back in unchanged, so the check on 300 below proves that growing the height
    // leaves it alone.
    tb::SizeDialog(h.d, width, int16_t(height + 52));
    tb::GetDialogSize(h.d, width, height);
    EXPECT_EQ(height, 152);
    EXPECT_EQ(width, 300);

    // Hiding must come before the dialog is first shown, since showing the whole window is the
    // step that could bring the item back.
    tb::ShowDialogItem(h.d, 1, false);
    tb::ShowDialog(h.d);
    EXPECT_FALSE(tb::IsDialogItemShown(h.d, 1)) << "a hidden item stays hidden when the dialog is shown";
    tb::ShowDialogItem(h.d, 1, true);
    EXPECT_TRUE(tb::IsDialogItemShown(h.d, 1));
}

// The fragment is appended relative to 0, which names no item. Its drawing area becomes item 3 and
// serves first as little arrows, then as a plain user item.
TEST(DialogItems, LittleArrowsTellTheirPartAndUserItemsTheirPoint) {
    DialogHolder h;
    ASSERT_NE(h.d, nullptr);
    ASSERT_EQ(tb::AppendDITLFromBuilderText(h.d, kFragment, 0), tb::noErr);
    tb::MakeDialogLittleArrows(h.d, 3);
    tb::ShowDialog(h.d);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsNoPart);
    // The flag picks the arrow: true is up, false is down. The hit carries just the item number,
    // so the part has to be asked for separately and must change with each click.
    tb::DialogTestClickLittleArrows(h.d, 3, true);
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsUpPart);
    tb::DialogTestClickLittleArrows(h.d, 3, false);
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsDownPart);

    // Point holds v before h, so this is 40 down and 75 across.
    tb::DialogTestClickUserItem(h.d, 3, tb::Point{40, 75});
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    const tb::Point p = tb::GetDialogItemClickPoint(h.d, 3);
    EXPECT_EQ(p.v, 40);
    EXPECT_EQ(p.h, 75);
    // Highlight value 255 disables the item, the old Toolbox convention for controls. The click
    // that follows must queue nothing.
    tb::HiliteDialogItem(h.d, 3, 255);
    tb::DialogTestClickLittleArrows(h.d, 3, true);
    EXPECT_EQ(tb::DialogNextHit(h.d), 0) << "a disabled item takes no clicks";
}

}  // namespace

// ---- Lists ----

namespace {

// Item 2 is a scrolled window around a tree view, and the dialog treats the pair as one list. The
// longest list used below, 6 rows of 13 pixels, takes 78 of its 120 pixels.
const char* kListDialog = R"(<interface><object class="GtkWindow" id="dialog"><child>
  <object class="GtkFixed" id="items"><property name="width-request">300</property><property name="height-request">200</property>
    <child><object class="GtkButton" id="item1"><property name="label">OK</property>
      <property name="width-request">60</property><property name="height-request">24</property></object>
      <packing><property name="x">230</property><property name="y">170</property></packing></child>
    <child><object class="GtkScrolledWindow" id="item2">
      <property name="width-request">200</property><property name="height-request">120</property>
      <child><object class="GtkTreeView" id="view"/></child></object>
      <packing><property name="x">10</property><property name="y">10</property></packing></child>
  </object></child></object></interface>)";

// Brings up a dialog whose list is filled, laid out and free of queued hits, so that a test can
// click rows straight away and count what it caused itself.
struct ListDialog {
    tb::DialogRef d = nullptr;
    explicit ListDialog(int rows) {
        EXPECT_EQ(tb::NewDialogFromBuilderText(kListDialog, d), tb::noErr);
        // Leaves without touching the list, so that the test's own ASSERT reports the missing
        // dialog.
        if (!d) return;
        std::vector<std::string> texts;
        for (int i = 0; i < rows; ++i) texts.push_back("row " + std::to_string(i));
        tb::SetDialogListRows(d, 2, texts);
        tb::ShowDialog(d);
        // Row rectangles stay empty until GTK has laid out the tree view, which happens while
        // events are served. The limit of 400 rounds keeps a view that never gets a layout from
        // hanging the test.
        for (int i = 0; i < 400 && tb::GetDialogListRowRect(d, 2, 0).bottom == 0; ++i) tb::DialogServeEvents(1);
        Drain();
    }
    ~ListDialog() { tb::DisposeDialog(d); }
    // The hits queued so far.
    std::vector<int16_t> Drain() {
        std::vector<int16_t> hits;
        while (tb::DialogServeEvents(0)) {
        }
        while (int16_t hit = tb::DialogNextHit(d)) hits.push_back(hit);
        return hits;
    }
    std::vector<int32_t> Selection() { return tb::GetDialogListSelection(d, 2); }
};

using Rows = std::vector<int32_t>;

}  // namespace

TEST(DialogLists, RowsAreThirteenPixelsAndKeepTheirTexts) {
    ListDialog l(3);
    ASSERT_NE(l.d, nullptr);
    EXPECT_EQ(tb::GetDialogItemKind(l.d, 2), tb::kDialogListItem);
    const tb::Rect first = tb::GetDialogListRowRect(l.d, 2, 0), second = tb::GetDialogListRowRect(l.d, 2, 1);
    EXPECT_EQ(first.bottom - first.top, 13);
    EXPECT_EQ(second.top, first.bottom);
    // The list starts at y 10 in the dialog, so a top of at least 10 shows that row rectangles are
    // in dialog coordinates and not relative to the list.
    EXPECT_GE(first.top, 10);
    // The edits build on each other. After the insert at 1 the rows are row 0, new, row 1, row 2.
    // Index 99 lies past the end and appends. Deleting one row at index 2 then takes out "row 1",
    // which leaves the four texts expected below.
    tb::InsertDialogListRow(l.d, 2, 1, "new");
    tb::InsertDialogListRow(l.d, 2, 99, "last");
    tb::SetDialogListRowText(l.d, 2, 0, "first");
    tb::DeleteDialogListRows(l.d, 2, 2, 1);
    ASSERT_EQ(tb::CountDialogListRows(l.d, 2), 4);
    const char* expected[] = {"first", "new", "row 2", "last"};
    for (int32_t row = 0; row < 4; ++row) EXPECT_EQ(tb::GetDialogListRowText(l.d, 2, row), expected[row]) << row;
    EXPECT_EQ(tb::GetDialogListRowText(l.d, 2, 4), "");
}

// The steps run on one list, each starting from the selection the last one left. The fifth shows
// the anchor moving: Ctrl took row 2 away but still made it the starting point, so Shift on row 0
// selects 0 to 2 and drops 3 and 5.
TEST(DialogLists, ClicksSelectExtendAndToggleAndEachIsAHit) {
    ListDialog l(6);
    ASSERT_NE(l.d, nullptr);
    struct Step {
        int32_t row;
        bool shift, ctrl;
        Rows selection;
    } steps[] = {
        {1, false, false, {1}},
        {3, true, false, {1, 2, 3}},     // Shift extends from the row clicked last
        {5, false, true, {1, 2, 3, 5}},  // Ctrl adds a row
        {2, false, true, {1, 3, 5}},     // and takes one away
        {0, true, false, {0, 1, 2}},     // Shift from the row Ctrl clicked last
        {4, false, false, {4}},
        {-1, false, false, {}},          // below the last row
    };
    for (const Step& s : steps) {
        tb::DialogTestClickListRow(l.d, 2, s.row, s.shift, s.ctrl, false);
        // Exactly one hit of item 2 per click, even for the click below the rows, which just
        // clears the selection.
        EXPECT_EQ(l.Drain(), std::vector<int16_t>{2}) << s.row;
        EXPECT_EQ(l.Selection(), s.selection) << s.row;
        EXPECT_FALSE(tb::DialogListTakeDoubleClick(l.d, 2));
    }
    tb::DialogTestClickListRow(l.d, 2, 3, false, false, true);
    // Only asks for some hit, as a double click is made of more than one press and the number of
    // hits is left open.
    EXPECT_FALSE(l.Drain().empty());
    EXPECT_TRUE(tb::DialogListTakeDoubleClick(l.d, 2));
    EXPECT_FALSE(tb::DialogListTakeDoubleClick(l.d, 2)) << "taken once";
    EXPECT_EQ(l.Selection(), Rows{3});
    // The double click is deliberately not taken before the single click follows, so the pending
    // mark has to be cleared by that click.
    tb::DialogTestClickListRow(l.d, 2, 3, false, false, true);
    tb::DialogTestClickListRow(l.d, 2, 2, false, false, false);
    l.Drain();
    EXPECT_FALSE(tb::DialogListTakeDoubleClick(l.d, 2)) << "a later single click is not a double one";
}

// Keys act on the selection as a whole: Shift+Up from 1 and 2 adds 0, and plain Up at row 0
// changes nothing. Even a key without effect is a hit of the list and must not reach the dialog's
// key queue. The hexadecimal values are GDK key symbols.
TEST(DialogLists, SelectAllAndArrowsAreTheListsBeforeTheDialogSeesThem) {
    ListDialog l(4);
    ASSERT_NE(l.d, nullptr);
    struct Step {
        uint32_t key;
        bool shift, ctrl;
        Rows selection;
    } steps[] = {
        {0xff54 /* Down */, false, false, {0}},  // none selected: the first row
        {0xff54, false, false, {1}},
        {0xff54, true, false, {1, 2}},          // Shift adds the row below the last
        {0xff52 /* Up */, true, false, {0, 1, 2}},
        {0xff52, false, false, {0, 1, 2}},      // nothing above the first row
        {'a', false, true, {0, 1, 2, 3}},
        {0xff54, false, false, {0, 1, 2, 3}},   // nothing below the last row
    };
    for (const Step& s : steps) {
        tb::DialogTestPressKeyWithShift(l.d, s.key, s.shift, s.ctrl);
        EXPECT_EQ(l.Drain(), std::vector<int16_t>{2}) << s.key;
        EXPECT_EQ(l.Selection(), s.selection) << s.key;
        tb::DialogKey key;
        EXPECT_FALSE(tb::DialogNextKey(l.d, key)) << "the list took the key";
    }
    // Also empties the selection for the Up key below, which then picks row 3, the counterpart of
    // Down picking row 0.
    tb::ClearDialogListSelection(l.d, 2);
    EXPECT_TRUE(l.Drain().empty()) << "the caller's own changes are no hits";
    tb::DialogTestPressKeyWithShift(l.d, 0xff52, false, false);
    l.Drain();
    EXPECT_EQ(l.Selection(), Rows{3}) << "none selected: Up selects the last row";
    // Other keys stay the dialog's.
    tb::DialogTestPressKeyWithShift(l.d, 'x', false, false);
    tb::DialogKey key;
    EXPECT_TRUE(tb::DialogNextKey(l.d, key));
    EXPECT_EQ(key.character, uint32_t('x'));
}
