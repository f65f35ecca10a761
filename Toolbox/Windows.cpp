// Windows on GTK: a GtkWindow with the menu bar and a content GtkLayout (a
// fixed-position container that does not ask for its children's extent, so
// the window can shrink). Our own front-to-back order decides FrontWindow and
// activation; GTK input becomes Carbon events sent to the window's target.
#include "Toolbox/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Toolbox/Clock.h"
#include "Toolbox/DragInternal.h"
#include "Toolbox/GuiInternal.h"
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include "Toolbox/Text.h"

namespace tb {

// One record per window, made by CreateNewWindow and freed by DisposeWindow. A WindowRef is this
// very pointer, so public calls test it with Known before reading through it. The GTK signal
// handlers receive the same pointer as their data, which is why it must stay alive until they are
// disconnected.
struct Window {
    GtkWidget* top = nullptr;
    GtkWidget* menuBar = nullptr;
    GtkWidget* menuHolder = nullptr;  // the menu bar, or what cuts it to a fixed-size window's width
    GtkWidget* content = nullptr;
    WindowClass windowClass = kDocumentWindowClass;
    uint32_t attributes = 0;
    int16_t kind = kApplicationWindowKind;
    void* refCon = nullptr;
    // Counted up from 1, so 0 can mean "no window". Unlike the pointer, a serial is not handed out
    // again after the window is gone.
    uint64_t serial = 0;
    // Shared so that a signal handler can hold its own copy while it sends: an event handler may
    // dispose of the window, and afterwards the copy's dead flag is the one thing left to ask.
    std::shared_ptr<EventTarget> target;
    // Our own record of ShowWindow and HideWindow, not read back from GTK. A collapsed window
    // still counts as visible.
    bool visible = false;
    bool modified = false;
    bool collapsed = false;
    std::string title;  // UTF-8
    Rect bounds;        // content, global, as last set or seen
    // What the last bounds-changed event carried; NoteBounds compares against it so that one
    // change reported by several GTK signals is told once.
    Rect lastSentBounds;
    int allocatedWidth = 0, allocatedHeight = 0;  // the content's size as GTK last laid it out
    double smoothX = 0, smoothY = 0;  // fine wheel movement not yet sent as whole units
    bool themeBackground = false;     // cleared with a theme brush's colour
    bool pressed = false;             // a press of the content awaits its release
    ThemeBrush brush = kThemeBrushDialogBackgroundActive;
};

namespace {

// Holds hidden windows as well as visible ones, and doubles as the register of live windows: a
// pointer that is not in here is refused by Known.
std::vector<Window*> sOrder;  // front to back
// The window last told it is active, or null when none is visible. It trails the order until
// UpdateActivation runs, so each change of order or visibility ends with that call.
Window* sActive = nullptr;
Window* sLastPresented = nullptr;
Window* sDrawing = nullptr;  // the window whose draw handler runs
gint64 sLastPresentTime = 0;

uint64_t sLastSerial = 0;

// Compares addresses without reading through the pointer, so a reference to a window already
// disposed of can be asked about. Null is not known.
bool Known(WindowRef w) { return w && std::find(sOrder.begin(), sOrder.end(), w) != sOrder.end(); }

Window* FrontVisible() {
    for (Window* w : sOrder)
        if (w->visible) return w;
    return nullptr;
}

// The height the bar takes above the content: 0 without a bar, the laid-out height once there is
// one, else the natural height. GTK gives a widget not yet laid out a height of 1, hence the test
// for more than 1.
int MenuBarHeight(Window* w) {
    if (!w->menuHolder) return 0;
    GtkAllocation a;
    gtk_widget_get_allocation(w->menuHolder, &a);
    if (gtk_widget_get_realized(w->menuHolder) && a.height > 1) return a.height;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(w->menuHolder, &minimum, &natural);
    return natural;
}

// The bullet goes into the GTK title alone; the stored title stays without it, so reading the
// title back gives what was set.
void UpdateTitle(Window* w) {
    std::string text = w->title;
    if (w->modified) text = "\xE2\x80\xA2 " + text;  // a bullet before the title
    gtk_window_set_title(GTK_WINDOW(w->top), text.c_str());
}

void SendActivation(Window* w, bool active) {
    Event e;
    e.eventClass = kEventClassWindow;
    e.kind = active ? kEventWindowActivated : kEventWindowDeactivated;
    e.window = w;
    SendEventToEventTarget(&e, w->target.get());
}

// The front visible window is the active one; tell the ones that change.
void UpdateActivation() {
    Window* front = FrontVisible();
    if (front == sActive) return;
    Window* old = sActive;
    // Stored before any event is sent, because a handler may reorder windows and come back in
    // here. If B replaces A and A's handler then selects C, the inner call makes C active, and on
    // return the last test fails, so B is not told it is active.
    sActive = front;
    if (old && Known(old)) SendActivation(old, false);
    if (front && Known(front) && sActive == front) SendActivation(front, true);
}

// Notes the window and the time before asking GTK, so that OnFocusIn can tell a late answer for an
// earlier window from a fresh choice by the user.
void Present(Window* w) {
    sLastPresented = w;
    sLastPresentTime = g_get_monotonic_time();
    gtk_window_present(GTK_WINDOW(w->top));
}

// Asks for a close without doing it. If no handler takes the event, StandardWindowHandler posts a
// mouse-down in the go-away box, and the program's event loop decides.
void SendClose(Window* w) {
    Event e;
    e.eventClass = kEventClassWindow;
    e.kind = kEventWindowClose;
    e.window = w;
    SendEventToEventTarget(&e, w->target.get());
}

void PostWindowRecord(Window* w, uint16_t what, Point where, uint16_t modifiers, int16_t part) {
    EventRecord r;
    r.what = what;
    r.where = where;
    r.modifiers = modifiers;
    r.window = w;
    r.windowPart = part;
    PostEventRecord(r);
}

// What a window does with the events its own handlers leave.
OSStatus StandardWindowHandler(EventRef e, void* owner) {
    auto* w = static_cast<Window*>(owner);
    if (e->eventClass == kEventClassMouse && e->kind == kEventMouseDown) {
        // Left unhandled on purpose: RouteMouse then posts the press to the event loop as a
        // mouseDown record.
        if (w == FrontVisible()) return eventNotHandledErr;
        SelectWindow(w);  // a click in a back window only brings it forward
        return noErr;
    }
    // Keys made by SimulateUserEvent carry no GDK event, so they skip the GTK widgets and go on to
    // the event loop.
    if (e->eventClass == kEventClassKeyboard && e->platformEvent &&
        (e->kind == kEventRawKeyDown || e->kind == kEventRawKeyRepeat)) {
        auto* key = static_cast<GdkEventKey*>(e->platformEvent);
        // The focused widget is asked before accelerators and mnemonics, the reverse of
        // GtkWindow's own order, so that typing in a text field wins over a shortcut on the same
        // key.
        if (gtk_window_propagate_key_event(GTK_WINDOW(w->top), key)) return noErr;  // a text field took it
        if (gtk_window_activate_key(GTK_WINDOW(w->top), key)) return noErr;        // F10 and the like
        return eventNotHandledErr;
    }
    if (e->eventClass == kEventClassWindow) {
        switch (e->kind) {
            case kEventWindowClose:
                PostWindowRecord(w, mouseDown, e->where, e->modifiers, inGoAway);
                return noErr;
            case kEventWindowActivated:
            case kEventWindowDeactivated: {
                EventRecord r;
                r.what = activateEvt;
                r.window = w;
                // Both directions share one record kind; activeFlag in the modifiers is what tells
                // activation from deactivation.
                r.modifiers = e->kind == kEventWindowActivated ? activeFlag : 0;
                PostEventRecord(r);
                return noErr;
            }
            default: break;
        }
    }
    return eventNotHandledErr;
}

// ---- GTK signals ----

Rect ContentBoundsNow(Window* w) {
    GtkAllocation a;
    gtk_widget_get_allocation(w->content, &a);
    GdkWindow* gdk = gtk_widget_get_window(w->top);
    // Until the window is realized and the content has been laid out, GTK has no useful position
    // to give, and the stored bounds answer instead.
    if (!gdk || !gtk_widget_get_realized(w->content) || a.width <= 1) return w->bounds;
    int x = 0, y = 0, dx = 0, dy = 0;
    // The screen origin of the toplevel plus the content's offset inside it. With the toplevel at
    // x 100, y 50, a menu bar 25 high and a content of 300 by 200, the result is top 75, left 100,
    // bottom 275, right 400.
    gdk_window_get_origin(gdk, &x, &y);
    gtk_widget_translate_coordinates(w->content, w->top, 0, 0, &dx, &dy);
    return Rect{int16_t(y + dy), int16_t(x + dx), int16_t(y + dy + a.height), int16_t(x + dx + a.width)};
}

void NoteBounds(Window* w) {
    Rect b = ContentBoundsNow(w);
    w->bounds = b;
    const Rect& s = w->lastSentBounds;
    if (b.top == s.top && b.left == s.left && b.bottom == s.bottom && b.right == s.right) return;
    // Recorded before sending, so that a handler which causes another layout with the same bounds
    // does not set off the same event again.
    w->lastSentBounds = b;
    Event e;
    e.eventClass = kEventClassWindow;
    e.kind = kEventWindowBoundsChanged;
    e.window = w;
    e.bounds = b;
    SendEventToEventTarget(&e, w->target.get());
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // A GtkLayout draws its children in an inner window of its own, and the draw signal can come
    // for the outer one too. Only the pass for the inner window paints.
    if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    if (w->themeBackground) {
        const RGBColor colour = GetThemeBrushAsColor(w->brush);
        // Colour channels run from 0 to 65535 and cairo wants 0 to 1, so 32768 becomes about 0.5.
        cairo_set_source_rgb(cr, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
        cairo_paint(cr);
    } else {
        gtk_render_background(gtk_widget_get_style_context(widget), cr, 0, 0, a.width, a.height);
    }
    std::shared_ptr<EventTarget> keep = w->target;
    // Whatever clip, transform or colour the handler leaves behind is undone by the matching
    // restore; otherwise it would spoil the controls, which GTK draws with the same context
    // afterwards.
    cairo_save(cr);
    Event e;
    e.eventClass = kEventClassWindow;
    e.kind = kEventWindowDrawContent;
    e.window = w;
    e.context = cr;
    // The previous value is put back afterwards rather than null, so that a draw nested inside
    // another leaves the outer window marked as drawing.
    Window* outer = sDrawing;
    sDrawing = w;
    SendEventToEventTarget(&e, keep.get());
    sDrawing = outer;
    cairo_restore(cr);
    return FALSE;  // the controls are drawn on top
}

// Places every control where it now asks to stand. The content laid its
// children out before its size-allocate handlers ran, and GTK forgets a
// resize asked for in the middle of its own layout, so controls moved by a
// bounds-changed handler would otherwise keep their old places.
void AllocateControls(GtkWidget* layout) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(child)) continue;
        gint x = 0, y = 0;
        // These child properties hold the position asked for, whereas the child's allocation still
        // holds the place it was last given.
        gtk_container_child_get(GTK_CONTAINER(layout), child, "x", &x, "y", &y, nullptr);
        GtkRequisition size;
        // Takes the minimum size, as GtkLayout does for its children. GTK also expects a widget to
        // be measured before it is allocated.
        gtk_widget_get_preferred_size(child, &size, nullptr);
        GtkAllocation place{x, y, size.width, size.height};
        gtk_widget_size_allocate(child, &place);
    }
    // The list belongs to the caller, the widgets in it do not.
    g_list_free(children);
}

