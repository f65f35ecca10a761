// The menu model and its GtkMenuBars. Property changes (text, enabling,
// marks, keys) update every bar's widgets in place, so an open menu follows
// them; changes of structure rebuild the bars at the next pass of the loop.
#include "Toolbox/Menus.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Toolbox/Bundle.h"
#include "Toolbox/Clock.h"
#include "Toolbox/GuiInternal.h"
#include "Toolbox/Windows.h"

namespace tb {

// An item's icon: the item holds one reference of its own.
class HeldIcon {
public:
    HeldIcon() = default;
    // The caller keeps its own reference and remains responsible for it.
    explicit HeldIcon(IconRef icon) : icon_(AcquireIconRef(icon)) {}
    // Items are copied when their vector grows or shifts, and with no move constructor declared a
    // move comes here too. Each copy needs its own reference, since each destructor gives one up.
    HeldIcon(const HeldIcon& other) : icon_(AcquireIconRef(other.icon_)) {}
    HeldIcon& operator=(const HeldIcon& other) {
        if (this != &other) {
            IconRef previous = icon_;
            icon_ = AcquireIconRef(other.icon_);
            ReleaseIconRef(previous);
        }
        return *this;
    }
    ~HeldIcon() { ReleaseIconRef(icon_); }
    // A borrowed pointer: it is good while this holder keeps the icon, and a caller that wants it
    // longer must acquire it.
    IconRef get() const { return icon_; }

private:
    IconRef icon_ = nullptr;
};

// Pointers to items point into the menu's vector and go stale when items are inserted or deleted.
// Outside callers name items by numbers from 1 instead.
struct MenuItemData {
    std::string text;  // UTF-8
    bool separator = false;
    bool enabled = true;
    uint8_t mark = noMark;
    // Kept in upper case, 0 for none. MenuEvent raises the typed character too, so FindKey can
    // compare the two directly.
    uint8_t key = 0;
    uint8_t modifiers = kMenuNoModifiers;
    // The submenu is named by ID and shows only when that menu exists and is in the hierarchical
    // list; 0 means none.
    MenuID submenu = 0;
    MenuCommand command = 0;
    HeldIcon icon;
};

struct Menu {
    MenuID id = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItemData> items;
};

namespace {

// Owns the menus. Each lives in its own allocation, so a MenuRef stays good while the map grows.
// Taking a menu off the bar does not remove it from here.
std::map<MenuID, std::unique_ptr<Menu>> sMenus;
std::vector<MenuID> sBar;           // the bar's menus, left to right
std::vector<MenuID> sHierarchical;  // menus available as submenus

// One GtkMenuBar and the widgets it shows the model with.
struct BarView {
    GtkWidget* bar = nullptr;
    std::map<MenuID, GtkWidget*> titles;
    // Keyed by menu ID and item number from 1. The value is a list because one menu can hang as a
    // submenu under several items, and each place has its own widget.
    std::map<std::pair<MenuID, int>, std::vector<GtkWidget*>> items;
};
// The list owns its views; OnBarDestroy deletes each one when its GtkMenuBar goes.
std::vector<BarView*> sViews;
// The idle source of a rebuild that is still to come, 0 for none. It lets several structural
// changes in a row share one rebuild.
guint sRebuildSource = 0;
// Set while the model's check marks are shown: GTK reports a change of a
// check item's state as an activation, which is no choice of the user's.
bool sShowingMark = false;

// The flag is up just for the GTK call, because the activation that the call causes arrives before
// it returns.
void ShowMark(GtkWidget* w, bool checked) {
    sShowingMark = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), checked);
    sShowingMark = false;
}

// Null for a null menu, for item 0 and for a number past the end. The functions that take item
// numbers rely on this for their range check.
MenuItemData* Item(MenuRef menu, MenuItemIndex item) {
    if (!menu || item < 1 || item > menu->items.size()) return nullptr;
    return &menu->items[item - 1];
}

bool InList(const std::vector<MenuID>& list, MenuID id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// ---- The menu files ----

std::string Trim(const std::string& s) {
    // Carriage returns count as blanks, so files with CR LF line ends parse the same. A string of
    // blanks alone gives an empty one.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Localized(const std::string& key) {
    std::string text;
    CopyLocalizedString(key.c_str(), text);
    return text;
}

// "key=N shift option submenu=120 command=pref disabled checked"
void ParseItemOptions(const std::string& options, MenuItemData& item) {
    // Words are split at single spaces, and the empty words that repeated spaces produce are
    // skipped. A word that matches no option is ignored without a message.
    size_t pos = 0;
    while (pos < options.size()) {
        size_t end = options.find(' ', pos);
        if (end == std::string::npos) end = options.size();
        std::string word = options.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        // "key=" and one character make five, so "key=n" sets 'N' while "key=F1" is passed over.
        if (word.rfind("key=", 0) == 0 && word.size() == 5) item.key = uint8_t(std::toupper(uint8_t(word[4])));
        else if (word == "shift") item.modifiers |= kMenuShiftModifier;
        else if (word == "option") item.modifiers |= kMenuOptionModifier;
        else if (word.rfind("submenu=", 0) == 0) item.submenu = MenuID(std::atoi(word.c_str() + 8));
        else if (word.rfind("command=", 0) == 0 && word.size() == 12) {
            // The four characters are packed with the first in the high byte, as FourCC does:
            // "command=pref" gives 0x70726566.
            item.command = 0;
            for (int k = 0; k < 4; ++k) item.command = (item.command << 8) | uint8_t(word[8 + k]);
        }
        else if (word == "disabled") item.enabled = false;
        else if (word == "checked") item.mark = checkMark;
    }
}

// A menu file: "title <key>", "item <key> | <options>", "-" for a separator,
// '#' starts a comment. Texts are keys of the strings table.
std::unique_ptr<Menu> ParseMenu(MenuID id, const char* text, size_t size) {
    // Lines of no known form are skipped. The menu is returned without being registered; GetMenu
    // does that.
    auto menu = std::make_unique<Menu>();
    menu->id = id;
    std::string all(text, size);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        std::string line = Trim(all.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line == "-") {
            MenuItemData sep;
            // Separators start disabled and SetEnabled leaves them so, which keeps them out of key
            // searches and choices.
            sep.separator = true;
            sep.enabled = false;
            menu->items.push_back(sep);
        } else if (line.rfind("title ", 0) == 0) {
            menu->title = Localized(Trim(line.substr(6)));
        } else if (line.rfind("item ", 0) == 0) {
            std::string rest = line.substr(5);
            size_t bar = rest.find('|');
            MenuItemData item;
            // Without a '|' the position is npos and substr takes the whole rest of the line as
            // the text key.
            item.text = Localized(Trim(rest.substr(0, bar)));
            if (bar != std::string::npos) ParseItemOptions(rest.substr(bar + 1), item);
            menu->items.push_back(item);
        }
    }
    return menu;
}

