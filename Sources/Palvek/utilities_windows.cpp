// Window and dialog-item helpers.
#include "Sources/Palvek/utilities_windows.h"

#include <cstdio>

// Wraps calls of the window, dialog and event managers, with little state of its own. The forced
// look is a single global; changing it redraws nothing, so callers have to do that. The two timer
// functions use the caller's timer reference as the sign that it runs, null meaning stopped.
int32_t gActiveForce = 0;

void USetActiveForce(int32_t force) { gActiveForce = force; }
int32_t UGetActiveForce() { return gActiveForce; }
void UResetActiveForce() { gActiveForce = 0; }

bool IsAppInForeground() { return tb::ActiveWindow() != nullptr; }

bool IsDialogWindow(tb::WindowRef window) {
    // The pointer is checked before its kind is read.
    return window && tb::IsValidWindowPtr(window) && tb::GetWindowKind(window) == tb::kDialogWindowKind;
}

void InvalWindow(tb::WindowRef window) {
    if (window) tb::InvalWindowContent(window);
}

void UDragWindow(tb::WindowRef window) {
    // Selecting is skipped for a window that is in front already.
    if (window && tb::FrontWindow() != window) tb::SelectWindow(window);
}

int16_t GetDialogItemState(tb::DialogRef dialog, int16_t item) { return tb::GetDialogItemValue(dialog, item); }

void SetDialogItemState(tb::DialogRef dialog, int16_t item, int16_t value) {
    tb::SetDialogItemValue(dialog, item, value);
}

void ToggleCheckBox(tb::DialogRef dialog, int16_t item) {
    SetDialogItemState(dialog, item, GetDialogItemState(dialog, item) == 0 ? 1 : 0);
}

void SetDialogItemEnable(tb::DialogRef dialog, int16_t item, bool enable) {
    tb::HiliteDialogItem(dialog, item, enable ? 0 : 255);
}

void FlashDialogItem(tb::DialogRef dialog, int16_t item) { tb::FlashDialogItem(dialog, item, 7); }

void DoBeep() { tb::SysBeep(); }

void UStartMouseStillDownTimer(tb::EventLoopTimerRef& timer, tb::EventLoopIdleTimerProcPtr proc, const char* what) {
    if (timer) return;
    const tb::OSStatus err = tb::InstallEventLoopIdleTimer(tb::GetMainEventLoop(), 0.1, 0.1, proc, nullptr, &timer);
    if (err != tb::noErr) {
        std::printf("fail install %s (%ld)\n", what, long(err));
        // Left null so that the next start tries again.
        timer = nullptr;
    }
}

void UStopMouseStillDownTimer(tb::EventLoopTimerRef& timer, const char* what) {
    if (!timer) return;
    const tb::OSStatus err = tb::RemoveEventLoopTimer(timer);
    if (err != tb::noErr) std::printf("fail remove %s (%ld)\n", what, long(err));
    // Forgotten even when removal failed, since a reference left set would keep the next start
    // from installing a timer.
    timer = nullptr;
}
