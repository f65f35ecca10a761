// Long-operation progress: an operation arms the progress window, steps it
// from its loop and polls the stop flag. The window appears once the
// operation has run for a second, serves other windows' redraws while it is
// up, and offers Stop, Esc and Ctrl+period when the operation can stop.
#pragma once

#include <cstdint>

#include "Toolbox/MacTypes.h"

// LongOperationFlags
enum : uint16_t {
    kOSDontStepProgressBar = 0,
    kOSDontActivateProgressWindow = 0,
    kOSDontAllowSleeping = 0,
    kOSStepProgressBar = 1,
    kOSActivateProgressWindow = 2,
    kOSAllowSleeping = 4,
};

extern bool statBoxInUse;
extern bool statBoxPending;
extern uint32_t statBoxStartedAt;
extern int32_t statStepCount;
extern int32_t statCurrentStep;
extern bool statWindowUseBar;
extern bool statWindowHasAuxText;
extern bool statWindowAbortable;
extern tb::Str255 statWindowTitle;
extern tb::Str255 statWindowText;
extern tb::Str255 statWindowAuxText;
extern bool auxTextChanged;
extern bool statusWindow;            // the progress window is up
extern tb::Point statWindowPos;      // -1, -1 until the user drags the window
extern uint32_t statLastEventAt;
extern bool longOperationAborted;
extern bool greyOutStopButton;
extern uint16_t operationDepth;
extern bool firstGoThrough;
extern uint32_t lastUpdate;
extern uint32_t currentCursNum;

// Arms the progress window; nothing when an operation is armed already.
void StartStatusBox(const unsigned char* title, const unsigned char* text, bool useBar, bool hasAuxText,
                    int32_t stepCount, bool abortable);
void StepLongOperationTo(int32_t step, uint16_t flags);
inline void StepLongOperation(uint16_t flags) { StepLongOperationTo(statCurrentStep + 1, flags); }
void SetStatusWindowAuxText(const unsigned char* text);
// The window appears at the next activating step.
void ForceStatusBox();
// Ends every operation state; the main loop calls it on every pass.
void ResetLongOperation();
void CloseStatusWindow();
void DrawStatusWindow();

// The bar's value and maximum for a step of a count: counts above 32767 are scaled down.
void StatusBarValue(int32_t step, int32_t count, int32_t& value, int32_t& maximum);

// Test seam: the tick count the protocol reads (null: the real one).
void SetStatusTickSourceForTests(uint32_t (*ticks)());
