// Long-operation progress: the armed state, the step count, the stop flag,
// the cursor, and the progress window with its event service. Stepping is
// cheap: apart from storing the step it acts at most every 4 ticks.
#include "Sources/MoreInterface/operationStatus.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Text.h"

// Carries one long operation from arming to close. StartStatusBox records texts and step count
// without opening anything; StepLongOperationTo opens the window once enough time has passed, then
// runs event rounds that update the bar, take a stop request and remember the window's place. A
// stop just raises longOperationAborted, which the operation's own loop has to poll.
// CloseStatusWindow clears the step state but leaves that flag readable; ResetLongOperation clears
// it too. The cursor keeps separate state and changes even when no window is armed.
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
tb::Str255 statWindowAuxText;
bool auxTextChanged = false;
bool statusWindow = false;
tb::Point statWindowPos{-1, -1};
uint32_t statLastEventAt = 0;
bool longOperationAborted = false;
bool greyOutStopButton = false;
uint16_t operationDepth = 0;
bool firstGoThrough = false;
uint32_t lastUpdate = 0;
uint32_t currentCursNum = 0;

namespace {

constexpr uint32_t kShowAfterTicks = 60;
constexpr uint32_t kServeEveryTicks = 4;
constexpr uint32_t kCursorEveryTicks = 5;
constexpr int32_t kBarRange = 32767;

uint32_t (*sTicks)() = nullptr;
// Queued drops are held back only by a window that was shown.
bool sHoldingDrops = false;

uint32_t Now() { return sTicks ? sTicks() : tb::TickCount(); }

std::string Text(const unsigned char* s) { return tb::PStrToUTF8(s); }

void OpenStatusWindow() {
    tb::ProgressWindowSpec spec;
    spec.title = Text(statWindowTitle);
    spec.text = Text(statWindowText);
    spec.auxText = Text(statWindowAuxText);
    spec.hasAuxText = statWindowHasAuxText;
    spec.abortable = statWindowAbortable;
    spec.position = statWindowPos;
    statusWindow = tb::OpenProgressWindow(spec);
    if (!statusWindow) return;  // the operation goes on without visible progress
    DADisablePendingDragActions();
    sHoldingDrops = true;
    DrawStatusWindow();
}

void UpdateBar() {
    if (!statusWindow) return;
    int32_t value = 0, maximum = 0;
    if (statWindowUseBar) StatusBarValue(statCurrentStep, statStepCount, value, maximum);
    tb::SetProgressBar(value, maximum);
}

// Ends nothing by itself: the button goes grey and the flag goes up, and the operation stops when
// its loop next reads longOperationAborted.
void Stop() {
    if (!statWindowAbortable) return;
    tb::FlashProgressStop(8);
    tb::SetProgressStopEnabled(false);
    longOperationAborted = true;
    greyOutStopButton = true;
}

// One round of event service while the window is up.
void ServeEvents(uint16_t flags) {
    UpdateBar();
    ReallocateBuffer();
    DServeNestedEvents((flags & kOSAllowSleeping) ? 30 : 0);
    if (tb::TakeProgressStopRequest()) Stop();
    tb::Point where = tb::ProgressWindowPosition();
    if (where.h >= 0) statWindowPos = where;
    if (auxTextChanged) DrawStatusWindow();
    // If longOperationAborted is cleared while the window stays up, the next round makes the Stop
    // button usable again.
    if (greyOutStopButton && !longOperationAborted) {
        tb::SetProgressStopEnabled(true);
        greyOutStopButton = false;
    }
    // The clock is read anew, so the time spent serving events does not count towards the next
    // interval.
    statLastEventAt = Now();
}

void StepWindow(uint16_t flags) {
    uint32_t now = Now();
    if (statBoxPending) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps. An
        // operation already at its last step does not open a window just to close it, and a step
        // count of 0 keeps it from opening.
        if (now - statBoxStartedAt < kShowAfterTicks || statCurrentStep >= statStepCount) return;
        statBoxPending = false;
        // An old time makes the first step after opening serve events at once.
        statLastEventAt = 0;
        OpenStatusWindow();
        return;
    }
    // The last step is served even inside the 4-tick interval, so a full bar gets drawn.
    bool finalStep = statCurrentStep == statStepCount && statWindowUseBar;
    if (now - statLastEventAt >= kServeEveryTicks || finalStep) ServeEvents(flags);
    if (statCurrentStep > statStepCount && statWindowUseBar) CloseStatusWindow();
}

