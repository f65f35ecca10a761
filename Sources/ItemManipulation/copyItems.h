// Copying and moving catalog entries: an entry moved within its disk is
// relinked under its new folder; an entry copied, to the same disk or any
// other (in this catalog or another), is duplicated with all below it. Every
// ancestor's counts and sizes, the disks' free space and the file and archive
// totals follow. Calls the catalog model, the selection, the sorting and the
// long-operation progress.
#pragma once

#include <cstdint>
#include <functional>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Finder.h"

// A move (copy false) or a deep copy of `item` into the container `target`,
// both of one volume of `info`. paramErr, and nothing changes, when the
// target is the item or lies below it.
OSErr CIMoveWithinVolume(CatalogWindowInfo* info, WindowRef window, const DataPtr& item, const DataPtr& target,
                         bool copy);
// A deep copy of `item`, with all below it, as a new child of `target`; the
// two catalogs may be one. paramErr when the target lies in the item's own
// subtree (nothing changes); -108 when no record slot could be had (the
// records copied before stay, with their counts).
OSErr CICopyBetweenVolumes(CatalogWindowInfo* sourceInfo, WindowRef sourceWindow, const DataPtr& item,
                           CatalogWindowInfo* targetInfo, WindowRef targetWindow, const DataPtr& target);
// The records of the copy alone, linked at the head of `target`'s children;
// the target's counts are the caller's.
OSErr CICopyDataBetweenVolumes(CatalogWindowInfo* sourceInfo, const DataPtr& item, CatalogWindowInfo* targetInfo,
                               const DataPtr& target);
// Takes an entry out of its parent's chain of children (its own links and
// the counts are the caller's).
void CIUnlinkItem(CatalogWindowInfo* info, const DataPtr& entry, const FileDirInfo& record);
// The offset of a free record slot of the volume: a freed one first, else a
// new one at the end of the item area. 0 when the area cannot grow.
uint32_t CIGetNextItemSlot(CatalogWindowInfo* info, VolumeHandle volume);
// Adds to a container and, without the children, to each of its ancestors:
// at the disk's root the bytes come off its free space, elsewhere they add
// to the container's size.
void CIAdjustParentCountSize(CatalogWindowInfo* info, const DataPtr& container, int32_t addDescendants,
                             int16_t addChildren, int64_t addBytes, bool setCustom);
// Sets the depth and the listing of an entry and of all below it; the
// entry's own record is the caller's to write.
void CISetItemDepthVisibility(CatalogWindowInfo* info, const DataPtr& item, FileDirInfo& record, uint16_t depth,
                              bool listed);
// Copies a whole disk of one catalog into another, as Copy and Paste would,
// leaving the user's disk scrap as it was.
OSErr CICopyVolumeCatalog(CatalogWindowInfo* sourceInfo, VolumeHandle root, CatalogWindowInfo* targetInfo);

// ---- Real items into a real folder ----

// The stepped copy-or-move request into a real folder, as file managers take
// drops: kFinderStart takes the target folder, kFinderAdd one real item with
// its own copy request (false: move), kFinderSend carries the items out in order under
// the progress window, kFinderDiscard drops the request. Sending stops at the
// first item that fails: alert 102 names it with the system's words (alert
// 85 for a folder into itself; nothing for Stop), the items before it stay
// done, and its error is answered.
struct CIFinderCopyHooks {
    // Takes away the item of the same name before item `index` is renamed in;
    // null: a taken name is a failure.
    std::function<tb::OSErr(size_t index)> makeRoom;
    // Told of each item done, in order.
    std::function<void(size_t index, const tb::FinderCopyOutcome& outcome)> done;
};
tb::OSErr CIDoFinderCopy(const tb::FSRef* target, const tb::FSRef* item, bool copy, int16_t step,
                         const CIFinderCopyHooks* hooks = nullptr);
// The items the request holds; the last one added taken out again.
size_t CIFinderCopyCount();
void CIFinderCopyDropLast();

// Resolves an entry to its real item and adds it to the request; false when
// it was not found (or the user cancelled or skipped it). The real item goes
// to `resolved` when given.
bool CIAddDataSpecToFinderCopy(CatalogWindowInfo* info, WindowRef window, const DataPtr& item,
                               const tb::FSRef& target, bool copy, tb::FSRef* resolved = nullptr);
// Copies (copy true) or moves the real items of a catalog window's selection,
// or of a report's selected rows, into the real folder `target`. Entries
// below another selected entry go with it. The catalog stays as it is.
tb::OSErr CICDoCopySelectionsToFSSpec(CatalogWindowInfo* info, WindowRef window, const tb::FSRef& target, bool copy);
struct ReportWindowInfo;
tb::OSErr CIRDoCopySelectionsToFSSpec(ReportWindowInfo* report, WindowRef window, const tb::FSRef& target, bool copy);
