// Drags on GTK 3: windows as drop targets, the drag a press starts, the
// private rows target, the direct save of X11 file managers, and other
// applications' text/uri-list.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/DragInternal.h"
#include "Toolbox/GuiInternal.h"
#include "Toolbox/Volumes.h"
#include "Toolbox/Windows.h"

namespace tb {

namespace {

// These handlers run both ends of GTK drag and drop for the windows. As a drop target, a window
// gets motion, leave and drop signals; each finds its drag record through DragOf and passes
// messages on to the functions in drag, and the drop itself completes only when the requested data
// arrives. As a source, TrackDrag spins the main loop until the end signal, while the source
// handlers serve the payload and record the outcome. Both ends share the file's static state, so
// everything here relies on running on the GTK main thread with one outgoing and one incoming drag
// at a time.
constexpr const char* kRowsTarget = "application/x-quorvane-rows";
constexpr const char* kURIListTarget = "text/uri-list";
constexpr const char* kDirectSaveTarget = "XdndDirectSave0";
// GTK hands these numbers back as `info` to the data handlers, which branch on them instead of
// comparing target names again.
enum : guint { kInfoRows = 1, kInfoURIs = 2, kInfoDirectSave = 3 };
constexpr guint kRepeatMilliseconds = 100;

// The drag the program is tracking (TrackDrag), and what GTK tells of it.
struct Outgoing {
    DragRef drag = nullptr;
    GdkDragContext* context = nullptr;
    bool ended = false;
    // GTK emits the failure signal before the end signal, so this is already settled when
    // TrackDrag leaves its loop.
    bool failed = false;
    // Set once the file manager's URI was accepted. TrackDrag then returns noErr even if GTK also
    // reported the drag as failed.
    bool directSaveAnswered = false;
};
// Points at a local variable of TrackDrag, so it is valid only while that call runs and is cleared
// before it returns. Non-null also means that a drag is under way, which bars a second one.
Outgoing* sOutgoing = nullptr;

// Another application's drag over one of our windows: known by its context.
GdkDragContext* sIncomingContext = nullptr;
DragRef sIncoming = nullptr;

// A leave GTK reported that is not passed on yet (see OnDragLeave).
bool sLeavePending = false;
// Keeps its value after the leave is settled; it means something only while sLeavePending is true.
WindowRef sLeaveWindow = nullptr;

// The repeat of the in-window message while the pointer rests.
guint sRepeatSource = 0;
WindowRef sRepeatWindow = nullptr;
// The last motion's position in global coordinates, replayed unchanged by each repeat.
Point sRepeatGlobal;
DragRef sRepeatDrag = nullptr;

// Removes the timer and forgets its window and drag together, so no later tick can reach a record
// or window that is going away. Harmless when no timer runs.
void StopRepeat() {
    if (sRepeatSource) g_source_remove(sRepeatSource);
    sRepeatSource = 0;
    sRepeatWindow = nullptr;
    sRepeatDrag = nullptr;
}

// Ends itself once the pointer no longer hovers over the window the timer was set for, or that
// window is gone. Returning G_SOURCE_REMOVE makes GLib drop the source, so the id is only zeroed
// here; passing it to g_source_remove as well would name a source that no longer exists.
gboolean Repeat(gpointer) {
    if (!sRepeatDrag || !sRepeatWindow || drag::HoverWindow() != sRepeatWindow || !IsValidWindowPtr(sRepeatWindow)) {
        sRepeatSource = 0;
        sRepeatWindow = nullptr;
        return G_SOURCE_REMOVE;
    }
    // Sends the same position again, so a handler that scrolls at the window's edge keeps
    // scrolling while the pointer is still.
    drag::TrackOver(sRepeatDrag, sRepeatWindow, sRepeatGlobal);
    return G_SOURCE_CONTINUE;
}

// Ends the record and the context reference together, since DragOf matches one by the other. The
// pointers are tested again after DisposeDrag because ReleasePlatform clears both of them when it
// is given this drag.
void DropIncoming() {
    if (sIncoming) DisposeDrag(sIncoming);
    sIncoming = nullptr;
    if (sIncomingContext) g_object_unref(sIncomingContext);
    sIncomingContext = nullptr;
}

bool Offers(GdkDragContext* context, const char* target) {
    const GdkAtom atom = gdk_atom_intern_static_string(target);
    // GDK interns each target name to one atom, so comparing atoms is comparing names.
    for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next)
        if (GDK_POINTER_TO_ATOM(l->data) == atom) return true;
    return false;
}

// The drag a context stands for: ours while we track one, else another
// application's (a new pending record per context).
DragRef DragOf(GdkDragContext* context) {
    // GTK knows a source widget only for drags begun in this program. Such a drag counts only if
    // TrackDrag started it and it carries the rows target; another widget's own drag, of selected
    // text for example, yields null and is refused.
    if (gtk_drag_get_source_widget(context)) {
        if (sOutgoing && Offers(context, kRowsTarget)) return sOutgoing->drag;
        return nullptr;
    }
    if (!Offers(context, kURIListTarget)) return nullptr;
    // A different context means a new drag, so the previous drag's record is dropped first.
    // Repeated motions with the same context keep getting the same record.
    if (context != sIncomingContext) {
        DropIncoming();
        if (NewDrag(&sIncoming) != noErr) return nullptr;
        // The reference keeps the context alive while its address identifies the drag. Without it,
        // a freed context's address could be reused and a new drag mistaken for the old one.
        sIncomingContext = GDK_DRAG_CONTEXT(g_object_ref(context));
        // The items are unknown until the drop delivers the list; until then receivers can judge
        // the drag only by what it offers.
        sIncoming->pending = true;
        sIncoming->offersURIs = true;
    }
    return sIncoming;
}

// Asks the drag's own device for the keys held at this moment, since the drag signals carry no
// modifier state. Without a device the mask stays empty and no keys are reported.
uint16_t PointerModifiers(GdkDragContext* context) {
    GdkDevice* device = gdk_drag_context_get_device(context);
    GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
    GdkModifierType mask = GdkModifierType(0);
    if (device) gdk_window_get_device_position(root, device, nullptr, nullptr, &mask);
    return gui::ModifiersFromGdk(mask);
}

Point GlobalOf(WindowRef window, gint x, gint y) {
    // Point holds the vertical coordinate first, so GTK's x and y go in swapped. They are local to
    // the content widget until LocalToGlobal changes them in place.
    Point p{int16_t(y), int16_t(x)};
    LocalToGlobal(window, p);
    return p;
}

gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* window = static_cast<WindowRef>(data);
    DragRef drag = DragOf(context);
    if (!drag) {
        // Action 0 tells the source that nothing can be dropped here, and FALSE tells GTK that
        // this widget is no drop site for the drag.
        gdk_drag_status(context, GdkDragAction(0), time);
        return FALSE;
    }
    if (window == sLeaveWindow) sLeavePending = false;  // back before the leave was passed on
    drag->modifiers = PointerModifiers(context);
    const Point global = GlobalOf(window, x, y);
    // The keys are stored before this call, so a tracking handler that asks for the modifiers sees
    // those of this motion.
    drag::TrackOver(drag, window, global);
    GdkDragAction action = gdk_drag_context_get_suggested_action(context);
    // A source that suggests something other than copy or move, such as a link, is answered with
    // copy. The answer does not depend on the tracking handler; whether the drop is taken is
    // decided only by the result at the drop.
    if (!(action & (GDK_ACTION_COPY | GDK_ACTION_MOVE))) action = GDK_ACTION_COPY;
    gdk_drag_status(context, action, time);
    // Motion comes only when the pointer moves: the in-window message repeats
    // meanwhile, so the window can scroll while the pointer rests.
    sRepeatWindow = window;
    sRepeatGlobal = global;
    sRepeatDrag = drag;
    // Later motions only update the window, position and drag above. The running timer is not
    // restarted, so steady movement does not put off the next tick.
    if (!sRepeatSource) sRepeatSource = g_timeout_add(kRepeatMilliseconds, Repeat, nullptr);
    return TRUE;
}

