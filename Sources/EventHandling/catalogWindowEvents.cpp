// The Carbon event handlers of catalog windows: drawing and bounds changes,
// the scroll wheel, activation, closing and the minimum size. The handlers
// for clicks, keys and the window path come with the list's mouse and
// keyboard handling.
#include "Sources/EventHandling/catalogWindowEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/dataMem_check.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Palvek/utilities_windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Windows.h"

namespace {

// The handlers are installed with the window as their user data, not the record, so the record is
// looked up anew at each event and may turn out to be null.
CatalogWindowInfo* RecordOf(void* window) { return CatalogRecordOf(static_cast<WindowRef>(window)); }

// Serves both drawing and bounds changes, so that a pending rebuild of the list is always done
// before the rows are drawn.
tb::OSStatus CWEDrawWindowHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = RecordOf(userData);
    if (!record) return tb::noErr;
    if (event->kind == tb::kEventWindowBoundsChanged) {
        record->windowBounds = event->bounds;  // the content's place, as saving takes it
        // Only marks the list; the rebuild is in the next block, which also serves marks set
        // before this event. The scroll bars are fitted to the new bounds before it.
        record->needsSetUpList = 1;
        ResetScrollbars(record, window);
        ResetHorizontalScroll(record, window);
    }
    if (record->needsSetUpList) {
        SetUpList(record, window, true, true);
        // Done only after the list is set up, and the mark is cleared so that later rebuilds leave
        // the order alone until it is asked for again.
        if (record->needsSelectionReorder) {
            ReorderSelectionList(record);
            record->needsSelectionReorder = 0;
        }
        record->needsSetUpList = 0;
        // Fitted a second time, now to the rebuilt list.
        ResetScrollbars(record, window);
    }
    // A bounds change stops short of this: it prepares the list but paints nothing. The placard
    // comes after the list so that it lies on top, and the controls follow last of all.
    if (event->kind == tb::kEventWindowDrawContent && event->context) {
        DrawAStatusBarInContext(event->context, record, window);
        DrawListInContext(event->context, record, window);
        DrawSelectionSizeInContext(event->context, record, window);
    }
    tb::DrawControls(window);
    return tb::noErr;
}

// The wheel's movement not yet turned into whole lines (or pixels), for the
// pane it went over last; another pane, window or direction starts afresh.
struct WheelRest {
    // One rest is shared by all catalog windows, so the window is part of what has to match. The
    // pointer is only compared, never followed, and may name a window closed since.
    WindowRef window = nullptr;
    int16_t pane = 0;  // -1: the horizontal bar
    double amount = 0;
} sWheelRest;

// Whole lines (or pixels) the wheel moves now, positive toward the top;
// the fraction left over waits for the next movement.
int32_t WheelStep(WindowRef window, int16_t pane, double notches, double perNotch) {
    // A reference, so that what is changed below is kept for the next movement.
    WheelRest& rest = sWheelRest;
    const double amount = notches * perNotch;
    // A rest of 0.6 followed by -0.5 starts again from 0 and leaves -0.5, so turning the wheel
    // back is not first used up by the old fraction.
    if (rest.window != window || rest.pane != pane || (rest.amount < 0) != (amount < 0)) rest = WheelRest{window, pane, 0};
    rest.amount += amount;
    // The tiny nudge makes up for rounding: ten movements of 0.1 add up to just under 1 and would
    // otherwise be cut to 0. With 1.5 per movement the first gives 1 and keeps 0.5, the second
    // gives 2 and keeps nothing.
    const double whole = std::trunc(rest.amount + (rest.amount < 0 ? -1e-9 : 1e-9));
    rest.amount -= whole;
    return int32_t(whole);
}

