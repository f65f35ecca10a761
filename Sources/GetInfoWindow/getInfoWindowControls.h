// The Get Info window's two horizontal scroll bars, one under each pane:
// 32-bit values over the toolkit's 16-bit controls, addressed by pane
// (0 or 1). Calls the long scroll bar and the Get Info window's stepping.
#pragma once

#include <cstdint>

#include "Toolbox/Controls.h"
#include "Toolbox/MacTypes.h"

// Makes both bars in the window (view size 1, live tracking); false when
// either cannot be made, in which case neither is left.
bool GIWCSetUpControlsForWindow(tb::WindowRef window);
void GIWCDisposeControls();
void GIWCEnableControls(bool enable);

void GIWCSetScrollBarRect(int16_t pane, const tb::Rect& rect);
void GIWCSetScrollBarViewSize(int16_t pane, int32_t viewSize);
int32_t GIWCGetScrollBarCurrentValue(int16_t pane);
void GIWCSetScrollBarCurrentValue(int16_t pane, int32_t value);
int32_t GIWCGetScrollBarMinimumValue(int16_t pane);
void GIWCSetScrollBarMinimumValue(int16_t pane, int32_t value);
int32_t GIWCGetScrollBarMaximumValue(int16_t pane);
void GIWCSetScrollBarMaximumValue(int16_t pane, int32_t value);
// The pane's control, for tests that press its parts.
tb::ControlRef GIWCGetScrollBarControl(int16_t pane);

// The bars' action: an arrow or the track steps one item, the thumb goes to
// the item under it.
void GetInfoScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
