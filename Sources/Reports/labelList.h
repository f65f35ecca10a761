// The catalog's list of disks to be labeled as the catalog model and the
// scanner use it: the report entry and appending a disk.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

// One row of a report, and one entry of the label list.
struct ReportItem {
    DataPtr spec;
    uint8_t selected;
};

// Appends the disk whose root `item` names to the catalog's label list and
// adds its labelCopies to labelTotal. The caller sets volumeFlags bit 31 and
// flags the catalog unsaved. Nothing changes when memory gives no room.
void LRAddSpecToList(CatalogWindowInfo* winInfo, const DataPtr* item, bool* wholeRedraw, bool redraw);

// The index of the disk's entry in the label list, -1 when it is not listed.
int32_t LRFindInList(CatalogWindowInfo* winInfo, VolumeHandle volume);
