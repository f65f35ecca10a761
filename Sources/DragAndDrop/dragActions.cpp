// The drop queue and the drop actions. Each drop keeps its own window and
// target, so drops made before one tick never mix; every item is checked
// again at the tick, since windows, disks and entries may have gone since.
// The real items are copied or moved before the catalog changes, so the
// catalog follows only what really happened.
#include "Sources/DragAndDrop/dragActions.h"

#include <deque>
#include <utility>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/ItemManipulation/archiveItems.h"
#include "Sources/ItemManipulation/copyItems.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"
#include "Toolbox/Windows.h"

// Raised by Enqueue and lowered when DAHandlePendingDragAction starts on the queue. While actions
// are disabled it stays up, so the drops wait for a later tick.
bool daDragActionPending = false;

namespace {

constexpr int16_t kAlertSourceArchiveRefused = 59;  // checked before any copy
constexpr int16_t kAlertTargetArchiveRefused = 58;
constexpr int16_t kAlertNotEnoughSpace = 84;
constexpr int16_t kAlertSameName = 82;
constexpr int16_t kAlertSameNames = 83;
constexpr int16_t kAlertIntoItself = 85;
// All bits set, so that a missing entry can be told from an existing one of size 0.
constexpr uint64_t kNoSuchItem = ~uint64_t(0);

// First in, first out: drops are worked in the order they were made, and each leaves the queue
// before its work starts.
std::deque<PendingDrop> sQueue;
// True while the queue is being worked. A nested call of DAHandlePendingDragAction then returns at
// once and cannot begin a second drop in the middle of the first.
bool sWorking = false;

// Returns a copy, so changing the result does not change the catalog. `info` must be the catalog
// that holds `ptr`, because its scratch file is used for the read.
FileDirInfo Read(CatalogWindowInfo* info, const DataPtr& ptr) {
    FileDirInfo record;
    GetFileData(ptr, record, info->scratchRefNum);
    return record;
}

void Localized(const char* key, Str255 out) { UGetLocalizedPString(key, out); }

std::string NameOf(CatalogWindowInfo* info, const DataPtr& ptr) { return GetItemNameUTF8(info, ptr, Read(info, ptr)); }

// Compares handles without looking into `volume`, so it can be asked about a disk that may already
// be gone. A null `info` counts as an empty list.
bool VolumeInCatalog(CatalogWindowInfo* info, VolumeHandle volume) {
    for (VolumeHandle v = info ? info->volumeListHead : nullptr; v; v = v->nextVolume)
        if (v == volume) return true;
    return false;
}

// The entry is still there: its disk in its catalog, neither it nor its disk deleted.
bool EntryStillThere(CatalogWindowInfo* info, const DataPtr& entry) {
    // This test must come first: the lines below read through the volume handle, which may be
    // stale until it is found in the catalog's list.
    if (!entry.volume || !VolumeInCatalog(info, entry.volume)) return false;
    // Offsets run from kRootOffset in steps of kRecordSize. With three records the last valid one
    // is kRootOffset + 2 * kRecordSize, and the next is already out of range.
    if (entry.offset < kRootOffset || entry.offset >= kRootOffset + VolumeRecordCount(entry.volume) * kRecordSize)
        return false;
    if (Read(info, DataPtr{entry.volume, kRootOffset}).flags & kFDDeleted) return false;
    return !(Read(info, entry).flags & kFDDeleted);
}

// The window is still the one queued: open, with the same record.
bool WindowStillThere(WindowRef window, uint64_t serial, const void* record) {
    // A new window may get the address of a closed one, so the serial has to match too; 0 stands
    // for no window. The record is compared by address and not read.
    return window && serial != 0 && tb::WindowFromSerial(serial) == window &&
           static_cast<const void*>(GetWindowRecord(window)) == record;
}

// True when a drop on `target` would leave `entry` where it is. Offsets are unique within one
// volume at most, hence the volume test first.
bool IsDirectChildOrSelf(CatalogWindowInfo* info, const DataPtr& entry, const DataPtr& target) {
    if (entry.volume != target.volume) return false;
    return entry.offset == target.offset || Read(info, entry).parent == target.offset;
}

PendingDrop NewDrop(WindowRef window, WindowInfoHeader* record, bool copy) {
    PendingDrop drop;
    drop.window = window;
    // The serial is taken at the drop, so that WindowStillThere can tell at the tick whether this
    // is still the same window.
    drop.serial = tb::GetWindowSerial(window);
    drop.info = record;
    drop.copy = copy;
    return drop;
}

// A drop with no usable items is thrown away here, and the pending flag is then left as it was.
void Enqueue(PendingDrop&& drop) {
    if (drop.items.empty()) return;
    sQueue.push_back(std::move(drop));
    daDragActionPending = true;
}

void Append(PendingDrop& drop, const DADroppedItem& item) {
    PendingDragAction action;
    action.item = item;
    // Finder items have no source window, so just rows get a serial to be checked against later.
    if (item.dropKind == kDropRow) action.sourceSerial = tb::GetWindowSerial(item.sourceWindow);
    drop.items.push_back(std::move(action));
}

// Items whose source window, disk or entry went since the drop leave it.
void DropVanishedItems(PendingDrop& drop) {
    std::vector<PendingDragAction> kept;
    for (PendingDragAction& action : drop.items) {
        const DADroppedItem& item = action.item;
        if (item.dropKind == kDropRow) {
            // The window goes first, since it vouches for `sourceInfo`, which EntryStillThere then
            // reads. Finder items pass both tests by and are kept.
            if (!WindowStillThere(item.sourceWindow, action.sourceSerial, item.sourceInfo)) continue;
            if (!EntryStillThere(item.sourceInfo, DataPtr{item.volume, item.offset})) continue;
        }
        kept.push_back(std::move(action));
    }
    drop.items = std::move(kept);
}

// The real folder below `folder` that is `item`'s parent is the target folder:
// the item is in it already (two windows of one disk show it twice).
bool RealParentIs(const tb::FSRef& item, const tb::FSRef& folder) {
    const size_t slash = item.path.find_last_of('/');
    if (slash == std::string::npos) return false;
    tb::FSRef parent;
    // For "/Users" the slash is at 0 and the parent is "/", where a plain substr would give an
    // empty path. For "/a/b" the parent is "/a".
    parent.path = slash == 0 ? "/" : item.path.substr(0, slash);
    return tb::FSCompareFSRefs(parent, folder);
}

void StopAlert(int16_t number, const std::string& p0 = {}, const std::string& p1 = {}) {
    DStandardAlertUTF8(kAlertStop, number, {p0, p1, {}, {}}, kAlertDefault1, nullptr);
}

// No folder goes into its own subfolder: by the catalog's records on the
// target's disk, for every item.
bool CatalogIntoItself(CatalogWindowInfo* info, PendingDrop& drop, const DataPtr& target) {
    for (const PendingDragAction& action : drop.items) {
        const DADroppedItem& item = action.item;
        // An item dropped on itself is no error here; PrepareItem later marks it as in place.
        // Items of other disks cannot be found among the target's ancestors.
        if (item.dropKind != kDropRow || item.volume != target.volume || item.offset == target.offset) continue;
        DataPtr at{target.volume, Read(info, target).parent};
        // Climbs from the target's parent to the root. With folder c inside b inside a, dropping a
        // onto c compares b, then a, and refuses. The step limit ends the walk even if the parent
        // links form a loop.
        for (uint32_t steps = kMaxFolderDepth + 1; at.offset >= kRootOffset && steps > 0; --steps) {
            if (at.offset == item.offset) {
                StopAlert(kAlertIntoItself, NameOf(info, DataPtr{item.volume, item.offset}), NameOf(info, target));
                return true;
            }
            // The root is compared before this exit, so dropping a disk into one of its own
            // folders is refused as well.
            if (at.offset == kRootOffset) break;
            at.offset = Read(info, at).parent;
        }
    }
    return false;
}

// What the checks gather over all items before anything real is touched. PrepareItem fills it item
// by item; DADoPreCopyMove then judges space and name clashes from the totals.
struct PreFlight {
    tb::FSRef targetSpec;
    CatalogWindowInfo* archiveSource = nullptr;  // the catalog of the archived items to expand
    // Translates request positions into drop positions. If items 0 to 3 are in place, real,
    // archived and real, this holds {1, 3}, and request index 1 means item 3.
    std::vector<size_t> requestItems;  // the queue's item of each real item of the request
    uint64_t bytesNeeded = 0;
    uint64_t bytesFreed = 0;
    int32_t progressCount = 0;
    int clashes = 0;
    // The name of the latest clash; it is shown just when there is a single one.
    std::string clashName;
};

// The copy request and the expansion begun are dropped.
void DiscardRealWork(bool copy) {
    // Needed on each way out between opening the request and sending it, or the request and the
    // expansion would stay open.
    CIDoFinderCopy(nullptr, nullptr, copy, kFinderDiscard);
    ACIDoCopyFromArchive(nullptr, tb::FSRef{}, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepEnd);
}

// Sub-steps of one item: false to stop the whole drop (the alert is shown).
bool PrepareItem(CatalogWindowInfo* info, PendingDragAction& action, const DataPtr& target,
                 bool copy, PreFlight& pre) {
    const DADroppedItem& item = action.item;
    CatalogWindowInfo* source = item.sourceInfo;
    const DataPtr entry{item.volume, item.offset};
    const FileDirInfo record = Read(source, entry);
    // Nothing to do for this item, but the drop goes on. It returns before the totals, so it adds
    // neither bytes nor progress.
    if (IsDirectChildOrSelf(source, entry, target)) {
        action.state = kDropItemInPlace;
        return true;
    }
    const bool otherDisk = item.volume != target.volume;
    // A move within one disk needs no additional room, so its size is left out. The size of a
    // dropped disk root is not counted either.
    const bool bytesCount = (copy || otherDisk) && entry.offset != kRootOffset;
    if (bytesCount) pre.bytesNeeded += record.size;
    // A folder counts as the number of entries below it and a file as 1: a folder with 12
    // descendants and a file make 13.
    pre.progressCount += (record.flags & kFDContainer) ? int32_t(record.descendantCount) : 1;

    bool inArchive = false;
    DataPtr archive;
    // Besides allowing or refusing the copy, this reports whether the entry lies inside an archive
    // and which entry that archive is.
    if (!ACIArchiveCopyCheck(source, entry, record, false, inArchive, archive)) {
        StopAlert(kAlertSourceArchiveRefused);
        return false;
    }
    if (inArchive) {
        // Expanded out of its archive into the target, after the other items.
        tb::FSRef archiveFile;
        uint8_t cancelAll = 0;
        if (!GetFSpec(source, item.sourceWindow, archive.volume, archive.offset, archiveFile, cancelAll)) return false;
        if (ACIDoCopyFromArchive(source, pre.targetSpec, entry, archive, archiveFile, kACIStepAddItem) != tb::noErr)
            return false;
        // Archived items do not join the copy request. They return before the name checks and are
        // marked done together once the expansion has succeeded.
        action.archived = true;
        pre.archiveSource = source;
        return true;
    }
    // Within one disk a move; to another disk always a copy, as the catalog does.
    tb::FSRef real;
    // Adds the item to the open request and yields its real location. The catalog checks above
    // work with records; those below need this path.
    if (!CIAddDataSpecToFinderCopy(source, item.sourceWindow, entry, pre.targetSpec, copy || otherDisk, &real))
        return false;
    action.real = real;
    // The request has already grown, so the item is taken out again. One that is in the target
    // already counts as in place and its bytes come off the total; the target folder itself goes
    // on to the next check.
    if (RealParentIs(real, pre.targetSpec) || tb::FSCompareFSRefs(real, pre.targetSpec)) {
        CIFinderCopyDropLast();
        if (!tb::FSCompareFSRefs(real, pre.targetSpec)) {
            action.state = kDropItemInPlace;
            if (bytesCount) pre.bytesNeeded -= record.size;
            return true;
        }
    }
    // CatalogIntoItself compares volume handles, so it misses a disk that is listed in two
    // catalogs. This asks the file system and catches that case.
    if (tb::FinderFolderLiesIn(pre.targetSpec, real)) {
        StopAlert(kAlertIntoItself, GetItemNameUTF8(source, entry, record), NameOf(info, target));
        return false;
    }
    const std::string fileName = tb::FSRefName(real);
    // The item itself is left out of the search. A clash is noted here, and the user is asked once
    // for the whole drop after all items are prepared.
    if (tb::FinderNameTakenBesides(pre.targetSpec, fileName, real)) {
        action.replaces = true;
        pre.clashes += 1;
        const uint64_t size = DACheckForSameItemName(info, target, fileName);
        // The size of the entry to be replaced is set against the need. If the catalog does not
        // list the clashing file, nothing is deducted, since kNoSuchItem would ruin the sum.
        if (bytesCount && size != kNoSuchItem) pre.bytesFreed += size;
        pre.clashName = GetItemNameUTF8(source, entry, record);
    }
    return true;
}

}  // namespace

