// The label editor's handlers and scroll bars. The bars' values are the
// scroll offsets in points; the ranges stay far inside 16 bits (a template
// is at most about 2,900 points across), so the plain controls serve.
#include "Sources/LabelEditorWindow/labelEditorEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorMouse.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_windows.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

// The bars hold the editor's only scroll position in this file: each scroll path writes it here,
// then asks for a redraw. LEWCSetUpControlsForWindow creates both or leaves both null, and
// LEWCDisposeControls clears them. The LEWC setters and getters pass these pointers on unchecked,
// so call them only between those two.
tb::ControlRef sg_lewcViewHScrollBar = nullptr;
tb::ControlRef sg_lewcViewVScrollBar = nullptr;
uint32_t leWindowDrawCount = 0;

namespace {

// Null while no timer is armed; LEWEMouseStillDownTimerArmed relies on that. A mouse-down starts
// the timer, and a mouse-up or a lost grab stops it.
tb::EventLoopTimerRef sg_leweMouseStillDownTimer = nullptr;

// The bars' live action routines (the label preview has its own of these names).
void ViewHScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
void ViewVScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);
// Wheel movement of fine-scrolling devices not yet a whole point.
double sWheelRemainder = 0;

// Does not depend on NDEBUG, so a failed condition ends the program in release builds too.
[[noreturn]] void AssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}
// An expression rather than an if statement, so it can stand as the branch of an else without
// capturing it. The condition is evaluated once in every build.
#define LEWE_ASSERT(cond) ((cond) ? (void)0 : AssertFailed(__FILE__, __LINE__, #cond))

// Control values and rectangle edges are 16 bits wide. Saturating keeps an oversized value at the
// near end: 40000 becomes 32767, where a plain cast would wrap to -25536.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Rounds toward zero, because integer division truncates: 7 gives 6 and -7 gives -6.
int32_t Even(int32_t v) { return v / 2 * 2; }

// Moves a bar by the part clicked; true when its value changed or the thumb moved.
bool StepBar(tb::ControlRef control, tb::ControlPartCode part) {
    // Kept so the last line can compare it with what the control really holds after the step. A
    // bar already at the end of its range then reports no change, and its action handler skips the
    // redraw.
    const int16_t old = tb::GetControlValue(control);
    switch (part) {
        case tb::kControlUpButtonPart: tb::SetControlValue(control, Clamp16(old - sg_lewcScrollBarSmallStep)); break;
        case tb::kControlDownButtonPart: tb::SetControlValue(control, Clamp16(old + sg_lewcScrollBarSmallStep)); break;
        case tb::kControlPageUpPart: tb::SetControlValue(control, Clamp16(old - tb::GetControlViewSize(control))); break;
        case tb::kControlPageDownPart: tb::SetControlValue(control, Clamp16(old + tb::GetControlViewSize(control))); break;
        // Nothing is set for the thumb here, so comparing with the value read a moment ago would
        // report no change and the drawing would not follow the drag.
        case tb::kControlIndicatorPart: return true;
        default: return false;
    }
    return tb::GetControlValue(control) != old;
}

// Claims wheel events over the window's content and leaves others unhandled. The movement is
// collected in sWheelRemainder, and only whole points go on to LEHandleScrollWheel.
tb::OSStatus LEWEMouseWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (!window || !IsAppWindow(window)) return tb::eventNotHandledErr;
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    if (!UQDPointInQDRect(local, &content)) return tb::eventNotHandledErr;
    // A notch scrolls its step; a fine-scrolling device's movement adds up.
    const double notches = event->wheelNotches != 0 ? event->wheelNotches : double(event->wheelDelta);
    sWheelRemainder += notches * kLEWheelStep;
    // Truncation toward zero treats both directions alike: a total of 2.7 scrolls 2 and keeps 0.7,
    // and -2.7 scrolls -2 and keeps -0.7. Without the remainder, a run of movements below one
    // point would never scroll at all.
    const int32_t amount = int32_t(std::trunc(sWheelRemainder));
    sWheelRemainder -= amount;
    if (amount != 0) LEHandleScrollWheel(window, event->wheelAxis, amount);
    return tb::noErr;
}

