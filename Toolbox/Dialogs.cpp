// Numbered dialogs from GtkBuilder files, their items and item hits, and the
// progress window. Toggle buttons are set back after GTK's own toggle so that
// only the caller changes values; keys are held for the caller's key rules.
#include "Toolbox/Dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Toolbox/Bundle.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/ModalSupport.h"

namespace tb {

// Wraps GTK windows as dialogs whose items are addressed by number from 1, and queues what the
// user does for a caller that polls. GTK signals reach the handlers below, which append item
// numbers to hits and copied key events to keys; the caller runs DialogServeEvents, then drains
// DialogNextHit and DialogNextKey. A key the caller does not use itself goes back to GTK through
// DialogTypeKey. Setters raise settingDepth so that their own changes do not come back as hits.
// The progress window is separate: one static state, polled for a stop request.
struct Dialog {
    GtkBuilder* builder = nullptr;
    GtkWidget* window = nullptr;
    // The container that holds item 1, taken as the origin of dialog coordinates. It stays null
    // when the layout has no items, and the functions that place, append or hit-test items give up
    // in that case.
    GtkWidget* fixed = nullptr;
    // This vector and values, hilites and userItems run in parallel, one entry per item. Whatever
    // adds or removes an item must change the four together, as AppendFromBuilder and ShortenDITL
    // do, because ValidItem checks a number against this one alone.
    std::vector<GtkWidget*> items;   // index 0 unused
    std::vector<int16_t> values;     // check box and radio values as the caller set them
    std::vector<int16_t> hilites;
    // Item numbers in the order they were hit. An item may stand here more than once, and the
    // caller takes them one by one from the front.
    std::deque<int16_t> hits;
    // Owned copies of key events: presses, and releases that arrived while something was still
    // waiting here. An event leaves either into lastKey or, for a release, to GTK.
    std::deque<GdkEvent*> keys;
    // The press most recently given out by DialogNextKey, owned here so that DialogTypeKey can
    // still pass it to GTK. It lives until the next key is taken or the dialog is disposed of.
    GdkEvent* lastKey = nullptr;
    // A counter rather than a flag, so that a setter running inside another does not reopen the
    // hit queue when it ends first.
    int settingDepth = 0;            // >0 while this code changes a widget
    bool popupChanged = false;       // a popup's entry changed since its menu opened
    struct UserItem {
        UserItemProc proc = nullptr;
        void* refCon = nullptr;
    };
    std::vector<UserItem> userItems;
};

namespace {

// The null test comes first, so callers can pass a null dialog. Number 0 is refused because slot 0
// holds no widget: with items 1 to 3 the vector has 4 entries and 1, 2 and 3 pass.
bool ValidItem(DialogRef d, int16_t item) { return d && item >= 1 && size_t(item) < d->items.size(); }

// The data pointer given to an item's signal handlers. It holds the number rather than the widget,
// so an item's number must not change while it exists; items are therefore added and removed only
// at the end of the list.
struct ItemRef {
    DialogRef dialog;
    int16_t item;
};

// Drops the hit while a setter is at work, since GTK emits the same signals for changes made by
// code as for those made by the user.
void QueueHit(DialogRef d, int16_t item) {
    if (d->settingDepth == 0) d->hits.push_back(item);
}

// GTK has already flipped the button when this runs. With a stored value of 0, a click makes it
// active, this sets it inactive again and queues the hit; the caller then sets 1 through
// SetDialogItemValue if it agrees. Without the early return, setting the button back would emit
// the signal again and lead straight back here.
void OnToggled(GtkToggleButton* button, gpointer data) {
    auto* ref = static_cast<ItemRef*>(data);
    DialogRef d = ref->dialog;
    if (d->settingDepth) return;
    // The caller decides the new value: put back the one it set.
    ++d->settingDepth;
    gtk_toggle_button_set_active(button, d->values[size_t(ref->item)] != 0);
    --d->settingDepth;
    QueueHit(d, ref->item);
}

void OnClicked(GtkButton*, gpointer data) {
    auto* ref = static_cast<ItemRef*>(data);
    QueueHit(ref->dialog, ref->item);
}

// Shared by popups, entries and text buffers. The first argument is ignored because for a text
// buffer it is not a widget at all; the item is known only from the data pointer.
void OnChanged(GtkWidget*, gpointer data) {
    auto* ref = static_cast<ItemRef*>(data);
    if (ref->dialog->settingDepth == 0) ref->dialog->popupChanged = true;
    QueueHit(ref->dialog, ref->item);
}

// Clears the mark as the menu opens, so that what OnPopupMenuActivate later finds tells about this
// opening and not an earlier one. The notification also comes when the menu closes, and then the
// mark must stand.
void OnPopupShown(GObject* combo, GParamSpec*, gpointer data) {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    if (shown) static_cast<ItemRef*>(data)->dialog->popupChanged = false;
}

// An entry chosen in a popup's menu: choosing the one shown changes nothing
// in GTK, yet it is a hit, as it is on the desktop's own popups.
void OnPopupMenuActivate(GtkWidget*, const gchar*, gpointer data) {
    // Choosing another entry has gone through OnChanged, which set popupChanged and queued the
    // hit, so a second one here would count the choice twice. With entry 2 shown, choosing 3 gives
    // one hit from OnChanged, and choosing 2 again gives one hit from here.
    auto* ref = static_cast<ItemRef*>(data);
    if (!ref->dialog->popupChanged) QueueHit(ref->dialog, ref->item);
    ref->dialog->popupChanged = false;
}

// An entry "-" of a popup is drawn as a separator line.
gboolean IsSeparatorEntry(GtkTreeModel* model, GtkTreeIter* iter, gpointer) {
    // The model hands out a newly allocated copy of the string, or null for a row without text, so
    // the null test guards the comparison and the copy is freed afterwards.
    gchar* text = nullptr;
    gtk_tree_model_get(model, iter, 0, &text, -1);
    const bool separator = text && std::strcmp(text, "-") == 0;
    g_free(text);
    return separator;
}

// The menu is a private widget of the combo box, reached through its accessible object. Where
// there is none, or its type has no such signal, the popup still works but choosing the entry
// already shown gives no hit.
void WatchPopupMenu(GtkWidget* combo, ItemRef* ref) {
    if (GTK_IS_COMBO_BOX_TEXT(combo))
        gtk_combo_box_set_row_separator_func(GTK_COMBO_BOX(combo), IsSeparatorEntry, nullptr, nullptr);
    g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(OnPopupShown), ref);
    AtkObject* accessible = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(combo));
    GtkWidget* menu = accessible ? gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)) : nullptr;
    if (menu && g_signal_lookup("menu-activate", G_OBJECT_TYPE(menu)))
        g_signal_connect(menu, "menu-activate", G_CALLBACK(OnPopupMenuActivate), ref);
}

// The context arrives with its origin at the widget's corner. For an item at left 30, top 12 the
// shift is (-30, -12), so a routine that draws at (30, 12) paints the widget's own corner.
// Returning FALSE lets later draw handlers run, which the little arrows depend on.
gboolean OnDrawUserItem(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* ref = static_cast<ItemRef*>(data);
    DialogRef d = ref->dialog;
    const Dialog::UserItem& u = d->userItems[size_t(ref->item)];
    if (!u.proc) return FALSE;
    Rect r = GetDialogItemRect(d, ref->item);
    // The routine draws in dialog coordinates.
    cairo_save(cr);
    cairo_translate(cr, -r.left, -r.top);
    u.proc(d, ref->item, cr, r, u.refCon);
    cairo_restore(cr);
    (void)widget;
    return FALSE;
}

bool ListTakesKey(DialogRef d, const GdkEventKey* event);

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* d = static_cast<DialogRef>(data);
    // Lists are asked first because their views cannot take the focus and would otherwise get no
    // keys. A key that a list takes is not queued, so the caller learns of it only as a hit on the
    // list.
    if (ListTakesKey(d, event)) return TRUE;
    // GTK frees the event once the handler returns, so the queue needs a copy of its own.
    // Returning TRUE keeps GTK from acting on the key before the caller has decided about it.
    d->keys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return TRUE;
}

// A release waits behind the press it ends, so that GTK sees the two in
// their order (Space ticks a box at its release).
gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* d = static_cast<DialogRef>(data);
    // With nothing queued there is no press for this release to overtake, so GTK handles it at
    // once.
    if (d->keys.empty()) return FALSE;
    d->keys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return TRUE;
}

// The window's own key handling: mnemonics, the focused item, then focus
// keys such as Tab and Space.
void GiveKeyToWindow(DialogRef d, GdkEvent* e) {
    // Calls the handler of the GtkWindow class directly instead of emitting the signal. An
    // emission would run OnKeyPress or OnKeyRelease again and put the key back into the queue.
    // Peeking is enough to get the class, since the dialog's window keeps it loaded.
    auto* windowClass = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_WINDOW));
    if (e->type == GDK_KEY_PRESS) windowClass->key_press_event(d->window, &e->key);
    else windowClass->key_release_event(d->window, &e->key);
}

// Hands on the releases at the head of the held keys.
void GiveHeldReleases(DialogRef d) {
    // Stops at the first press, which is for the caller to see. For a queue of release, release,
    // press, release, the first two go to GTK and the last two stay. Each event is taken out
    // before GTK gets it, so a handler that looks at the queue does not meet it again.
    while (!d->keys.empty() && d->keys.front()->type == GDK_KEY_RELEASE) {
        GdkEvent* e = d->keys.front();
        d->keys.pop_front();
        GiveKeyToWindow(d, e);
        gdk_event_free(e);
    }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // The close box stands for Cancel, item 2.
    auto* d = static_cast<DialogRef>(data);
    // The hit is left out when the dialog has fewer than two items. TRUE keeps GTK from destroying
    // the window, which must live until DisposeDialog because the caller still holds the dialog.
    if (d->items.size() > 2) d->hits.push_back(2);
    return TRUE;
}

void BindList(DialogRef d, int16_t item, GtkWidget* scrolled, GtkTreeView* view);