// GTK sends leave before a drop as well: the leave waits for the main loop,
// and a drop in between takes it over.
gboolean LeaveLater(gpointer) {
    // The leave is passed on only if no motion or drop has cancelled it and the hover is still on
    // the window that was left. If the pointer has already reached another of our windows, the
    // hover is no longer this window's to end.
    if (sLeavePending && drag::HoverWindow() == sLeaveWindow) {
        sLeavePending = false;
        StopRepeat();
        if (DragRef d = sOutgoing ? sOutgoing->drag : sIncoming) drag::LeaveHover(d);
    }
    sLeavePending = false;
    return G_SOURCE_REMOVE;
}

void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    sLeavePending = true;
    sLeaveWindow = static_cast<WindowRef>(data);
    g_idle_add(LeaveLater, nullptr);
}

// What was true at the moment of the drop. The data arrives in a later signal, by which time the
// pointer may have moved and the keys may have been released.
struct DropState {
    WindowRef window = nullptr;
    Point global;
    uint16_t modifiers = 0;
};
DropState sDrop;

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* window = static_cast<WindowRef>(data);
    // Takes over the leave that GTK sent just before the drop. Otherwise LeaveLater could end the
    // hover before the receive handler gets its turn.
    sLeavePending = false;
    StopRepeat();
    sDrop = {window, GlobalOf(window, x, y), PointerModifiers(context)};
    // A drag from our own windows is asked for its rows, any other for its URI list.
    const char* target = gtk_drag_get_source_widget(context) ? kRowsTarget : kURIListTarget;
    if (!Offers(context, target) || !DragOf(context)) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        // TRUE also after a refusal: the drag has been finished here, and GTK must not look for
        // another handler.
        return TRUE;
    }
    // Only requests the data. OnDragDataReceived completes the drop and must call gtk_drag_finish,
    // since the source waits for that answer.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(target), time);
    return TRUE;
}

