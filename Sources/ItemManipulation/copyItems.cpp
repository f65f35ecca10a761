// Copying and moving catalog entries.
#include "Sources/ItemManipulation/copyItems.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/archiveItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Text.h"

namespace {

// Moves the progress bar on by one unit. The Finder loop's keepGoing check passes only the
// activate flag, because polling for a cancel must not count as progress.
constexpr uint16_t kStepBar = kOSStepProgressBar | kOSActivateProgressWindow;

// Returns a copy of the stored record, so changes to it are lost until Write puts them back. When
// two copies of one record exist, the last one written wins, which is why the code below reads a
// record again after another method may have changed it.
FileDirInfo Read(CatalogWindowInfo* info, const DataPtr& ptr) {
    FileDirInfo record;
    GetFileData(ptr, record, info->scratchRefNum);
    return record;
}
void Write(CatalogWindowInfo* info, const DataPtr& ptr, const FileDirInfo& record) {
    PutFileData(ptr, record, info->scratchRefNum);
}

// For a disk's root record, size minus the volume's free bytes gives the bytes in use: 1000 with
// 300 free gives 700. The result stops at 0, as the unsigned subtraction would wrap if more were
// free than the size.
uint64_t UsedBytes(const VolumeHandle volume, const FileDirInfo& root) {
    return root.size > volume->freeBytes ? root.size - volume->freeBytes : 0;
}

// Slots set aside at the end of one volume's item area for a deep copy, so
// that the area grows once for the whole subtree rather than once a record
// (which would move the area once a record).
struct SlotReserve {
    // Null while nothing is reserved, so CIGetNextItemSlot never matches it against a real volume.
    VolumeHandle volume = nullptr;
    uint32_t next = 0;  // the next unused reserved offset
    uint32_t end = 0;   // one past the last reserved slot
};
// Shared by ReserveSlots, CIGetNextItemSlot and ReleaseReserve. There is one reserve at a time;
// setting aside another forgets the former without giving its slots back.
SlotReserve sReserve;

// Filled record by record in CopyRecords rather than taken from the source, so that a copy that
// ends early still reports just what it made.
struct Counts {
    uint32_t files = 0;
    uint32_t archives = 0;
};

// Freed slots are chained through nextSibling, with 0 as the end. The walk stops at `enough`,
// which keeps a long chain cheap and guarantees a result no larger than `enough`.
uint32_t FreeSlotCount(CatalogWindowInfo* info, VolumeHandle volume, uint32_t enough) {
    uint32_t n = 0;
    for (uint32_t link = volume->freeSlotList; link != 0 && n < enough; ++n)
        link = Read(info, {volume, link}).nextSibling;
    return n;
}

// Sets aside `needed` slots, less the freed ones that serve first.
void ReserveSlots(CatalogWindowInfo* info, VolumeHandle volume, uint32_t needed) {
    sReserve = {};
    // Cannot wrap below zero, since the count is capped at `needed`. With 5 needed and 2 freed,
    // the area grows by 3.
    const uint32_t grow = needed - FreeSlotCount(info, volume, needed);
    if (grow == 0) return;
    // Must be taken before the area grows: the old end is the offset of the first new slot.
    const uint32_t end = kRootOffset + VolumeRecordCount(volume) * kRecordSize;
    if (AllocateMoreMem(info, grow, volume) != tb::noErr) return;  // each slot is then asked for alone
    sReserve = {volume, end, end + grow * kRecordSize};
}

// Gives back reserved slots the copy did not use (it ended early).
void ReleaseReserve(CatalogWindowInfo* info) {
    // Only slots at the very end of the item area can be given back. If the area has grown past
    // the reserve, its unused slots stay where they are. With 5 reserved and 2 used, 3 are
    // returned.
    if (sReserve.volume && sReserve.next < sReserve.end &&
        kRootOffset + VolumeRecordCount(sReserve.volume) * kRecordSize == sReserve.end)
        DeallocateUnusedMem(info, (sReserve.end - sReserve.next) / kRecordSize, sReserve.volume);
    sReserve = {};
}

// Copies one record to the head of the target's child list, then its ext data, then its children
// by recursion with the new record as their target. Head insertion reverses the order of siblings.
// On an error the records made so far stay linked, and `counts` covers them.
OSErr CopyRecords(CatalogWindowInfo* sourceInfo, const DataPtr& item, CatalogWindowInfo* targetInfo,
                  const DataPtr& target, Counts& counts) {
    StepLongOperation(kStepBar);
    const FileDirInfo source = Read(sourceInfo, item);
    FileDirInfo container = Read(targetInfo, target);
    // Asking for a slot can move the item area. Records are held here as copies and addressed by
    // volume and offset, so nothing held across this call goes stale.
    const uint32_t slot = CIGetNextItemSlot(targetInfo, target.volume);
    if (slot == 0) return tb::memFullErr;
    const DataPtr made{target.volume, slot};

    FileDirInfo record = source;
    // The window state of the source does not carry over: the copy starts closed and unselected.
    // As every copied container is closed, only the topmost record can become listed by the next
    // line; its descendants find their container without kFDExpanded.
    record.flags &= uint16_t(~(kFDExpanded | kFDSelected | kFDListed | kFDDeleted | kFDRemovedFromReport));
    if (container.flags & kFDExpanded) record.flags |= kFDListed;
    if (record.flags & kFDContainer) {
        // The source's child offset means nothing on the target volume; the recursion links the
        // new children in one by one. childCount and descendantCount are kept from the source, so
        // only the target and its ancestors need adjusting afterwards.
        record.firstChild = 0;
        // A disk copied into a container becomes an ordinary container. Its size then has to be
        // the bytes in use, because only a root's size is read together with the volume's free
        // bytes.
        if (item.offset == kRootOffset) {
            record.archiveType = 0;
            record.size = UsedBytes(item.volume, source);
        }
    }
    record.prevSibling = 0;
    // The offset belongs to the source catalog's ext area. It is cleared so that the entries
    // stored below start from none.
    record.extOffset = kNoExtData;
    record.parent = target.offset;
    // A target at depth 2 gives the copy depth 3, and its children 4 when the recursion reaches
    // them.
    record.depth = uint16_t(container.depth + 1);
    record.nextSibling = container.firstChild;
    Write(targetInfo, made, record);
    if (CountsAsFile(record)) {
        counts.files += 1;
        if (IsArchiveRecord(record)) counts.archives += 1;
    }

    // With children A and B in the container, the copy X goes in front: X points on to A, A points
    // back to X, and the container's first child becomes X.
    if (container.firstChild) {
        const DataPtr oldFirst{target.volume, container.firstChild};
        FileDirInfo first = Read(targetInfo, oldFirst);
        first.prevSibling = slot;
        Write(targetInfo, oldFirst, first);
    }
    container.sortKey = int16_t(container.sortKey - 1);
    container.firstChild = slot;
    // Written before anything else is copied, since the next sibling's copy reads the container
    // again and needs the new first child.
    Write(targetInfo, target, container);

    // Entry by entry, so each lands under the target catalog's own handling
    // (its stored-size accounting, its ext area in memory or spilled).
    std::vector<uint8_t> block;
    // Ext data that cannot be read counts as none; the record itself is still copied.
    if (!GetExtDataBlock(item, source, sourceInfo->extScratchRefNum, block)) block.clear();
    if (block.size() >= sizeof(ExtDataBlock)) {
        ExtDataBlock header;
        std::memcpy(&header, block.data(), sizeof header);
        size_t pos = sizeof header;
        // Both the entry count and the block's real length limit the walk, so a block shorter than
        // its header claims ends the loop early.
        for (uint16_t i = 0; i < header.entryCount && pos + sizeof(ExtDataEntry) <= block.size(); ++i) {
            ExtDataEntry entry;
            std::memcpy(&entry, block.data() + pos, sizeof entry);
            pos += sizeof entry;
            // An entry whose data would run past the block is dropped with all that follow: 20
            // bytes announced with 12 left ends the walk.
            if (pos + entry.dataLength > block.size()) break;
            PutExtData(targetInfo, made, record, block.data() + pos, int16_t(entry.extID), entry.dataLength);
            // `record` still holds firstChild 0, so this write has to come before the recursion
            // below. Written later, it would cut off the children just linked.
            Write(targetInfo, made, record);
            pos += entry.dataLength;
        }
    }

    if (source.flags & kFDContainer) {
        for (uint32_t child = source.firstChild; child != 0;) {
            const DataPtr from{item.volume, child};
            const OSErr err = CopyRecords(sourceInfo, from, targetInfo, made, counts);
            if (err != tb::noErr) return err;
            // Read from the source's own chain; the links of the new records follow the target's
            // order, which is reversed.
            child = Read(sourceInfo, from).nextSibling;
        }
    }
    return tb::noErr;
}

// Updates the totals of the volume and of the window together, as each keeps its own sum of files
// and archives.
void AddCounts(CatalogWindowInfo* info, VolumeHandle volume, const Counts& counts) {
    volume->fileCount += counts.files;
    volume->archiveCount += counts.archives;
    info->totalFiles += counts.files;
    info->totalArchives += counts.archives;
}

// The target's children in the window's order at once when the list shows them.
void SortIfOpen(CatalogWindowInfo* info, const DataPtr& target) {
    // The root needs only to be expanded, as it has no container that could hide it. Any other
    // container must be both expanded and listed before its children show.
    FileDirInfo record = Read(info, target);
    const bool shown = target.offset == kRootOffset ? (record.flags & kFDExpanded) != 0
                                                    : (record.flags & (kFDExpanded | kFDListed)) ==
                                                          (kFDExpanded | kFDListed);
    if (shown) SortDirectory(info, target, record);
    Write(info, target, record);
}

// Whether `target` is `item` or lies below it: a copy there would copy its
// own copy without end, a move would cut the subtree off its disk.
bool IsWithin(CatalogWindowInfo* info, const DataPtr& target, const DataPtr& item) {
    if (target.volume != item.volume) return false;
    if (item.offset == kRootOffset) return true;
    DataPtr at = target;
    // Climbs from the target through its parents. For item A and target A/B/C it visits C, B and A
    // and finds the match; a target equal to the item matches at once. The step limit ends the
    // climb even if the parent links form a loop.
    for (uint32_t steps = kMaxFolderDepth + 1; steps > 0 && at.offset > kRootOffset; --steps) {
        if (at.offset == item.offset) return true;
        at.offset = Read(info, at).parent;
    }
    return false;
}

}  // namespace

