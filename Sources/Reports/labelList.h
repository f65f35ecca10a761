// The catalog's list of disks to be labeled: an array of ReportItem in a
// block of the catalog record, one entry per listed disk root. Disks come
// onto it and leave it here, get their label templates here, and a label
// number finds its disk here; the label report is a view of the list.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct ReportWindowInfo;
struct WindowInfoHeader;
namespace tb {
struct Window;
}
using WindowRef = tb::Window*;

// One row of a report, and one entry of the label list.
struct ReportItem {
    DataPtr spec;
    uint8_t selected;
};

// The labels a disk takes: its copies, one at least.
uint32_t LRLabelsOfDisk(VolumeHandle volume);

// Puts the disk whose root `item` names on the catalog's label list (at the
// end; in the label report's sort order when the report is open) and adds
// its labels to labelTotal. `wholeRedraw` collects, over a batch, whether an
// added row lands in view; with `redraw` (the batch's last addition) the
// open report is drawn again. The caller then sets volumeFlags bit 31 and
// flags the catalog unsaved, but only on true: false when memory gives the
// list no room (alert 18, once until an addition succeeds).
bool LRAddSpecToList(CatalogWindowInfo* winInfo, const DataPtr* item, bool* wholeRedraw, bool redraw);
// Labels > Add to Label List in a catalog window: every selected disk not yet listed.
void LRAddSelectionsToList(CatalogWindowInfo* winInfo);
// Labels > Remove from Label List (and Clear, Delete, Move to Trash) in a
// label report: the disks of the selected rows leave the list.
void LRRemoveSelectionsFromList(ReportWindowInfo* r, WindowRef window);
// Takes one listed disk off the list (clearing its bit 31) and flags the catalog unsaved.
void LRRemoveItemFromList(ReportWindowInfo* r, const DataPtr& spec);
// Deselects every row; selectedCount becomes 0.
void LRClearAllSelections(ReportWindowInfo* r);
// A template of menu 56 (item `item`) for the selected disks of a catalog
// window or a label report.
void AssignLabelTemplateToDisks(WindowInfoHeader* record, WindowRef window, uint16_t item);
// The index in the label list of the disk that prints label `labelNum`
// (from 0); a disk with 0 copies is given 1 on the way. The record is a
// catalog's or a label report's.
int32_t LabelNumToDiskNum(uint32_t labelNum, WindowInfoHeader* record);
// Entry i against entry j by key and direction (RDataComp), after clearing
// kFDFlagged on both items.
int16_t RItemComp(ReportWindowInfo* r, int32_t i, int32_t j, int16_t key, uint8_t reverse);

// The index of the disk's entry in the label list, -1 when it is not listed.
int32_t LRFindInList(CatalogWindowInfo* winInfo, VolumeHandle volume);
