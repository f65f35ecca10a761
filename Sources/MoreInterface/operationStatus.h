// Long-operation progress: an operation arms the progress window, steps it
// from its loop and polls the stop flag. The bookkeeping lives here; showing
// the window and serving events while it is up come with the dialog toolkit.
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
extern bool longOperationAborted;
extern uint16_t operationDepth;

// Arms the progress window; nothing when an operation is armed already.
void StartStatusBox(const unsigned char* title, const unsigned char* text, bool useBar, bool hasAuxText,
                    int32_t stepCount, bool abortable);
void StepLongOperationTo(int32_t step, uint16_t flags);
inline void StepLongOperation(uint16_t flags) { StepLongOperationTo(statCurrentStep + 1, flags); }
// Ends every operation state; the main loop calls it on every pass.
void ResetLongOperation();
void CloseStatusWindow();