// Changes only the neighbours: taking B out of A, B, C links A and C to each other. Without a
// previous sibling the entry was the first child, so the parent's link moves on instead. `record`
// must hold the current links and keeps them; new links and the parents' counts are left to the
// caller.
void CIUnlinkItem(CatalogWindowInfo* info, const DataPtr& entry, const FileDirInfo& record) {
    if (record.prevSibling) {
        const DataPtr prev{entry.volume, record.prevSibling};
        FileDirInfo r = Read(info, prev);
        r.nextSibling = record.nextSibling;
        Write(info, prev, r);
    } else {
        const DataPtr parent{entry.volume, record.parent};
        FileDirInfo r = Read(info, parent);
        r.firstChild = record.nextSibling;
        Write(info, parent, r);
    }
    if (record.nextSibling) {
        const DataPtr next{entry.volume, record.nextSibling};
        FileDirInfo r = Read(info, next);
        r.prevSibling = record.prevSibling;
        Write(info, next, r);
    }
}

// Takes a freed slot first, then a reserved one, and grows the area by one record last.
// ReserveSlots relies on this order when it subtracts the freed slots. Returns 0 when no memory is
// left, which is never a valid slot. The caller must write the slot's record.
uint32_t CIGetNextItemSlot(CatalogWindowInfo* info, VolumeHandle volume) {
    if (volume->freeSlotList != 0) {
        const uint32_t slot = volume->freeSlotList;
        // The chain's next link lives in the slot itself, so it has to be read before the caller
        // overwrites the slot.
        volume->freeSlotList = Read(info, {volume, slot}).nextSibling;
        return slot;
    }
    if (sReserve.volume == volume && sReserve.next < sReserve.end) {
        const uint32_t slot = sReserve.next;
        sReserve.next += kRecordSize;
        return slot;
    }
    // The old end of the area, computed before it grows, is the new slot's offset.
    const uint32_t slot = kRootOffset + VolumeRecordCount(volume) * kRecordSize;
    if (AllocateMoreMem(info, 1, volume) != tb::noErr) return 0;
    return slot;
}

