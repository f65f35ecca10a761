// The label list and its label report: adding and removing disks, label
// templates for selected disks, and label numbers.
#include "Sources/Reports/labelList.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Menus.h"

namespace {

// Maintains a catalog's list of disks to be labelled: an array in a resizable handle, its count,
// its label total and a flag on each listed volume. An open label report shares that handle, so
// after a change it must be given the present handle and count before it is drawn. Additions from
// the selection pass through LRAddSpecToList and removals through LRRemoveItemFromList. Label
// numbers are counted along the list, so they depend on its order.
constexpr int16_t kNoRoomAlert = 18;
// Set once the no-room alert was shown; cleared by the next addition that works.
bool sNoRoomReported = false;

// Resizing can move the block, so the pointer is fetched again after growing and not used after
// shrinking.
ReportItem* Entries(CatalogWindowInfo* winInfo) {
    return winInfo->labelList ? reinterpret_cast<ReportItem*>(winInfo->labelList->bytes) : nullptr;
}

ReportWindowInfo* LabelReport(CatalogWindowInfo* winInfo) {
    return winInfo->labelListWindow ? ReportRecordOf(winInfo->labelListWindow) : nullptr;
}

bool RowInView(ReportWindowInfo* r, int32_t index) {
    // The index is compared as a row counted from 1: with the bar at 5 and 10 visible rows,
    // indexes 4 to 14 count as in view.
    const int32_t top = UGetLongScrollBarValue(&r->vScrollBar);
    return index + 1 >= top && index + 1 <= top + r->visibleRows;
}

// The report takes the list as it now stands; its scroll range follows.
void ReportTakesList(ReportWindowInfo* r, CatalogWindowInfo* winInfo) {
    r->reportItems = winInfo->labelListCount > 0 ? winInfo->labelList : nullptr;
    r->itemCount = int32_t(winInfo->labelListCount);
    RResizeWindow(r, r->window);
}

// Puts the entry just appended at the first place whose entry sorts after it.
void InsertInSortOrder(ReportWindowInfo* r, CatalogWindowInfo* winInfo, int32_t last) {
    ReportItem* entries = Entries(winInfo);
    // Stays at the end when no entry sorts after the new one; the move below then covers no bytes.
    int32_t at = last;
    for (int32_t i = 0; i < last; ++i) {
        // Only a strictly greater entry stops the search, so the new one goes behind its equals.
        if (RItemComp(r, i, last, winInfo->labelListSortKey, winInfo->labelListSortReverse) > 0) {
            at = i;
            break;
        }
    }
    // Copied first because the move overwrites its slot: with `last` 4 and `at` 1, entries 1 to 3
    // go to 2 to 4.
    const ReportItem added = entries[last];
    std::memmove(&entries[at + 1], &entries[at], size_t(last - at) * sizeof(ReportItem));
    entries[at] = added;
}

}  // namespace

// A copy count of 0 counts as 1, so each listed disk takes up at least one label number.
uint32_t LRLabelsOfDisk(VolumeHandle volume) { return std::max<uint32_t>(volume->labelCopies, 1); }

// Appends without looking for duplicates and leaves kOnLabelListFlag alone; both are up to the
// caller. On failure the list, its count and its total stay as they were.
bool LRAddSpecToList(CatalogWindowInfo* winInfo, const DataPtr* item, bool* wholeRedraw, bool redraw) {
    ReallocateBuffer();
    LPCloseWindow();
    ReallocateBuffer();
    const size_t newSize = (size_t(winInfo->labelListCount) + 1) * sizeof(ReportItem);
    // The first entry creates the handle, later ones enlarge it by one.
    const bool grown = winInfo->labelList ? tb::SetHandleSize(winInfo->labelList, newSize) == tb::noErr
                                          : (winInfo->labelList = tb::NewHandleClear(newSize)) != nullptr;
    if (!grown) {
        // One alert stands for a whole run of failures.
        if (!sNoRoomReported) ShowNoMoreRAMBox(kNoRoomAlert);
        sNoRoomReported = true;
        return false;
    }
    sNoRoomReported = false;
    const int32_t last = int32_t(winInfo->labelListCount);
    Entries(winInfo)[last] = ReportItem{*item, 0};
    winInfo->labelListCount += 1;
    winInfo->labelTotal += LRLabelsOfDisk(item->volume);
    if (ReportWindowInfo* r = LabelReport(winInfo)) {
        // Only an open report has its entry sorted in; otherwise it stays at the end. This can
        // precede ReportTakesList because RItemComp reads the catalog's own list.
        InsertInSortOrder(r, winInfo, last);
        ReportTakesList(r, winInfo);
        // Looked up again because the insertion may have moved the entry.
        const int32_t index = LRFindInList(winInfo, item->volume);
        if (wholeRedraw && index >= 0 && RowInView(r, index)) *wholeRedraw = true;
        // The insertion went by the catalog's sort key, this goes by the report's own.
        RDoSortItems(r, r->reportSortKey, r->reportSortReverse, 0, r->itemCount - 1, false);
        // The report's info section (counts) changes with every addition; the
        // whole content is drawn again, which includes it.
        if (redraw) RDrawWindow(r->window);
    }
    return true;
}

