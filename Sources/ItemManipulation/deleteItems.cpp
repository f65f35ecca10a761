// Deletion: the catalog side (entries unlinked, their subtrees flagged and
// their slots freed, counts and sizes of the ancestors lowered, disks put on
// the undo stack) and the real side (the Trash through the desktop, or
// deletion at once through open folders, which never follows a link or
// enters another file system).
#include "Sources/ItemManipulation/deleteItems.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/copyItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Text.h"

// Deletes the selected entries of a catalog window or a search report from the catalog and, when
// asked, their real items too. DoDelete clears the answers of the last run, sets up the progress
// bar and hands over to the catalog or the report routine. For the Trash these first gather the
// real items into a request, which is sent after the entries have gone; deletion at once happens
// inside CDeleteItem, just before the entry is unlinked. Records are worked on as copies, so a
// change must be written before another routine reads that record. The flags below keep
// confirmations and failure notices from repeating within a run.
bool diVerifiedDeleteItems = false;
bool diVerifiedDeleteLocked = false;
// The answer to the question about locked items. It counts only while diVerifiedDeleteLocked is
// set, so DoDelete need not reset it: the next question overwrites it.
bool diShouldDeleteLocked = false;
bool diVerifiedDeleteInUse = false;
bool diVerifiedHopelesslyLocked = false;
bool diVerifiedDeleteFailed = false;

namespace {

constexpr int16_t kAlertArchivedToTrash = 39;
constexpr int16_t kAlertDeleteNow = 76;
constexpr int16_t kAlertLocked = 78;
constexpr int16_t kAlertNotDeleted = 79;
constexpr uint16_t kStepBar = kOSStepProgressBar | kOSActivateProgressWindow;
// Server volume and server object locked.
constexpr tb::OSErr kServerVolumeLocked = -5031, kServerObjectLocked = -5032;

// The caller gets a copy; changes to it reach the catalog only through Write.
FileDirInfo Read(CatalogWindowInfo* info, const DataPtr& ptr) {
    FileDirInfo record;
    GetFileData(ptr, record, info->scratchRefNum);
    return record;
}
void Write(CatalogWindowInfo* info, const DataPtr& ptr, const FileDirInfo& record) {
    PutFileData(ptr, record, info->scratchRefNum);
}

void Localized(const char* key, Str255 out) { UGetLocalizedPString(key, out); }

void AlertOnce(bool& shown, const char* actionKey, const char* reasonKey) {
    if (shown) return;
    // Set before the alert opens, so that a failure met while it is up cannot open it again.
    shown = true;
    Str255 action, reason;
    Localized(actionKey, action);
    Localized(reasonKey, reason);
    DStandardAlert(kAlertNote, kAlertNotDeleted, action, reason, nullptr, nullptr, kAlertDefault1, nullptr);
}

constexpr const char* kDeleteAction = "error message part be deleted from a master disk";

bool IsInsideArchive(CatalogWindowInfo* info, const DataPtr& entry, const FileDirInfo& record) {
    DataPtr archive = entry;
    return FindParentArchive(info, record, archive);
}

// Called here for whole disks; deleting any other entry does not set these.
void SetUndoState(uint16_t undoMode, CatalogWindowInfo* info, WindowRef window) {
    gUndoMode = undoMode;
    gUndoWinInfo = info;
    gUndoWindow = window;
}

// The entries in the selection's order, copied first: alerts and dialogs may
// run the event loop, and deleting a folder deselects what lies below it.
std::vector<DataPtr> SelectedEntries(CatalogWindowInfo* info) {
    std::vector<DataPtr> entries;
    entries.reserve(info->selectionEntries);
    // The entry locations are copied, not the list nodes, so the list may lose nodes while the
    // caller works through the result.
    for (const SelectionEntry* e = info->selectionHead; e; e = e->next) entries.push_back(e->spec);
    return entries;
}

}  // namespace