// Applies a change to the container and each ancestor up to the root; negative amounts take away.
// `addDescendants` includes the added item itself. `setCustom` can only set the flag, never clear
// it.
void CIAdjustParentCountSize(CatalogWindowInfo* info, const DataPtr& container, int32_t addDescendants,
                             int16_t addChildren, int64_t addBytes, bool setCustom) {
    DataPtr at = container;
    for (uint32_t steps = kMaxFolderDepth + 1; steps > 0 && at.offset >= kRootOffset; --steps) {
        FileDirInfo record = Read(info, at);
        // Computed in signed 64 bits so that a negative change subtracts: 10 with -3 gives 7.
        record.descendantCount = uint32_t(int64_t(record.descendantCount) + addDescendants);
        record.childCount = uint32_t(int64_t(record.childCount) + addChildren);
        // Only the first container gains or loses a direct child; those above it change in
        // descendants alone.
        addChildren = 0;
        if (setCustom) record.flags |= kFDCustom;
        // The root's size stays fixed, so added bytes lower the volume's free bytes instead. Below
        // the root they raise the container's size.
        if (at.offset == kRootOffset) at.volume->freeBytes = uint64_t(int64_t(at.volume->freeBytes) - addBytes);
        else record.size = uint64_t(int64_t(record.size) + addBytes);
        Write(info, at, record);
        if (at.offset == kRootOffset) break;
        at.offset = record.parent;
    }
}

