// The menu model and its GtkMenuBars. Property changes (text, enabling,
// marks, keys) update every bar's widgets in place, so an open menu follows
// them; changes of structure rebuild the bars at the next pass of the loop.
#include "Toolbox/Menus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Toolbox/Bundle.h"
#include "Toolbox/Clock.h"
#include "Toolbox/GuiInternal.h"

namespace tb {

struct MenuItemData {
    std::string text;  // UTF-8
    bool separator = false;
    bool enabled = true;
    uint8_t mark = noMark;
    uint8_t key = 0;
    uint8_t modifiers = kMenuNoModifiers;
    MenuID submenu = 0;
    MenuCommand command = 0;
};

struct Menu {
    MenuID id = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItemData> items;
};

namespace {

std::map<MenuID, std::unique_ptr<Menu>> sMenus;
std::vector<MenuID> sBar;           // the bar's menus, left to right
std::vector<MenuID> sHierarchical;  // menus available as submenus

// One GtkMenuBar and the widgets it shows the model with.
struct BarView {
    GtkWidget* bar = nullptr;
    std::map<MenuID, GtkWidget*> titles;
    std::map<std::pair<MenuID, int>, std::vector<GtkWidget*>> items;
};
std::vector<BarView*> sViews;
guint sRebuildSource = 0;
// Set while the model's check marks are shown: GTK reports a change of a
// check item's state as an activation, which is no choice of the user's.
bool sShowingMark = false;

void ShowMark(GtkWidget* w, bool checked) {
    sShowingMark = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), checked);
    sShowingMark = false;
}

MenuItemData* Item(MenuRef menu, MenuItemIndex item) {
    if (!menu || item < 1 || item > menu->items.size()) return nullptr;
    return &menu->items[item - 1];
}

bool InList(const std::vector<MenuID>& list, MenuID id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// ---- The menu files ----

std::string Trim(const std::string& s) {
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
    size_t pos = 0;
    while (pos < options.size()) {
        size_t end = options.find(' ', pos);
        if (end == std::string::npos) end = options.size();
        std::string word = options.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        if (word.rfind("key=", 0) == 0 && word.size() == 5) item.key = uint8_t(std::toupper(uint8_t(word[4])));
        else if (word == "shift") item.modifiers |= kMenuShiftModifier;
        else if (word == "option") item.modifiers |= kMenuOptionModifier;
        else if (word.rfind("submenu=", 0) == 0) item.submenu = MenuID(std::atoi(word.c_str() + 8));
        else if (word.rfind("command=", 0) == 0 && word.size() == 12) {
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
            sep.separator = true;
            sep.enabled = false;
            menu->items.push_back(sep);
        } else if (line.rfind("title ", 0) == 0) {
            menu->title = Localized(Trim(line.substr(6)));
        } else if (line.rfind("item ", 0) == 0) {
            std::string rest = line.substr(5);
            size_t bar = rest.find('|');
            MenuItemData item;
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

void ApplyItem(GtkWidget* w, const Menu& menu, const MenuItemData& item) {
    if (item.separator) return;
    gtk_menu_item_set_label(GTK_MENU_ITEM(w), item.text.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    ShowMark(w, item.mark != noMark);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
    if (GTK_IS_ACCEL_LABEL(label)) {
        guint modifiers = GDK_CONTROL_MASK;
        if (item.modifiers & kMenuShiftModifier) modifiers |= GDK_SHIFT_MASK;
        if (item.modifiers & kMenuOptionModifier) modifiers |= GDK_MOD1_MASK;
        guint keyval = item.key ? gdk_unicode_to_keyval(std::tolower(item.key)) : 0;
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, GdkModifierType(item.key ? modifiers : 0));
    }
    (void)menu;
}

GtkWidget* BuildMenu(BarView* view, const Menu& menu, int depth) {
    GtkWidget* gtkMenu = gtk_menu_new();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItemData& item = menu.items[i];
        GtkWidget* w = item.separator ? gtk_separator_menu_item_new() : gtk_check_menu_item_new_with_label("");
        if (!item.separator) {
            ApplyItem(w, menu, item);
            g_object_set_data(G_OBJECT(w), "qv-menu", GINT_TO_POINTER(menu.id));
            g_object_set_data(G_OBJECT(w), "qv-item", GINT_TO_POINTER(int(i + 1)));
            g_signal_connect(w, "activate", G_CALLBACK(OnItemActivate), nullptr);
            MenuRef sub = item.submenu ? GetMenuHandle(item.submenu) : nullptr;
            if (sub && depth < 4 && InList(sHierarchical, item.submenu))
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildMenu(view, *sub, depth + 1));
        }
        view->items[{menu.id, int(i + 1)}].push_back(w);
        gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), w);
    }
    gtk_widget_show_all(gtkMenu);
    return gtkMenu;
}

