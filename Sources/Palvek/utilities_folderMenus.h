// Menus that list the files of the application's folders (saved filters,
// label sheet layouts, label templates).
#pragma once

#include <cstdint>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Menus.h"

using MenuRef = tb::MenuRef;

// Deletes the menu's items from `firstItem` on, then appends one item per
// file of `folder` whose creator is ours and whose type is one of `types`, in
// the folder's listing order, each named by its file name. The error of
// opening the folder (the menu is then left emptied from `firstItem`), else noErr.
tb::OSErr ULoadFolderMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem, uint32_t typeCount,
                          const tb::OSType* types);
// The same for the three kinds of files. Behind the files of `folder` come
// the shipped ones of that kind, except those whose name a file in `folder`
// already has (a user's file stands in for a shipped one of the same name).
// Without a folder of the user's the menu lists the shipped files and the
// answer is fnfErr.
tb::OSErr ULoadParmMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem);
tb::OSErr ULoadLabelSheetMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem);
tb::OSErr ULoadLabelTemplateMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem);

// Removes the ticks of the items from `first` to the end (ClearMenu,
// CheckItemEnable and FindInMenu are the menu bar's).
void UncheckMenu(MenuRef menu, int16_t first);