void StepCursor() {
    uint32_t now = Now();
    // The first step just starts the timing, so a short operation never changes the cursor. With
    // lastUpdate at 100, a step at 105 still returns and one at 106 sets the watch; later changes
    // spin.
    if (operationDepth == 0) {
        operationDepth = 1;
        firstGoThrough = true;
        lastUpdate = now;
        currentCursNum = 0;
        return;
    }
    if (now - lastUpdate <= kCursorEveryTicks) return;
    lastUpdate = now;
    if (firstGoThrough) {
        firstGoThrough = false;
        DSetCursor(kCursorWatch);
    } else {
        ++currentCursNum;
        DSetCursor(kCursorSpinning);
    }
}

}  // namespace

void StatusBarValue(int32_t step, int32_t count, int32_t& value, int32_t& maximum) {
    // With a count of 65534 the divisor is 2.0, so step 100 gives value 50 of 32767. The division
    // is done in double because a whole-number ratio would be too coarse for counts just above the
    // range.
    if (count > kBarRange) {
        value = int32_t(step / (count / double(kBarRange)));
        maximum = kBarRange;
    } else {
        value = step;
        maximum = count;
    }
}

void StartStatusBox(const unsigned char* title, const unsigned char* text, bool useBar, bool hasAuxText,
                    int32_t stepCount, bool abortable) {
    if (statBoxInUse) return;  // a nested operation shares the outer window
    statBoxInUse = statBoxPending = true;
    longOperationAborted = false;
    greyOutStopButton = false;
    statWindowHasAuxText = hasAuxText;
    statBoxStartedAt = Now();
    tb::PStrCopy(statWindowTitle, title, sizeof statWindowTitle);
    tb::PStrCopy(statWindowText, text, sizeof statWindowText);
    auxTextChanged = false;
    statStepCount = stepCount;
    statCurrentStep = 0;
    statWindowUseBar = useBar;
    statWindowAbortable = abortable;
}

void StepLongOperationTo(int32_t step, uint16_t flags) {
    // The window is served before the new step is stored, so it shows the step of the previous
    // call.
    if ((flags & kOSActivateProgressWindow) && statBoxInUse) StepWindow(flags);
    if (flags & kOSStepProgressBar) statCurrentStep = step;
    StepCursor();
}

void SetStatusWindowAuxText(const unsigned char* text) {
    tb::PStrCopy(statWindowAuxText, text, sizeof statWindowAuxText);
    // Drawing waits for the next event round, so frequent changes cost one copy each.
    auxTextChanged = true;
}

void ForceStatusBox() {
    // A start time of 0 makes the waiting time look long past. Setting operationDepth to 1 skips
    // the cursor's first timing step as well.
    statBoxStartedAt = 0;
    lastUpdate = 0;
    operationDepth = 1;
    currentCursNum = 0;
}

void DrawStatusWindow() {
    if (!statusWindow) return;
    tb::SetProgressTexts(Text(statWindowText), statWindowHasAuxText ? Text(statWindowAuxText) : std::string());
    UpdateBar();
    auxTextChanged = false;
}

void CloseStatusWindow() {
    // The place is read before the window goes, so the next operation's window opens there.
    if (statusWindow) {
        tb::Point where = tb::ProgressWindowPosition();
        if (where.h >= 0) statWindowPos = where;
        tb::CloseProgressWindow();
        statusWindow = false;
    }
    // Only a window that held queued drops back lets them go again.
    if (sHoldingDrops) {
        sHoldingDrops = false;
        DAEnablePendingDragActions();
    }
    statBoxPending = statBoxInUse = false;
    statStepCount = statCurrentStep = 0;
    statWindowTitle[0] = statWindowText[0] = statWindowAuxText[0] = 0;
    auxTextChanged = false;
}

void ResetLongOperation() {
    if (operationDepth != 0) DSetCursor(kCursorArrow);
    operationDepth = 0;
    if (statBoxInUse || statusWindow) CloseStatusWindow();
    statBoxPending = statBoxInUse = longOperationAborted = false;
}

void SetStatusTickSourceForTests(uint32_t (*ticks)()) { sTicks = ticks; }
