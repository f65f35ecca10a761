/*
 * Checks the label editor's drawing at three levels: the area rectangles worked out from a window
 * size, the pixels of the rendered window content, and the tick marks in the size and style menus.
 * The pixel tests open the editor, set its global state directly, render to a PNG and probe single
 * points of the result. Probe positions come from the template offset or the area rectangles, so
 * the expected pixels move with scrolling. Because that state is global, tests put back what they
 * changed.
 */
#include "Sources/LabelEditorWindow/labelEditorDraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDrawing.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/LabelEditor.h"

using namespace qvtest;

namespace {

// Pixels lie row by row, and the top byte is masked off before comparing. Coordinates are not
// checked, so a probe must stay inside the picture.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
    // Each channel may stray up to 11 from 128, so 117 to 139 passes.
    bool grey(int x, int y) const {
        const uint32_t p = at(x, y);
        const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return std::abs(r - 128) < 12 && std::abs(g - 128) < 12 && std::abs(b - 128) < 12;
    }
    bool dark(int x, int y) const { return at(x, y) == 0; }
};

class LabelEditorDraw : public LabelEditorTest {
protected:
    // A fatal assertion cannot be used in a function that returns a value, so a failed render
    // still returns a picture; callers can test its width before probing.
    Picture Render(const std::string& name) {
        Picture p;
        EXPECT_TRUE(tb::RenderWindowContentToPNG(leWindow, BuildOutputPath(name), &p.pixels, &p.width));
        return p;
    }
};

TEST(LabelEditorLayout, TheAreasFollowTheWindowSize) {
    struct Case {
        int16_t width, height;
        tb::Rect drawing;
        tb::Point midpoint;
    };
    // Rectangles are top, left, bottom, right and points are v, h. Growing from 465 by 310 to 600
    // by 400 adds 135 to the right edge and 90 to the bottom. Midpoints round down: (24 + 253) / 2
    // gives 138.
    for (const Case& k : {Case{465, 310, {24, 66, 253, 285}, {138, 175}}, Case{600, 400, {24, 66, 343, 420}, {183, 243}}}) {
        LECalculateAreaRectsForSize(k.width, k.height);
        EXPECT_EQ(leDrawingAreaRect.left, k.drawing.left);
        EXPECT_EQ(leDrawingAreaRect.top, k.drawing.top);
        EXPECT_EQ(leDrawingAreaRect.right, k.drawing.right);
        EXPECT_EQ(leDrawingAreaRect.bottom, k.drawing.bottom);
        const tb::Point m = LEDrawAreaRectMidpointForGlobalLocalConversions();
        EXPECT_EQ(m.h, k.midpoint.h);
        EXPECT_EQ(m.v, k.midpoint.v);
        // The scroll bars hug the drawing area; the right column keeps to the right edge.
        EXPECT_EQ(leHScrollBarRect.top, leDrawingAreaRect.bottom);
        EXPECT_EQ(leVScrollBarRect.left, leDrawingAreaRect.right + 1);
        EXPECT_EQ(leTemplateDimRect.right, k.width - 14);
        EXPECT_EQ(lePatternPaletteRect.bottom, k.height - 4);
    }
    // The rectangles are shared globals, so the smallest size is restored for whatever runs next.
    LECalculateAreaRectsForSize(kLEMinimumWidth, kLEMinimumHeight);
}

TEST_F(LabelEditorDraw, TheTemplateShowsItsOutlineFoldLinesAndRulerOrigin) {
    ASSERT_NE(Open(), nullptr);
    const Picture p = Render("label-editor-new.png");
    ASSERT_GT(p.width, 0);
    tb::Rect t = LDCalculateTemplateRect(leCurrentDim);
    LEGlobalToLocalRect(&t);
    // The grey outline on its left and top edges, and the two fold lines
    // 0.5 and 0.625 inches down.
    const int midX = (t.left + t.right) / 2;
    // At 72 points to the inch the folds fall at 36 and 45. The probes at 40 and 20 show that the
    // space between the lines is not grey too.
    EXPECT_TRUE(p.grey(t.left, (t.top + t.bottom) / 2));
    EXPECT_TRUE(p.grey(midX, t.top));
    EXPECT_TRUE(p.grey(midX, t.top + 36));
    EXPECT_TRUE(p.grey(midX, t.top + 45));
    EXPECT_FALSE(p.grey(midX, t.top + 40));
    EXPECT_FALSE(p.grey(midX, t.top + 20));
    // Ruler tick 0 stands on the template's left edge, tick 1 an inch on.
    const int tickY = leHRulerRect.bottom - 3;
    EXPECT_TRUE(p.dark(t.left, tickY));
    EXPECT_TRUE(p.dark(t.left + 72, tickY));
    EXPECT_FALSE(p.dark(t.left + 20, tickY));
    // Scrolled, the tick follows the template.
    LEWCSetViewHScrollBarCurrentValue(-20);
    // A scroll value of -20 shifts the template 20 to the right; t still holds the unscrolled
    // position, hence the added 20.
    const Picture q = Render("label-editor-scrolled.png");
    EXPECT_TRUE(q.dark(t.left + 20, tickY));
    EXPECT_TRUE(q.grey(t.left + 20, (t.top + t.bottom) / 2));
    LEWCSetViewHScrollBarCurrentValue(0);
}