void AlertItemsStayed(const char* actionKey, const std::string& systemMessage) {
    // Deletion at once and the Trash share this flag, so only the first such failure of a run is
    // told, with its own system message.
    if (diVerifiedDeleteFailed) return;
    diVerifiedDeleteFailed = true;
    Str255 action, format, message, reason;
    Localized(actionKey, action);
    Localized("error message part system message", format);
    tb::UTF8ToPStr(systemMessage, message, sizeof(message));
    UReplaceParamText(format, message, nullptr, nullptr, nullptr, reason);
    DStandardAlert(kAlertNote, kAlertNotDeleted, action, reason, nullptr, nullptr, kAlertDefault1, nullptr);
}

// ---- Real deletion ----

namespace {

// Folders nest no deeper in a catalog; the walk stays bounded on the disk.
constexpr int kMaxRealDepth = kMaxFolderDepth;

// True means the item is gone, and false that it stays, which ends the walk through the folder it
// lies in. Locked items get a second try here; the other failures are told by alerts that appear
// once in a run.
bool JudgeDeletion(const tb::FSNodeAt& node, tb::OSErr err, const std::string& message) {
    switch (err) {
        case tb::noErr:
        case tb::fnfErr: return true;  // gone already
        case tb::fLckdErr: {
            // Asked at the first locked item; the answer then holds for the later ones. Button 1
            // deletes them, and the default is button 2, which leaves them.
            if (!diVerifiedDeleteLocked) {
                diVerifiedDeleteLocked = true;
                Str255 action, reason, what;
                Localized(kDeleteAction, action);
                Localized("error message part item is locked", reason);
                Localized("error message part delete the items", what);
                int16_t button = 0;
                DStandardAlert(kAlertNote, kAlertLocked, action, reason, what, nullptr, kAlertDefault2, &button);
                diShouldDeleteLocked = button == 1;
            }
            if (!diShouldDeleteLocked) return false;
            std::string failure;
            // The lock has to come off before the second try. Whichever of the two steps fails
            // leaves its message for the alert, and an item that fails again is not asked about a
            // second time.
            tb::OSErr retry = tb::FSClearLockedAt(node, &failure);
            if (retry == tb::noErr) retry = tb::FSDeleteObjectAt(node, &failure);
            if (retry == tb::noErr) return true;
            AlertItemsStayed(kDeleteAction, failure);
            return false;
        }
        case tb::fBsyErr:
            AlertOnce(diVerifiedDeleteInUse, kDeleteAction, "error message part the items are busy or in use");
            return false;
        case tb::vLckdErr:
        case tb::wPrErr:
        case kServerVolumeLocked:
        case kServerObjectLocked:
            AlertOnce(diVerifiedHopelesslyLocked, kDeleteAction,
                      "error message part the volume the items are on is locked");
            return false;
        default: AlertItemsStayed(kDeleteAction, message); return false;
    }
}

bool DeleteRealNode(const tb::FSNodeAt& node, int depth) {
    // Stepped before anything can return, so an item already gone or one that fails moves the bar
    // just like one that is deleted.
    StepLongOperation(kStepBar);
    tb::FSNodeAtInfo info;
    std::string message;
    tb::OSErr err = tb::FSGetNodeAtInfo(node, info);
    if (err == tb::fnfErr) return true;
    if (err != tb::noErr) return JudgeDeletion(node, err, message);
    if (info.isDirectory) {
        std::vector<tb::FSNodeAt> children;
        // A folder that cannot be opened (a mount point, one swapped for a
        // link) keeps what it holds; its own deletion then tells why.
        if (depth < kMaxRealDepth && tb::FSOpenFolderAt(node, children) == tb::noErr) {
            // One child that stays ends the loop, as the folder can no longer be emptied. The
            // children deleted before it stay deleted.
            for (const tb::FSNodeAt& child : children)
                if (!DeleteRealNode(child, depth + 1)) break;
        }
        err = tb::FSDeleteObjectAt(node, &message);  // what it holds has changed
    } else {
        err = tb::FSDeleteObjectAt(node, &message, &info);
    }
    return JudgeDeletion(node, err, message);
}

}  // namespace

