// The label editor's tool palette.
#include "Sources/LabelEditorWindow/labelEditorTools.h"

#include <algorithm>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"

namespace {

constexpr int16_t kToolPaletteTop = 3;
constexpr int16_t kToolButtonHeight = 20;
constexpr int16_t kLastTool = 7;

}  // namespace

void LEHandleToolPaletteClick(int16_t v) {
    // The palette's bottom edge still belongs to the last button.
    const int16_t tool = int16_t(std::clamp((v - kToolPaletteTop) / kToolButtonHeight, 0, int(kLastTool)));
    const int16_t oldTool = int16_t(leCurrentState.itemKind - 1);
    if (tool == oldTool) return;
    if (leCurrentState.itemKind == kLabelArrow) LEClearSelectionList();
    leCurrentState.itemKind = int16_t(tool + 1);
    LESelectToolButton(oldTool);
    LESelectToolButton(tool);
}