void OnSizeAllocate(GtkWidget* widget, GdkRectangle* a, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // The scrollable extent is kept equal to the visible size, so there is nothing to scroll to.
    // Zero is raised to 1.
    gtk_layout_set_size(GTK_LAYOUT(widget), guint(std::max(a->width, 1)), guint(std::max(a->height, 1)));
    // Worked out before NoteBounds, since its handlers may change the window or dispose of it. A
    // plain move leaves the size alone and needs no new layout of the controls.
    const bool resized = a->width != w->allocatedWidth || a->height != w->allocatedHeight;
    w->allocatedWidth = a->width;
    w->allocatedHeight = a->height;
    std::shared_ptr<EventTarget> keep = w->target;
    NoteBounds(w);
    // A dead target means that a bounds handler disposed of the window: the record is freed and
    // the widget destroyed, so neither may be touched from here on.
    if (!resized || keep->dead) return;
    AllocateControls(widget);
    // The window keeps its old pixels where it grows (static gravity): the
    // whole content is drawn again for its new size.
    gtk_widget_queue_draw(widget);
}

// Catches moves, which need not bring a new layout. Returning FALSE lets GtkWindow go on with its
// own handling of the new size.
gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    NoteBounds(static_cast<Window*>(data));
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    SendClose(static_cast<Window*>(data));
    return TRUE;  // the window goes only when the system disposes of it
}

