// Dialog items that come and go: fragments appended relative to an item,
// the last items removed with their queued hits, moved and resized items,
// clickable user items and little arrows.
#include "Toolbox/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kDialog = R"(<interface><object class="GtkWindow" id="dialog"><child>
  <object class="GtkFixed" id="items"><property name="width-request">300</property><property name="height-request">100</property>
    <child><object class="GtkButton" id="item1"><property name="label">OK</property>
      <property name="width-request">60</property><property name="height-request">24</property></object>
      <packing><property name="x">10</property><property name="y">20</property></packing></child>
  </object></child></object></interface>)";

const char* kFragment = R"(<interface><object class="GtkFixed" id="items">
    <child><object class="GtkButton" id="item1"><property name="label">More</property>
      <property name="width-request">50</property><property name="height-request">20</property></object>
      <packing><property name="x">0</property><property name="y">30</property></packing></child>
    <child><object class="GtkDrawingArea" id="item2">
      <property name="width-request">16</property><property name="height-request">24</property></object>
      <packing><property name="x">70</property><property name="y">30</property></packing></child>
  </object></interface>)";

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
    const tb::Rect r = tb::GetDialogItemRect(h.d, 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 3).left, 80);

    // Appended items give hits like the loaded ones.
    tb::DialogTestClickItem(h.d, 2);
    tb::DialogTestClickItem(h.d, 1);
    tb::ShortenDITL(h.d, 2);
    EXPECT_EQ(tb::CountDITL(h.d), 1);
    EXPECT_EQ(tb::DialogNextHit(h.d), 1) << "the removed item's hit goes with it";
    EXPECT_EQ(tb::DialogNextHit(h.d), 0);
    EXPECT_EQ(tb::AppendDITLFromBuilderText(h.d, "<interface/>", 1), tb::paramErr);
    EXPECT_EQ(tb::CountDITL(h.d), 1);
}

TEST(DialogItems, ItemsMoveAndTheDialogGrows) {
    DialogHolder h;
    ASSERT_NE(h.d, nullptr);
    tb::MoveDialogItem(h.d, 1, 40, 60);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 1).left, 40);
    EXPECT_EQ(tb::GetDialogItemRect(h.d, 1).top, 60);
    tb::SetDialogItemRect(h.d, 1, tb::Rect{5, 6, 35, 106});
    const tb::Rect r = tb::GetDialogItemRect(h.d, 1);
    EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}), std::vector<int>({5, 6, 35, 106}));
    int16_t width = 0, height = 0;
    tb::GetDialogSize(h.d, width, height);
    EXPECT_EQ(height, 100);
    tb::SizeDialog(h.d, width, int16_t(height + 52));
    tb::GetDialogSize(h.d, width, height);
    EXPECT_EQ(height, 152);
    EXPECT_EQ(width, 300);

    tb::ShowDialogItem(h.d, 1, false);
    tb::ShowDialog(h.d);
    EXPECT_FALSE(tb::IsDialogItemShown(h.d, 1)) << "a hidden item stays hidden when the dialog is shown";
    tb::ShowDialogItem(h.d, 1, true);
    EXPECT_TRUE(tb::IsDialogItemShown(h.d, 1));
}

TEST(DialogItems, LittleArrowsTellTheirPartAndUserItemsTheirPoint) {
    DialogHolder h;
    ASSERT_NE(h.d, nullptr);
    ASSERT_EQ(tb::AppendDITLFromBuilderText(h.d, kFragment, 0), tb::noErr);
    tb::MakeDialogLittleArrows(h.d, 3);
    tb::ShowDialog(h.d);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsNoPart);
    tb::DialogTestClickLittleArrows(h.d, 3, true);
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsUpPart);
    tb::DialogTestClickLittleArrows(h.d, 3, false);
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    EXPECT_EQ(tb::GetDialogLittleArrowsPart(h.d, 3), tb::kLittleArrowsDownPart);

    tb::DialogTestClickUserItem(h.d, 3, tb::Point{40, 75});
    EXPECT_EQ(tb::DialogNextHit(h.d), 3);
    const tb::Point p = tb::GetDialogItemClickPoint(h.d, 3);
    EXPECT_EQ(p.v, 40);
    EXPECT_EQ(p.h, 75);
    tb::HiliteDialogItem(h.d, 3, 255);
    tb::DialogTestClickLittleArrows(h.d, 3, true);
    EXPECT_EQ(tb::DialogNextHit(h.d), 0) << "a disabled item takes no clicks";
}

}  // namespace
