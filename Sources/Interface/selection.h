// The selection list of a catalog window: one entry per selected item in
// ascending line order, and the renumbering that follows a change of the
// display order.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}

// One selected item.
struct SelectionEntry {
    uint8_t sweepFlag = 0;  // 1 when added by a rubber-band sweep or Select All
    uint8_t pad = 0;
    DataPtr spec;
    int32_t line = 0;       // absolute display line, the same numbering for both panes
    SelectionEntry* next = nullptr;
    SelectionEntry* prev = nullptr;
    SelectionEntry* sameBucket = nullptr;  // the next entry of its bucket in the window's index
};

// The entry that names `spec`, or none: whether the item is selected, at the
// cost of one look-up however large the selection.
SelectionEntry* FindSelection(CatalogWindowInfo* cInfo, const DataPtr& spec);

// Number of entries, counted by a walk that beeps once for each entry whose
// item does not carry the selected flag.
int32_t CountSelections(CatalogWindowInfo* cInfo);
// Sets the line of every entry that names `spec`; the list order is kept.
void ResortASelection(CatalogWindowInfo* cInfo, const DataPtr& spec, int32_t line);
// Links an unlinked entry into the list by its line: next to the entry linked
// in last when it belongs there (a range selected in order costs one step a
// row), else walking back from the tail.
void InsertSelectionIntoList(CatalogWindowInfo* cInfo, SelectionEntry* entry);
// Takes an entry out of the list and the index; the caller disposes of it
// and sees to the item's flag and the totals.
void UnlinkSelectionEntry(CatalogWindowInfo* cInfo, SelectionEntry* entry);
// Releases every entry without touching the items: the window is going.
void DisposeSelectionList(CatalogWindowInfo* cInfo);
// Puts the list back into ascending line order after renumbering.
void ReorderSelectionList(CatalogWindowInfo* cInfo);

// Selects the item at pane-relative `row` (toggles it with `extend`); the
// new entry, or none when the item was selected already or no entry could be
// had (nothing changes then, and the out-of-memory alert shows unless it
// already did for the entry before). `record` is the item's record as the
// caller holds it.
SelectionEntry* AddASelection(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                              const FileDirInfo& record, int32_t row, bool extend, uint8_t sweepFlag, bool redraw);
// Deselects one item; with `onlySwept` only when a sweep or Select All selected it.
void RemoveSelectionFromList(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec, bool onlySwept,
                             bool redraw);
// Deselects everything.
void ClearSelectionList(CatalogWindowInfo* cInfo, tb::Window* window, bool redraw);

// Whether a container above the item, up to and including its disk, is
// selected; false for a disk.
bool SIsAncestorSelected(CatalogWindowInfo* cInfo, const DataPtr& spec);
// The items the selection covers, the subtrees of selected containers
// included, each counted once.
int32_t SCountItemsWithinSelection(CatalogWindowInfo* cInfo);

// After a container at pane-relative `row` of the pressed pane was opened or
// closed, moves the entries below it by the change in line count.
void AdjustSelections(CatalogWindowInfo* cInfo, int32_t row, uint32_t oldLineCount, uint32_t newLineCount);

// ---------------------------------------------------------------------------
// Clicking on rows and sweeping a rubber band

#include "Toolbox/Events.h"
#include "Toolbox/MacTypes.h"

// A press on a row: a hit on a cell's content selects (plainly, toggled with
// `cmd`, as a range with `shift`); a miss starts a rubber band. 0 after a
// completed drag, else 1.
uint8_t HandleSelectionClick(CatalogWindowInfo* cInfo, tb::Window* window, tb::Point where, const DataPtr& spec,
                             const FileDirInfo& record, int16_t row, bool shift, bool cmd, bool control,
                             const tb::EventRecord& event);
// Shift on an unselected row (pane-relative in the pane of the press): the
// item is added, and with the rows between it and the selection's nearer end
// (or, inside the selected span, the whole span) when something was selected.
void ExtendSelectionTo(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec, const FileDirInfo& record,
                       int32_t row);
// Whether `rect` touches the drawn content of a visible cell of the row
// (pane-relative, 0-based); a Name hit sets gNameHit.
bool CheckLineActiveArea(CatalogWindowInfo* cInfo, tb::Window* window, const tb::Rect& rect, const DataPtr& spec,
                         const FileDirInfo& record, int16_t row, bool inPane2);
// One tracking step of a sweep at the pointer, and its end.
void MStillDnSelect(CatalogWindowInfo* cInfo, tb::Window* window, tb::Point pt);
void MUpSelect(CatalogWindowInfo* cInfo, tb::Window* window);
// The rectangle of the pane of the sweep.
void SetUpSelectionRectClip(CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect);