tb::OSStatus CWEMouseWheelHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    // IsAppWindow is asked first, so the record is looked up only for a window of this program.
    CatalogWindowInfo* record = IsAppWindow(window) ? RecordOf(userData) : nullptr;
    if (!record) return tb::eventNotHandledErr;
    RIEndEditBox(true, true);  // the rows move from under an open rename box
    tb::Point local = event->where;
    // The event carries the global position, while the rectangles and splitY are local.
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // The status bar and the column headers do not scroll.
    if (local.v < content.top + record->listTop || local.v >= content.bottom || local.h < content.left ||
        local.h >= content.right)
        return tb::eventNotHandledErr;
    const bool vertical = event->wheelAxis == tb::kEventMouseWheelAxisY;
    // The split line itself belongs to the lower pane. With splitY 0 there is no lower pane, and a
    // horizontal movement never picks one.
    const bool lower = vertical && record->splitY != 0 && local.v >= record->splitY;
    LongScrollBar& bar = !vertical ? record->hScrollBar : lower ? record->pane2ScrollBar : record->pane1ScrollBar;
    // The visible list area without the 15 pixels at the bottom and the right. When split it is
    // cut down to the pane under the pointer, whose height sets the wheel's speed and which alone
    // is redrawn.
    tb::Rect pane{int16_t(content.top + record->listTop), content.left, int16_t(content.bottom - 15),
                  int16_t(content.right - 15)};
    if (record->splitY != 0) {
        if (lower) pane.top = record->splitY;
        else pane.bottom = record->splitY;
    }
    const int16_t paneNumber = !vertical ? -1 : lower ? 1 : 0;
    // Vertical movement counts in lines, by the height of the pane; horizontal movement is 10
    // pixels to a notch, so 1.5 notches move 15.
    const int32_t step = WheelStep(window, paneNumber, event->wheelNotches,
                                   vertical ? WheelLinesPerNotch(pane.bottom - pane.top, gLineHeight) : 10.0);
    // The fraction is kept in sWheelRest. The event still counts as handled, so nobody else acts
    // on it.
    if (step == 0) return tb::noErr;
    const int32_t old = UGetLongScrollBarValue(&bar);
    // A positive step goes toward the top, so it is subtracted: 50 with a step of 3 becomes 47.
    // The upper limit is raised to the minimum where it lies below it, because std::clamp requires
    // its limits in order.
    const int32_t value = std::clamp(old - step, UGetLongScrollBarMinimum(&bar),
                                     std::max(UGetLongScrollBarMinimum(&bar), UGetLongScrollBarMaximum(&bar)));
    // Already at the end of the range: no rows to move and nothing to redraw.
    if (value == old) return tb::noErr;
    // The bar takes its new value before the rows are moved or set up, so both agree by the time
    // of the redraw.
    USetLongScrollBarValue(&bar, value);
    if (!vertical) {
        // The column headers move with the list.
        tb::InvalWindowRect(window, tb::Rect{int16_t(content.top + record->headerTop), content.left,
                                             int16_t(content.bottom - 15), int16_t(content.right - 15)});
        return tb::noErr;
    }
    // A step of one line moves one cached row; more walk the distance.
    if (value == old + 1) lower ? ScrollDown2(record, window) : ScrollDown1(record, window);
    else if (value == old - 1) lower ? ScrollUp2(record, window) : ScrollUp1(record, window);
    else SetUpList(record, window, !lower, lower);
    // The other pane has its own bar and rows and keeps its picture.
    tb::InvalWindowRect(window, pane);
    return tb::noErr;
}

// The second pane's bar is touched only while the window is split; the other two are switched in
// any case.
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
        // Fetched before the activation is handled, since ResetTheMenus wants the window that was
        // current until now together with the new one.
        WindowInfoHeader* previous = winInfo;
        WHandleActiviatedWindow(window);
        ResetTheMenus(previous, HeaderOf(record));
        // This window's own comparators and sorted columns, without sorting again.
        SetSortingMethod(record, int16_t(record->fileSortMethod), int16_t(record->volumeSortMethod), false);
        // The directions go in a second call, as codes counted from 15 for files and from 16 for
        // volumes: a descending file sort gives 16, a descending volume sort 17. The last argument
        // again keeps the list from being sorted.
        SetSortingMethod(record, int16_t(15 + record->fileSortDescending), int16_t(16 + record->volumeSortDescending),
                         false);
        SetupPopupMenu(record);
        HiliteScrollBars(record, 0);
    } else {
        WHandleDeactivatedWindow(window);
        HiliteScrollBars(record, tb::kControlInactivePart);
    }
    // The whole content is redrawn because the toolbar, texts, buttons and headers look different
    // in an active and an inactive window.
    tb::InvalWindowContent(window);
    // Reported as not handled although the work is done, so that other handlers of the event get
    // their turn as well.
    return tb::eventNotHandledErr;
}

// Refusing and closing both report the event as handled, so the standard handler does not close
// the window after a refusal.
tb::OSStatus CWECloseWindowHandler(tb::EventHandlerCallRef, tb::EventRef, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    // A save, an open or a sort in progress may be working on this catalog:
    // its close box answers once the operation is over.
    if (statBoxInUse || statusWindow) return tb::noErr;
    // The press is kept in globals common to all windows, so they are cleared only when it began
    // in this one. This comes before the window is closed; mDnCWindow would otherwise go on
    // pointing at it.
    if (window == mDnCWindow) {
        // The press ends with its window, so later presses are tracked again.
        CWEStopMouseStillDownTimer();
        clickMode = 0;
        mouseStillDown = false;
        mDnCWindow = nullptr;
    }
    CloseAnyWindow(window);
    return tb::noErr;
}