void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint info,
                        guint time, gpointer data) {
    auto* window = static_cast<WindowRef>(data);
    const guchar* bytes = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    // The selection may come back empty or with a length of -1 when the source could not supply
    // it; both give an empty string.
    const std::string text = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), size_t(length))
                                                 : std::string();
    OSErr result = dragNotAcceptedErr;
    const Point global = sDrop.window == window ? sDrop.global : Point{};
    if (info == kInfoRows) {
        result = drag::DropRowsPayload(text, window, global, sDrop.modifiers);
    } else if (info == kInfoURIs && context == sIncomingContext && sIncoming) {
        sIncoming->upModifiers = sIncoming->modifiers = sDrop.modifiers;
        sIncoming->action = (sDrop.modifiers & cmdKey) ? kDragActionCopy : kDragActionMove;
        // The items must exist before DropOn, because the receive handler reads them from the
        // record.
        drag::ApplyItemsFromURIList(sIncoming, text);
        result = drag::DropOn(sIncoming, window, global);
    }
    // A hover that outlasts the drop gets its leave now, so that the next drag begins with an
    // enter message.
    if (drag::HoverWindow()) {
        if (sOutgoing && sOutgoing->drag) drag::LeaveHover(sOutgoing->drag);
        else if (sIncoming) drag::LeaveHover(sIncoming);
    }
    // The delete argument is FALSE even for a move, so GTK never asks the source to remove
    // anything; moving is the program's own work.
    gtk_drag_finish(context, result == noErr, FALSE, time);
    // Disposing comes last because the receive handler and the leave message above still use the
    // record.
    if (context == sIncomingContext) DropIncoming();
}

GtkTargetList* DestinationTargets() {
    // The flags keep the two kinds apart: rows are accepted only from this program, URI lists only
    // from others.
    static const GtkTargetEntry entries[] = {
        {const_cast<gchar*>(kRowsTarget), GTK_TARGET_SAME_APP, kInfoRows},
        {const_cast<gchar*>(kURIListTarget), GTK_TARGET_OTHER_APP, kInfoURIs},
    };
    return gtk_target_list_new(entries, G_N_ELEMENTS(entries));
}

// ---- The drag a press starts ----

#ifdef GDK_WINDOWING_X11
bool OnX11() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }
#else
bool OnX11() { return false; }
#endif

