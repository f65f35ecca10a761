// Report keys, the arrow selection, showing rows in the catalog and the
// menus of a report. Showing many rows flags every item first and selects
// them in one walk of the catalog's lines, as Find All does.
#include "Sources/Reports/reportKeys.h"

#include <string>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

// Turns keys into scrolling, selection moves or a jump to the catalog, and fits the menus to the
// report in front. Scroll keys leave the switch for one shared redraw, while the arrows, Return
// and Enter go to functions that do their own drawing and return at once. Other keys give false,
// so the caller knows they were not used. The arrow functions start from the first or last
// selected row and scroll only when the new row is out of view. RShowInParentWindow hands the
// selection to the catalog through a flag in each item's stored record. The menu code reads the
// report's type and selection counts.
bool RHandleKeyPress(WindowRef window, ReportWindowInfo* r, const tb::EventRecord& event) {
    if (!r) return false;
    const uint8_t code = uint8_t(event.message & 0xFF);
    const bool shift = event.modifiers & tb::shiftKey;
    switch (code) {
        case tb::kHomeCharCode: RScrollToTop(r); break;
        case tb::kEndCharCode: RScrollToBottom(r); break;
        case tb::kPageUpCharCode: RPageUp(r); break;
        case tb::kPageDownCharCode: RPageDown(r); break;
        case tb::kEnterCharCode:
        case tb::kReturnCharCode: RShowInParentWindow(r); return true;
        case tb::kUpArrowCharCode: RSelectUpperItem(r, window, shift); return true;
        case tb::kDownArrowCharCode: RSelectLowerItem(r, window, shift); return true;
        default: return false;
    }
    RDrawWindow(window);
    return true;
}

namespace {

// Only a Get Info window that was opened from this report is closed; one belonging to another
// window stays.
void CloseGetInfoOf(ReportWindowInfo* r) {
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
}

// The scroll bar value counts from 1, so value - 1 is the index in the top row. With value 5 and
// 10 visible rows, indexes 4 to 13 are in view.
bool InView(ReportWindowInfo* r, int32_t index) {
    const int32_t value = RWCGetVScrollBarCurrentValue(r);
    return index >= value - 1 && index <= value + r->visibleRows - 2;
}

}  // namespace

void RSelectUpperItem(ReportWindowInfo* r, WindowRef window, bool extend) {
    CloseGetInfoOf(r);
    if (r->itemCount <= 0) return;
    // A negative index means that nothing is selected, and the move then starts at the last row.
    // If the first row is already selected the selection stays as it is, even without extend.
    const int32_t first = RFirstSelection(r);
    if (first == 0) return;
    const int32_t target = first < 0 ? r->itemCount - 1 : first - 1;
    // The target is worked out before this because clearing loses the row it is counted from. With
    // extend the old rows stay, and the selection grows by the row above its first one.
    if (!extend) RClearAllSelections(r, window, 0x7FFFFFFF, -1);
    RSetRowSelected(r, target, true);
    if (!InView(r, target)) {
        // When the old first row is in view and the target is not, the target lies directly above
        // the top row. Otherwise the value is set so that the target lands in the bottom row:
        // target 49 with 10 visible rows gives 41, which shows 40 to 49.
        if (first >= 0 && InView(r, first)) RScrollUp(r);
        else RWCSetVScrollBarCurrentValue(r, target - r->visibleRows + 2);
    }
    RDrawWindow(window);
}

void RSelectLowerItem(ReportWindowInfo* r, WindowRef window, bool extend) {
    CloseGetInfoOf(r);
    if (r->itemCount <= 0) return;
    // The downward move counts from the last selected row, so extending grows the selection at its
    // lower end. Without a selection it starts at index 0.
    const int32_t last = RLastSelection(r);
    if (last == r->itemCount - 1) return;
    const int32_t target = last < 0 ? 0 : last + 1;
    if (!extend) RClearAllSelections(r, window, 0x7FFFFFFF, -1);
    RSetRowSelected(r, target, true);
    if (!InView(r, target)) {
        // A far target is put in the top row, and the + 1 turns its index into a scroll bar value:
        // target 60 gives 61.
        if (last >= 0 && InView(r, last)) RScrollDown(r);
        else RWCSetVScrollBarCurrentValue(r, target + 1);
    }
    RDrawWindow(window);
}

