// Keyboard opening and closing of folders, and Show/Hide.
#include "Sources/MoreInterface/utilization_hierarchy.h"

#include <unordered_map>

#include "Sources/Drawing/display_scroll.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Searching/searching_window.h"

namespace {

// Changes the open and hidden flags of items in a catalog window, then brings line counts,
// selection lines and drawing back into step. The four arrow commands share one walk over the
// selection: it fetches a copy of each record, changes and stores it, and notes how many lines the
// window gained or lost. Hiding and showing store new flags and have the lines recounted instead.
// Because records are copies, a change counts only once it is written back, and the rebuild fields
// must be set before the panes are drawn.
bool IsContainer(const FileDirInfo& r) { return (r.flags & kFDContainer) != 0; }

void WriteItem(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record) {
    PutFileData(spec, record, cInfo->scratchRefNum);
}

// The lines gained or lost below each changed entry are applied in one pass
// at the end: each entry moves by the sum of the changes above it.
void ShiftSelectionLines(CatalogWindowInfo* cInfo, const std::unordered_map<SelectionEntry*, int64_t>& change) {
    int64_t shift = 0;
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
        // An entry moves before its own change is added, because a container keeps its line and
        // only those below it move. Entries at 3, 10 and 20, with changes of +4 and +2 at the
        // first two, end at 3, 14 and 26.
        e->line = int32_t(e->line + shift);
        if (auto it = change.find(e); it != change.end()) shift += it->second;
    }
}

void DrawDirty(CatalogWindowInfo* cInfo, WindowRef window) {
    CMarkWindowContentAsDirty(cInfo);
    if (window) CDrawWindow(window);
}

// The flag is stored before SWOpenHierarchy runs, so a read of the stored item during the call
// finds it open. The second write leaves the stored item equal to the caller's copy.
void OpenOne(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record) {
    record.flags |= kFDExpanded;
    WriteItem(cInfo, spec, record);
    SWOpenHierarchy(cInfo, spec, record);
    WriteItem(cInfo, spec, record);
}

// Opens (from the last entry to the first, so that lines still to be visited
// do not move) or closes the selected containers.
void OpenCloseSelection(CatalogWindowInfo* cInfo, WindowRef window, bool open, bool recursive) {
    std::unordered_map<SelectionEntry*, int64_t> change;
    for (SelectionEntry* e = cInfo->selectionTail; e;) {
        SelectionEntry* prev = e->prev;  // closing deselects only entries below e
        StepLongOperation(kOSDontActivateProgressWindow);
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        const bool expanded = (record.flags & kFDExpanded) != 0;
        // A recursive command also takes containers already in the asked state, since folders
        // deeper down may not be.
        if (IsContainer(record) && (recursive || expanded != open)) {
            const int64_t before = cInfo->lineCount;
            if (open) {
                if (!expanded) OpenOne(cInfo, e->spec, record);
                if (recursive) RecursiveDirectoryOpenClose(cInfo, e->spec, record, true);
            } else {
                if (expanded) SWCloseHierarchy(cInfo, window, e->spec);
                // The copy fetched above predates the close, so it is read again; storing the old
                // one could put back outdated fields.
                GetFileData(e->spec, record, cInfo->scratchRefNum);
                if (recursive) RecursiveDirectoryOpenClose(cInfo, e->spec, record, false);
                record.flags &= uint16_t(~kFDExpanded);
                WriteItem(cInfo, e->spec, record);
            }
            // A recursive command is noted even with a difference of 0, so that it still reaches
            // the redraw below.
            if (cInfo->lineCount != before || recursive) change[e] = int64_t(cInfo->lineCount) - before;
        }
        e = prev;
    }
    ResetLongOperation();
    if (change.empty()) return;
    ShiftSelectionLines(cInfo, change);
    // The lines changed: the scroll ranges and the rows are made afresh.
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
    if (!open) SWDrawSelectionSize(cInfo, window);
    RedrawPanes(cInfo, window);
}

}  // namespace