// In a direct save the source puts the proposed file name on its own window as a property. The
// file manager reads it and replaces it with the full URI of the place it chose.
void SetDirectSaveProperty(GdkDragContext* context, const std::string& name) {
    GdkWindow* source = gdk_drag_context_get_source_window(context);
    if (!source) return;
    gdk_property_change(source, gdk_atom_intern_static_string(kDirectSaveTarget),
                        gdk_atom_intern_static_string("text/plain"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(name.data()), gint(name.size()));
}

std::string ReadDirectSaveProperty(GdkDragContext* context) {
    GdkWindow* source = gdk_drag_context_get_source_window(context);
    if (!source) return {};
    GdkAtom type;
    gint format = 0, length = 0;
    guchar* bytes = nullptr;
    std::string out;
    // The property is read without being deleted; OnSourceEnd removes it when the drag is over.
    // Anything but non-empty 8-bit data gives an empty string.
    if (gdk_property_get(source, gdk_atom_intern_static_string(kDirectSaveTarget), GDK_NONE, 0, 4096, FALSE, &type,
                         &format, &length, &bytes) &&
        bytes && format == 8 && length > 0)
        out.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    g_free(bytes);
    return out;
}

void OnSourceDataGet(GtkWidget*, GdkDragContext* context, GtkSelectionData* selection, guint info, guint,
                     gpointer) {
    // The signal is connected to the content widget only for the length of TrackDrag, and without
    // a tracked drag there is nothing to supply.
    if (!sOutgoing || !sOutgoing->drag) return;
    if (info == kInfoRows) {
        const std::string payload = drag::RowsPayload(sOutgoing->drag);
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               reinterpret_cast<const guchar*>(payload.data()), gint(payload.size()));
    } else if (info == kInfoDirectSave) {
        // The file manager wrote where it wants the item; the program copies
        // there itself once the drag is over, so nothing is made now.
        const bool ok = drag::AcceptDirectSaveURI(sOutgoing->drag, ReadDirectSaveProperty(context));
        sOutgoing->directSaveAnswered = ok;
        // The one-byte replies of the direct save protocol: S for success, E for an error.
        const guchar answer = ok ? 'S' : 'E';
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, &answer, 1);
    }
}

void OnSourceEnd(GtkWidget*, GdkDragContext* context, gpointer) {
    if (!sOutgoing) return;
    if (OnX11()) {
        if (GdkWindow* source = gdk_drag_context_get_source_window(context))
            gdk_property_delete(source, gdk_atom_intern_static_string(kDirectSaveTarget));
    }
    // Lets the loop in TrackDrag finish. GTK emits this signal after failed drags as well, so the
    // loop ends in either case.
    sOutgoing->ended = true;
}

gboolean OnSourceFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
    if (sOutgoing) sOutgoing->failed = true;
    return TRUE;  // no animation back: the rows never left their window
}

}  // namespace

namespace drag {

std::vector<std::string> MountedVolumeRoots() {
    std::vector<std::string> roots;
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    // Volume indices start at 1, and the first error marks the end of the list. Volumes without a
    // valid root are skipped without ending the search.
    for (int n = 1; FSGetVolumeInfoByIndex(n, volume, info) == noErr; ++n)
        if (info.root.IsValid()) roots.push_back(info.root.path);
    return roots;
}

// Frees what a record holds on the GTK side and clears every static pointer to it here, so that
// neither a timer tick nor a later motion uses a record that is gone. The image is owned by the
// record.
void ReleasePlatform(DragRef drag) {
    if (drag->image) cairo_surface_destroy(static_cast<cairo_surface_t*>(drag->image));
    drag->image = nullptr;
    if (sRepeatDrag == drag) StopRepeat();
    if (sIncoming == drag) {
        sIncoming = nullptr;
        if (sIncomingContext) g_object_unref(sIncomingContext);
        sIncomingContext = nullptr;
    }
}

void MakeWindowDropTarget(WindowRef window) {
    GtkWidget* widget = gui::ContentWidget(window);
    if (!widget) return;
    GtkTargetList* targets = DestinationTargets();
    // With no default behaviour requested, GTK neither answers motions nor fetches data nor
    // finishes drops by itself; the four handlers below do all of it.
    gtk_drag_dest_set(widget, GtkDestDefaults(0), nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_dest_set_target_list(widget, targets);
    // The widget holds its own reference to the list, so the one from DestinationTargets is given
    // back.
    gtk_target_list_unref(targets);
    // Connected with the window as data: disposing of the window disconnects them.
    g_signal_connect(widget, "drag-motion", G_CALLBACK(OnDragMotion), window);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(OnDragLeave), window);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(OnDragDrop), window);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(OnDragDataReceived), window);
}