bool DeleteRealItem(const tb::FSRef& spec) {
    tb::FSNodeAt node;
    if (tb::FSMakeNodeAt(spec, node) != tb::noErr) {
        // DeleteRealNode is not reached here, so the step it would have taken is made up for.
        StepLongOperation(kStepBar);
        return true;  // the item is gone
    }
    return DeleteRealNode(node, 0);
}

// ---- The catalog side ----

bool VerifyDeletingObjects(WindowInfoHeader* header) {
    // CDeleteItem asks through here for each entry, but the user sees one question in a run. The
    // flag is set before the answer is known, so a caller must stop at false: a later call in the
    // same run would answer true.
    if (diVerifiedDeleteItems) return true;
    CatalogWindowInfo* info = CatalogRecord(header);
    ReportWindowInfo* report = header && header->windowType == searchReportType ? ReportRecord(header) : nullptr;
    if (report) info = report->sourceInfo;
    if (!info) return false;
    diVerifiedDeleteItems = true;
    Str255 p0, p1, p2;
    int16_t button = 0;
    DataPtr one;
    if (report && report->selectedCount == 1 && RFirstSelection(report) >= 0)
        one = RItems(report)[RFirstSelection(report)].spec;
    else if (!report && info->selectedItems == 1 && info->selectionHead)
        one = info->selectionHead->spec;
    // Set when exactly one entry is selected, which the alert then names in quotation marks.
    // Otherwise the general plural wording is used.
    if (one.volume) {
        Localized("character string left double quote", p0);
        GetItemName(info, one, Read(info, one), p1);
        Localized("character string right double quote", p2);
        DStandardAlert(kAlertCaution, kAlertDeleteNow, p0, p1, p2, nullptr, kAlertDefault2, &button);
    } else {
        Localized("misc string plural items", p0);
        DStandardAlert(kAlertCaution, kAlertDeleteNow, p0, nullptr, nullptr, nullptr, kAlertDefault2, &button);
    }
    // The default is button 2, so deletion needs a deliberate choice of button 1.
    return button == 1;
}

void CRSetUpProgressBar(WindowInfoHeader* header, bool viaFinder, bool real) {
    // Only deletion at once has a bar with a total; the Trash and changes to the catalog alone go
    // without.
    if (viaFinder || !real || !header) return;
    int32_t total = 0;
    auto count = [&](CatalogWindowInfo* info, const DataPtr& entry) {
        const FileDirInfo record = Read(info, entry);
        // A plain folder with 40 entries below it adds 41, anything else adds 1. CDeleteItem uses
        // the same sum for entries it skips, so the two must change together or the bar will not
        // end at its total.
        total += 1 + int32_t(IsPlainFolderItem(record) ? record.descendantCount : 0);
    };
    if (CatalogWindowInfo* info = CatalogRecord(header)) {
        for (const SelectionEntry* e = info->selectionHead; e; e = e->next) count(info, e->spec);
    } else if (ReportWindowInfo* report = ReportRecord(header); report && header->windowType == searchReportType) {
        for (int32_t i = RFirstSelection(report); i >= 0; i = RNextSelection(report, i))
            count(report->sourceInfo, RItems(report)[i].spec);
    } else {
        return;
    }
    Str255 title, text;
    Localized("progress bar string delete title", title);
    Localized("progress bar string delete message", text);
    StartStatusBox(title, text, true, false, total, false);
}