// Sets the item's depth and listed flag in the caller's `record`, which the caller must write,
// while all records below are written here. kFDExpanded is left alone, so a hidden subtree keeps
// which of its containers were open.
void CISetItemDepthVisibility(CatalogWindowInfo* info, const DataPtr& item, FileDirInfo& record, uint16_t depth,
                              bool listed) {
    record.depth = depth;
    if (listed) record.flags |= kFDListed;
    else record.flags &= uint16_t(~kFDListed);
    if (!(record.flags & kFDContainer)) return;
    // The children show only while this container is open.
    const bool childrenListed = listed && (record.flags & kFDExpanded);
    for (uint32_t child = record.firstChild; child != 0;) {
        const DataPtr at{item.volume, child};
        FileDirInfo childRecord = Read(info, at);
        CISetItemDepthVisibility(info, at, childRecord, uint16_t(depth + 1), childrenListed);
        Write(info, at, childRecord);
        child = childRecord.nextSibling;
    }
}

// Copies the records and adds the file totals only. Checking for a copy into itself, reserving
// slots, adjusting the parents and sorting are left to the caller; CICopyBetweenVolumes does all
// of them.
OSErr CICopyDataBetweenVolumes(CatalogWindowInfo* sourceInfo, const DataPtr& item, CatalogWindowInfo* targetInfo,
                               const DataPtr& target) {
    Counts counts;
    const OSErr err = CopyRecords(sourceInfo, item, targetInfo, target, counts);
    AddCounts(targetInfo, target.volume, counts);
    return err;
}