// ---- The bars ----

void OnItemActivate(GtkMenuItem* widget, gpointer);
void OnTitleSelect(GtkMenuItem*, gpointer);

// The popup menu while PopUpMenuSelect waits. The open menus and their
// highlighted items are kept here; the GtkMenus show them when they could be
// put on screen (GTK shows no menu while another program holds the pointer).
struct PopupLevel {
    MenuRef menu = nullptr;
    MenuItemIndex highlighted = 0;  // 0 none
    GtkMenuShell* shell = nullptr;  // its widgets, when shown
};
// The state of one popup call, living on the stack of PopUpMenuSelect. `done` ends its loop;
// `result` holds the menu ID in the upper 16 bits and the item number in the lower, and stays 0
// when nothing is chosen.
struct Popup {
    GtkWidget* top = nullptr;
    bool shown = false;
    std::vector<PopupLevel> open;  // the top menu, then the submenus opened from the keyboard
    int32_t result = 0;
    bool done = false;
};
// Set while a popup waits for a choice. It turns item activations into the popup's result and
// makes a second PopUpMenuSelect return 0 at once.
Popup* sPopup = nullptr;

// The item's label: its child, or beside its icon.
GtkWidget* LabelOf(GtkWidget* w) {
    // NewItemWidget builds two shapes, a bare label or a box of image and label; both must be
    // recognised here for ApplyItem to reach the text.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (GTK_IS_BOX(child)) {
        GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
        child = nullptr;
        for (GList* p = parts; p; p = p->next)
            if (GTK_IS_LABEL(p->data)) child = GTK_WIDGET(p->data);
        g_list_free(parts);
    }
    return child;
}

// An image of the icon at menu size.
GtkWidget* IconImage(IconRef icon) {
    // The result of plotting is not looked at: an icon that cannot be drawn leaves a transparent
    // square of the same size, so the text keeps its place.
    const int size = 16;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* c = cairo_create(surface);
    PlotIconRefInContext(c, CGRectMake(0, 0, size, size), kAlignAbsoluteCenter, kTransformNone, nullptr, icon);
    cairo_destroy(c);
    GtkWidget* image = gtk_image_new_from_surface(surface);
    // The image widget holds its own reference to the surface, so ours can go.
    cairo_surface_destroy(surface);
    return image;
}

// Every item is a check item so that a mark can come and go; the themes
// draw an empty box for an unmarked one, which our menus never show. The
// box's room stays, so marked and unmarked items line up.
void HideUnmarkedIndicators() {
    static bool sInstalled = false;
    GdkScreen* screen = gdk_screen_get_default();
    // With no screen yet the flag stays down, so that a later item can still install the style.
    // Once installed it covers every menu on that screen.
    if (sInstalled || !screen) return;
    sInstalled = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "menu menuitem check:not(:checked) { -gtk-icon-source: none;"
                                    " background: none; border-color: transparent; box-shadow: none; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider.
    g_object_unref(css);
}

// A new widget for a (non-separator) item: a check item whose child is the
// label, with the icon before it when the item has one.
GtkWidget* NewItemWidget(const MenuItemData& item) {
    // Text, enabling, mark and key are left to ApplyItem. The icon is placed here alone, which is
    // why a change of icon needs a rebuild.
    HideUnmarkedIndicators();
    GtkWidget* w = gtk_check_menu_item_new();
    GtkWidget* label = gtk_accel_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), w);
    if (item.icon.get()) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_box_pack_start(GTK_BOX(box), IconImage(item.icon.get()), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(w), box);
    } else {
        gtk_container_add(GTK_CONTAINER(w), label);
    }
    return w;
}

