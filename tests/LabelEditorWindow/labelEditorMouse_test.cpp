#include "Sources/LabelEditorWindow/labelEditorMouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DialogRun.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/LabelItems.h"
#include "tests/support/MemoryBudget.h"

using namespace qvtest;

namespace tb {
// Rectangles compared and shown in the tests' messages (found by lookup in tb).
static bool operator==(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
static std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << ")";
}
}  // namespace tb

namespace {

class EditorMouse : public LabelEditorTest {
protected:
    void SetUp() override {
        LabelEditorTest::SetUp();
        window = Open();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        leTemplateHasBeenSaved = 1;  // the edits are dropped without the question
        tb::SetDblTimeForTests(400);
        LabelEditorTest::TearDown();
    }
    // An item placed at window coordinates `where`, in front of the others.
    static LabelItemHandle Add(int16_t kind, tb::Rect where, int16_t fill = 0, const std::string& text = "") {
        LELocalToGlobalRect(&where);
        LabelTemplateItem item = MakeItem(kind, where, text);
        item.fillPattern = fill;
        return LEAddItemToList(item);
    }
    static tb::Rect InWindow(LabelItemHandle h) {
        tb::Rect r = LItem(h).itemBounds;
        LEGlobalToLocalRect(&r);
        return r;
    }
    void Press(tb::Point p, uint16_t mods = 0) { PostMouse(window, tb::mouseDown, p, mods); }
    void DragTo(tb::Point p, uint16_t mods = 0) {
        tb::SimulateMouseDragged(window, p, true, mods);
        RunLoopUntilIdle();
    }
    void Release(tb::Point p, uint16_t mods = 0) { PostMouse(window, tb::mouseUp, p, mods); }
    void Drag(tb::Point from, tb::Point to, uint16_t mods = 0) {
        Press(from, mods);
        DragTo(to, mods);
        Release(to, mods);
    }
    void Click(tb::Point p, uint16_t mods = 0) {
        Press(p, mods);
        Release(p, mods);
    }
    static void Tool(int16_t kind) { leCurrentState.itemKind = kind; }
    WindowRef window = nullptr;
};

TEST_F(EditorMouse, AHandleResizesTheOnlySelectedItemAndMovesTwoSelected) {
    const tb::Rect bounds{40, 100, 80, 160};
    ASSERT_TRUE(UQDPointInQDRect({120, 200}, &leDrawingAreaRect));
    ASSERT_TRUE(UQDPointInQDRect({40, 100}, &leDrawingAreaRect));
    LabelItemHandle item = Add(kLabelRectangle, bounds, 1);
    LESelectItem(item, true);
    Drag({80, 160}, {120, 200});
    EXPECT_EQ(InWindow(item), (tb::Rect{40, 100, 121, 201}));
    EXPECT_EQ(leSelectionCount, 1);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);

    // The top-left handle keeps the bottom-right corner where it was.
    Drag({40, 100}, {35, 95});
    EXPECT_EQ(InWindow(item), (tb::Rect{36, 96, 121, 201}));

    // With a second item selected the same press on a corner moves both.
    LabelItemHandle other = Add(kLabelOval, {150, 60, 170, 90}, 1);
    LESelectItem(other, true);
    Drag({121, 201}, {131, 206});
    EXPECT_EQ(InWindow(item), (tb::Rect{46, 101, 131, 206}));
    EXPECT_EQ(InWindow(other), (tb::Rect{160, 65, 180, 95}));
    EXPECT_EQ(leSelectionCount, 2);
}

TEST_F(EditorMouse, ClicksChooseShiftClicksToggleAndShiftDragsKeepToOneAxis) {
    LabelItemHandle a = Add(kLabelRectangle, {40, 80, 70, 120}, 1);
    LabelItemHandle b = Add(kLabelRectangle, {100, 80, 130, 120}, 1);
    LESelectItem(b, true);
    // A press on an unselected item clears the others; the item is selected
    // at the release and it alone moves.
    Press({50, 90});
    EXPECT_EQ(leSelectionCount, 0);
    DragTo({60, 100});
    Release({60, 100});
    EXPECT_EQ(leSelectedItem, a);
    EXPECT_EQ(leSelectionCount, 1);
    EXPECT_EQ(InWindow(a), (tb::Rect{50, 90, 80, 130}));
    EXPECT_EQ(InWindow(b), (tb::Rect{100, 80, 130, 120}));

    // Shift-click adds b, a second Shift-click takes it away again.
    Click({110, 90}, tb::shiftKey);
    EXPECT_TRUE(LItem(b).itemSelected);
    EXPECT_EQ(leSelectionCount, 2);
    Click({110, 90}, tb::shiftKey);
    EXPECT_FALSE(LItem(b).itemSelected);
    EXPECT_EQ(leSelectionCount, 1);

    // A Shift drag moves along its first movement's axis; equal distances go sideways.
    struct Case {
        tb::Point first, last;
        int16_t dh, dv;
    } cases[] = {{{65, 110}, {75, 130}, 30, 0}, {{70, 103}, {90, 112}, 0, 30}, {{65, 105}, {70, 115}, 15, 0}};
    for (const Case& k : cases) {
        const tb::Rect before = InWindow(a);
        Press({60, 100}, tb::shiftKey);
        DragTo(k.first, tb::shiftKey);
        DragTo(k.last, tb::shiftKey);
        Release(k.last, tb::shiftKey);
        const tb::Rect after = InWindow(a);
        EXPECT_EQ(after.left - before.left, k.dh) << k.last.h << "," << k.last.v;
        EXPECT_EQ(after.top - before.top, k.dv) << k.last.h << "," << k.last.v;
        EXPECT_TRUE(LItem(a).itemSelected);
        // Back to where the next case starts.
        LItem(a).itemBounds.left = int16_t(LItem(a).itemBounds.left - (after.left - before.left));
        LItem(a).itemBounds.right = int16_t(LItem(a).itemBounds.right - (after.left - before.left));
        LItem(a).itemBounds.top = int16_t(LItem(a).itemBounds.top - (after.top - before.top));
        LItem(a).itemBounds.bottom = int16_t(LItem(a).itemBounds.bottom - (after.top - before.top));
    }
}