void BuildBar(BarView* view) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(view->bar));
    for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    view->titles.clear();
    view->items.clear();
    for (MenuID id : sBar) {
        MenuRef menu = GetMenuHandle(id);
        if (!menu) continue;
        GtkWidget* title = gtk_menu_item_new_with_label(menu->title.c_str());
        gtk_widget_set_sensitive(title, menu->enabled);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), BuildMenu(view, *menu, 0));
        g_signal_connect(title, "select", G_CALLBACK(OnTitleSelect), nullptr);
        view->titles[id] = title;
        gtk_menu_shell_append(GTK_MENU_SHELL(view->bar), title);
    }
    gtk_widget_show_all(view->bar);
}

gboolean RebuildBars(gpointer) {
    sRebuildSource = 0;
    for (BarView* v : sViews) BuildBar(v);
    return G_SOURCE_REMOVE;
}

void StructureChanged() {
    if (!sRebuildSource && !sViews.empty()) sRebuildSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, RebuildBars, nullptr, nullptr);
}

void ItemChanged(MenuRef menu, MenuItemIndex item) {
    MenuItemData* data = Item(menu, item);
    if (!data) return;
    for (BarView* v : sViews) {
        auto it = v->items.find({menu->id, int(item)});
        if (it == v->items.end()) continue;
        for (GtkWidget* w : it->second) ApplyItem(w, *menu, *data);
    }
}

void MenuChanged(MenuRef menu) {
    for (BarView* v : sViews) {
        auto it = v->titles.find(menu->id);
        if (it == v->titles.end()) continue;
        gtk_widget_set_sensitive(it->second, menu->enabled);
        gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), menu->title.c_str());
    }
}

void OnItemActivate(GtkMenuItem* widget, gpointer) {
    if (sShowingMark) return;
    MenuID id = MenuID(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "qv-menu")));
    auto item = MenuItemIndex(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "qv-item")));
    MenuRef menu = GetMenuHandle(id);
    MenuItemData* data = Item(menu, item);
    if (!data) return;
    // GTK toggled the check mark by itself: the model's mark stands.
    ShowMark(GTK_WIDGET(widget), data->mark != noMark);
    if (gtk_menu_item_get_submenu(widget)) return;
    guint state = 0;
    GdkModifierType mods;
    if (gtk_get_current_event_state(&mods)) state = mods;
    const uint16_t modifiers = gui::ModifiersFromGdk(state);
    gui::NoteUserInput(modifiers, false);
    ChooseMenuItem(id, item, modifiers);
}

void OnTitleSelect(GtkMenuItem*, gpointer) {
    Event e;
    e.eventClass = kEventClassMenu;
    e.kind = kEventMenuOpening;
    SendEventToEventTarget(&e, GetApplicationEventTarget());
}

void OnBarDestroy(GtkWidget* bar, gpointer) {
    for (auto it = sViews.begin(); it != sViews.end(); ++it) {
        if ((*it)->bar != bar) continue;
        delete *it;
        sViews.erase(it);
        return;
    }
}