namespace {

struct Counted {
    uint32_t files = 0;
    uint32_t archives = 0;
};

// Counted as the catalog's totals count: an archive is a file and an archive.
void CountEntry(const FileDirInfo& record, Counted& counted) {
    if (CountsAsFile(record)) counted.files += 1;
    if (IsArchiveRecord(record)) counted.archives += 1;
}

// Stops at zero: the counts are unsigned, and 3 less 5 would otherwise wrap to a huge number.
uint32_t LessBy(uint32_t count, uint32_t by) { return count >= by ? count - by : 0; }

// Flags everything below a deleted container, depth first, counting the
// files and archives that leave the catalog.
void CDeleteAdjustChildren(CatalogWindowInfo* info, WindowRef window, const DataPtr& container,
                           const FileDirInfo& record, Counted& counted, int depth) {
    // The depth limit bounds the recursion even if the folder links in the catalog run in a
    // circle.
    if (!(record.flags & kFDContainer) || depth > kMaxFolderDepth) return;
    DataPtr child{container.volume, record.firstChild};
    // Offset 0 ends the chain of children. The step count, the number of records on the disk, ends
    // a chain that loops back on itself.
    for (uint32_t steps = VolumeRecordCount(container.volume); child.offset != 0 && steps > 0; --steps) {
        StepLongOperation(0);
        FileDirInfo childRecord = Read(info, child);
        if ((childRecord.flags & kFDListed) && (childRecord.flags & kFDSelected)) {
            RemoveSelectionFromList(info, window, child, false, false);
            // Taking the entry out of the selection may have rewritten its record; an older copy
            // written back below would undo that.
            childRecord = Read(info, child);
        }
        CountEntry(childRecord, counted);
        CDeleteAdjustChildren(info, window, child, childRecord, counted, depth + 1);
        // Only flags change here: the links between the entries below stay as they were. The free
        // list takes just the top entry's slot, in CDeleteItem.
        childRecord.flags = uint16_t((childRecord.flags & ~(kFDSelected | kFDListed)) | kFDDeleted);
        Write(info, child, childRecord);
        child.offset = childRecord.nextSibling;
    }
}

// The parent has one child less, every ancestor the entry's subtree less in
// its count and the entry's bytes less in its size (the disk's free space
// stays as it was scanned); the disk and the catalog lose the files and
// archives counted.
void CDeleteAdjustParents(CatalogWindowInfo* info, const DataPtr& entry, const FileDirInfo& record,
                          const Counted& counted) {
    // A folder with 12 entries below it takes 13 off the descendant count of each ancestor, but
    // only one off its parent's count of children.
    const uint32_t removed = 1 + ((record.flags & kFDContainer) ? record.descendantCount : 0);
    DataPtr at{entry.volume, record.parent};
    bool first = true;
    // The walk goes up from the parent to the disk's root and ends there; the step limit ends it
    // if the parent links never reach the root.
    for (uint32_t steps = kMaxFolderDepth + 1; at.offset >= kRootOffset && steps > 0; --steps) {
        FileDirInfo ancestor = Read(info, at);
        // Only the first record visited, the direct parent, loses a child.
        if (first && ancestor.childCount > 0) ancestor.childCount -= 1;
        first = false;
        ancestor.descendantCount = ancestor.descendantCount >= removed ? ancestor.descendantCount - removed : 0;
        if (at.offset != kRootOffset) ancestor.size = ancestor.size >= record.size ? ancestor.size - record.size : 0;
        Write(info, at, ancestor);
        if (at.offset == kRootOffset) break;
        at.offset = ancestor.parent;
    }
    VolumeHandle volume = entry.volume;
    // The catalog record is packed: its counts are read and written by value.
    volume->fileCount = LessBy(volume->fileCount, counted.files);
    volume->archiveCount = LessBy(volume->archiveCount, counted.archives);
    info->totalFiles = LessBy(info->totalFiles, counted.files);
    info->totalArchives = LessBy(info->totalArchives, counted.archives);
}

}  // namespace