void RShowInParentWindow(ReportWindowInfo* r) {
    if (!r || r->selectedCount == 0) return;
    CatalogWindowInfo* cInfo = r->sourceInfo;
    WindowRef window = r->sourceWindow;
    if (!cInfo) return;
    ClearSelectionList(cInfo, window, true);
    while (cInfo->levelStack) GoUpInHierarchy(cInfo, window);
    const ReportItem* items = RItems(r);
    // Counts the selected rows still to come, so the walk ends at the last of them: with rows 2
    // and 5 selected, only six rows are looked at. It relies on selectedCount agreeing with the
    // rows' selected marks.
    int32_t left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        --left;
        // The whole record is read, changed and written back so that its other flags and fields
        // survive. All flags must be stored before AddAllSelections runs.
        FileDirInfo record;
        GetFileData(items[i].spec, record, cInfo->scratchRefNum);
        record.flags |= kFDFlagged;
        PutFileData(items[i].spec, record, cInfo->scratchRefNum);
        OpenParentHierarchy(cInfo, window, items[i].spec);
    }
    if (window) USelectWindow(window);
    ClearSelectionList(cInfo, window, false);
    if (window) {
        DrawHierarchyLevel(cInfo, window, false);
        SetUpWindowTitle(cInfo, window);
    }
    // Opening the parents can change which lines are listed, so the count is taken again and both
    // panes are marked for rebuilding before SetUpList.
    cInfo->lineCount = CountListedLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    SetUpList(cInfo, window, true, true);
    AddAllSelections(cInfo, window, false);
    // A row whose item did not become a line keeps no tag behind.
    left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        --left;
        // Read afresh, because the record may have changed since it was flagged; only one that
        // still carries the flag is written back.
        FileDirInfo record;
        GetFileData(items[i].spec, record, cInfo->scratchRefNum);
        if (!(record.flags & kFDFlagged)) continue;
        record.flags &= uint16_t(~kFDFlagged);
        PutFileData(items[i].spec, record, cInfo->scratchRefNum);
    }
    // The head is null when no item was selected, so it is tested before its spec and line are
    // read.
    if (cInfo->selectionHead) SetupOffscreenEntry1(cInfo, window, cInfo->selectionHead->spec, cInfo->selectionHead->line, 2);
    CMarkWindowContentAsDirty(cInfo);
    if (window) CDrawWindow(window);
}

// ---------------------------------------------------------------------------
// Menus

namespace {

tb::MenuRef Menu(int16_t id) { return tb::GetMenuHandle(id); }

// Item 0 means the menu as a whole to the Menu Manager, so {0} switches the menu and other numbers
// switch single items. A null menu is passed over.
void Enable(tb::MenuRef m, std::initializer_list<uint16_t> items, bool on) {
    if (!m) return;
    for (uint16_t i : items) {
        if (on) tb::EnableMenuItem(m, i);
        else tb::DisableMenuItem(m, i);
    }
}

void Title(tb::MenuRef m, uint16_t item, const char* key) {
    if (m) SetItemTextKey(m, item, key);
}

void AdjustLabelTemplates(ReportWindowInfo* r, bool selection) {
    tb::MenuRef templates = Menu(kLabelTemplateMenuID);
    if (!templates) return;
    Enable(templates, {0}, selection);
    const uint16_t count = tb::CountMenuItems(templates);
    // Old marks come off before the returns below, so none is left over when no row or several
    // rows are selected.
    for (uint16_t i = 1; i <= count; ++i) tb::CheckMenuItem(templates, i, false);
    if (r->selectedCount != 1) return;
    const int32_t index = RFirstSelection(r);
    if (index < 0) return;
    const VolumeHandle disk = RItems(r)[index].spec.volume;
    for (uint16_t i = 1; i <= count; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(templates, i, text);
        if (tb::PStrEqual(text, disk->labelTemplateName)) tb::CheckMenuItem(templates, i, true);
    }
}

}  // namespace

