// The Get Info window's scroll bars: two long scroll bars whose values are
// positions among the parent's selected items (1 = the first).
#include "Sources/GetInfoWindow/getInfoWindowControls.h"

#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"

namespace {

// Keeps the two bars in static storage and reaches them by pane number through Bar, which gives
// null until both exist. Making them only reserves the controls; the Get Info window then sets
// their places, range and values. When the user works a bar, the action handler settles the bar's
// new value first and then passes it to GIGetInfoScrollBarChangedTo, so bar and pane agree.
LongScrollBar sg_giwcScrollBar[2];
bool sMade = false;

LongScrollBar* Bar(int16_t pane) { return sMade && (pane == 0 || pane == 1) ? &sg_giwcScrollBar[pane] : nullptr; }

}  // namespace

bool GIWCSetUpControlsForWindow(tb::WindowRef window) {
    // Bars left from an earlier window are disposed of first, so their records are not overwritten
    // while still in use.
    GIWCDisposeControls();
    const tb::Rect none{0, 0, 0, 0};
    for (LongScrollBar& sb : sg_giwcScrollBar) sb = LongScrollBar{};
    if (UNewLongScrollBar(&sg_giwcScrollBar[0], window, &none, 1, 1, 1, GetInfoScrollBarActionHandler) != tb::noErr)
        return false;
    if (UNewLongScrollBar(&sg_giwcScrollBar[1], window, &none, 1, 1, 1, GetInfoScrollBarActionHandler) != tb::noErr) {
        UDisposeLongScrollBar(&sg_giwcScrollBar[0]);
        return false;
    }
    // Set only once both bars exist, and before the view sizes, because Bar would give null for
    // them until then.
    sMade = true;
    GIWCSetScrollBarViewSize(0, 1);
    GIWCSetScrollBarViewSize(1, 1);
    return true;
}

void GIWCDisposeControls() {
    if (!sMade) return;
    // Cleared first, so Bar gives null while the controls are being taken down, and a second call
    // does nothing.
    sMade = false;
    for (LongScrollBar& sb : sg_giwcScrollBar) {
        UDisposeLongScrollBar(&sb);
        sb = LongScrollBar{};
    }
}

void GIWCEnableControls(bool enable) {
    for (int16_t pane = 0; pane < 2; ++pane)
        if (tb::ControlRef c = GIWCGetScrollBarControl(pane)) tb::HiliteControl(c, enable ? 0 : tb::kControlInactivePart);
}

void GIWCSetScrollBarRect(int16_t pane, const tb::Rect& rect) {
    if (tb::ControlRef c = GIWCGetScrollBarControl(pane)) tb::SetControlBounds(c, rect);
}

void GIWCSetScrollBarViewSize(int16_t pane, int32_t viewSize) { USetLongScrollBarView(Bar(pane), viewSize); }
int32_t GIWCGetScrollBarCurrentValue(int16_t pane) { return UGetLongScrollBarValue(Bar(pane)); }
void GIWCSetScrollBarCurrentValue(int16_t pane, int32_t value) { USetLongScrollBarValue(Bar(pane), value); }
int32_t GIWCGetScrollBarMinimumValue(int16_t pane) { return UGetLongScrollBarMinimum(Bar(pane)); }
void GIWCSetScrollBarMinimumValue(int16_t pane, int32_t value) { USetLongScrollBarMinimum(Bar(pane), value); }
int32_t GIWCGetScrollBarMaximumValue(int16_t pane) { return UGetLongScrollBarMaximum(Bar(pane)); }
void GIWCSetScrollBarMaximumValue(int16_t pane, int32_t value) { USetLongScrollBarMaximum(Bar(pane), value); }
tb::ControlRef GIWCGetScrollBarControl(int16_t pane) { return UGetLongScrollBarControlH(Bar(pane)); }

void GetInfoScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part) {
    // A control other than pane 0's is taken as pane 1's, so this handler is meant for these two
    // bars alone.
    const int16_t pane = control == GIWCGetScrollBarControl(0) ? 0 : 1;
    const int32_t value = GIWCGetScrollBarCurrentValue(pane);
    switch (part) {
        case tb::kControlUpButtonPart:
        case tb::kControlPageUpPart:
            // Arrow and track act alike because a pane shows one item at a time. At the minimum
            // nothing happens, so the pane is not redrawn: with a range of 1 to 4, a step up from
            // 1 is ignored, and so is a step down from 4.
            if (value > GIWCGetScrollBarMinimumValue(pane)) {
                GIWCSetScrollBarCurrentValue(pane, value - 1);
                GIGetInfoScrollBarChangedTo(pane, value - 1);
            }
            break;
        case tb::kControlDownButtonPart:
        case tb::kControlPageDownPart:
            if (value < GIWCGetScrollBarMaximumValue(pane)) {
                GIWCSetScrollBarCurrentValue(pane, value + 1);
                GIGetInfoScrollBarChangedTo(pane, value + 1);
            }
            break;
        case tb::kControlIndicatorPart:
            // The thumb was dragged: its place, read back into the 32-bit value.
            UUpdateVirtualLongScrollBar(Bar(pane));
            // The value is read again because the one taken at the top dates from before the
            // thumb's place was read back.
            GIGetInfoScrollBarChangedTo(pane, GIWCGetScrollBarCurrentValue(pane));
            break;
        default: break;
    }
}