tb::OSStatus CWEWindowSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    // A Point takes the vertical value first, so the height stands before the width.
    event->dimensions = tb::Point{200, 325};  // a catalog window is at least 325 wide and 200 high
    event->dimensionsSet = true;
    return tb::noErr;
}

// A Command-click on the title shows the window's levels (where the window
// system offers one).
tb::OSStatus CWEWindowPathSelectHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    if (!hierarchyMenu) return tb::eventNotHandledErr;
    // Only hands over the menu. The choice comes back as a command event, which
    // CWEWindowMenuCommandSelectHandler takes up.
    event->menu = hierarchyMenu;
    return tb::noErr;
}

tb::OSStatus CWEWindowMenuCommandSelectHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    CatalogWindowInfo* record = RecordOf(userData);
    // Other menus' commands arrive here too and have to pass on, so only the hierarchy menu's ID
    // is accepted.
    if (!record || event->commandMenuID != kHierarchyMenuID) return tb::eventNotHandledErr;
    HandleHierarchyMenuItem(record, static_cast<WindowRef>(userData), event->commandItem);
    return tb::noErr;
}

// The next handler gets the click first, and what it takes is finished with. Only the rest goes to
// the list: a press starts the tracking, drags and the timer carry it on, and the release ends it.
tb::OSStatus CWEClickHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    tb::EventRecord classic;
    tb::ConvertEventRefToEventRecord(event, classic);
    // Raised only around the call to the next handler; it has to be lowered before the return
    // below, or it would stay set after the click.
    g_wDrawEventDisabled = true;
    const tb::OSStatus standard = tb::CallNextEventHandler(next, event);
    g_wDrawEventDisabled = false;
    if (standard == tb::noErr) return tb::noErr;
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = RecordOf(userData);
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    if (record) {
        switch (event->kind) {
            case tb::kEventMouseDown: {
                // A click outside an open rename box abandons it; any press
                // (the second of a double click too) ends a pending open.
                RIEndEditBox(true, true);
                RICancelPendingEditBox();
                // Starts afresh with each press, so that the release can tell a plain click on a
                // name from a drag.
                gDragOccurred = false;
                // The window comes to the front before the press is worked on, and the same click
                // still acts on the list.
                if (window != theFrontWindow) USelectWindow(window);
                const uint16_t m = classic.modifiers;
                bool stillDown = false;
                // Control with the main button counts the same as the secondary button.
                // CHandleMDown reports through stillDown whether the press is to be tracked
                // further; only then is the timer needed.
                CHandleMDown(record, window, classic, local, m & tb::shiftKey, m & tb::cmdKey, m & tb::optionKey,
                             (m & tb::controlKey) || event->button == tb::kEventMouseButtonSecondary, &stillDown);
                if (stillDown) CWEStartMouseStillDownTimer();
                break;
            }
            case tb::kEventMouseDragged:
                // Drags of a press that was not taken up for tracking are ignored.
                if (mouseStillDown) DoContentMStillDn(local);
                break;
            case tb::kEventMouseUp:
                // A click on the name of an entry already selected opens its rename box after a wait.
                if (gNameHit && !gDragOccurred) RIEditBoxPending(record, window);
                gNameHit = false;
                // The tracking is ended while mouseStillDown is still set, and the flag is cleared
                // after it. It is cleared for untracked presses as well.
                if (mouseStillDown) DoContentMUp(local);
                mouseStillDown = false;
                // The request holds for one release: the time is set to 0, so the next press finds
                // no recent release to count from. A release with a modifier key held is recorded
                // as usual and leaves the request standing.
                if (dontSetMUpTime && classic.modifiers == 0) {
                    dontSetMUpTime = false;
                    lastMouseUp = 0;
                } else {
                    lastMouseUp = classic.when;
                    // Kept in global coordinates, unlike the local point passed to the list.
                    lastMouseUpWhere = event->where;
                }
                CWEStopMouseStillDownTimer();
                break;
            default: break;
        }
    }
    ResetLongOperation();
    return tb::noErr;
}

tb::OSStatus CWEMouseMovedHandler(tb::EventHandlerCallRef, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    tb::Point local = event->where;
    tb::GlobalToLocal(window, local);
    ResetCursor(local, window);
    return tb::noErr;
}

