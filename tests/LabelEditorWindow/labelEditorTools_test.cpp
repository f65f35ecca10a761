/*
 * Posts mouse clicks and font menu choices to an open label editor and checks where each one
 * lands: in leCurrentState, which holds the settings for items to come, or in the selected items.
 * Two fixtures share the work, one plain for the tool buttons and one that opens the window first
 * and works out click points from the palettes' own rectangles. leTemplateHasBeenSaved is the
 * common witness: tests put it at 1 and read 0 as a change to the template.
 */
#include "Sources/LabelEditorWindow/labelEditorTools.h"

#include <gtest/gtest.h>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Toolbox/ColorPicker.h"
#include "Toolbox/Events.h"
#include "Toolbox/Menus.h"
#include "Sources/Palvek/utilities_draw.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

using EditorToolPalette = LabelEditorTest;

TEST_F(EditorToolPalette, AClickChoosesTheToolOfItsButton) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    // The literal click heights below rest on this frame: 160 points for eight buttons of 20. The
    // later click at 3 + 2 * 20 + 5 = 48 falls in the third button, since (48 - 3) / 20 is 2.
    ASSERT_EQ(leToolPaletteRect.top, 3);
    ASSERT_EQ(leToolPaletteRect.bottom, 163);
    const auto click = [w](int16_t v) {
        PostMouse(w, tb::mouseDown, tb::Point{v, 15});
        PostMouse(w, tb::mouseUp, tb::Point{v, 15});
    };
    LabelItemHandle item = LEAddItemToList(MakeItem(kLabelRectangle, {0, 0, 10, 10}));
    LESelectItem(item, true);
    // The arrow again: nothing changes, the selection stays.
    click(10);
    EXPECT_EQ(leCurrentState.itemKind, kLabelArrow);
    EXPECT_EQ(leSelectionCount, 1);
    // Leaving the arrow clears the selection.
    click(3 + 2 * 20 + 5);
    EXPECT_EQ(leCurrentState.itemKind, kLabelText);
    EXPECT_EQ(leSelectionCount, 0);
    // The heights sit on button edges. (v - 3) / 20 gives 0 for 22 but 1 for 23, and 6 for 142 but
    // 7 for 143. The frame's bottom edge, 163, would give 8, one past the last button, and has to
    // count as the oval.
    struct Case {
        int16_t v, kind;
    } cases[] = {{3, kLabelArrow}, {22, kLabelArrow}, {23, kLabelInfoField}, {83, kLabelHVLine},
                 {142, kLabelRoundRect}, {143, kLabelOval}, {163, kLabelOval}};
    for (const Case& k : cases) {
        click(k.v);
        EXPECT_EQ(leCurrentState.itemKind, k.kind) << k.v;
    }
    // The oval tool is current here, so the next click goes from one drawing tool to another
    // without leaving the arrow.
    LESelectItem(item, true);
    click(110);  // another drawing tool: the selection is not the arrow's to clear
    EXPECT_EQ(leCurrentState.itemKind, kLabelRectangle);
    EXPECT_EQ(leSelectionCount, 1);
    // Closing the editor while this is 0 brings the unsaved-changes alert, so the test ends with
    // it at 1.
    leTemplateHasBeenSaved = 1;
}

}  // namespace

namespace {

class EditorPalettes : public LabelEditorTest {
protected:
    void SetUp() override {
        LabelEditorTest::SetUp();
        window = Open();
        ASSERT_NE(window, nullptr);
        leTemplateHasBeenSaved = 1;
    }
    void TearDown() override {
        // A hook may capture a test's local variables by reference, so it must not outlive the
        // test.
        tb::SetColorPickerHookForTests(nullptr);
        leTemplateHasBeenSaved = 1;
        LabelEditorTest::TearDown();
    }
    // A press and release at a point of the window, as the mouse makes them.
    void ClickAt(tb::Point p) {
        PostMouse(window, tb::mouseDown, p);
        PostMouse(window, tb::mouseUp, p);
    }
    // Adds a rectangle of the given line width and selects it beside what is selected already, so
    // two calls leave two items selected.
    static LabelItemHandle Selected(int16_t width) {
        LabelTemplateItem item = MakeItem(kLabelRectangle, {0, 0, 10, 10});
        item.lineWidth = width;
        LabelItemHandle h = LEAddItemToList(item);
        LESelectItem(h, true);
        return h;
    }
    // The width palette's cell of width w, half way in.
    static tb::Point WidthCell(int16_t w) {
        // Cells are 12 points high and start at width 1: width 3 is aimed at top + 2 * 12 + 6 =
        // top + 30. The casts are needed because the sums are int and braces refuse narrowing.
        return tb::Point{int16_t(leLinePaletteRect.top + (w - 1) * 12 + 6), int16_t(leLinePaletteRect.left + 10)};
    }
    WindowRef window = nullptr;
};

}  // namespace

TEST_F(EditorPalettes, WidthsGoToTheTargetAndSeveralSelectedAlwaysFollow) {
    // Nothing selected: only the width of items to come.
    ClickAt(WidthCell(3));
    EXPECT_EQ(leCurrentState.lineWidth, 3);
    // With no item selected nothing in the template has changed, so there is nothing to save.
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
    // The bottom edge is width 8.
    ClickAt(tb::Point{leLinePaletteRect.bottom, int16_t(leLinePaletteRect.left + 10)});
    EXPECT_EQ(leCurrentState.lineWidth, 8);
    // Makes 3 current again before the items exist. A handler that stopped when the clicked width
    // was already current would leave the two items at 1 and 2.
    ClickAt(WidthCell(3));

    // Two selected, of widths 1 and 2, with the current width already 3: both take 3.
    LabelItemHandle a = Selected(1), b = Selected(2);
    ClickAt(WidthCell(3));
    EXPECT_EQ(LItem(a).lineWidth, 3);
    EXPECT_EQ(LItem(b).lineWidth, 3);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
}

