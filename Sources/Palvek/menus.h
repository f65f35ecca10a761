// The menus: the menu bar built at start, the switchboard from menu choices
// and menu keys to the subsystems' commands, and the enabling of items for
// the front window.
// Calls the Toolbox's menus, the window list and the commands of the subsystems.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"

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
// Runs the command of a menu result with the Shift, Option and Command states.
void HandleMenuCommand(int32_t menuResult, bool shift, bool option, bool command);
// Sets the items' states and texts for the front window.
void MAdjustMenus();
void ResetTheMenus(WindowInfoHeader* oldRecord, WindowInfoHeader* newRecord);
void ClearTheMenus();
// Empties the hierarchy popup down to its last item (or wholly) and checks item 1.
void ClearPopupMenu(bool removeAll);
