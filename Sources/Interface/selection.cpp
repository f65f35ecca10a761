// The selection list: counting, renumbering and keeping the entries in
// ascending line order.
#include "Sources/Interface/selection.h"

#include "Sources/Windows/windows.h"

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
    SelectionEntry* e = cInfo->selectionHead;
    cInfo->selectionHead = cInfo->selectionTail = nullptr;
    while (e) {
        SelectionEntry* next = e->next;
        InsertSelectionIntoList(cInfo, e);
        e = next;
    }
}
