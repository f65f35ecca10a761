// The Get Info window's handlers: they draw the panes, step a pane with the
// wheel, follow activation with the scroll bars and close the window from
// its close box or by Escape.
#include "Sources/GetInfoWindow/getInfoWindowEvents.h"

#include <cstdio>
#include <cstdlib>

#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/GetInfoWindow/getInfoWindowControls.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"

namespace {

// Connects the window's events to the Get Info code, with the window itself passed to each handler
// as userData. Wheel turns go to GIHandleScrollWheel, drawing to GIDrawWindowInContext, and both
// the close box and Escape to CloseAnyWindow. A handler returns eventNotHandledErr to let an event
// travel on. An activation event of a class or kind that was not installed ends the program here.
[[noreturn]] void UnknownEvent(const char* what) {
    std::fprintf(stderr, "%s:%d: assertion failed: false && \"%s\"\n", __FILE__, __LINE__, what);
    std::abort();
}

tb::OSStatus GIWEMouseWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    return GIHandleScrollWheel(window, event->where, event->wheelAxis, event->wheelDelta) ? tb::noErr
                                                                                          : tb::eventNotHandledErr;
}

tb::OSStatus GIWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    // The panes are drawn before the controls, so the bars lie on top of them. Without a context
    // the panes are skipped, but the controls are still drawn.
    if (event->context) GIDrawWindowInContext(event->context, window);
    tb::DrawControls(window);
    return tb::noErr;
}

tb::OSStatus GIWEWindowActivatedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (event->eventClass != tb::kEventClassWindow) UnknownEvent("unknown event class");
    if (event->kind == tb::kEventWindowActivated) {
        GIWCEnableControls(true);
        WHandleActiviatedWindow(window);
    } else if (event->kind == tb::kEventWindowDeactivated) {
        GIWCEnableControls(false);
        WHandleDeactivatedWindow(window);
    } else {
        UnknownEvent("unknown event kind");
    }
    // The bars have just changed between active and inactive, so the content is marked to be drawn
    // again in the new state.
    tb::InvalWindowContent(window);
    return tb::noErr;
}

tb::OSStatus GIWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    // The window may no longer exist after this call, so it is not used again. Returning noErr
    // marks the close as handled, which keeps the standard window handler from closing the window
    // a second time.
    CloseAnyWindow(static_cast<WindowRef>(userData));
    return tb::noErr;
}

// Escape closes the window, as the desktop's utility windows close; every
// other key goes on to the menus' command keys.
tb::OSStatus GIWEKeyHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    // Only these four modifiers count, so Escape still works with Caps Lock on, while
    // Command-Escape or Shift-Escape is passed on.
    const uint16_t modifiers = event->modifiers & (tb::cmdKey | tb::shiftKey | tb::optionKey | tb::controlKey);
    if ((event->charCode & 0xFF) != tb::kEscapeCharCode || modifiers != 0) return tb::eventNotHandledErr;
    CloseAnyWindow(static_cast<WindowRef>(userData));
    return tb::noErr;
}

}  // namespace

void GIWEAddEventHandlersForGetInfoWindow(WindowRef window) {
    const tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    static const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    static const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent}};
    static const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                                   {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    static const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    tb::InstallEventHandler(target, GIWEMouseWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, GIWEDrawWindowHandler, 1, draw, window, nullptr);
    // The count must match the length of the array: activation and deactivation share one handler,
    // so it is 2 here and 1 for the others.
    tb::InstallEventHandler(target, GIWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, GIWECloseWindowHandler, 1, close, window, nullptr);
    static const tb::EventTypeSpec keys[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown}};
    tb::InstallEventHandler(target, GIWEKeyHandler, 1, keys, window, nullptr);
}
