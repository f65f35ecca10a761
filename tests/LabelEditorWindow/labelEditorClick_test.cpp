/*
 * Checks how label items are linked, arranged, hit and edited by keys. The first test works on
 * free-standing lists, while the fixture tests open an editor window and work on the template's
 * own list between leItemListStart and leItemListEnd, together with the shared selection and the
 * saved flag. Items are told apart by the top of their bounds, so an expected order reads as a
 * short row of numbers. Walking the list from both ends shows that the forward and backward links
 * agree.
 */
#include "Sources/LabelEditorWindow/labelEditorClick.h"

#include <gtest/gtest.h>

#include <vector>

#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

// Follows nextItem from the front. The tops stand in for identities, so items whose order is
// compared need distinct tops.
std::vector<int16_t> Tops(LabelItemHandle start) {
    std::vector<int16_t> tops;
    for (LabelItemHandle h = start; h; h = LItem(h).nextItem) tops.push_back(LItem(h).itemBounds.top);
    return tops;
}

// Follows prevItem from the end and inserts each top at the front, so the result also reads front
// to back. It equals Tops only when both chains of links agree.
std::vector<int16_t> TopsBackward(LabelItemHandle end) {
    std::vector<int16_t> tops;
    for (LabelItemHandle h = end; h; h = LItem(h).prevItem) tops.insert(tops.begin(), LItem(h).itemBounds.top);
    return tops;
}

}  // namespace

TEST(LabelItemLists, RemovingClearingAndOffsetting) {
    ItemList empty;
    LEClearItemList(&empty.start, &empty.end);
    EXPECT_EQ(empty.start, nullptr);
    EXPECT_EQ(empty.end, nullptr);

    ItemList only;
    only.Add(MakeItem(kLabelText, {1, 0, 5, 5}, "gone"));
    // The sole item is both start and end, so removing it has to reset both pointers.
    LERemoveItemFromList(only.start, &only.start, &only.end);
    EXPECT_EQ(only.start, nullptr);
    EXPECT_EQ(only.end, nullptr);

    ItemList list;
    LabelItemHandle a = list.Add(MakeItem(kLabelRectangle, {1, 0, 5, 5}));
    LabelItemHandle b = list.Add(MakeItem(kLabelText, {2, 0, 5, 5}, "middle"));
    list.Add(MakeItem(kLabelOval, {3, 0, 5, 5}));
    // The new item's top is 0 and the others were added as 1, 2 and 3, so a correct insertion at
    // the front gives a rising row.
    LEInsertItemAtListStart(LENewItem(MakeItem(kLabelOval, {0, 0, 5, 5})), &list.start, &list.end);
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, 1, 2, 3}));
    // Taking out a middle item must relink both neighbours, hence the check in both directions.
    LERemoveItemFromList(b, &list.start, &list.end);
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, 1, 3}));
    EXPECT_EQ(TopsBackward(list.end), (std::vector<int16_t>{0, 1, 3}));

    // Offsetting from the second item leaves the front-most one where it was.
    LEOffsetItems(10, -20, a);
    // The first argument is the horizontal offset and the second the vertical one: tops 1 and 3
    // become -19 and -17, while the left edge of a goes from 0 to 10.
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, -19, -17}));
    EXPECT_EQ(LItem(a).itemBounds.left, 10);
    EXPECT_EQ(LItem(a).itemBounds.right, 15);
    EXPECT_EQ(LItem(a).itemBounds.bottom, -15);
    EXPECT_EQ(LItem(list.start).itemBounds.left, 0);

    LEClearItemList(&list.start, &list.end);
    EXPECT_EQ(list.start, nullptr);
    EXPECT_EQ(list.end, nullptr);
}

// ---- The edited template in the editor window ----

namespace {

// Each test gets a freshly opened editor window, and the items it adds go into the template that
// window is editing.
class EditorItems : public LabelEditorTest {
protected:
    void SetUp() override {
        LabelEditorTest::SetUp();
        window = Open();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The edits are left unsaved: the editor closes without its question.
        leTemplateHasBeenSaved = 1;
        LabelEditorTest::TearDown();
    }
    // Fill and line width are set before the item is handed over. The returned handle belongs to
    // the template's list, so tests do not free it.
    static LabelItemHandle Add(int16_t kind, tb::Rect bounds, int16_t fill = 0, int16_t width = 1) {
        LabelTemplateItem item = MakeItem(kind, bounds);
        item.fillPattern = fill;
        item.lineWidth = width;
        return LEAddItemToList(item);
    }
    // Reads the button as last updated. A test that sets leTemplateHasBeenSaved by hand calls
    // LECheckControls before relying on this.
    static bool SaveEnabled() { return tb::GetControlHilite(leSaveTemplateBtn) != tb::kControlInactivePart; }
    WindowRef window = nullptr;
};

}  // namespace