// Whether a window manager decides which window has the focus. Without one
// (a bare X server) focus follows X's own rules, which say nothing of the
// order the user chose, and only our order counts.
bool WindowManagerRuns() {
    GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
    // GDK answers "unknown" when no window manager has announced itself on the X server. Any other
    // kind of display counts as managed.
    if (GDK_IS_X11_DISPLAY(display))
        return std::strcmp(gdk_x11_screen_get_window_manager_name(gdk_display_get_default_screen(display)),
                           "unknown") != 0;
#endif
    return display != nullptr;
}

// The application is in front while one of its windows has the focus. A
// change is told as a suspend or resume event once the focus has settled, so
// that moving between our own windows and dialogs tells nothing. Only a
// window manager gives the focus away; without one nothing is told.
bool sApplicationActive = true;
// The timer's source number, 0 when none is pending, so that a burst of focus changes shares one
// check.
guint sActivityCheck = 0;

gboolean CheckActivity(gpointer) {
    // Cleared first because this timer ends with this call; a later focus change must be able to
    // start a new one.
    sActivityCheck = 0;
    bool active = false;
    GList* windows = gtk_window_list_toplevels();
    // Asks all GTK toplevels, not just the windows in sOrder, so a dialog of ours with the focus
    // also keeps the application active.
    for (GList* l = windows; l; l = l->next) active = active || gtk_window_is_active(GTK_WINDOW(l->data));
    g_list_free(windows);
    if (active == sApplicationActive) return G_SOURCE_REMOVE;
    sApplicationActive = active;
    EventRecord r;
    r.what = osEvt;
    // The kind of message sits in the top byte, and the resume flag in the low bits tells a resume
    // from a suspend.
    r.message = (uint32_t(suspendResumeMessage) << 24) | (active ? uint32_t(resumeFlag) : 0u);
    PostEventRecord(r);
    return G_SOURCE_REMOVE;
}

void ScheduleActivityCheck() {
    // When the focus passes from one of our windows to another, the first loses it before the
    // second gains it. The wait of 100 ms skips that gap, in which no window of ours is active.
    if (!sActivityCheck && WindowManagerRuns()) sActivityCheck = g_timeout_add(100, CheckActivity, nullptr);
}

// The pointer as the last pointer event placed it, in global coordinates.
Point sLastPointer{};

// A press whose release will not reach the window: its handlers hear of it
// so that a gesture ends instead of waiting for the release.
void SendGrabLost(Window* w) {
    if (!w->pressed) return;
    // Cleared before sending, so that a broken grab followed by a loss of focus, or the other way
    // round, tells the handlers once.
    w->pressed = false;
    Event e;
    e.eventClass = kEventClassMouse;
    e.kind = kEventMouseGrabLost;
    e.window = w;
    // Neither the focus nor the grab signal carries a pointer position, so the last one seen
    // stands in.
    e.where = sLastPointer;
    e.when = TickCount();
    std::shared_ptr<EventTarget> keep = w->target;
    SendEventToEventTarget(&e, keep.get());
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    ScheduleActivityCheck();
    SendGrabLost(static_cast<Window*>(data));
    return FALSE;
}

gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer data) {
    SendGrabLost(static_cast<Window*>(data));
    return FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    ScheduleActivityCheck();
    // A window manager's focus change brings the window forward, unless it
    // answers late for a window presented before the one we presented last.
    bool stale = sLastPresented && sLastPresented != w && Known(sLastPresented) &&
                 g_get_monotonic_time() - sLastPresentTime < G_USEC_PER_SEC / 2;
    // Say A is presented and then B: a focus report for A that arrives within half a second of B's
    // turn is taken as late and ignored, or it would push A in front again. After that time it
    // counts as the user's choice.
    if (!stale && w != FrontVisible() && WindowManagerRuns()) SelectWindow(w);
    return FALSE;
}

// Follows minimizing done through the window manager, so that IsWindowCollapsed is right without a
// call to CollapseWindow.
gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<Window*>(data)->collapsed = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

Event MouseEvent(Window* w, uint32_t kind, double xRoot, double yRoot, guint state, guint button) {
    Event e;
    e.eventClass = kEventClassMouse;
    e.kind = kind;
    e.window = w;
    // A Point takes the vertical coordinate first.
    e.where = Point{int16_t(yRoot), int16_t(xRoot)};
    e.modifiers = gui::ModifiersFromGdk(state);
    e.button = uint16_t(button == 3 ? kEventMouseButtonSecondary : button == 2 ? kEventMouseButtonTertiary
                                                                             : kEventMouseButtonPrimary);
    // A press of the secondary button also reads as a control-click, for handlers that look at the
    // modifiers alone.
    if (e.button == kEventMouseButtonSecondary) e.modifiers |= controlKey;
    return e;
}

// A mouse press or release: to the window's handlers, and a press nobody took to the loop.
void RouteMouse(Window* w, Event& e) {
    sLastPointer = e.where;
    // Set before the event goes out, so that a grab lost while a handler runs still finds the
    // press open.
    if (e.kind == kEventMouseDown) w->pressed = true;
    else if (e.kind == kEventMouseUp) w->pressed = false;
    std::shared_ptr<EventTarget> keep = w->target;
    gui::NoteUserInput(e.modifiers, e.kind == kEventMouseDown || e.kind == kEventMouseDragged);
    OSStatus result = SendEventToEventTarget(&e, keep.get());
    // With no other handler, a press in the front window comes back unhandled and is posted; a
    // press in a back window was used up by bringing it forward and is not. The dead test keeps a
    // record for a disposed window out of the queue.
    if (result == eventNotHandledErr && e.kind == kEventMouseDown && !keep->dead)
        PostWindowRecord(w, mouseDown, e.where, uint16_t(e.modifiers | btnState), inContent);
}