// An open rename box comes first, then the next handler, and last the list's own keys. A key that
// nobody wants goes back with the next handler's result, so that it can travel on.
tb::OSStatus CWEKeyPressHandler(tb::EventHandlerCallRef next, tb::EventRef event, void* userData) {
    WindowRef window = static_cast<WindowRef>(userData);
    CatalogWindowInfo* record = RecordOf(userData);
    if (!record) return tb::eventNotHandledErr;
    const bool cmd = event->modifiers & tb::cmdKey, shift = event->modifiers & tb::shiftKey;
    const bool option = event->modifiers & tb::optionKey;
    // Only the low byte is compared, as the character constants are single bytes.
    const uint8_t character = uint8_t(event->charCode & 0xFF);
    const bool returnKey = character == tb::kReturnCharCode || character == tb::kEnterCharCode;
    // With the box open, Return with all three modifiers falls through to the last branch and goes
    // to the next handler, so the catalog check below is not started during a rename.
    if (RIIsEditBoxActive(record, window)) {
        // Return and Enter apply the typed name, Esc and Tab abandon it; every
        // other key is the box's (a key it leaves, such as a menu's, goes on).
        if (returnKey && !(cmd && shift && option)) RIToggleEditBox(record, window);
        else if (character == tb::kEscapeCharCode) RIEndEditBox(true, false);
        else if (character == tb::kTabCharCode) RIEndEditBox(true, true);
        else return tb::CallNextEventHandler(next, event);
        return tb::noErr;
    }
    // What the next handler accepts is done with; the keys below are only those it declined.
    const tb::OSStatus standard = tb::CallNextEventHandler(next, event);
    if (standard == tb::noErr) return tb::noErr;
    bool routed = true;
    // The page keys move the upper pane, split or not. They act only while there is something left
    // to scroll in that direction, but count as handled even at the end.
    LongScrollBar& bar = record->pane1ScrollBar;
    auto* control = static_cast<tb::ControlRef>(bar.control);
    switch (character) {
        case tb::kPageUpCharCode:
            if (UGetLongScrollBarValue(&bar) > UGetLongScrollBarMinimum(&bar))
                ScrollProc1(control, tb::kControlPageUpPart);
            break;
        case tb::kPageDownCharCode:
            if (UGetLongScrollBarValue(&bar) < UGetLongScrollBarMaximum(&bar))
                ScrollProc1(control, tb::kControlPageDownPart);
            break;
        case tb::kHomeCharCode: ScrollWindowToEnd(record, window, true); break;
        case tb::kEndCharCode: ScrollWindowToEnd(record, window, false); break;
        case tb::kLeftArrowCharCode:
            if (option) DoOptionCmdLeftArrow(record, window);
            else DoCmdLeftArrow(record, window);
            break;
        case tb::kRightArrowCharCode:
            if (option) DoOptionCmdRightArrow(record, window);
            else DoCmdRightArrow(record, window);
            break;
        case tb::kDownArrowCharCode:
            // The arrow changes the selection, so a rename box still waiting to open for the old
            // entry is called off first.
            RICancelPendingEditBox();
            if (cmd) DoCmdDownArrow(record, window);
            else DoDownArrow(record, window, shift);
            break;
        case tb::kUpArrowCharCode:
            RICancelPendingEditBox();
            if (cmd) DoCmdUpArrow(record, window);
            else DoUpArrow(record, window, shift);
            break;
        case tb::kEnterCharCode:
        case tb::kReturnCharCode:
            // Shift+Ctrl+Alt checks the catalog; otherwise the rename box opens.
            if (cmd && shift && option) VerifyDataIntegrity(record);
            else if (!cmd) RIToggleEditBox(record, window);
            else routed = false;
            break;
        case tb::kTabCharCode:
            // Command-Tab is left for others.
            if (cmd) routed = false;
            else if (shift) DoShiftTab(record, window);
            else DoTab(record, window);
            break;
        default:
            // Typing selects by name: "a" (97) is taken, Escape (27) is not, and bytes above 127
            // count as characters too. With Command held the key may be a menu's, so it is passed
            // on.
            routed = !cmd && (event->charCode & 0xFF) >= 32 && (event->charCode & 0xFF) != tb::kDeleteCharCode;
            if (routed) SelectString(record, window, uint8_t(event->charCode & 0xFF), event->when);
            break;
    }
    ResetLongOperation();
    // An unused key returns the status the next handler gave, not a success.
    return routed ? tb::noErr : standard;
}

}  // namespace