// Serves both draw requests and changes of the window's bounds. Either one lays out the areas and
// moves the controls first, so what is drawn next matches the current size; a bounds change
// carries on to the controls without drawing the content.
tb::OSStatus LEWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (!window || window != leWindow) return tb::eventNotHandledErr;
    LECalculateAreaRects(window);
    LEMoveAllControls();
    if (event->kind == tb::kEventWindowDrawContent && event->context) {
        const tb::CGRect clip = tb::CGContextGetClipBoundingBox(event->context);
        // The clip box is rounded outward so that partly covered points are drawn too: a span from
        // 10.4 to 20.2 becomes 10 to 21. The order of the fields is top, left, bottom, right.
        const tb::Rect update{Clamp16(int32_t(std::floor(clip.origin.y))), Clamp16(int32_t(std::floor(clip.origin.x))),
                              Clamp16(int32_t(std::ceil(clip.origin.y + clip.size.height))),
                              Clamp16(int32_t(std::ceil(clip.origin.x + clip.size.width)))};
        LEDrawWindowInContext(event->context, window, update);
    }
    // Comes after the content, which would otherwise paint over the scroll bars.
    tb::DrawControls(window);
    return tb::noErr;
}

void StartMouseStillDownTimer();

// Routes the mouse events of one gesture: down starts it, drags and timer ticks continue it, and
// up or a lost grab ends it.
tb::OSStatus LEWEMouseEventHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (!window) return tb::eventNotHandledErr;
    tb::EventRecord record;
    tb::ConvertEventRefToEventRecord(event, record);
    // The next handler in the chain gets the event first. If it takes it, nothing below runs: no
    // gesture starts, no timer is armed and LECheckControls is not called.
    const tb::OSStatus standard = tb::CallNextEventHandler(next, event);
    if (standard == tb::noErr) return standard;
    tb::OSStatus result = tb::eventNotHandledErr;
    switch (event->kind) {
        case tb::kEventMouseDown:
            // The click that brings the window forward is not used up by that; it also goes on to
            // the area under it.
            if (window != theFrontWindow) USelectWindow(window);
            if (LEHandleMouseDown(record)) result = tb::noErr;
            // Armed even when no area took the click; the mouse-up or a lost grab disarms it
            // again.
            StartMouseStillDownTimer();
            break;
        case tb::kEventMouseUp:
            LEHandleMouseUp(window, record);
            LEWEStopMouseStillDownTimer();
            result = tb::noErr;
            break;
        case tb::kEventMouseDragged:
            LEHandleDrawAreaMouseStillDown();
            result = tb::noErr;
            break;
        case tb::kEventMouseGrabLost:
            // The release will not come: the gesture ends here, or every later
            // click would be taken for part of it.
            LEEndGestureWithoutRelease();
            LEWEStopMouseStillDownTimer();
            result = tb::noErr;
            break;
        case tb::kEventMouseMoved: {
            tb::Point local = event->where;
            tb::GlobalToLocal(window, local);
            LESetMouseCursorForLocalCursorPosition(local);
            result = tb::noErr;
            break;
        }
        default: break;
    }
    // Runs after every event that got past the next handler, whether or not it was claimed, since
    // a gesture may have changed what the controls should show.
    LECheckControls();
    return result;
}

// The editor acts on a key only when the next handler declines it. The event is reported as
// handled in either case, so unknown keys go no further.
tb::OSStatus LEWEKeyEventHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    if (!userData) return tb::noErr;
    tb::EventRecord record;
    tb::ConvertEventRefToEventRecord(event, record);
    if (tb::CallNextEventHandler(next, event) != tb::noErr) LEHandleKeyPress(record);
    LECheckControls();
    return tb::noErr;
}

// Accepts just the two kinds registered for it; another class or kind fails an assertion and ends
// the program. Both changes redraw the whole content.
tb::OSStatus LEWEWindowActivatedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    LEWE_ASSERT(event->eventClass == tb::kEventClassWindow);
    if (event->kind == tb::kEventWindowActivated) WHandleActiviatedWindow(window);
    else if (event->kind == tb::kEventWindowDeactivated) WHandleDeactivatedWindow(window);
    else LEWE_ASSERT(false && "unknown event kind");
    tb::InvalWindowContent(window);
    LECheckControls();
    return tb::noErr;
}