// Only the volume is taken from `spec`; the children are found through the record passed in, which
// must therefore be current. The chain of siblings ends at offset 0.
void RecursiveDirectoryOpenClose(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& container,
                                 bool open) {
    if (!IsContainer(container)) return;
    const bool showsHidden = (cInfo->viewFlags & kViewShowHidden) != 0;
    for (uint32_t offset = container.firstChild; offset != 0;) {
        StepLongOperation(kOSDontActivateProgressWindow);
        const DataPtr child{spec.volume, offset};
        FileDirInfo record;
        GetFileData(child, record, cInfo->scratchRefNum);
        // Moving on before the tests lets each `continue` below go straight to the next sibling.
        offset = record.nextSibling;
        // Skipping a hidden folder leaves everything inside it untouched too.
        if ((record.flags & kFDHidden) && !showsHidden) continue;
        if (!IsContainer(record) || ((record.flags & kFDExpanded) != 0) == open) continue;
        if (open) {
            OpenOne(cInfo, child, record);
        } else {
            // Clearing the flag is enough here: SWCloseHierarchy is called once, for the selected
            // container, and not for the folders below it.
            record.flags &= uint16_t(~kFDExpanded);
            WriteItem(cInfo, child, record);
        }
        RecursiveDirectoryOpenClose(cInfo, child, record, open);
    }
}

void RedrawPanes(CatalogWindowInfo* cInfo, WindowRef window) {
    const SelectionEntry* first = cInfo->selectionHead;
    if (!first) return;
    // A false result falls back to drawing the whole window.
    if (!SetupOffscreenEntry1(cInfo, window, first->spec, first->line, 2)) DrawDirty(cInfo, window);
    if (cInfo->splitY != 0 && !SetupOffscreenEntry2(cInfo, window, first->spec, first->line, 2))
        DrawDirty(cInfo, window);
}

void UpdatePanes(CatalogWindowInfo* cInfo, WindowRef window) {
    if (cInfo->selectionHead) RedrawPanes(cInfo, window);
    else DrawDirty(cInfo, window);
}

void DoCmdRightArrow(CatalogWindowInfo* cInfo, WindowRef window) { OpenCloseSelection(cInfo, window, true, false); }
void DoCmdLeftArrow(CatalogWindowInfo* cInfo, WindowRef window) { OpenCloseSelection(cInfo, window, false, false); }
void DoOptionCmdRightArrow(CatalogWindowInfo* cInfo, WindowRef window) {
    OpenCloseSelection(cInfo, window, true, true);
}
void DoOptionCmdLeftArrow(CatalogWindowInfo* cInfo, WindowRef window) {
    OpenCloseSelection(cInfo, window, false, true);
}

// Hiding also takes away kFDListed, while showing clears only the hidden bit and leaves the
// listing to the recount in DoShowHide.
void DoShowHideItem(CatalogWindowInfo* cInfo, const DataPtr& spec, bool hide) {
    FileDirInfo record;
    GetFileData(spec, record, cInfo->scratchRefNum);
    if (spec.offset == kRootOffset) return;
    if (hide) {
        record.flags = uint16_t((record.flags & ~kFDListed) | kFDHidden);
        cInfo->selectedHidden += 1;
    } else {
        record.flags &= uint16_t(~kFDHidden);
    }
    // This marks the ancestors in storage but the item itself only in `record`, so the write has
    // to follow.
    UpdateCustomBits(cInfo, spec, record);
    WriteItem(cInfo, spec, record);
}

void DoShowHide(CatalogWindowInfo* cInfo, WindowRef window, bool hide) {
    if (!cInfo) return;
    cInfo->selectedHidden = 0;
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
        StepLongOperation(kOSDontActivateProgressWindow);
        DoShowHideItem(cInfo, e->spec, hide);
    }
    ResetLongOperation();
    SWRecountLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
    // Items just hidden lose their lines unless hidden items are listed, so they can't stay
    // selected.
    if (hide && !(cInfo->viewFlags & kViewShowHidden)) ClearSelectionList(cInfo, window, false);
    SWDrawWindow(cInfo, window);
    USetFileSavedState(cInfo, window, false);
}

void DoShowHiddenItems(CatalogWindowInfo* cInfo, WindowRef window) {
    if (!cInfo) return;
    if (cInfo->viewFlags & kViewShowHidden) {
        // Selected items may be hidden ones about to lose their lines, so the selection goes
        // before the listing is switched off.
        ClearSelectionList(cInfo, window, false);
        cInfo->viewFlags &= ~kViewShowHidden;
    } else {
        cInfo->viewFlags |= kViewShowHidden;
    }
    SWRecountLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
    UpdatePanes(cInfo, window);
    DrawDirty(cInfo, window);
}
