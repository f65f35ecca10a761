// Events: the one queue of event records, WaitNextEvent over the GLib main
// context, Carbon-style handler stacks on event targets, and event-loop idle
// timers. Stands in for the Event Manager and the Carbon Event Manager.
//
// How callers use it:
// - Input reaches a window first as a Carbon event sent to the window's target
//   (GetWindowEventTarget): handlers installed with InstallEventHandler run
//   newest first; a handler returns noErr when it took the event, or
//   eventNotHandledErr (or calls CallNextEventHandler) to pass it on. Behind
//   the last handler stands the window's standard handler; what that one does
//   not take either becomes a classic event record in the queue (mouse down,
//   key down, activate, a close-box click) for the main loop.
// - The main loop and every nested loop call WaitNextEvent(mask, event, sleep):
//   it answers the first queued record the mask admits, else runs the GLib
//   main context (GTK input, drawing, timers, D-Bus) until one arrives or the
//   sleep ends. Records the mask refuses wait in the queue: nested loops pass
//   0xFBFF so high-level (Apple) events wait for the main loop.
// - Idle timers (InstallEventLoopIdleTimer) fire after `delay` seconds
//   without user input, then every `interval` (0 = once) until input comes
//   again; they fire inside nested loops too, but never inside themselves.
// - Tests post input with SimulateUserEvent (routed exactly as GTK input is)
//   or put records straight into the queue with PostEventRecord.
#pragma once

#include <cstdint>

#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

namespace tb {

struct Window;
using WindowRef = Window*;

// ---- Event records ----

enum EventKind : uint16_t {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
    menuChoiceEvt = 12,  // a menu item was chosen: message = menu << 16 | item
    osEvt = 15,
    kHighLevelEvent = 23,
};

enum : uint16_t {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    activMask = 1 << activateEvt,
    highLevelEventMask = 0x0400,
    menuChoiceMask = 1 << menuChoiceEvt,
    osMask = 0x8000,
    everyEvent = 0xFFFF,
};

// Modifier bits: Command is Ctrl, Option is Alt; Control marks a click of the
// context-menu (secondary) button.
enum : uint16_t {
    activeFlag = 0x0001,
    btnState = 0x0080,
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};

// osEvt messages: the high byte is suspendResumeMessage; bit 0 set = resume.
enum : uint32_t { suspendResumeMessage = 1, resumeFlag = 1 };

// Character codes of the keys that have no printable character.
enum : uint8_t {
    kHomeCharCode = 1,
    kEnterCharCode = 3,
    kEndCharCode = 4,
    kBackspaceCharCode = 8,
    kTabCharCode = 9,
    kPageUpCharCode = 11,
    kPageDownCharCode = 12,
    kReturnCharCode = 13,
    kEscapeCharCode = 27,
    kLeftArrowCharCode = 28,
    kRightArrowCharCode = 29,
    kUpArrowCharCode = 30,
    kDownArrowCharCode = 31,
    kDeleteCharCode = 127,
};

struct EventRecord {
    uint16_t what = nullEvent;
    uintptr_t message = 0;   // keys: character code in the low byte, key code in the next
    uint32_t when = 0;       // TickCount
    Point where;             // global coordinates
    uint16_t modifiers = 0;
    // The window a mouse, key, activate or update record belongs to (the
    // classic record would name it in `message` or leave it to FindWindow).
    WindowRef window = nullptr;
    int16_t windowPart = 0;  // mouse down: the part FindWindow answers
};

// Answers the first queued record `mask` admits, removing it; otherwise runs
// the main context until one is queued or `sleepTicks` have passed (false
// and a null event then). Sleeps of 0x7FFFFFFF or more never end.
bool WaitNextEvent(uint16_t mask, EventRecord& event, uint32_t sleepTicks);
// Microseconds WaitNextEvent has spent waiting for events so far (what a
// sleep cost beyond serving what was pending): benchmarks tell work from waits.
uint64_t WaitNextEventMicrosecondsWaited();
// Tests see the mask and sleep of every WaitNextEvent call (null: none).
void SetWaitNextEventObserverForTests(void (*observer)(uint16_t mask, uint32_t sleepTicks));
// The first queued record `mask` admits, left in the queue.
bool EventAvail(uint16_t mask, EventRecord& event);
// Removes the queued records `mask` admits.
void FlushEvents(uint16_t mask);
// Appends a record to the queue (when = now when 0).
void PostEventRecord(const EventRecord& event);
// Modifier state and mouse button as the last input left them.
uint16_t GetCurrentKeyModifiers();
bool Button();
// After a press at `start` (global): waits while the button is held until the
// pointer leaves the desktop's drag threshold (true) or the button is let go
// (false). Tests answer through the drag test script (Drag.h).
bool WaitMouseMoved(Point start);
// The desktop's double-click time, in ticks.
uint32_t GetDblTime();
// Test seam: the desktop's double-click time, in milliseconds.
void SetDblTimeForTests(uint32_t ms);

// ---- Carbon events ----

enum : OSType {
    kEventClassMouse = FourCC("mous"),
    kEventClassKeyboard = FourCC("keyb"),
    kEventClassWindow = FourCC("wind"),
    kEventClassCommand = FourCC("cmds"),
    kEventClassMenu = FourCC("menu"),
    kEventClassVolume = FourCC("vol "),
};

enum : uint32_t {
    // kEventClassMouse
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
    // The press of the window's content lost its pointer grab or the window
    // its focus before the release: the release may never come.
    kEventMouseGrabLost = 200,
    // kEventClassKeyboard
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
    // kEventClassWindow
    kEventWindowDrawContent = 2,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowBoundsChanged = 27,
    kEventWindowClose = 72,
    kEventWindowGetMinimumSize = 73,
    kEventWindowPathSelect = 74,
    // kEventClassCommand
    kEventCommandProcess = 1,
    // kEventClassMenu: sent to the application before a menu of the bar opens
    kEventMenuOpening = 4,
    // kEventClassVolume
    kEventVolumeMounted = 1,
    kEventVolumeUnmounted = 2,
};

enum : uint16_t { kEventMouseButtonPrimary = 1, kEventMouseButtonSecondary = 2, kEventMouseButtonTertiary = 3 };
enum : int16_t { kEventMouseWheelAxisY = 0, kEventMouseWheelAxisX = 1 };

// A Carbon event: its class and kind and the parameters its kinds carry.
struct Event {
    OSType eventClass = 0;
    uint32_t kind = 0;
    uint32_t when = 0;
    WindowRef window = nullptr;     // the window it concerns; null for application events
    Point where;                    // mouse: global location
    uint16_t modifiers = 0;
    uint16_t button = 0;            // mouse down and up: 1 primary, 2 secondary, 3 middle
    uint32_t clickCount = 0;
    uint32_t charCode = 0;          // keys: the Mac Roman character code (see the codes above)
    uint32_t keyCode = 0;
    int16_t wheelAxis = kEventMouseWheelAxisY;
    int32_t wheelDelta = 0;         // whole units: positive = toward the top (or left)
    // The movement itself, in wheel notches (a fine-scrolling device gives
    // fractions); the same sign as wheelDelta. A fine movement is sent as it
    // comes, with wheelDelta the whole units it completes (often 0).
    double wheelNotches = 0;
    CGContextRef context = nullptr; // draw content: the context to draw the window's content in
    Rect bounds;                    // bounds changed: the new content rectangle, global
    Point dimensions;               // get minimum size: set by the handler (v height, h width)
    bool dimensionsSet = false;
    int16_t commandMenuID = 0;      // command process: the menu and item chosen
    uint16_t commandItem = 0;
    uint32_t commandID = 0;         // command process from a control: the control's command ID
    void* menu = nullptr;           // path select: the handler sets the menu to show
    int16_t volume = 0;             // volume mounted or unmounted
    void* platformEvent = nullptr;  // the GDK event behind it; null for synthetic events
};
using EventRef = Event*;

struct EventTypeSpec {
    OSType eventClass;
    uint32_t eventKind;
};

struct EventTarget;
using EventTargetRef = EventTarget*;
struct HandlerCall;
using EventHandlerCallRef = HandlerCall*;
struct EventHandler;
using EventHandlerRef = EventHandler*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef next, EventRef event, void* userData);

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetWindowEventTarget(WindowRef window);