void RAdjustMenusForReportWindow() {
    ReportWindowInfo* r = ReportRecord(winInfo);
    if (!r) return;
    const bool selection = r->selectedCount > 0;
    const bool search = r->windowType == searchReportType;
    // A report without a source catalog counts as not read-only.
    const bool readOnly = r->sourceInfo && r->sourceInfo->readOnly;

    Enable(Menu(kApplicationMenuID), {0}, true);
    tb::MenuRef file = Menu(kFileMenuID);
    Enable(file, {0, 1, 2, 11}, true);
    Enable(file, {5, 6, 7}, false);
    Enable(file, {9, 12}, r->itemCount > 0);

    tb::MenuRef edit = Menu(kEditMenuID);
    Enable(edit, {0, 10}, true);
    tb::Str255 undo;
    const bool canUndo = GetUndoItemText(undo);
    if (edit) tb::SetMenuItemText(edit, 1, undo);
    Enable(edit, {1}, canUndo);
    Title(edit, 3, "menu item cut");
    Title(edit, 4, "menu item copy");
    Title(edit, 5, "menu item paste");
    Enable(edit, {3, 4, 5}, false);
    Enable(edit, {8}, search && selection);
    if (!search && selection) {
        Title(edit, 6, r->selectedCount == 1 ? "menu item clear item" : "menu item clear items");
        Enable(edit, {6}, true);
    } else {
        Title(edit, 6, "menu item clear");
        Enable(edit, {6}, false);
    }

    tb::MenuRef items = Menu(kItemsMenuID);
    Enable(items, {0}, true);
    Enable(items, {1}, false);
    Title(items, 16, "menu item delete_verify");
    if (search && selection) {
        Enable(items, {4, 10, 12, 13}, true);
        Enable(items, {2, 7, 8}, false);
        Enable(items, {15, 16}, !readOnly);
        // One hidden row among the selected ones is enough for the show text: five selected with
        // one hidden gives show, not hide.
        Title(items, 10, r->selectedHidden > 0 ? "menu item show item" : "menu item hide item");
    } else {
        Enable(items, {2, 7, 8, 10, 12, 13, 15, 16}, false);
        // This branch also takes a search report without a selection, so item 4 comes on only for
        // selected rows in a report that is not a search.
        Enable(items, {4}, selection);
    }
    Enable(items, {19}, false);
    Enable(items, {5}, true);
    if (items) tb::CheckMenuItem(items, 5, (gPrefFlags & kPrefGetInfoTwoItems) != 0);
    Enable(items, {17}, true);
    Title(items, 17, (gPrefFlags & kPrefEmptyTrashWithoutAsking) ? "menu item empty trash" : "menu item empty trash_verify");

    Enable(Menu(kSearchMenuID), {0}, true);
    Enable(Menu(kSearchMenuID), {1, 2, 3, 4, 6, 9}, false);
    Enable(Menu(kDisksMenuID), {0}, true);
    Enable(Menu(kDisksMenuID), {1, 2, 4, 6}, false);
    Enable(Menu(kViewMenuID), {0}, true);
    Enable(Menu(kViewMenuID), {1, 3, 5}, false);
    Enable(Menu(kViewMenuID), {7}, tb::FrontWindow() != nullptr);

    tb::MenuRef labels = Menu(kLabelsMenuID);
    Enable(labels, {0}, true);
    if (!search) {
        // Item 6 changes its meaning with the report type, so its text and its command key are set
        // together in both branches.
        Title(labels, 6, "menu item remove from label list");
        if (labels) tb::SetItemCmd(labels, 6, '-');
        Enable(labels, {19, 20}, false);
        Enable(labels, {6, 3, 4}, selection);
        AdjustLabelTemplates(r, selection);
        Enable(labels, {11, 12, 13, 15, 1}, true);
        Enable(labels, {9, 17}, r->itemCount > 0);
        Enable(labels, {7}, false);
    } else {
        Title(labels, 6, "menu item add to label list");
        if (labels) tb::SetItemCmd(labels, 6, '=');
        Enable(labels, {6}, false);
        Enable(labels, {1}, true);
        Enable(labels, {3, 4, 7, 9, 15, 17, 19, 20}, false);
    }
}