TEST_F(EditorMouse, LinesWithShiftGoSidewaysDownOrAt45Degrees) {
    const tb::Point from{60, 120};
    ASSERT_TRUE(UQDPointInQDRect({100, 80}, &leDrawingAreaRect));
    ASSERT_TRUE(UQDPointInQDRect({100, 160}, &leDrawingAreaRect));
    struct Case {
        int16_t tool;
        int16_t dh, dv;
        uint16_t mods;
        int16_t endH, endV;  // distances of the end from the start
    } cases[] = {
        {kLabelLine, 40, 15, tb::shiftKey, 40, 0},   {kLabelLine, 40, 30, tb::shiftKey, 30, 30},
        {kLabelLine, 12, 40, tb::shiftKey, 0, 40},   {kLabelLine, 40, 30, 0, 40, 30},
        {kLabelHVLine, 40, 30, 0, 40, 0},            {kLabelHVLine, 40, 30, tb::shiftKey, 40, 0},
        {kLabelHVLine, 12, 40, 0, 0, 40},            {kLabelLine, -30, 30, tb::shiftKey, -30, 30},
    };
    for (const Case& k : cases) {
        Tool(k.tool);
        Drag(from, {int16_t(from.v + k.dv), int16_t(from.h + k.dh)}, k.mods);
        ASSERT_NE(leItemListStart, nullptr);
        const tb::Rect r = InWindow(leItemListStart);
        // Lines are kept from their start; one drawn upward is turned round.
        const bool turned = r.top != from.v || r.left != from.h;
        const tb::Point start = turned ? tb::Point{r.bottom, r.right} : tb::Point{r.top, r.left};
        const tb::Point end = turned ? tb::Point{r.top, r.left} : tb::Point{r.bottom, r.right};
        EXPECT_EQ(start.h, from.h) << k.tool << " " << k.dh << "," << k.dv;
        EXPECT_EQ(start.v, from.v) << k.tool << " " << k.dh << "," << k.dv;
        EXPECT_EQ(end.h - from.h, k.endH) << k.tool << " " << k.dh << "," << k.dv;
        EXPECT_EQ(end.v - from.v, k.endV) << k.tool << " " << k.dh << "," << k.dv;
        EXPECT_EQ(LItem(leItemListStart).itemKind, k.tool);
        EXPECT_EQ(leCurrentState.itemKind, kLabelArrow) << "the arrow after a new item";
    }
}

TEST_F(EditorMouse, ABoxSelectsWhatItTouches) {
    LabelItemHandle open = Add(kLabelRectangle, {40, 80, 100, 160});
    LabelItemHandle far = Add(kLabelOval, {150, 80, 170, 100}, 1);
    // Inside the unfilled rectangle, not reaching its outline: nothing.
    Drag({50, 90}, {90, 150});
    EXPECT_EQ(leSelectionCount, 0);
    // Crossing its left edge: selected, the oval far below not.
    Drag({50, 70}, {60, 85});
    EXPECT_TRUE(LItem(open).itemSelected);
    EXPECT_FALSE(LItem(far).itemSelected);
    // A click in empty space clears the selection, a Shift box adds to it.
    Click({190, 200});
    EXPECT_EQ(leSelectionCount, 0);
    LESelectItem(open, true);
    Drag({145, 75}, {175, 105}, tb::shiftKey);
    EXPECT_EQ(leSelectionCount, 2);
}

