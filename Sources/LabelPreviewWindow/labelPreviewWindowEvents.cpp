// The label preview's handlers on its window: they lay out and draw the
// content, step through the labels with the wheel, set the menus as the
// window comes in front or goes behind, close it and keep it from getting
// smaller than its content needs.
#include "Sources/LabelPreviewWindow/labelPreviewWindowEvents.h"

#include <cstdio>
#include <cstdlib>

#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"

namespace {

// Ends the program on an event the handlers were not installed for. The file and line printed are
// those of this function, so the text in `what` is what tells the kinds of failure apart.
[[noreturn]] void UnknownEvent(const char* what) {
    std::fprintf(stderr, "%s:%d: assertion failed: false && \"%s\"\n", __FILE__, __LINE__, what);
    std::abort();
}

tb::OSStatus LPWEMouseWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    // The window comes from the user data given at installation, so it is looked up before its
    // port is used; a window no longer known leaves the event to others.
    if (!IsAppWindow(window)) return tb::eventNotHandledErr;
    // Converted in a copy, because LPHandleScrollWheel below is given event->where still in screen
    // coordinates.
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // The top and left edges belong to the content, the bottom and right ones do not: a content
    // 400 wide from 0 takes h from 0 to 399.
    if (local.v < content.top || local.v >= content.bottom || local.h < content.left || local.h >= content.right)
        return tb::eventNotHandledErr;
    return LPHandleScrollWheel(window, event->where, event->wheelAxis, event->wheelDelta) ? tb::noErr
                                                                                          : tb::eventNotHandledErr;
}

// A draw and a change of size alike lay the areas out again first.
tb::OSStatus LPWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (event->eventClass != tb::kEventClassWindow) UnknownEvent("unknown event class");
    if (event->kind != tb::kEventWindowDrawContent && event->kind != tb::kEventWindowBoundsChanged)
        UnknownEvent("unknown event kind");
    // The order matters: the bars are placed in the areas worked out here, and the drawing uses
    // the same areas.
    LPCalculateAreaRects(window);
    LPMoveAllControls();
    // After a change of size only the bars are drawn here, and so too when a draw event brings no
    // context.
    if (event->kind == tb::kEventWindowDrawContent && event->context) LPDrawWindowInContext(event->context, window);
    tb::DrawControls(window);
    return tb::noErr;
}

tb::OSStatus LPWEWindowActivatedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    if (event->eventClass != tb::kEventClassWindow) UnknownEvent("unknown event class");
    if (event->kind == tb::kEventWindowActivated) {
        // This and LPEnableTheMenus below are a pair: without the second, the other windows would
        // be left with the preview's menus.
        LPDisableTheMenus();
        WHandleActiviatedWindow(window);
    } else if (event->kind == tb::kEventWindowDeactivated) {
        LPEnableTheMenus();
        WHandleDeactivatedWindow(window);
    } else {
        UnknownEvent("unknown event kind");
    }
    tb::InvalWindowContent(window);
    // Reported as not handled even though the work is done, so that the standard handler still
    // gets the event and does its own part of the activation.
    return tb::eventNotHandledErr;
}

tb::OSStatus LPWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    // Closing goes through the common routine for all windows, and the noErr below keeps the
    // standard handler from closing the window a second time.
    CloseAnyWindow(static_cast<WindowRef>(userData));
    return tb::noErr;
}

tb::OSStatus LPWEWindowSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    if (event->eventClass != tb::kEventClassWindow) UnknownEvent("unknown event class");
    if (event->kind != tb::kEventWindowGetMinimumSize) UnknownEvent("unknown event kind");
    // A Point takes v first, so the height comes before the width: 275 high and 400 wide.
    event->dimensions = tb::Point{kLPMinimumHeight, kLPMinimumWidth};
    event->dimensionsSet = true;
    return tb::noErr;
}

}  // namespace

void LPWEAddEventHandlersForLabelPreviewWindow(WindowRef window) {
    const tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    static const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    static const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent},
                                             {tb::kEventClassWindow, tb::kEventWindowBoundsChanged}};
    static const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                                   {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    static const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    static const tb::EventTypeSpec size[] = {{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize}};
    // The window goes along as user data, which is how each handler gets it back. The number
    // before each list has to match its length: draw and activation have two kinds of event, the
    // others one.
    tb::InstallEventHandler(target, LPWEMouseWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, LPWEDrawWindowHandler, 2, draw, window, nullptr);
    tb::InstallEventHandler(target, LPWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, LPWECloseWindowHandler, 1, close, window, nullptr);
    tb::InstallEventHandler(target, LPWEWindowSizeHandler, 1, size, window, nullptr);
}