OSErr CICopyBetweenVolumes(CatalogWindowInfo* sourceInfo, WindowRef, const DataPtr& item,
                           CatalogWindowInfo* targetInfo, WindowRef, const DataPtr& target) {
    // Only within one catalog can the target lie below the item.
    if (sourceInfo == targetInfo && IsWithin(targetInfo, target, item)) return tb::paramErr;
    const FileDirInfo source = Read(sourceInfo, item);
    const bool container = (source.flags & kFDContainer) != 0;
    // A folder with 12 descendants takes 13 records. The same number serves as the reserve and as
    // the descendants added to the target's chain.
    const uint32_t records = 1 + (container ? source.descendantCount : 0);
    ReserveSlots(targetInfo, target.volume, records);
    Counts counts;
    const OSErr err = CopyRecords(sourceInfo, item, targetInfo, target, counts);
    // Released before the error is looked at, so that a failed copy leaves no reserve behind.
    ReleaseReserve(targetInfo);
    // Added after a failure too, since the records made until then remain in the catalog.
    AddCounts(targetInfo, target.volume, counts);
    if (err != tb::noErr) return err;

    const uint64_t bytes = item.offset == kRootOffset ? UsedBytes(item.volume, source) : source.size;
    CIAdjustParentCountSize(targetInfo, target, int32_t(records), 1, int64_t(bytes), (source.flags & kFDCustom) != 0);
    SortIfOpen(targetInfo, target);
    return tb::noErr;
}

// A move keeps the item's slot and its subtree and only links it elsewhere, so item and target
// must be on the same volume. The volume's file totals do not change.
OSErr CIMoveWithinVolume(CatalogWindowInfo* info, WindowRef window, const DataPtr& item, const DataPtr& target,
                         bool copy) {
    if (copy) return CICopyBetweenVolumes(info, window, item, info, window, target);
    if (IsWithin(info, target, item)) return tb::paramErr;
    StepLongOperation(kStepBar);
    FileDirInfo record = Read(info, item);
    // Kept now, because record.parent is overwritten below and the old chain still has to be
    // reduced.
    const DataPtr oldParent{item.volume, record.parent};

    CIUnlinkItem(info, item, record);

    // Read only after the unlinking, which may have changed this very record: when the item was
    // already the target's first child, an earlier copy would bring the old link back.
    FileDirInfo container = Read(info, target);
    if (container.firstChild) {
        const DataPtr oldFirst{target.volume, container.firstChild};
        FileDirInfo first = Read(info, oldFirst);
        first.prevSibling = item.offset;
        Write(info, oldFirst, first);
    }
    record.nextSibling = container.firstChild;
    record.prevSibling = 0;
    record.parent = target.offset;
    container.sortKey = int16_t(container.sortKey - 1);
    container.firstChild = item.offset;
    const bool shown = (container.flags & kFDExpanded) &&
                       (target.offset == kRootOffset || (container.flags & kFDListed));
    // Has to run before the item is written, as its new depth and listed flag exist only in
    // `record` until then.
    CISetItemDepthVisibility(info, item, record, uint16_t(container.depth + 1), shown);
    Write(info, item, record);
    Write(info, target, container);
    // An entry moved into a closed container is no longer listed and so must not stay selected.
    if (!(record.flags & kFDListed) && (record.flags & kFDSelected))
        RemoveSelectionFromList(info, window, item, false, false);

    const bool isContainer = (record.flags & kFDContainer) != 0;
    const int32_t descendants = int32_t(1 + (isContainer ? record.descendantCount : 0));
    // Both chains are adjusted after the target was written, since the stored records are read and
    // changed. Ancestors shared by the two places end as they were: a folder with 4 descendants
    // adds 5 and then takes away 5, and the root's free bytes come out the same.
    CIAdjustParentCountSize(info, target, descendants, 1, int64_t(record.size), (record.flags & kFDCustom) != 0);
    CIAdjustParentCountSize(info, oldParent, -descendants, -1, -int64_t(record.size), false);
    SortIfOpen(info, target);
    return tb::noErr;
}