// A list item in a layout is the scrolled window, with the tree view as its direct child. A view
// wrapped in something else, such as a viewport, is not recognized as a list.
GtkTreeView* ListViewOf(GtkWidget* w) {
    if (!GTK_IS_SCROLLED_WINDOW(w)) return nullptr;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
}

GtkTextBuffer* TextBufferOf(GtkWidget* w) {
    return GTK_IS_TEXT_VIEW(w) ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)) : nullptr;
}

// Connects the widget to the hit queue by its kind. The order of the tests matters: a toggle
// button is also a button in GTK's class tree, so it must be tested first or its value would not
// be put back. The vectors must already have an entry for the item.
void BindItem(DialogRef d, int16_t item, GtkWidget* w) {
    auto* ref = new ItemRef{d, item};
    // The widget owns the reference and deletes it when it is finalized, so the pointer stays good
    // for as long as the widget's signals can arrive.
    g_object_set_data_full(G_OBJECT(w), "qv-item", ref, [](gpointer p) { delete static_cast<ItemRef*>(p); });
    if (GTK_IS_TOGGLE_BUTTON(w)) {
        g_signal_connect(w, "toggled", G_CALLBACK(OnToggled), ref);
        // The state written in the layout becomes the starting value, so a box drawn as ticked is
        // not reset at its first click.
        d->values[size_t(item)] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? 1 : 0;
    } else if (GTK_IS_BUTTON(w)) {
        g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), ref);
    } else if (GTK_IS_COMBO_BOX(w)) {
        g_signal_connect(w, "changed", G_CALLBACK(OnChanged), ref);
        WatchPopupMenu(w, ref);
    } else if (GTK_IS_ENTRY(w)) {
        g_signal_connect(w, "changed", G_CALLBACK(OnChanged), ref);
    } else if (GtkTextBuffer* buffer = TextBufferOf(w)) {
        g_signal_connect(buffer, "changed", G_CALLBACK(OnChanged), ref);
    } else if (GtkTreeView* view = ListViewOf(w)) {
        BindList(d, item, w, view);
    } else if (GTK_IS_DRAWING_AREA(w)) {
        // A user item only draws (group boxes, lines, texts), often over the
        // items it frames: without a window of its own it takes no clicks,
        // which reach the check boxes and buttons beneath it.
        gtk_widget_set_has_window(w, FALSE);
        g_signal_connect(w, "draw", G_CALLBACK(OnDrawUserItem), ref);
    }
}

// Takes over the caller's reference to the builder: it is released here on failure and by
// DisposeDialog after success. The window must be named "dialog" in the layout.
OSErr BuildDialog(GtkBuilder* builder, DialogRef& out) {
    GObject* window = gtk_builder_get_object(builder, "dialog");
    if (!window || !GTK_IS_WINDOW(window)) {
        g_object_unref(builder);
        return paramErr;
    }
    auto* d = new Dialog;
    d->builder = builder;
    d->window = GTK_WIDGET(window);
    d->items.push_back(nullptr);
    // Item numbers must run without a gap. With item1, item2 and item4 in the layout the loop ends
    // at 3, and item4 is shown but has no number and gives no hits.
    for (int n = 1;; ++n) {
        std::string id = "item" + std::to_string(n);
        GObject* o = gtk_builder_get_object(builder, id.c_str());
        if (!o || !GTK_IS_WIDGET(o)) break;
        d->items.push_back(GTK_WIDGET(o));
        if (!d->fixed) d->fixed = gtk_widget_get_parent(GTK_WIDGET(o));
    }
    // The parallel vectors get their full length before an item is bound, because BindItem writes
    // the starting value of a toggle button into its slot.
    d->values.assign(d->items.size(), 0);
    d->hilites.assign(d->items.size(), 0);
    d->userItems.assign(d->items.size(), Dialog::UserItem());
    for (size_t i = 1; i < d->items.size(); ++i) BindItem(d, int16_t(i), d->items[i]);
    gtk_window_set_modal(GTK_WINDOW(d->window), TRUE);
    MakeDialogWindow(d->window);
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    gtk_window_set_position(GTK_WINDOW(d->window), GTK_WIN_POS_CENTER_ON_PARENT);
    g_signal_connect(d->window, "key-press-event", G_CALLBACK(OnKeyPress), d);
    g_signal_connect(d->window, "key-release-event", G_CALLBACK(OnKeyRelease), d);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(OnDelete), d);
    out = d;
    return noErr;
}

// Frees the events still held, including the last one given out, so DialogTypeKey does nothing
// afterwards until another key is taken.
void ClearKeys(DialogRef d) {
    for (GdkEvent* e : d->keys) gdk_event_free(e);
    d->keys.clear();
    if (d->lastKey) gdk_event_free(d->lastKey);
    d->lastKey = nullptr;
}

// A layout file of the bundle, or GtkBuilder text; null when it does not load.
GtkBuilder* LoadLayout(int16_t id) {
    // The layouts lie in the program's resource bundle, which must be registered before a path in
    // it can be looked up.
    RegisterBundleResources();
    std::string path = "/org/quorvane/dialogs/" + std::to_string(id) + ".ui";
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (gtk_builder_add_from_resource(builder, path.c_str(), &error)) return builder;
    // A missing or malformed layout is reported only as null: the message is dropped, and the
    // half-filled builder goes with it.
    g_clear_error(&error);
    g_object_unref(builder);
    return nullptr;
}

GtkBuilder* LoadLayoutText(const std::string& xml) {
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (gtk_builder_add_from_string(builder, xml.c_str(), gssize(xml.size()), &error)) return builder;
    g_clear_error(&error);
    g_object_unref(builder);
    return nullptr;
}

}  // namespace

GtkBuilder* LoadDialogLayout(int16_t dialogID) { return LoadLayout(dialogID); }

OSErr NewDialogFromResource(int16_t dialogID, DialogRef& out) {
    out = nullptr;
    if (!HaveDisplay()) return paramErr;
    GtkBuilder* builder = LoadLayout(dialogID);
    return builder ? BuildDialog(builder, out) : OSErr(paramErr);
}

OSErr NewDialogFromBuilderText(const std::string& xml, DialogRef& out) {
    out = nullptr;
    if (!HaveDisplay()) return paramErr;
    GtkBuilder* builder = LoadLayoutText(xml);
    return builder ? BuildDialog(builder, out) : OSErr(paramErr);
}

// The order matters. Destroying the window and then releasing the builder lets go of the widgets,
// and their handlers and item references point to the dialog, so the dialog itself is deleted
// last.
void DisposeDialog(DialogRef d) {
    if (!d) return;
    ClearKeys(d);
    gtk_widget_destroy(d->window);
    g_object_unref(d->builder);
    delete d;
}

void ShowDialog(DialogRef d) {
    if (!d) return;
    // The dialog is tied to the current modal parent so that it stays above it and can be centred
    // on it. The comparison keeps a dialog that is itself the modal parent from being made its own
    // parent.
    if (GtkWindow* parent = ModalParent(); parent && parent != GTK_WINDOW(d->window))
        gtk_window_set_transient_for(GTK_WINDOW(d->window), parent);
    gtk_widget_show_all(d->window);
    gtk_window_present(GTK_WINDOW(d->window));
}

void SelectDialog(DialogRef d) {
    if (d) gtk_window_present(GTK_WINDOW(d->window));
}

bool IsDialogActive(DialogRef d) { return d && gtk_window_is_active(GTK_WINDOW(d->window)); }

// Slot 0 is not an item, hence one less than the length; a dialog without items gives 0.
int16_t CountDITL(DialogRef d) { return d ? int16_t(d->items.size() - 1) : 0; }

// The tests go from the derived GTK class to its base: a radio button is also a check button, and
// both are buttons. Turned round, radio buttons would be reported as plain buttons. A list is
// recognized by its scrolled window and the view inside.
DialogItemKind GetDialogItemKind(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return kDialogOtherItem;
    GtkWidget* w = d->items[size_t(item)];
    if (GTK_IS_RADIO_BUTTON(w)) return kDialogRadioButtonItem;
    if (GTK_IS_CHECK_BUTTON(w)) return kDialogCheckBoxItem;
    if (GTK_IS_BUTTON(w)) return kDialogButtonItem;
    if (GTK_IS_COMBO_BOX(w)) return kDialogPopupItem;
    if (GTK_IS_ENTRY(w) || GTK_IS_TEXT_VIEW(w)) return kDialogEditTextItem;
    if (GTK_IS_LABEL(w)) return kDialogStaticTextItem;
    if (GTK_IS_DRAWING_AREA(w)) return kDialogUserItem;
    if (ListViewOf(w)) return kDialogListItem;
    return kDialogOtherItem;
}

// Combines the item's place in the fixed container with its size. An item whose parent is not that
// container reports its corner as (0, 0), and an invalid item gives a default rectangle. Item
// drawing, hit tests and appended items all rely on this result.
Rect GetDialogItemRect(DialogRef d, int16_t item) {
    Rect r;
    if (!ValidItem(d, item)) return r;
    GtkWidget* w = d->items[size_t(item)];
    gint x = 0, y = 0, width = 0, height = 0;
    if (d->fixed && gtk_widget_get_parent(w) == d->fixed)
        gtk_container_child_get(GTK_CONTAINER(d->fixed), w, "x", &x, "y", &y, nullptr);
    // GTK reports -1 for a width or height that was not requested. Unless a real allocation
    // replaces it, the sums below count it as 0, so the rectangle does not turn inside out.
    gtk_widget_get_size_request(w, &width, &height);
    // A hidden item has no layout of its own, nor has one just shown until
    // the next layout pass (GTK gives it 1 by 1): its requested size stands.
    if (gtk_widget_get_realized(w) && gtk_widget_get_mapped(w)) {
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        if (a.width > 1 || a.height > 1) {
            width = a.width;
            height = a.height;
        }
    }
    r.left = int16_t(x);
    r.top = int16_t(y);
    r.right = int16_t(x + (width > 0 ? width : 0));
    r.bottom = int16_t(y + (height > 0 ? height : 0));
    return r;
}