// These globals describe the one mouse press that can be in progress, and so are common to all
// catalog windows. This is the window it began in; closing that window clears it.
WindowRef mDnCWindow = nullptr;
// What the press is being tracked as; closing the window of the press puts it back to 0.
int16_t clickMode = 0;
// Read and cleared at each release, so a hit on a name never carries over to the next click.
bool gNameHit = false;
bool dontSetMUpTime = false;
// Time and global place of the last release; 0 stands for none.
uint32_t lastMouseUp = 0;
tb::Point lastMouseUpWhere{};
static tb::EventLoopTimerRef sg_cMouseStillDownTimer = nullptr;

// A pointer held still sends no drag events, so the timer repeats the tracking with its current
// position. The flag is tested because a tick may find the press already over.
static void MouseStillDownTimer(tb::EventLoopTimerRef, void*) {
    if (mouseStillDown) DoContentMStillDn(CTrackedPointer());
}

void CWEStartMouseStillDownTimer() {
    // A running timer is stopped first, so there is never more than one and its reference is not
    // overwritten.
    CWEStopMouseStillDownTimer();
    // First after a tenth of a second and then at the same interval, and only while no user input
    // arrives: moves of the mouse are already tracked by the drag events.
    tb::InstallEventLoopIdleTimer(tb::GetMainEventLoop(), 0.1, 0.1, MouseStillDownTimer, nullptr,
                                  &sg_cMouseStillDownTimer);
}

void CWEStopMouseStillDownTimer() { UStopMouseStillDownTimer(sg_cMouseStillDownTimer, "mouse still down timer"); }

// To be called once for a new catalog window, as a second call would install the handlers again.
// The number given with each handler must equal the length of its event list, or events are missed
// or read past the end of the array.
void CWEAddEventHandlersForCatalogWindow(WindowRef window) {
    tb::EventTargetRef target = tb::GetWindowEventTarget(window);
    const tb::EventTypeSpec draw[] = {{tb::kEventClassWindow, tb::kEventWindowDrawContent},
                                      {tb::kEventClassWindow, tb::kEventWindowBoundsChanged}};
    const tb::EventTypeSpec wheel[] = {{tb::kEventClassMouse, tb::kEventMouseWheelMoved}};
    const tb::EventTypeSpec activation[] = {{tb::kEventClassWindow, tb::kEventWindowActivated},
                                            {tb::kEventClassWindow, tb::kEventWindowDeactivated}};
    const tb::EventTypeSpec close[] = {{tb::kEventClassWindow, tb::kEventWindowClose}};
    const tb::EventTypeSpec size[] = {{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize}};
    const tb::EventTypeSpec clicks[] = {{tb::kEventClassMouse, tb::kEventMouseDown},
                                        {tb::kEventClassMouse, tb::kEventMouseUp},
                                        {tb::kEventClassMouse, tb::kEventMouseDragged}};
    const tb::EventTypeSpec moved[] = {{tb::kEventClassMouse, tb::kEventMouseMoved}};
    // Repeats go to the same handler as first presses, so holding an arrow key keeps moving.
    const tb::EventTypeSpec keys[] = {{tb::kEventClassKeyboard, tb::kEventRawKeyDown},
                                      {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat}};
    tb::InstallEventHandler(target, CWEMouseWheelHandler, 1, wheel, window, nullptr);
    tb::InstallEventHandler(target, CWEDrawWindowHandler, 2, draw, window, nullptr);
    tb::InstallEventHandler(target, CWEWindowActivatedHandler, 2, activation, window, nullptr);
    tb::InstallEventHandler(target, CWECloseWindowHandler, 1, close, window, nullptr);
    tb::InstallEventHandler(target, CWEWindowSizeHandler, 1, size, window, nullptr);
    tb::InstallEventHandler(target, CWEClickHandler, 3, clicks, window, nullptr);
    tb::InstallEventHandler(target, CWEMouseMovedHandler, 1, moved, window, nullptr);
    tb::InstallEventHandler(target, CWEKeyPressHandler, 2, keys, window, nullptr);
    // These two belong together: the first supplies the menu for the title, the second carries out
    // what is chosen from it.
    const tb::EventTypeSpec path[] = {{tb::kEventClassWindow, tb::kEventWindowPathSelect}};
    const tb::EventTypeSpec command[] = {{tb::kEventClassCommand, tb::kEventCommandProcess}};
    tb::InstallEventHandler(target, CWEWindowPathSelectHandler, 1, path, window, nullptr);
    tb::InstallEventHandler(target, CWEWindowMenuCommandSelectHandler, 1, command, window, nullptr);
}
