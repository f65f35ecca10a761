// The selection list: selecting and deselecting items with the totals and
// the cached rows kept in step, counting, renumbering and keeping the entries
// in ascending line order.
#include "Sources/Interface/selection.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Sources/Interface/clicking.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Windows/windows.h"

namespace {

// The share of one item in the selection's totals.
void CountInTotals(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, int sign) {
    const bool isRoot = spec.offset == kRootOffset && record.archiveType == kVolumeRootType;
    if (!isRoot) cInfo->selectedItems += uint32_t(sign);
    if (record.flags & kFDHidden) cInfo->selectedHidden += uint32_t(sign);
    const uint64_t bytes = isRoot ? record.size - spec.volume->freeBytes : record.size;
    cInfo->selectedBytes += sign > 0 ? bytes : uint64_t(0) - bytes;
}

// Overwrites the cached copy of a visible row that shows `spec`; true when one did.
bool RefreshPaneRow(OffscreenEntry* head, int32_t topLine, int16_t pageLines, int32_t line, const DataPtr& spec,
                    const FileDirInfo& record) {
    if (line < topLine || line >= topLine + pageLines) return false;
    for (OffscreenEntry* row = head; row; row = row->next)
        if (DataEqual(row->spec, spec)) {
            row->record = record;
            return true;
        }
    return false;
}

bool RefreshVisibleRow(CatalogWindowInfo* cInfo, int32_t line, const DataPtr& spec, const FileDirInfo& record) {
    bool changed = RefreshPaneRow(cInfo->pane1RowsHead, cInfo->pane1TopLine, cInfo->pane1PageLines, line, spec, record);
    if (cInfo->splitY != 0)
        changed |= RefreshPaneRow(cInfo->pane2RowsHead, cInfo->pane2TopLine, cInfo->pane2PageLines, line, spec, record);
    return changed;
}

// Sets or clears kFDSelected on the stored item; the record as now stored.
FileDirInfo MarkSelected(CatalogWindowInfo* cInfo, const DataPtr& spec, bool selected) {
    FileDirInfo record;
    GetFileData(spec, record, cInfo->scratchRefNum);
    if (selected) record.flags |= kFDSelected;
    else record.flags &= uint16_t(~kFDSelected);
    PutFileData(spec, record, cInfo->scratchRefNum);
    return record;
}

void Unlink(CatalogWindowInfo* cInfo, SelectionEntry* e) {
    if (e->prev) e->prev->next = e->next;
    else cInfo->selectionHead = e->next;
    if (e->next) e->next->prev = e->prev;
    else cInfo->selectionTail = e->prev;
}

}  // namespace

SelectionEntry* AddASelection(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                              const FileDirInfo& record, int32_t row, bool extend, uint8_t sweepFlag, bool redraw) {
    ReallocateBuffer();
    CheckForLowMem();
    if (record.flags & kFDSelected) {
        if (extend) RemoveSelectionFromList(cInfo, window, spec, sweepFlag != 0, redraw);
        return nullptr;
    }
    ReallocateBuffer();
    SelectionEntry* entry = new (std::nothrow) SelectionEntry;
    ReallocateBuffer();
    if (!entry) return nullptr;
    entry->sweepFlag = sweepFlag;
    entry->spec = spec;
    entry->line = row + (pane2Selected ? cInfo->pane2TopLine : cInfo->pane1TopLine);
    if (!extend) ClearSelectionList(cInfo, window, true);
    CountInTotals(cInfo, spec, record, +1);
    InsertSelectionIntoList(cInfo, entry);
    cInfo->selectionEntries += 1;
    const FileDirInfo stored = MarkSelected(cInfo, spec, true);
    if (RefreshVisibleRow(cInfo, entry->line, spec, stored) && redraw && window) CDrawWindow(window);
    return entry;
}

void RemoveSelectionFromList(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec, bool onlySwept,
                             bool redraw) {
    bool changed = false;
    for (SelectionEntry* e = cInfo->selectionHead; e;) {
        SelectionEntry* next = e->next;
        if (DataEqual(e->spec, spec)) {
            if (onlySwept && e->sweepFlag == 0) return;
            Unlink(cInfo, e);
            cInfo->selectionEntries -= 1;
            const FileDirInfo stored = MarkSelected(cInfo, spec, false);
            CountInTotals(cInfo, spec, stored, -1);
            changed |= RefreshVisibleRow(cInfo, e->line, spec, stored);
            delete e;
        }
        e = next;
    }
    if (changed && redraw && window) CDrawWindow(window);
}

void ClearSelectionList(CatalogWindowInfo* cInfo, tb::Window* window, bool redraw) {
    bool changed = false;
    cInfo->selectedBytes = 0;
    cInfo->selectedItems = 0;
    cInfo->selectedHidden = 0;
    for (SelectionEntry* e = cInfo->selectionHead; e;) {
        SelectionEntry* next = e->next;
        StepLongOperation(kOSDontActivateProgressWindow);
        const FileDirInfo stored = MarkSelected(cInfo, e->spec, false);
        changed |= RefreshVisibleRow(cInfo, e->line, e->spec, stored);
        delete e;
        e = next;
    }
    cInfo->selectionHead = cInfo->selectionTail = nullptr;
    cInfo->selectionEntries = 0;
    if (changed && redraw && window) CDrawWindow(window);
}

int32_t CountSelections(CatalogWindowInfo* cInfo) {
    int32_t n = 0;
    for (const SelectionEntry* e = cInfo->selectionTail; e; e = e->prev) ++n;
    return n;
}

void ResortASelection(CatalogWindowInfo* cInfo, const DataPtr& spec, int32_t line) {
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
        if (DataEqual(e->spec, spec)) e->line = line;
}

void InsertSelectionIntoList(CatalogWindowInfo* cInfo, SelectionEntry* entry) {
    entry->next = entry->prev = nullptr;
    SelectionEntry* tail = cInfo->selectionTail;
    if (!tail) {
        cInfo->selectionHead = cInfo->selectionTail = entry;
        return;
    }
    // Selecting in display order appends: one step.
    SelectionEntry* after = tail;
    while (after && after->line > entry->line) after = after->prev;
    entry->prev = after;
    if (after) {
        entry->next = after->next;
        after->next = entry;
    } else {
        entry->next = cInfo->selectionHead;
        cInfo->selectionHead = entry;
    }
    if (entry->next) entry->next->prev = entry;
    else cInfo->selectionTail = entry;
}

void ReorderSelectionList(CatalogWindowInfo* cInfo) {
    // A stable sort by line, linked once: entries of equal lines keep their order.
    std::vector<SelectionEntry*> entries;
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SelectionEntry* a, const SelectionEntry* b) { return a->line < b->line; });
    SelectionEntry* prev = nullptr;
    for (SelectionEntry* e : entries) {
        e->prev = prev;
        e->next = nullptr;
        if (prev) prev->next = e;
        prev = e;
    }
    cInfo->selectionHead = entries.empty() ? nullptr : entries.front();
    cInfo->selectionTail = prev;
}

void AdjustSelections(CatalogWindowInfo* cInfo, int32_t row, uint32_t oldLineCount, uint32_t newLineCount) {
    const int32_t reference = row + (pane2Selected ? cInfo->pane2TopLine : cInfo->pane1TopLine);
    const int32_t delta = int32_t(newLineCount) - int32_t(oldLineCount);
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
        if (e->line > reference) e->line += delta;
}