// The disk travels through the scrap. Saving the scrap before and restoring it after keeps what it
// held from being replaced by the disk.
OSErr CICopyVolumeCatalog(CatalogWindowInfo* sourceInfo, VolumeHandle root, CatalogWindowInfo* targetInfo) {
    SaveScrapInfo();
    if (AddDiskToMyScrap(sourceInfo, root)) AddMyScrapToList(targetInfo);
    RestoreScrapInfo();
    return tb::noErr;
}

// ---- Real items into a real folder ----

namespace {

constexpr int16_t kAlertCannotCopyOut = 59;
constexpr int16_t kAlertIntoItself = 85;
constexpr int16_t kAlertCopyFailed = 102;

struct FinderCopyRequest {
    // False until a start step; add and send are refused without it.
    bool open = false;
    tb::FSRef target;
    bool copy = false;
    std::vector<std::pair<tb::FSRef, bool>> items;  // each with its own copy request
};
// The one pending request. It must stay filled while SendFinderCopy runs, since the loop and the
// failure alert read the items and the target from it.
FinderCopyRequest sFinderCopy;

void Localized(const char* key, Str255 out) { UGetLocalizedPString(key, out); }

// A cancel stays silent and a move of a folder into itself has its own alert. Otherwise the reason
// is the message that came with the failure, then the words for a taken name, and last the bare
// error number.
void AlertCopyFailed(const tb::FSRef& item, bool copy, tb::OSErr err, const std::string& message) {
    if (err == tb::userCanceledErr) return;  // the user stopped it
    if (err == tb::badMovErr) {
        DStandardAlertUTF8(kAlertStop, kAlertIntoItself, {tb::FSRefName(item), tb::FSRefName(sFinderCopy.target), {}, {}},
                           kAlertDefault1, nullptr);
        return;
    }
    Str255 verb, words;
    Localized(copy ? "error message part be copied" : "error message part be moved", verb);
    std::string said = message;
    if (said.empty() && err == tb::dupFNErr) {
        Localized("error message part name taken", words);
        said = tb::PStrToUTF8(words);
    } else if (said.empty()) {
        Localized("error message part error number", words);
        Str255 number, text;
        UNumToString(err, number);
        UReplaceParamText(words, number, nullptr, nullptr, nullptr, text);
        said = tb::PStrToUTF8(text);
    }
    DStandardAlertUTF8(kAlertStop, kAlertCopyFailed, {tb::FSRefName(item), tb::PStrToUTF8(verb), said, {}},
                       kAlertDefault1, nullptr);
}

// Handles the items in the order they were added and stops at the first failure. Items already
// copied or moved stay so, and the rest are not tried.
tb::OSErr SendFinderCopy(const CIFinderCopyHooks* hooks) {
    // A status box opened by the caller is used as it is and left open; only one opened here is
    // closed here.
    const bool ownProgress = !statBoxInUse;
    if (ownProgress) {
        Str255 title, text;
        Localized("progress bar string copy move title", title);
        Localized("progress bar string copy real items message", text);
        StartStatusBox(title, text, true, false, int32_t(sFinderCopy.items.size()), true);
    }
    const auto keepGoing = [] {
        StepLongOperation(kOSActivateProgressWindow);
        return !longOperationAborted;
    };
    tb::OSErr result = tb::noErr;
    for (size_t i = 0; i < sFinderCopy.items.size(); ++i) {
        const auto& [item, copy] = sFinderCopy.items[i];
        tb::FinderCopyOutcome outcome;
        std::function<tb::OSErr()> makeRoom;
        // The hooks get the item's position in the order of adding, so a caller can match it with
        // a list of its own.
        if (hooks && hooks->makeRoom) makeRoom = [&, index = i] { return hooks->makeRoom(index); };
        const tb::OSErr err = tb::FinderCopyItem(item, sFinderCopy.target, copy, keepGoing, outcome, makeRoom);
        if (err != tb::noErr) {
            // The box closes before the alert comes up.
            if (ownProgress) ResetLongOperation();
            AlertCopyFailed(item, copy, err, outcome.message);
            result = err;
            break;
        }
        StepLongOperation(kStepBar);
        if (hooks && hooks->done) hooks->done(i, outcome);
    }
    if (ownProgress) ResetLongOperation();
    return result;
}

}  // namespace

