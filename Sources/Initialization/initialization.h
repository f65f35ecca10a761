// Start-up: the check of the system, the start-up sequence and the splash window.
// Calls the Toolbox's windows and Apple events, the preferences and the menus.
#pragma once

#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"

// Ends the program with a stop alert when the system cannot run it.
void CheckEnvirons();
void InitApplication();
void ShowSplashScreen();
// Removes the splash window after it has shown at least 120 ticks.
void HideSplashScreen();
void DrawSplashPICT(WindowRef window, const tb::Rect& rect);
// The same into a context of its own (the About box).
void DrawSplashInContext(struct ::_cairo* context, const tb::Rect& rect);
// The whole program after the Apple event set-up: start-up, the main loop, clean-up.
int RunApplication();