gboolean OnButton(GtkWidget*, GdkEventButton* b, gpointer data) {
    // GDK adds double- and triple-click events on top of the ordinary presses. Swallowing them
    // leaves one press for each release.
    if (b->type != GDK_BUTTON_PRESS && b->type != GDK_BUTTON_RELEASE) return TRUE;  // clicks are counted by the system
    auto* w = static_cast<Window*>(data);
    Event e = MouseEvent(w, b->type == GDK_BUTTON_PRESS ? kEventMouseDown : kEventMouseUp, b->x_root, b->y_root,
                         b->state, b->button);
    e.platformEvent = b;
    // GDK reports the button state as it was just before the event: a press comes without its own
    // button and a release still with it. Both are set right here.
    if (b->type == GDK_BUTTON_PRESS) e.modifiers |= btnState;
    else e.modifiers &= uint16_t(~btnState);
    RouteMouse(w, e);
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* m, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // Motion with any of the first three buttons held is a drag, otherwise a plain move.
    bool down = (m->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
    Event e = MouseEvent(w, down ? kEventMouseDragged : kEventMouseMoved, m->x_root, m->y_root, m->state, 1);
    e.platformEvent = m;
    sLastPointer = e.where;
    gui::NoteUserInput(e.modifiers, down);
    SendEventToEventTarget(&e, w->target.get());
    return TRUE;
}

// Wheel units: up and left positive. Fine (smooth) deltas add up per window
// into whole units and go out at once with their fractions; Shift turns a
// vertical wheel sideways.
gboolean OnScroll(GtkWidget*, GdkEventScroll* s, gpointer data) {
    auto* w = static_cast<Window*>(data);
    Event e = MouseEvent(w, kEventMouseWheelMoved, s->x_root, s->y_root, s->state, 0);
    int16_t axis = kEventMouseWheelAxisY;
    int32_t delta = 0;
    double notches = 0;
    switch (s->direction) {
        case GDK_SCROLL_UP: delta = 1; break;
        case GDK_SCROLL_DOWN: delta = -1; break;
        case GDK_SCROLL_LEFT: axis = kEventMouseWheelAxisX; delta = 1; break;
        case GDK_SCROLL_RIGHT: axis = kEventMouseWheelAxisX; delta = -1; break;
        case GDK_SCROLL_SMOOTH: {
            // GDK counts down and right as positive, the opposite of our units, hence the
            // subtraction.
            w->smoothX -= s->delta_x;
            w->smoothY -= s->delta_y;
            // A little slack so that 0.4 three times makes one unit.
            const auto whole = [](double& sum) {
                // Ten steps of 0.1 add up to 0.9999999999999999, which would be cut to 0; the
                // slack makes it 1. Otherwise the fraction stays in the sum: at 1.2, one unit is
                // sent and 0.2 waits for the next event.
                const double units = std::trunc(sum + (sum < 0 ? -1e-9 : 1e-9));
                sum -= units;
                return int32_t(units);
            };
            // Both sums give up their whole units here, but an event carries one axis. A whole
            // vertical unit wins; without one, a whole horizontal unit or the larger delta
            // decides. Deltas of 0.3 across and 0.1 down, with no unit full, go out as sideways
            // with delta 0 and notches -0.3.
            const int32_t dx = whole(w->smoothX), dy = whole(w->smoothY);
            const bool sideways = dy == 0 && (dx != 0 || std::fabs(s->delta_x) > std::fabs(s->delta_y));
            if (sideways) axis = kEventMouseWheelAxisX, delta = dx, notches = -s->delta_x;
            else delta = dy, notches = -s->delta_y;
            break;
        }
        default: return FALSE;
    }
    // A wheel with clicks has no fractions, so both values agree.
    if (s->direction != GDK_SCROLL_SMOOTH) notches = delta;
    // A smooth event may bring no movement at all; it is taken and nothing is sent.
    if (notches == 0 && delta == 0) return TRUE;
    // Only the axis changes and the sign stays, so with Shift held wheel up scrolls left and wheel
    // down scrolls right.
    if (axis == kEventMouseWheelAxisY && (s->state & GDK_SHIFT_MASK)) axis = kEventMouseWheelAxisX;
    e.wheelAxis = axis;
    e.wheelDelta = delta;
    e.wheelNotches = notches;
    e.platformEvent = s;
    gui::NoteUserInput(e.modifiers, false);
    SendEventToEventTarget(&e, w->target.get());
    return TRUE;
}

// A key: to the window's handlers (whose standard handler offers it to the
// focused text field), and one nobody took to the loop as a key-down record.
OSStatus RouteKey(Window* w, Event& e) {
    std::shared_ptr<EventTarget> keep = w->target;
    // Button() hands the present button state back, so that a key pressed during a drag does not
    // make the button look released.
    gui::NoteUserInput(e.modifiers, Button());
    OSStatus result = SendEventToEventTarget(&e, keep.get());
    // Key releases are not posted, and neither is anything for a window that one of its handlers
    // has disposed of.
    if (result == eventNotHandledErr && !keep->dead && e.kind != kEventRawKeyUp) {
        EventRecord r;
        ConvertEventRefToEventRecord(&e, r);
        r.window = w;
        PostEventRecord(r);
    }
    return result;
}

gboolean OnKey(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* w = static_cast<Window*>(data);
    Event e;
    e.eventClass = kEventClassKeyboard;
    // GDK reports a held key as further presses, so repeats from the keyboard arrive here as
    // key-downs; the separate repeat kind comes from SimulateUserEvent.
    e.kind = key->type == GDK_KEY_PRESS ? kEventRawKeyDown : kEventRawKeyUp;
    e.window = w;
    e.modifiers = gui::ModifiersFromGdk(key->state);
    gui::KeyCodesFromGdk(key, e.charCode, e.keyCode);
    e.platformEvent = key;
    // Releases are left to GTK and do not reach the window's target.
    if (e.kind == kEventRawKeyUp) return FALSE;
    RouteKey(w, e);
    // Keeps GtkWindow's own key handler from running: StandardWindowHandler has already offered
    // the key to the focused widget and the accelerators, and they would get it twice.
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace gui {
GtkWidget* ContentWidget(WindowRef window) { return Known(window) ? window->content : nullptr; }
GtkWidget* ToplevelWidget(WindowRef window) { return Known(window) ? window->top : nullptr; }
WindowRef DrawingWindow() { return sDrawing; }
}  // namespace gui

// A borrowed pointer: the window keeps its share of the target until it is disposed of.
EventTargetRef GetWindowEventTarget(WindowRef window) { return Known(window) ? window->target.get() : nullptr; }

bool OpenDisplay() { return gui::EnsureGtk(); }

uint32_t ToolkitVersion() {
    // One byte each for minor and micro, so GTK 3.24.33 gives 0x031821 and versions compare as
    // plain numbers.
    return (gtk_get_major_version() << 16) | (gtk_get_minor_version() << 8) | gtk_get_micro_version();
}

OSStatus CreateNewWindow(WindowClass windowClass, uint32_t attributes, const Rect& bounds, WindowRef* outWindow) {
    // Cleared first, so that the caller holds null if GTK cannot start.
    if (outWindow) *outWindow = nullptr;
    if (!gui::EnsureGtk()) return paramErr;
    auto* w = new Window;
    w->windowClass = windowClass;
    w->attributes = attributes;
    w->serial = ++sLastSerial;
    w->bounds = bounds;
    w->target = gui::NewEventTarget(StandardWindowHandler, w);

    w->top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(w->top);
    gtk_window_set_gravity(gw, GDK_GRAVITY_STATIC);  // positions name the client area
    gtk_window_set_resizable(gw, (attributes & kWindowResizableAttribute) != 0);
    if (windowClass == kPlainWindowClass) {
        gtk_window_set_decorated(gw, FALSE);
        gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    } else if (windowClass == kUtilityWindowClass) {
        gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    if (!(attributes & kWindowCloseBoxAttribute) && windowClass != kPlainWindowClass) gtk_window_set_deletable(gw, FALSE);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->top), box);
    if (attributes & kWindowMenuBarAttribute) {
        w->menuBar = gui::NewMenuBarWidget();
        w->menuHolder = w->menuBar;
        if (!(attributes & kWindowResizableAttribute)) {
            // A window of a fixed content size narrower than the bar shows
            // the menus that fit: the bar never widens it.
            w->menuHolder = gtk_scrolled_window_new(nullptr, nullptr);
            // The external policy lets the bar be wider than the window without showing a scroll
            // bar, while the vertical policy and the natural height below keep the bar at its full
            // height.
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w->menuHolder), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
            gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(w->menuHolder), TRUE);
            gtk_container_add(GTK_CONTAINER(w->menuHolder), w->menuBar);
            // A scrolled window wraps a child that cannot scroll by itself in a viewport, and the
            // viewport would draw a frame around the bar.
            GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(w->menuHolder));
            if (GTK_IS_VIEWPORT(viewport)) gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
        }
        gtk_box_pack_start(GTK_BOX(box), w->menuHolder, FALSE, FALSE, 0);
    }
    w->content = gtk_layout_new(nullptr, nullptr);
    gtk_style_context_add_class(gtk_widget_get_style_context(w->content), GTK_STYLE_CLASS_VIEW);
    // A widget receives just the input events it asks for; without this mask the handlers
    // connected below would hear nothing of the pointer or the wheel.
    gtk_widget_add_events(w->content, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    gtk_box_pack_start(GTK_BOX(box), w->content, TRUE, TRUE, 0);

    // Every handler is connected to the content or the toplevel with w as its data. DisposeWindow
    // disconnects by that data on these two widgets, so a handler put on another widget would need
    // its own disconnect there.
    g_signal_connect(w->content, "draw", G_CALLBACK(OnDraw), w);
    g_signal_connect(w->content, "size-allocate", G_CALLBACK(OnSizeAllocate), w);
    g_signal_connect(w->content, "button-press-event", G_CALLBACK(OnButton), w);
    g_signal_connect(w->content, "button-release-event", G_CALLBACK(OnButton), w);
    g_signal_connect(w->content, "motion-notify-event", G_CALLBACK(OnMotion), w);
    g_signal_connect(w->content, "scroll-event", G_CALLBACK(OnScroll), w);
    g_signal_connect(w->content, "grab-broken-event", G_CALLBACK(OnGrabBroken), w);
    g_signal_connect(w->top, "key-press-event", G_CALLBACK(OnKey), w);
    g_signal_connect(w->top, "key-release-event", G_CALLBACK(OnKey), w);
    g_signal_connect(w->top, "delete-event", G_CALLBACK(OnDelete), w);
    g_signal_connect(w->top, "configure-event", G_CALLBACK(OnConfigure), w);
    g_signal_connect(w->top, "focus-in-event", G_CALLBACK(OnFocusIn), w);
    g_signal_connect(w->top, "focus-out-event", G_CALLBACK(OnFocusOut), w);
    g_signal_connect(w->top, "window-state-event", G_CALLBACK(OnWindowState), w);

    // Must come before SetWindowBounds, which refuses a window that is not in the order.
    sOrder.insert(sOrder.begin(), w);  // a new window starts in front, hidden
    SetWindowBounds(w, kWindowContentRgn, bounds);
    if (outWindow) *outWindow = w;
    return noErr;
}

