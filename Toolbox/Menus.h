// Menus: one model of the numbered menus and their items, shown as a
// GtkMenuBar in every window made with kWindowMenuBarAttribute. Stands in for
// the Menu Manager.
//
// How callers use it:
// - GetMenu(id) makes menu `id` from the bundle's Resources/menus/<id>.menu
//   (see the format there); InsertMenu puts it into the bar (before another
//   menu, at the end with 0) or, with kInsertHierarchicalMenu, makes it
//   available as a submenu. Every change to the model (texts, enabling,
//   marks, command keys, items added or deleted) shows at once in every bar.
// - Item texts are plain text: no metacharacters, mnemonics or markup, so a
//   file name is shown exactly as it is. Menu titles get mnemonics of their
//   own (each the first letter no title to its left has), so Alt and that
//   letter opens the menu, as in every GTK application.
// - Choosing an item only queues a record {what menuChoiceEvt, message =
//   menu << 16 | item, modifiers = the keys held}. Before a menu of the bar
//   opens, {kEventClassMenu, kEventMenuOpening} is sent to the application
//   event target, where the application sets the items' states.
// - Command keys (Ctrl + the item's key, with Shift when the item asks for
//   it) are not GTK accelerators: the main loop matches a key-down record
//   with MenuEvent, which answers the enabled item it names.
// - PopUpMenuSelect shows a menu as a popup (context menus, popup buttons)
//   and answers the choice directly; items can carry icons.
#pragma once

#include <cstdint>

#include "Toolbox/Events.h"
#include "Toolbox/Icons.h"
#include "Toolbox/MacTypes.h"

namespace tb {

struct Menu;
using MenuRef = Menu*;
using MenuID = int16_t;
using MenuItemIndex = uint16_t;
using MenuCommand = uint32_t;

enum : MenuID { kInsertHierarchicalMenu = -1 };
enum : uint8_t { kMenuNoIcon = 0, kMenuIconRefType = 9 };
enum : uint8_t { noMark = 0, checkMark = 0x12 };
// Modifier keys a command key needs besides Command (Ctrl).
enum : uint8_t { kMenuNoModifiers = 0, kMenuShiftModifier = 1, kMenuOptionModifier = 2 };

// Menu `id` from the bundle, made once; null when the bundle has none.
MenuRef GetMenu(MenuID id);
// A new empty menu `id` (replacing none: null when `id` exists already).
MenuRef NewMenu(MenuID id, const unsigned char* title);
// Menu `id` as made so far, or null.
MenuRef GetMenuHandle(MenuID id);
MenuID GetMenuID(MenuRef menu);
void SetMenuTitle(MenuRef menu, const unsigned char* title);

void InsertMenu(MenuRef menu, MenuID beforeID);
// Takes menu `id` out of the bar (or the submenus); the menu itself stays.
void DeleteMenu(MenuID id);
bool IsMenuInBar(MenuID id);
// Brings every bar up to date at once (changes otherwise show at the next pass of the loop).
void DrawMenuBar();
void HiliteMenu(MenuID id);

uint16_t CountMenuItems(MenuRef menu);
void AppendMenuItemText(MenuRef menu, const unsigned char* text);
// After item `afterItem` (0 = at the top).
void InsertMenuItemText(MenuRef menu, const unsigned char* text, MenuItemIndex afterItem);
void AppendMenuSeparator(MenuRef menu);
bool IsMenuItemSeparator(MenuRef menu, MenuItemIndex item);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
// Deletes `count` items from `first` on (fewer when the menu ends first).
void DeleteMenuItems(MenuRef menu, MenuItemIndex first, uint16_t count);

void SetMenuItemText(MenuRef menu, MenuItemIndex item, const unsigned char* text);
void GetMenuItemText(MenuRef menu, MenuItemIndex item, unsigned char* text);
// The same for UTF-8 text (names Mac Roman cannot hold).
void SetMenuItemTextUTF8(MenuRef menu, MenuItemIndex item, const std::string& text);
std::string GetMenuItemTextUTF8(MenuRef menu, MenuItemIndex item);

// Item 0 stands for the whole menu.
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
bool IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

void CheckMenuItem(MenuRef menu, MenuItemIndex item, bool checked);
void SetItemMark(MenuRef menu, MenuItemIndex item, uint8_t mark);
uint8_t GetItemMark(MenuRef menu, MenuItemIndex item);

// The command key: a character (letters in upper case), 0 for none.
void SetItemCmd(MenuRef menu, MenuItemIndex item, uint8_t key);
uint8_t GetItemCmd(MenuRef menu, MenuItemIndex item);
void SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, uint8_t modifiers);
uint8_t GetMenuItemModifiers(MenuRef menu, MenuItemIndex item);

void SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID submenu);
MenuID GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item);
void SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command);
MenuCommand GetMenuItemCommandID(MenuRef menu, MenuItemIndex item);
// The item's icon, shown before its text: kMenuIconRefType with an icon (the
// item holds a reference of its own), or kMenuNoIcon to take it away.
OSErr SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, uint8_t iconType, IconRef icon);
OSErr GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, uint8_t* iconType, IconRef* icon);
// The index-th (from 1) item carrying `command` in `menu`, or in the bar's
// menus and their submenus when `menu` is null; paramErr when there is none.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, uint32_t index, MenuRef* outMenu,
                                     MenuItemIndex* outItem);

// The menu result (menu << 16 | item) of a key-down record with Command
// held, when an enabled item of the bar has that command key; else 0.
int32_t MenuEvent(const EventRecord& event);

// Shows `menu` as a popup menu with its top-left corner at the global point
// (left, top), `popUpItem` highlighted (0: none), and waits until the user
// chooses or dismisses it. Answers menu << 16 | item of the chosen item (an
// item of a submenu answers with the submenu's number), 0 when dismissed or
// when there is no display. Nothing is queued; the caller acts on the result.
// While it waits, other windows are redrawn, and key and mouse-down records
// in the queue drive it as the keyboard and mouse do: Up/Down move the
// highlight, Right/Left open and close a submenu, Return or Enter choose,
// Esc or Ctrl+period dismiss; a click chooses the item under it, elsewhere
// it dismisses. When GTK cannot put the menu on screen (another program
// holds the pointer), the records already queued still drive it, and it
// answers once they are used up.
int32_t PopUpMenuSelect(MenuRef menu, int16_t top, int16_t left, MenuItemIndex popUpItem = 0);

// The menu whose title a window's menu bar has opened (by a click, F10 or
// Alt and the title's letter), or 0.
MenuID OpenBarMenu();
// Takes every open menu of the bars down, as Escape does (a test seam that
// holds when another program has the pointer and keyboard grabbed).
void CloseBarMenus();

// What a click on the item does: queues its menu choice with `modifiers`,
// when the item and its menu are enabled. Tests choose items with it.
bool ChooseMenuItem(MenuID id, MenuItemIndex item, uint16_t modifiers);

}  // namespace tb
