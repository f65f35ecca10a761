// Scroll bars and push buttons on GTK. A scroll bar's GtkAdjustment mirrors
// the control's range with the view size as its page; every change GTK asks
// for is turned into an action part and left to the action routine.
#include "Toolbox/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Toolbox/Fonts.h"
#include "Toolbox/GuiInternal.h"
#include "Toolbox/Windows.h"

namespace tb {

enum class ControlKind { scrollBar, pushButton, progressBar, editText, popupButton };

// One record serves all kinds of control, and fields a kind does not use keep their defaults. The
// record holds the true state and the GTK widget follows it: SyncAdjustment carries over value and
// range, Place carries over bounds and visibility. User input comes back through the signal
// handlers, which end in TrackControlPart. DisposeControl frees the record.
struct Control {
    ControlKind kind = ControlKind::scrollBar;
    WindowRef window = nullptr;
    GtkWidget* widget = nullptr;
    GtkAdjustment* adjustment = nullptr;
    int16_t value = 0, minimum = 0, maximum = 0, viewSize = 0;
    ControlActionProcPtr action = nullptr;
    void* refCon = nullptr;
    Rect bounds;
    bool visible = true;
    ControlPartCode hilite = 0;
    // While set, OnChangeValue swallows change requests.
    bool syncing = false;
    bool indeterminate = false;  // progress bars: pulses at each update
    bool placed = false;  // the widget stands at placedBounds, shown when placedVisible
    Rect placedBounds;
    bool placedVisible = false;
    // Edit text: the one level of undo, and the text as the last change left it.
    std::string undoText, lastText, beforeEdit;
    bool canUndo = false;
    bool editPending = false;  // beforeEdit holds the text before the edit under way
    // While set, OnEditChanged ignores changes, so text set by the program does not become an undo
    // step of its own.
    bool settingText = false;
    // Held only by edit text controls; DisposeControl gives this reference back.
    GtkCssProvider* css = nullptr;
    uint32_t commandID = 0;
    bool synced = false;  // the widget shows value, range and view size as they are
    // Popup buttons: the menu, the title and the label showing both.
    MenuRef menu = nullptr;
    std::string title;
    GtkWidget* label = nullptr;
    // Set while the popup's menu is open, so a further click cannot open it again.
    bool tracking = false;
};

namespace {

std::vector<Control*> sControls;

// Compares addresses without reading through the pointer. The public calls test their control here
// first, so null or a disposed control gives a neutral answer or does nothing.
bool Known(ControlRef c) { return c && std::find(sControls.begin(), sControls.end(), c) != sControls.end(); }

// A square counts as horizontal: 16 by 16 gives false.
bool Vertical(const Rect& r) { return r.bottom - r.top > r.right - r.left; }

// The adjustment shows the control's state; GTK's own moves never stick.
void SyncProgress(Control* c) {
    GtkProgressBar* bar = GTK_PROGRESS_BAR(c->widget);
    // Each sync of an indeterminate bar moves its block one step, which is why SetControlValue
    // never skips progress bars.
    if (c->indeterminate) {
        gtk_progress_bar_pulse(bar);
        return;
    }
    // The subtraction is done in int, so even the full 16-bit range does not overflow. With a
    // range of 0 to 200, a value of 50 gives 0.25; an empty range gives 0.
    const int span = c->maximum - c->minimum;
    gtk_progress_bar_set_fraction(bar, span > 0 ? double(c->value - c->minimum) / span : 0.0);
}

// The popup's label: its title, then the chosen item's text.
void SyncPopupLabel(Control* c) {
    std::string text = c->title;
    // With a value of 0 or one past the menu's last item, the label shows the title alone.
    if (c->menu && c->value >= 1 && c->value <= CountMenuItems(c->menu)) {
        if (!text.empty()) text += " ";
        text += GetMenuItemTextUTF8(c->menu, MenuItemIndex(c->value));
    }
    // Setting a label asks GTK for a new layout. DrawControls comes here at every drawing, so an
    // unchanged text must be left alone.
    if (text != gtk_label_get_text(GTK_LABEL(c->label))) gtk_label_set_text(GTK_LABEL(c->label), text.c_str());
}

// Marks the widget as up to date and pushes the record's state to it. Changes to the range clear
// `synced` first, so that SetControlValue does not skip this call.
void SyncAdjustment(Control* c) {
    c->synced = true;
    if (c->kind == ControlKind::progressBar) SyncProgress(c);
    if (c->kind == ControlKind::popupButton) SyncPopupLabel(c);
    if (!c->adjustment) return;
    c->syncing = true;
    const double page = std::max<int>(1, c->viewSize);
    // GTK lets an adjustment's value go no further than upper minus page size, so the page is
    // added to the maximum. With a range of 0 to 100 and a view size of 20, upper is 120 and the
    // value can still reach 100. The page is at least 1, even for a zero or negative view size.
    gtk_adjustment_configure(c->adjustment, c->value, c->minimum, double(std::max(c->maximum, c->minimum)) + page, 1,
                             page, page);
    c->syncing = false;
}

// Moves the widget only when its place changed: every move asks GTK for a
// new layout, and the window's draw handler lays its controls out.
void Place(Control* c) {
    const int width = c->bounds.right - c->bounds.left, height = c->bounds.bottom - c->bounds.top;
    // An empty or inverted rectangle hides the widget even when the control is meant to be
    // visible; it appears once it gets a real size.
    const bool visible = c->visible && width > 0 && height > 0;
    const Rect& p = c->placedBounds;
    const bool same = c->placed && p.top == c->bounds.top && p.left == c->bounds.left &&
                      p.bottom == c->bounds.bottom && p.right == c->bounds.right;
    if (same && visible == c->placedVisible) return;
    GtkWidget* layout = gui::ContentWidget(c->window);
    // Returns before the placed fields are set, so a later call tries again.
    if (!layout) return;
    if (!same) {
        gtk_layout_move(GTK_LAYOUT(layout), c->widget, c->bounds.left, c->bounds.top);
        // An empty rectangle leaves the old size request in place, since the widget is about to be
        // hidden anyway.
        if (width > 0 && height > 0) gtk_widget_set_size_request(c->widget, width, height);
    }
    if (visible) gtk_widget_show(c->widget);
    else gtk_widget_hide(c->widget);
    c->placed = true;
    c->placedBounds = c->bounds;
    c->placedVisible = visible;
}

// Turns GTK's scroll kind into a part. `jump` tells the caller that the position GTK proposes
// counts, as in a thumb drag; for steps and pages the action routine decides how far to go.
ControlPartCode PartForScroll(GtkScrollType scroll, bool& jump) {
    jump = false;
    switch (scroll) {
        case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT: return kControlUpButtonPart;
        case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT: return kControlDownButtonPart;
        case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT: return kControlPageUpPart;
        case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT: return kControlPageDownPart;
        default: jump = true; return kControlIndicatorPart;
    }
}

gboolean OnChangeValue(GtkRange*, GtkScrollType scroll, gdouble value, gpointer data) {
    auto* c = static_cast<Control*>(data);
    // TRUE tells GTK the request is handled, so its own handler never moves the thumb. Every path
    // here returns it.
    if (c->syncing || c->hilite == kControlInactivePart) return TRUE;
    bool jump = false;
    ControlPartCode part = PartForScroll(scroll, jump);
    if (jump) {
        // GTK may propose a position beyond the ends, so it is rounded and then held to the range:
        // with a maximum of 100, 100.6 becomes 101 and then 100.
        const auto dragged = int16_t(std::clamp<int>(int(std::lround(value)), c->minimum, std::max(c->minimum, c->maximum)));
        // Small drags that round to the present value do not call the action.
        if (dragged == c->value) return TRUE;
        // Stored before the action runs, so the action can read the new position with
        // GetControlValue. For the arrow and page parts the value is still the old one, and the
        // action must change it.
        c->value = dragged;
    }
    gui::NoteUserInput(0, false);
    TrackControlPart(c, part);
    // The action may have disposed of the control, so it is looked up again. The sync then puts
    // the thumb where the record says, whether or not the action moved it.
    if (Known(c)) SyncAdjustment(c);
    return TRUE;
}

void OnClicked(GtkButton*, gpointer data) {
    auto* c = static_cast<Control*>(data);
    gui::NoteUserInput(0, false);
    // Nothing may touch `c` after this call, because the action may have disposed of it.
    TrackControlPart(c, kControlButtonPart);
}

void SendCommand(Control* c) {
    // A command ID of 0 means that the control sends no command.
    if (!c->commandID) return;
    Event e;
    e.eventClass = kEventClassCommand;
    e.kind = kEventCommandProcess;
    e.window = c->window;
    e.commandID = c->commandID;
    SendEventToEventTarget(&e, GetWindowEventTarget(c->window));
}

// What choosing an item does: the value, then the action and the command.
void ChoosePopupItem(Control* c, uint16_t item) {
    if (c->kind != ControlKind::popupButton || c->hilite == kControlInactivePart) return;
    // The item is held to the control's range, not to the menu's length. With the range of 1 to 1
    // a new popup has, item 3 becomes 1, so the maximum must be raised before later items can be
    // chosen.
    c->value = int16_t(std::clamp<int>(item, c->minimum, std::max(c->minimum, c->maximum)));
    // The label is brought up to date before the action runs, and the action already sees the new
    // value.
    SyncAdjustment(c);
    TrackControlPart(c, kControlMenuPart);
}

// The menu opens below the button, the chosen item highlighted.
void OnPopupClicked(GtkButton*, gpointer data) {
    auto* c = static_cast<Control*>(data);
    if (c->tracking || !c->menu || c->hilite == kControlInactivePart) return;
    gui::NoteUserInput(0, false);
    // A Point takes the vertical coordinate first, so this is the button's bottom left corner.
    Point corner{c->bounds.bottom, c->bounds.left};
    LocalToGlobal(c->window, corner);
    c->tracking = true;
    // A negative value is raised to 0 before it becomes an unsigned item number; otherwise -1
    // would turn into a very large one.
    const int32_t result = PopUpMenuSelect(c->menu, corner.v, corner.h, MenuItemIndex(std::max<int16_t>(0, c->value)));
    // The control may have been disposed of while the menu was open; in that case even `tracking`
    // must not be written.
    if (!Known(c)) return;
    c->tracking = false;
    // The result holds the menu ID in its high 16 bits and the item in its low 16, so 0x00050003
    // is item 3 of menu 5. Zero means that nothing was chosen, and a choice from a menu with
    // another ID is ignored.
    if (result == 0 || (result >> 16) != GetMenuID(c->menu)) return;
    ChoosePopupItem(c, uint16_t(result & 0xFFFF));
}

// The caller must already have checked that the window has a content widget. The layout takes over
// the GTK widget, and sControls keeps the record until DisposeControl. The widget stays hidden
// until the caller calls Place, once the remaining fields are filled in.
Control* NewControl(WindowRef window, ControlKind kind, const Rect& bounds, GtkWidget* widget) {
    auto* c = new Control;
    c->kind = kind;
    c->window = window;
    c->bounds = bounds;
    c->widget = widget;
    gtk_layout_put(GTK_LAYOUT(gui::ContentWidget(window)), widget, bounds.left, bounds.top);
    sControls.push_back(c);
    return c;
}

}  // namespace

OSStatus CreateScrollBarControl(WindowRef window, const Rect& bounds, int16_t value, int16_t minimum, int16_t maximum,
                                int16_t viewSize, ControlActionProcPtr action, ControlRef* outControl) {
    // Cleared first, so a failing call leaves null in the caller's variable.
    if (outControl) *outControl = nullptr;
    if (!gui::ContentWidget(window)) return paramErr;
    // The numbers are only placeholders; SyncAdjustment sets the real range below. The scroll bar
    // holds the reference to the adjustment, so the record's pointer is good for as long as the
    // widget lives.
    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
    GtkWidget* bar = gtk_scrollbar_new(Vertical(bounds) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                                       adjustment);
    Control* c = NewControl(window, ControlKind::scrollBar, bounds, bar);
    c->adjustment = adjustment;
    c->minimum = minimum;
    // A maximum below the minimum is raised to it, so 10 to 5 becomes 10 to 10. std::clamp on the
    // next line needs bounds in the right order.
    c->maximum = std::max(minimum, maximum);
    c->value = int16_t(std::clamp(value, c->minimum, c->maximum));
    c->viewSize = viewSize;
    c->action = action;
    SyncAdjustment(c);
    g_signal_connect(bar, "change-value", G_CALLBACK(OnChangeValue), c);
    Place(c);
    if (outControl) *outControl = c;
    return noErr;
}

OSStatus CreatePushButtonControl(WindowRef window, const Rect& bounds, const unsigned char* title,
                                 ControlActionProcPtr action, ControlRef* outControl) {
    if (outControl) *outControl = nullptr;
    if (!gui::ContentWidget(window)) return paramErr;
    GtkWidget* button = gtk_button_new_with_label(gui::PToUTF8(title).c_str());
    Control* c = NewControl(window, ControlKind::pushButton, bounds, button);
    c->action = action;
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), c);
    Place(c);
    if (outControl) *outControl = c;
    return noErr;
}