void DisposeWindow(WindowRef window) {
    if (!Known(window)) return;
    // Comes first, so that anything called during the teardown already finds the window unknown
    // and leaves it alone.
    sOrder.erase(std::find(sOrder.begin(), sOrder.end(), window));
    drag::ForgetWindow(window);
    // Forgotten without an event: the UpdateActivation at the end must not send a deactivation to
    // a freed window.
    if (sActive == window) sActive = nullptr;
    if (sLastPresented == window) sLastPresented = nullptr;
    gui::KillEventTarget(window->target.get());
    // Queued events refer to the window by pointer and would outlive it.
    gui::RemoveQueuedEventsFor(window);
    gui::DisposeControlsOf(window);
    // Destroying a toplevel sets off signals of its own, such as a loss of focus. They must be cut
    // off before the widget goes and the record is deleted.
    g_signal_handlers_disconnect_by_data(window->top, window);
    g_signal_handlers_disconnect_by_data(window->content, window);
    gtk_widget_destroy(window->top);
    delete window;
    // Last, when the window is gone, so that the next visible window learns it is now the active
    // one.
    UpdateActivation();
}

void ShowWindow(WindowRef window) {
    if (!Known(window) || window->visible) return;
    window->visible = true;
    // Shows the box inside the toplevel, not yet the toplevel itself, which appears once its size
    // and place are set.
    gtk_widget_show(gtk_bin_get_child(GTK_BIN(window->top)));
    if (window->menuHolder) gtk_widget_show_all(window->menuHolder);
    gtk_widget_show(window->content);
    Event size;
    size.eventClass = kEventClassWindow;
    size.kind = kEventWindowGetMinimumSize;
    size.window = window;
    // Asked at each showing. A handler that sets dimensions gives the content a minimum size;
    // without an answer GTK's own minimum stands.
    if (SendEventToEventTarget(&size, window->target.get()) == noErr && size.dimensionsSet)
        gtk_widget_set_size_request(window->content, size.dimensions.h, size.dimensions.v);
    // Repeated here because GTK measures a hidden menu bar as having no height. Only now, with the
    // bar shown, can the window be made tall enough for bar and content together.
    SetWindowBounds(window, kWindowContentRgn, window->bounds);
    // Presenting raises the window and asks for the focus, so a window shown behind another is
    // merely made visible.
    if (window == FrontVisible()) Present(window);
    else gtk_widget_show(window->top);
    UpdateActivation();
}

