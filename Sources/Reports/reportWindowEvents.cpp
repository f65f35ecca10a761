// The handlers of report windows. Every size change lays the report out
// again before it is drawn, so the row height, the visible rows and the
// scroll range always fit the window.
#include "Sources/Reports/reportWindowEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportKeys.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Palvek/utilities_windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"

namespace {

// Shared by all report windows, as one press is tracked at a time. Null means that no timer is
// armed, which is what RWEMouseStillDownTimerArmed tests.
tb::EventLoopTimerRef sg_rMouseStillDownTimer = nullptr;

[[noreturn]] void AssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}
// A single void expression, so it can stand as the unbraced branch of an if or else. It does not
// depend on NDEBUG: the condition is tested in all builds and a failure aborts.
#define RWE_ASSERT(cond) ((cond) ? (void)0 : AssertFailed(__FILE__, __LINE__, #cond))

// The user data of these handlers is the window, not its record. Looking the record up at each
// event gives null for a window that has no report record.
ReportWindowInfo* RecordOf(void* window) { return ReportRecordOf(static_cast<WindowRef>(window)); }

// Moves the first visible row by the wheel delta and takes the event only when the pointer is over
// the rows.
tb::OSStatus RWEScrollWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    WindowInfoHeader* header = IsAppWindow(window) ? GetWindowRecord(window) : nullptr;
    if (!header) return tb::eventNotHandledErr;
    // Past this check the window is one of the two report kinds, which is why the record is used
    // below without a null test.
    RWE_ASSERT((header->windowType == searchReportType) || (header->windowType == labelReportType));
    ReportWindowInfo* r = ReportRecord(header);
    tb::Point local = event->where;
    // The event's point is global while the content bounds are local, so it is converted before
    // they are compared.
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // The info section and the headers do not scroll the rows.
    if (local.v < content.top + kRListTop || local.v >= content.bottom || local.h < content.left ||
        local.h >= content.right)
        return tb::eventNotHandledErr;
    const int32_t old = RWCGetVScrollBarCurrentValue(r);
    // A positive delta scrolls up: from row 5 in the range 1 to 20, a delta of 3 gives 2, -3 gives
    // 8 and 10 gives 1. The inner max keeps the upper limit from falling below the lower one,
    // which std::clamp does not allow.
    const int32_t value = std::clamp(old - event->wheelDelta, RWCGetVScrollBarMinimumValue(r),
                                     std::max(RWCGetVScrollBarMinimumValue(r), RWCGetVScrollBarMaximumValue(r)));
    // At either end the event still counts as handled, but nothing is redrawn.
    if (value == old) return tb::noErr;
    RWCSetVScrollBarCurrentValue(r, value);
    tb::InvalWindowContent(window);
    return tb::noErr;
}

tb::OSStatus RWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    ReportWindowInfo* r = RecordOf(userData);
    if (!r) return tb::noErr;
    // Serves both events of this handler. A bounds change gets the new layout and its controls
    // drawn, while the rows wait for a draw event that brings a context.
    RResizeWindow(r, window);
    if (event->kind == tb::kEventWindowDrawContent && event->context)
        RDrawWindowContentInContext(event->context, r, window);
    tb::DrawControls(window);
    return tb::noErr;
}


void StartMouseStillDownTimer();

// Lets the standard handler try the click first, then passes what it left to the selection code as
// press, drag or release.
tb::OSStatus RWEClickHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    tb::EventRecord classic;
    tb::ConvertEventRefToEventRecord(event, classic);
    // Raised just around the standard handler and lowered before the early return, so a click
    // taken there can't leave drawing events disabled.
    g_wDrawEventDisabled = true;
    const tb::OSStatus standard = tb::CallNextEventHandler(next, event);
    g_wDrawEventDisabled = false;
    if (standard == tb::noErr) return standard;
    WindowRef window = static_cast<WindowRef>(userData);
    if (!RecordOf(userData)) return standard;
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    // The right button asks for the context menu as Control-click does.
    if (event->button == tb::kEventMouseButtonSecondary) classic.modifiers |= tb::controlKey;
    switch (event->kind) {
        case tb::kEventMouseDown:
            if (window != theFrontWindow) USelectWindow(window);
            // The timer starts only if the press asks for tracking. It keeps the tracking going
            // while the mouse is held without moving, when no drag events arrive.
            if (RHandleMDown(window, classic, local)) StartMouseStillDownTimer();
            break;
        case tb::kEventMouseDragged:
            // A drag counts only in the window where the press began.
            if (rMouseStillDown && window == rMouseDownWindow) {
                // The new point is recorded first, then the same step runs that the timer repeats.
                RTrackMouse(local);
                RHandleMStillDown();
            }
            break;
        case tb::kEventMouseUp:
            RHandleMUp(window, classic, local);
            // Stopped on any release that gets here, whether or not the press had armed it.
            RWEStopMouseStillDownTimer();
            break;
        default: break;
    }
    // Taken here: the main loop would otherwise bring the report forward
    // again after a double click brought its catalog to the front.
    return tb::noErr;
}

