// The menu bar, the command switchboard and the enabling rules.
#include "Sources/Palvek/menus.h"

#include <algorithm>

#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Dialogs/dialogs_prefs.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/attributeDialogs.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Scanning/scanner_batch.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorClipboard.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/Labels/labelSheetDialogs.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelPrinting.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/MoreInterface/utilization.h"
#include "Sources/MoreInterface/utilization_export.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/filing_save.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportKeys.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterOptionDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Sources/Searching/searching_duplicates.h"
#include "Sources/Searching/searching_filters.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Windows/printing.h"
#include "Toolbox/AppleEvents.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

namespace {

// Looks the menu up in the menu list at each use, so nothing here keeps a handle. The Menu Manager
// returns null for an ID that has not been inserted, which is why InitMyMenus must run before the
// rules can work.
tb::MenuRef Menu(int16_t id) { return tb::GetMenuHandle(id); }

// Item 0 stands for the menu as a whole and the numbers from 1 up for its items. An item can be
// chosen when both its own state and the menu's are enabled, so the rules set the two separately.
void SetEnabled(tb::MenuRef menu, uint16_t item, bool enabled) {
    if (enabled) tb::EnableMenuItem(menu, item);
    else tb::DisableMenuItem(menu, item);
}

void SetItems(tb::MenuRef menu, std::initializer_list<uint16_t> items, bool enabled) {
    for (uint16_t i : items) SetEnabled(menu, i, enabled);
}

// Once inserted, the menu can be found through Menu(id). A menu that GetMenu cannot supply is
// skipped, and its ID then keeps giving null.
void InsertFromBundle(int16_t id, int16_t before) {
    if (tb::MenuRef m = tb::GetMenu(id)) tb::InsertMenu(m, before);
}

// Deletes the last `count` items of a menu.
void DeleteLastItems(tb::MenuRef menu, uint16_t count) {
    const uint16_t n = tb::CountMenuItems(menu);
    // Item numbers start at 1: with 14 items and a count of 2, deletion starts at 13. The test
    // keeps the unsigned subtraction from wrapping when the menu is shorter than count.
    if (n >= count) tb::DeleteMenuItems(menu, uint16_t(n - count + 1), count);
}

// Item 17 has two wordings because the preference decides whether emptying asks first. The rules
// for an empty desktop and for a catalog both call this, so the wording follows the preference in
// either case.
void EmptyTrashText(tb::MenuRef items) {
    SetItemTextKey(items, 17, (gPrefFlags & kPrefEmptyTrashWithoutAsking) ? "menu item empty trash"
                                                                          : "menu item empty trash_verify");
}

// The rules for when winInfo is null: what needs a record is switched off, while creating,
// opening, preferences and emptying the Trash stay available. Texts that depend on a selection or
// an undo step go back to their neutral form, since the record that set them may be gone.
void AdjustForNoRecord() {
    tb::MenuRef file = Menu(kFileMenuID), edit = Menu(kEditMenuID), items = Menu(kItemsMenuID);
    tb::EnableMenuItem(Menu(kApplicationMenuID), 0);
    SetItems(file, {1, 2}, true);
    SetItems(file, {5, 6, 7, 9, 11, 12}, false);
    SetItemTextKey(edit, 1, "undo string default");
    const char* const editKeys[] = {"menu item cut", "menu item copy", "menu item paste", "menu item clear"};
    // Items 3 to 6 map to keys 0 to 3, so the order of editKeys has to follow the order of the
    // menu.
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
    // Labels item 6 adds to the list from a catalog but removes from it in a report (see
    // HandleLabelsCommand), so its text and command key are set here rather than assumed.
    SetItemTextKey(labels, 6, "menu item add to label list");
    tb::SetItemCmd(labels, 6, '=');
    SetItems(labels, {3, 4, 6, 7, 9, 15, 17, 19, 20}, false);
}

// The facts of a catalog the rules ask about.
struct CatalogFacts {
    bool hasRows, hasVolume, selection, onlyDisks, oneItem;
};

// Reads the record once so that the catalog rules all judge the same state. The record must not be
// null.
CatalogFacts FactsOf(CatalogWindowInfo* c) {
    CatalogFacts f;
    f.hasRows = c->pane1RowsHead != nullptr;
    f.hasVolume = c->volumeListHead != nullptr;
    f.selection = c->selectionHead != nullptr;
    // selectedItems does not count disks. Two selected disks give a non-empty list with a count of
    // 0, so this is true; adding one file to them makes the count 1 and turns it false.
    f.onlyDisks = f.selection && c->selectedItems == 0;
    // The selection is a linked list, so head and tail being the same node means exactly one
    // entry. The selection test keeps an empty list, where both may be null, from passing as one
    // item.
    f.oneItem = f.selection && c->selectionHead == c->selectionTail;
    return f;
}

// Sets enabling and wording together, because the Cut, Copy, Paste and Clear texts change with
// what is selected. The rename box is handled last so that it can override what was set for the
// catalog.
void AdjustFileAndEdit(CatalogWindowInfo* c, const CatalogFacts& f) {
    tb::MenuRef file = Menu(kFileMenuID), edit = Menu(kEditMenuID);
    SetItems(file, {0, 1, 2, 6, 11}, true);
    // Save is offered for a catalog that has no file yet, even an unchanged one, or for one with
    // unsaved changes. A read-only catalog gets neither. For example, documentRefNum 0 with
    // savedState set still enables it.
    SetEnabled(file, 5, (c->documentRefNum == 0 || !c->savedState) && !c->readOnly);
    // Reverting needs both a file to go back to and changes to give up, so a catalog that has no
    // file yet cannot be reverted.
    SetEnabled(file, 7, c->documentRefNum != 0 && !c->savedState);
    SetItems(file, {9, 12}, f.hasVolume && f.hasRows);

    tb::EnableMenuItem(edit, 0);
    SetEnabled(edit, 10, f.hasRows);
    tb::Str255 undoText;
    // The text goes into the menu whatever the result; the returned flag decides just whether the
    // item can be chosen.
    const bool canUndo = GetUndoItemText(undoText);
    tb::SetMenuItemText(edit, 1, undoText);
    SetEnabled(edit, 1, canUndo);
    const bool scrapHoldsDisks = scrapInUse != 0;
    // Pasting disks needs disks in the scrap and an empty levelStack. New Folder has the opposite
    // condition in AdjustItems, where a non-empty levelStack is required.
    const bool paste = scrapHoldsDisks && !c->levelStack;
    SetItemTextKey(edit, 5, paste ? "menu item paste item" : "menu item paste");
    SetEnabled(edit, 5, paste);
    if (!f.selection) {
        SetItemTextKey(edit, 6, "menu item clear");
        SetItems(edit, {6, 8}, false);
    } else {
        tb::EnableMenuItem(edit, 8);
        // Clear and Cut take disks alone: a single file in the selection disables both. Copy stays
        // available for a mixed selection, but under the "copy info" text.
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
    // An open rename box's text is what the editing items act on.
    if (riEditBoxControl && riParentInfo == c) RIAdjustEditMenu(edit);
}

// Handles the Items menu for a catalog. With no selection the items that act on one are disabled
// in a single step; otherwise each is decided by the kind and number of entries selected.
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
        // One hidden entry in the selection is enough to offer Show, even if others are visible.
        // HandleItemsCommand tests the same field, so the wording and the action agree. A
        // selection of disks alone, with nothing hidden, leaves the item disabled.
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
        // The check marks of the Finder label submenu are refreshed just when there is a
        // selection. Without one, item 19, which leads to that submenu, is disabled above.
        CAdjustLabelMenu(c);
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
    // Tells an empty catalog from an empty folder inside one. With no rows and one hierarchy entry
    // there is nothing to search; with no rows but three entries the window is deeper down, and
    // searching the catalog still makes sense.
    const bool emptyTop = !f.hasRows && tb::CountMenuItems(hierarchyMenu) <= 1;
    const bool previousSearch = HavePreviousSearch();
    if (emptyTop) {
        SetItems(search, {1, 2, 3, 4, 9}, false);
    } else {
        SetItems(search, {1, 2, 9}, true);
        // Find Again needs an earlier search and at most one selected entry: none or one enables
        // it, two disable it. Item 4 has no such limit on the selection.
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
    // These two work from the label list, so they follow its count rather than the selection.
    // Adding to the list, item 6 below, follows the selection instead and takes disks alone.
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
    // Asks the menu itself where the item with the quit command is, so its position need not be
    // known. If there is none, no item counts as Quit here and the File menu's own item does the
    // job.
    if (tb::GetIndMenuItemWithCommandID(Menu(menu), tb::kAEQuitApplication, 1, &found, &index) != tb::noErr)
        return false;
    return index == item;
}

// The geometry has to be updated before ResetScrollbars and the redraw, which come after it. With
// Aqua the list starts at 46 with the bar and at 16 without; otherwise at 50 and 20.
void ToggleStatusBar(CatalogWindowInfo* c, WindowRef window) {
    c->showStatusBar = c->showStatusBar ? 0 : 1;
    c->headerTop = int16_t(c->showStatusBar ? 30 : 0);
    c->listTop = int16_t((gHaveAqua ? 16 : 20) + c->headerTop);
    tb::CheckMenuItem(Menu(kViewMenuID), 3, c->showStatusBar != 0);
    ResetScrollbars(c, window);
    CMarkWindowContentAsDirty(c);
    CDrawWindow(window);
}

// Takes the record from winInfo itself, since collapsing and the window list are not limited to
// catalogs. Items from kFirstWindowItem on are the entries of open windows and are passed on by
// number.
void HandleViewCommand(uint16_t item) {
    if (!winInfo) return;
    CatalogWindowInfo* c = CatalogRecord(winInfo);
    switch (item) {
        case 1: DoShowHiddenItems(c, theFrontWindow); break;
        case 3:
            if (c) ToggleStatusBar(c, theFrontWindow);
            break;
        case 5:
            if (c) DoListViewsDialog(c, theFrontWindow);
            break;
        case 7: tb::CollapseWindow(theFrontWindow, !tb::IsWindowCollapsed(theFrontWindow)); break;
        default:
            if (item >= kFirstWindowItem) DoSelectFromWindowsMenu(item);
            break;
    }
}

// The record c is null when the front window is not a catalog. Export and Page Setup therefore
// look for a report first and fall back to c.
void HandleFileCommand(CatalogWindowInfo* c, uint16_t item, bool shift, bool option, bool command) {
    switch (item) {
        case 1: OpenNewUntitledWindow(); break;
        case 2: DoOpen(shift); break;
        case 4: CloseAnyWindow(theFrontWindow); break;
        case 5:
            if (c) DoSave(c, theFrontWindow);
            break;
        case 6:
            if (c) DoSaveAs(c, theFrontWindow);
            break;
        case 7:
            if (!c) break;
            // Has to come before the revert, so that no search window linked to this catalog is
            // left when its contents are replaced.
            DisposeLinkedSearchWindow(theFrontWindow);
            DoRevert(c, theFrontWindow);
            break;
        case 9:
            if (ReportWindowInfo* r = ReportRecord(winInfo)) DoExportReportText(r, option, command);
            else DoExportText(c, option, command);
            break;
        case 11:
            // A report has no page setup of its own: the one of the catalog it was made from is
            // used.
            if (ReportWindowInfo* r = ReportRecord(winInfo)) DoPageSetup(r->sourceInfo);
            else DoPageSetup(c);
            break;
        case 12: DoPrint(winInfo, theFrontWindow); break;
        // Reached when the File menu has kept its Quit item. With gHaveAqua, InitMyMenus takes the
        // last two items away and the quit command arrives through the application menu.
        case 14: DoQuit(); break;
        default: break;
    }
}

// The label editor's Edit commands: Cut is Copy then Clear; Clear (also the
// Backspace key) deletes the selected items.
void HandleLabelEditorEditCommand(uint16_t item) {
    switch (item) {
        case 3: LEDoCutSelection(); break;
        case 4: LEDoCopySelection(); break;
        case 5: LEDoPasteItem(); break;
        case 6: LEDeleteSelection(); break;
        case 10: LEDoSelectAll(); break;
        default: break;
    }
}

// The label editor is split off first because the same item numbers act on label elements there.
// It has no case for Undo or Copy Path, so items 1 and 8 do nothing in it.
void HandleEditCommand(CatalogWindowInfo* c, uint16_t item, bool shift) {
    if (winInfo && winInfo->windowType == labelEditorType) {
        HandleLabelEditorEditCommand(item);
        return;
    }
    switch (item) {
        case 1: DoUndo(); break;
        case 3: DoCut(c, theFrontWindow, shift); break;
        case 4: DoCopy(c, shift); break;
        case 5: DoPaste(c, theFrontWindow); break;
        // In a label report Clear takes lines off the label list; with other records it goes to
        // DoClear.
        case 6:
            if (ReportWindowInfo* r = ReportRecord(winInfo); r && r->windowType == labelReportType)
                LRRemoveSelectionsFromList(r, theFrontWindow);
            else DoClear(c, theFrontWindow);
            break;
        case 8:
            if (ReportWindowInfo* r = ReportRecord(winInfo)) DoReportCopyPath(r);
            else DoCopyPath(c);
            break;
        case 10:  // Select All
            if (CatalogWindowInfo* record = CatalogRecord(winInfo)) DoSelectAll(record, theFrontWindow);
            else if (ReportWindowInfo* report = ReportRecord(winInfo)) RDoSelectAll(report, theFrontWindow);
            break;
        default: break;
    }
}

// Each case narrows winInfo for itself: some commands take any record, while others fetch the
// catalog and do nothing if there is none. Emptying the Trash uses no record at all.
void HandleItemsCommand(uint16_t item) {
    switch (item) {
        case 1: DoNewFolder(winInfo, theFrontWindow); break;
        case 2:
            if (CatalogWindowInfo* record = CatalogRecord(winInfo)) DoCmdDownArrow(record, theFrontWindow);
            break;
        case 4: DoGetInfo(winInfo, theFrontWindow); break;
        case 5:
            // An open Get Info window has to switch its own display, so it handles the change.
            // Elsewhere flipping the preference bit is enough; MAdjustMenus or ResetTheMenus later
            // brings the check mark in line.
            if (winInfo && winInfo->windowType == getInfoType) GIHandleModeChange();
            else gPrefFlags ^= kPrefGetInfoTwoItems;
            break;
        case 7:
            if (CatalogWindowInfo* c = CatalogRecord(winInfo)) DoItemNotesDialog(c, theFrontWindow);
            break;
        case 8:
            if (CatalogWindowInfo* c = CatalogRecord(winInfo)) ADDoAttributeDialog(c, theFrontWindow);
            break;
        case 10:
            // The last argument is true for hiding. It is false as soon as something hidden is
            // selected, which matches the Show text set in AdjustItems.
            if (CatalogWindowInfo* c = CatalogRecord(winInfo)) DoShowHide(c, theFrontWindow, c->selectedHidden == 0);
            break;
        case 12: DoFinderLaunch(winInfo, theFrontWindow); break;
        case 13: DoFinderShow(winInfo, theFrontWindow); break;
        case 15:
        case 16:
            // In a label report they take the disks off the list; nothing is deleted.
            if (ReportWindowInfo* r = ReportRecord(winInfo); r && r->windowType == labelReportType)
                LRRemoveSelectionsFromList(r, theFrontWindow);
            else if (item == 15) DoDelete(winInfo, theFrontWindow, kUndoMoveToTrash, true, true);
            else DoDelete(winInfo, theFrontWindow, kUndoDelete, false, true);
            break;
        case 17: FndrEmptyTrash(); break;
        default: break;
    }
}

void HandleSearchCommand(uint16_t item) {
    switch (item) {
        case 1: DoFind(CatalogRecord(winInfo), theFrontWindow); break;
        case 2: DoFilterFind(CatalogRecord(winInfo), theFrontWindow); break;
        case 3:
        case 4:
            if (CatalogWindowInfo* c = CatalogRecord(winInfo)) {
                // The old result window is put away before the new search, and the selection size
                // is drawn afterwards because the search may have changed the selection.
                HideSearchResultWindow();
                if (item == 3) DoFindAgain(c, theFrontWindow);
                else DoFindAll(c, theFrontWindow);
                DrawSelectionSize(c, theFrontWindow);
            }
            break;
        case 6: DoMakeFilterFromFile(CatalogRecord(winInfo)); break;
        case 7: DoAutoFilterOptionsDialog(winInfo, theFrontWindow); break;
        case 9: DoFindDuplicateFiles(CatalogRecord(winInfo), theFrontWindow); break;
        case 10: DoDuplicateFileOptionsDialog(winInfo, theFrontWindow); break;
        default: break;
    }
}

void HandleDisksCommand(CatalogWindowInfo* c, uint16_t item) {
    if (!c) return;
    // The front window is copied once, so each call within a case works on the same window even if
    // a dialog or a disposed search window changes theFrontWindow meanwhile.
    WindowRef window = theFrontWindow;
    switch (item) {
        case 1:
            DisposeLinkedSearchWindow(window);
            DoScanFloppy(c, window);
            break;
        case 2:
            DisposeLinkedSearchWindow(window);
            // Items 2, 9 and 12 share this dialog and differ in the two flags: false and false
            // here, false and true for 9, true and false for 12.
            DoScanOnlineVolumeDialog(c, window, false, false);
            break;
        case 4: UpdateVolumeInCatalog(c, window); break;
        case 6: DoSetStartingSerialDialog(c, window); break;
        case 8: DoLocateFloppyDisk(c, window); break;
        case 9: DoScanOnlineVolumeDialog(c, window, false, true); break;
        case 11: DoRemoveIDFromFloppy(c, window); break;
        case 12: DoScanOnlineVolumeDialog(c, window, true, false); break;
        default: break;
    }
}

// Item 3 has no case because it leads to the label template submenu. A choice there carries that
// submenu's own ID and is handled in HandleMenuCommand.
void HandleLabelsCommand(uint16_t item) {
    switch (item) {
        case 1: LELabelEditor(); break;
        case 4: DoDiskLabelCopiesDialog(winInfo, theFrontWindow); break;
        case 6:
            // The same item works both ways: a catalog adds its selected disks to the label list,
            // and a report takes its selected lines off.
            if (CatalogWindowInfo* c = CatalogRecord(winInfo)) LRAddSelectionsToList(c);
            else if (ReportWindowInfo* r = ReportRecord(winInfo)) LRRemoveSelectionsFromList(r, theFrontWindow);
            break;
        case 7: RShowLabelListWindow(CatalogRecord(winInfo), theFrontWindow); break;
        case 9: LPLabelPreviewCommand(winInfo, theFrontWindow); break;
        case 11: LDoNewSheetLayout(winInfo, theFrontWindow); break;
        case 13: LDoEditLabelSheetLayout(winInfo, theFrontWindow); break;
        case 15: LStartPrintingFromDialog(winInfo, theFrontWindow); break;
        case 16: LDoTweakPositionDialog(winInfo, theFrontWindow); break;
        case 17: LDoPrintLabels(winInfo, theFrontWindow); break;
        case 19: LDoSelectUnlabeledDisks(CatalogRecord(winInfo), theFrontWindow); break;
        case 20: LDoSelectObsoleteLabels(CatalogRecord(winInfo), theFrontWindow); break;
        default: break;
    }
}

void HandlePreferencesCommand(uint16_t item) {
    switch (item) {
        case 1: DoPreferencesDialog(winInfo, theFrontWindow); break;
        case 2: DoDefaultsPreferencesDialog(winInfo, theFrontWindow); break;
        case 3: DoFontIconSettingsDialog(winInfo, theFrontWindow); break;
        case 4: DoScanOptionsDialog(CatalogRecord(winInfo), theFrontWindow); break;
        case 5: DoAutoScanSettingsDialog(CatalogRecord(winInfo), theFrontWindow); break;
        default: break;
    }
}

// The Edit commands that act on an open rename box instead of ending it.
bool KeepsRenameBox(int16_t menu, uint16_t item) {
    // Item 8, Copy Path, is left out on purpose of the test: it acts on the catalog's selection,
    // so choosing it ends an open box first.
    return menu == kEditMenuID && (item == 1 || item == 3 || item == 4 || item == 5 || item == 6 || item == 10);
}

}  // namespace

// ---------------------------------------------------------------------------

void SetItemTextKey(tb::MenuRef menu, uint16_t item, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    tb::SetMenuItemText(menu, item, text);
}

// Can be called again whenever the templates change, but the menu must already be inserted.
// Without a folder the loader still runs, with null in its place.
void ReloadLabelTemplateMenu() {
    tb::FSRef folder;
    const bool hasTemplates = UFindLabelTemplateFolder(false, folder) == tb::noErr;
    ULoadLabelTemplateMenu(Menu(kLabelTemplateMenuID), hasTemplates ? &folder : nullptr, 1);
}

// Builds the bar once at startup. A menu has to be inserted before Menu(id) can find it, so each
// is inserted before it is trimmed, checked or filled. Inserting before 0 appends, which makes the
// order of the calls the order in the bar; the hierarchical ones become submenus and do not appear
// there.
void InitMyMenus() {
    tb::MenuRef app = tb::GetMenu(kApplicationMenuID);
    if (gHaveAqua && app) {
        tb::MenuRef found = nullptr;
        tb::MenuItemIndex item = 0;
        // When the application menu has a Preferences item, it is turned into the parent of the
        // Preferences submenu. If none is found, the menu is left as it is.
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
    // The sheet layouts and templates of their folders (and the shipped ones).
    tb::FSRef folder;
    InsertFromBundle(kSheetLayoutMenuID, tb::kInsertHierarchicalMenu);
    const bool hasSheets = UFindLabelSheetFolder(false, folder) == tb::noErr;
    ULoadLabelSheetMenu(Menu(kSheetLayoutMenuID), hasSheets ? &folder : nullptr, 1);
    // Comes after the layouts have been loaded, since it is given the filled menu.
    SetupDefaultLabelSheet(Menu(kSheetLayoutMenuID));
    InsertFromBundle(kLabelTemplateMenuID, tb::kInsertHierarchicalMenu);
    tb::MenuRef templates = Menu(kLabelTemplateMenuID);
    ReloadLabelTemplateMenu();
    bool listed = false;
    // The first byte of a Pascal string is its length, so an empty default name skips the search
    // and leaves listed false.
    for (uint16_t i = 1; i <= tb::CountMenuItems(templates) && defaultLabelTemplate[0]; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(templates, i, text);
        listed = listed || tb::PStrEqual(text, defaultLabelTemplate);
    }
    // A remembered template that is no longer in the menu is replaced by the first entry, so the
    // default names something that can be chosen.
    if (!listed) {
        tb::Str255 first;
        tb::GetMenuItemText(templates, 1, first);
        tb::PStrCopy(defaultLabelTemplate, first, sizeof defaultLabelTemplate);
    }
    MAdjustMenus();
    tb::DrawMenuBar();
}

// Call after the front window, selection or preferences change; the result depends on winInfo and
// the current state, not on earlier calls. Before the menus exist it does nothing. The loop over
// IDs needs the numbers from kApplicationMenuID to kLabelsMenuID to be consecutive. A window type
// without a case keeps the common settings made before the switch.
void MAdjustMenus() {
    tb::MenuRef file = Menu(kFileMenuID);
    if (!file) return;
    SetItemTextKey(file, 2, (gPrefFlags & kPrefOpenReadOnly) ? "menu item open catalog read only"
                                                             : "menu item open catalog");
    SetItems(file, {4, 14}, true);
    // Every branch starts from menus enabled as wholes, so that a window that
    // disabled some (the label editor, Get Info) leaves none disabled behind it.
    for (int16_t id = kApplicationMenuID; id <= kLabelsMenuID; ++id)
        if (tb::MenuRef m = Menu(id)) tb::EnableMenuItem(m, 0);
    if (!winInfo) {
        AdjustForNoRecord();
        return;
    }
    switch (winInfo->windowType) {
        case catalogType: AdjustForCatalog(CatalogRecord(winInfo)); break;
        case getInfoType: GIAdjustMenusForGetInfoWindow(); break;
        case labelPreviewType: LPDisableTheMenus(); break;
        case searchReportType:
        case labelReportType: RAdjustMenusForReportWindow(); break;
        case labelEditorType: LEAdjustMenusForLabelEditorWindow(); break;
        default: break;
    }
}

// The single entry for commands from the menu bar and from DoContextMenu. An open rename box is
// dealt with first, as it may take the command itself; then the menu ID picks the handler.
void HandleMenuCommand(int32_t menuResult, bool shift, bool option, bool command) {
    // The menu ID is in the high word and the item in the low word: 0x00820005 is item 5 of menu
    // 130. Item 0 means nothing was chosen.
    const int16_t menu = int16_t(menuResult >> 16);
    const uint16_t item = uint16_t(menuResult & 0xFFFF);
    if (item == 0) return;
    RICheckEditBoxSelection();  // a box whose window or entry is gone is forgotten first
    if (!KeepsRenameBox(menu, item)) {
        RIEndEditBox(true, false);  // any other command ends an open box, keeping the old name
    } else if (riEditBoxControl && riParentWindow == theFrontWindow) {
        // The box takes the command just when its window is in front. If it belongs to another
        // window, the command goes on to the front window and the box stays open.
        RIDoEditCommand(item);
        tb::HiliteMenu(0);
        return;
    }
    CatalogWindowInfo* c = CatalogRecord(winInfo);
    switch (menu) {
        case kApplicationMenuID:
            if (IsQuitItem(kApplicationMenuID, item)) {
                tb::AppleEvent quit;
                quit.eventID = tb::kAEQuitApplication;
                tb::AESendToSelf(quit);  // the quit Apple event; the main loop then quits
            }
            if (item == 1) DoAboutDialog(CatalogRecord(winInfo), theFrontWindow);
            break;
        case kFileMenuID: HandleFileCommand(c, item, shift, option, command); break;
        case kEditMenuID: HandleEditCommand(c, item, shift); break;
        case kItemsMenuID: HandleItemsCommand(item); break;
        // Item 1 means no label and gives 0; the choices start at item 3, which gives 1, so item 9
        // gives 7.
        case kFinderLabelMenuID: DoSetFinderLabel(winInfo, theFrontWindow, int16_t(item == 1 ? 0 : item - 2)); break;
        case kSearchMenuID: HandleSearchCommand(item); break;
        case kDisksMenuID: HandleDisksCommand(c, item); break;
        case kViewMenuID: HandleViewCommand(item); break;
        case kLabelsMenuID: HandleLabelsCommand(item); break;
        case kLabelTemplateMenuID: AssignLabelTemplateToDisks(winInfo, theFrontWindow, item); break;
        case kSheetLayoutMenuID: LDoChooseLabelSheetLayout(item); break;
        case kPreferencesMenuID: HandlePreferencesCommand(item); break;
        default: break;
    }
    // The Menu Manager leaves the chosen menu's title highlighted until told otherwise. The rename
    // box path above returns early and therefore makes this call itself.
    tb::HiliteMenu(0);
}

// Brings the check marks in line with the record that becomes current. The status bar mark belongs
// to each catalog, so it is left alone when the new record is of another kind.
void ResetTheMenus(WindowInfoHeader* oldRecord, WindowInfoHeader* newRecord) {
    (void)oldRecord;
    tb::CheckMenuItem(Menu(kItemsMenuID), 5, (gPrefFlags & kPrefGetInfoTwoItems) != 0);
    if (CatalogWindowInfo* c = CatalogRecord(newRecord)) tb::CheckMenuItem(Menu(kViewMenuID), 3, c->showStatusBar != 0);
}

// Restores the neutral wordings without touching what is enabled; MAdjustMenus decides that.
void ResetEditMenuTexts() {
    tb::MenuRef edit = Menu(kEditMenuID);
    if (!edit) return;
    const std::pair<uint16_t, const char*> texts[] = {{1, "undo string default"},
                                                      {3, "menu item cut"},
                                                      {4, "menu item copy"},
                                                      {5, "menu item paste"},
                                                      {6, "menu item clear"}};
    for (const auto& [item, key] : texts) {
        tb::Str255 text;
        UGetLocalizedPString(key, text);
        tb::SetMenuItemText(edit, item, text);
    }
}

void ClearTheMenus() { tb::CheckMenuItem(Menu(kViewMenuID), 3, false); }

void ClearPopupMenu(bool removeAll) {
    if (!hierarchyMenu) return;
    // Deleting an item releases its icon.
    const uint16_t keep = removeAll ? 0 : 1;
    const uint16_t count = tb::CountMenuItems(hierarchyMenu);
    // The last entry is the one kept. With four entries and keep at 1, items 1 to 3 go and the
    // former fourth becomes item 1, which is then checked. The comparison also keeps the unsigned
    // subtraction from wrapping on an empty menu.
    if (count > keep) tb::DeleteMenuItems(hierarchyMenu, 1, uint16_t(count - keep));
    if (tb::CountMenuItems(hierarchyMenu) >= 1) tb::CheckMenuItem(hierarchyMenu, 1, true);
}

// Deletes from first to the end: with 9 items and first at 4, six are removed. A first below 1 or
// past the end leaves the menu as it is. The menu itself must not be null.
void ClearMenu(tb::MenuRef menu, int16_t first) {
    const uint16_t count = tb::CountMenuItems(menu);
    if (first >= 1 && first <= count) tb::DeleteMenuItems(menu, uint16_t(first), uint16_t(count - first + 1));
}

bool CheckItemEnable(tb::MenuRef menu, uint16_t item) { return tb::IsMenuItemEnabled(menu, item); }

// Returns the number of the first matching item, or 0, which no item has. A start below 1 is
// raised to 1, and the wider counter cannot overflow at the end of a long menu.
int16_t FindInMenu(tb::MenuRef menu, int16_t first, const unsigned char* text) {
    const uint16_t count = tb::CountMenuItems(menu);
    for (int32_t i = std::max<int32_t>(first, 1); i <= count; ++i) {
        tb::Str255 itemText;
        tb::GetMenuItemText(menu, uint16_t(i), itemText);
        if (UCompareStringBase(itemText, text, 1) == 0) return int16_t(i);
    }
    return 0;
}

void CAdjustLabelMenu(CatalogWindowInfo* record) {
    tb::MenuRef labels = Menu(kFinderLabelMenuID);
    const uint16_t count = tb::CountMenuItems(labels);
    // The marks are cleared before the selection is tested, so with none or several entries
    // selected no label is shown as current.
    for (uint16_t i = 1; i <= count; ++i) tb::CheckMenuItem(labels, i, false);
    if (!record || !record->selectionHead || record->selectionHead != record->selectionTail) return;
    FileDirInfo item;
    GetFileData(record->selectionHead->spec, item, record->scratchRefNum);
    const int label = (item.flags & kFDLabelMask) >> 7;
    // No label checks item 1. The others count down from 10: label 7 is item 3 and label 1 is item
    // 9.
    tb::CheckMenuItem(labels, uint16_t(label == 0 ? 1 : 10 - label), true);
}

// Call right after an item has been appended: the count is then its number and serves as the index
// into both arrays. Slot 0 stays unused, and an item without room in the arrays is not recorded.
void AddContextMenuItemRecord(tb::MenuRef menu, int16_t menuID, uint16_t item, int16_t* menuIDs, uint16_t* items) {
    const uint16_t at = tb::CountMenuItems(menu);
    if (at == 0 || at >= kContextMenuMaxItems) return;
    menuIDs[at] = menuID;
    items[at] = item;
}

bool ConditionallyAddItemToMenu(tb::MenuRef sourceMenu, uint16_t item, tb::MenuRef menu) {
    // Room is checked before appending so that the new item also has a slot. If the limit were 32,
    // the 31st item would still fit in the last slot and the next would be refused.
    if (!CheckItemEnable(sourceMenu, item) || tb::CountMenuItems(menu) + 1 >= kContextMenuMaxItems) return false;
    tb::Str255 text;
    tb::GetMenuItemText(sourceMenu, item, text);
    tb::AppendMenuItemText(menu, text);  // item texts are never read as menu commands
    const uint16_t added = tb::CountMenuItems(menu);
    // Carrying the submenu over lets a choice in it come back under the submenu's own ID, which
    // DoContextMenu passes on unchanged.
    if (const tb::MenuID submenu = tb::GetMenuItemHierarchicalID(sourceMenu, item))
        tb::SetMenuItemHierarchicalID(menu, added, submenu);
    return true;
}

// Fills the popup from the menu bar's current enabling, so what MAdjustMenus last allowed is what
// appears. For each item taken over it records the menu and item it came from.
void AddItemsToContextMenu(tb::MenuRef menu, int16_t* menuIDs, uint16_t* items) {
    struct Group {
        int16_t menu;
        std::initializer_list<uint16_t> items;
    };
    const Group groups[] = {
        {kEditMenuID, {3, 4, 6}},    // Cut, Copy, Clear
        {kEditMenuID, {8}},          // Copy Path
        {kItemsMenuID, {2}},         // Open
        {kItemsMenuID, {4}},         // Get Info
        {kItemsMenuID, {7, 8}},      // Item Notes, Attributes
        {kItemsMenuID, {10}},        // Show/Hide
        {kItemsMenuID, {12, 13}},    // Open in Finder, Show in Finder
        {kItemsMenuID, {15, 16}},    // Move to Trash, Delete
        {kItemsMenuID, {19}},        // the Finder label submenu
        {kDisksMenuID, {4}},         // Update volume
        {kLabelsMenuID, {3, 6, 4}},  // the label template submenu, add to label list, label copies
    };
    for (const Group& g : groups) {
        tb::MenuRef source = Menu(g.menu);
        // A menu disabled as a whole offers nothing, even if single items in it are still marked
        // enabled.
        if (!source || !CheckItemEnable(source, 0)) continue;
        bool added = false;
        for (uint16_t item : g.items) {
            if (!ConditionallyAddItemToMenu(source, item, menu)) continue;
            AddContextMenuItemRecord(menu, g.menu, item, menuIDs, items);
            added = true;
        }
        // A group that added nothing gets no separator, so there are never two in a row. A
        // separator takes up an item number too, but nothing is recorded for it. The one left at
        // the end is removed below.
        if (added) tb::AppendMenuSeparator(menu);
    }
    const uint16_t count = tb::CountMenuItems(menu);
    if (count && tb::IsMenuItemSeparator(menu, count)) tb::DeleteMenuItem(menu, count);
}

// Builds the popup afresh, lets the user choose, and turns the choice into the menu bar command it
// stands for, so both routes share the same handlers.
void DoContextMenu(tb::Point globalPoint) {
    if (!contextMenu) return;
    ClearMenu(contextMenu, 1);
    // Zero marks a position without a command, such as a separator, so the arrays have to start
    // out cleared.
    int16_t menuIDs[kContextMenuMaxItems] = {};
    uint16_t items[kContextMenuMaxItems] = {};
    AddItemsToContextMenu(contextMenu, menuIDs, items);
    if (tb::CountMenuItems(contextMenu) == 0) return;
    // PopUpMenuSelect takes the top coordinate before the left one, hence v before h.
    int32_t result = tb::PopUpMenuSelect(contextMenu, globalPoint.v, globalPoint.h, 0);
    const int16_t menu = int16_t(result >> 16);
    const uint16_t item = uint16_t(result & 0xFFFF);
    if (menu == kContextMenuID) {
        if (item == 0 || item >= kContextMenuMaxItems || menuIDs[item] == 0) return;
        // If Cut, Copy and Clear fill positions 1 to 3 and a separator 4, then Copy Path at 5
        // becomes item 8 of the Edit menu. Choices from submenus skip this step, since their IDs
        // are already the real ones.
        result = MenuResult(menuIDs[item], items[item]);
    }
    HandleMenuCommand(result, false, false, false);
}

// Matches by the item's text, so the menu need not list the types in numeric order. An empty or
// unknown text gives type 1.
uint32_t MMenuItemToDiskType(tb::MenuRef menu, uint16_t item) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, item, text);
    const int16_t type = text[0] ? UFindInStringList("kind string %ld", text) : 0;
    return type > 0 ? uint32_t(type) : 1;
}

// The reverse of MMenuItemToDiskType, using the same strings. A type without a text or without an
// item in this menu selects item 1, so the result can be used as an item number.
uint16_t MDiskTypeToMenuItem(tb::MenuRef menu, uint32_t diskType) {
    tb::Str255 text;
    UGetLocalizedPStringForIndex("kind string %ld", int32_t(diskType), text);
    const int16_t item = text[0] ? FindInMenu(menu, 1, text) : 0;
    return item > 0 ? uint16_t(item) : 1;
}
