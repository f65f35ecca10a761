// Label editor benchmark: a template of 1,000 items (texts, rectangles and
// lines) against one of 10, scrolled one arrow step at a time. Each step is
// drawn as the window's draw handler draws the area it asks for, into a
// bitmap of the window's size; the per-step figures are wall and processor milliseconds (goal:
// <= 20 ms per step at 1,000 items). The live window counts its own draws:
// each step must draw it once.
#include <cstdio>
#include <string>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LabelItems.h"
#include "tests/support/ProcessorTime.h"

using namespace qvtest;

namespace {

// Fills the open editor with n items spread over a 6 x 6 inch template.
void FillTemplate(int n) {
    LEClearItemList(&leItemListStart, &leItemListEnd);
    leCurrentDim = LabelTemplateDimensions{6, 4, 1, 1, 0};
    for (int i = 0; i < n; ++i) {
        const int16_t x = int16_t(-200 + (i * 37) % 400), y = int16_t(-200 + (i * 53) % 400);
        LabelTemplateItem item;
        switch (i % 3) {
            case 0: item = MakeItem(kLabelText, {y, x, int16_t(y + 14), int16_t(x + 60)}, "Text " + std::to_string(i)); break;
            case 1: item = MakeItem(kLabelRectangle, {y, x, int16_t(y + 20), int16_t(x + 30)}); break;
            default: item = MakeItem(kLabelLine, {y, x, int16_t(y + 25), int16_t(x + 40)}); break;
        }
        LEAppendItemToList(LENewItem(item), &leItemListStart, &leItemListEnd);
    }
    LEMoveAllControls();
}

struct Figures {
    double wallMs, cpuMs, drawsPerStep;
};

Figures Measure(int items, int steps) {
    FillTemplate(items);
    LEWCSetViewHScrollBarCurrentValue(tb::GetControlMinimum(sg_lewcViewHScrollBar));
    RunLoopUntilIdle();
    tb::Rect content;
    tb::GetWindowPortBounds(leWindow, content);
    tb::CGContextRef bitmap = tb::CGBitmapContextCreate(content.right, content.bottom);
    const TimedRun run = TimeRun([&] {
        for (int k = 0; k < steps; ++k) {
            tb::TrackControlPart(sg_lewcViewHScrollBar, tb::kControlDownButtonPart);
            // What the step asks to draw, clipped as the window system clips it.
            const tb::Rect update = LEContentAndRulersRect();
            tb::CGContextSaveGState(bitmap);
            tb::CGContextClipToRect(bitmap, tb::CGRectMake(update.left, update.top, update.right - update.left,
                                                           update.bottom - update.top));
            LEDrawWindowInContext(bitmap, leWindow, update);
            tb::CGContextRestoreGState(bitmap);
        }
    });
    tb::CGContextRelease(bitmap);
    // The live window: a few steps, each shown before the next.
    const int live = 10;
    LEWCSetViewHScrollBarCurrentValue(tb::GetControlMinimum(sg_lewcViewHScrollBar));
    RunLoopUntilIdle();
    const uint32_t start = leWindowDrawCount;
    for (int k = 0; k < live; ++k) {
        tb::TrackControlPart(sg_lewcViewHScrollBar, tb::kControlDownButtonPart);
        RunLoopUntilIdle();
    }
    return {run.wall * 1000 / steps, run.cpu * 1000 / steps, double(leWindowDrawCount - start) / live};
}

}  // namespace

int main() {
    StartApplicationForTests();
    LELabelEditor();
    RunLoopUntilIdle();
    if (!leWindow) {
        std::fprintf(stderr, "label_editor_bench: no editor window (no display?)\n");
        return 1;
    }
    const int steps = 20;  // within the 6-inch range of arrow steps
    const Figures small = Measure(10, steps);
    const Figures large = Measure(1000, steps);
    std::printf("scroll step, 10 items:    %.2f ms wall, %.2f ms processor, %.1f draws per step\n", small.wallMs,
                small.cpuMs, small.drawsPerStep);
    std::printf("scroll step, 1000 items:  %.2f ms wall, %.2f ms processor, %.1f draws per step (goal <= 20 ms, 1 draw)\n",
                large.wallMs, large.cpuMs, large.drawsPerStep);
    std::printf("ratio 1000 / 10 items:    %.1f\n", small.wallMs > 0 ? large.wallMs / small.wallMs : 0.0);
    LEClearItemList(&leItemListStart, &leItemListEnd);
    leTemplateHasBeenSaved = 1;
    CloseAllWindowsForTests();
    return 0;
}