// The standard handler has first call on the key. If the report has no use for it either, the
// standard result goes back, so the key stays unhandled for others.
tb::OSStatus RWEKeyPressHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    const tb::OSStatus standard = tb::CallNextEventHandler(next, event);
    if (standard == tb::noErr) return standard;
    WindowRef window = static_cast<WindowRef>(userData);
    ReportWindowInfo* r = RecordOf(userData);
    if (!r) return standard;
    tb::EventRecord classic;
    tb::ConvertEventRefToEventRecord(event, classic);
    return RHandleKeyPress(window, r, classic) ? tb::noErr : standard;
}

tb::OSStatus RWEWindowActivatedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (event->eventClass != tb::kEventClassWindow) RWE_ASSERT(false && "unkown event class");
    if (event->kind == tb::kEventWindowActivated) WHandleActiviatedWindow(window);
    else if (event->kind == tb::kEventWindowDeactivated) WHandleDeactivatedWindow(window);
    else RWE_ASSERT(false && "unknown event kind");
    // The bar is dimmed in an inactive window and restored, with part code 0, when it becomes
    // active again.
    if (ReportWindowInfo* r = RecordOf(userData))
        if (tb::ControlRef bar = UGetLongScrollBarControlH(&r->vScrollBar))
            tb::HiliteControl(bar, event->kind == tb::kEventWindowActivated ? 0 : tb::kControlInactivePart);
    tb::InvalWindowContent(window);
    // Reported as not handled although the work is done, so that other handlers still see the
    // activation.
    return tb::eventNotHandledErr;
}

tb::OSStatus RWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    CloseAnyWindow(static_cast<WindowRef>(userData));
    // The event is taken whatever CloseAnyWindow did, so no later handler acts on the same close
    // request.
    return tb::noErr;
}

tb::OSStatus RWEWindowSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    if (event->eventClass != tb::kEventClassWindow) RWE_ASSERT(false && "unknown event class");
    if (event->kind != tb::kEventWindowGetMinimumSize) RWE_ASSERT(false && "unknown event kind");
    // A Point holds the vertical value first, so height comes before width: 275, then 640.
    event->dimensions = tb::Point{kRMinimumHeight, kRMinimumWidth};
    event->dimensionsSet = true;
    return tb::noErr;
}

void RWEMouseStillDownTimer(tb::EventLoopTimerRef, void*) {
    // A tick that comes after the press has ended does nothing.
    if (rMouseStillDown) RHandleMStillDown();
}

void StartMouseStillDownTimer() {
    UStartMouseStillDownTimer(sg_rMouseStillDownTimer, RWEMouseStillDownTimer, "report mouse still down timer");
}

}  // namespace

void RWEStopMouseStillDownTimer() {
    UStopMouseStillDownTimer(sg_rMouseStillDownTimer, "report mouse still down timer");
}

bool RWEMouseStillDownTimerArmed() { return sg_rMouseStillDownTimer != nullptr; }

// Meant to be called once for a window, as a second call would install the handlers again. The
// number in each call must match the length of its event list, so adding an event type means
// changing both.
void RWEAddEventHandlersForReportWindow(WindowRef window) {
    tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    static const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    // Size changes share the drawing handler, because both need the layout redone first.
    static const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent},
                                             {tb::kEventClassWindow, tb::kEventWindowBoundsChanged}};
    static const tb::EventTypeSpec clicks[] = {{tb::kEventClassMouse, tb::kEventMouseDown},
                                               {tb::kEventClassMouse, tb::kEventMouseUp},
                                               {tb::kEventClassMouse, tb::kEventMouseDragged}};
    // Repeats are listed too, so a held key keeps acting.
    static const tb::EventTypeSpec keys[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown},
                                             {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat}};
    static const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                                   {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    static const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    static const tb::EventTypeSpec size[] = {{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize}};
    tb::InstallEventHandler(target, RWEScrollWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, RWEDrawWindowHandler, 2, draw, window, nullptr);
    tb::InstallEventHandler(target, RWEClickHandler, 3, clicks, window, nullptr);
    tb::InstallEventHandler(target, RWEKeyPressHandler, 2, keys, window, nullptr);
    tb::InstallEventHandler(target, RWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, RWECloseWindowHandler, 1, close, window, nullptr);
    tb::InstallEventHandler(target, RWEWindowSizeHandler, 1, size, window, nullptr);
}
