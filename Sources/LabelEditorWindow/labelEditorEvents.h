// The label editor's event handlers and the two scroll bars of its drawing
// area: mouse, keys, wheel, drawing, activation, close, minimum size and
// control commands, the still-down timer of mouse gestures, the cursor, and
// scrolling.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"

// The scroll bars; their values are scroll offsets in points, 0 the template
// centred, the ranges symmetric.
extern tb::ControlRef sg_lewcViewHScrollBar, sg_lewcViewVScrollBar;
// The arrow step, in points.
constexpr int16_t sg_lewcScrollBarSmallStep = 15;
// Points scrolled per wheel notch.
constexpr int32_t kLEWheelStep = 5;
// Draws of the editor's drawing area so far (tests and benchmarks count them).
extern uint32_t leWindowDrawCount;

void LEWEAddEventHandlersForLabelEditorWindow(WindowRef window);

// Both scroll bars made (false, none kept, when either cannot be).
bool LEWCSetUpControlsForWindow(WindowRef window);
void LEWCDisposeControls();
void LEWCEnableControls(bool enable);
void LEWCSetViewHScrollBarRect(const tb::Rect& r);
void LEWCSetViewVScrollBarRect(const tb::Rect& r);
void LEWCSetViewHScrollBarViewSize(int32_t size);
void LEWCSetViewVScrollBarViewSize(int32_t size);
void LEWCSetViewHScrollBarCurrentValue(int32_t value);
void LEWCSetViewVScrollBarCurrentValue(int32_t value);
void LEWCSetViewHScrollBarMinimumValue(int32_t value);
void LEWCSetViewVScrollBarMinimumValue(int32_t value);
void LEWCSetViewHScrollBarMaximumValue(int32_t value);
void LEWCSetViewVScrollBarMaximumValue(int32_t value);
// The value truncated toward zero to an even number.
int32_t LEWCGetViewHScrollBarCurrentValue();
int32_t LEWCGetViewVScrollBarCurrentValue();

// Event routing (records in global coordinates).
bool LEHandleMouseDown(const tb::EventRecord& event);
void LEHandleMouseUp(WindowRef window, const tb::EventRecord& event);
void LEHandleKeyPress(const tb::EventRecord& event);
// The cross over the drawing area while a drawing tool is chosen, else the arrow.
void LESetMouseCursorForLocalCursorPosition(tb::Point where);
// Vertical axis (the Toolbox's Y) scrolls up and down, any other sideways;
// a positive amount moves toward the top or left.
void LEHandleScrollWheel(WindowRef window, int16_t axis, int32_t amount);
// Scrolls by the amounts (each bar keeps to its range) and redraws.
void LEScrollView(int32_t dh, int32_t dv);
void LEViewHScrollBarChangedTo(int32_t value);
void LEViewVScrollBarChangedTo(int32_t value);
void LEWEMouseStillDownTimer();
bool LEWEMouseStillDownTimerArmed();
void LEWEStopMouseStillDownTimer();