// One request runs through start, any number of adds, and send. `target` counts only at the start,
// `item` only when adding and `hooks` only when sending. A new start replaces a request still
// pending.
tb::OSErr CIDoFinderCopy(const tb::FSRef* target, const tb::FSRef* item, bool copy, int16_t step,
                         const CIFinderCopyHooks* hooks) {
    switch (step) {
        case kFinderStart:
            if (!target || !target->IsValid()) return tb::paramErr;
            sFinderCopy = FinderCopyRequest{true, *target, copy, {}};
            return tb::noErr;
        case kFinderAdd:
            if (!sFinderCopy.open || !item || !item->IsValid()) return tb::paramErr;
            sFinderCopy.items.emplace_back(*item, copy);
            return tb::noErr;
        case kFinderSend: {
            if (!sFinderCopy.open) return tb::paramErr;
            const tb::OSErr err = SendFinderCopy(hooks);
            // Cleared whatever the result, so another send needs a new start.
            sFinderCopy = {};
            return err;
        }
        default: sFinderCopy = {}; return tb::noErr;
    }
}

size_t CIFinderCopyCount() { return sFinderCopy.items.size(); }

void CIFinderCopyDropLast() {
    if (!sFinderCopy.items.empty()) sFinderCopy.items.pop_back();
}

// Resolves the entry to its real item and adds that to the open request. `resolved` is set only on
// success; a cancel and a failure both come back as false.
bool CIAddDataSpecToFinderCopy(CatalogWindowInfo* info, WindowRef window, const DataPtr& item, const tb::FSRef&,
                               bool copy, tb::FSRef* resolved) {
    tb::FSRef spec;
    uint8_t cancelAll = 0;
    if (!GetFSpec(info, window, item.volume, item.offset, spec, cancelAll)) return false;
    if (CIDoFinderCopy(nullptr, &spec, copy, kFinderAdd) != tb::noErr) return false;
    if (resolved) *resolved = spec;
    return true;
}

