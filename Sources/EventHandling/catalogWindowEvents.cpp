// The Carbon event handlers of catalog windows: drawing and bounds changes,
// the scroll wheel, activation, closing and the minimum size. The handlers
// for clicks, keys and the window path come with the list's mouse and
// keyboard handling.
#include "Sources/EventHandling/catalogWindowEvents.h"

#include <algorithm>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Windows.h"

namespace {

CatalogWindowInfo* RecordOf(void* window) { return CatalogRecordOf(static_cast<WindowRef>(window)); }

tb::OSStatus CWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = RecordOf(userData);
    if (!record) return tb::noErr;
    if (event->kind == tb::kEventWindowBoundsChanged) {
        record->windowBounds = event->bounds;  // the content's place, as saving takes it
        record->needsSetUpList = 1;
        ResetScrollbars(record, window);
        ResetHorizontalScroll(record, window);
    }
    if (record->needsSetUpList) {
        SetUpList(record, window, true, true);
        if (record->needsSelectionReorder) {
            ReorderSelectionList(record);
            record->needsSelectionReorder = 0;
        }
        record->needsSetUpList = 0;
        ResetScrollbars(record, window);
    }
    if (event->kind == tb::kEventWindowDrawContent && event->context) DrawListInContext(event->context, record, window);
    tb::DrawControls(window);
    return tb::noErr;
}

tb::OSStatus CWEMouseWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = IsAppWindow(window) ? RecordOf(userData) : nullptr;
    if (!record) return tb::eventNotHandledErr;
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    if (local.v < content.top + record->listTop || local.v >= content.bottom || local.h < content.left ||
        local.h >= content.right)
        return tb::eventNotHandledErr;
    const bool vertical = event->wheelAxis == tb::kEventMouseWheelAxisY;
    LongScrollBar& bar = !vertical ? record->hScrollBar
                         : (record->splitY != 0 && local.v >= record->splitY) ? record->pane2ScrollBar
                                                                              : record->pane1ScrollBar;
    const int32_t step = vertical ? event->wheelDelta : 10 * event->wheelDelta;
    const int32_t value = std::clamp(bar.value - step, bar.minimum, std::max(bar.minimum, bar.maximum));
    if (value == bar.value) return tb::noErr;
    bar.value = value;
    if (vertical) SetUpList(record, window, true, true);
    ResetScrollbars(record, window);
    tb::InvalWindowContent(window);
    return tb::noErr;
}

void HiliteScrollBars(CatalogWindowInfo* record, tb::ControlPartCode hilite) {
    tb::HiliteControl(static_cast<tb::ControlRef>(record->pane1ScrollBar.control), hilite);
    if (record->splitY != 0) tb::HiliteControl(static_cast<tb::ControlRef>(record->pane2ScrollBar.control), hilite);
    tb::HiliteControl(static_cast<tb::ControlRef>(record->hScrollBar.control), hilite);
}

tb::OSStatus CWEWindowActivatedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = RecordOf(userData);
    if (!record) return tb::eventNotHandledErr;
    if (event->kind == tb::kEventWindowActivated) {
        WindowInfoHeader* previous = winInfo;
        WHandleActiviatedWindow(window);
        ResetTheMenus(previous, HeaderOf(record));
        // This window's own comparators and sorted columns, without sorting again.
        SetSortingMethod(record, int16_t(record->fileSortMethod), int16_t(record->volumeSortMethod), false);
        SetSortingMethod(record, int16_t(15 + record->fileSortDescending), int16_t(16 + record->volumeSortDescending),
                         false);
        HiliteScrollBars(record, 0);
    } else {
        WHandleDeactivatedWindow(window);
        HiliteScrollBars(record, tb::kControlInactivePart);
    }
    tb::InvalWindowContent(window);
    return tb::eventNotHandledErr;
}

tb::OSStatus CWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    CloseAnyWindow(static_cast<WindowRef>(userData));
    return tb::noErr;
}

tb::OSStatus CWEWindowSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    event->dimensions = tb::Point{200, 325};  // a catalog window is at least 325 wide and 200 high
    event->dimensionsSet = true;
    return tb::noErr;
}

}  // namespace

void CWEAddEventHandlersForCatalogWindow(WindowRef window) {
    tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent},
                                      {tb::kEventClassWindow, tb::kEventWindowBoundsChanged}};
    const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                            {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    const tb::EventTypeSpec size[] = {{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize}};
    tb::InstallEventHandler(target, CWEMouseWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, CWEDrawWindowHandler, 2, draw, window, nullptr);
    tb::InstallEventHandler(target, CWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, CWECloseWindowHandler, 1, close, window, nullptr);
    tb::InstallEventHandler(target, CWEWindowSizeHandler, 1, size, window, nullptr);
}
