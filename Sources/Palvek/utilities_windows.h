// Window and dialog-item helpers: whether the program is in front, the
// forced active or inactive look of windows, and control values of dialog items.
#pragma once

#include <cstdint>

#include "Toolbox/Dialogs.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"

// The active look every window takes: 0 as the window manager says, 1 every
// window drawn as active, 2 every window drawn as inactive.
extern int32_t gActiveForce;
void USetActiveForce(int32_t force);
int32_t UGetActiveForce();
void UResetActiveForce();

// One of the program's windows is the active one.
bool IsAppInForeground();
bool IsDialogWindow(tb::WindowRef window);
// The whole content of the window is drawn again.
void InvalWindow(tb::WindowRef window);
// Brings the window to the front first when it is not; moving it is the
// window manager's, from its title bar.
void UDragWindow(tb::WindowRef window);

// The control value of a dialog item.
int16_t GetDialogItemState(tb::DialogRef dialog, int16_t item);
void SetDialogItemState(tb::DialogRef dialog, int16_t item, int16_t value);
// 1 when it was 0, else 0.
void ToggleCheckBox(tb::DialogRef dialog, int16_t item);
// Enabled (highlight 0) or dimmed (255).
void SetDialogItemEnable(tb::DialogRef dialog, int16_t item, bool enable);
// Highlights the item for 7 ticks, as a key standing for a button does.
void FlashDialogItem(tb::DialogRef dialog, int16_t item);
void DoBeep();

// The 0.1 s timer of a mouse button held down in a window: started once
// (nothing when it runs already), stopped and forgotten; `what` names it in
// the diagnostics of a timer that cannot be made or removed.
void UStartMouseStillDownTimer(tb::EventLoopTimerRef& timer, tb::EventLoopIdleTimerProcPtr proc, const char* what);
void UStopMouseStillDownTimer(tb::EventLoopTimerRef& timer, const char* what);