void EndWindowDropTarget(WindowRef window) {
    GtkWidget* widget = gui::ContentWidget(window);
    // Done before the widget test, so the timer stops even when the window has no content widget
    // any more.
    if (sRepeatWindow == window) StopRepeat();
    if (!widget) return;
    gtk_drag_dest_unset(widget);
    // Handlers are matched by function and data together, so the window passed here must be the
    // one they were connected with.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnDragMotion), window);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnDragLeave), window);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnDragDrop), window);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnDragDataReceived), window);
}

std::string URIScheme(const std::string& uri) {
    gchar* scheme = g_uri_parse_scheme(uri.c_str());
    std::string out = scheme ? scheme : "";
    g_free(scheme);
    for (char& c : out) c = char(g_ascii_tolower(c));
    return out;
}

std::string LocalPathOfFileURI(const std::string& uri) {
    if (URIScheme(uri) != "file") return {};
    gchar* hostname = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &hostname, nullptr);
    // Another machine's path names nothing here.
    const bool local = !hostname || !*hostname || g_strcmp0(hostname, "localhost") == 0 ||
                       g_strcmp0(hostname, g_get_host_name()) == 0;
    std::string out = path && local ? path : "";
    g_free(hostname);
    g_free(path);
    return out;
}

bool IsFolderPath(const std::string& path) {
    struct stat st;
    // Uses stat, which follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace drag

std::vector<FSRef> DragPathsFromURIList(const std::string& uriList) {
    std::vector<FSRef> out;
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    for (gchar** u = uris; u && *u; ++u) {
        const std::string path = drag::LocalPathOfFileURI(*u);
        struct stat st;
        FSRef ref;
        // Uses lstat, so a symbolic link counts as existing even when its target is missing. URIs
        // that yield no local path are left out, and the rest keep their order.
        if (!path.empty() && lstat(path.c_str(), &st) == 0 && FSPathMakeRef(path, ref) == noErr) out.push_back(ref);
    }
    g_strfreev(uris);
    return out;
}

OSErr SetDragImageFromContext(DragRef drag, CGContextRef image, Point offset) {
    if (GetDragSerial(drag) == 0) return badDragRefErr;
    if (!image) return paramErr;
    cairo_surface_t* source = cairo_get_target(image);
    cairo_surface_flush(source);
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    if (w <= 0 || h <= 0) return paramErr;
    // Only what was drawn travels: without a compositor the window showing
    // the image is opaque, so transparent margins would cover the screen.
    int left = w, top = h, right = -1, bottom = -1;
    if (cairo_image_surface_get_format(source) == CAIRO_FORMAT_ARGB32) {
        const unsigned char* pixels = cairo_image_surface_get_data(source);
        const int stride = cairo_image_surface_get_stride(source);
        for (int y = 0; pixels && y < h; ++y) {
            // Rows are stride bytes apart, which may be more than the width times four.
            const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
            for (int x = 0; x < w; ++x) {
                // In ARGB32 the alpha is the top byte of each native 32-bit word, so a zero there
                // is a fully transparent pixel.
                if ((row[x] >> 24) == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    } else {
        // Other formats are not scanned for alpha and are copied whole.
        left = top = 0, right = w - 1, bottom = h - 1;
    }
    if (right < 0) left = top = 0, right = bottom = 0;  // nothing drawn: a one-pixel image
    const int cw = right - left + 1, ch = bottom - top + 1;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return memFullErr;
    }
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, source, -left, -top);
    cairo_paint_with_alpha(c, 0.7);  // the drag's standard translucency
    cairo_destroy(c);
    // GTK puts the pointer at the surface's device offset, negated.
    cairo_surface_set_device_offset(copy, offset.h + left, offset.v + top);
    // Frees the image from an earlier call before the new one is stored. It comes after the error
    // returns, so a failed call keeps the old image.
    drag::ReleasePlatform(drag);
    drag->image = copy;
    drag->imageOffset = Point{int16_t(offset.v + top), int16_t(offset.h + left)};
    return noErr;
}

OSErr TrackDrag(DragRef drag, const EventRecord& event) {
    if (GetDragSerial(drag) == 0) return badDragRefErr;
    // The record is filled in before the script is consulted, so a scripted drag starts from the
    // same state as a real one.
    drag->sourceWindow = event.window;
    drag->downModifiers = drag->modifiers = event.modifiers;
    drag->attributes = kDragInsideSenderApplication | kDragInsideSenderWindow;
    drag->mouse = event.where;
    if (const DragTestScript* script = drag::TestScript()) return drag::TrackScripted(drag, *script);

    GtkWidget* widget = gui::ContentWidget(event.window);
    // The loop below keeps dispatching events, so another press could lead back here; a second
    // drag is refused while one is tracked.
    if (!widget || !gui::EnsureGtk() || sOutgoing) return paramErr;
    static const GtkTargetEntry entries[] = {
        {const_cast<gchar*>(kRowsTarget), GTK_TARGET_SAME_APP, kInfoRows},
        {const_cast<gchar*>(kDirectSaveTarget), GTK_TARGET_OTHER_APP, kInfoDirectSave},
    };
    // Wayland has no direct save: there the rows go only to our own windows.
    GtkTargetList* targets = gtk_target_list_new(entries, OnX11() ? 2 : 1);
    Outgoing outgoing;
    outgoing.drag = drag;
    sOutgoing = &outgoing;
    const gulong get = g_signal_connect(widget, "drag-data-get", G_CALLBACK(OnSourceDataGet), nullptr);
    const gulong end = g_signal_connect(widget, "drag-end", G_CALLBACK(OnSourceEnd), nullptr);
    const gulong failed = g_signal_connect(widget, "drag-failed", G_CALLBACK(OnSourceFailed), nullptr);
    Point local = event.where;
    // GTK expects the starting point relative to the widget, so a copy is converted and the event
    // keeps its global position.
    GlobalToLocal(event.window, local);
    GdkEvent* current = gtk_get_current_event();
    GdkDragContext* context = gtk_drag_begin_with_coordinates(
        widget, targets, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE), 1, current, local.h, local.v);
    if (current) gdk_event_free(current);
    gtk_target_list_unref(targets);
    if (context) {
        outgoing.context = context;
        if (drag->image) gtk_drag_set_icon_surface(context, static_cast<cairo_surface_t*>(drag->image));
        // The property goes on the context's source window, so it can be set only once the drag
        // has begun. It must be there before a file manager asks for it.
        if (OnX11()) SetDirectSaveProperty(context, drag->directSaveName.empty() ? "Untitled" : drag->directSaveName);
    }
    // Held so that the handlers can be taken off even if the window closed meanwhile.
    g_object_ref(widget);
    while (context && !outgoing.ended) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(widget, get);
    g_signal_handler_disconnect(widget, end);
    g_signal_handler_disconnect(widget, failed);
    g_object_unref(widget);
    StopRepeat();
    // Cleared before the local record goes out of scope; an idle LeaveLater that runs afterwards
    // then finds no outgoing drag.
    sOutgoing = nullptr;
    // GTK kept the release for itself: the button is up again.
    gui::NoteUserInput(GetCurrentKeyModifiers() & uint16_t(~btnState), false);
    // A drag given up over one of our windows may still hover there; its leave is sent while the
    // record is known to be valid.
    if (drag::HoverWindow()) drag::LeaveHover(drag);
    if (!context) return paramErr;
    return outgoing.failed && !outgoing.directSaveAnswered ? OSErr{userCanceledErr} : OSErr{noErr};
}

}  // namespace tb
