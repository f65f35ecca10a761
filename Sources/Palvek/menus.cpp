// The menu bar, the command switchboard and the enabling rules.
#include "Sources/Palvek/menus.h"

#include "Sources/Drawing/drawData.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/AppleEvents.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

namespace {

tb::MenuRef Menu(int16_t id) { return tb::GetMenuHandle(id); }

void SetItemTextKey(tb::MenuRef menu, uint16_t item, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    tb::SetMenuItemText(menu, item, text);
}

void SetEnabled(tb::MenuRef menu, uint16_t item, bool enabled) {
    if (enabled) tb::EnableMenuItem(menu, item);
    else tb::DisableMenuItem(menu, item);
}

void SetItems(tb::MenuRef menu, std::initializer_list<uint16_t> items, bool enabled) {
    for (uint16_t i : items) SetEnabled(menu, i, enabled);
}

void InsertFromBundle(int16_t id, int16_t before) {
    if (tb::MenuRef m = tb::GetMenu(id)) tb::InsertMenu(m, before);
}

// Deletes the last `count` items of a menu.
void DeleteLastItems(tb::MenuRef menu, uint16_t count) {
    const uint16_t n = tb::CountMenuItems(menu);
    if (n >= count) tb::DeleteMenuItems(menu, uint16_t(n - count + 1), count);
}

void EmptyTrashText(tb::MenuRef items) {
    SetItemTextKey(items, 17, (gPrefFlags & kPrefEmptyTrashWithoutAsking) ? "menu item empty trash"
                                                                          : "menu item empty trash_verify");
}

void AdjustForNoRecord() {
    tb::MenuRef file = Menu(kFileMenuID), edit = Menu(kEditMenuID), items = Menu(kItemsMenuID);
    tb::EnableMenuItem(Menu(kApplicationMenuID), 0);
    SetItems(file, {1, 2}, true);
    SetItems(file, {5, 6, 7, 9, 11, 12}, false);
    SetItemTextKey(edit, 1, "undo string default");
    const char* const editKeys[] = {"menu item cut", "menu item copy", "menu item paste", "menu item clear"};
    for (uint16_t i = 3; i <= 6; ++i) SetItemTextKey(edit, i, editKeys[i - 3]);
    SetItems(edit, {1, 3, 4, 5, 6, 8, 10}, false);
    SetItems(Menu(kPreferencesMenuID), {1, 2, 3, 4, 5}, true);
    SetItems(items, {1, 2, 4, 5, 7, 8, 10, 12, 13, 15, 16, 19}, false);
    SetItemTextKey(items, 16, "menu item delete_verify");
    tb::EnableMenuItem(items, 17);
    EmptyTrashText(items);
    SetItems(Menu(kSearchMenuID), {1, 2, 3, 4, 6, 9}, false);
    SetItems(Menu(kDisksMenuID), {1, 2, 4, 6, 8, 9}, false);
    SetItems(Menu(kViewMenuID), {1, 3, 5}, false);
    SetEnabled(Menu(kViewMenuID), 7, tb::FrontWindow() != nullptr);
    tb::MenuRef labels = Menu(kLabelsMenuID);
    SetItemTextKey(labels, 6, "menu item add to label list");
    tb::SetItemCmd(labels, 6, '=');
    SetItems(labels, {3, 4, 6, 7, 9, 15, 17, 19, 20}, false);
}

// The facts of a catalog the rules ask about.
struct CatalogFacts {
    bool hasRows, hasVolume, selection, onlyDisks, oneItem;
};

CatalogFacts FactsOf(CatalogWindowInfo* c) {
    CatalogFacts f;
    f.hasRows = c->pane1RowsHead != nullptr;
    f.hasVolume = c->volumeListHead != nullptr;
    f.selection = c->selectionHead != nullptr;
    f.onlyDisks = f.selection && c->selectedItems == 0;
    f.oneItem = f.selection && c->selectionHead == c->selectionTail;
    return f;
}

void AdjustFileAndEdit(CatalogWindowInfo* c, const CatalogFacts& f) {
    tb::MenuRef file = Menu(kFileMenuID), edit = Menu(kEditMenuID);
    SetItems(file, {0, 1, 2, 6, 11}, true);
    SetEnabled(file, 5, (c->documentRefNum == 0 || !c->savedState) && !c->readOnly);
    SetEnabled(file, 7, c->documentRefNum != 0 && !c->savedState);
    SetItems(file, {9, 12}, f.hasVolume && f.hasRows);

    tb::EnableMenuItem(edit, 0);
    SetEnabled(edit, 10, f.hasRows);
    if (gUndoMode != kUndoNothing) {
        tb::Str255 text;
        UGetLocalizedPStringForIndex("undo string %ld", gUndoMode, text);
        tb::SetMenuItemText(edit, 1, text);
        tb::EnableMenuItem(edit, 1);
    } else {
        SetItemTextKey(edit, 1, "undo string default");
        tb::DisableMenuItem(edit, 1);
    }
    // The private disk scrap answers here once it exists; until then it holds no disks.
    const bool scrapHoldsDisks = false;
    const bool paste = scrapHoldsDisks && !c->levelStack;
    SetItemTextKey(edit, 5, paste ? "menu item paste item" : "menu item paste");
    SetEnabled(edit, 5, paste);
    if (!f.selection) {
        SetItemTextKey(edit, 6, "menu item clear");
        SetItems(edit, {6, 8}, false);
    } else {
        tb::EnableMenuItem(edit, 8);
        SetEnabled(edit, 6, f.onlyDisks);
        SetItemTextKey(edit, 6, f.oneItem ? "menu item clear item" : "menu item clear items");
    }
    if (f.onlyDisks) {
        SetItemTextKey(edit, 3, "menu item cut item");
        SetItemTextKey(edit, 4, "menu item copy item");
        SetItems(edit, {3, 4}, true);
    } else {
        SetItemTextKey(edit, 3, "menu item cut");
        tb::DisableMenuItem(edit, 3);
        SetItemTextKey(edit, 4, f.selection ? "menu item copy info" : "menu item copy");
        SetEnabled(edit, 4, f.selection);
    }
    // An open rename box adjusts the Edit items once renaming exists.
}

void AdjustItems(CatalogWindowInfo* c, const CatalogFacts& f) {
    tb::MenuRef items = Menu(kItemsMenuID);
    tb::EnableMenuItem(items, 0);
    SetEnabled(items, 1, c->levelStack != nullptr);
    SetItemTextKey(items, 16, "menu item delete_verify");
    if (!f.selection) {
        SetItems(items, {2, 4, 7, 8, 10, 12, 13, 15, 16, 19}, false);
    } else {
        SetItems(items, {2, 4}, true);
        SetItems(items, {15, 16}, !c->readOnly);
        if (c->selectedHidden) {
            SetItemTextKey(items, 10, "menu item show item");
            tb::EnableMenuItem(items, 10);
        } else if (c->selectedItems) {
            SetItemTextKey(items, 10, "menu item hide item");
            tb::EnableMenuItem(items, 10);
        } else {
            tb::DisableMenuItem(items, 10);
        }
        SetItems(items, {7, 8}, f.oneItem);
        SetItems(items, {12, 13}, c->selectedItems != 0);
        // The Finder label check follows the selected item once labels can be set.
        tb::EnableMenuItem(items, 19);
    }
    tb::EnableMenuItem(items, 5);
    tb::CheckMenuItem(items, 5, (gPrefFlags & kPrefGetInfoTwoItems) != 0);
    tb::EnableMenuItem(items, 17);
    EmptyTrashText(items);
}

void AdjustSearchDisksViewLabels(CatalogWindowInfo* c, const CatalogFacts& f) {
    tb::MenuRef labels = Menu(kLabelsMenuID), search = Menu(kSearchMenuID);
    SetItems(labels, {0}, true);
    SetItems(labels, {3, 4}, f.onlyDisks);
    tb::EnableMenuItem(Menu(kLabelTemplateMenuID), 0);

    tb::EnableMenuItem(search, 0);
    SetEnabled(search, 6, f.oneItem);
    const bool emptyTop = !f.hasRows && tb::CountMenuItems(hierarchyMenu) <= 1;
    // A previous search or filter enables Find Again and Find All once searches keep one.
    const bool previousSearch = false;
    if (emptyTop) {
        SetItems(search, {1, 2, 3, 4, 9}, false);
    } else {
        SetItems(search, {1, 2, 9}, true);
        SetEnabled(search, 3, previousSearch && (!f.selection || f.oneItem));
        SetEnabled(search, 4, previousSearch);
    }

    tb::MenuRef disks = Menu(kDisksMenuID);
    SetItems(disks, {0, 1, 2, 6}, true);
    SetEnabled(disks, 4, f.onlyDisks);
    SetItems(disks, {8, 9}, f.hasVolume);

    tb::MenuRef view = Menu(kViewMenuID);
    SetItems(view, {0, 7, 3, 5, 1}, true);
    tb::CheckMenuItem(view, 1, (c->viewFlags & kViewShowHidden) != 0);

    SetItems(labels, {1}, true);
    SetItemTextKey(labels, 6, "menu item add to label list");
    tb::SetItemCmd(labels, 6, '=');
    SetItems(labels, {7, 15}, true);
    SetItems(labels, {9, 17}, c->labelListCount != 0);
    SetEnabled(labels, 6, f.onlyDisks);
    SetItems(labels, {19, 20}, f.hasVolume);
}

void AdjustForCatalog(CatalogWindowInfo* c) {
    const CatalogFacts f = FactsOf(c);
    tb::EnableMenuItem(Menu(kApplicationMenuID), 0);
    AdjustFileAndEdit(c, f);
    tb::MenuRef prefs = Menu(kPreferencesMenuID);
    SetItems(prefs, {0, 1, 2, 3, 4, 5}, true);
    AdjustItems(c, f);
    AdjustSearchDisksViewLabels(c, f);
}

// Aqua's Quit, and the File menu's Quit without it.
bool IsQuitItem(int16_t menu, uint16_t item) {
    tb::MenuRef found = nullptr;
    tb::MenuItemIndex index = 0;
    if (tb::GetIndMenuItemWithCommandID(Menu(menu), tb::kAEQuitApplication, 1, &found, &index) != tb::noErr)
        return false;
    return index == item;
}

void ToggleStatusBar(CatalogWindowInfo* c, WindowRef window) {
    c->showStatusBar = c->showStatusBar ? 0 : 1;
    c->headerTop = int16_t(c->showStatusBar ? 30 : 0);
    c->listTop = int16_t((gHaveAqua ? 16 : 20) + c->headerTop);
    tb::CheckMenuItem(Menu(kViewMenuID), 3, c->showStatusBar != 0);
    ResetScrollbars(c, window);
    CMarkWindowContentAsDirty(c);
    CDrawWindow(window);
}

void HandleViewCommand(uint16_t item) {
    if (!winInfo) return;
    CatalogWindowInfo* c = CatalogRecord(winInfo);
    switch (item) {
        case 3:
            if (c) ToggleStatusBar(c, theFrontWindow);
            break;
        case 7: tb::CollapseWindow(theFrontWindow, !tb::IsWindowCollapsed(theFrontWindow)); break;
        default:
            if (item >= kFirstWindowItem) DoSelectFromWindowsMenu(item);
            break;
    }
}

void HandleFileCommand(uint16_t item, bool shift) {
    CatalogWindowInfo* c = CatalogRecord(winInfo);
    switch (item) {
        case 1: OpenNewUntitledWindow(); break;
        case 2: (void)shift; break;  // the open dialog comes with the file dialogs
        case 4: CloseAnyWindow(theFrontWindow); break;
        case 5:
            if (c) DoSave(c, theFrontWindow);
            break;
        case 14: DoQuit(); break;
        default: break;  // the other File commands come with opening, saving, export and printing
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void InitMyMenus() {
    tb::MenuRef app = tb::GetMenu(kApplicationMenuID);
    if (gHaveAqua && app) {
        tb::MenuRef found = nullptr;
        tb::MenuItemIndex item = 0;
        if (tb::GetIndMenuItemWithCommandID(app, tb::FourCC("pref"), 1, &found, &item) == tb::noErr) {
            SetItemTextKey(found, item, "menu item preferences");
            tb::SetMenuItemHierarchicalID(found, item, kPreferencesMenuID);
            tb::EnableMenuItem(found, item);
        }
    }
    InsertFromBundle(kApplicationMenuID, 0);
    InsertFromBundle(kFileMenuID, 0);
    // With the application menu, Quit and Preferences live there.
    if (gHaveAqua) DeleteLastItems(Menu(kFileMenuID), 2);
    InsertFromBundle(kEditMenuID, 0);
    if (gHaveAqua) DeleteLastItems(Menu(kEditMenuID), 2);
    InsertFromBundle(kPreferencesMenuID, tb::kInsertHierarchicalMenu);
    for (int16_t id : {kItemsMenuID, kSearchMenuID, kDisksMenuID, kViewMenuID}) InsertFromBundle(id, 0);
    tb::CheckMenuItem(Menu(kViewMenuID), 3, gShowRuler != 0);
    InsertFromBundle(kLabelsMenuID, 0);
    InsertFromBundle(kFinderLabelMenuID, tb::kInsertHierarchicalMenu);
    // The sheet layouts and templates of their folders are listed here once
    // the folder helpers exist; the menus start empty.
    InsertFromBundle(kSheetLayoutMenuID, tb::kInsertHierarchicalMenu);
    SetupDefaultLabelSheet(Menu(kSheetLayoutMenuID));
    InsertFromBundle(kLabelTemplateMenuID, tb::kInsertHierarchicalMenu);
    tb::MenuRef templates = Menu(kLabelTemplateMenuID);
    bool listed = false;
    for (uint16_t i = 1; i <= tb::CountMenuItems(templates) && defaultLabelTemplate[0]; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(templates, i, text);
        listed = listed || tb::PStrEqual(text, defaultLabelTemplate);
    }
    if (!listed) {
        tb::Str255 first;
        tb::GetMenuItemText(templates, 1, first);
        tb::PStrCopy(defaultLabelTemplate, first, sizeof defaultLabelTemplate);
    }
    MAdjustMenus();
    tb::DrawMenuBar();
}

void MAdjustMenus() {
    tb::MenuRef file = Menu(kFileMenuID);
    if (!file) return;
    SetItemTextKey(file, 2, (gPrefFlags & kPrefOpenReadOnly) ? "menu item open catalog read only"
                                                             : "menu item open catalog");
    SetItems(file, {4, 14}, true);
    if (!winInfo) {
        AdjustForNoRecord();
        return;
    }
    switch (winInfo->windowType) {
        case catalogType: AdjustForCatalog(CatalogRecord(winInfo)); break;
        // Reports, the label editor and Get Info set the menus for themselves once they exist.
        default: break;
    }
}

void HandleMenuCommand(int32_t menuResult, bool shift, bool option, bool command) {
    (void)option;
    (void)command;
    const int16_t menu = int16_t(menuResult >> 16);
    const uint16_t item = uint16_t(menuResult & 0xFFFF);
    if (item == 0) return;
    // An open rename box is ended here, except for the Edit commands, once renaming exists.
    if (IsQuitItem(kApplicationMenuID, item) && menu == kApplicationMenuID) {
        tb::AppleEvent quit;
        quit.eventID = tb::kAEQuitApplication;
        tb::AESendToSelf(quit);  // the quit Apple event; the main loop then quits
    } else if (menu == kApplicationMenuID) {
        // About (item 1) comes with the application's dialogs.
    } else if (menu == kFileMenuID) {
        HandleFileCommand(item, shift);
    } else if (menu == kViewMenuID) {
        HandleViewCommand(item);
    }
    tb::HiliteMenu(0);
}

void ResetTheMenus(WindowInfoHeader* oldRecord, WindowInfoHeader* newRecord) {
    (void)oldRecord;
    tb::CheckMenuItem(Menu(kItemsMenuID), 5, (gPrefFlags & kPrefGetInfoTwoItems) != 0);
    if (CatalogWindowInfo* c = CatalogRecord(newRecord)) tb::CheckMenuItem(Menu(kViewMenuID), 3, c->showStatusBar != 0);
}

void ClearTheMenus() { tb::CheckMenuItem(Menu(kViewMenuID), 3, false); }

void ClearPopupMenu(bool removeAll) {
    if (!hierarchyMenu) return;
    // Items carry no icons of their own here: the list draws the levels' icons.
    const uint16_t keep = removeAll ? 0 : 1;
    const uint16_t count = tb::CountMenuItems(hierarchyMenu);
    if (count > keep) tb::DeleteMenuItems(hierarchyMenu, 1, uint16_t(count - keep));
    if (tb::CountMenuItems(hierarchyMenu) >= 1) tb::CheckMenuItem(hierarchyMenu, 1, true);
}