void LRAddSelectionsToList(CatalogWindowInfo* winInfo) {
    if (!winInfo) return;
    bool wholeRedraw = false;
    for (SelectionEntry* e = winInfo->selectionHead; e; e = e->next) {
        VolumeHandle volume = e->spec.volume;
        // The flag keeps a disk from being listed twice.
        if (!volume || (volume->volumeFlags & kOnLabelListFlag)) continue;
        const DataPtr root{volume, kRootOffset};
        // A redraw is asked for with the last selected entry only. A failure ends the batch but
        // keeps what was added before it.
        if (!LRAddSpecToList(winInfo, &root, &wholeRedraw, e->next == nullptr)) break;
        // Set only after the addition worked, so the flag matches the list.
        volume->volumeFlags |= kOnLabelListFlag;
        USetFileSavedState(winInfo, winInfo->window, false);
    }
    // The last entry may have been listed already: the batch is drawn anyway.
    if (ReportWindowInfo* r = LabelReport(winInfo)) RDrawWindow(r->window);
}

void LRRemoveSelectionsFromList(ReportWindowInfo* r, WindowRef window) {
    if (!r || r->windowType != labelReportType || r->selectedCount == 0 || !r->sourceInfo) return;
    LPCloseWindow();
    CatalogWindowInfo* winInfo = r->sourceInfo;
    for (int32_t i = 0; i < r->itemCount;) {
        // A copy, since the removal shifts the array under it.
        const ReportItem entry = RItems(r)[i];
        if (!entry.selected) {
            ++i;
            continue;
        }
        // The row that follows moves into this place: the same index is looked at again.
        const int32_t before = r->itemCount;
        LRRemoveItemFromList(r, entry.spec);
        if (r->itemCount == before) ++i;  // not on the list after all: never looked at twice
    }
    (void)winInfo;
    // The single removals neither adjust the scroll range nor draw, so both are done once here.
    RResizeWindow(r, window);
    RDrawWindow(window);
}

// Takes the disk off the list and clears its flag, and brings the report's counts along. Resizing
// and drawing the window are left to the caller.
void LRRemoveItemFromList(ReportWindowInfo* r, const DataPtr& spec) {
    CatalogWindowInfo* winInfo = r ? r->sourceInfo : nullptr;
    if (!winInfo || !spec.volume) return;
    const int32_t index = LRFindInList(winInfo, spec.volume);
    if (index < 0) return;
    spec.volume->volumeFlags &= ~kOnLabelListFlag;
    const ReportItem removed = Entries(winInfo)[index];
    if (winInfo->labelListCount > 1) {
        ReportItem* entries = Entries(winInfo);
        std::memmove(&entries[index], &entries[index + 1],
                     (size_t(winInfo->labelListCount) - size_t(index) - 1) * sizeof(ReportItem));
        winInfo->labelListCount -= 1;
        tb::SetHandleSize(winInfo->labelList, size_t(winInfo->labelListCount) * sizeof(ReportItem));
        // The number of copies may have changed since the disk was added; the smaller figure keeps
        // the unsigned total from wrapping, so 3 less 5 gives 0.
        winInfo->labelTotal -= std::min(winInfo->labelTotal, LRLabelsOfDisk(spec.volume));
        if (removed.selected) {
            r->selectedCount -= 1;
            AddItemToSelectK(r, removed, false);
        }
        r->reportItems = winInfo->labelList;
        r->itemCount = int32_t(winInfo->labelListCount);
    } else {
        // The last entry takes the handle with it, as a null handle stands for the empty list, and
        // the total and selection figures go straight to 0.
        tb::DisposeHandle(winInfo->labelList);
        winInfo->labelList = nullptr;
        r->reportItems = nullptr;
        winInfo->labelListCount = 0;
        r->itemCount = 0;
        winInfo->labelTotal = 0;
        r->selectedCount = 0;
        r->selectedHidden = 0;
        r->selectedSize = 0;
    }
    USetFileSavedState(winInfo, winInfo->window, false);
}

void LRClearAllSelections(ReportWindowInfo* r) {
    for (int32_t i = 0; i < r->itemCount; ++i) RItems(r)[i].selected = 0;
    r->selectedCount = 0;
}