// Brings one widget into line with the model. BuildMenu and ItemChanged both go through it, so a
// new property shown in place has to be handled here.
void ApplyItem(GtkWidget* w, const Menu& menu, const MenuItemData& item) {
    if (item.separator) return;
    GtkWidget* label = LabelOf(w);
    if (GTK_IS_LABEL(label)) gtk_label_set_text(GTK_LABEL(label), item.text.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    ShowMark(w, item.mark != noMark);
    if (GTK_IS_ACCEL_LABEL(label)) {
        // Control belongs to every command key and is not stored in the item. Key 'S' with the
        // Shift modifier shows as Ctrl+Shift+S; key 0 clears the accelerator text.
        guint modifiers = GDK_CONTROL_MASK;
        if (item.modifiers & kMenuShiftModifier) modifiers |= GDK_SHIFT_MASK;
        if (item.modifiers & kMenuOptionModifier) modifiers |= GDK_MOD1_MASK;
        guint keyval = item.key ? gdk_unicode_to_keyval(std::tolower(item.key)) : 0;
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, GdkModifierType(item.key ? modifiers : 0));
    }
    (void)menu;
}

// Adds a menu's widgets and, by recursion, those of its submenus, and records them in the view.
// Item n must become child n, separators included, since WidgetOf finds widgets by position.
GtkWidget* BuildMenu(BarView* view, const Menu& menu, int depth) {
    GtkWidget* gtkMenu = gtk_menu_new();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItemData& item = menu.items[i];
        GtkWidget* w = item.separator ? gtk_separator_menu_item_new() : NewItemWidget(item);
        if (!item.separator) {
            // Done before the signal is connected, so setting the first mark does not reach
            // OnItemActivate.
            ApplyItem(w, menu, item);
            // The widget carries the ID and item number rather than pointers, so the handler looks
            // the model up afresh and copes with an item that is gone.
            g_object_set_data(G_OBJECT(w), "qv-menu", GINT_TO_POINTER(menu.id));
            g_object_set_data(G_OBJECT(w), "qv-item", GINT_TO_POINTER(int(i + 1)));
            g_signal_connect(w, "activate", G_CALLBACK(OnItemActivate), nullptr);
            MenuRef sub = item.submenu ? GetMenuHandle(item.submenu) : nullptr;
            // The depth limit ends the recursion when a menu is, directly or through others, its
            // own submenu.
            if (sub && depth < 4 && InList(sHierarchical, item.submenu))
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildMenu(view, *sub, depth + 1));
        }
        view->items[{menu.id, int(i + 1)}].push_back(w);
        gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), w);
    }
    gtk_widget_show_all(gtkMenu);
    return gtkMenu;
}

// The bar's titles with their mnemonics (Alt and the letter opens the menu):
// each title takes the first of its letters or digits that no title to its
// left has taken; an underscore in a title stands for itself.
std::map<MenuID, std::string> TitlesWithMnemonics() {
    // With "File" and "Format" the first becomes "_File"; 'f' is then taken, so the second becomes
    // "F_ormat". A title whose letters and digits are all taken gets no mnemonic.
    std::map<MenuID, std::string> labels;
    std::vector<gunichar> taken;
    for (MenuID id : sBar) {
        MenuRef menu = GetMenuHandle(id);
        if (!menu) continue;
        std::string label;
        bool marked = false;
        for (const char* p = menu->title.c_str(); *p; p = g_utf8_next_char(p)) {
            const gunichar c = g_utf8_get_char(p);
            // Letters are compared in lower case, so 'F' and 'f' count as the same mnemonic.
            const gunichar folded = g_unichar_tolower(c);
            if (!marked && g_unichar_isalnum(c) && std::find(taken.begin(), taken.end(), folded) == taken.end()) {
                taken.push_back(folded);
                label += '_';
                marked = true;
            }
            // GTK reads a doubled underscore as a plain one. An underscore is neither letter nor
            // digit, so the mnemonic mark cannot land in front of it.
            if (c == '_') label += '_';
            label.append(p, size_t(g_utf8_next_char(p) - p));
        }
        labels[id] = label;
    }
    return labels;
}

void BuildBar(BarView* view) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(view->bar));
    // GTK hands back a copy of the child list, so destroying the children while walking it is
    // allowed. Their submenus go with them, which is why both maps are cleared next.
    for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    view->titles.clear();
    view->items.clear();
    const std::map<MenuID, std::string> labels = TitlesWithMnemonics();
    for (MenuID id : sBar) {
        MenuRef menu = GetMenuHandle(id);
        if (!menu) continue;
        // at() finds a label for each menu reached here, because TitlesWithMnemonics skips the
        // same missing menus.
        GtkWidget* title = gtk_menu_item_new_with_mnemonic(labels.at(id).c_str());
        gtk_widget_set_sensitive(title, menu->enabled);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), BuildMenu(view, *menu, 0));
        g_signal_connect(title, "select", G_CALLBACK(OnTitleSelect), nullptr);
        view->titles[id] = title;
        gtk_menu_shell_append(GTK_MENU_SHELL(view->bar), title);
    }
    gtk_widget_show_all(view->bar);
}

gboolean RebuildBars(gpointer) {
    // The source ends with this call, so its number is forgotten first; a structural change after
    // this can then schedule another rebuild.
    sRebuildSource = 0;
    for (BarView* v : sViews) BuildBar(v);
    return G_SOURCE_REMOVE;
}

void StructureChanged() {
    // With no bar there is nothing to schedule, as a new bar is built from the model as it stands.
    // High idle priority runs after waiting input events but ahead of GTK's layout and redraw.
    if (!sRebuildSource && !sViews.empty()) sRebuildSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, RebuildBars, nullptr, nullptr);
}