int16_t GetDialogItemValue(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return 0;
    GtkWidget* w = d->items[size_t(item)];
    // The stored value is returned rather than the widget's state, because during a click the
    // widget briefly shows a state the caller has not accepted.
    if (GTK_IS_TOGGLE_BUTTON(w)) return d->values[size_t(item)];
    // GTK counts entries from 0 and gives -1 for no choice, so the first entry reads as 1 and an
    // empty choice as 0.
    if (GTK_IS_COMBO_BOX(w)) return int16_t(gtk_combo_box_get_active(GTK_COMBO_BOX(w)) + 1);
    return 0;
}

// A toggle button keeps 0 or 1 whatever non-zero value is given. For a popup, 3 selects GTK's
// entry 2, and 0 becomes -1, which clears the choice. No hit follows, since the depth is raised
// around the change.
void SetDialogItemValue(DialogRef d, int16_t item, int16_t value) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    ++d->settingDepth;
    if (GTK_IS_TOGGLE_BUTTON(w)) {
        // Stored before the widget changes, so the value OnToggled would put back is already the
        // new one.
        d->values[size_t(item)] = value ? 1 : 0;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), value != 0);
    } else if (GTK_IS_COMBO_BOX(w)) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), value - 1);
    }
    --d->settingDepth;
}

int16_t GetDialogItemHilite(DialogRef d, int16_t item) { return ValidItem(d, item) ? d->hilites[size_t(item)] : 0; }

// Only 255 dims the item and stops its input. Other values leave it enabled and are merely kept
// for GetDialogItemHilite.
void HiliteDialogItem(DialogRef d, int16_t item, int16_t hilite) {
    if (!ValidItem(d, item)) return;
    d->hilites[size_t(item)] = hilite;
    gtk_widget_set_sensitive(d->items[size_t(item)], hilite != 255);
}

void SetDialogItemTitle(DialogRef d, int16_t item, const std::string& utf8) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), utf8.c_str());
}

void ShowDialogItem(DialogRef d, int16_t item, bool shown) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    // A hidden item stays hidden when the dialog itself is shown.
    gtk_widget_set_no_show_all(w, !shown);
    if (shown) gtk_widget_show_all(w);
    else gtk_widget_hide(w);
}

void SetDialogPopupItems(DialogRef d, int16_t item, const std::vector<std::string>& utf8) {
    if (!ValidItem(d, item) || !GTK_IS_COMBO_BOX_TEXT(d->items[size_t(item)])) return;
    auto* combo = GTK_COMBO_BOX_TEXT(d->items[size_t(item)]);
    // Emptying the popup and choosing the first entry both change the active entry. The raised
    // depth keeps these changes from reaching the caller as choices of the user.
    ++d->settingDepth;
    gtk_combo_box_text_remove_all(combo);
    for (const std::string& text : utf8) gtk_combo_box_text_append_text(combo, text.c_str());
    // A filled popup starts on its first entry and an empty one on none, so GetDialogItemValue
    // then gives 1 or 0.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), utf8.empty() ? -1 : 0);
    --d->settingDepth;
}

int16_t CountDialogPopupItems(DialogRef d, int16_t item) {
    if (!ValidItem(d, item) || !GTK_IS_COMBO_BOX(d->items[size_t(item)])) return 0;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(d->items[size_t(item)]));
    return model ? int16_t(gtk_tree_model_iter_n_children(model, nullptr)) : 0;
}

// Entries count from 1 here and from 0 in the model, so entry 1 reads row 0. An entry beyond the
// last has no row, and the result is the empty string.
std::string GetDialogPopupItemText(DialogRef d, int16_t item, int16_t entry) {
    if (!ValidItem(d, item) || !GTK_IS_COMBO_BOX(d->items[size_t(item)]) || entry < 1) return std::string();
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(d->items[size_t(item)]));
    GtkTreeIter iter;
    if (!model || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, entry - 1)) return std::string();
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string GetDialogItemText(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return std::string();
    GtkWidget* w = d->items[size_t(item)];
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    if (GtkTextBuffer* buffer = TextBufferOf(w)) {
        GtkTextIter a, b;
        // The bounds cover the whole buffer, and the last argument leaves out text marked
        // invisible. The returned string is the caller's to free, so it is copied first.
        gtk_text_buffer_get_bounds(buffer, &a, &b);
        gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
        std::string out = text;
        g_free(text);
        return out;
    }
    if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
    return std::string();
}

void SetDialogItemText(DialogRef d, int16_t item, const std::string& utf8) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    // GTK emits "changed" for text set by code as well, and setting an entry can emit it more than
    // once; none of that may count as typing.
    ++d->settingDepth;
    if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    else if (GtkTextBuffer* buffer = TextBufferOf(w)) gtk_text_buffer_set_text(buffer, utf8.c_str(), -1);
    else if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), utf8.c_str());
    --d->settingDepth;
}

void SelectDialogItemText(DialogRef d, int16_t item, int start, int end) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    // The focus has to move first: an entry that gains the focus may select its whole text, which
    // would undo a range set earlier.
    gtk_widget_grab_focus(w);
    if (GTK_IS_EDITABLE(w)) {
        gtk_editable_select_region(GTK_EDITABLE(w), start, end);
    } else if (GtkTextBuffer* buffer = TextBufferOf(w)) {
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &b, end);
        gtk_text_buffer_select_range(buffer, &a, &b);
    }
}

// Answers only for a text item. When a button or popup has the focus the result is 0, while
// GetDialogFocusedItem gives that item's number.
int16_t GetDialogKeyboardFocusItem(DialogRef d) {
    if (!d) return 0;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window));
    for (size_t i = 1; i < d->items.size(); ++i)
        if (d->items[i] == focus && GetDialogItemKind(d, int16_t(i)) == kDialogEditTextItem) return int16_t(i);
    return 0;
}

int16_t GetDialogFocusedItem(DialogRef d) {
    if (!d) return 0;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window));
    for (size_t i = 1; i < d->items.size(); ++i)
        if (focus && d->items[i] == focus) return int16_t(i);
    return 0;
}

namespace {

// These are the widget's own key-binding signals, so the field acts as if the user had pressed the
// shortcut. Without a text field in focus nothing happens.
void EmitOnFocus(DialogRef d, const char* signal) {
    GtkWidget* focus = d ? gtk_window_get_focus(GTK_WINDOW(d->window)) : nullptr;
    if (focus && (GTK_IS_ENTRY(focus) || GTK_IS_TEXT_VIEW(focus))) g_signal_emit_by_name(focus, signal);
}

}  // namespace

void DialogCut(DialogRef d) { EmitOnFocus(d, "cut-clipboard"); }
void DialogCopy(DialogRef d) { EmitOnFocus(d, "copy-clipboard"); }
void DialogPaste(DialogRef d) {
    // The clipboard's text arrives in the field before the paste returns.
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The wait runs the main loop until the owner of the clipboard answers, and events handled
    // meanwhile can move the focus. That is why the focused widget is looked up only afterwards.
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    GtkWidget* focus = d ? gtk_window_get_focus(GTK_WINDOW(d->window)) : nullptr;
    if (text && focus && GTK_IS_EDITABLE(focus)) {
        GtkEditable* editable = GTK_EDITABLE(focus);
        gint start, end;
        // The selection is replaced, not added to. In "abcd" with "bc" selected, pasting "XY"
        // first leaves "ad" with the cursor at 1, then gives "aXYd"; the insertion moves pos to 3,
        // and the cursor is set there.
        if (gtk_editable_get_selection_bounds(editable, &start, &end)) gtk_editable_delete_text(editable, start, end);
        gint pos = gtk_editable_get_position(editable);
        gtk_editable_insert_text(editable, text, -1, &pos);
        gtk_editable_set_position(editable, pos);
    } else if (text && focus && GTK_IS_TEXT_VIEW(focus)) {
        gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus)), text, -1, TRUE);
    }
    g_free(text);
}

void SetDialogDefaultItem(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    // GTK accepts only a widget that can be a default as the window's default, so this has to come
    // first.
    gtk_widget_set_can_default(w, TRUE);
    gtk_window_set_default(GTK_WINDOW(d->window), w);
}

namespace {

// Keeps the windows alive for a short time by draining the waiting events and then sleeping 5 ms,
// over and over. The test stands at the end, so even 0 ticks serves the events once and lets a
// changed button be drawn.
void ServeFor(uint32_t ticks) {
    uint32_t until = TickCount() + ticks;
    do {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    } while (TickCount() < until);
}

}  // namespace

void FlashDialogItem(DialogRef d, int16_t item, uint32_t ticks) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    // A window that is not shown has nothing to flash, and leaving at once spares the caller the
    // wait.
    if (!GTK_IS_BUTTON(w) || !gtk_widget_get_visible(d->window)) return;
    // Changes only how the button looks. No click is emitted, so the flash adds no hit of its own.
    gtk_widget_set_state_flags(w, GTK_STATE_FLAG_ACTIVE, FALSE);
    ServeFor(ticks);
    gtk_widget_unset_state_flags(w, GTK_STATE_FLAG_ACTIVE);
}

void SetDialogUserItemProc(DialogRef d, int16_t item, UserItemProc proc, void* refCon) {
    if (!ValidItem(d, item)) return;
    // The routine and its pointer are replaced together. The pointer is stored as given and not
    // owned, so what it points to must last as long as the item may be drawn with it. A null
    // routine leaves the item blank.
    d->userItems[size_t(item)] = Dialog::UserItem{proc, refCon};
    gtk_widget_queue_draw(d->items[size_t(item)]);
}

void InvalDialogItem(DialogRef d, int16_t item) {
    if (ValidItem(d, item)) gtk_widget_queue_draw(d->items[size_t(item)]);
}

bool DialogHasPendingHit(DialogRef d) {
    // Held releases go to GTK before the queues are tested, for two reasons: a release alone is
    // not something the caller can take, and giving it to GTK may itself produce a hit, such as
    // Space ticking a box.
    if (d) GiveHeldReleases(d);
    return d && (!d->hits.empty() || !d->keys.empty());
}