namespace {

// The copy request and the expansion begun are dropped.
void DiscardCopyOut(CatalogWindowInfo* info, const tb::FSRef& target, bool copy) {
    // Both halves are ended together, since every early exit of CopyEntriesOut may leave either
    // one begun.
    CIDoFinderCopy(nullptr, nullptr, copy, kFinderDiscard);
    ACIDoCopyFromArchive(info, target, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepEnd);
}

// The entries to copy out, each checked with the archive part first: real
// items are copied or moved, archived ones expanded into the folder after.
tb::OSErr CopyEntriesOut(CatalogWindowInfo* info, WindowRef window, const std::vector<DataPtr>& entries,
                         const tb::FSRef& target, bool copy) {
    ResolutionScope listings;
    if (tb::OSErr err = CIDoFinderCopy(&target, nullptr, copy, kFinderStart)) return err;
    if (tb::OSErr err = ACIDoCopyFromArchive(info, target, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepStart)) {
        DiscardCopyOut(info, target, copy);
        return err;
    }
    bool expanding = false;
    uint8_t cancelAll = 0;
    // This loop only collects. No real item is touched until every entry has been checked and
    // resolved, so leaving it early has nothing to undo.
    for (const DataPtr& entry : entries) {
        const FileDirInfo record = Read(info, entry);
        bool inArchive = false;
        DataPtr archive;
        if (!ACIArchiveCopyCheck(info, entry, record, false, inArchive, archive)) {
            DStandardAlert(kAlertStop, kAlertCannotCopyOut, nullptr, nullptr, nullptr, nullptr, kAlertDefault1,
                           nullptr);
            DiscardCopyOut(info, target, copy);
            // The alert has already told the user, so the caller gets no error to report again.
            return tb::noErr;
        }
        tb::FSRef spec;
        // An archived entry has no real item of its own; the archive that holds it is resolved
        // instead.
        const DataPtr real = inArchive ? archive : entry;
        if (GetFSpec(info, window, real.volume, real.offset, spec, cancelAll)) {
            tb::OSErr err = inArchive ? ACIDoCopyFromArchive(info, target, entry, archive, spec, kACIStepAddItem)
                                      : CIDoFinderCopy(nullptr, &spec, copy, kFinderAdd);
            if (err != tb::noErr) {
                DiscardCopyOut(info, target, copy);
                return err;
            }
            expanding = expanding || inArchive;
        } else if (cancelAll) {
            DiscardCopyOut(info, target, copy);
            return tb::userCanceledErr;
        }
    }
    // With only archived entries there is nothing to send, and the empty request is dropped.
    tb::OSErr err = CIFinderCopyCount() == 0 ? CIDoFinderCopy(nullptr, nullptr, copy, kFinderDiscard)
                                             : CIDoFinderCopy(nullptr, nullptr, copy, kFinderSend);
    // Expansion starts only after the real items went through; a failure or cancel there ends the
    // whole job.
    if (expanding && err == tb::noErr)
        err = ACIDoCopyFromArchive(info, target, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepWork);
    ACIDoCopyFromArchive(info, target, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepEnd);
    return err;
}

}  // namespace

tb::OSErr CICDoCopySelectionsToFSSpec(CatalogWindowInfo* info, WindowRef window, const tb::FSRef& target, bool copy) {
    if (!info) return tb::paramErr;
    std::vector<DataPtr> entries;
    // A selected file inside a selected folder is left out, as it already goes with the folder.
    for (const SelectionEntry* e = info->selectionHead; e; e = e->next)
        if (!SIsAncestorSelected(info, e->spec)) entries.push_back(e->spec);
    return CopyEntriesOut(info, window, entries, target, copy);
}

tb::OSErr CIRDoCopySelectionsToFSSpec(ReportWindowInfo* report, WindowRef, const tb::FSRef& target, bool copy) {
    if (!report || !report->sourceInfo) return tb::paramErr;
    CatalogWindowInfo* info = report->sourceInfo;
    std::vector<DataPtr> entries;
    for (int32_t i = RFirstSelection(report); i >= 0; i = RNextSelection(report, i))
        entries.push_back(RItems(report)[i].spec);
    // A row below another selected row's folder goes with that folder.
    std::vector<DataPtr> outermost;
    for (const DataPtr& entry : entries) {
        bool below = false;
        // The climb starts at the parent, so a row is never taken as its own container.
        DataPtr at{entry.volume, Read(info, entry).parent};
        for (uint32_t steps = kMaxFolderDepth + 1; !below && at.offset >= kRootOffset && steps > 0; --steps) {
            for (const DataPtr& other : entries)
                if (DataEqual(other, at)) below = true;
            // Tested after the comparison, so that a selected disk row also covers the rows on it.
            if (at.offset == kRootOffset) break;
            at.offset = Read(info, at).parent;
        }
        if (!below) outermost.push_back(entry);
    }
    return CopyEntriesOut(info, report->sourceWindow, outermost, target, copy);
}