tb::OSStatus LEWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    CloseAnyWindow(static_cast<WindowRef>(userData));
    return tb::noErr;
}

tb::OSStatus LEWEWindowSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    LEWE_ASSERT(event->eventClass == tb::kEventClassWindow && event->kind == tb::kEventWindowGetMinimumSize);
    // A point takes the vertical value first, so the height precedes the width. The flag on the
    // next line marks the answer as filled in.
    event->dimensions = tb::Point{kLEMinimumHeight, kLEMinimumWidth};
    event->dimensionsSet = true;
    return tb::noErr;
}

// A command the editor does not know is reported as not handled, which leaves it to other
// handlers.
tb::OSStatus LEWECommandHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    return LEHandleControlCommandId(static_cast<WindowRef>(userData), event->commandID) ? tb::noErr
                                                                                          : tb::eventNotHandledErr;
}

void MouseStillDownTimerProc(tb::EventLoopTimerRef, void*) { LEWEMouseStillDownTimer(); }

void StartMouseStillDownTimer() {
    UStartMouseStillDownTimer(sg_leweMouseStillDownTimer, MouseStillDownTimerProc, "mouse still down timer");
}

}  // namespace

void LEWEStopMouseStillDownTimer() { UStopMouseStillDownTimer(sg_leweMouseStillDownTimer, "mouse still down timer"); }

bool LEWEMouseStillDownTimerArmed() { return sg_leweMouseStillDownTimer != nullptr; }

// A tick does the same work as a drag event, so a gesture keeps going while the button is held and
// the mouse rests.
void LEWEMouseStillDownTimer() { LEHandleDrawAreaMouseStillDown(); }

// Each handler receives the window as its user data. The handler references are not kept, so this
// file cannot remove a handler singly. Except for the mouse list, the entry counts are written as
// literals in the install calls and must change along with the arrays.
void LEWEAddEventHandlersForLabelEditorWindow(WindowRef window) {
    tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    static const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    // A bounds change goes to the draw handler as well, since the areas and scroll bars depend on
    // the window's size.
    static const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent},
                                             {tb::kEventClassWindow, tb::kEventWindowBoundsChanged}};
    static const tb::EventTypeSpec mouse[] = {{tb::kEventClassMouse, tb::kEventMouseDown},
                                              {tb::kEventClassMouse, tb::kEventMouseUp},
                                              {tb::kEventClassMouse, tb::kEventMouseDragged},
                                              {tb::kEventClassMouse, tb::kEventMouseMoved},
                                              {tb::kEventClassMouse, tb::kEventMouseGrabLost}};
    static const tb::EventTypeSpec keys[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown},
                                             {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat}};
    static const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                                   {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    static const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    static const tb::EventTypeSpec size[] = {{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize}};
    static const tb::EventTypeSpec command[] = {{tb::kEventClassCommand, tb::kEventCommandProcess}};
    tb::InstallEventHandler(target, LEWEMouseWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, LEWEDrawWindowHandler, 2, draw, window, nullptr);
    tb::InstallEventHandler(target, LEWEMouseEventHandler, std::size(mouse), mouse, window, nullptr);
    tb::InstallEventHandler(target, LEWEKeyEventHandler, 2, keys, window, nullptr);
    tb::InstallEventHandler(target, LEWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, LEWECloseWindowHandler, 1, close, window, nullptr);
    tb::InstallEventHandler(target, LEWEWindowSizeHandler, 1, size, window, nullptr);
    tb::InstallEventHandler(target, LEWECommandHandler, 1, command, window, nullptr);
}

// ---------------------------------------------------------------------------
// Scroll bars

bool LEWCSetUpControlsForWindow(WindowRef window) {
    // The bars start with no extent and no range; the LEWC setters give them their place, limits
    // and view size afterwards.
    const tb::Rect empty{};
    // Cleared before creation so that the failure path below disposes only what this call made. An
    // earlier pair must already be disposed, because its pointers are dropped here.
    sg_lewcViewHScrollBar = sg_lewcViewVScrollBar = nullptr;
    if (tb::CreateScrollBarControl(window, empty, 0, 0, 0, 1, ViewHScrollBarActionHandler, &sg_lewcViewHScrollBar) !=
        tb::noErr)
        return false;
    if (tb::CreateScrollBarControl(window, empty, 0, 0, 0, 1, ViewVScrollBarActionHandler, &sg_lewcViewVScrollBar) !=
        tb::noErr) {
        // Removes the horizontal bar that was already created, so a failed set-up leaves neither.
        LEWCDisposeControls();
        return false;
    }
    return true;
}

