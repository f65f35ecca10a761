// The label preview's three scroll bars: the label bar along the bottom,
// whose value is a label number (32 bits, mapped onto the control's 16-bit
// range), and the two view bars that pan a label larger than its area, in
// points either side of the centre.
#pragma once

#include <cstdint>

#include "Toolbox/Controls.h"
#include "Toolbox/MacTypes.h"

// View bar steps in points: the arrows, and the areas beside the thumb.
constexpr int32_t sg_lpwcScrollBarSmallStep = 15;
constexpr int32_t sg_lpwcScrollBarLargeStep = 100;

// Makes the three bars in the window: the label bar at 0 of 0..count - 1,
// the view bars at 0 of 0..0, each with view size 1. False, with none left
// made, when one cannot be made.
bool LPWCSetUpControlsForWindow(tb::WindowRef window, int32_t labelCount);
void LPWCDisposeControls();

void LPWCSetLabelScrollBarRect(const tb::Rect& rect);
int32_t LPWCGetCurrentLabelIndex();
void LPWCSetCurrentLabelIndex(int32_t value);
int32_t LPWCGetLabelScrollBarMaximumValue();

void LPWCSetViewHScrollBarRect(const tb::Rect& rect);
void LPWCSetViewVScrollBarRect(const tb::Rect& rect);
void LPWCSetViewHScrollBarViewSize(int32_t size);
void LPWCSetViewVScrollBarViewSize(int32_t size);
int32_t LPWCGetViewHScrollBarCurrentValue();
int32_t LPWCGetViewVScrollBarCurrentValue();
void LPWCSetViewHScrollBarMinimumValue(int32_t value);
void LPWCSetViewHScrollBarMaximumValue(int32_t value);
void LPWCSetViewVScrollBarMinimumValue(int32_t value);
void LPWCSetViewVScrollBarMaximumValue(int32_t value);
int32_t LPWCGetViewHScrollBarMinimumValue();
int32_t LPWCGetViewHScrollBarMaximumValue();
int32_t LPWCGetViewVScrollBarMinimumValue();
int32_t LPWCGetViewVScrollBarMaximumValue();

// The controls themselves (null while the preview is closed), for tests
// that press their parts.
tb::ControlRef LPWCGetLabelScrollBarControl();
tb::ControlRef LPWCGetViewHScrollBarControl();
tb::ControlRef LPWCGetViewVScrollBarControl();

// What a click on a part of each bar does.
void LabelScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
void ViewHScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
void ViewVScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
