// The selection list of a catalog window: one entry per selected item in
// ascending line order, and the renumbering that follows a change of the
// display order.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

// One selected item.
struct SelectionEntry {
    uint8_t sweepFlag = 0;  // 1 when added by a rubber-band sweep or Select All
    uint8_t pad = 0;
    DataPtr spec;
    int32_t line = 0;       // absolute display line, the same numbering for both panes
    SelectionEntry* next = nullptr;
    SelectionEntry* prev = nullptr;
};

// Number of entries.
int32_t CountSelections(CatalogWindowInfo* cInfo);
// Sets the line of every entry that names `spec`; the list order is kept.
void ResortASelection(CatalogWindowInfo* cInfo, const DataPtr& spec, int32_t line);
// Links an unlinked entry into the list by its line.
void InsertSelectionIntoList(CatalogWindowInfo* cInfo, SelectionEntry* entry);
// Puts the list back into ascending line order after renumbering.
void ReorderSelectionList(CatalogWindowInfo* cInfo);
