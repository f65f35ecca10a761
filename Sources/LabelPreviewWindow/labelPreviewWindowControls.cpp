// The label preview's scroll bars, kept as long scroll bars so that label
// numbers past 32,767 map onto the 16-bit controls without wrapping.
#include "Sources/LabelPreviewWindow/labelPreviewWindowControls.h"

#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"

namespace {

// The three bars live here as one set, and sMade tells whether that set exists. Code below reaches
// a bar through LabelBar, HBar or VBar, which give null while there is no set, so a call made with
// the preview closed passes null to the long scroll bar routines and not an empty record. Apart
// from these three, only setup and disposal name the records directly.
LongScrollBar sg_lpwcLabelScrollBar;
LongScrollBar sg_lpwcViewHScrollBar;
LongScrollBar sg_lpwcViewVScrollBar;
bool sMade = false;

LongScrollBar* LabelBar() { return sMade ? &sg_lpwcLabelScrollBar : nullptr; }
LongScrollBar* HBar() { return sMade ? &sg_lpwcViewHScrollBar : nullptr; }
LongScrollBar* VBar() { return sMade ? &sg_lpwcViewVScrollBar : nullptr; }

// A rectangle given while there is no control is dropped, not kept for the next set, so the bars
// have to be placed again after each setup.
void SetRect(LongScrollBar* sb, const tb::Rect& rect) {
    if (tb::ControlRef c = UGetLongScrollBarControlH(sb)) tb::SetControlBounds(c, rect);
}

// A view bar's part: arrows by the small step, the areas beside the thumb
// by the large one, the thumb where it was dragged. The value stays in the
// range; `changed` gets the new value when it moved, and always after a drag.
void TrackViewBar(LongScrollBar* sb, tb::ControlPartCode part, void (*changed)(int32_t)) {
    if (!sb) return;
    const int32_t old = UGetLongScrollBarValue(sb);
    int32_t step = 0;
    switch (part) {
        case tb::kControlUpButtonPart: step = -sg_lpwcScrollBarSmallStep; break;
        case tb::kControlDownButtonPart: step = sg_lpwcScrollBarSmallStep; break;
        case tb::kControlPageUpPart: step = -sg_lpwcScrollBarLargeStep; break;
        case tb::kControlPageDownPart: step = sg_lpwcScrollBarLargeStep; break;
        case tb::kControlIndicatorPart:
            // The drag moved the 16-bit control, so the long value is brought up to date from it
            // first; read before this, it would still be the value from before the drag.
            UUpdateVirtualLongScrollBar(sb);
            changed(UGetLongScrollBarValue(sb));
            return;
        default: return;
    }
    USetLongScrollBarValue(sb, old + step);
    // Read back because the setter may have held the value to the range. At 95 of a maximum of 100
    // a small step asks for 110 and reads back 100, which `changed` gets; the next press reads
    // back 100 again and reports nothing.
    const int32_t now = UGetLongScrollBarValue(sb);
    if (now != old) changed(now);
}

}  // namespace

bool LPWCSetUpControlsForWindow(tb::WindowRef window, int32_t labelCount) {
    // Setting up twice replaces the old set; without this the records of bars still in the window
    // would be overwritten below.
    LPWCDisposeControls();
    const tb::Rect none{0, 0, 0, 0};
    sg_lpwcLabelScrollBar = sg_lpwcViewHScrollBar = sg_lpwcViewVScrollBar = LongScrollBar{};
    // Labels count from 0, so 12 labels give a maximum of 11. An empty list gives the range 0..0,
    // not a maximum of -1.
    const int32_t last = labelCount > 0 ? labelCount - 1 : 0;
    if (UNewLongScrollBar(&sg_lpwcLabelScrollBar, window, &none, 0, 0, last, LabelScrollBarActionHandler) !=
        tb::noErr)
        return false;
    // A failure here and below undoes the earlier bars one by one, since sMade is still false and
    // LPWCDisposeControls would return without touching them.
    if (UNewLongScrollBar(&sg_lpwcViewHScrollBar, window, &none, 0, 0, 0, ViewHScrollBarActionHandler) != tb::noErr) {
        UDisposeLongScrollBar(&sg_lpwcLabelScrollBar);
        return false;
    }
    if (UNewLongScrollBar(&sg_lpwcViewVScrollBar, window, &none, 0, 0, 0, ViewVScrollBarActionHandler) != tb::noErr) {
        UDisposeLongScrollBar(&sg_lpwcLabelScrollBar);
        UDisposeLongScrollBar(&sg_lpwcViewHScrollBar);
        return false;
    }
    // Has to come before the view sizes: until it is set, LabelBar, HBar and VBar give null and
    // the three calls would reach no bar.
    sMade = true;
    USetLongScrollBarView(LabelBar(), 1);
    USetLongScrollBarView(HBar(), 1);
    USetLongScrollBarView(VBar(), 1);
    return true;
}

