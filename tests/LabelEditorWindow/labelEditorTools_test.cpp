#include "Sources/LabelEditorWindow/labelEditorTools.h"

#include <gtest/gtest.h>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Toolbox/Events.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

using EditorToolPalette = LabelEditorTest;

TEST_F(EditorToolPalette, AClickChoosesTheToolOfItsButton) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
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
    struct Case {
        int16_t v, kind;
    } cases[] = {{3, kLabelArrow}, {22, kLabelArrow}, {23, kLabelInfoField}, {83, kLabelHVLine},
                 {142, kLabelRoundRect}, {143, kLabelOval}, {163, kLabelOval}};
    for (const Case& k : cases) {
        click(k.v);
        EXPECT_EQ(leCurrentState.itemKind, k.kind) << k.v;
    }
    LESelectItem(item, true);
    click(110);  // another drawing tool: the selection is not the arrow's to clear
    EXPECT_EQ(leCurrentState.itemKind, kLabelRectangle);
    EXPECT_EQ(leSelectionCount, 1);
    leTemplateHasBeenSaved = 1;
}

}  // namespace
