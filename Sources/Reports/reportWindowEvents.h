// The event handlers of report windows: drawing and size changes, the wheel,
// clicks with the mouse-still-down timer, keys, activation, closing and the
// minimum size.
// Calls the report layout, drawing, selection and keys, and the window list.
#pragma once

#include "Sources/Windows/windows.h"

void RWEAddEventHandlersForReportWindow(WindowRef window);
// Removes the marquee timer if one is armed.
void RWEStopMouseStillDownTimer();
// Whether the marquee timer is armed.
bool RWEMouseStillDownTimerArmed();

// The smallest size a report window takes.
constexpr int16_t kRMinimumWidth = 640;
constexpr int16_t kRMinimumHeight = 275;