void LPWCDisposeControls() {
    if (!sMade) return;
    // Cleared before the first bar goes, so that the accessors give null from here on and nothing
    // reaches a bar that is half disposed of.
    sMade = false;
    for (LongScrollBar* sb : {&sg_lpwcLabelScrollBar, &sg_lpwcViewHScrollBar, &sg_lpwcViewVScrollBar}) {
        UDisposeLongScrollBar(sb);
        *sb = LongScrollBar{};
    }
}

void LPWCSetLabelScrollBarRect(const tb::Rect& rect) { SetRect(LabelBar(), rect); }
int32_t LPWCGetCurrentLabelIndex() { return UGetLongScrollBarValue(LabelBar()); }
void LPWCSetCurrentLabelIndex(int32_t value) { USetLongScrollBarValue(LabelBar(), value); }
int32_t LPWCGetLabelScrollBarMaximumValue() { return UGetLongScrollBarMaximum(LabelBar()); }

void LPWCSetViewHScrollBarRect(const tb::Rect& rect) { SetRect(HBar(), rect); }
void LPWCSetViewVScrollBarRect(const tb::Rect& rect) { SetRect(VBar(), rect); }
void LPWCSetViewHScrollBarViewSize(int32_t size) { USetLongScrollBarView(HBar(), size); }
void LPWCSetViewVScrollBarViewSize(int32_t size) { USetLongScrollBarView(VBar(), size); }
int32_t LPWCGetViewHScrollBarCurrentValue() { return UGetLongScrollBarValue(HBar()); }
int32_t LPWCGetViewVScrollBarCurrentValue() { return UGetLongScrollBarValue(VBar()); }
void LPWCSetViewHScrollBarMinimumValue(int32_t value) { USetLongScrollBarMinimum(HBar(), value); }
void LPWCSetViewHScrollBarMaximumValue(int32_t value) { USetLongScrollBarMaximum(HBar(), value); }
void LPWCSetViewVScrollBarMinimumValue(int32_t value) { USetLongScrollBarMinimum(VBar(), value); }
void LPWCSetViewVScrollBarMaximumValue(int32_t value) { USetLongScrollBarMaximum(VBar(), value); }
int32_t LPWCGetViewHScrollBarMinimumValue() { return UGetLongScrollBarMinimum(HBar()); }
int32_t LPWCGetViewHScrollBarMaximumValue() { return UGetLongScrollBarMaximum(HBar()); }
int32_t LPWCGetViewVScrollBarMinimumValue() { return UGetLongScrollBarMinimum(VBar()); }
int32_t LPWCGetViewVScrollBarMaximumValue() { return UGetLongScrollBarMaximum(VBar()); }

tb::ControlRef LPWCGetLabelScrollBarControl() { return UGetLongScrollBarControlH(LabelBar()); }
tb::ControlRef LPWCGetViewHScrollBarControl() { return UGetLongScrollBarControlH(HBar()); }
tb::ControlRef LPWCGetViewVScrollBarControl() { return UGetLongScrollBarControlH(VBar()); }

void LabelScrollBarActionHandler(tb::ControlRef, tb::ControlPartCode part) {
    LongScrollBar* sb = LabelBar();
    if (!sb) return;
    const int32_t value = UGetLongScrollBarValue(sb);
    switch (part) {
        // One label at a time either way, the page areas too: a label is a page of its own.
        case tb::kControlUpButtonPart:
        case tb::kControlPageUpPart:
            // The limit is tested before the step, so a press at the first label changes nothing
            // and the preview is not asked to show the same label again.
            if (value > UGetLongScrollBarMinimum(sb)) {
                // The bar takes the new value before the preview is told, so code that asks the
                // bar for its label during that call gets the new one.
                USetLongScrollBarValue(sb, value - 1);
                LPLabelScrollBarChangedTo(value - 1);
            }
            break;
        case tb::kControlDownButtonPart:
        case tb::kControlPageDownPart:
            if (value < UGetLongScrollBarMaximum(sb)) {
                USetLongScrollBarValue(sb, value + 1);
                LPLabelScrollBarChangedTo(value + 1);
            }
            break;
        case tb::kControlIndicatorPart:
            UUpdateVirtualLongScrollBar(sb);
            LPLabelScrollBarChangedTo(UGetLongScrollBarValue(sb));
            break;
        default: break;
    }
}

void ViewHScrollBarActionHandler(tb::ControlRef, tb::ControlPartCode part) {
    // Both view bars share TrackViewBar and differ only in the routine told of the change. With
    // the preview closed HBar gives null and the press is ignored.
    TrackViewBar(HBar(), part, LPViewHScrollBarChangedTo);
}

void ViewVScrollBarActionHandler(tb::ControlRef, tb::ControlPartCode part) {
    TrackViewBar(VBar(), part, LPViewVScrollBarChangedTo);
}