OSStatus CreatePopupButtonControl(WindowRef window, const Rect& bounds, const unsigned char* title, MenuRef menu,
                                  ControlActionProcPtr action, ControlRef* outControl) {
    if (outControl) *outControl = nullptr;
    if (!gui::ContentWidget(window)) return paramErr;
    GtkWidget* button = gtk_button_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // The button keeps the width it was given whatever the item's text.
    gtk_label_set_width_chars(GTK_LABEL(label), 1);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_MENU), FALSE,
                     FALSE, 0);
    gtk_container_add(GTK_CONTAINER(button), box);
    // Shows only the button's contents; the button itself is shown or hidden by Place.
    gtk_widget_show_all(box);
    Control* c = NewControl(window, ControlKind::popupButton, bounds, button);
    // The control only refers to the menu and does not dispose of it, so the menu must outlive its
    // use here.
    c->menu = menu;
    c->title = gui::PToUTF8(title);
    c->label = label;
    c->action = action;
    c->minimum = 1;
    c->maximum = 1;
    c->value = 1;
    // Needs `label` to be set already, because it writes the popup's text.
    SyncAdjustment(c);
    g_signal_connect(button, "clicked", G_CALLBACK(OnPopupClicked), c);
    Place(c);
    if (outControl) *outControl = c;
    return noErr;
}