void ItemChanged(MenuRef menu, MenuItemIndex item) {
    MenuItemData* data = Item(menu, item);
    if (!data) return;
    for (BarView* v : sViews) {
        // An item in none of the bars has no entry, and nothing needs to be done for it. Otherwise
        // every widget that shows the item is updated.
        auto it = v->items.find({menu->id, int(item)});
        if (it == v->items.end()) continue;
        for (GtkWidget* w : it->second) ApplyItem(w, *menu, *data);
    }
}

void MenuChanged(MenuRef menu) {
    // A new title may take or give up a letter that other titles use.
    const std::map<MenuID, std::string> labels = TitlesWithMnemonics();
    // Enabling concerns the changed menu alone, but labels are compared for all titles. A label
    // that is still right is not set again.
    for (BarView* v : sViews) {
        for (const auto& [id, widget] : v->titles) {
            if (id == menu->id) gtk_widget_set_sensitive(widget, menu->enabled);
            auto label = labels.find(id);
            if (label != labels.end() && label->second != gtk_menu_item_get_label(GTK_MENU_ITEM(widget)))
                gtk_menu_item_set_label(GTK_MENU_ITEM(widget), label->second.c_str());
        }
    }
}

// Both bars and popups send their choices here. A popup's choice goes into its result for the
// waiting caller; a bar's choice becomes a queued event through ChooseMenuItem, so no command runs
// inside the GTK signal.
void OnItemActivate(GtkMenuItem* widget, gpointer) {
    if (sShowingMark) return;
    MenuID id = MenuID(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "qv-menu")));
    auto item = MenuItemIndex(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "qv-item")));
    MenuRef menu = GetMenuHandle(id);
    MenuItemData* data = Item(menu, item);
    if (!data) return;
    // GTK toggled the check mark by itself: the model's mark stands.
    ShowMark(GTK_WIDGET(widget), data->mark != noMark);
    // An item with a submenu is no choice in itself; activating it merely opens the submenu.
    if (gtk_menu_item_get_submenu(widget)) return;
    if (sPopup) {
        // Menu 128 and item 3 give 0x00800003.
        sPopup->result = (int32_t(id) << 16) | int32_t(item);
        sPopup->done = true;
        return;
    }
    // Stays 0 when GTK has no current event with a modifier state.
    guint state = 0;
    GdkModifierType mods;
    if (gtk_get_current_event_state(&mods)) state = mods;
    const uint16_t modifiers = gui::ModifiersFromGdk(state);
    gui::NoteUserInput(modifiers, false);
    ChooseMenuItem(id, item, modifiers);
}

void OnTitleSelect(GtkMenuItem*, gpointer) {
    // Sent when a title is highlighted, to let the program bring items up to date; changes it
    // makes reach the widgets through ItemChanged. The event itself does not say which menu it is.
    Event e;
    e.eventClass = kEventClassMenu;
    e.kind = kEventMenuOpening;
    SendEventToEventTarget(&e, GetApplicationEventTarget());
}

void OnBarDestroy(GtkWidget* bar, gpointer) {
    for (auto it = sViews.begin(); it != sViews.end(); ++it) {
        if ((*it)->bar != bar) continue;
        delete *it;
        // Erasing spoils the iterator, so the function returns at once.
        sViews.erase(it);
        return;
    }
}

// ---- Popup menus ----

void OnPopupDeactivate(GtkMenuShell*, gpointer data) { static_cast<Popup*>(data)->done = true; }

// The order is that of the model's items, because BuildMenu appends one widget for each.
std::vector<GtkWidget*> Children(GtkMenuShell* shell) {
    std::vector<GtkWidget*> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c; c = c->next) out.push_back(GTK_WIDGET(c->data));
    g_list_free(children);
    return out;
}

bool Selectable(MenuRef menu, MenuItemIndex item) {
    const MenuItemData* d = Item(menu, item);
    return d && !d->separator && d->enabled;
}

// The submenu an item opens, or null.
MenuRef SubmenuOf(MenuRef menu, MenuItemIndex item) {
    // The submenu must be in the hierarchical list, the same condition BuildMenu sets before
    // attaching one.
    const MenuItemData* d = Item(menu, item);
    return d && d->submenu && InList(sHierarchical, d->submenu) ? GetMenuHandle(d->submenu) : nullptr;
}

GtkWidget* WidgetOf(const PopupLevel& level, MenuItemIndex item) {
    if (!level.shell || item < 1) return nullptr;
    const std::vector<GtkWidget*> widgets = Children(level.shell);
    return item <= widgets.size() ? widgets[item - 1] : nullptr;
}

void Highlight(PopupLevel& level, MenuItemIndex item) {
    // The number is recorded even when there is no widget, so the keyboard can work a menu that is
    // not on screen.
    level.highlighted = item;
    if (GtkWidget* w = WidgetOf(level, item)) gtk_menu_shell_select_item(level.shell, w);
}

// Moves the highlight of the innermost open menu to the next (or previous)
// selectable item, wrapping round.
void MoveHighlight(Popup& p, int step) {
    PopupLevel& level = p.open.back();
    const long count = CountMenuItems(level.menu);
    // With nothing highlighted the start lies just outside the list. In a menu of 3, going down
    // starts at -1 and tries item 1 first; going up starts at 3 and tries item 3.
    long index = level.highlighted ? long(level.highlighted) - 1 : (step > 0 ? -1 : count);
    for (long tried = 0; tried < count; ++tried) {
        // Adding count keeps the left side from going negative. From item 3 of 3, index 2 steps
        // down to (2 + 1 + 3) % 3 = 0, item 1. The loop makes one round at most, so a menu with
        // nothing selectable keeps its highlight, and an empty one never reaches the division.
        index = (index + step + count) % count;
        if (Selectable(level.menu, MenuItemIndex(index + 1))) {
            Highlight(level, MenuItemIndex(index + 1));
            return;
        }
    }
}