// ---- Queuing ----

OSErr DACDoItemDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items) {
    // Takes catalog rows and passes over Finder items, so a file dragged from the Finder onto an
    // entry has no effect.
    for (const DADroppedItem& item : items)
        if (item.dropKind == kDropRow && item.sourceInfo && item.volume) Append(drop, item);
    return tb::noErr;
}

// The background of the disk list takes both kinds: Finder items, which may be disks to scan, and
// rows, which may be disks of another catalog.
OSErr DACDoRootBkgndDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items) {
    for (const DADroppedItem& item : items) {
        if (item.dropKind == kDropFinderItem && item.finderSpec.IsValid()) Append(drop, item);
        else if (item.dropKind == kDropRow && item.sourceInfo && item.volume) Append(drop, item);
    }
    return tb::noErr;
}

OSErr DARDoLabelReportBkgndDrop(PendingDrop& drop, const std::vector<DADroppedItem>& items) {
    return DACDoItemDrop(drop, items);
}

OSErr DACReceiveDrop(CatalogWindowInfo* info, WindowRef window, const std::vector<DADroppedItem>& items,
                     const DataPtr* target, bool copy) {
    if (!info || !window) return tb::noErr;
    PendingDrop drop = NewDrop(window, HeaderOf(info), copy);
    // Without a target the place depends on the level shown. At the disk list it is the
    // background; inside a folder, that open folder becomes the target, taken from the top of the
    // level stack.
    if (!target && !info->levelStack) {
        drop.dropInBkgnd = true;
        DACDoRootBkgndDrop(drop, items);
    } else {
        drop.dropOnItem = true;
        drop.dropTargetItem = target ? *target : info->levelStack->spec;
        DACDoItemDrop(drop, items);
    }
    Enqueue(std::move(drop));
    return tb::noErr;
}

