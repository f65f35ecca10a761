// Keyboard opening and closing of folders, and Show/Hide: what a catalog
// window lists changes, the catalog's contents do not (hidden marks are
// user data that a save keeps).
#pragma once

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

// Ctrl-Right / Ctrl-Left: opens / closes the selected folders.
void DoCmdRightArrow(CatalogWindowInfo* cInfo, WindowRef window);
void DoCmdLeftArrow(CatalogWindowInfo* cInfo, WindowRef window);
// Ctrl-Alt-Right / Ctrl-Alt-Left: the same with every folder below them.
void DoOptionCmdRightArrow(CatalogWindowInfo* cInfo, WindowRef window);
void DoOptionCmdLeftArrow(CatalogWindowInfo* cInfo, WindowRef window);
// Opens or closes every container below `container`; one already in the
// asked state is not descended into.
void RecursiveDirectoryOpenClose(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& container,
                                 bool open);
// Brings the first selected line into view in each pane (a pane already
// showing it is drawn as it is); called with a selection.
void RedrawPanes(CatalogWindowInfo* cInfo, WindowRef window);
// The same; without a selection the window is only drawn.
void UpdatePanes(CatalogWindowInfo* cInfo, WindowRef window);
// Items > Show/Hide: hides the selected items (`hide`) or shows them; disks are left alone.
void DoShowHide(CatalogWindowInfo* cInfo, WindowRef window, bool hide);
void DoShowHideItem(CatalogWindowInfo* cInfo, const DataPtr& spec, bool hide);
// View > show hidden items: switches the listing of hidden items.
void DoShowHiddenItems(CatalogWindowInfo* cInfo, WindowRef window);