// Opens the highlighted item's submenu with its first item highlighted; false
// when the highlighted item has none.
bool EnterSubmenu(Popup& p) {
    const PopupLevel& level = p.open.back();
    MenuRef sub = Selectable(level.menu, level.highlighted) ? SubmenuOf(level.menu, level.highlighted) : nullptr;
    if (!sub) return false;
    PopupLevel inner;
    inner.menu = sub;
    if (GtkWidget* w = WidgetOf(level, level.highlighted)) {
        // Asks GTK to open the submenu as its own keyboard handling would. The submenu's shell is
        // recorded only if it really is visible; without it the level works on the model alone.
        g_signal_emit_by_name(level.shell, "move-current", GTK_MENU_DIR_CHILD);
        GtkWidget* shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
        if (shell && gtk_widget_get_visible(shell)) inner.shell = GTK_MENU_SHELL(shell);
    }
    // Growing the vector may move its elements, so `level` must not be used after this.
    p.open.push_back(inner);
    MoveHighlight(p, 1);
    return true;
}

void LeaveSubmenu(Popup& p) {
    // The top menu has no parent to go back to, so Left does nothing there.
    if (p.open.size() < 2) return;
    GtkMenuShell* shell = p.open.back().shell;
    p.open.pop_back();
    if (!shell) return;
    gtk_menu_shell_deselect(shell);
    gtk_menu_popdown(GTK_MENU(shell));
}

void Dismiss(Popup& p) {
    // Set here because a menu that is not shown sends no "deactivate" signal to end the loop. The
    // result stays 0.
    p.done = true;
    if (p.shown) gtk_menu_shell_cancel(GTK_MENU_SHELL(p.top));
}

void Choose(Popup& p, MenuRef menu, MenuItemIndex item) {
    // The result is in place before GTK is told to close the menu, whose handler sets `done` and
    // touches nothing else.
    p.result = (int32_t(menu->id) << 16) | int32_t(item);
    p.done = true;
    if (p.shown) gtk_menu_shell_deactivate(GTK_MENU_SHELL(p.top));
}

// The item of the open menus at a global point, or null.
GtkWidget* ItemAt(const Popup& p, Point where) {
    // Goes from the innermost menu outwards, because an open submenu may cover part of its parent.
    for (auto level = p.open.rbegin(); level != p.open.rend(); ++level) {
        if (!level->shell) continue;
        for (GtkWidget* w : Children(level->shell)) {
            GdkWindow* window = gtk_widget_get_window(w);
            if (!window || !gtk_widget_get_mapped(w)) continue;
            int x = 0, y = 0;
            gdk_window_get_origin(window, &x, &y);
            GtkAllocation a;
            gtk_widget_get_allocation(w, &a);
            // The allocation is relative to the item's window, whose origin is in global
            // coordinates. The right and bottom edges are excluded, so a point between two
            // adjoining items belongs to one of them.
            if (where.h >= x + a.x && where.h < x + a.x + a.width && where.v >= y + a.y && where.v < y + a.y + a.height)
                return w;
        }
    }
    return nullptr;
}

// A key or click record from the queue, as the keyboard and the mouse work
// a menu: arrows move the highlight and open or close submenus, Return and
// Enter choose the highlighted item, Esc and Ctrl+period dismiss; a click
// chooses the item under it, and a click outside the menus dismisses.
void PopupRecord(Popup& p, const EventRecord& e) {
    if (e.what == mouseDown) {
        GtkWidget* w = ItemAt(p, e.where);
        // Separators carry no such data, so a click on one gives item 0, which is not selectable:
        // the menu stays open. The same holds for disabled items and for those that open a
        // submenu.
        const MenuID id = w ? MenuID(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "qv-menu"))) : 0;
        const auto item = w ? MenuItemIndex(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "qv-item"))) : 0;
        MenuRef menu = GetMenuHandle(id);
        if (!w) Dismiss(p);
        else if (Selectable(menu, item) && !SubmenuOf(menu, item)) Choose(p, menu, item);
        return;
    }
    const uint8_t c = uint8_t(e.message & 0xFF);
    if (c == kEscapeCharCode || (c == '.' && (e.modifiers & cmdKey))) Dismiss(p);
    else if (c == kDownArrowCharCode) MoveHighlight(p, 1);
    else if (c == kUpArrowCharCode) MoveHighlight(p, -1);
    else if (c == kRightArrowCharCode) EnterSubmenu(p);
    else if (c == kLeftArrowCharCode) LeaveSubmenu(p);
    else if (c == kReturnCharCode || c == kEnterCharCode) {
        const PopupLevel& level = p.open.back();
        // EnterSubmenu returns false without touching the list of levels, so `level` is still good
        // for Choose. When it returns true, the submenu is open and nothing has been chosen yet.
        if (Selectable(level.menu, level.highlighted) && !EnterSubmenu(p)) Choose(p, level.menu, level.highlighted);
    }
}

// The window the popup is placed against: the active one, else any of ours.
GtkWidget* PopupParent() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        // Hidden windows and GTK's popup windows, such as menus and tooltips, cannot serve as the
        // parent.
        if (!gtk_widget_get_mapped(widget) || gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_TOPLEVEL) continue;
        if (!found || gtk_window_is_active(GTK_WINDOW(widget))) found = widget;
    }
    g_list_free(windows);
    return found;
}