MenuRef GetControlPopupMenu(ControlRef c) { return Known(c) ? c->menu : nullptr; }

// Takes the same path as a real choice, without opening the menu.
void PopupButtonTestChoose(ControlRef c, uint16_t item) {
    if (Known(c)) ChoosePopupItem(c, item);
}

void SetControlCommandID(ControlRef c, uint32_t commandID) {
    if (Known(c)) c->commandID = commandID;
}
uint32_t GetControlCommandID(ControlRef c) { return Known(c) ? c->commandID : 0; }

void SetControlFontStyle(ControlRef c, const TextStyle& style) {
    if (!Known(c) || (c->kind != ControlKind::pushButton && c->kind != ControlKind::popupButton)) return;
    // The limits keep the size to three digits, so the rule with both styles fits the buffer
    // below.
    const int size = std::clamp<int>(style.size, 1, 999);
    char css[256];
    std::snprintf(css, sizeof css,
                  "button { min-height: 0; min-width: 0; padding: 0 4px; font-size: %dpx; %s%s}", size,
                  (style.face & kFaceBold) ? "font-weight: bold; " : "", (style.face & kFaceItalic) ? "font-style: italic; " : "");
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(c->widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The label inherits the size from the button.
    g_object_unref(provider);
}

OSStatus CreateProgressBarControl(WindowRef window, const Rect& bounds, int16_t value, int16_t minimum,
                                  int16_t maximum, bool indeterminate, ControlRef* outControl) {
    if (outControl) *outControl = nullptr;
    if (!gui::ContentWidget(window)) return paramErr;
    GtkWidget* bar = gtk_progress_bar_new();
    // A twentieth of the bar's length for each pulse.
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(bar), 0.05);
    Control* c = NewControl(window, ControlKind::progressBar, bounds, bar);
    c->minimum = minimum;
    c->maximum = std::max(minimum, maximum);
    c->value = int16_t(std::clamp(value, c->minimum, c->maximum));
    // Set before the first sync, which either pulses the bar or fills it to its value.
    c->indeterminate = indeterminate;
    SyncAdjustment(c);
    Place(c);
    if (outControl) *outControl = c;
    return noErr;
}