OSErr DARReceiveDrop(ReportWindowInfo* report, WindowRef window, const std::vector<DADroppedItem>& items,
                     int32_t row, bool copy) {
    if (!report || !window) return tb::noErr;
    WindowInfoHeader* header = GetWindowRecord(window);
    if (!header || ReportRecord(header) != report) return tb::noErr;
    PendingDrop drop = NewDrop(window, header, copy);
    // A negative row stands for the background. A row past the end is ignored.
    if (row < 0) {
        if (header->windowType != labelReportType) return tb::noErr;  // a search report's background takes nothing
        drop.dropInBkgnd = true;
        DARDoLabelReportBkgndDrop(drop, items);
    } else {
        if (row >= report->itemCount) return tb::noErr;
        ReportItem entry;
        RGetItemInfo(report, row, entry);
        drop.dropOnItem = true;
        // The row is turned into its entry right away, so the target stays the same if the
        // report's rows change before the tick.
        drop.dropTargetItem = entry.spec;
        DACDoItemDrop(drop, items);
    }
    Enqueue(std::move(drop));
    return tb::noErr;
}

std::vector<DADroppedItem> DADroppedItems(tb::DragRef drag) {
    std::vector<DADroppedItem> items;
    uint16_t count = 0;
    if (tb::CountDragItems(drag, &count) != tb::noErr) return items;
    // Drag items are numbered from 1. A failure to get a reference ends the loop but keeps the
    // items collected so far.
    for (uint16_t i = 1; i <= count; ++i) {
        tb::DragItemRef ref = 0;
        if (tb::GetDragItemReferenceNumber(drag, i, &ref) != tb::noErr) break;
        DADroppedItem item;
        tb::FlavorFlags flags = 0;
        if (tb::GetFlavorFlags(drag, ref, kDragItemDataFlavor, &flags) == tb::noErr) {
            DragItemData data;
            int32_t size = int32_t(sizeof data);
            // The row flavor holds raw pointers, which mean something just inside this
            // application. It is therefore accepted only when marked sender-only and of exactly
            // the expected size; otherwise the item is skipped, without trying it as a file.
            if (!(flags & tb::flavorSenderOnly) ||
                tb::GetFlavorData(drag, ref, kDragItemDataFlavor, &data, &size, 0) != tb::noErr ||
                size != int32_t(sizeof data))
                continue;
            // The row's window may have closed while the drag went on.
            if (!data.sourceWindow || tb::WindowFromSerial(data.sourceWindowSerial) != data.sourceWindow ||
                CatalogRecordOf(data.sourceWindow) != data.sourceInfo)
                continue;
            item.dropKind = kDropRow;
            item.sourceInfo = data.sourceInfo;
            item.sourceWindow = data.sourceWindow;
            item.volume = data.volume;
            item.offset = data.offset;
        } else if (tb::GetDragItemFSRef(drag, ref, item.finderSpec) == tb::noErr) {
            item.dropKind = kDropFinderItem;
        } else {
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The Option key counts if it was held when the mouse went down; otherwise the action chosen for
// the drag decides. If neither can be read, the answer is a move.
bool DADragAsksCopy(tb::DragRef drag) {
    uint16_t now = 0, down = 0, up = 0;
    if (tb::GetDragModifiers(drag, &now, &down, &up) == tb::noErr && (down & tb::optionKey)) return true;
    tb::DragActions action = tb::kDragActionNothing;
    return tb::GetDragDropAction(drag, &action) == tb::noErr && action == tb::kDragActionCopy;
}

OSErr DACReceiveDrag(CatalogWindowInfo* info, WindowRef window, tb::DragRef drag, const DataPtr* target) {
    if (!drag || !info || CatalogRecordOf(window) != info) return tb::noErr;
    // A target without a volume is treated like no target, which leads to the background or the
    // open folder.
    return DACReceiveDrop(info, window, DADroppedItems(drag), target && target->volume ? target : nullptr,
                          DADragAsksCopy(drag));
}

OSErr DARReceiveDrag(ReportWindowInfo* report, WindowRef window, tb::DragRef drag, int32_t row) {
    if (!drag || !report) return tb::noErr;
    return DARReceiveDrop(report, window, DADroppedItems(drag), row, DADragAsksCopy(drag));
}

size_t DAQueuedDropCount() { return sQueue.size(); }

// Removes the drops aimed at the window, and from the others the rows that came from it. The drop
// being worked has already left the queue and is not touched.
void DAForgetWindow(WindowRef window) {
    if (!window) return;
    for (auto it = sQueue.begin(); it != sQueue.end();) {
        if (it->window == window) {
            it = sQueue.erase(it);
            continue;
        }
        std::erase_if(it->items, [&](const PendingDragAction& a) {
            return a.item.dropKind == kDropRow && a.item.sourceWindow == window;
        });
        // A drop that lost its last row is erased too. erase() gives the next position, so the
        // iterator must not be advanced a second time.
        it = it->items.empty() ? sQueue.erase(it) : it + 1;
    }
}

// ---- Working the queue off ----

OSErr DAHandlePendingDragAction() {
    if (g_daDragActionsDisabled != 0 || !daDragActionPending || sWorking) return tb::noErr;
    // Lowered before the loop, so that a drop queued during the work raises it again. The loop may
    // take that drop as well; the next tick then just finds an empty queue.
    daDragActionPending = false;
    sWorking = true;
    OSErr result = tb::noErr;
    while (!sQueue.empty()) {
        // Moved out of the queue first, so the drop being worked stays intact if the queue is
        // changed meanwhile.
        PendingDrop drop = std::move(sQueue.front());
        sQueue.pop_front();
        if (!WindowStillThere(drop.window, drop.serial, drop.info)) continue;
        DropVanishedItems(drop);
        if (drop.items.empty()) continue;
        OSErr err = tb::noErr;
        switch (drop.info->windowType) {
            case catalogType: err = DACHandlePendingDragAction(drop); break;
            case searchReportType:
            case labelReportType: err = DARHandlePendingDragAction(drop); break;
            default: break;
        }
        // An error does not stop the remaining drops. With several errors the last one is
        // returned.
        if (err != tb::noErr) result = err;
    }
    CloseScanProgressWindow();
    sWorking = false;
    return result;
}

namespace {

// The window shows the catalog as it now is, and the catalog is unsaved.
void RefreshCatalog(CatalogWindowInfo* info, WindowRef window, bool deleted) {
    // Comes before the recount and the sorting, which then work on the list without the deleted
    // entries. `window` may be null, and then drawing is left out.
    if (deleted) CDeleteUpdateSRW(info, window);
    RecountShownLines(info);
    info->rebuildPane1 = info->rebuildPane2 = info->recountSelection = 1;
    SortVolumeList(info);
    CMarkWindowContentAsDirty(info);
    if (window) CDrawWindow(window);
    USetFileSavedState(info, window, false);
}

// The mounted volume whose root folder `spec` is, 0 for any other item.
tb::FSVolumeRefNum VolumeOfRoot(const tb::FSRef& spec) {
    tb::FSVolumeRefNum volume = 0;
    tb::FSVolumeInfo volumeInfo;
    // Volume indexes start at 1, and the first error marks the end of the list.
    for (int n = 1; tb::FSGetVolumeInfoByIndex(n, volume, volumeInfo) == tb::noErr; ++n)
        if (tb::FSCompareFSRefs(spec, volumeInfo.root)) return volume;
    return 0;
}

// Entries dropped onto a folder follow their real items: moved within the
// disk, copied to another. An item whose real item did not reach the target
// stays as it was. An archived entry expanded onto its own disk stays where
// it is in a catalog window (`leaveArchived`); a report moves it.
OSErr FollowItems(CatalogWindowInfo* info, WindowRef window, PendingDrop& drop, bool leaveArchived, bool& changed) {
    const DataPtr target = drop.dropTargetItem;
    for (PendingDragAction& action : drop.items) {
        const DADroppedItem& item = action.item;
        // The mark is set by DADoPreCopyMove once the real item has arrived. Items in place,
        // refused or failed lack it and keep their catalog entry unchanged.
        if (item.dropKind != kDropRow || action.state != kDropItemDone) continue;
        if (action.archived && leaveArchived && item.volume == target.volume) continue;
        const DataPtr entry{item.volume, item.offset};
        // The same-named entry it replaced may have held it.
        if (!EntryStillThere(item.sourceInfo, entry) || !EntryStillThere(info, target)) continue;
        OSErr err;
        // The short way needs the same disk in the same catalog. The flag asks for a second entry:
        // on a copy, but also when the system copied although a move was asked, because the
        // original then still exists.
        if (item.volume == target.volume && item.sourceInfo == info)
            err = CIMoveWithinVolume(info, window, entry, target, drop.copy || action.copiedInstead);
        else
            err = CICopyBetweenVolumes(item.sourceInfo, item.sourceWindow, entry, info, window, target);
        // Stops at the first error. `changed` keeps what earlier items did, so the caller still
        // redraws for them.
        if (err != tb::noErr) return err;
        changed = true;
    }
    return tb::noErr;
}

}  // namespace

OSErr DACHandlePendingDragAction(PendingDrop& drop) {
    CatalogWindowInfo* info = CatalogRecord(drop.info);
    WindowRef window = drop.window;
    if (!info) return tb::noErr;
    // Comes before the checks, so a drop that is refused afterwards has emptied the undo stack
    // too.
    ClearUndoStack();
    bool changed = false;
    bool deleted = false;
    OSErr result = tb::noErr;
    if (drop.dropOnItem) {
        if (!EntryStillThere(info, drop.dropTargetItem)) return tb::noErr;
        // False means that the catalog must stay as it is. True does not promise that each item
        // arrived; FollowItems looks at the items' own states.
        if (!DADoPreCopyMove(info, window, drop, drop.dropTargetItem, drop.copy)) {
            ResetLongOperation();
            return tb::noErr;
        }
        // A replaced item may have taken its entry out of the catalog, so the window needs the
        // refresh even if no dropped entry moved.
        for (const PendingDragAction& a : drop.items) deleted = deleted || a.replaces;
        result = FollowItems(info, window, drop, true, changed);
    } else if (drop.dropInBkgnd) {
        for (PendingDragAction& action : drop.items) {
            const DADroppedItem& item = action.item;
            if (item.dropKind == kDropFinderItem) {
                const tb::FSVolumeRefNum volume = VolumeOfRoot(item.finderSpec);
                if (volume == 0) continue;  // a plain file or folder: nothing
                // The menus stay off for the length of the scan, so no command can be chosen in
                // the middle of it.
                DisableAllMenus();
                ScanDrive(info, window, volume, true, false);
                EnableAllMenus();
                changed = true;
            } else if (item.offset == kRootOffset && item.sourceInfo != info) {
                result = CICopyVolumeCatalog(item.sourceInfo, item.volume, info);
                if (result != tb::noErr) break;
                changed = true;
            }
        }
    }
    ResetLongOperation();
    if (changed || deleted) RefreshCatalog(info, window, deleted);
    return result;
}

OSErr DARHandlePendingDragAction(PendingDrop& drop) {
    ReportWindowInfo* report = ReportRecord(drop.info);
    if (!report || !report->sourceInfo) return tb::noErr;
    // A report holds no entries of its own: the work is done on the catalog it was made from, and
    // that catalog is refreshed afterwards.
    CatalogWindowInfo* info = report->sourceInfo;
    WindowRef window = report->sourceWindow;
    bool changed = false;
    bool deleted = false;
    OSErr result = tb::noErr;
    if (drop.dropOnItem) {
        if (!EntryStillThere(info, drop.dropTargetItem)) return tb::noErr;
        if (!DADoPreCopyMove(info, window, drop, drop.dropTargetItem, drop.copy)) {
            ResetLongOperation();
            return tb::noErr;
        }
        for (const PendingDragAction& a : drop.items) deleted = deleted || a.replaces;
        result = FollowItems(info, window, drop, false, changed);
    } else if (drop.dropInBkgnd && drop.info->windowType == labelReportType) {
        bool wholeRedraw = false;
        for (size_t i = 0; i < drop.items.size(); ++i) {
            const DADroppedItem& item = drop.items[i].item;
            // Labels are for whole disks, so other rows are skipped. The flag keeps a disk from
            // being listed twice, even when it occurs twice in one drop.
            if (item.offset != kRootOffset || (item.volume->volumeFlags & kOnLabelListFlag)) continue;
            const DataPtr root{item.volume, kRootOffset};
            if (!LRAddSpecToList(item.sourceInfo, &root, &wholeRedraw, i + 1 == drop.items.size())) continue;
            item.volume->volumeFlags |= kOnLabelListFlag;
            // The flag belongs to the disk's own catalog, which may differ from the report's
            // source; that one becomes unsaved.
            USetFileSavedState(item.sourceInfo, item.sourceWindow, false);
        }
    }
    ResetLongOperation();
    if (changed || deleted) RefreshCatalog(info, window, deleted);
    return result;
}

// ---- The checks before entries are copied or moved ----

bool DADoPreCopyMove(CatalogWindowInfo* info, WindowRef window, PendingDrop& drop, const DataPtr& target, bool copy) {
    const FileDirInfo targetRecord = Read(info, target);
    bool targetInArchive = false;
    DataPtr targetArchive;
    if (!ACIArchiveCopyCheck(info, target, targetRecord, true, targetInArchive, targetArchive)) {
        StopAlert(kAlertTargetArchiveRefused);
        return false;
    }
    // Done before the request is opened, so a refusal here has nothing to discard.
    if (CatalogIntoItself(info, drop, target)) return false;
    // No archive kind can be written to here.
    if (targetInArchive) {
        ACIDoCopyToArchive(info, window, target, targetArchive, DataPtr{}, kACIStepStart);
        ACIDoCopyToArchive(info, window, target, targetArchive, DataPtr{}, kACIStepEnd);
        return false;
    }

    PreFlight pre;
    {
        // Lives for this block, that is while the items are looked up, and is gone before any
        // alert or copying.
        ResolutionScope listings;
        uint8_t cancelAll = 0;
        if (!GetFSpec(info, window, target.volume, target.offset, pre.targetSpec, cancelAll)) return false;
        // Opens the request that PrepareItem adds to. From here on each way out has to send or
        // discard it.
        if (CIDoFinderCopy(&pre.targetSpec, nullptr, copy, kFinderStart) != tb::noErr) return false;
        ACIDoCopyFromArchive(info, pre.targetSpec, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepStart);
        for (size_t i = 0; i < drop.items.size(); ++i) {
            PendingDragAction& action = drop.items[i];
            if (action.item.dropKind != kDropRow) continue;
            const size_t before = CIFinderCopyCount();
            if (!PrepareItem(info, action, target, copy, pre)) {
                DiscardRealWork(copy);
                return false;
            }
            // The request may not grow: items in place are taken back and archived ones never
            // join. Recording just real growth keeps positions in requestItems equal to those in
            // the request.
            if (CIFinderCopyCount() > before) pre.requestItems.push_back(i);
        }
    }

    // The sizes are unsigned, so a plain difference would wrap when more is freed than needed. A
    // need of 500 with 200 freed leaves 300; 200 with 500 freed leaves 0.
    const uint64_t needed = pre.bytesNeeded > pre.bytesFreed ? pre.bytesNeeded - pre.bytesFreed : 0;
    const uint64_t freeBytes = target.volume->freeBytes;
    // The free space comes from the catalog's volume data. A need that matches it exactly passes;
    // the alert names the missing amount.
    if (needed > freeBytes) {
        Str255 shortage;
        SizeToString(shortage, needed - freeBytes, false);
        StopAlert(kAlertNotEnoughSpace, NameOf(info, DataPtr{target.volume, kRootOffset}), tb::PStrToUTF8(shortage));
        DiscardRealWork(copy);
        return false;
    }
    if (pre.clashes > 0) {
        // Starts at 0, so that without an answer the drop is given up. Just button 1 goes on,
        // while the default is button 2.
        int16_t button = 0;
        if (pre.clashes == 1)
            DStandardAlertUTF8(kAlertCaution, kAlertSameName, {pre.clashName, {}, {}, {}}, kAlertDefault2, &button);
        else
            DStandardAlert(kAlertCaution, kAlertSameNames, nullptr, nullptr, nullptr, nullptr, kAlertDefault2,
                           &button);
        if (button != 1) {
            DiscardRealWork(copy);
            return false;
        }
    }

    OSErr sendErr = tb::noErr;
    if (CIFinderCopyCount() == 0) {
        // In-place and archived items leave the request empty. It is closed without sending, and
        // any archived items are still expanded below.
        CIDoFinderCopy(nullptr, nullptr, copy, kFinderDiscard);
    } else {
        CIFinderCopyHooks hooks;
        hooks.makeRoom = [&](size_t index) -> OSErr {
            PendingDragAction& action = drop.items[pre.requestItems[index]];
            // A name that was free during the checks but is taken now was not part of the user's
            // consent. It is answered with dupFNErr and nothing is trashed.
            if (!action.replaces) return tb::dupFNErr;
            const std::string name = tb::FSRefName(action.real);
            std::string message;
            // The real item goes to the Trash first. If that fails, its catalog entry must stay,
            // because the file is still there.
            const OSErr err = tb::FinderTrashItem(tb::FSRefChild(pre.targetSpec, name), &message);
            if (err != tb::noErr) return err;
            DADeleteSameNameItems(info, window, target, name);
            return tb::noErr;
        };
        hooks.done = [&](size_t index, const tb::FinderCopyOutcome& outcome) {
            PendingDragAction& action = drop.items[pre.requestItems[index]];
            action.state = kDropItemDone;
            const bool askedToMove = !copy && action.item.volume == target.volume;
            // Set when a move within the disk ended as a copy. FollowItems then adds a second
            // entry and keeps the old one. A drop on another disk is a copy from the start and
            // does not count.
            action.copiedInstead = askedToMove && !outcome.moved;
        };
        // The hooks refer to `drop`, `pre` and `target` by reference and are given for this call,
        // while those still exist.
        sendErr = CIDoFinderCopy(nullptr, nullptr, copy, kFinderSend, &hooks);
    }
    // The archived items wait until the request has gone through, and a failed request leaves them
    // unexpanded. They succeed or fail as one group.
    if (sendErr == tb::noErr && pre.archiveSource &&
        ACIDoCopyFromArchive(pre.archiveSource, pre.targetSpec, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepWork) ==
            tb::noErr) {
        for (PendingDragAction& action : drop.items)
            if (action.archived) action.state = kDropItemDone;
    }
    // Ends the step begun before the items were prepared, whether or not anything was expanded.
    ACIDoCopyFromArchive(info, pre.targetSpec, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepEnd);

    Str255 title, text;
    Localized("progress bar string copy move title", title);
    Localized("progress bar string copy move message", text);
    // The box is opened for the catalog work that follows; both callers close the operation with
    // ResetLongOperation.
    StartStatusBox(title, text, true, false, pre.progressCount, false);
    return true;
}

namespace {

std::string Folded(const std::string& utf8) {
    std::string out;
    tb::CaseFoldUTF8(utf8, out);
    return out;
}

// The child of `folder` the file system would call `name`: the exact name
// first, else the first that differs only in case (for disks that ignore it).
DataPtr SameNamedChild(CatalogWindowInfo* info, const DataPtr& folder, const std::string& name) {
    const FileDirInfo record = Read(info, folder);
    // A file has no children, so the result is an empty DataPtr. Callers test its volume for null.
    if (!(record.flags & kFDContainer)) return {};
    const std::string folded = Folded(name);
    DataPtr loose;
    DataPtr child{folder.volume, record.firstChild};
    // An offset of 0 ends the sibling chain. The volume's record count limits the steps, so links
    // that form a loop cannot keep it running.
    for (uint32_t steps = VolumeRecordCount(folder.volume); child.offset != 0 && steps > 0; --steps) {
        const FileDirInfo childRecord = Read(info, child);
        const std::string childName = GetItemFileName(info, child, childRecord);
        if (childName == name) return child;
        // Remembers the first loose match and keeps looking for an exact one. With children
        // "readme" and "README", the name "README" finds the second, while "Readme" finds the
        // first.
        if (!loose.volume && Folded(childName) == folded) loose = child;
        child.offset = childRecord.nextSibling;
    }
    return loose;
}

}  // namespace

uint64_t DACheckForSameItemName(CatalogWindowInfo* info, const DataPtr& folder, const std::string& name) {
    const DataPtr found = SameNamedChild(info, folder, name);
    return found.volume ? Read(info, found).size : kNoSuchItem;
}

bool DADeleteSameNameItems(CatalogWindowInfo* info, WindowRef window, const DataPtr& folder, const std::string& name) {
    const DataPtr found = SameNamedChild(info, folder, name);
    // Nothing to delete counts as success. The real folder can hold a file that the catalog does
    // not list.
    if (!found.volume) return true;
    // The selection list must let go of the entry while its record is still valid, so this comes
    // before the deletion.
    if (Read(info, found).flags & kFDSelected) RemoveSelectionFromList(info, window, found, false, false);
    return CDeleteItem(info, window, found.volume, found.offset, false, false, false);
}

bool DAIsDragToTrash(const tb::FSRef& spec) { return tb::IsTrashFolder(spec); }

// ---- Rows dragged out ----

OSErr DACDoDragToFSLocation(CatalogWindowInfo* info, WindowRef window, const tb::FSRef& spec, bool copy) {
    if (!info) return tb::noErr;
    // The Trash means deletion from the catalog, and `copy` plays no part in it. Any other place
    // receives copies or moves of the selected items.
    if (DAIsDragToTrash(spec)) DoDelete(HeaderOf(info), window, kUndoClear, true, true);
    else CICDoCopySelectionsToFSSpec(info, window, spec, copy);
    return tb::noErr;
}

OSErr DARDoDragToFSLocation(ReportWindowInfo* report, WindowRef window, const tb::FSRef& spec, bool copy) {
    WindowInfoHeader* header = GetWindowRecord(window);
    if (!report || !header || ReportRecord(header) != report) return tb::noErr;
    if (!DAIsDragToTrash(spec)) {
        CIRDoCopySelectionsToFSSpec(report, window, spec, copy);
    } else if (header->windowType == labelReportType) {
        // In a label report the Trash takes the disks off the label list; their catalog entries
        // stay. In another report it deletes the entries themselves.
        LRRemoveSelectionsFromList(report, window);
    } else {
        DoDelete(header, window, kUndoClear, true, true);
    }
    return tb::noErr;
}