// Installs `proc` for the listed event types on top of the target's stack.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr proc, uint32_t numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
// Runs the handlers below the current one, ending with the standard handler.
OSStatus CallNextEventHandler(EventHandlerCallRef next, EventRef event);
// Runs the target's handlers for the event, newest first, then its standard
// handler; eventNotHandledErr when none took it.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// The classic record of a mouse or key event.
bool ConvertEventRefToEventRecord(EventRef event, EventRecord& record);

// Routes a user event as real input is routed: mouse and key events to their
// window's target first (the record's window; its `where` is then local to the
// window's content), the rest to the queue. Counts as user input for the idle
// timers. Tests drive windows with it; it is also what GTK input becomes.
void SimulateUserEvent(const EventRecord& event);

// ---- Idle timers ----

struct EventLoop;
using EventLoopRef = EventLoop*;
struct IdleTimer;
using EventLoopTimerRef = IdleTimer*;
using EventLoopIdleTimerProcPtr = void (*)(EventLoopTimerRef timer, void* userData);
using EventTimerInterval = double;  // seconds

EventLoopRef GetMainEventLoop();
OSStatus InstallEventLoopIdleTimer(EventLoopRef loop, EventTimerInterval delay, EventTimerInterval interval,
                                   EventLoopIdleTimerProcPtr proc, void* userData, EventLoopTimerRef* outTimer);
// Removes a timer, also from inside its own callback.
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

// The application event target's standard handler is empty; the window
// targets' standard handler is the Windows area's.
using StandardHandlerProc = OSStatus (*)(EventRef event, void* owner);

}  // namespace tb