TEST_F(EditorPalettes, PatternsGoToTheOneSelectedItemAndTheSameOneChangesNothing) {
    const int16_t before = leCurrentState.fillPattern;
    LabelItemHandle a = Selected(1);
    // Chooses which pattern a palette click sets: 1 for the fill, 0 for the line.
    areaPatternSelected = 1;
    // The palette's bottom-right corner is pattern 38.
    ClickAt(tb::Point{lePatternPaletteRect.bottom, lePatternPaletteRect.right});
    EXPECT_EQ(LItem(a).fillPattern, 38);
    EXPECT_EQ(leCurrentState.fillPattern, before);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
    // Back to 1, so that the second click on the same pattern can show that it leaves the flag
    // alone.
    leTemplateHasBeenSaved = 1;
    ClickAt(tb::Point{lePatternPaletteRect.bottom, lePatternPaletteRect.right});
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
    // The line selector, then the top-left pattern: the line's pattern.
    ClickAt(tb::Point{int16_t(leLinePatternRect.top + 2), int16_t(leLinePatternRect.left + 2)});
    EXPECT_EQ(areaPatternSelected, 0);
    ClickAt(tb::Point{int16_t(lePatternPaletteRect.top + 2), int16_t(lePatternPaletteRect.left + 2)});
    EXPECT_EQ(LItem(a).linePattern, 1);
    EXPECT_EQ(LItem(a).fillPattern, 38);
}

TEST_F(EditorPalettes, StylesToggleAndPlainClearsThem) {
    LabelItemHandle a = Selected(1);
    // Starting from italic shows that toggling bold touches its own bit and leaves the others.
    LItem(a).textStyle = kLabelItalic;
    // A menu choice is one 32-bit number with the menu ID in the high half and the item in the low
    // half, so style | 2 is item 2 of the style menu.
    const int32_t style = int32_t(kLEStyleMenuID) << 16;
    LEHandleFontMenu(style | 2);
    EXPECT_EQ(LItem(a).textStyle, kLabelItalic | kLabelBold);
    LEHandleFontMenu(style | 2);
    EXPECT_EQ(LItem(a).textStyle, kLabelItalic);
    LEHandleFontMenu(style | 1);
    EXPECT_EQ(LItem(a).textStyle, 0);
    LEHandleFontMenu((int32_t(kLESizeMenuID) << 16) | 6);
    EXPECT_EQ(LItem(a).textSize, 18);
    LEHandleFontMenu(0);  // no choice
    EXPECT_EQ(LItem(a).textSize, 18);
}

TEST_F(EditorPalettes, ColoursComeFromTheChooserAndACancelChangesNothing) {
    LabelItemHandle a = Selected(1);
    areaPatternSelected = 1;
    const tb::RGBColor red{0xFFFF, 0, 0};
    // The hook answers in the user's place, with red accepted, so the click needs nobody at the
    // chooser.
    tb::SetColorPickerHookForTests([&] { tb::ColorPickerTestRespond(true, red); });
    ClickAt(tb::Point{int16_t(leForeColorSelectorRect.top + 2), int16_t(leForeColorSelectorRect.left + 2)});
    EXPECT_EQ(LItem(a).fillForeColor.red, 0xFFFF);
    EXPECT_EQ(LItem(a).fillForeColor.green, 0);
    EXPECT_EQ(tb::ColorPickerTestTitle(), "Choose the foreground colour");

    // Two selected and the chooser cancelled: neither colour nor Save changes.
    LabelItemHandle b = Selected(1);
    // Gives b a back colour unlike a's, whose blue is 0xFFFF, so a colour written to both items in
    // spite of the cancel would show on at least one of them.
    LItem(b).fillBackColor = tb::RGBColor{1, 2, 3};
    leTemplateHasBeenSaved = 1;
    LECheckControls();
    tb::SetColorPickerHookForTests([] { tb::ColorPickerTestRespond(false); });
    ClickAt(tb::Point{int16_t(leBackColorSelectorRect.top + 2), int16_t(leBackColorSelectorRect.left + 2)});
    EXPECT_EQ(LItem(b).fillBackColor.blue, 3);
    EXPECT_EQ(LItem(a).fillBackColor.blue, 0xFFFF);
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
}

TEST_F(EditorPalettes, AFontChosenByNameKeepsItsRegistryNumberAndIsTicked) {
    LabelItemHandle a = Selected(1);
    tb::MenuRef fonts = tb::GetMenuHandle(kLEFontNameMenuID);
    ASSERT_NE(fonts, nullptr);
    ASSERT_GE(tb::CountMenuItems(fonts), 2);
    const uint16_t item = 2;
    // The expected number is looked up from the name the menu really shows, so the test does not
    // depend on which fonts are installed.
    const std::string name = tb::GetMenuItemTextUTF8(fonts, item);
    LEHandleFontMenu((int32_t(kLEFontNameMenuID) << 16) | item);
    EXPECT_EQ(LItem(a).textFont, UQDFontNumberForFontName(name));
    EXPECT_NE(tb::GetItemMark(fonts, item), 0);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
}