void SetControlIndeterminate(ControlRef c, bool indeterminate) {
    if (!Known(c) || c->kind != ControlKind::progressBar) return;
    c->indeterminate = indeterminate;
    // Takes effect at once: turning it on gives the first pulse, turning it off shows the fraction
    // for the present value.
    SyncAdjustment(c);
}
bool IsControlIndeterminate(ControlRef c) { return Known(c) && c->indeterminate; }

// A popup's title is only the first part of its label, so the whole label is built again. For
// kinds other than popups and push buttons the call does nothing.
void SetControlTitle(ControlRef c, const unsigned char* title) {
    if (Known(c) && c->kind == ControlKind::popupButton) {
        c->title = gui::PToUTF8(title);
        SyncPopupLabel(c);
        return;
    }
    if (!Known(c) || c->kind != ControlKind::pushButton) return;
    gtk_button_set_label(GTK_BUTTON(c->widget), gui::PToUTF8(title).c_str());
}
void GetControlTitle(ControlRef c, unsigned char* title) {
    // Emptied first, so an unknown control or one without a title gives an empty string.
    title[0] = 0;
    if (Known(c) && c->kind == ControlKind::popupButton) {
        gui::UTF8ToP(c->title, title);
        return;
    }
    if (!Known(c) || c->kind != ControlKind::pushButton) return;
    const char* label = gtk_button_get_label(GTK_BUTTON(c->widget));
    if (label) gui::UTF8ToP(label, title);
}