// 0 means that nothing waits; it cannot be confused with an item, since items count from 1.
int16_t DialogNextHit(DialogRef d) {
    if (!d || d->hits.empty()) return 0;
    int16_t item = d->hits.front();
    d->hits.pop_front();
    return item;
}

bool DialogNextKey(DialogRef d, DialogKey& key) {
    if (!d) return false;
    GiveHeldReleases(d);  // of keys the caller did not type
    if (d->keys.empty()) return false;
    if (d->lastKey) gdk_event_free(d->lastKey);
    // After the releases are gone the head is a press. Ownership moves from the queue to lastKey,
    // so the event is neither copied again nor freed here.
    d->lastKey = d->keys.front();
    d->keys.pop_front();
    const GdkEventKey* e = &d->lastKey->key;
    key = DialogKey();
    // Keys that stand for no character, such as the arrows, give 0. Return and Enter are told
    // apart by key value because the caller may treat the two differently.
    key.character = gdk_keyval_to_unicode(e->keyval);
    key.command = (e->state & GDK_CONTROL_MASK) != 0;
    key.returnKey = e->keyval == GDK_KEY_Return;
    key.enterKey = e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_ISO_Enter;
    key.escapeKey = e->keyval == GDK_KEY_Escape;
    return true;
}

// Gives the last key taken to GTK, for keys the caller has no rule for. The releases waiting
// behind it follow at once, so a Space press and its release arrive in order and tick the focused
// box.
void DialogTypeKey(DialogRef d) {
    if (!d || !d->lastKey) return;
    GiveKeyToWindow(d, d->lastKey);
    GiveHeldReleases(d);
}

// Gives the pointer's place in dialog coordinates and tells whether it lies inside the item area.
// The point is filled in even when it lies outside, but left alone when the dialog has no window
// yet.
bool GetDialogMouse(DialogRef d, Point& where) {
    if (!d || !d->fixed) return false;
    GdkWindow* window = gtk_widget_get_window(d->fixed);
    if (!window) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gint x = 0, y = 0;
    gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    GtkAllocation a;
    gtk_widget_get_allocation(d->fixed, &a);
    // A container without its own window shares its parent's, so the position read is relative to
    // that window. With the container at (10, 20) and the pointer at (15, 26), taking off its
    // corner gives h 5 and v 6.
    if (!gtk_widget_get_has_window(d->fixed)) {
        x -= a.x;
        y -= a.y;
    }
    where = Point{int16_t(y), int16_t(x)};
    return x >= 0 && y >= 0 && x < a.width && y < a.height;
}

namespace {
uint32_t sBeeps = 0;
}

uint32_t SysBeepCount() { return sBeeps; }

void SysBeep() {
    // Counted before the display is looked at, so the count also rises where no sound can be made.
    ++sBeeps;
    if (HaveDisplay()) gdk_display_beep(gdk_display_get_default());
}

// Returns as soon as one event source has been served, so that the caller can look at its queues
// before more is handled. 0 ticks only polls; otherwise it waits up to that long, sleeping 2 ms
// between tries. False means that nothing was served.
bool DialogServeEvents(uint32_t ticks) {
    if (!HaveDisplay()) return false;
    if (g_main_context_iteration(nullptr, FALSE)) return true;
    if (ticks == 0) return false;
    uint32_t until = TickCount() + ticks;
    while (TickCount() < until) {
        if (g_main_context_iteration(nullptr, FALSE)) return true;
        g_usleep(2000);
    }
    return false;
}

// ---- Test seam ----

void DialogTestClickItem(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return;
    GtkWidget* w = d->items[size_t(item)];
    if (GTK_IS_BUTTON(w)) gtk_button_clicked(GTK_BUTTON(w));
}

void DialogTestChoosePopupItem(DialogRef d, int16_t item, int16_t entry) {
    if (!ValidItem(d, item) || !GTK_IS_COMBO_BOX(d->items[size_t(item)])) return;
    auto* combo = GTK_COMBO_BOX(d->items[size_t(item)]);
    // Setting the entry already shown makes GTK emit nothing, so the hit is queued by hand,
    // matching what OnPopupMenuActivate does for a real choice. For a different entry OnChanged
    // queues it.
    if (gtk_combo_box_get_active(combo) == entry - 1) QueueHit(d, item);
    else gtk_combo_box_set_active(combo, entry - 1);
}

void DialogTestPressKey(DialogRef d, uint32_t keyval, bool ctrl) {
    if (d) SendKey(d->window, keyval, ctrl);
}

namespace {

// The innermost window under (x, y) of `parent`'s coordinates, the topmost
// child first, as the window system finds where a click lands.
GdkWindow* WindowAt(GdkWindow* parent, int x, int y, int& localX, int& localY) {
    // The list belongs to GDK and is only looked at, so it must not be freed.
    GList* children = gdk_window_peek_children(parent);
    for (GList* l = children; l; l = l->next) {
        auto* child = GDK_WINDOW(l->data);
        if (!gdk_window_is_visible(child)) continue;
        int cx = 0, cy = 0, width = 0, height = 0;
        gdk_window_get_geometry(child, &cx, &cy, &width, &height);
        if (x < cx || y < cy || x >= cx + width || y >= cy + height) continue;
        // The point is rewritten relative to the child before the search goes deeper. For a point
        // (15, 26) and a child at (10, 20), the search goes on with (5, 6). The first child that
        // contains the point settles it; its siblings below are not tried.
        return WindowAt(child, x - cx, y - cy, localX, localY);
    }
    localX = x;
    localY = y;
    return parent;
}

// Builds a left-button event by hand and passes it to GTK's dispatcher at once, so its handlers
// have run when this returns. Coordinates are those of the given window.
void SendButton(GdkWindow* window, int x, int y, GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    // The event owns a reference to its window, which freeing the event drops. Without the extra
    // reference here, that would take one from the window itself.
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.x = x;
    e->button.y = y;
    gint rootX = 0, rootY = 0;
    gdk_window_get_root_coords(window, x, y, &rootX, &rootY);
    e->button.x_root = rootX;
    e->button.y_root = rootY;
    e->button.button = 1;
    // The state tells what was held just before the event: nothing at the press, button 1 at the
    // release.
    e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(e, pointer);
    gtk_main_do_event(e);
    gdk_event_free(e);
}

}  // namespace

bool DialogTestClickAt(DialogRef d, Point where) {
    if (!d || !d->fixed || !gtk_widget_get_realized(d->window)) return false;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(d->fixed, d->window, where.h, where.v, &x, &y)) return false;
    // The press goes to the innermost window there, or to the nearest
    // enclosing one that listens for presses.
    int localX = 0, localY = 0;
    GdkWindow* target = WindowAt(gtk_widget_get_window(d->window), x, y, localX, localY);
    while (target && !(gdk_window_get_events(target) & GDK_BUTTON_PRESS_MASK)) {
        int px = 0, py = 0;
        gdk_window_get_position(target, &px, &py);
        // Going up one window turns the point into the parent's coordinates: (3, 4) in a child at
        // (10, 20) is (13, 24) in the parent. The loop ends without a target when no window on the
        // way listens for presses.
        localX += px;
        localY += py;
        target = gdk_window_get_parent(target);
    }
    if (!target) return false;
    SendButton(target, localX, localY, GDK_BUTTON_PRESS);
    SendButton(target, localX, localY, GDK_BUTTON_RELEASE);
    return true;
}

void DialogTestSetClipboardText(const std::string& utf8) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(), gint(utf8.size()));
}

std::string DialogTestClipboardText() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

namespace {
CursorKind sApplicationCursor = kArrowCursor;
}  // namespace

CursorKind ApplicationCursor() { return sApplicationCursor; }

void SetApplicationCursor(CursorKind kind) {
    // Remembered before the display test, so ApplicationCursor answers the same without a display.
    sApplicationCursor = kind;
    if (!HaveDisplay()) return;
    // Indexed by the kind itself, so the names must stay in the order of CursorKind's values, and
    // a new kind needs a name in the same place.
    static const char* const kNames[] = {"default", "text", "wait", "progress", "row-resize", "col-resize", "grab", "grabbing", "crosshair"};
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* cursor = gdk_cursor_new_from_name(display, kNames[kind]);
    GList* windows = gtk_window_list_toplevels();
    // A top-level window that is not yet realized has no window in the window system to carry a
    // cursor and is passed over.
    for (GList* w = windows; w; w = w->next)
        if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w->data))) gdk_window_set_cursor(g, cursor);
    g_list_free(windows);
    if (cursor) g_object_unref(cursor);
}

// ---- The progress window ----

namespace {

// One static record stands for the progress window; a null window means that none is open. The
// widgets belong to the window and die with it, so the pointers must be cleared when it is
// destroyed.
struct Progress {
    GtkWidget* window = nullptr;
    GtkWidget* text = nullptr;
    GtkWidget* auxText = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* stop = nullptr;
    bool abortable = false;
    // Set by the button or keys and cleared when TakeProgressStopRequest reads it. Several presses
    // between two reads count as one request.
    bool stopRequested = false;
    bool moved = false;
    int32_t value = 0, maximum = 0;
    std::string title;
    // Where the window was asked to open or where the user last moved it. It is reported only once
    // moved is set.
    Point position{-1, -1};
    // The first position the window system reported, against which later ones are compared. A
    // negative h means that none has come yet.
    Point placed{-1, -1};
} sProgress;

void RequestStop() {
    // The keys come through here as well as the button, so disabling the button also shuts off
    // Escape and Ctrl with the period. A window opened without a stop button ignores them too.
    if (sProgress.abortable && sProgress.stop && gtk_widget_get_sensitive(sProgress.stop))
        sProgress.stopRequested = true;
}

gboolean OnProgressKey(GtkWidget*, GdkEventKey* event, gpointer) {
    bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    if (event->keyval == GDK_KEY_Escape || (ctrl && (event->keyval == GDK_KEY_period || event->keyval == GDK_KEY_KP_Decimal)))
        RequestStop();
    return TRUE;  // the window takes no other keys
}

void OnProgressStop(GtkButton*, gpointer) { RequestStop(); }

gboolean OnProgressDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

gboolean OnProgressConfigure(GtkWidget* w, GdkEventConfigure*, gpointer) {
    gint x, y;
    gtk_window_get_position(GTK_WINDOW(w), &x, &y);
    // The first report tells where the window system put the window, which may differ from what
    // was asked, so it does not count as a move. If it opens at (100, 80) and a later report says
    // (140, 80), the user moved it and the new place is kept.
    if (sProgress.placed.h < 0) {
        sProgress.placed = Point{int16_t(y), int16_t(x)};
    } else if (x != sProgress.placed.h || y != sProgress.placed.v) {
        sProgress.moved = true;
        sProgress.position = Point{int16_t(y), int16_t(x)};
    }
    return FALSE;
}

// Turns the four edges into a place and a size: 12, 5, 210, 21 puts the widget at (12, 5), 198
// wide and 16 high. The size is a request, so a theme that needs more room can make the widget
// larger.
GtkWidget* Place(GtkWidget* fixed, GtkWidget* w, int left, int top, int right, int bottom) {
    gtk_widget_set_size_request(w, right - left, bottom - top);
    gtk_fixed_put(GTK_FIXED(fixed), w, left, top);
    return w;
}

GtkWidget* NewLine(bool small) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    if (small) gtk_style_context_add_class(gtk_widget_get_style_context(label), "dim-label");
    return label;
}

}  // namespace