// The enabled item with this command key among `menu` and its submenus.
int32_t FindKey(MenuRef menu, uint8_t key, bool shift, bool exact, int depth) {
    // Nothing in a disabled menu answers its key. The depth limit ends the search when menus
    // contain each other.
    if (!menu || !menu->enabled || depth > 4) return 0;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItemData& it = menu->items[i];
        if (it.separator || !it.enabled) continue;
        if (it.submenu && InList(sHierarchical, it.submenu)) {
            if (int32_t r = FindKey(GetMenuHandle(it.submenu), key, shift, exact, depth + 1)) return r;
            // An item that opens a submenu stands for the items in it, so its own key is not
            // considered.
            continue;
        }
        if (it.key != key) continue;
        const bool wantsShift = (it.modifiers & kMenuShiftModifier) != 0;
        // Shift+N in the loose pass finds a plain N item, but N without Shift does not reach an
        // item that asks for Shift in either pass.
        if (wantsShift == shift || (!exact && !wantsShift)) return (int32_t(menu->id) << 16) | int32_t(i + 1);
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace gui {
// The view lives until the widget is destroyed, so the caller has only the widget to look after.
GtkWidget* NewMenuBarWidget() {
    auto* view = new BarView;
    view->bar = gtk_menu_bar_new();
    g_signal_connect(view->bar, "destroy", G_CALLBACK(OnBarDestroy), nullptr);
    sViews.push_back(view);
    BuildBar(view);
    return view->bar;
}
}  // namespace gui

MenuID OpenBarMenu() {
    for (BarView* v : sViews) {
        GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(v->bar));
        // A bar's selected item is the title whose menu is open or highlighted; 0 when no bar has
        // one.
        for (const auto& [id, title] : v->titles)
            if (selected && title == selected) return id;
    }
    return 0;
}

void CloseBarMenus() {
    for (BarView* v : sViews) gtk_menu_shell_deactivate(GTK_MENU_SHELL(v->bar));
}

MenuRef GetMenu(MenuID id) {
    // A menu is read from its file once. Later calls return the same object with whatever has been
    // changed in it since.
    if (MenuRef existing = GetMenuHandle(id)) return existing;
    RegisterBundleResources();
    std::string path = "/org/quorvane/menus/" + std::to_string(id) + ".menu";
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // Nothing is stored for a missing file, so NewMenu can still use the ID.
    if (!bytes) return nullptr;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto menu = ParseMenu(id, data, size);
    // ParseMenu worked on its own copy of the text, so the data may go. The menu appears on screen
    // after InsertMenu puts it in a list.
    g_bytes_unref(bytes);
    MenuRef ref = menu.get();
    sMenus[id] = std::move(menu);
    return ref;
}

MenuRef NewMenu(MenuID id, const unsigned char* title) {
    // An ID stands for one menu: one already in use is refused rather than replaced, which would
    // leave earlier references dangling.
    if (GetMenuHandle(id)) return nullptr;
    auto menu = std::make_unique<Menu>();
    menu->id = id;
    menu->title = gui::PToUTF8(title);
    MenuRef ref = menu.get();
    sMenus[id] = std::move(menu);
    return ref;
}

MenuRef GetMenuHandle(MenuID id) {
    auto it = sMenus.find(id);
    return it == sMenus.end() ? nullptr : it->second.get();
}

MenuID GetMenuID(MenuRef menu) { return menu ? menu->id : 0; }

void SetMenuTitle(MenuRef menu, const unsigned char* title) {
    if (!menu) return;
    menu->title = gui::PToUTF8(title);
    MenuChanged(menu);
}

void InsertMenu(MenuRef menu, MenuID beforeID) {
    if (!menu) return;
    if (beforeID == kInsertHierarchicalMenu) {
        if (!InList(sHierarchical, menu->id)) sHierarchical.push_back(menu->id);
    } else if (!InList(sBar, menu->id)) {
        // An ID that is not in the bar gives the end, so the menu is appended. A menu that is
        // already in the bar keeps its place.
        auto at = std::find(sBar.begin(), sBar.end(), beforeID);
        sBar.insert(at, menu->id);
    }
    StructureChanged();
}

void DeleteMenu(MenuID id) {
    // The menu leaves the bar and the submenu list but stays registered: GetMenuHandle still finds
    // it, and it can be inserted again.
    sBar.erase(std::remove(sBar.begin(), sBar.end(), id), sBar.end());
    sHierarchical.erase(std::remove(sHierarchical.begin(), sHierarchical.end(), id), sHierarchical.end());
    StructureChanged();
}

bool IsMenuInBar(MenuID id) { return InList(sBar, id); }

void DrawMenuBar() {
    if (!sRebuildSource) return;
    // The waiting rebuild is cancelled and done now, so callers see the new bar at once and it is
    // not built a second time. With nothing waiting there is nothing to do.
    g_source_remove(sRebuildSource);
    RebuildBars(nullptr);
}

void HiliteMenu(MenuID) {}  // GTK takes the menu down by itself

uint16_t CountMenuItems(MenuRef menu) { return menu ? uint16_t(menu->items.size()) : 0; }

void InsertMenuItemText(MenuRef menu, const unsigned char* text, MenuItemIndex afterItem) {
    if (!menu) return;
    MenuItemData item;
    item.text = gui::PToUTF8(text);
    // The number of the item to follow, counted from 1, equals the insertion index counted from 0:
    // after item 2 means index 2, the new item 3. 0 puts it first, and a number past the end puts
    // it last.
    size_t at = std::min<size_t>(afterItem, menu->items.size());
    menu->items.insert(menu->items.begin() + long(at), item);
    StructureChanged();
}

