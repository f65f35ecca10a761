// Long-operation progress: the armed state, the step count and the stop flag.
// The window itself (shown after a second, serving events every 4 ticks) is
// drawn by the dialog toolkit; until it is there an armed operation stays pending.
#include "Sources/MoreInterface/operationStatus.h"

#include "Toolbox/Clock.h"

bool statBoxInUse = false;
bool statBoxPending = false;
uint32_t statBoxStartedAt = 0;
int32_t statStepCount = 0;
int32_t statCurrentStep = 0;
bool statWindowUseBar = false;
bool statWindowHasAuxText = false;
bool statWindowAbortable = false;
tb::Str255 statWindowTitle;
tb::Str255 statWindowText;
bool longOperationAborted = false;
uint16_t operationDepth = 0;

void StartStatusBox(const unsigned char* title, const unsigned char* text, bool useBar, bool hasAuxText,
                    int32_t stepCount, bool abortable) {
    if (statBoxInUse) return;  // a nested operation shares the outer window
    statBoxInUse = statBoxPending = true;
    longOperationAborted = false;
    statWindowHasAuxText = hasAuxText;
    statBoxStartedAt = tb::TickCount();
    tb::PStrCopy(statWindowTitle, title, sizeof statWindowTitle);
    tb::PStrCopy(statWindowText, text, sizeof statWindowText);
    statStepCount = stepCount;
    statCurrentStep = 0;
    statWindowUseBar = useBar;
    statWindowAbortable = abortable;
}

void StepLongOperationTo(int32_t step, uint16_t flags) {
    if ((flags & kOSActivateProgressWindow) && statBoxInUse && !statBoxPending && statWindowUseBar &&
        statCurrentStep > statStepCount)
        CloseStatusWindow();
    if (flags & kOSStepProgressBar) statCurrentStep = step;
    if (operationDepth == 0) operationDepth = 1;
}

void CloseStatusWindow() {
    statBoxPending = statBoxInUse = false;
    statStepCount = statCurrentStep = 0;
    statWindowTitle[0] = statWindowText[0] = 0;
}

void ResetLongOperation() {
    operationDepth = 0;
    if (statBoxInUse) CloseStatusWindow();
    statBoxPending = statBoxInUse = longOperationAborted = false;
}