// The progress window is served between stretches of work that make no X
// requests of their own: what it asked of the window system (its mapping,
// its drawing) is sent at once rather than left waiting in the output buffer.
static void FlushProgressWindow() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

bool OpenProgressWindow(const ProgressWindowSpec& spec) {
    // Only one progress window exists at a time. This comes before the display test, so an older
    // window is gone even when the new one cannot open.
    CloseProgressWindow();
    if (!HaveDisplay()) return false;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
    MakeDialogWindow(window);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    // Modal: the other windows are still redrawn but take no input.
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    if (GtkWindow* parent = ModalParent()) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    // The texts and the bar end at 210, which leaves a margin of 10 in a width of 220. The stop
    // button runs from 230 to 300 and needs the wider 310.
    int width = spec.abortable ? 310 : 220;
    int height = spec.hasAuxText ? 64 : 50;
    gtk_widget_set_size_request(fixed, width, height);
    // Starts from a clean record, which also forgets the position that CloseProgressWindow kept. A
    // caller that wants it again has to read it before opening and pass it in the specification.
    sProgress = Progress();
    sProgress.window = window;
    sProgress.abortable = spec.abortable;
    sProgress.title = spec.title;
    sProgress.text = Place(fixed, NewLine(false), 12, 5, 210, 21);
    if (spec.hasAuxText) sProgress.auxText = Place(fixed, NewLine(true), 10, 44, 210, 60);
    sProgress.bar = Place(fixed, gtk_progress_bar_new(), 10, 28, 210, 40);
    if (spec.abortable) {
        std::string title;
        if (!CopyLocalizedString("progress bar string cancel control title", title)) title = "Stop";
        int top = spec.hasAuxText ? 32 : 20;
        sProgress.stop = Place(fixed, gtk_button_new_with_label(title.c_str()), 230, top, 300, top + 20);
        g_signal_connect(sProgress.stop, "clicked", G_CALLBACK(OnProgressStop), nullptr);
    }
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnProgressKey), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnProgressDelete), nullptr);
    if (spec.position.h >= 0 && spec.position.v >= 0) {
        gtk_window_move(GTK_WINDOW(window), spec.position.h, spec.position.v);
        sProgress.position = spec.position;
    } else {
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    }
    // The labels must already be in the record, since this writes through it and skips those that
    // are null.
    SetProgressTexts(spec.text, spec.auxText);
    gtk_widget_show_all(window);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnProgressConfigure), nullptr);
    gtk_window_present(GTK_WINDOW(window));
    FlushProgressWindow();
    return true;
}

void CloseProgressWindow() {
    if (sProgress.window) gtk_widget_destroy(sProgress.window);
    // The place the user chose outlives the window, so ProgressWindowPosition can still be asked
    // after closing. If the window was not moved the answer stays (-1, -1), and the rest of the
    // record is reset.
    Point kept = sProgress.moved ? sProgress.position : Point{-1, -1};
    sProgress = Progress();
    sProgress.position = kept;
    sProgress.moved = kept.h >= 0;
}

bool ProgressWindowIsOpen() { return sProgress.window != nullptr; }

// The numbers are recorded even when no window is open. A maximum of 0 or less means the length of
// the work is unknown, and the bar moves back and forth by one step per call. Otherwise 30 of 120
// fills a quarter, and a value past the maximum fills the bar.
void SetProgressBar(int32_t value, int32_t maximum) {
    sProgress.value = value;
    sProgress.maximum = maximum;
    if (!sProgress.bar) return;
    if (maximum <= 0) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(sProgress.bar));
    else gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(sProgress.bar), value >= maximum ? 1.0 : double(value) / maximum);
    // Called on every round of service: the last round's drawing goes out now.
    FlushProgressWindow();
}

void SetProgressTexts(const std::string& text, const std::string& auxText) {
    if (sProgress.text) gtk_label_set_text(GTK_LABEL(sProgress.text), text.c_str());
    if (sProgress.auxText) gtk_label_set_text(GTK_LABEL(sProgress.auxText), auxText.c_str());
}

// Reading clears the request, so one press stops one piece of work and does not linger for the
// next.
bool TakeProgressStopRequest() {
    bool r = sProgress.stopRequested;
    sProgress.stopRequested = false;
    return r;
}

void SetProgressStopEnabled(bool enabled) {
    if (sProgress.stop) gtk_widget_set_sensitive(sProgress.stop, enabled);
}

bool ProgressStopEnabled() { return sProgress.stop && gtk_widget_get_sensitive(sProgress.stop); }

void FlashProgressStop(uint32_t ticks) {
    if (!sProgress.stop) return;
    gtk_widget_set_state_flags(sProgress.stop, GTK_STATE_FLAG_ACTIVE, FALSE);
    ServeFor(ticks);
    gtk_widget_unset_state_flags(sProgress.stop, GTK_STATE_FLAG_ACTIVE);
}

// Gives (-1, -1) until the user moves the window, even if it was opened at a given place, so a
// caller can tell a chosen place from a default one.
Point ProgressWindowPosition() { return sProgress.moved ? sProgress.position : Point{-1, -1}; }

void ProgressTestPressKey(uint32_t keyval, bool ctrl) {
    if (sProgress.window) SendKey(sProgress.window, keyval, ctrl);
}

void ProgressTestClickStop() {
    if (sProgress.stop) gtk_button_clicked(GTK_BUTTON(sProgress.stop));
}

void ProgressTestState(std::string& title, int32_t& value, int32_t& maximum, bool& stopShown) {
    title = sProgress.window ? sProgress.title : std::string();
    value = sProgress.value;
    maximum = sProgress.maximum;
    stopShown = sProgress.stop != nullptr;
}

// ---- Growing and changing a dialog's items ----

namespace {

// Moves the widgets of a fragment, whose container must be named "items", to the end of the
// dialog's list. The builder's reference is taken over and released on both ways out. As in
// BuildDialog, the numbers within the fragment start at 1 and stop at the first gap.
OSErr AppendFromBuilder(DialogRef d, GtkBuilder* builder, int16_t relativeTo) {
    GObject* root = gtk_builder_get_object(builder, "items");
    if (!d || !d->fixed || !root || !GTK_IS_FIXED(root)) {
        g_object_unref(builder);
        return paramErr;
    }
    Rect base;
    // The fragment's places are counted from the corner of this item, or from the dialog's corner
    // when relativeTo is 0. With the item at left 20, top 100, a widget at (10, 5) in the fragment
    // lands at (30, 105).
    if (relativeTo) base = GetDialogItemRect(d, relativeTo);
    const bool shown = gtk_widget_get_visible(d->window);
    for (int n = 1;; ++n) {
        std::string id = "item" + std::to_string(n);
        GObject* o = gtk_builder_get_object(builder, id.c_str());
        if (!o || !GTK_IS_WIDGET(o)) break;
        GtkWidget* w = GTK_WIDGET(o);
        gint x = 0, y = 0;
        gtk_container_child_get(GTK_CONTAINER(root), w, "x", &x, "y", &y, nullptr);
        // Leaving the old container drops its reference, so one is held until the dialog's
        // container has taken its own.
        g_object_ref(w);
        gtk_container_remove(GTK_CONTAINER(root), w);
        // The number is taken before the vectors grow: a dialog with items 1 to 4 has 5 entries,
        // so the first new item becomes 5.
        const int16_t item = int16_t(d->items.size());
        d->items.push_back(w);
        d->values.push_back(0);
        d->hilites.push_back(0);
        d->userItems.push_back(Dialog::UserItem());
        // Bound before it joins the dialog: a user item must lose its window before it is realized.
        BindItem(d, item, w);
        gtk_fixed_put(GTK_FIXED(d->fixed), w, x + base.left, y + base.top);
        g_object_unref(w);
        // In a dialog already on screen nobody calls show-all again, so each new item is shown
        // here, except one the layout marks as hidden. In a hidden dialog ShowDialog takes care of
        // it.
        if (shown && !gtk_widget_get_no_show_all(w)) gtk_widget_show_all(w);
    }
    g_object_unref(builder);
    return noErr;
}

}  // namespace

OSErr AppendDITL(DialogRef d, int16_t fragmentID, int16_t relativeTo) {
    GtkBuilder* builder = d ? LoadLayout(fragmentID) : nullptr;
    return builder ? AppendFromBuilder(d, builder, relativeTo) : OSErr(paramErr);
}

OSErr AppendDITLFromBuilderText(DialogRef d, const std::string& xml, int16_t relativeTo) {
    GtkBuilder* builder = d ? LoadLayoutText(xml) : nullptr;
    return builder ? AppendFromBuilder(d, builder, relativeTo) : OSErr(paramErr);
}