void AssignLabelTemplateToDisks(WindowInfoHeader* record, WindowRef window, uint16_t item) {
    tb::MenuRef menu = tb::GetMenuHandle(kLabelTemplateMenuID);
    // Menu items count from 1, so 0 means that none was chosen.
    if (!record || !menu || item == 0 || item > tb::CountMenuItems(menu)) return;
    tb::Str255 text;
    tb::GetMenuItemText(menu, item, text);
    // The menu's first item of this text names the template (FindInMenu).
    const int16_t found = FindInMenu(menu, 1, text);
    if (found > 0) tb::GetMenuItemText(menu, uint16_t(found), text);
    LPCloseWindow();
    // Giving a single disk the template it already has does not mark the catalog as changed; in a
    // larger batch that comparison is not made.
    auto give = [&](CatalogWindowInfo* catalog, VolumeHandle volume, bool onlyOne) {
        if (!(onlyOne && tb::PStrEqual(volume->labelTemplateName, text)))
            USetFileSavedState(catalog, catalog->window, false);
        tb::PStrCopy(volume->labelTemplateName, text, sizeof volume->labelTemplateName);
    };
    CatalogWindowInfo* catalog = nullptr;
    if (record->windowType == catalogType) {
        catalog = CatalogRecord(record);
        // Head and tail being the same entry means that exactly one is selected.
        const bool onlyOne = catalog->selectionHead && catalog->selectionHead == catalog->selectionTail;
        for (SelectionEntry* e = catalog->selectionHead; e; e = e->next)
            if (e->spec.volume) give(catalog, e->spec.volume, onlyOne);
    } else if (ReportWindowInfo* r = ReportRecord(record); r && r->windowType == labelReportType) {
        catalog = r->sourceInfo;
        if (!catalog) return;
        for (int32_t i = 0; i < r->itemCount; ++i)
            if (RItems(r)[i].selected) give(catalog, RItems(r)[i].spec.volume, r->itemCount <= 1);
    }
    // Still null when the window is neither a catalog nor a label report.
    if (!catalog) return;
    if (ReportWindowInfo* report = LabelReport(catalog)) RDrawWindow(report->window);
    (void)window;
    SetSortingMethod(catalog, -1, int16_t(catalog->volumeSortMethod), true);
    CMarkWindowAsNeedingReorderSelections(catalog);
    CMarkWindowContentAsDirty(catalog);
    CDrawWindow(catalog->window);
}

// Label numbers start at 0. With 2, 1 and 3 copies, labels 0 and 1 belong to disk 0, label 2 to
// disk 1 and 3 to 5 to disk 2. A number past the end gives the last disk; an empty list or a
// window without a catalog gives -1.
int32_t LabelNumToDiskNum(uint32_t labelNum, WindowInfoHeader* record) {
    CatalogWindowInfo* winInfo = CatalogRecord(record);
    if (!winInfo) {
        ReportWindowInfo* r = ReportRecord(record);
        winInfo = r ? r->sourceInfo : nullptr;
    }
    if (!winInfo) return -1;
    ReportItem* entries = Entries(winInfo);
    uint32_t first = 0;
    for (uint32_t i = 0; i < winInfo->labelListCount; ++i) {
        VolumeHandle volume = entries[i].spec.volume;
        // Writes to the volume itself, so a lookup can change a stored count of 0 to 1.
        if (volume->labelCopies == 0) volume->labelCopies = 1;
        const uint32_t labels = LRLabelsOfDisk(volume);
        if (labelNum < first + labels) return int32_t(i);
        first += labels;
    }
    return winInfo->labelListCount ? int32_t(winInfo->labelListCount) - 1 : -1;
}

int16_t RItemComp(ReportWindowInfo* r, int32_t i, int32_t j, int16_t key, uint8_t reverse) {
    // The catalog's list comes first because a newly appended entry is compared before the report
    // knows of it.
    ReportItem* items = r->sourceInfo ? Entries(r->sourceInfo) : RItems(r);
    const ReportItem& a = items[i];
    const ReportItem& b = items[j];
    const tb::FSIORefNum scratch = r->sourceInfo ? r->sourceInfo->scratchRefNum : 0;
    FileDirInfo recordA, recordB;
    GetFileData(a.spec, recordA, scratch);
    GetFileData(b.spec, recordB, scratch);
    // Comparing is not read-only: a set kFDFlagged is cleared and the record is written back.
    if (recordA.flags & kFDFlagged) {
        recordA.flags &= uint16_t(~kFDFlagged);
        PutFileData(a.spec, recordA, scratch);
    }
    if (recordB.flags & kFDFlagged) {
        recordB.flags &= uint16_t(~kFDFlagged);
        PutFileData(b.spec, recordB, scratch);
    }
    return RDataComp(r, a, b, recordA, recordB, key, reverse);
}

// Only the entry for a disk's root counts as the disk. With a null list the count is 0, so the
// loop reads nothing and the answer is -1.
int32_t LRFindInList(CatalogWindowInfo* winInfo, VolumeHandle volume) {
    ReportItem* entries = Entries(winInfo);
    for (uint32_t i = 0; i < winInfo->labelListCount; ++i) {
        if (entries[i].spec.volume == volume && entries[i].spec.offset == kRootOffset) return int32_t(i);
    }
    return -1;
}