void HideWindow(WindowRef window) {
    if (!Known(window) || !window->visible) return;
    // Read while the window is still on screen: afterwards GetWindowBounds answers from this copy,
    // and ShowWindow puts the window back there.
    window->bounds = ContentBoundsNow(window);
    window->visible = false;
    gtk_widget_hide(window->top);
    UpdateActivation();
}

bool IsWindowVisible(WindowRef window) { return Known(window) && window->visible; }

// A hidden window moves to the front of the order too, but it is not shown and does not become
// active.
void SelectWindow(WindowRef window) {
    if (!Known(window)) return;
    sOrder.erase(std::find(sOrder.begin(), sOrder.end(), window));
    sOrder.insert(sOrder.begin(), window);
    if (window->visible) Present(window);
    UpdateActivation();
}

void SendBehindAll(WindowRef window) {
    if (!Known(window)) return;
    sOrder.erase(std::find(sOrder.begin(), sOrder.end(), window));
    sOrder.push_back(window);
    // GTK is not asked to lower the window; the new front one is raised instead. If the window is
    // the only visible one, it stays in front and is presented itself.
    if (Window* front = FrontVisible()) Present(front);
    UpdateActivation();
}

WindowRef FrontWindow() { return FrontVisible(); }

// Null starts the walk at the front, and each result leads to the next. Hidden windows are
// included; null comes back after the last window and for one that is not in the order.
WindowRef GetNextWindowInOrder(WindowRef window) {
    if (!window) return sOrder.empty() ? nullptr : sOrder.front();
    auto it = std::find(sOrder.begin(), sOrder.end(), window);
    if (it == sOrder.end() || ++it == sOrder.end()) return nullptr;
    return *it;
}

WindowRef ActiveWindow() { return sActive; }
// The null test matters when no window is active: null would otherwise equal sActive.
bool IsWindowActive(WindowRef window) { return window && window == sActive; }
bool IsValidWindowPtr(WindowRef window) { return Known(window); }

uint64_t GetWindowSerial(WindowRef window) { return Known(window) ? window->serial : 0; }

// Lets a caller keep a number instead of a pointer and find out later whether the window still
// exists; null once it has been disposed of.
WindowRef WindowFromSerial(uint64_t serial) {
    if (serial == 0) return nullptr;
    auto it = std::find_if(sOrder.begin(), sOrder.end(), [serial](Window* w) { return w->serial == serial; });
    return it == sOrder.end() ? nullptr : *it;
}

void SetWRefCon(WindowRef window, void* refCon) {
    if (Known(window)) window->refCon = refCon;
}
void* GetWRefCon(WindowRef window) { return Known(window) ? window->refCon : nullptr; }
void SetWindowKind(WindowRef window, int16_t kind) {
    if (Known(window)) window->kind = kind;
}
int16_t GetWindowKind(WindowRef window) { return Known(window) ? window->kind : 0; }
WindowClass GetWindowClass(WindowRef window) { return Known(window) ? window->windowClass : kDocumentWindowClass; }

void SetWTitle(WindowRef window, const unsigned char* title) { SetWTitleUTF8(window, PStrToUTF8(title)); }

// The length byte is cleared first, so an unknown window yields an empty string.
void GetWTitle(WindowRef window, unsigned char* title) {
    title[0] = 0;
    if (!Known(window)) return;
    UTF8ToPStr(window->title, title, 256);
}

void SetWTitleUTF8(WindowRef window, const std::string& title) {
    if (!Known(window)) return;
    window->title = title;
    UpdateTitle(window);
}

std::string GetWTitleUTF8(WindowRef window) { return Known(window) ? window->title : std::string(); }

void SetWindowModified(WindowRef window, bool modified) {
    if (!Known(window) || window->modified == modified) return;
    window->modified = modified;
    UpdateTitle(window);
}
bool IsWindowModified(WindowRef window) { return Known(window) && window->modified; }

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect& bounds) {
    if (!Known(window)) return paramErr;
    bounds = window->visible ? ContentBoundsNow(window) : window->bounds;
    // The structure here is the content plus the menu bar, without the window manager's frame: a
    // content top of 75 under a bar of 25 gives 50.
    if (region == kWindowStructureRgn) bounds.top = int16_t(bounds.top - MenuBarHeight(window));
    return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect& bounds) {
    if (!Known(window)) return paramErr;
    Rect b = bounds;
    const int menu = MenuBarHeight(window);
    if (region == kWindowStructureRgn) b.top = int16_t(b.top + menu);
    // Stored at once, so a hidden window reports what was asked for. If the window manager places
    // a visible one elsewhere, NoteBounds corrects this later.
    window->bounds = b;
    const int width = std::max(1, b.right - b.left), height = std::max(1, b.bottom - b.top);
    // The toplevel starts at the top of the menu bar. For a content from 75 to 275 under a bar of
    // 25, it moves to 50 and becomes 225 high.
    gtk_window_move(GTK_WINDOW(window->top), b.left, b.top - menu);
    gtk_window_resize(GTK_WINDOW(window->top), width, height + menu);
    gtk_window_set_default_size(GTK_WINDOW(window->top), width, height + menu);
    return noErr;
}