// Takes items from the end so that the numbers of the others stay as they are. It stops when only
// slot 0 is left, so a count larger than the number of items empties the dialog.
void ShortenDITL(DialogRef d, int16_t count) {
    if (!d) return;
    for (; count > 0 && d->items.size() > 1; --count) {
        const int16_t item = int16_t(d->items.size() - 1);
        gtk_widget_destroy(d->items.back());
        d->items.pop_back();
        d->values.pop_back();
        d->hilites.pop_back();
        d->userItems.pop_back();
        // Waiting hits on the removed item are dropped; otherwise the caller would get a number
        // that no longer exists, or that a fragment appended later has taken over.
        for (auto it = d->hits.begin(); it != d->hits.end();) it = *it >= item ? d->hits.erase(it) : it + 1;
    }
}

void MoveDialogItem(DialogRef d, int16_t item, int16_t left, int16_t top) {
    if (!ValidItem(d, item) || !d->fixed) return;
    GtkWidget* w = d->items[size_t(item)];
    if (gtk_widget_get_parent(w) == d->fixed) gtk_fixed_move(GTK_FIXED(d->fixed), w, left, top);
}

void SetDialogItemRect(DialogRef d, int16_t item, const Rect& r) {
    if (!ValidItem(d, item)) return;
    MoveDialogItem(d, item, r.left, r.top);
    GtkWidget* w = d->items[size_t(item)];
    gtk_widget_set_size_request(w, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    // Until GTK lays it out again the item keeps its old allocation; give it
    // the new one now so that its rectangle reads back at once.
    if (gtk_widget_get_realized(w)) {
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        a.width = r.right - r.left;
        a.height = r.bottom - r.top;
        gtk_widget_set_allocation(w, &a);
    }
}

void GetDialogSize(DialogRef d, int16_t& width, int16_t& height) {
    width = height = 0;
    if (!d || !d->fixed) return;
    gint w = 0, h = 0;
    gtk_widget_get_size_request(d->fixed, &w, &h);
    width = int16_t(w);
    height = int16_t(h);
}

void SizeDialog(DialogRef d, int16_t width, int16_t height) {
    if (!d || !d->fixed) return;
    gtk_widget_set_size_request(d->fixed, width, height);
    gtk_window_resize(GTK_WINDOW(d->window), width, height);
}

bool IsDialogItemShown(DialogRef d, int16_t item) {
    return ValidItem(d, item) && gtk_widget_get_visible(d->items[size_t(item)]);
}

namespace {

constexpr const char* kClickKey = "qv-click-point";
constexpr const char* kPartKey = "qv-arrows-part";

// Records where an item was hit and then queues the hit, in that order, so that the details are
// there when the caller takes the number. Only the latest click is kept: with two hits waiting on
// one item, both read the second point.
void KeepClick(DialogRef d, int16_t item, Point where) {
    GtkWidget* w = d->items[size_t(item)];
    // Two 16-bit coordinates fit into the pointer value itself, so nothing is allocated. v 3 and h
    // 7 give 0x00030007. The step through uint16_t keeps a negative h from spilling into the upper
    // half.
    const uint32_t packed = (uint32_t(uint16_t(where.v)) << 16) | uint16_t(where.h);
    g_object_set_data(G_OBJECT(w), kClickKey, GUINT_TO_POINTER(packed));
    const Rect r = GetDialogItemRect(d, item);
    if (g_object_get_data(G_OBJECT(w), "qv-arrows")) {
        // The upper half counts as the up arrow. For an item from 10 to 30 the middle is 20, so v
        // 19 is up and 20 is down.
        const int16_t part = where.v < (r.top + r.bottom) / 2 ? kLittleArrowsUpPart : kLittleArrowsDownPart;
        g_object_set_data(G_OBJECT(w), kPartKey, GINT_TO_POINTER(part));
    }
    QueueHit(d, item);
}

// User items have no window of their own, so a click on one reaches the
// dialog's window: the clickable item under the point takes it.
gboolean OnDialogPress(GtkWidget* window, GdkEventButton* event, gpointer data) {
    auto* d = static_cast<DialogRef>(data);
    // GTK sends further event types for the second and third press of a quick series. They are
    // left out, since each of those presses also arrives as a plain one.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !d->fixed) return FALSE;
    // A press that fell into a child's own window belongs to that child, such as a button, even
    // when it travels up to the dialog unhandled.
    if (event->window != gtk_widget_get_window(window)) return FALSE;
    gint x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(window, d->fixed, int(event->x), int(event->y), &x, &y)) return FALSE;
    // Goes from the last number down, so that where clickable items overlap the one with the
    // higher number gets the click.
    for (size_t i = d->items.size() - 1; i >= 1; --i) {
        GtkWidget* w = d->items[i];
        if (!g_object_get_data(G_OBJECT(w), "qv-clickable") || !gtk_widget_get_visible(w)) continue;
        const Rect r = GetDialogItemRect(d, int16_t(i));
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        // A disabled item gives no hit but still uses up the press, so an item beneath it does not
        // receive it.
        if (gtk_widget_is_sensitive(w)) KeepClick(d, int16_t(i), Point{int16_t(y), int16_t(x)});
        return TRUE;
    }
    return FALSE;
}

// The two arrows, one above the other, in the theme's button look.
gboolean OnDrawArrows(GtkWidget* w, cairo_t* cr, gpointer) {
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    gtk_style_context_save(style);
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_BUTTON);
    // With an odd height the lower button gets the extra pixel, because it takes what is left of
    // the height.
    const int half = height / 2;
    gtk_render_background(style, cr, 0, 0, width, half);
    gtk_render_frame(style, cr, 0, 0, width, half);
    gtk_render_background(style, cr, 0, half, width, height - half);
    gtk_render_frame(style, cr, 0, half, width, height - half);
    // For a width of 20 and a height of 30 each half is 15, so the arrow measures 9 and stands at
    // x 5.5, y 3 in the upper half and y 18 in the lower. It does not shrink below 4.
    const double size = std::max(4, std::min(width, half) - 6);
    gtk_render_arrow(style, cr, 0, (width - size) / 2, (half - size) / 2, size);
    gtk_render_arrow(style, cr, G_PI, (width - size) / 2, half + (height - half - size) / 2, size);
    gtk_style_context_restore(style);
    return TRUE;
}

}  // namespace

void SetDialogUserItemClickable(DialogRef d, int16_t item) {
    if (!ValidItem(d, item) || !GTK_IS_DRAWING_AREA(d->items[size_t(item)])) return;
    GtkWidget* w = d->items[size_t(item)];
    if (g_object_get_data(G_OBJECT(w), "qv-clickable")) return;
    g_object_set_data(G_OBJECT(w), "qv-clickable", GINT_TO_POINTER(1));
    // One press handler serves the whole dialog. The mark on the window keeps a second clickable
    // item from connecting it again, which would run the handler twice for a press that hits
    // nothing.
    if (!g_object_get_data(G_OBJECT(d->window), "qv-item-clicks")) {
        g_object_set_data(G_OBJECT(d->window), "qv-item-clicks", GINT_TO_POINTER(1));
        gtk_widget_add_events(d->window, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(d->window, "button-press-event", G_CALLBACK(OnDialogPress), d);
    }
}

// Unpacks what KeepClick stored; going through int16_t restores the sign. Before the first click
// nothing is stored, and the point reads as (0, 0).
Point GetDialogItemClickPoint(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return Point{};
    const uint32_t packed = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(d->items[size_t(item)]), kClickKey));
    return Point{int16_t(uint16_t(packed >> 16)), int16_t(uint16_t(packed & 0xFFFF))};
}

void DialogTestClickUserItem(DialogRef d, int16_t item, Point where) {
    if (!ValidItem(d, item) || !gtk_widget_is_sensitive(d->items[size_t(item)]) ||
        !gtk_widget_get_visible(d->items[size_t(item)]))
        return;
    KeepClick(d, item, where);
}

void MakeDialogLittleArrows(DialogRef d, int16_t item) {
    if (!ValidItem(d, item) || !GTK_IS_DRAWING_AREA(d->items[size_t(item)])) return;
    GtkWidget* w = d->items[size_t(item)];
    if (g_object_get_data(G_OBJECT(w), "qv-arrows")) return;
    g_object_set_data(G_OBJECT(w), "qv-arrows", GINT_TO_POINTER(1));
    // Runs after the handler connected in BindItem, so a user item routine set on the same item
    // would draw beneath the arrows. The guard above keeps the arrows from being drawn twice.
    g_signal_connect(w, "draw", G_CALLBACK(OnDrawArrows), nullptr);
    SetDialogUserItemClickable(d, item);
}

// Tells which arrow the latest click hit. The part is not cleared by reading and changes only with
// the next click.
int16_t GetDialogLittleArrowsPart(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return kLittleArrowsNoPart;
    return int16_t(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d->items[size_t(item)]), kPartKey)));
}

void DialogTestClickLittleArrows(DialogRef d, int16_t item, bool up) {
    if (!ValidItem(d, item) || !g_object_get_data(G_OBJECT(d->items[size_t(item)]), "qv-arrows")) return;
    const Rect r = GetDialogItemRect(d, item);
    DialogTestClickUserItem(d, item, Point{int16_t(up ? r.top : r.bottom - 1), r.left});
}

namespace {

constexpr const char* kSwatchKey = "qv-swatches";

// GTK calls this for each row before drawing it, with the same renderer throughout. A row without
// a swatch must therefore switch the background off, or it would show the colour of the row drawn
// before. The colours run to 65535, so 65535, 0, 0 becomes pure red.
void SwatchCell(GtkCellLayout*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer data) {
    auto* swatches = static_cast<std::vector<PopupSwatch>*>(g_object_get_data(G_OBJECT(data), kSwatchKey));
    GtkTreePath* path = gtk_tree_model_get_path(model, iter);
    const gint index = path ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path) gtk_tree_path_free(path);
    const bool shown = swatches && index >= 0 && size_t(index) < swatches->size() && (*swatches)[size_t(index)].shown;
    if (shown) {
        const PopupSwatch& s = (*swatches)[size_t(index)];
        GdkRGBA rgba{s.red / 65535.0, s.green / 65535.0, s.blue / 65535.0, 1.0};
        g_object_set(cell, "cell-background-rgba", &rgba, "cell-background-set", TRUE, nullptr);
    } else {
        g_object_set(cell, "cell-background-set", FALSE, nullptr);
    }
}

}  // namespace

