// Queued drops and what they do. The drag handlers only queue what was
// dropped where; the drag-action idle timer works the queue off after the
// drag is over: volumes from the file manager are scanned, disks copied into
// another catalog or put on the label list, entries moved or copied into a
// folder (the real items first, the catalog after), rows dragged out copied
// to a real folder or put in the Trash. Calls item operations, the scanner,
// the label list, the alerts and the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

struct ReportWindowInfo;
struct OffscreenEntry;

// What one dropped item is.
enum : uint8_t {
    kDropRow = 0,          // a row of one of our windows
    kDropFinderItem = 1,   // an item of the file manager (a real file, folder or volume)
};

// One dropped item as the drag handlers hand it over.
struct DADroppedItem {
    uint8_t dropKind = kDropRow;
    tb::FSRef finderSpec;                     // kDropFinderItem
    CatalogWindowInfo* sourceInfo = nullptr;  // kDropRow: the catalog that holds the entry
    WindowRef sourceWindow = nullptr;         //   and its window
    VolumeHandle volume = nullptr;
    uint32_t offset = 0;
};

// Where a queued item stands once the drop's checks have run.
enum : uint8_t {
    kDropItemWaiting = 0,   // nothing done yet (or not to be done)
    kDropItemInPlace = 1,   // already in the target: left alone
    kDropItemDone = 2,      // its real item reached the target
};

// One queued dropped item.
struct PendingDragAction {
    DADroppedItem item;
    uint64_t sourceSerial = 0;     // the source window's serial when queued
    uint8_t state = kDropItemWaiting;
    tb::FSRef real;                // the real item, once resolved
    bool replaces = false;         // a real item of its name is in the target
    bool copiedInstead = false;    // a move that could only copy (another file system)
    bool archived = false;         // inside an archive: expanded into the target, not copied
};

// One drop: its own window, record, kind and target, and its items in drop order.
struct PendingDrop {
    WindowRef window = nullptr;
    uint64_t serial = 0;
    WindowInfoHeader* info = nullptr;
    bool dropOnItem = false;
    bool dropInBkgnd = false;
    DataPtr dropTargetItem;
    bool copy = false;             // the copy request of the drag
    std::vector<PendingDragAction> items;
};

// Something was queued since the timer last worked the queue off.
extern bool daDragActionPending;

// The receive handlers' entries: the drag's items queued for the window, onto
// the highlighted folder's entry (`target`, null none: the row cache a redraw
// rebuilds is no place to keep it) or the highlighted row (`row`, -1 none),
// copied when the drag asks for a copy. Rows whose window has closed since
// the drag began are left out. 0.
OSErr DACReceiveDrag(CatalogWindowInfo* info, WindowRef window, tb::DragRef drag, const DataPtr* target);
OSErr DARReceiveDrag(ReportWindowInfo* report, WindowRef window, tb::DragRef drag, int32_t row);
// The drag's items as dropped items, and whether it asks for a copy (Alt at
// the press, or a copy at the drop).
std::vector<DADroppedItem> DADroppedItems(tb::DragRef drag);
bool DADragAsksCopy(tb::DragRef drag);

// Queues a drop on a catalog window: onto the folder `target` (null: the
// window's background, or the folder its level shows). 0.
OSErr DACReceiveDrop(CatalogWindowInfo* info, WindowRef window, const std::vector<DADroppedItem>& items,
                     const DataPtr* target, bool copy);
// Queues a drop on a report window: onto the row `row` (-1 none: only a
// label report takes a background drop). 0.
OSErr DARReceiveDrop(ReportWindowInfo* report, WindowRef window, const std::vector<DADroppedItem>& items,
                     int32_t row, bool copy);
// Appends a drop's items to the queue: rows only (a drop onto a folder), rows
// and file-manager items (a catalog's background), rows (a label report's
// background). 0.
OSErr DACDoItemDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items);
OSErr DACDoRootBkgndDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items);
OSErr DARDoLabelReportBkgndDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items);

// The idle timer's entry: works off every queued drop, in drop order, unless
// something holds drops back (then they wait for a later tick).
OSErr DAHandlePendingDragAction();
OSErr DACHandlePendingDragAction(PendingDrop& drop);
OSErr DARHandlePendingDragAction(PendingDrop& drop);
// The queued drops, for tests and for the window close path.
size_t DAQueuedDropCount();
// A window closes: the drops onto it and the items dragged from it leave the queue.
void DAForgetWindow(WindowRef window);

// The checks and the real work before entries are copied or moved into the
// folder `target`; true when the catalog may now follow the items marked done.
bool DADoPreCopyMove(CatalogWindowInfo* info, WindowRef window, PendingDrop& drop, const DataPtr& target, bool copy);
// The size of the child of `folder` named `name` (the name as the file system
// spells it: exactly, else ignoring case), all ones when there is none.
uint64_t DACheckForSameItemName(CatalogWindowInfo* info, const DataPtr& folder, const std::string& name);
// Takes the child of `folder` named `name` out of the catalog (its real item
// is already in the Trash); true when done or when there is none.
bool DADeleteSameNameItems(CatalogWindowInfo* info, WindowRef window, const DataPtr& folder, const std::string& name);
// The folder is the Trash: the "files" folder of the user's or a volume's Trash.
bool DAIsDragToTrash(const tb::FSRef& spec);
// After rows were dragged out onto a real folder: the Trash deletes them as
// Clear does, any other folder gets their real items copied or moved. 0.
OSErr DACDoDragToFSLocation(CatalogWindowInfo* info, WindowRef window, const tb::FSRef& spec, bool copy);
OSErr DARDoDragToFSLocation(ReportWindowInfo* report, WindowRef window, const tb::FSRef& spec, bool copy);