TEST_F(LabelEditorDraw, ItemsAndTheirHandlesStandWhereTheTemplateIsShown) {
    ASSERT_NE(Open(), nullptr);
    LabelTemplateItem box = MakeItem(kLabelRectangle, {-20, -30, 10, 40});
    box.fillPattern = 0;
    AddItem(box);
    // Selection lives in the item's flag, the count and the selected handle, so all three are set
    // together.
    LItem(leItemListStart).itemSelected = 1;
    leSelectionCount = 1;
    leSelectedItem = leItemListStart;
    LEWCSetViewVScrollBarCurrentValue(-10);  // the template 10 points lower
    const Picture p = Render("label-editor-item.png");
    const tb::Point o = LETemplateToWindowOffset();
    ASSERT_EQ(o.v, LEDrawAreaRectMidpointForGlobalLocalConversions().v + 10);
    // The frame's top edge half way along, a handle at each corner, white inside.
    EXPECT_TRUE(p.dark(o.h + 5, o.v - 20));
    // The bottom bound of 10 is exclusive, so the frame's last row is 9.
    EXPECT_TRUE(p.dark(o.h + 5, o.v + 9));
    EXPECT_FALSE(p.dark(o.h + 5, o.v - 5));
    // Pairs are h, v. Probing 2 points to either side of a corner shows that the handle is centred
    // on it.
    for (auto [h, v] : {std::pair{-30, -20}, {40, -20}, {-30, 10}, {40, 10}}) {
        EXPECT_TRUE(p.dark(o.h + h + 2, o.v + v + 2)) << h << "," << v;
        EXPECT_TRUE(p.dark(o.h + h - 2, o.v + v - 2)) << h << "," << v;
    }
    // After drawing the item keeps its template bounds.
    EXPECT_EQ(LItem(leItemListStart).itemBounds.left, -30);
    EXPECT_EQ(LItem(leItemListStart).itemBounds.top, -20);
    // Clearing the selection and marking the template saved lets the window close without asking
    // about changes.
    leSelectionCount = 0;
    leSelectedItem = nullptr;
    leTemplateHasBeenSaved = 1;
}

TEST_F(LabelEditorDraw, ANewTemplateTicksItsDefaultsAndPointsAtWidthOne) {
    ASSERT_NE(Open(), nullptr);
    tb::MenuRef sizes = tb::GetMenuHandle(kLESizeMenuID), styles = tb::GetMenuHandle(kLEStyleMenuID);
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(styles, nullptr);
    for (uint16_t i = 1; i <= 9; ++i) {
        if (i == 8) continue;  // the separator
        EXPECT_EQ(tb::GetItemMark(sizes, i) != 0, i == 2) << "size item " << i;
    }
    for (uint16_t i = 1; i <= 8; ++i) EXPECT_EQ(tb::GetItemMark(styles, i) != 0, i == 1) << "style item " << i;
    // Sizes and faces of other texts.
    LabelTemplateItem text = leCurrentState;
    // Size 13 ticks item 9, the one past the separator. Item 2, the default's tick, must go out
    // each time.
    for (auto [size, item] : {std::pair<int16_t, uint16_t>{10, 3}, {13, 9}, {24, 7}}) {
        text.textSize = size;
        text.textStyle = kLabelBold | kLabelItalic;
        LECheckMenuItems(leCurrentState, text);
        EXPECT_NE(tb::GetItemMark(sizes, item), 0) << size;
        EXPECT_EQ(tb::GetItemMark(sizes, 2), 0) << size;
        EXPECT_EQ(tb::GetItemMark(styles, 1), 0);
        EXPECT_NE(tb::GetItemMark(styles, 2), 0);
        EXPECT_NE(tb::GetItemMark(styles, 3), 0);
    }
    // With the arguments swapped, the current state is again the one whose ticks are shown.
    LECheckMenuItems(text, leCurrentState);
    // The arrow beside the line of width 1 (y 169), none beside width 2 (y 181).
    const Picture p = Render("label-editor-widths.png");
    const auto inked = [&p](int top) {
        int n = 0;
        for (int y = top; y < top + 16; ++y)
            for (int x = 28; x < 44; ++x) n += p.at(x, y) == 0 ? 1 : 0;
        return n;
    };
    // The boxes cover rows 165 to 180 and 177 to 192. They share four rows, so the arrow must end
    // above row 177 for the second count to be 0.
    EXPECT_GT(inked(165), 10);
    EXPECT_EQ(inked(177), 0);
}

}  // namespace