// False tells the caller to stop, because the user refused or cancelled; the entry is then still
// linked in its folder. The order below matters: unlink, flag what lies below, correct the
// ancestors, and only then turn the record into a free slot.
bool CDeleteItem(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, bool real,
                 bool viaFinder, bool verify) {
    StepLongOperation(0);
    const DataPtr entry{volume, offset};
    FileDirInfo record = Read(info, entry);
    if (record.flags & kFDFlagged) {
        record.flags &= uint16_t(~kFDFlagged);
        // Written at once, because the record is read afresh further down and the flag would
        // otherwise come back.
        Write(info, entry, record);
    }
    const bool now = real && !viaFinder;
    if (record.flags & kFDDeleted) {
        // Its real item went with an ancestor: the bar still ends at its total.
        if (now) {
            const int32_t steps = 1 + int32_t(IsPlainFolderItem(record) ? record.descendantCount : 0);
            // Moves the bar on by the whole share that CRSetUpProgressBar counted for this entry.
            StepLongOperationTo(statCurrentStep + steps, kStepBar);
        }
        return true;
    }
    if (now) {
        if (verify && !VerifyDeletingObjects(HeaderOf(info))) return false;
        tb::FSRef spec;
        uint8_t cancelAll = 0;
        // The cancel mark tells a stop of the whole run from an item that was merely not found;
        // only the stop leaves the entry in place.
        if (GetFSpec(info, window, volume, offset, spec, cancelAll)) DeleteRealItem(spec);
        else if (cancelAll) return false;
    }
    // Must come while the record still holds its place among its siblings, since the same link is
    // reused for the free list below.
    CIUnlinkItem(info, entry, record);
    Counted counted;
    CountEntry(record, counted);
    CDeleteAdjustChildren(info, window, entry, record, counted, 0);
    CDeleteAdjustParents(info, entry, record, counted);
    // Read again, since the steps above may have rewritten the stored record and the older copy
    // would undo their changes.
    record = Read(info, entry);
    record.flags |= kFDDeleted;
    // The sibling link now chains free slots. With 500 at the head of the list, freeing 900 makes
    // 900 point to 500 and puts 900 at the head.
    record.nextSibling = volume->freeSlotList;
    volume->freeSlotList = offset;
    Write(info, entry, record);
    return true;
}

namespace {

// What follows every deletion in a catalog: the Trash request sent (after
// the catalog changed) and what stayed told, the search report kept in step,
// the lines recounted, the window rebuilt and the catalog unsaved.
void FinishDeletion(CatalogWindowInfo* info, WindowRef window, bool trash) {
    if (trash) {
        DoDeleteSelection(nullptr, kFinderSend);
        std::string message;
        // Asked only after the request was sent, as the failures are those of the sending.
        if (FndrDeleteFailures(message) > 0) AlertItemsStayed("error message part put in the trash", message);
    }
    CDeleteUpdateSRW(info, window);
    RecountShownLines(info);
    info->rebuildPane1 = info->rebuildPane2 = info->recountSelection = 1;
    CMarkWindowContentAsDirty(info);
    // The window may be null, in which case the catalog still changes and is marked unsaved.
    if (window) CDrawWindow(window);
    USetFileSavedState(info, window, false);
}

// Collects the real items for the Trash; false when the user stopped.
bool CollectForTrash(CatalogWindowInfo* info, WindowRef window, const std::vector<DataPtr>& entries) {
    DoDeleteSelection(nullptr, kFinderStart);
    bool archivedTold = false;
    uint8_t cancelAll = 0;
    for (const DataPtr& entry : entries) {
        const FileDirInfo record = Read(info, entry);
        if (IsInsideArchive(info, entry, record)) {
            // The notice about archived items comes once in a collection; the items themselves are
            // passed over.
            if (!archivedTold)
                DStandardAlert(kAlertCaution, kAlertArchivedToTrash, nullptr, nullptr, nullptr, nullptr,
                               kAlertDefault1, nullptr);
            archivedTold = true;
            continue;
        }
        // A disk only leaves the catalog; an item below a selected folder goes with it.
        if (entry.offset == kRootOffset || SIsAncestorSelected(info, entry)) continue;
        tb::FSRef spec;
        if (!GetFSpec(info, window, entry.volume, entry.offset, spec, cancelAll)) {
            // An item that was not found is passed over, while a cancel drops the whole request,
            // so nothing gathered so far is sent.
            if (!cancelAll) continue;
            DoDeleteSelection(nullptr, kFinderDiscard);
            return false;
        }
        if (!IsFileInvisible(spec)) {
            DoDeleteSelection(&spec, kFinderAdd);
            continue;
        }
        // The first invisible item brings up the question. If the user goes on, it and the later
        // ones are left out of the request without another word.
        if (diVerifiedHasInvisibles) continue;
        diVerifiedHasInvisibles = true;
        Str255 action, reason;
        Localized("error message part put in the trash", action);
        Localized("error message part item is invisible", reason);
        if (!CheckContinueStatus(action, reason)) {
            DoDeleteSelection(nullptr, kFinderDiscard);
            return false;
        }
    }
    return true;
}

}  // namespace