// Can be called after a partial set-up or twice in a row: null bars are skipped, and both pointers
// are cleared at the end.
void LEWCDisposeControls() {
    if (sg_lewcViewHScrollBar) tb::DisposeControl(sg_lewcViewHScrollBar);
    if (sg_lewcViewVScrollBar) tb::DisposeControl(sg_lewcViewVScrollBar);
    sg_lewcViewHScrollBar = sg_lewcViewVScrollBar = nullptr;
}

void LEWCEnableControls(bool enable) {
    const tb::ControlPartCode hilite = enable ? 0 : tb::kControlInactivePart;
    tb::HiliteControl(sg_lewcViewHScrollBar, hilite);
    tb::HiliteControl(sg_lewcViewVScrollBar, hilite);
}

void LEWCSetViewHScrollBarRect(const tb::Rect& r) { tb::SetControlBounds(sg_lewcViewHScrollBar, r); }
void LEWCSetViewVScrollBarRect(const tb::Rect& r) { tb::SetControlBounds(sg_lewcViewVScrollBar, r); }
void LEWCSetViewHScrollBarViewSize(int32_t size) { tb::SetControlViewSize(sg_lewcViewHScrollBar, Clamp16(size)); }
void LEWCSetViewVScrollBarViewSize(int32_t size) { tb::SetControlViewSize(sg_lewcViewVScrollBar, Clamp16(size)); }
void LEWCSetViewHScrollBarCurrentValue(int32_t v) { tb::SetControlValue(sg_lewcViewHScrollBar, Clamp16(v)); }
void LEWCSetViewVScrollBarCurrentValue(int32_t v) { tb::SetControlValue(sg_lewcViewVScrollBar, Clamp16(v)); }
void LEWCSetViewHScrollBarMinimumValue(int32_t v) { tb::SetControlMinimum(sg_lewcViewHScrollBar, Clamp16(v)); }
void LEWCSetViewVScrollBarMinimumValue(int32_t v) { tb::SetControlMinimum(sg_lewcViewVScrollBar, Clamp16(v)); }
void LEWCSetViewHScrollBarMaximumValue(int32_t v) { tb::SetControlMaximum(sg_lewcViewHScrollBar, Clamp16(v)); }
void LEWCSetViewVScrollBarMaximumValue(int32_t v) { tb::SetControlMaximum(sg_lewcViewVScrollBar, Clamp16(v)); }
// Reads are rounded to even points while the control keeps its exact value: a bar at 7 reads as 6.
// Code that adds up single points must read the control itself, as LEHandleScrollWheel does.
int32_t LEWCGetViewHScrollBarCurrentValue() { return Even(tb::GetControlValue(sg_lewcViewHScrollBar)); }
int32_t LEWCGetViewVScrollBarCurrentValue() { return Even(tb::GetControlValue(sg_lewcViewVScrollBar)); }

namespace {

// Redraws only if StepBar reports a movement, so holding an arrow at the end of the range causes
// no drawing.
void ViewHScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part) {
    if (StepBar(control, part)) LEViewHScrollBarChangedTo(LEWCGetViewHScrollBarCurrentValue());
}

void ViewVScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part) {
    if (StepBar(control, part)) LEViewVScrollBarChangedTo(LEWCGetViewVScrollBarCurrentValue());
}

}  // namespace

// A scroll moves only the drawing area and the rulers: the rest of the
// window would be drawn again the same.
void LEViewHScrollBarChangedTo(int32_t) { LEDrawRefreshWindowContentAndRulers(); }
// The value is not used: this only asks for a redraw, and the new position stays in the bar.
void LEViewVScrollBarChangedTo(int32_t) { LEDrawRefreshWindowContentAndRulers(); }

