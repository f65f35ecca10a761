// Label editor gestures over 1,000 items: moving the whole selection one
// point per drag step, and a selection box drawn over all of them. Each step
// is a real drag event followed by the window's drawing; the figures are
// wall and processor milliseconds per step and draws of the window per step
// (goal: one draw per step, however many items move or are selected).
#include <cstdio>
#include <string>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LabelItems.h"
#include "tests/support/ProcessorTime.h"

using namespace qvtest;

namespace {

// n filled rectangles spread over the visible part of the template.
void FillTemplate(int n) {
    LEClearItemList(&leItemListStart, &leItemListEnd);
    for (int i = 0; i < n; ++i) {
        const int16_t x = int16_t(-90 + (i * 37) % 170), y = int16_t(-90 + (i * 53) % 170);
        LabelTemplateItem item = MakeItem(kLabelRectangle, {y, x, int16_t(y + 12), int16_t(x + 16)});
        item.fillPattern = 1;
        LEAppendItemToList(LENewItem(item), &leItemListStart, &leItemListEnd);
    }
    RunLoopUntilIdle();
}

struct Figures {
    double wallMs, cpuMs, drawsPerStep;
};

// Presses at `from`, drags `dh` right and `dv` down per step, releases.
Figures Drag(tb::Point from, int steps, int16_t dh = 1, int16_t dv = 0) {
    PostMouse(leWindow, tb::mouseDown, from);
    const uint32_t draws = leWindowDrawCount;
    const TimedRun run = TimeRun([&] {
        for (int k = 1; k <= steps; ++k) {
            tb::SimulateMouseDragged(leWindow, tb::Point{int16_t(from.v + k * dv), int16_t(from.h + k * dh)});
            RunLoopUntilIdle();
        }
    });
    const double perStep = double(leWindowDrawCount - draws) / steps;
    PostMouse(leWindow, tb::mouseUp, tb::Point{int16_t(from.v + steps * dv), int16_t(from.h + steps * dh)});
    return {run.wall * 1000 / steps, run.cpu * 1000 / steps, perStep};
}

void Print(const char* what, int items, const Figures& f) {
    std::printf("%-22s %4d items: %6.2f ms wall, %6.2f ms processor, %.1f draws per step\n", what, items, f.wallMs,
                f.cpuMs, f.drawsPerStep);
}

}  // namespace

int main() {
    StartApplicationForTests();
    LELabelEditor();
    RunLoopUntilIdle();
    if (!leWindow) {
        std::fprintf(stderr, "label_gestures_bench: no editor window (no display?)\n");
        return 1;
    }
    const tb::Rect& a = leDrawingAreaRect;
    const int steps = 20;
    for (int items : {10, 1000}) {
        FillTemplate(items);
        LEDoSelectAll();
        // On the first item's middle: the whole selection moves.
        tb::Rect first = LItem(leItemListStart).itemBounds;
        LEGlobalToLocalRect(&first);
        Print("move the selection", items,
              Drag(tb::Point{int16_t((first.top + first.bottom) / 2), int16_t((first.left + first.right) / 2)}, steps));
        LEClearSelectionList();
        // From the area's top-left corner (no item there) over the items.
        const int16_t step = int16_t((a.right - a.left - 4) / steps);
        Print("selection box", items, Drag(tb::Point{int16_t(a.top + 2), int16_t(a.left + 2)}, steps, step, step));
        std::printf("%-22s %4d items: %u selected by the box\n", "", items, unsigned(leSelectionCount));
    }
    LEClearItemList(&leItemListStart, &leItemListEnd);
    leTemplateHasBeenSaved = 1;
    CloseAllWindowsForTests();
    return 0;
}
