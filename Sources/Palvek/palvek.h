// The application's frame: its globals, the main event loop with its
// dispatcher, the application's own handlers and timers, and the handlers of
// the required Apple events.
// Calls the Toolbox's events, windows, menus and Apple events, the window list and the menus.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/AppleEvents.h"
#include "Toolbox/Events.h"
#include "Toolbox/Menus.h"

// The front application window and its record, refreshed at every pass of the
// main loop and by activation; 0 when there is none.
extern WindowRef theFrontWindow;
extern WindowInfoHeader* winInfo;
extern bool gQuit;        // ends the main loop
extern bool gQuitEvent;   // a quit Apple event arrived; the main loop runs DoQuit
extern bool gShowWindowInFront;
extern bool gJustBecameActive;
extern uint8_t gInBackground;  // the application is in the background
extern bool gMac;
extern uint32_t gMacOSVersion;
extern bool gIsOSXArchitecture;
extern bool gHasScriptableFinder;
extern int16_t gMyResFile;
extern tb::MenuRef hierarchyMenu;
extern tb::MenuRef contextMenu;
extern WindowRef splashWindow;
extern uint32_t splashScreenStart;
extern bool mouseStillDown;
extern bool gDragOccurred;

// The main loop: runs until gQuit is set.
void MainEventLoop();
void HandleEvent(const tb::EventRecord& event);
void HandleMouseDown(const tb::EventRecord& event);
void HandleKeyPress(const tb::EventRecord& event);
void HandleUpdate(const tb::EventRecord& event);
void HandleActivate(const tb::EventRecord& event);
void HandleOSEvent(const tb::EventRecord& event);
// One pass of the main loop, waiting at most `sleepTicks` (tests drive the
// loop with it); false when the wait ended without an event.
bool MainEventLoopPass(uint32_t sleepTicks);

// The application's handlers (volume mounted and unmounted) and the drag-action idle timer.
void TAddEventHandlersForApplication();

// The required Apple events.
void InstallAEHandlers();
tb::OSErr AERequiredCheck(const tb::AppleEvent* event);
tb::OSErr HandleOAPP(const tb::AppleEvent* event, tb::AppleEvent* reply, intptr_t refCon);
tb::OSErr HandleRAPP(const tb::AppleEvent* event, tb::AppleEvent* reply, intptr_t refCon);
tb::OSErr HandleODOC(const tb::AppleEvent* event, tb::AppleEvent* reply, intptr_t refCon);
tb::OSErr HandlePDOC(const tb::AppleEvent* event, tb::AppleEvent* reply, intptr_t refCon);
tb::OSErr HandleQUIT(const tb::AppleEvent* event, tb::AppleEvent* reply, intptr_t refCon);

// A new untitled catalog window, shown, listed and drawn; false when none can be made.
bool OpenNewUntitledWindow();

// The window that carries only the menu bar while no other window is open;
// closing it quits.
void UpdateMenuBarWindow();
WindowRef MenuBarWindow();