void SetDialogPopupSwatches(DialogRef d, int16_t item, const std::vector<PopupSwatch>& swatches) {
    if (!ValidItem(d, item) || !GTK_IS_COMBO_BOX(d->items[size_t(item)])) return;
    GtkWidget* combo = d->items[size_t(item)];
    // Must be read before the new list is stored. The extra cell is added only the first time;
    // later calls replace the list, and the old one is deleted by the function stored with it.
    const bool first = g_object_get_data(G_OBJECT(combo), kSwatchKey) == nullptr;
    g_object_set_data_full(G_OBJECT(combo), kSwatchKey, new std::vector<PopupSwatch>(swatches),
                           [](gpointer p) { delete static_cast<std::vector<PopupSwatch>*>(p); });
    if (first) {
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        // The blank text gives the cell its width; only its background is coloured. It is then
        // moved to the front, ahead of the entry's text.
        g_object_set(cell, "text", "      ", "xpad", 2, nullptr);
        gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), cell, FALSE);
        gtk_cell_layout_reorder(GTK_CELL_LAYOUT(combo), cell, 0);
        gtk_cell_layout_set_cell_data_func(GTK_CELL_LAYOUT(combo), cell, SwatchCell, combo, nullptr);
    }
    gtk_widget_queue_draw(combo);
}

PopupSwatch GetDialogPopupSwatch(DialogRef d, int16_t item, int16_t entry) {
    if (!ValidItem(d, item) || entry < 1) return PopupSwatch();
    auto* swatches =
        static_cast<std::vector<PopupSwatch>*>(g_object_get_data(G_OBJECT(d->items[size_t(item)]), kSwatchKey));
    return swatches && size_t(entry) <= swatches->size() ? (*swatches)[size_t(entry - 1)] : PopupSwatch();
}

// ---- Lists ----

namespace {

constexpr const char* kListKey = "qv-list";
constexpr int kListRowHeight = 13;

// What a list item needs beyond its widgets. It is attached to the scrolled window and deleted
// with it. The store is only borrowed here: the view holds the reference.
struct ListState {
    GtkTreeView* view = nullptr;
    GtkListStore* store = nullptr;
    int32_t anchor = -1;        // the row Shift extends from
    // Set by the second press of a double click and cleared by a single press, a key or the
    // caller's reading it, so it describes the latest action on the list.
    bool doubleClick = false;
};

// Null both for an invalid number and for an item that is no list, so one test in the list
// functions covers the two.
ListState* ListOf(DialogRef d, int16_t item) {
    if (!ValidItem(d, item)) return nullptr;
    return static_cast<ListState*>(g_object_get_data(G_OBJECT(d->items[size_t(item)]), kListKey));
}

int32_t RowCount(const ListState* l) {
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(l->store), nullptr);
}

bool RowIter(const ListState* l, int32_t row, GtkTreeIter& iter) {
    return row >= 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(l->store), &iter, nullptr, row);
}

GtkTreeSelection* SelectionOf(const ListState* l) { return gtk_tree_view_get_selection(l->view); }

bool RowSelected(const ListState* l, int32_t row) {
    GtkTreeIter iter;
    return RowIter(l, row, iter) && gtk_tree_selection_iter_is_selected(SelectionOf(l), &iter);
}

void SetRowSelected(const ListState* l, int32_t row, bool selected) {
    GtkTreeIter iter;
    if (!RowIter(l, row, iter)) return;
    if (selected) gtk_tree_selection_select_iter(SelectionOf(l), &iter);
    else gtk_tree_selection_unselect_iter(SelectionOf(l), &iter);
}

void ScrollToRow(const ListState* l, int32_t row) {
    // Before the view is realized it has no visible area to scroll, and the request is dropped.
    if (!gtk_widget_get_realized(GTK_WIDGET(l->view))) return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_scroll_to_cell(l->view, path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}

// Walks the store once from the top, so the numbers come out in rising order. ListKey relies on
// this when it takes the first and the last as the ends of the selection.
std::vector<int32_t> SelectedRows(const ListState* l) {
    std::vector<int32_t> rows;
    const int32_t n = RowCount(l);
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter_first(GTK_TREE_MODEL(l->store), &iter)) return rows;
    for (int32_t row = 0; row < n; ++row) {
        if (gtk_tree_selection_iter_is_selected(SelectionOf(l), &iter)) rows.push_back(row);
        if (!gtk_tree_model_iter_next(GTK_TREE_MODEL(l->store), &iter)) break;
    }
    return rows;
}

// A click on `row` (-1: below the last row) with the modifier keys held.
void ClickRow(DialogRef d, ListState* l, int32_t row, bool shift, bool ctrl) {
    // One click can change the selection several times, and GTK may signal each change. They are
    // kept quiet here, and OnListPress queues a single hit afterwards.
    ++d->settingDepth;
    if (row < 0) {
        // With a modifier held, a click on the empty space leaves the selection alone, so a near
        // miss does not lose what was gathered.
        if (!shift && !ctrl) gtk_tree_selection_unselect_all(SelectionOf(l));
    } else if (ctrl) {
        SetRowSelected(l, row, !RowSelected(l, row));
        l->anchor = row;
    } else if (shift && l->anchor >= 0 && l->anchor < RowCount(l)) {
        gtk_tree_selection_unselect_all(SelectionOf(l));
        for (int32_t r = std::min(l->anchor, row); r <= std::max(l->anchor, row); ++r) SetRowSelected(l, r, true);
    } else {
        gtk_tree_selection_unselect_all(SelectionOf(l));
        SetRowSelected(l, row, true);
        l->anchor = row;
    }
    --d->settingDepth;
}

struct ListRef {
    DialogRef dialog;
    int16_t item;
};

// Takes over selection by mouse from GTK: TRUE stops the view's own handling, which would apply
// its own rules on top of ClickRow's. Presses outside the rows' window are left to GTK.
gboolean OnListPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* ref = static_cast<ListRef*>(data);
    ListState* l = ListOf(ref->dialog, ref->item);
    if (!l || event->button != 1) return TRUE;
    if (event->window != gtk_tree_view_get_bin_window(l->view)) return FALSE;   // the header, the scroll bars
    if (event->type == GDK_2BUTTON_PRESS) {
        // GTK reports a double click as a further event after the second ordinary press. That
        // press has just cleared the mark, so setting it here is what remains. The rows are not
        // touched again.
        l->doubleClick = true;
        QueueHit(ref->dialog, ref->item);
        return TRUE;
    }
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    GtkTreePath* path = nullptr;
    int32_t row = -1;
    if (gtk_tree_view_get_path_at_pos(l->view, int(event->x), int(event->y), &path, nullptr, nullptr, nullptr)) {
        row = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    l->doubleClick = false;
    ClickRow(ref->dialog, l, row, (event->state & GDK_SHIFT_MASK) != 0, (event->state & GDK_CONTROL_MASK) != 0);
    QueueHit(ref->dialog, ref->item);
    (void)widget;
    return TRUE;
}

// Changes of GTK's own (keys of the view such as Home and End) are hits as well.
void OnListSelectionChanged(GtkTreeSelection*, gpointer data) {
    auto* ref = static_cast<ListRef*>(data);
    if (ref->dialog->settingDepth) return;
    if (ListState* l = ListOf(ref->dialog, ref->item)) l->doubleClick = false;
    QueueHit(ref->dialog, ref->item);
}

// The list's keys: Ctrl+A, and Up and Down with or without Shift.
bool ListKey(DialogRef d, int16_t item, ListState* l, uint32_t keyval, bool shift, bool ctrl) {
    const bool up = keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up;
    const bool down = keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down;
    const bool all = ctrl && (keyval == GDK_KEY_a || keyval == GDK_KEY_A);
    // Keys other than these are refused and go on to the caller's queue, Ctrl with an arrow among
    // them.
    if (!all && !((up || down) && !ctrl)) return false;
    const int32_t n = RowCount(l);
    ++d->settingDepth;
    if (all) {
        gtk_tree_selection_select_all(SelectionOf(l));
    } else if (n > 0) {
        const std::vector<int32_t> rows = SelectedRows(l);
        int32_t target = -1;
        // With nothing selected, Up starts at the last row and Down at the first. With rows 3 and
        // 4 of 10 selected, Up goes to 2 and Down to 5; Shift keeps 3 and 4 selected as well. At
        // either end there is no target and the selection stays.
        if (rows.empty()) target = up ? n - 1 : 0;
        else if (up && rows.front() > 0) target = rows.front() - 1;
        else if (down && rows.back() < n - 1) target = rows.back() + 1;
        if (target >= 0) {
            if (!shift) gtk_tree_selection_unselect_all(SelectionOf(l));
            SetRowSelected(l, target, true);
            l->anchor = target;
            ScrollToRow(l, target);
        }
    }
    --d->settingDepth;
    l->doubleClick = false;
    // The hit is queued even when the selection could not move, and the key counts as taken.
    QueueHit(d, item);
    return true;
}

bool ListTakesKey(DialogRef d, const GdkEventKey* event) {
    for (size_t i = 1; i < d->items.size(); ++i) {
        ListState* l = ListOf(d, int16_t(i));
        // Only the first list that is visible and enabled is asked. If it refuses the key, later
        // lists are not tried and the key goes to the caller.
        if (!l || !gtk_widget_is_sensitive(d->items[i]) || !gtk_widget_get_visible(d->items[i])) continue;
        return ListKey(d, int16_t(i), l, event->keyval, (event->state & GDK_SHIFT_MASK) != 0,
                       (event->state & GDK_CONTROL_MASK) != 0);
    }
    return false;
}