void DisposeControl(ControlRef control) {
    if (!Known(control)) return;
    // Taken off the list before anything is torn down, so code that runs during the destruction
    // already finds the control unknown.
    sControls.erase(std::find(sControls.begin(), sControls.end(), control));
    // The handlers carry the record as their data and use it without a lookup, so they must be
    // gone before it is deleted.
    g_signal_handlers_disconnect_by_data(control->widget, control);
    gtk_widget_destroy(control->widget);
    if (control->css) g_object_unref(control->css);
    delete control;
}

// ---- Edit text ----

namespace {

bool IsEditText(ControlRef c) { return Known(c) && c->kind == ControlKind::editText; }

// Returns a copy, since the entry's own buffer changes with the next edit. The undo code relies on
// this to compare the text before and after.
std::string EntryText(Control* c) { return gtk_entry_get_text(GTK_ENTRY(c->widget)); }

// A key reaching the field may change its text in several steps (a replaced
// selection is a deletion and then an insertion): the text before the key is
// what undo gives back, for every change until the key is released.
gboolean OnEditKey(GtkWidget*, GdkEventKey*, gpointer data) {
    auto* c = static_cast<Control*>(data);
    c->beforeEdit = EntryText(c);
    c->editPending = true;
    // FALSE lets the entry go on to handle the key itself.
    return FALSE;
}

gboolean OnEditKeyReleased(GtkWidget*, GdkEventKey*, gpointer data) {
    static_cast<Control*>(data)->editPending = false;
    return FALSE;
}

void OnEditChanged(GtkEditable*, gpointer data) {
    auto* c = static_cast<Control*>(data);
    // Commands that work with settingText set record their undo text themselves.
    if (c->settingText) return;
    // Typing x over a selected abc gives two changes, first to an empty text and then to x. Both
    // store abc, so one undo brings it back. A change made without a key or a cut falls back on
    // the text the previous change left.
    c->undoText = c->editPending ? c->beforeEdit : c->lastText;
    c->canUndo = true;
    c->lastText = EntryText(c);
}

// Does for a cut what OnEditKey does for a key; the caller must clear editPending afterwards.
void BeginEdit(Control* c) {
    c->beforeEdit = EntryText(c);
    c->editPending = true;
}

// An editing command made its change as one step (settingText set around
// it): the text before it is the undo text, when it changed anything.
void EndQuietEdit(Control* c, const std::string& before) {
    c->settingText = false;
    // A command that changed nothing leaves the earlier undo text in place.
    if (EntryText(c) != before) {
        c->undoText = before;
        c->canUndo = true;
    }
    // OnEditChanged was held off during the command, so the record is brought up to date here.
    c->lastText = EntryText(c);
    c->editPending = false;
}

// Leaves undoText and canUndo alone; each caller decides what happens to them.
void SetEntryQuietly(Control* c, const std::string& utf8) {
    c->settingText = true;
    gtk_entry_set_text(GTK_ENTRY(c->widget), utf8.c_str());
    c->settingText = false;
    // Read back from the entry rather than copied from the argument, so it matches what the field
    // really holds.
    c->lastText = EntryText(c);
    c->editPending = false;
}

// Makes a CSS string of a font name. Quotes and backslashes get a backslash in front, and line
// ends are dropped because a plain CSS string cannot run across lines.
std::string CssQuoted(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n' || ch == '\r') continue;
        out += ch;
    }
    return out + "\"";
}

}  // namespace

OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect& bounds, const std::string& utf8,
                                      const TextStyle& style, ControlRef* outControl) {
    if (outControl) *outControl = nullptr;
    if (!gui::ContentWidget(window)) return paramErr;
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_visibility(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // the rectangle decides the width
    // The list draws at 72 dots an inch, so its point sizes are pixels here too.
    // The field stands over the list's own drawing of the name: it is opaque.
    std::string css = "entry { min-height: 0; padding: 0 2px; border-width: 1px; border-style: solid; "
                      "background-color: @theme_base_color; background-image: none; font-family: " +
                      CssQuoted(FontNameForFontNumber(style.font)) + "; font-size: " +
                      std::to_string(std::max<int16_t>(style.size, 1)) + "px; font-weight: " +
                      ((style.face & kFaceBold) ? "bold" : "normal") + "; font-style: " +
                      ((style.face & kFaceItalic) ? "italic" : "normal") + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    Control* c = NewControl(window, ControlKind::editText, bounds, entry);
    // The style context keeps its own reference to the provider; this one is released in
    // DisposeControl.
    c->css = provider;
    // Makes the first text lastText without an undo step, so undoing the first edit returns to it.
    SetEntryQuietly(c, utf8);
    // Connected handlers run before the entry's own key handling, so OnEditKey still sees the text
    // as it was before the key.
    g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEditKey), c);
    g_signal_connect(entry, "key-release-event", G_CALLBACK(OnEditKeyReleased), c);
    g_signal_connect(entry, "changed", G_CALLBACK(OnEditChanged), c);
    Place(c);
    if (outControl) *outControl = c;
    return noErr;
}

std::string GetEditTextUTF8(ControlRef c) { return IsEditText(c) ? EntryText(c) : std::string(); }

void SetEditTextUTF8(ControlRef c, const std::string& utf8) {
    if (!IsEditText(c)) return;
    SetEntryQuietly(c, utf8);
    // Text set by the program starts afresh: undo cannot go back to what stood there before.
    c->canUndo = false;
    c->undoText.clear();
}

void SetKeyboardFocusToEditText(ControlRef c) {
    if (!IsEditText(c)) return;
    gtk_widget_grab_focus(c->widget);
    // An end of -1 means the end of the text, so typing replaces the whole field.
    gtk_editable_select_region(GTK_EDITABLE(c->widget), 0, -1);
}

bool EditTextHasFocus(ControlRef c) { return IsEditText(c) && gtk_widget_has_focus(c->widget); }

void GetEditTextSelection(ControlRef c, int& start, int& end) {
    start = end = 0;
    if (!IsEditText(c)) return;
    // Without a selection both ends are the insertion point. Positions count characters, not UTF-8
    // bytes.
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(c->widget), &start, &end))
        start = end = gtk_editable_get_position(GTK_EDITABLE(c->widget));
}

void EditTextCut(ControlRef c) {
    if (!IsEditText(c)) return;
    // The cut's change arrives while the signal is being emitted, so OnEditChanged finds the text
    // saved here. With nothing selected there is no change, and the earlier undo text stays.
    BeginEdit(c);
    g_signal_emit_by_name(c->widget, "cut-clipboard");
    c->editPending = false;
}

void EditTextCopy(ControlRef c) {
    if (IsEditText(c)) g_signal_emit_by_name(c->widget, "copy-clipboard");
}

void EditTextPaste(ControlRef c) {
    if (!IsEditText(c)) return;
    // The clipboard's text is in the field before the command returns.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    // Without text on the clipboard the selection and the undo state stay as they are.
    if (!text) return;
    // One line: a pasted line end would make a name no one can type.
    std::string line = text;
    g_free(text);
    line.erase(std::remove_if(line.begin(), line.end(), [](char ch) { return ch == '\n' || ch == '\r'; }),
               line.end());
    GtkEditable* editable = GTK_EDITABLE(c->widget);
    const std::string before = EntryText(c);
    // The deletion and the insertion count as one change, so a single undo takes back the whole
    // paste.
    c->settingText = true;
    gtk_editable_delete_selection(editable);
    // Read after the deletion, which may move the insertion point. With bc selected in abcd,
    // pasting xyz leaves ad with the position at 1; the insertion gives axyzd and moves `pos` on
    // to 4.
    gint pos = gtk_editable_get_position(editable);
    gtk_editable_insert_text(editable, line.c_str(), -1, &pos);
    gtk_editable_set_position(editable, pos);
    EndQuietEdit(c, before);
}