void AppendMenuItemText(MenuRef menu, const unsigned char* text) {
    if (menu) InsertMenuItemText(menu, text, MenuItemIndex(menu->items.size()));
}

void AppendMenuSeparator(MenuRef menu) {
    if (!menu) return;
    MenuItemData sep;
    sep.separator = true;
    sep.enabled = false;
    menu->items.push_back(sep);
    StructureChanged();
}

bool IsMenuItemSeparator(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d && d->separator;
}

void DeleteMenuItems(MenuRef menu, MenuItemIndex first, uint16_t count) {
    if (!menu || first < 1 || first > menu->items.size()) return;
    // The count is cut to what is there: in a menu of 5, first 4 and count 10 give end 5, and
    // items 4 and 5 go.
    size_t end = std::min<size_t>(menu->items.size(), size_t(first - 1) + count);
    menu->items.erase(menu->items.begin() + (first - 1), menu->items.begin() + long(end));
    StructureChanged();
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item) { DeleteMenuItems(menu, item, 1); }

void SetMenuItemText(MenuRef menu, MenuItemIndex item, const unsigned char* text) {
    SetMenuItemTextUTF8(menu, item, gui::PToUTF8(text));
}

void SetMenuItemTextUTF8(MenuRef menu, MenuItemIndex item, const std::string& text) {
    if (MenuItemData* d = Item(menu, item)) {
        d->text = text;
        ItemChanged(menu, item);
    }
}

std::string GetMenuItemTextUTF8(MenuRef menu, MenuItemIndex item) {
    const MenuItemData* d = Item(menu, item);
    return d ? d->text : std::string();
}

void GetMenuItemText(MenuRef menu, MenuItemIndex item, unsigned char* text) {
    // Leaves an empty string when there is no such item. The buffer must hold a full 256 bytes, as
    // UTF8ToP may write up to 255 characters.
    text[0] = 0;
    if (MenuItemData* d = Item(menu, item)) gui::UTF8ToP(d->text, text);
}

static void SetEnabled(MenuRef menu, MenuItemIndex item, bool enabled) {
    if (!menu) return;
    // Item 0 stands for the whole menu, as in IsMenuItemEnabled. The items keep their own flags,
    // so enabling the menu again brings them back as they were.
    if (item == 0) {
        menu->enabled = enabled;
        MenuChanged(menu);
    } else if (MenuItemData* d = Item(menu, item)) {
        if (d->separator) return;
        d->enabled = enabled;
        ItemChanged(menu, item);
    }
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item) { SetEnabled(menu, item, true); }
void DisableMenuItem(MenuRef menu, MenuItemIndex item) { SetEnabled(menu, item, false); }

bool IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
    if (!menu) return false;
    if (item == 0) return menu->enabled;
    MenuItemData* d = Item(menu, item);
    return d && d->enabled;
}

void SetItemMark(MenuRef menu, MenuItemIndex item, uint8_t mark) {
    if (MenuItemData* d = Item(menu, item)) {
        d->mark = mark;
        ItemChanged(menu, item);
    }
}
void CheckMenuItem(MenuRef menu, MenuItemIndex item, bool checked) { SetItemMark(menu, item, checked ? checkMark : noMark); }
uint8_t GetItemMark(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->mark : uint8_t(noMark);
}

void SetItemCmd(MenuRef menu, MenuItemIndex item, uint8_t key) {
    if (MenuItemData* d = Item(menu, item)) {
        d->key = uint8_t(std::toupper(key));
        ItemChanged(menu, item);
    }
}
uint8_t GetItemCmd(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->key : 0;
}
void SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, uint8_t modifiers) {
    if (MenuItemData* d = Item(menu, item)) {
        d->modifiers = modifiers;
        ItemChanged(menu, item);
    }
}
uint8_t GetMenuItemModifiers(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->modifiers : 0;
}

void SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID submenu) {
    if (MenuItemData* d = Item(menu, item)) {
        d->submenu = submenu;
        // The submenu's widgets are made in BuildMenu, so an in-place update would not show the
        // change.
        StructureChanged();
    }
}
MenuID GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->submenu : 0;
}
void SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command) {
    // The command is not displayed, so no widget has to follow.
    if (MenuItemData* d = Item(menu, item)) d->command = command;
}
MenuCommand GetMenuItemCommandID(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->command : 0;
}

OSErr SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, uint8_t iconType, IconRef icon) {
    MenuItemData* d = Item(menu, item);
    // An icon type other than none or an IconRef is refused, and so is an IconRef type with a null
    // icon. The item is then unchanged.
    if (!d || (iconType != kMenuNoIcon && iconType != kMenuIconRefType) || (iconType == kMenuIconRefType && !icon))
        return paramErr;
    // The item ends up with one reference of its own and lets go of its former icon; the caller
    // still has to release its own.
    d->icon = HeldIcon(iconType == kMenuIconRefType ? icon : nullptr);
    StructureChanged();
    return noErr;
}

OSErr GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, uint8_t* iconType, IconRef* icon) {
    MenuItemData* d = Item(menu, item);
    if (!d) return paramErr;
    if (iconType) *iconType = d->icon.get() ? kMenuIconRefType : kMenuNoIcon;
    // Lent, not given: no reference is added for the caller.
    if (icon) *icon = d->icon.get();
    return noErr;
}

OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, uint32_t index, MenuRef* outMenu,
                                     MenuItemIndex* outItem) {
    std::vector<MenuRef> menus;
    if (menu) menus.push_back(menu);
    else {
        for (MenuID id : sBar) menus.push_back(GetMenuHandle(id));
        for (MenuID id : sHierarchical) menus.push_back(GetMenuHandle(id));
    }
    uint32_t seen = 0;
    for (MenuRef m : menus) {
        if (!m) continue;
        for (size_t i = 0; i < m->items.size(); ++i) {
            // A match is counted only when the command agrees, and the count runs on across menus:
            // index 2 may be the first match in a second menu. Index 1 is the first match overall.
            if (m->items[i].command != command || ++seen != index) continue;
            if (outMenu) *outMenu = m;
            if (outItem) *outItem = MenuItemIndex(i + 1);
            return noErr;
        }
    }
    return paramErr;
}

int32_t MenuEvent(const EventRecord& event) {
    // Other events, and keys without the command modifier, are no menu keys and give 0. The result
    // names the item but chooses nothing; acting on it is up to the caller.
    if ((event.what != keyDown && event.what != autoKey) || !(event.modifiers & cmdKey)) return 0;
    const uint8_t key = uint8_t(std::toupper(uint8_t(event.message & 0xFF)));
    if (key == 0) return 0;
    const bool shift = (event.modifiers & shiftKey) != 0;
    // An item whose Shift requirement matches comes first; an item without
    // one also answers Ctrl+Shift (its command then sees Shift held).
    for (bool exact : {true, false})
        for (MenuID id : sBar)
            if (int32_t r = FindKey(GetMenuHandle(id), key, shift, exact, 0)) return r;
    return 0;
}

int32_t PopUpMenuSelect(MenuRef menu, int16_t top, int16_t left, MenuItemIndex popUpItem) {
    if (!menu || sPopup || !gui::EnsureGtk()) return 0;
    GtkWidget* parent = PopupParent();
    if (!parent) return 0;
    BarView view;  // the popup's own widgets: not kept up to date, it is modal
    Popup popup;
    popup.top = BuildMenu(&view, *menu, 0);
    // Takes a reference of our own, so the menu outlives its detaching and destruction below until
    // the final unref.
    g_object_ref_sink(popup.top);
    gtk_menu_attach_to_widget(GTK_MENU(popup.top), parent, nullptr);

    GdkWindow* window = gtk_widget_get_window(parent);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    // Turns the global position into one relative to the parent's window: left 300 with the window
    // at x = 100 gives 200.
    GdkRectangle at{left - x, top - y, 1, 1};
    // The press that asked for the menu may have been served already: GTK is
    // given one of the pointer's with the time of the last input, so that
    // the release of that press does not take the menu down again.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free gives up a reference to the window, so the event needs one of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(window));
    trigger->button.time = gtk_get_current_event_time();
    GdkDisplay* display = gdk_window_get_display(window);
    if (trigger->button.time == GDK_CURRENT_TIME && GDK_IS_X11_DISPLAY(display))
        trigger->button.time = gdk_x11_display_get_user_time(display);
    trigger->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    gtk_menu_popup_at_rect(GTK_MENU(popup.top), window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    // Asking GTK does not ensure that the menu appears, so visibility decides whether the widgets
    // are used from here on.
    popup.shown = gtk_widget_get_visible(popup.top);
    g_signal_connect(popup.top, "deactivate", G_CALLBACK(OnPopupDeactivate), &popup);

    PopupLevel level;
    level.menu = menu;
    if (popup.shown) level.shell = GTK_MENU_SHELL(popup.top);
    popup.open.push_back(level);
    if (Selectable(menu, popUpItem)) Highlight(popup.open.back(), popUpItem);
    // From here until it is cleared, item activations end up in this popup's result.
    sPopup = &popup;
    const uint16_t mask = mDownMask | keyDownMask | autoKeyMask;
    while (!popup.done) {
        EventRecord e;
        // A menu that could not be shown answers only what is queued for it already.
        if (!popup.shown && !EventAvail(mask, e)) break;
        // GTK's callbacks can set `done` while this waits, so the wait has a time limit to let the
        // loop test it again.
        if (WaitNextEvent(mask, e, 30)) PopupRecord(popup, e);
    }
    sPopup = nullptr;
    // The handler writes to the local `popup`, so it must be gone before this function returns.
    g_signal_handlers_disconnect_by_data(popup.top, &popup);
    gtk_menu_popdown(GTK_MENU(popup.top));
    gtk_menu_detach(GTK_MENU(popup.top));
    gtk_widget_destroy(popup.top);
    g_object_unref(popup.top);
    return popup.result;
}

bool ChooseMenuItem(MenuID id, MenuItemIndex item, uint16_t modifiers) {
    MenuRef menu = GetMenuHandle(id);
    MenuItemData* data = Item(menu, item);
    // Checked again here because the choice may come from a caller other than GTK, which would not
    // have let a disabled item be picked.
    if (!data || data->separator || !data->enabled || !menu->enabled) return false;
    EventRecord r;
    r.what = menuChoiceEvt;
    // The ID is cut to 16 bits so that none of its higher bits spill into the rest of the message:
    // menu 128 and item 3 give 0x00800003. The choice takes effect when the program reads this
    // record from the queue.
    r.message = (uintptr_t(uint16_t(id)) << 16) | item;
    r.modifiers = modifiers;
    PostEventRecord(r);
    return true;
}

}  // namespace tb