void CDoDelete(CatalogWindowInfo* info, WindowRef window, uint16_t undoMode, bool viaFinder, bool real) {
    ReallocateBuffer();
    if (!info || !info->selectionHead || CheckForOutOfMem()) return;
    const bool trash = viaFinder && real;
    const std::vector<DataPtr> entries = SelectedEntries(info);
    // A stop during collecting returns before the catalog has been touched.
    if (trash && !CollectForTrash(info, window, entries)) return;

    for (const DataPtr& entry : entries) {
        // Deleting a folder or a disk deselects what lay below it.
        if (!FindSelection(info, entry)) continue;
        if (entry.offset == kRootOffset) {
            // A disk leaves the catalog as a whole and never reaches CDeleteItem, so its real
            // items stay even when real deletion was asked for.
            RemoveVolumeFromList(info, entry.volume);
            SetUndoState(undoMode, info, window);
            continue;
        }
        if (IsInsideArchive(info, entry, Read(info, entry))) continue;  // stays selected and catalogued
        const bool goOn = CDeleteItem(info, window, entry.volume, entry.offset, real, viaFinder, true);
        // Comes before the test for stopping, so the entry leaves the selection even when its
        // deletion was refused.
        RemoveSelectionFromList(info, window, entry, false, false);
        if (!goOn) break;
    }

    // Also runs after a stop, because the entries handled before it have already left the catalog.
    FinishDeletion(info, window, trash);
}

// ---- The search report ----

namespace {

// The search report, when it lists the catalog of `window`.
ReportWindowInfo* SearchReportOf(WindowRef window) {
    ReportWindowInfo* report = gSearchResultWindow ? ReportRecordOf(gSearchResultWindow) : nullptr;
    // A report made from another catalog window is not touched.
    return report && window && report->sourceWindow == window ? report : nullptr;
}

bool EntryOrDiskDeleted(CatalogWindowInfo* info, const DataPtr& entry) {
    if (Read(info, entry).flags & kFDDeleted) return true;
    // An entry on a removed disk may carry no mark of its own, so the disk's root record is looked
    // at too. For a root entry the first test has already done that.
    return entry.offset != kRootOffset && (Read(info, DataPtr{entry.volume, kRootOffset}).flags & kFDDeleted);
}

// Keeps the rows `keep` wants, in their order, in one pass; a row that goes
// marks its entry as left out of the report and leaves the selection totals.
// True when a row went.
template <typename Keep>
bool CompactReport(ReportWindowInfo* report, Keep keep) {
    ReportItem* rows = RItems(report);
    CatalogWindowInfo* info = report->sourceInfo;
    int32_t kept = 0;
    for (int32_t i = 0; i < report->itemCount; ++i) {
        if (keep(rows[i])) {
            // RDoDelete marks rows it has dealt with as 3; one that stays in the report after all
            // becomes an ordinary selected row again.
            if (rows[i].selected == 3) rows[i].selected = 1;
            // The write position never passes the read position, so no unread row is overwritten:
            // of A, B, C with B dropped, C moves from place 2 to place 1.
            rows[kept++] = rows[i];
            continue;
        }
        FileDirInfo record = Read(info, rows[i].spec);
        // This mark is what later lets CRUndoRemoveFromSRW put the row back.
        record.flags |= kFDRemovedFromReport;
        Write(info, rows[i].spec, record);
        if (rows[i].selected) {
            report->selectedCount -= 1;
            AddItemToSelectK(report, rows[i], false);
        }
    }
    if (kept == report->itemCount) return false;
    report->itemCount = kept;
    if (kept == 0) {
        // An empty report has no handle at all, and the other routines test for that. The totals
        // are set to zero outright instead of trusting the subtractions.
        tb::DisposeHandle(report->reportItems);
        report->reportItems = nullptr;
        report->selectedCount = report->selectedHidden = 0;
        report->selectedSize = 0;
    } else {
        tb::SetHandleSize(report->reportItems, size_t(kept) * sizeof(ReportItem));  // shrinking keeps the rows
    }
    return true;
}

}  // namespace

