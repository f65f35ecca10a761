// The event queue, WaitNextEvent over the GLib main context, the handler
// stacks of event targets and the event-loop idle timers.
#include "Toolbox/Events.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "Toolbox/Clock.h"
#include "Toolbox/DragInternal.h"
#include "Toolbox/GuiInternal.h"
#include "Toolbox/Text.h"

namespace tb {

// ---------------------------------------------------------------------------
// Shared helpers

namespace gui {

// The outcome of the first try is kept for the life of the process, so a missing display is not
// looked for again.
bool EnsureGtk() {
    static int sState = -1;  // -1 not tried, 0 no display, 1 ready
    if (sState < 0) sState = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return sState == 1;
}

// The first byte of a Pascal string is its length and the text follows it; a null pointer gives an
// empty string.
std::string PToUTF8(const unsigned char* p) { return p ? MacRomanToUTF8(p + 1, p[0]) : std::string(); }

void UTF8ToP(const std::string& s, unsigned char* out) { UTF8ToPStr(s, out, 256); }

uint16_t ModifiersFromGdk(guint state) {
    uint16_t m = 0;
    if (state & GDK_CONTROL_MASK) m |= cmdKey;
    if (state & GDK_SHIFT_MASK) m |= shiftKey;
    if (state & GDK_MOD1_MASK) m |= optionKey;
    if (state & GDK_LOCK_MASK) m |= alphaLock;
    if (state & GDK_BUTTON1_MASK) m |= btnState;
    return m;
}

void KeyCodesFromGdk(const GdkEventKey* key, uint32_t& charCode, uint32_t& keyCode) {
    // Only the low byte is kept, since an event record's message has one byte for the key code.
    keyCode = key->hardware_keycode & 0xFF;
    // These keys are settled before the Unicode lookup below because they have fixed codes of
    // their own. Keypad variants share the code of the main key, except that keypad Enter gives 3
    // where Return gives 13.
    switch (key->keyval) {
        case GDK_KEY_Home: case GDK_KEY_KP_Home: charCode = kHomeCharCode; return;
        case GDK_KEY_End: case GDK_KEY_KP_End: charCode = kEndCharCode; return;
        case GDK_KEY_KP_Enter: charCode = kEnterCharCode; return;
        case GDK_KEY_Return: charCode = kReturnCharCode; return;
        case GDK_KEY_BackSpace: charCode = kBackspaceCharCode; return;
        case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: charCode = kTabCharCode; return;
        case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: charCode = kPageUpCharCode; return;
        case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: charCode = kPageDownCharCode; return;
        case GDK_KEY_Escape: charCode = kEscapeCharCode; return;
        case GDK_KEY_Left: case GDK_KEY_KP_Left: charCode = kLeftArrowCharCode; return;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: charCode = kRightArrowCharCode; return;
        case GDK_KEY_Up: case GDK_KEY_KP_Up: charCode = kUpArrowCharCode; return;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: charCode = kDownArrowCharCode; return;
        case GDK_KEY_Delete: case GDK_KEY_KP_Delete: charCode = kDeleteCharCode; return;
        default: break;
    }
    uint8_t mac = 0;
    guint32 cp = gdk_keyval_to_unicode(key->keyval);
    // Stays 0 for a key without a character, such as a bare Shift, and for a character that Mac
    // Roman lacks; keyCode still tells which key it was.
    charCode = (cp && UnicodeToMacRoman(cp, mac)) ? mac : 0;
}

}  // namespace gui

// ---------------------------------------------------------------------------
// The queue

namespace {

std::deque<EventRecord> sQueue;
uint16_t sModifiers = 0;
bool sButtonDown = false;
// DueTime measures idleness from here, so each NoteUserInput call pushes the idle timers back.
gint64 sLastInput = 0;  // monotonic microseconds

// An event's number is its bit in the mask, except that kHighLevelEvent (23) does not fit 16 bits
// and uses 0x0400 instead. The mask 0xFBFF clears just that bit: it admits mouseDown (bit 1) and
// refuses 23.
bool Admits(uint16_t mask, uint16_t what) {
    if (what == kHighLevelEvent) return (mask & highLevelEventMask) != 0;
    return what < 16 && (mask & (1u << what)) != 0;
}

// Searches from the oldest record on, so records the mask refuses keep their place and order for a
// later call with a wider mask. With remove false the record is only copied.
bool TakeEvent(uint16_t mask, EventRecord& event, bool remove) {
    for (auto it = sQueue.begin(); it != sQueue.end(); ++it) {
        if (!Admits(mask, it->what)) continue;
        event = *it;
        if (remove) sQueue.erase(it);
        return true;
    }
    return false;
}

// Tells WaitNextEvent that its timeout has fired, and so that GLib has already dropped the source.
gboolean WakeUp(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

namespace gui {

void NoteUserInput(uint16_t modifiers, bool buttonDown) {
    sModifiers = modifiers;
    sButtonDown = buttonDown;
    sLastInput = g_get_monotonic_time();
}

// Records hold a bare window pointer, so those of a window must be taken out before the window is
// freed, or the main loop would be handed a dangling one.
void RemoveQueuedEventsFor(WindowRef window) {
    sQueue.erase(std::remove_if(sQueue.begin(), sQueue.end(),
                                [window](const EventRecord& e) { return e.window == window; }),
                 sQueue.end());
}

}  // namespace gui

void PostEventRecord(const EventRecord& event) {
    EventRecord e = event;
    if (e.when == 0) e.when = TickCount();
    sQueue.push_back(e);
}

bool EventAvail(uint16_t mask, EventRecord& event) { return TakeEvent(mask, event, false); }

void FlushEvents(uint16_t mask) {
    sQueue.erase(std::remove_if(sQueue.begin(), sQueue.end(), [mask](const EventRecord& e) { return Admits(mask, e.what); }),
                 sQueue.end());
}

uint16_t GetCurrentKeyModifiers() { return sModifiers; }
bool Button() { return sButtonDown; }

bool WaitMouseMoved(Point start) {
    // The script answers before GTK is touched, so scripted drags need no display.
    if (const DragTestScript* script = drag::TestScript()) return script->mouseMoves;
    if (!gui::EnsureGtk()) return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
    gint threshold = 8;
    g_object_get(gtk_settings_get_default(), "gtk-dnd-drag-threshold", &threshold, nullptr);
    // The server's pointer, asked directly: no input is handled meanwhile, so
    // the release stays queued for the press's own handling.
    for (;;) {
        gint x = 0, y = 0;
        GdkModifierType mask = GdkModifierType(0);
        gdk_window_get_device_position(root, pointer, &x, &y, &mask);
        // Tested before the distance: if the button is already up at a sample, the answer is false
        // however far the pointer has gone.
        if (!(mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))) return false;
        // Each axis is measured on its own and must exceed the threshold: with 8, a move of 8
        // pixels is still a click and 9 starts a drag.
        if (std::abs(x - start.h) > threshold || std::abs(y - start.v) > threshold) return true;
        // Looks about a hundred times a second rather than spinning; the calling thread is blocked
        // until one of the answers above is reached.
        g_usleep(10000);
    }
}

void SetDblTimeForTests(uint32_t ms) {
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-double-click-time", gint(ms), nullptr);
}

uint32_t GetDblTime() {
    gint ms = 400;
    if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-double-click-time", &ms, nullptr);
    // A tick is a sixtieth of a second and the division rounds down: 400 ms gives 24 ticks.
    return uint32_t(ms) * 60 / 1000;
}

static uint64_t sMicrosecondsWaited = 0;
static void (*sWaitObserver)(uint16_t, uint32_t) = nullptr;

uint64_t WaitNextEventMicrosecondsWaited() { return sMicrosecondsWaited; }
void SetWaitNextEventObserverForTests(void (*observer)(uint16_t, uint32_t)) { sWaitObserver = observer; }

bool WaitNextEvent(uint16_t mask, EventRecord& event, uint32_t sleepTicks) {
    // Called before the queue is looked at, so calls that return at once are seen too.
    if (sWaitObserver) sWaitObserver(mask, sleepTicks);
    const bool forever = sleepTicks >= 0x7FFFFFFF;
    // Ticks become microseconds: a sleep of 30 ticks ends 500000 microseconds from now. When
    // forever is set the deadline is never consulted.
    const gint64 deadline = g_get_monotonic_time() + gint64(sleepTicks) * G_USEC_PER_SEC / 60;
    for (;;) {
        if (TakeEvent(mask, event, true)) return true;
        // The limit of 100 passes keeps a source that is always ready from holding the caller
        // here. The queue is looked at after each pass, so an event produced by one is returned
        // before more work is done.
        if (sleepTicks == 0) {
            // No waiting: serve what is pending (the window system's events,
            // drawing, timers), then answer. Its deadline has passed already.
            for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
                if (TakeEvent(mask, event, true)) return true;
            break;
        }
        const gint64 now = g_get_monotonic_time();
        if (!forever && now >= deadline) break;
        bool woke = false;
        guint source = 0;
        // Rounded up to whole milliseconds, so that the timeout does not fire just short of the
        // deadline and send the loop round again: 1 microsecond left waits 1 ms, 1500 wait 2 ms.
        if (!forever) source = g_timeout_add(guint((deadline - now + 999) / 1000), WakeUp, &woke);
        // Blocks until some source is dispatched, which need not be the timeout nor produce a
        // record the mask admits; the loop then looks at the queue and the deadline again.
        g_main_context_iteration(nullptr, TRUE);
        sMicrosecondsWaited += uint64_t(g_get_monotonic_time() - now);
        // Another source ended the wait, so the timeout is still pending and holds the address of
        // woke, which goes out of scope here. One that has fired is already gone and must not be
        // removed twice.
        if (source && !woke) g_source_remove(source);
    }
    // The null event still carries the time and the modifiers, so callers can use them for idle
    // work.
    event = EventRecord{};
    event.when = TickCount();
    event.modifiers = sModifiers;
    return false;
}

// ---------------------------------------------------------------------------
// Handler stacks

struct HandlerCall {
    // Shared ownership keeps the target alive for the whole dispatch, even if a handler closes the
    // window that owned it.
    std::shared_ptr<EventTarget> target;
    // A snapshot taken when the event is sent: handlers installed during the dispatch do not see
    // this event, and removed ones stay in memory until it ends.
    std::vector<std::shared_ptr<EventHandler>> chain;  // newest first, those that take the event
    // Shared by nested CallNextEventHandler calls on the same dispatch, so a handler that has
    // already been called is not called again.
    size_t next = 0;
};

namespace gui {

std::shared_ptr<EventTarget> NewEventTarget(StandardHandlerProc standard, void* owner) {
    auto t = std::make_shared<EventTarget>();
    t->standard = standard;
    t->owner = owner;
    return t;
}

// A dispatch under way may still hold this target and its handlers. Clearing each handler's target
// makes the dispatch pass over those not yet run, and dead keeps it from calling the standard
// handler with an owner that may be gone.
void KillEventTarget(EventTarget* target) {
    if (!target) return;
    target->dead = true;
    for (auto& h : target->stack) h->target = nullptr;
    target->stack.clear();
}

}  // namespace gui

EventTargetRef GetApplicationEventTarget() {
    static std::shared_ptr<EventTarget> sApplication = gui::NewEventTarget(nullptr, nullptr);
    return sApplication.get();
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr proc, uint32_t numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef) {
    if (!target || !proc || target->dead) return paramErr;
    auto h = std::make_shared<EventHandler>();
    h->proc = proc;
    h->types.assign(types, types + numTypes);
    h->userData = userData;
    h->target = target;
    // The newest handler sits at the back, which is why SendEventToEventTarget walks the stack in
    // reverse.
    target->stack.push_back(h);
    // The caller gets a bare pointer; the stack owns the handler, so the reference ends with
    // RemoveEventHandler or the target's end.
    if (outRef) *outRef = h.get();
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    if (!handler || !handler->target) return paramErr;
    // The stack must be fetched before target is cleared on the next line. Clearing it tells a
    // dispatch that has this handler in its chain to skip it, and the erase may then free the
    // handler.
    auto& stack = handler->target->stack;
    handler->target = nullptr;
    stack.erase(std::remove_if(stack.begin(), stack.end(), [handler](const auto& h) { return h.get() == handler; }),
                stack.end());
    return noErr;
}

// Class and kind must both match, since kinds repeat between classes: 1 is a mouse down, a raw key
// down and a command process.
static bool Takes(const EventHandler& h, const Event& e) {
    return std::any_of(h.types.begin(), h.types.end(),
                       [&e](const EventTypeSpec& t) { return t.eventClass == e.eventClass && t.eventKind == e.kind; });
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event) {
    if (!call || !event) return paramErr;
    while (call->next < call->chain.size()) {
        // The local reference keeps the handler alive if it removes itself. The index moves on
        // before the call, so a handler that calls CallNextEventHandler continues with the one
        // below it.
        auto h = call->chain[call->next++];
        if (!h->target) continue;  // removed meanwhile
        OSStatus result = h->proc(call, event, h->userData);
        // Anything but eventNotHandledErr ends the chain, so an error code from a handler stops
        // the event just as noErr does.
        if (result != eventNotHandledErr) return result;
    }
    // Checked after the handlers because one of them may have killed the target.
    if (call->target->dead || !call->target->standard) return eventNotHandledErr;
    call->next = call->chain.size() + 1;  // the standard handler runs once
    return call->target->standard(event, call->target->owner);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    if (target->dead) return eventNotHandledErr;
    HandlerCall call;
    // Works only for a target owned by a shared_ptr, which is why targets are made through
    // NewEventTarget.
    call.target = target->shared_from_this();
    for (auto it = target->stack.rbegin(); it != target->stack.rend(); ++it)
        if (Takes(**it, *event)) call.chain.push_back(*it);
    if (event->when == 0) event->when = TickCount();
    if (call.chain.empty() && !target->standard) return eventNotHandledErr;
    return CallNextEventHandler(&call, event);
}

// Returns false for events without a classic record, such as mouse moves and wheel turns; what
// then stays nullEvent.
bool ConvertEventRefToEventRecord(EventRef event, EventRecord& record) {
    record = EventRecord{};
    if (!event) return false;
    record.when = event->when;
    record.where = event->where;
    record.modifiers = event->modifiers;
    record.window = event->window;
    if (event->eventClass == kEventClassMouse) {
        if (event->kind == kEventMouseDown) record.what = mouseDown;
        else if (event->kind == kEventMouseUp) record.what = mouseUp;
        else return false;
        // A click of the secondary button is reported as a Control-click, the classic way to ask
        // for a context menu.
        if (event->button == kEventMouseButtonSecondary) record.modifiers |= controlKey;
        return true;
    }
    if (event->eventClass == kEventClassKeyboard) {
        // Any keyboard kind other than repeat and up counts as a key down.
        record.what = event->kind == kEventRawKeyRepeat ? autoKey : event->kind == kEventRawKeyUp ? keyUp : keyDown;
        // Character code 65 with key code 38 gives 65 + 38 * 256 = 9793.
        record.message = (event->charCode & 0xFF) | ((event->keyCode & 0xFF) << 8);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Idle timers

struct EventLoop {};

// A timer has at most one GLib source pending and re-arms itself after each firing. It lives until
// RemoveEventLoopTimer; a one-shot that has fired is kept too, so its reference stays valid until
// then.
struct IdleTimer {
    double delay = 0;
    double interval = 0;
    EventLoopIdleTimerProcPtr proc = nullptr;
    void* userData = nullptr;
    // The pending GLib source, or 0 when none is, as during the callback.
    guint source = 0;
    gint64 installedAt = 0;
    gint64 lastFire = 0;
    bool running = false;
    bool removed = false;
    bool spent = false;  // a one-shot timer that has fired
};

namespace {

gint64 Micros(double seconds) { return gint64(seconds * G_USEC_PER_SEC); }

// When the timer is next due: `delay` after the later of its installation and
// the last input, or `interval` after its last firing while no input came.
gint64 DueTime(const IdleTimer* t) {
    const gint64 idleSince = std::max(sLastInput, t->installedAt);
    // With delay 2 s and interval 0.5 s, a timer installed at 10 s fires at 12 s and is next due
    // at 12.5 s; input at 12.2 s moves that to 14.2 s.
    if (t->lastFire > idleSince) return t->lastFire + Micros(t->interval);
    return idleSince + Micros(t->delay);
}

gboolean OnIdleTimer(gpointer data);

void Schedule(IdleTimer* t) {
    // Does nothing for a timer already armed, so there is never a second source for it.
    if (t->source || t->removed || t->spent) return;
    // A due time already past, as after a slow callback, gives a wait of 0 and not a negative one.
    const gint64 wait = std::max<gint64>(0, DueTime(t) - g_get_monotonic_time());
    t->source = g_timeout_add(guint((wait + 999) / 1000), OnIdleTimer, t);
}

gboolean OnIdleTimer(gpointer data) {
    auto* t = static_cast<IdleTimer*>(data);
    // This source ends with the return below, so its number is forgotten first; otherwise Schedule
    // would take the timer for armed and leave it dead.
    t->source = 0;
    const gint64 now = g_get_monotonic_time();
    // NoteUserInput does not touch the timers. A source armed before the input still fires at the
    // old time, finds the due time moved, and waits for the rest.
    if (now < DueTime(t)) {  // input came meanwhile
        Schedule(t);
        return G_SOURCE_REMOVE;
    }
    // While running is set, RemoveEventLoopTimer only marks the timer. As no source is armed
    // either, an event loop run by the callback cannot fire this timer inside itself.
    t->running = true;
    // Set before the callback, so that input arriving during it counts as later and starts the
    // delay anew.
    t->lastFire = now;
    t->proc(t, t->userData);
    t->running = false;
    if (t->removed) {
        delete t;
        return G_SOURCE_REMOVE;
    }
    // An interval of 0 means once: the timer is not armed again, not even after new input.
    if (t->interval <= 0) t->spent = true;
    Schedule(t);
    return G_SOURCE_REMOVE;
}

}  // namespace

EventLoopRef GetMainEventLoop() {
    static EventLoop sLoop;
    return &sLoop;
}

OSStatus InstallEventLoopIdleTimer(EventLoopRef loop, EventTimerInterval delay, EventTimerInterval interval,
                                   EventLoopIdleTimerProcPtr proc, void* userData, EventLoopTimerRef* outTimer) {
    if (!loop || !proc || delay < 0 || interval < 0) return paramErr;
    auto* t = new IdleTimer;
    t->delay = delay;
    t->interval = interval;
    t->proc = proc;
    t->userData = userData;
    t->installedAt = g_get_monotonic_time();
    // Only arms the source. The callback needs a turn of the main context, so outTimer is filled
    // in before the first firing.
    Schedule(t);
    if (outTimer) *outTimer = t;
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
    if (!timer || timer->removed) return paramErr;
    timer->removed = true;
    // The source holds the timer's address, so it has to go before the timer is deleted.
    if (timer->source) g_source_remove(timer->source);
    timer->source = 0;
    if (!timer->running) delete timer;  // else its firing deletes it when the callback returns
    return noErr;
}

namespace gui {

namespace {

void SendKeyEvent(GdkWindow* window, uint32_t keyval, GdkModifierType state, GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    e->key.window = GDK_WINDOW(g_object_ref(window));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.state = state;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // The first key that yields keyval on the current keymap supplies the hardware code; it stays
    // 0 if there is none.
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0)
        e->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    const gunichar ch = gdk_keyval_to_unicode(keyval);
    // With Ctrl or Alt held the key is a command and not typing, so its text is left empty. Both
    // strings are allocated because gdk_event_free frees them.
    if (ch && !(state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        e->key.string = g_ucs4_to_utf8(&ch, 1, nullptr, nullptr, nullptr);
        e->key.length = gint(strlen(e->key.string));
    } else {
        e->key.string = g_strdup("");
    }
    // Handled at once, not queued: the widget's handlers have run when this returns.
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// The keyboard types into the window that has its focus: a window another
// program took the focus from gets it back first, as a click on it gives it.
void GiveKeyboardFocus(GtkWidget* widget, GdkWindow* window) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // An active window already has the focus, and a widget outside a real window has none to give.
    if (!GTK_IS_WINDOW(top) || gtk_window_is_active(GTK_WINDOW(top))) return;
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    // Focus belongs to the toplevel, so the event names that window and not the widget's own.
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gdk_window_get_toplevel(window)));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gdk_event_set_device(focus, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focus);
    gdk_event_free(focus);
}

}  // namespace

void SendKeyToWidget(GtkWidget* widget, uint32_t keyval, GdkModifierType state) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    // A widget that is not realized has no GDK window, so nothing is sent to it.
    if (!window) return;
    GiveKeyboardFocus(widget, window);
    g_object_ref(window);  // the press may close the window
    SendKeyEvent(window, keyval, state, GDK_KEY_PRESS);
    SendKeyEvent(window, keyval, state, GDK_KEY_RELEASE);
    g_object_unref(window);
}

}  // namespace gui
}  // namespace tb
