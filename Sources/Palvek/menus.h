// The menus: the menu bar built at start, the switchboard from menu choices
// and menu keys to the subsystems' commands, and the enabling of items for
// the front window.
// Calls the Toolbox's menus, the window list and the commands of the subsystems.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Menus.h"

enum : int16_t {
    kApplicationMenuID = 400,
    kFileMenuID = 401,
    kEditMenuID = 402,
    kItemsMenuID = 403,
    kSearchMenuID = 404,
    kDisksMenuID = 405,
    kViewMenuID = 406,
    kLabelsMenuID = 407,
    kPreferencesMenuID = 120,
    kFinderLabelMenuID = 59,
    kLabelTemplateMenuID = 56,
    kSheetLayoutMenuID = 107,
    kHierarchyMenuID = 106,
    kContextMenuID = 119,
};
// The window list of the View menu starts at this item.
constexpr uint16_t kFirstWindowItem = 9;

// A menu result: menu << 16 | item (item 0 = nothing chosen).
inline int32_t MenuResult(int16_t menu, uint16_t item) { return (int32_t(menu) << 16) | item; }

void InitMyMenus();
// Fills the label template submenu from its folder again (templates added or
// removed meanwhile show).
void ReloadLabelTemplateMenu();
// Runs the command of a menu result with the Shift, Option and Command states.
void HandleMenuCommand(int32_t menuResult, bool shift, bool option, bool command);
// Sets the items' states and texts for the front window.
void MAdjustMenus();
void ResetTheMenus(WindowInfoHeader* oldRecord, WindowInfoHeader* newRecord);
void ClearTheMenus();
// Gives Edit items 1, 3, 4, 5 and 6 their plain texts (Undo, Cut, Copy, Paste,
// Clear), for windows that have nothing to edit.
void ResetEditMenuTexts();
// Empties the hierarchy popup down to its last item (or wholly) and checks item 1.
void ClearPopupMenu(bool removeAll);

// The check on the Finder label submenu: the label of the one selected item.
void CAdjustLabelMenu(CatalogWindowInfo* record);

// The context menu: built from the enabled commands of the menus (call
// MAdjustMenus first), shown at a global point, its choice run as the same
// command of the menu bar. Shown only when some command is enabled.
void DoContextMenu(tb::Point globalPoint);
// Sets an item's text from the strings table.
void SetItemTextKey(tb::MenuRef menu, uint16_t item, const char* key);
// Where each context menu item came from, by item number (index 0 unused).
constexpr uint16_t kContextMenuMaxItems = 40;
void AddItemsToContextMenu(tb::MenuRef menu, int16_t* menuIDs, uint16_t* items);
// Appends the source item (its text, and its submenu) when it is enabled; true when it did.
bool ConditionallyAddItemToMenu(tb::MenuRef sourceMenu, uint16_t item, tb::MenuRef menu);
// Records the source menu and item of the menu's last item.
void AddContextMenuItemRecord(tb::MenuRef menu, int16_t menuID, uint16_t item, int16_t* menuIDs, uint16_t* items);

// The disk type a disk-type popup's item names (by its kind text), 1 when none;
// and the item naming a disk type, 1 when none.
uint32_t MMenuItemToDiskType(tb::MenuRef menu, uint16_t item);
uint16_t MDiskTypeToMenuItem(tb::MenuRef menu, uint32_t diskType);

// Menu helpers: deletes the items from `first` to the end; whether an item is
// enabled; the first item from `first` on whose text equals `text` ignoring
// case, else 0.
void ClearMenu(tb::MenuRef menu, int16_t first);
bool CheckItemEnable(tb::MenuRef menu, uint16_t item);
int16_t FindInMenu(tb::MenuRef menu, int16_t first, const unsigned char* text);