void EditTextClear(ControlRef c) {
    if (!IsEditText(c)) return;
    const std::string before = EntryText(c);
    c->settingText = true;
    gtk_editable_delete_selection(GTK_EDITABLE(c->widget));
    // With nothing selected the text is unchanged, so the earlier undo text is kept.
    EndQuietEdit(c, before);
}

void EditTextSelectAll(ControlRef c) {
    if (IsEditText(c)) gtk_editable_select_region(GTK_EDITABLE(c->widget), 0, -1);
}

void EditTextUndo(ControlRef c) {
    if (!IsEditText(c) || !c->canUndo) return;
    const std::string now = EntryText(c);
    SetEntryQuietly(c, c->undoText);
    gtk_editable_set_position(GTK_EDITABLE(c->widget), -1);
    // The present text and the undo text change places and canUndo stays set, so a second undo
    // brings the edit back.
    c->undoText = now;
}

bool EditTextCanUndo(ControlRef c) { return IsEditText(c) && c->canUndo; }

namespace gui {
void DisposeControlsOf(WindowRef window) {
    // Collected first, because DisposeControl erases from sControls and would upset a loop running
    // over it.
    std::vector<Control*> mine;
    for (Control* c : sControls)
        if (c->window == window) mine.push_back(c);
    for (Control* c : mine) DisposeControl(c);
}
}  // namespace gui

int16_t GetControlValue(ControlRef c) { return Known(c) ? c->value : 0; }
// A change that changes nothing asks GTK for nothing: a window that sets
// its ranges while it draws would otherwise be drawn again at once.
void SetControlValue(ControlRef c, int16_t value) {
    if (!Known(c)) return;
    // Values outside the range go to its nearer end: 150 in a range of 0 to 100 becomes 100.
    const auto clamped = int16_t(std::clamp(value, c->minimum, std::max(c->minimum, c->maximum)));
    if (clamped == c->value && c->synced && c->kind != ControlKind::progressBar) return;  // a pulse each time
    c->value = clamped;
    SyncAdjustment(c);
}
int16_t GetControlMinimum(ControlRef c) { return Known(c) ? c->minimum : 0; }
void SetControlMinimum(ControlRef c, int16_t minimum) {
    if (!Known(c)) return;
    // Forces the sync in SetControlValue even when the value itself stays the same.
    if (minimum != c->minimum) c->synced = false;
    c->minimum = minimum;
    if (c->maximum < minimum) c->maximum = minimum;
    // Brings the value into the new range: with a value of 10, a new minimum of 20 makes it 20.
    SetControlValue(c, c->value);
}
int16_t GetControlMaximum(ControlRef c) { return Known(c) ? c->maximum : 0; }
void SetControlMaximum(ControlRef c, int16_t maximum) {
    if (!Known(c)) return;
    // Compared after the limit is applied, so a maximum below the minimum that changes nothing
    // does not cause a sync.
    if (std::max(c->minimum, maximum) != c->maximum) c->synced = false;
    c->maximum = std::max(c->minimum, maximum);
    SetControlValue(c, c->value);
}
int16_t GetControlViewSize(ControlRef c) { return Known(c) ? c->viewSize : 0; }
void SetControlViewSize(ControlRef c, int16_t viewSize) {
    // An equal view size is still sent when an earlier change has not reached the widget.
    if (!Known(c) || (viewSize == c->viewSize && c->synced)) return;
    c->viewSize = viewSize;
    SyncAdjustment(c);
}

void SetControlReference(ControlRef c, void* refCon) {
    if (Known(c)) c->refCon = refCon;
}
void* GetControlReference(ControlRef c) { return Known(c) ? c->refCon : nullptr; }
void SetControlAction(ControlRef c, ControlActionProcPtr action) {
    if (Known(c)) c->action = action;
}
WindowRef GetControlOwner(ControlRef c) { return Known(c) ? c->window : nullptr; }