void CRDeleteRedrawSRW(WindowRef window) {
    if (SearchReportOf(window)) RDrawWindow(gSearchResultWindow);
}

void CDeleteUpdateSRW(CatalogWindowInfo* info, WindowRef window) {
    ReportWindowInfo* report = SearchReportOf(window);
    if (!report) return;
    // Goes by the stored deletion flags, so the catalog has to be changed before this call.
    CompactReport(report, [&](const ReportItem& row) { return !EntryOrDiskDeleted(info, row.spec); });
    RResizeWindow(report, gSearchResultWindow);
    CRDeleteRedrawSRW(window);
}

void RDeleteItem(ReportWindowInfo* report, const DataPtr& spec) {
    if (!report || !report->reportItems) return;
    bool found = false;
    CompactReport(report, [&](const ReportItem& row) {
        // Once the row has been found all later ones are kept, so one call takes out one row at
        // most.
        if (found || !DataEqual(row.spec, spec)) return true;
        found = true;
        return false;
    });
}

bool CRUndoRemoveFromSRW(WindowRef window, const DataPtr& spec, FileDirInfo& record) {
    ReportWindowInfo* report = SearchReportOf(window);
    if (!report || !(record.flags & kFDRemovedFromReport)) return false;
    // Clears the mark in the caller's record only; writing it to the catalog is left to the
    // caller.
    record.flags &= uint16_t(~kFDRemovedFromReport);
    const ReportItem restored{spec, 0};
    // The row goes before the first one that sorts after it, else to the end. With A, C, D listed,
    // B goes to place 1; rows that compare equal stay ahead of it.
    int32_t at = report->itemCount;
    for (int32_t i = 0; i < report->itemCount; ++i) {
        const ReportItem row = RItems(report)[i];
        if (RDataComp(report, row, restored, Read(report->sourceInfo, row.spec), record, report->reportSortKey,
                      report->reportSortReverse) > 0) {
            at = i;
            break;
        }
    }
    const size_t bytes = size_t(report->itemCount + 1) * sizeof(ReportItem);
    if (!report->reportItems) {
        report->reportItems = tb::NewHandleClear(bytes);
        if (!report->reportItems) return false;
    } else if (tb::SetHandleSize(report->reportItems, bytes) != tb::noErr) {
        return false;
    }
    // Fetched after the resizing, which may have moved the rows.
    ReportItem* rows = RItems(report);
    std::memmove(rows + at + 1, rows + at, size_t(report->itemCount - at) * sizeof(ReportItem));
    rows[at] = restored;
    report->itemCount += 1;
    RResizeWindow(report, gSearchResultWindow);
    return true;
}

namespace {

// The Trash request over the selected rows, in row order; false when the
// user stopped.
bool CollectReportForTrash(ReportWindowInfo* report, uint16_t undoMode) {
    CatalogWindowInfo* info = report->sourceInfo;
    DoDeleteSelection(nullptr, kFinderStart);
    bool archivedTold = false;
    uint8_t cancelAll = 0;
    for (int32_t i = RFirstSelection(report); i >= 0; i = RNextSelection(report, i)) {
        const DataPtr entry = RItems(report)[i].spec;
        if (IsInsideArchive(info, entry, Read(info, entry))) {
            if (!archivedTold)
                DStandardAlert(kAlertCaution, kAlertArchivedToTrash, nullptr, nullptr, nullptr, nullptr,
                               kAlertDefault1, nullptr);
            archivedTold = true;
            continue;
        }
        if (entry.offset == kRootOffset) {
            SetUndoState(undoMode, info, report->sourceWindow);
            continue;
        }
        tb::FSRef spec;
        if (GetFSpec(info, report->sourceWindow, entry.volume, entry.offset, spec, cancelAll)) {
            DoDeleteSelection(&spec, kFinderAdd);
        } else if (cancelAll) {
            // As in the catalog's own collection, a cancel throws away what was gathered.
            DoDeleteSelection(nullptr, kFinderDiscard);
            return false;
        }
    }
    return true;
}

}  // namespace

