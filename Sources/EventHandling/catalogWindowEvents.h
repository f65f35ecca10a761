// The Carbon event handlers of catalog windows, and the state of a press
// being tracked in one.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Events.h"

// Installs the catalog window's handlers; called once when the window is made.
void CWEAddEventHandlersForCatalogWindow(WindowRef window);
// Installs the timer that tracks a held press every 0.1 second, and removes it.
void CWEStartMouseStillDownTimer();
void CWEStopMouseStillDownTimer();

// The press in progress: its window (none when no press is tracked) and
// mode; whether it hit a Name cell; the last mouse-up for double clicks, and
// whether the next plain mouse-up must not count for one.
extern WindowRef mDnCWindow;
extern int16_t clickMode;
extern bool gNameHit;
extern bool dontSetMUpTime;
extern uint32_t lastMouseUp;
extern tb::Point lastMouseUpWhere;