void GetControlBounds(ControlRef c, Rect& bounds) { bounds = Known(c) ? c->bounds : Rect{}; }
void SetControlBounds(ControlRef c, const Rect& bounds) {
    if (!Known(c)) return;
    c->bounds = bounds;
    // A scroll bar made before its place was known turns to its new shape.
    if (c->kind == ControlKind::scrollBar && bounds.bottom > bounds.top && bounds.right > bounds.left)
        gtk_orientable_set_orientation(GTK_ORIENTABLE(c->widget),
                                       Vertical(bounds) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
    Place(c);
}
void MoveControl(ControlRef c, int16_t left, int16_t top) {
    if (!Known(c)) return;
    Rect b = c->bounds;
    // A Rect is given as top, left, bottom, right. The size is kept: top 10, left 20, bottom 30,
    // right 120 moved to left 50, top 5 becomes 5, 50, 25, 150.
    SetControlBounds(c, Rect{top, left, int16_t(top + b.bottom - b.top), int16_t(left + b.right - b.left)});
}
void SizeControl(ControlRef c, int16_t width, int16_t height) {
    if (!Known(c)) return;
    Rect b = c->bounds;
    SetControlBounds(c, Rect{b.top, b.left, int16_t(b.top + height), int16_t(b.left + width)});
}

void ShowControl(ControlRef c) {
    if (!Known(c)) return;
    c->visible = true;
    // A control with an empty rectangle stays hidden here, but remembers that it should show once
    // it has a size.
    Place(c);
}
void HideControl(ControlRef c) {
    if (!Known(c)) return;
    c->visible = false;
    Place(c);
}
bool IsControlVisible(ControlRef c) { return Known(c) && c->visible; }

void HiliteControl(ControlRef c, ControlPartCode part) {
    if (!Known(c)) return;
    // Only the inactive part changes the widget, by making it insensitive; any other part is just
    // recorded and makes it sensitive again.
    c->hilite = part;
    gtk_widget_set_sensitive(c->widget, part != kControlInactivePart);
}
ControlPartCode GetControlHilite(ControlRef c) { return Known(c) ? c->hilite : 0; }

void DrawControls(WindowRef window) {
    // A popup's menu may have changed its texts since.
    for (Control* c : sControls)
        if (c->window == window && c->kind == ControlKind::popupButton) SyncPopupLabel(c);
    // Within the window's own drawing GTK draws the controls right after it.
    if (gui::DrawingWindow() == window) return;
    // Only asks for a redraw; GTK draws the widgets later from the main loop.
    for (Control* c : sControls)
        if (c->window == window) gtk_widget_queue_draw(c->widget);
}

// Handlers for clicks, scrolling and popup choices all end here, and a program may call it too.
// The action comes first and the command after it. Scrolling parts send no command, and an
// inactive control does neither.
void TrackControlPart(ControlRef c, ControlPartCode part) {
    if (!Known(c) || c->hilite == kControlInactivePart) return;
    if (c->action) c->action(c, part);
    // The action may have disposed of the control or its window.
    if (Known(c) && (part == kControlButtonPart || part == kControlMenuPart)) SendCommand(c);
}

// Gives the thumb's start and length as fractions of the whole track. With a range of 0 to 100, a
// view size of 20 and a value of 50, upper is 120, so the start is 50/120, about 0.42, and the
// length 20/120, about 0.17. Both are 0 for controls without an adjustment.
void GetScrollBarThumb(ControlRef c, double& start, double& length) {
    start = length = 0;
    if (!Known(c) || !c->adjustment) return;
    const double lower = gtk_adjustment_get_lower(c->adjustment), upper = gtk_adjustment_get_upper(c->adjustment);
    if (upper <= lower) return;
    start = (gtk_adjustment_get_value(c->adjustment) - lower) / (upper - lower);
    length = gtk_adjustment_get_page_size(c->adjustment) / (upper - lower);
}

void ScrollBarTestDragThumb(ControlRef c, double fraction) {
    if (!Known(c) || !c->adjustment) return;
    const double lower = gtk_adjustment_get_lower(c->adjustment);
    // The page is taken off again, so the travel matches the control's own range: 120 - 20 - 0 is
    // 100, and a fraction of 0.5 asks for 50.
    const double travel = gtk_adjustment_get_upper(c->adjustment) - gtk_adjustment_get_page_size(c->adjustment) - lower;
    gboolean handled = FALSE;
    // Emits the signal a real drag would, so OnChangeValue does the rounding and calls the action.
    g_signal_emit_by_name(c->widget, "change-value", GTK_SCROLL_JUMP, lower + fraction * travel, &handled);
}

}  // namespace tb