// Counts from the even reading, so a bar at 7 scrolled by 3 is set to 9 and then reads as 8. Both
// bars are set before the single redraw request.
void LEScrollView(int32_t dh, int32_t dv) {
    LEWCSetViewHScrollBarCurrentValue(LEWCGetViewHScrollBarCurrentValue() + dh);
    LEWCSetViewVScrollBarCurrentValue(LEWCGetViewVScrollBarCurrentValue() + dv);
    LEDrawRefreshWindowContentAndRulers();
}

// Takes the control's exact value, not the even reading. With amounts of -1 the bar goes 6, 7, 8;
// from the even reading, 7 would count as 6 again and the bar would stick at 7. A positive amount
// lowers the value, and any axis other than Y moves the horizontal bar.
void LEHandleScrollWheel(WindowRef window, int16_t axis, int32_t amount) {
    if (axis == tb::kEventMouseWheelAxisY)
        LEWCSetViewVScrollBarCurrentValue(tb::GetControlValue(sg_lewcViewVScrollBar) - amount);
    else LEWCSetViewHScrollBarCurrentValue(tb::GetControlValue(sg_lewcViewHScrollBar) - amount);
    tb::InvalWindowContent(window);
}

// ---------------------------------------------------------------------------
// Routing

bool LEHandleMouseDown(const tb::EventRecord& event) {
    WindowRef window = nullptr;
    const int16_t part = tb::FindWindow(event, &window);
    if (part == tb::inMenuBar) {
        // The bar's menus reach the application by themselves; nothing to track here.
        return false;
    }
    if (part != tb::inContent || !window || window != leWindow) return false;
    tb::Point local = event.where;
    tb::GlobalToLocal(window, local);
    // A second press during a running gesture is refused, so the gesture is not started over. This
    // is why a lost grab must end the gesture: otherwise every later click would stop here.
    if (leMouseStillDown) return false;
    return LEDispatchWindowClick(local, (event.modifiers & tb::shiftKey) != 0);
}

// A release matters only to a gesture begun in the drawing area; without one it is ignored.
// Neither argument is used.
void LEHandleMouseUp(WindowRef, const tb::EventRecord&) {
    if (leMouseStillDown) LEHandleDrawAreaMouseUp();
}

// Splits keys into two separate paths: with Command they go to the menus and return, so Command
// with Backspace or an arrow never deletes or nudges. The menus are adjusted first, so that the
// key is matched against their current state.
void LEHandleKeyPress(const tb::EventRecord& event) {
    MAdjustMenus();
    // The character code is the low byte of the message.
    const uint8_t code = uint8_t(event.message & 0xFF);
    if (event.modifiers & tb::cmdKey) {
        if (code == 's' || code == 'S') LEDoSave();
        // Zero means that no menu item has this key.
        if (const int32_t menu = tb::MenuEvent(event))
            HandleMenuCommand(menu, (event.modifiers & tb::shiftKey) != 0, (event.modifiers & tb::optionKey) != 0, true);
        return;
    }
    switch (code) {
        case tb::kBackspaceCharCode: LEDeleteSelection(); break;
        case tb::kLeftArrowCharCode:
        case tb::kRightArrowCharCode:
        case tb::kUpArrowCharCode:
        case tb::kDownArrowCharCode:
            // The four arrow codes are consecutive, from left through right and up to down, so the
            // difference gives a direction from 0 to 3: up is 30 - 28 = 2.
            LENudgeSelections(int16_t(code - tb::kLeftArrowCharCode), (event.modifiers & tb::shiftKey) != 0);
            break;
        default: break;
    }
}

void LESetMouseCursorForLocalCursorPosition(tb::Point p) {
    const tb::Rect& d = leDrawingAreaRect;
    // The top and left edges are left out and the bottom and right ones included: with a top of 50
    // and a bottom of 300, rows 51 to 300 count as inside.
    const bool inside = p.v >= d.top + 1 && p.v <= d.bottom && p.h >= d.left + 1 && p.h <= d.right;
    // The cross shows only where a drawing tool would act; the arrow tool, and any place outside
    // the drawing area, keep the plain arrow.
    tb::SetApplicationCursor(inside && leCurrentState.itemKind != kLabelArrow ? tb::kCrossCursor : tb::kArrowCursor);
}