void RDoDelete(WindowInfoHeader* header, uint16_t undoMode, bool viaFinder, bool real) {
    ReallocateBuffer();
    ReportWindowInfo* report = ReportRecord(header);
    if (!report || report->selectedCount == 0 || !report->sourceInfo) return;
    CatalogWindowInfo* info = report->sourceInfo;
    WindowRef window = report->sourceWindow;
    const bool trash = viaFinder && real;
    if (trash && !CollectReportForTrash(report, undoMode)) return;
    // Asked here, of the report's own selection, before its rows leave the catalog's.
    if (real && !viaFinder && !VerifyDeletingObjects(header)) return;

    // Outermost entries first, in row order among the same depth: an entry
    // below one already deleted is marked dealt with (selected 3) and never
    // deleted twice. One pass, however many rows.
    struct Pick {
        // An index into the report's rows, which must hold until the loop below ends; deleted rows
        // are taken out afterwards, through FinishDeletion.
        int32_t row;
        uint16_t depth;
    };
    std::vector<Pick> picks;
    for (int32_t i = RFirstSelection(report); i >= 0; i = RNextSelection(report, i)) {
        const DataPtr entry = RItems(report)[i].spec;
        const FileDirInfo record = Read(info, entry);
        if (!IsInsideArchive(info, entry, record)) picks.push_back({i, record.depth});
    }
    // A folder at depth 2 comes before a selected file inside it at depth 3. Deleting the folder
    // flags the file, so the loop finds it already deleted and only marks its row.
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.depth < b.depth; });
    for (const Pick& pick : picks) {
        ReportItem& row = RItems(report)[pick.row];
        if (EntryOrDiskDeleted(info, row.spec)) {
            row.selected = 3;
            continue;
        }
        if (row.spec.offset == kRootOffset) {
            RemoveVolumeFromList(info, row.spec.volume);
            SetUndoState(undoMode, info, window);
            row.selected = 3;
            continue;
        }
        // A copy, so that the deletion does not depend on a reference into the report's rows while
        // alerts may be up.
        const DataPtr entry = row.spec;
        RemoveSelectionFromList(info, window, entry, false, false);
        // A stop leaves this row and the ones after it selected, as they were not marked as dealt
        // with.
        if (!CDeleteItem(info, window, entry.volume, entry.offset, real, viaFinder, true)) break;
        // The row is looked up again because the handle's memory may have moved during the
        // deletion.
        RItems(report)[pick.row].selected = 3;
    }
    FinishDeletion(info, window, trash);
}

void DoDelete(WindowInfoHeader* info, WindowRef window, uint16_t undoMode, bool viaFinder, bool real) {
    if (!info) return;
    ResolutionScope listings;
    ClearUndoStack();
    // Closed first, since the entry it shows may be among those about to go.
    if (giParentInfo == info) GICloseWindow();
    // The answers count for one run. Left set, they would let the next deletion go ahead without
    // confirmation and keep its failures quiet.
    diVerifiedDeleteItems = diVerifiedDeleteLocked = diVerifiedDeleteInUse = false;
    diVerifiedHopelesslyLocked = diVerifiedHasInvisibles = diVerifiedDeleteFailed = false;
    // Must come before the deletion, while the selection still lists the entries to be counted.
    CRSetUpProgressBar(info, viaFinder, real);
    switch (info->windowType) {
        case catalogType: CDoDelete(CatalogRecord(info), window, undoMode, viaFinder, real); break;
        case searchReportType: RDoDelete(info, undoMode, viaFinder, real); break;
        case labelReportType: break;   // LRRemoveSelectionsFromList(info, window), with the label list.
        default: break;
    }
    // Reached after a refusal or a cancel as well, since the routines above return here, so the
    // progress state does not outlast the run.
    ResetLongOperation();
}