TEST_F(EditorMouse, ANewShapeWithoutMovementOrWithShiftFollowsTheMouse) {
    Tool(kLabelRectangle);
    Click({60, 90});
    ASSERT_EQ(ItemCount(), 1u);
    EXPECT_EQ(InWindow(leItemListStart), (tb::Rect{60, 90, 60, 90}));
    EXPECT_EQ(leSelectedItem, leItemListStart);
    EXPECT_EQ(leCurrentState.itemKind, kLabelArrow);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);

    // Shift does not constrain a new rectangle-type item.
    Tool(kLabelOval);
    Drag({60, 90}, {100, 110}, tb::shiftKey);
    ASSERT_EQ(ItemCount(), 2u);
    EXPECT_EQ(InWindow(leItemListStart), (tb::Rect{60, 90, 101, 111}));
    EXPECT_EQ(LItem(leItemListStart).itemKind, kLabelOval);
    EXPECT_EQ(LItem(leItemListStart).fillPattern, leCurrentState.fillPattern);
}

TEST_F(EditorMouse, ANewItemWithoutMemoryIsRefusedAndStartsNoGesture) {
    Answer({{19, {1}}});
    Tool(kLabelRectangle);
    {
        MemoryBudgetGuard budget;
        budget.StartWithBudget(0, false);
        Press({60, 90});
        EXPECT_EQ(leMouseStillDown, 0);
        Release({60, 90});
    }
    EXPECT_EQ(ItemCount(), 0u);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].number, 19);
    EXPECT_EQ(leCurrentState.itemKind, kLabelRectangle);
    // With memory again the same click draws.
    Click({60, 90});
    EXPECT_EQ(ItemCount(), 1u);
}

TEST_F(EditorMouse, ANewTextAsksForItsTextAndADoubleClickOpensItAgain) {
    tb::SetDblTimeForTests(60000);  // two clicks of a test are always quick enough
    Tool(kLabelText);
    {
        DialogRun run({Key(0xff1b)});  // Escape
        Drag({60, 90}, {80, 160});
        EXPECT_EQ(run.done(), 1u);
    }
    EXPECT_EQ(ItemCount(), 0u);
    EXPECT_EQ(leCurrentState.itemKind, kLabelText) << "the tool stays after a cancel";
    {
        DialogRun run({Text(4, "hello"), qvtest::Click(1)});
        Drag({60, 90}, {80, 160});
        EXPECT_EQ(run.done(), 2u);
    }
    ASSERT_EQ(ItemCount(), 1u);
    LabelItemHandle text = leItemListStart;
    EXPECT_EQ(LItem(text).itemKind, kLabelText);
    ASSERT_NE(LItem(text).itemData, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LItem(text).itemData->bytes + 1), 5), "hello");
    EXPECT_EQ(leCurrentState.itemKind, kLabelArrow);
    EXPECT_EQ(leSelectedItem, text);

    // Two clicks 6 points apart: no dialog (one would fail the test as unexpected).
    Click({70, 100});
    Click({70, 106});
    // Two clicks 5 points apart: the dialog.
    {
        DialogRun run({ExpectText(4, "hello"), Text(4, "again"), qvtest::Click(1)});
        Click({70, 111});
        EXPECT_EQ(run.done(), 3u);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LItem(text).itemData->bytes + 1), 5), "again");
    EXPECT_EQ(leMouseStillDown, 0);
}

TEST_F(EditorMouse, AHeldDragBelowTheAreaScrollsUntilTheRangeEnds) {
    leCurrentDim = LabelTemplateDimensions{6, 4, 1, 1, 0};
    LEMoveAllControls();
    RunLoopUntilIdle();
    const int32_t maximum = tb::GetControlMaximum(sg_lewcViewVScrollBar);
    ASSERT_GT(maximum, 14 * 3);
    const tb::Point inside{int16_t(leDrawingAreaRect.top + 20), int16_t(leDrawingAreaRect.left + 20)};
    const tb::Point below{int16_t(leDrawingAreaRect.bottom + 10), int16_t(leDrawingAreaRect.left + 20)};
    Press(inside);
    DragTo(below);
    // The pointer held still: each step of the still-down timer scrolls on by itself.
    int32_t value = LEWCGetViewVScrollBarCurrentValue();
    for (int step = 0; step < 200 && value < maximum; ++step) {
        LEWEMouseStillDownTimer();
        const int32_t now = LEWCGetViewVScrollBarCurrentValue();
        EXPECT_TRUE(now == maximum || now - value == 14) << value << " to " << now;
        value = now;
    }
    EXPECT_EQ(value, maximum);
    // A grab lost mid-drag ends the gesture: the box is gone and the next click is served.
    EXPECT_EQ(leMouseStillDown, 1);
    tb::SimulateGrabBroken(window);
    RunLoopUntilIdle();
    EXPECT_EQ(leMouseStillDown, 0);
    EXPECT_FALSE(LEWEMouseStillDownTimerArmed());
    Tool(kLabelRectangle);
    Click(inside);
    EXPECT_EQ(ItemCount(), 1u);
}

}  // namespace