// Fits the layout's tree view with a one-column text store and a look of fixed, low rows, and puts
// the list's own mouse and selection handling in place. A model set in the layout is replaced.
void BindList(DialogRef d, int16_t item, GtkWidget* scrolled, GtkTreeView* view) {
    auto* l = new ListState;
    l->view = view;
    l->store = gtk_list_store_new(1, G_TYPE_STRING);
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(l->store));
    g_object_unref(l->store);   // the view holds it
    g_object_set_data_full(G_OBJECT(scrolled), kListKey, l, [](gpointer p) { delete static_cast<ListState*>(p); });
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_tree_view_set_headers_visible(view, FALSE);
    gtk_tree_view_set_enable_search(view, FALSE);
    // The dialog handles the list's keys, so the view never takes the focus
    // (taking it would move GTK's cursor and select a row of its own).
    gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    const std::string family = FontNameForFontNumber(1);
    g_object_set(cell, "size-points", 9.0, "ypad", 0, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    if (!family.empty()) g_object_set(cell, "family", family.c_str(), nullptr);
    gtk_cell_renderer_set_fixed_size(cell, -1, kListRowHeight);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("", cell, "text", 0, nullptr);
    // The fixed height mode set below works only when the columns have fixed sizing, so this must
    // come first.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_expand(column, TRUE);
    gtk_tree_view_append_column(view, column);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
    // A tree view's rows are at least as high as its expanders (their size
    // and 4 pixels): small expanders let the rows keep the cell's height.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css,
        "treeview { -GtkTreeView-vertical-separator: 0; -GtkTreeView-expander-size: 8; -GtkWidget-focus-line-width: 0; }"
        "treeview:not(:selected) { background-color: white; color: black; }",
        -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(view)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
    auto* ref = new ListRef{d, item};
    // A separate reference hangs on the view, since the signals come from the view and its
    // selection, while the list's state hangs on the scrolled window around it.
    g_object_set_data_full(G_OBJECT(view), "qv-list-ref", ref, [](gpointer p) { delete static_cast<ListRef*>(p); });
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnListPress), ref);
    g_signal_connect(selection, "changed", G_CALLBACK(OnListSelectionChanged), ref);
}

}  // namespace

void SetDialogListRows(DialogRef d, int16_t item, const std::vector<std::string>& utf8) {
    ListState* l = ListOf(d, item);
    if (!l) return;
    // Clearing the store removes selected rows, which GTK reports as a changed selection; that
    // must not look like a click.
    ++d->settingDepth;
    gtk_list_store_clear(l->store);
    for (const std::string& text : utf8) gtk_list_store_insert_with_values(l->store, nullptr, -1, 0, text.c_str(), -1);
    --d->settingDepth;
    // The old anchor would point to a row of the former contents, so the next Shift click starts
    // afresh.
    l->anchor = -1;
}

int32_t CountDialogListRows(DialogRef d, int16_t item) {
    ListState* l = ListOf(d, item);
    return l ? RowCount(l) : 0;
}

std::string GetDialogListRowText(DialogRef d, int16_t item, int32_t row) {
    ListState* l = ListOf(d, item);
    GtkTreeIter iter;
    if (!l || !RowIter(l, row, iter)) return std::string();
    gchar* text = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(l->store), &iter, 0, &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void SetDialogListRowText(DialogRef d, int16_t item, int32_t row, const std::string& utf8) {
    ListState* l = ListOf(d, item);
    GtkTreeIter iter;
    if (l && RowIter(l, row, iter)) gtk_list_store_set(l->store, &iter, 0, utf8.c_str(), -1);
}

void InsertDialogListRow(DialogRef d, int16_t item, int32_t row, const std::string& utf8) {
    ListState* l = ListOf(d, item);
    if (!l) return;
    const int32_t n = RowCount(l);
    // A negative row, or one at or past the end, appends. GTK takes -1 for that.
    gtk_list_store_insert_with_values(l->store, nullptr, row < 0 || row >= n ? -1 : row, 0, utf8.c_str(), -1);
    // An insertion at or above the anchor pushes its row down by one, and the anchor follows: with
    // the anchor at 4, a row inserted at 2 makes it 5. An appended row leaves it alone.
    if (l->anchor >= row && row >= 0 && row < n) ++l->anchor;
}

void DeleteDialogListRows(DialogRef d, int16_t item, int32_t row, int32_t count) {
    ListState* l = ListOf(d, item);
    if (!l || row < 0) return;
    ++d->settingDepth;
    GtkTreeIter iter;
    // The same index is removed each time, because the rows below move up. Row 3 with a count of 2
    // removes the old rows 3 and 4. Past the last row there is nothing left to find and the loop
    // ends early.
    for (; count > 0 && RowIter(l, row, iter); --count) gtk_list_store_remove(l->store, &iter);
    --d->settingDepth;
    l->anchor = -1;
}

bool IsDialogListRowSelected(DialogRef d, int16_t item, int32_t row) {
    ListState* l = ListOf(d, item);
    return l && RowSelected(l, row);
}

std::vector<int32_t> GetDialogListSelection(DialogRef d, int16_t item) {
    ListState* l = ListOf(d, item);
    return l ? SelectedRows(l) : std::vector<int32_t>();
}

void SelectDialogListRow(DialogRef d, int16_t item, int32_t row, bool selected) {
    ListState* l = ListOf(d, item);
    if (!l) return;
    ++d->settingDepth;
    SetRowSelected(l, row, selected);
    --d->settingDepth;
    if (selected) {
        // A row selected by the caller becomes the start for a later Shift click, as a clicked one
        // does, and is brought into view. Deselecting does neither.
        l->anchor = row;
        ScrollToRow(l, row);
    }
}

void ClearDialogListSelection(DialogRef d, int16_t item) {
    ListState* l = ListOf(d, item);
    if (!l) return;
    ++d->settingDepth;
    gtk_tree_selection_unselect_all(SelectionOf(l));
    --d->settingDepth;
}

// Reading the mark clears it, so a double click is acted on once even when several hits on the
// list are waiting.
bool DialogListTakeDoubleClick(DialogRef d, int16_t item) {
    ListState* l = ListOf(d, item);
    if (!l || !l->doubleClick) return false;
    l->doubleClick = false;
    return true;
}

// Gives a row's place in dialog coordinates, taking the scroll position into account; a row
// scrolled out of view can lie outside the list's own rectangle. Before the view is realized the
// result is a default rectangle.
Rect GetDialogListRowRect(DialogRef d, int16_t item, int32_t row) {
    ListState* l = ListOf(d, item);
    Rect r;
    GtkTreeIter iter;
    if (!l || !RowIter(l, row, iter) || !gtk_widget_get_realized(GTK_WIDGET(l->view)) || !d->fixed) return r;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area;
    gtk_tree_view_get_background_area(l->view, path, nullptr, &area);
    gtk_tree_path_free(path);
    int wx = 0, wy = 0;
    // The area is given in the coordinates of the inner window that holds the rows. It goes first
    // to the view's coordinates and from there to the dialog's container.
    gtk_tree_view_convert_bin_window_to_widget_coords(l->view, area.x, area.y, &wx, &wy);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(l->view), d->fixed, wx, wy, &x, &y)) return r;
    r.left = int16_t(x);
    r.top = int16_t(y);
    r.right = int16_t(x + area.width);
    r.bottom = int16_t(y + area.height);
    return r;
}

void DialogTestClickListRow(DialogRef d, int16_t item, int32_t row, bool shift, bool ctrl, bool doubleClick) {
    ListState* l = ListOf(d, item);
    if (!l || !gtk_widget_get_realized(GTK_WIDGET(l->view))) return;
    GdkRectangle area{0, 0, 0, 0};
    if (row >= 0 && row < RowCount(l)) {
        // The row is scrolled into view first, as a user would.
        ScrollToRow(l, row);
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        // Scrolling takes effect only as the main loop runs, so events are served until the whole
        // row lies in view. After 500 rounds of 2 ms, about a second, the click is sent to
        // wherever the row then is.
        for (int wait = 0; wait < 500; ++wait) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            gtk_tree_view_get_background_area(l->view, path, nullptr, &area);
            const int height = gdk_window_get_height(gtk_tree_view_get_bin_window(l->view));
            if (area.y >= 0 && area.y + area.height <= height) break;
            g_usleep(2000);
        }
        gtk_tree_path_free(path);
    } else {
        // Below the last row.
        GdkWindow* bin = gtk_tree_view_get_bin_window(l->view);
        // Aims just above the lower edge of the rows' window, which is below the last row only
        // when the rows do not fill the view.
        area.y = gdk_window_get_height(bin) - 2;
        area.height = 1;
        area.width = 10;
    }
    GdkWindow* bin = gtk_tree_view_get_bin_window(l->view);
    const int x = area.x + std::max(1, area.width / 2), y = area.y + area.height / 2;
    const GdkModifierType state =
        GdkModifierType((shift ? GDK_SHIFT_MASK : 0) | (ctrl ? GDK_CONTROL_MASK : 0));
    const auto send = [&](GdkEventType type) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(bin));
        e->button.send_event = TRUE;
        e->button.time = GDK_CURRENT_TIME;
        e->button.x = x;
        e->button.y = y;
        gint rootX = 0, rootY = 0;
        gdk_window_get_root_coords(bin, x, y, &rootX, &rootY);
        e->button.x_root = rootX;
        e->button.y_root = rootY;
        e->button.button = 1;
        e->button.state = guint(state) | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
    };
    send(GDK_BUTTON_PRESS);
    send(GDK_BUTTON_RELEASE);
    if (doubleClick) {
        // The same series GTK gets from a real double click: after the first press and release
        // comes a plain press, then the double press, then the release. OnListPress depends on
        // this order for its mark.
        send(GDK_BUTTON_PRESS);
        send(GDK_2BUTTON_PRESS);
        send(GDK_BUTTON_RELEASE);
    }
}

void DialogTestPressKeyWithShift(DialogRef d, uint32_t keyval, bool shift, bool ctrl) {
    if (!d) return;
    gui::SendKeyToWidget(d->window, keyval,
                         GdkModifierType((shift ? GDK_SHIFT_MASK : 0) | (ctrl ? GDK_CONTROL_MASK : 0)));
}

}  // namespace tb