TEST_F(EditorItems, NewItemsGoToTheFrontAndTheArrangementPopupOffersWhatApplies) {
    LabelItemHandle first = Add(kLabelRectangle, {1, 0, 5, 5});
    LabelItemHandle second = Add(kLabelOval, {2, 0, 6, 6});
    EXPECT_EQ(Tops(leItemListStart), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(TopsBackward(leItemListEnd), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(leTemplateHasBeenSaved, 0);

    // Entry i answers for menu command i + 1: to the back, one step back, one step forward, to the
    // front.
    bool enabled[4];
    LESelectItem(first, true);  // the back-most
    LEArrangementMenuState(enabled);
    EXPECT_EQ(std::vector<bool>(enabled, enabled + 4), (std::vector<bool>{false, false, true, true}));
    // With two items selected none of the four commands applies.
    LESelectItem(second, true);
    LEArrangementMenuState(enabled);
    EXPECT_EQ(std::vector<bool>(enabled, enabled + 4), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(leSelectedItem, first) << "the first selected stays named";
    // Only the back-most item stays selected, so the commands below move that one.
    LEDeselectItem(second, true);
    EXPECT_EQ(leSelectionCount, 1);

    LEHandleArrangementMenu(4);  // to the front
    EXPECT_EQ(Tops(leItemListStart), (std::vector<int16_t>{1, 2}));
    LEHandleArrangementMenu(1);  // to the back again
    EXPECT_EQ(Tops(leItemListStart), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(TopsBackward(leItemListEnd), (std::vector<int16_t>{2, 1}));
    // With two items a single step reaches the other end, so commands 3 and 2 give the same orders
    // as 4 and 1.
    LEHandleArrangementMenu(3);  // one step forward, then back
    EXPECT_EQ(Tops(leItemListStart), (std::vector<int16_t>{1, 2}));
    LEHandleArrangementMenu(2);
    EXPECT_EQ(Tops(leItemListStart), (std::vector<int16_t>{2, 1}));
}

TEST_F(EditorItems, HitTestsFollowTheOutlineTheFillAndTheHandles) {
    // Rectangles are top, left, bottom, right and points are vertical then horizontal, so {120,
    // 102} lies 2 inside the left edge at 100.
    const tb::Rect box{100, 100, 140, 160};
    LabelItemHandle open = Add(kLabelRectangle, box, 0, 1);
    LabelItemHandle filled = Add(kLabelRectangle, box, 1, 1);
    LabelItemHandle picture = Add(kLabelPicture, box);
    struct Case {
        const char* what;
        LabelItemHandle item;
        tb::Point where;
        bool hit;
    };
    const Case cases[] = {
        {"unfilled, 2 pt inside its edge", open, {120, 102}, true},
        {"unfilled, 4 pt inside its edge", open, {120, 104}, false},
        {"unfilled, in its middle", open, {120, 130}, false},
        {"filled, in its middle", filled, {120, 130}, true},
        {"picture, in its middle", picture, {120, 130}, true},
        {"filled, outside", filled, {120, 170}, false},
    };
    // The three items share the same bounds. The test asks about one named item, so what lies in
    // front of it plays no part.
    for (const Case& k : cases) EXPECT_EQ(LEPointInItem(window, k.where, k.item), k.hit) << k.what;

    // A 4 x 4 item: its centre lies in all four handle squares, which cancel.
    LabelItemHandle tiny = Add(kLabelRectangle, {50, 50, 54, 54});
    EXPECT_FALSE(LECheckForHandleClick(window, tiny, {52, 52}, false));
    EXPECT_TRUE(LECheckForHandleClick(window, tiny, {47, 47}, false));  // the top-left square alone
    EXPECT_FALSE(LECheckForHandleClick(window, tiny, {40, 40}, false));
    // A line has handles at its two ends only.
    LabelItemHandle line = Add(kLabelLine, {10, 10, 30, 60});
    EXPECT_TRUE(LECheckForHandleClick(window, line, {30, 60}, false));
    // This is a corner of the line's bounds, but the line runs from {10, 10} to {30, 60}.
    EXPECT_FALSE(LECheckForHandleClick(window, line, {10, 60}, false));
}

TEST_F(EditorItems, KeysNudgeDeleteAndSelectAll) {
    LabelItemHandle a = Add(kLabelRectangle, {0, 0, 10, 10});
    Add(kLabelOval, {20, 20, 30, 30});
    // Adding items marked the template as changed. Setting the flag back and refreshing the
    // controls turns Save off, so a later change is visible.
    leTemplateHasBeenSaved = 1;
    LECheckControls();
    // Nothing selected: the arrows move nothing and change nothing.
    PressKey(window, tb::kRightArrowCharCode);
    EXPECT_EQ(LItem(a).itemBounds.left, 0);
    EXPECT_FALSE(SaveEnabled());

    LESelectItem(a, true);
    PressKey(window, tb::kRightArrowCharCode);
    // Shift makes the step 5 instead of 1: top 0 becomes 5 and bottom 10 becomes 15, while left
    // keeps the 1 from the key before.
    PressKey(window, tb::kDownArrowCharCode, tb::shiftKey);
    EXPECT_EQ(LItem(a).itemBounds.left, 1);
    EXPECT_EQ(LItem(a).itemBounds.top, 5);
    EXPECT_EQ(LItem(a).itemBounds.bottom, 15);
    EXPECT_TRUE(SaveEnabled());

    // Backspace deletes the selected item only; with nothing selected it still counts as a change.
    PressKey(window, tb::kBackspaceCharCode);
    EXPECT_EQ(ItemCount(), 1u);
    EXPECT_EQ(leSelectionCount, 0);
    // Starts again from the saved state, so that only the second Backspace can turn Save on.
    leTemplateHasBeenSaved = 1;
    LECheckControls();
    PressKey(window, tb::kBackspaceCharCode);
    EXPECT_EQ(ItemCount(), 1u);
    EXPECT_TRUE(SaveEnabled());

    // Edit > Select All, then Edit > Clear.
    Add(kLabelLine, {0, 0, 5, 5});
    TypeKey('a', true);
    EXPECT_EQ(leSelectionCount, 2);
    // The menu's ID goes in the upper 16 bits and the item number, 6 for Clear, in the lower.
    HandleMenuCommand((int32_t(kEditMenuID) << 16) | 6, false, false, false);
    EXPECT_EQ(ItemCount(), 0u);
    EXPECT_EQ(leSelectedItem, nullptr);
}