// The content in its own coordinates, so top and left are 0. Before the first layout and while
// hidden, the size comes from the stored bounds; an unknown window gives an empty rectangle.
void GetWindowPortBounds(WindowRef window, Rect& bounds) {
    bounds = Rect{};
    if (!Known(window)) return;
    GtkAllocation a;
    gtk_widget_get_allocation(window->content, &a);
    if (window->visible && gtk_widget_get_realized(window->content) && a.width > 1) {
        bounds.bottom = int16_t(a.height);
        bounds.right = int16_t(a.width);
    } else {
        bounds.bottom = int16_t(window->bounds.bottom - window->bounds.top);
        bounds.right = int16_t(window->bounds.right - window->bounds.left);
    }
}

// With the content at left 100, top 75, the global point h 130, v 95 becomes h 30, v 20. For an
// unknown window the point is left as it is.
void GlobalToLocal(WindowRef window, Point& pt) {
    Rect b;
    if (GetWindowBounds(window, kWindowContentRgn, b) != noErr) return;
    pt.h = int16_t(pt.h - b.left);
    pt.v = int16_t(pt.v - b.top);
}

void LocalToGlobal(WindowRef window, Point& pt) {
    Rect b;
    if (GetWindowBounds(window, kWindowContentRgn, b) != noErr) return;
    pt.h = int16_t(pt.h + b.left);
    pt.v = int16_t(pt.v + b.top);
}

void GetAvailableWindowPositioningBounds(Rect& bounds) {
    // The answer when there is no display or monitor: 1024 wide and 768 high.
    bounds = Rect{0, 0, 768, 1024};
    if (!gui::EnsureGtk()) return;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Some displays name no primary monitor; the first one serves then.
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    bounds = Rect{int16_t(r.y), int16_t(r.x), int16_t(r.y + r.height), int16_t(r.x + r.width)};
}

void SetThemeWindowBackground(WindowRef window, ThemeBrush brush) {
    if (!Known(window)) return;
    // From now on OnDraw fills with the brush instead of GTK's style. The brush is kept and its
    // colour looked up at each draw, not fixed here.
    window->themeBackground = true;
    window->brush = brush;
    gtk_widget_queue_draw(window->content);
}

void InvalWindowRect(WindowRef window, const Rect& rect) {
    // The rectangle is in the content's own coordinates. An empty or inverted one would reach GTK
    // with a width or height of zero or less.
    if (!Known(window) || rect.right <= rect.left || rect.bottom <= rect.top) return;
    gtk_widget_queue_draw_area(window->content, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void InvalWindowContent(WindowRef window) {
    if (Known(window)) gtk_widget_queue_draw(window->content);
}

bool IsWindowCollapsed(WindowRef window) { return Known(window) && window->collapsed; }

OSStatus CollapseWindow(WindowRef window, bool collapse) {
    if (!Known(window)) return paramErr;
    if (collapse) gtk_window_iconify(GTK_WINDOW(window->top));
    else gtk_window_deiconify(GTK_WINDOW(window->top));
    // Set without waiting for the window-state event, so a question asked right after this call
    // gets the new answer.
    window->collapsed = collapse;
    return noErr;
}

// Does no hit testing of its own: window and part were put in the record when it was posted. A
// record without a part counts as the content, and one whose window is gone as the desktop.
int16_t FindWindow(const EventRecord& event, WindowRef* window) {
    if (window) *window = nullptr;
    if (!Known(event.window)) return inDesk;
    if (window) *window = event.window;
    return event.windowPart ? event.windowPart : int16_t(inContent);
}

void FlushWindowSystem() {
    if (!gui::EnsureGtk()) return;
    // Each round lets the X server catch up, runs what is waiting without blocking, and gives the
    // window manager 10 ms to answer. The limit of 1000 steps keeps a source that is always ready
    // from holding the loop forever.
    for (int round = 0; round < 5; ++round) {
        gdk_display_sync(gdk_display_get_default());
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {}
        g_usleep(10000);
    }
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {}
}

bool SaveScreenToPNG(const std::string& path) {
    if (!gui::EnsureGtk()) return false;
    // The root window covers the whole screen, so other applications' windows can be in the
    // picture as well.
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!shot) return false;
    bool ok = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return ok;
}

namespace {
// The frame being painted outside the draw handler; one at a time.
GdkDrawingContext* sDirectFrame = nullptr;
// Set together with sDirectFrame by QDBeginCGContext and cleared by QDEndCGContext, which needs
// this same window to end the frame.
GdkWindow* sDirectWindow = nullptr;
}  // namespace

CGContextRef QDBeginCGContext(WindowRef window, const Rect& area) {
    // Refused while a direct frame is open or a draw handler runs, since frames do not nest. The
    // caller must be ready for null and go without drawing.
    if (!Known(window) || sDirectFrame || sDrawing || area.bottom <= area.top || area.right <= area.left) return nullptr;
    if (!gtk_widget_get_realized(window->content)) return nullptr;
    GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(window->content));
    if (!bin || !gdk_window_is_viewable(bin)) return nullptr;
    // Only the area is repainted: the frame starts it from the background,
    // and the rest of the content stays as it is on screen.
    const cairo_rectangle_int_t r{area.left, area.top, area.right - area.left, area.bottom - area.top};
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    sDirectFrame = gdk_window_begin_draw_frame(bin, region);
    cairo_region_destroy(region);
    if (!sDirectFrame) return nullptr;
    sDirectWindow = bin;
    // The context belongs to the frame: the caller hands it to QDEndCGContext and does not destroy
    // it.
    return gdk_drawing_context_get_cairo_context(sDirectFrame);
}

void QDEndCGContext(WindowRef, CGContextRef context) {
    if (!sDirectFrame || !context) return;
    gdk_window_end_draw_frame(sDirectWindow, sDirectFrame);
    // Sends the result to the display now, without waiting for the main loop's next turn.
    gdk_display_flush(gdk_window_get_display(sDirectWindow));
    sDirectFrame = nullptr;
    sDirectWindow = nullptr;
}