// The enabled item with this command key among `menu` and its submenus.
int32_t FindKey(MenuRef menu, uint8_t key, bool shift, bool exact, int depth) {
    if (!menu || !menu->enabled || depth > 4) return 0;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItemData& it = menu->items[i];
        if (it.separator || !it.enabled) continue;
        if (it.submenu && InList(sHierarchical, it.submenu)) {
            if (int32_t r = FindKey(GetMenuHandle(it.submenu), key, shift, exact, depth + 1)) return r;
            continue;
        }
        if (it.key != key) continue;
        const bool wantsShift = (it.modifiers & kMenuShiftModifier) != 0;
        if (wantsShift == shift || (!exact && !wantsShift)) return (int32_t(menu->id) << 16) | int32_t(i + 1);
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace gui {
GtkWidget* NewMenuBarWidget() {
    auto* view = new BarView;
    view->bar = gtk_menu_bar_new();
    g_signal_connect(view->bar, "destroy", G_CALLBACK(OnBarDestroy), nullptr);
    sViews.push_back(view);
    BuildBar(view);
    return view->bar;
}
}  // namespace gui

MenuRef GetMenu(MenuID id) {
    if (MenuRef existing = GetMenuHandle(id)) return existing;
    RegisterBundleResources();
    std::string path = "/org/quorvane/menus/" + std::to_string(id) + ".menu";
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return nullptr;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto menu = ParseMenu(id, data, size);
    g_bytes_unref(bytes);
    MenuRef ref = menu.get();
    sMenus[id] = std::move(menu);
    return ref;
}

MenuRef NewMenu(MenuID id, const unsigned char* title) {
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
        auto at = std::find(sBar.begin(), sBar.end(), beforeID);
        sBar.insert(at, menu->id);
    }
    StructureChanged();
}

void DeleteMenu(MenuID id) {
    sBar.erase(std::remove(sBar.begin(), sBar.end(), id), sBar.end());
    sHierarchical.erase(std::remove(sHierarchical.begin(), sHierarchical.end(), id), sHierarchical.end());
    StructureChanged();
}

bool IsMenuInBar(MenuID id) { return InList(sBar, id); }

void DrawMenuBar() {
    if (!sRebuildSource) return;
    g_source_remove(sRebuildSource);
    RebuildBars(nullptr);
}

void HiliteMenu(MenuID) {}  // GTK takes the menu down by itself

uint16_t CountMenuItems(MenuRef menu) { return menu ? uint16_t(menu->items.size()) : 0; }

void InsertMenuItemText(MenuRef menu, const unsigned char* text, MenuItemIndex afterItem) {
    if (!menu) return;
    MenuItemData item;
    item.text = gui::PToUTF8(text);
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
    size_t end = std::min<size_t>(menu->items.size(), size_t(first - 1) + count);
    menu->items.erase(menu->items.begin() + (first - 1), menu->items.begin() + long(end));
    StructureChanged();
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item) { DeleteMenuItems(menu, item, 1); }

void SetMenuItemText(MenuRef menu, MenuItemIndex item, const unsigned char* text) {
    if (MenuItemData* d = Item(menu, item)) {
        d->text = gui::PToUTF8(text);
        ItemChanged(menu, item);
    }
}

void GetMenuItemText(MenuRef menu, MenuItemIndex item, unsigned char* text) {
    text[0] = 0;
    if (MenuItemData* d = Item(menu, item)) gui::UTF8ToP(d->text, text);
}

static void SetEnabled(MenuRef menu, MenuItemIndex item, bool enabled) {
    if (!menu) return;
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
        StructureChanged();
    }
}
MenuID GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->submenu : 0;
}
void SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command) {
    if (MenuItemData* d = Item(menu, item)) d->command = command;
}
MenuCommand GetMenuItemCommandID(MenuRef menu, MenuItemIndex item) {
    MenuItemData* d = Item(menu, item);
    return d ? d->command : 0;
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
            if (m->items[i].command != command || ++seen != index) continue;
            if (outMenu) *outMenu = m;
            if (outItem) *outItem = MenuItemIndex(i + 1);
            return noErr;
        }
    }
    return paramErr;
}

int32_t MenuEvent(const EventRecord& event) {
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

bool ChooseMenuItem(MenuID id, MenuItemIndex item, uint16_t modifiers) {
    MenuRef menu = GetMenuHandle(id);
    MenuItemData* data = Item(menu, item);
    if (!data || data->separator || !data->enabled || !menu->enabled) return false;
    EventRecord r;
    r.what = menuChoiceEvt;
    r.message = (uintptr_t(uint16_t(id)) << 16) | item;
    r.modifiers = modifiers;
    PostEventRecord(r);
    return true;
}

}  // namespace tb