bool RenderWindowContentToPNG(WindowRef window, const std::string& path, std::vector<uint32_t>* pixels, int* width) {
    if (!Known(window)) return false;
    // Lets pending layouts and events finish first, so that the picture shows the content's
    // settled size.
    FlushWindowSystem();
    GtkAllocation a;
    gtk_widget_get_allocation(window->content, &a);
    if (a.width <= 1 || a.height <= 1) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.width, a.height);
    cairo_t* cr = cairo_create(surface);
    // Runs the same draw path as the screen, OnDraw first and the controls on top, but into the
    // image.
    gtk_widget_draw(window->content, cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (pixels) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Cairo may pad its rows, so they are copied one at a time. The result has no padding: the
        // pixel at x, y is element y * width + x.
        pixels->resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y)
            std::memcpy(pixels->data() + size_t(y) * size_t(a.width), data + size_t(y) * size_t(stride),
                        size_t(a.width) * 4);
        if (width) *width = a.width;
    }
    cairo_surface_destroy(surface);
    return ok;
}

// ---------------------------------------------------------------------------
// Simulated input takes the same roads as GTK's.

void SimulateUserEvent(const EventRecord& record) {
    Window* w = Known(record.window) ? record.window : nullptr;
    const bool mouse = record.what == mouseDown || record.what == mouseUp;
    const bool key = record.what == keyDown || record.what == autoKey;
    // Other kinds of record have no GTK path to follow and go straight to the queue.
    if (!key && !mouse) {
        PostEventRecord(record);
        return;
    }
    // A record without a valid window is meant for the one in front. With no window visible, it is
    // posted as it stands.
    if (!w) w = FrontVisible();
    if (!w) {
        gui::NoteUserInput(record.modifiers, record.what == mouseDown);
        PostEventRecord(record);
        return;
    }
    // Stands for a whole click in the close box, which on screen belongs to the window manager, so
    // it takes the same path as a delete request.
    if (mouse && record.windowPart == inGoAway) {
        gui::NoteUserInput(record.modifiers, false);
        SendClose(w);
        return;
    }
    Event e;
    e.window = w;
    e.modifiers = record.modifiers;
    e.when = record.when ? record.when : TickCount();
    if (mouse) {
        e.eventClass = kEventClassMouse;
        e.kind = record.what == mouseDown ? kEventMouseDown : kEventMouseUp;
        e.where = record.where;
        // The record's point is in the window's own coordinates, whereas handlers expect global
        // ones.
        LocalToGlobal(w, e.where);
        e.button = (record.modifiers & controlKey) ? kEventMouseButtonSecondary : kEventMouseButtonPrimary;
        RouteMouse(w, e);
    } else {
        e.eventClass = kEventClassKeyboard;
        e.kind = record.what == autoKey ? kEventRawKeyRepeat : kEventRawKeyDown;
        // The character is in the low byte of the message and the key code in the next: 0x2461
        // gives character 0x61 and key code 0x24.
        e.charCode = record.message & 0xFF;
        e.keyCode = (record.message >> 8) & 0xFF;
        RouteKey(w, e);
    }
}

void SimulateWheel(WindowRef window, Point local, WheelMotion motion, double smoothDY, uint16_t modifiers) {
    if (!Known(window)) return;
    LocalToGlobal(window, local);
    GdkEventScroll s{};
    s.type = GDK_SCROLL;
    static const GdkScrollDirection directions[] = {GDK_SCROLL_UP, GDK_SCROLL_DOWN, GDK_SCROLL_LEFT, GDK_SCROLL_RIGHT,
                                                    GDK_SCROLL_SMOOTH};
    // Indexed by the motion's value, so the table must keep the order of WheelMotion.
    s.direction = directions[motion];
    // Read for smooth motion alone; the four fixed directions count one unit each.
    s.delta_y = smoothDY;
    s.x_root = local.h;
    s.y_root = local.v;
    s.state = (modifiers & shiftKey) ? GDK_SHIFT_MASK : 0;
    OnScroll(window->content, &s, window);
}

void SimulateMouseMoved(WindowRef window, Point local) {
    SimulateMouseDragged(window, local, false);
}

void SimulateMouseDragged(WindowRef window, Point local, bool buttonHeld, uint16_t modifiers) {
    if (!Known(window)) return;
    LocalToGlobal(window, local);
    GdkEventMotion m{};
    m.type = GDK_MOTION_NOTIFY;
    m.x_root = local.h;
    m.y_root = local.v;
    // The button bit is what makes OnMotion report a drag instead of a move.
    m.state = (buttonHeld ? GDK_BUTTON1_MASK : 0) | ((modifiers & shiftKey) ? GDK_SHIFT_MASK : 0);
    OnMotion(window->content, &m, window);
}

// Reaches the handlers only while a press is open, for example after a simulated mouseDown.
void SimulateGrabBroken(WindowRef window) {
    if (!Known(window)) return;
    GdkEventGrabBroken g{};
    g.type = GDK_GRAB_BROKEN;
    OnGrabBroken(window->content, &g, window);
}

void GetMouse(WindowRef window, Point& local) {
    // The place of the last button or motion event, real or simulated; the pointer itself is not
    // asked. With an unknown window the result stays global.
    local = sLastPointer;
    if (Known(window)) GlobalToLocal(window, local);
}

void SimulateKey(WindowRef window, uint32_t keyval, uint16_t modifiers) {
    if (!Known(window)) return;
    guint state = 0;
    // The command key stands for Control and the option key for Alt, which GDK calls MOD1.
    if (modifiers & cmdKey) state |= GDK_CONTROL_MASK;
    if (modifiers & optionKey) state |= GDK_MOD1_MASK;
    if (modifiers & shiftKey) state |= GDK_SHIFT_MASK;
    gui::SendKeyToWidget(window->top, keyval, GdkModifierType(state));
}

}  // namespace tb

namespace tb {

// A modal window takes all the application's input: clicks and keys meant
// for its other windows go nowhere while it is up.
void SetWindowModality(WindowRef window, bool modal) {
    // An unknown window gives a null widget and nothing happens.
    if (GtkWidget* top = gui::ToplevelWidget(window)) gtk_window_set_modal(GTK_WINDOW(top), modal);
}

}  // namespace tb
