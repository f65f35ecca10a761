// The catalog window and core operations the searches call, each doing what
// the searches rely on until the operation it stands for is on hand: then
// the body here becomes a call of it. The list flags (kFDListed,
// kFDExpanded, kFDSelected), lineCount and the selection totals are kept
// exactly as the catalog window keeps them.
#include "Sources/Searching/searching_window.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Windows/windows.h"

static inline void ReadItem(CatalogWindowInfo* cInfo, const DataPtr& ref, FileDirInfo& record) {
    GetFileData(ref, record, cInfo->scratchRefNum);
}

static inline void WriteItem(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record) {
    PutFileData(ref, record, cInfo->scratchRefNum);
}

static inline bool ShowsHidden(const CatalogWindowInfo* cInfo) { return (cInfo->viewFlags & kViewShowHidden) != 0; }

// ---------------------------------------------------------------------------
// Selection

bool SWIsAncestorSelected(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    if (spec.offset == kRootOffset) return false;
    FileDirInfo record;
    ReadItem(cInfo, spec, record);
    for (uint32_t steps = VolumeRecordCount(spec.volume); steps > 0; --steps) {
        const DataPtr parent{spec.volume, record.parent};
        FileDirInfo parentRecord;
        ReadItem(cInfo, parent, parentRecord);
        if (parentRecord.flags & kFDSelected) return true;
        if (parent.offset == kRootOffset || parentRecord.depth >= record.depth) return false;
        record = parentRecord;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Lines and levels

bool SWIsLine(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record) {
    if ((record.flags & kFDHidden) && !ShowsHidden(cInfo)) return false;
    if (spec.offset == kRootOffset) return cInfo->levelStack == nullptr;
    return (record.flags & kFDListed) != 0;
}

// Calls `visit` for each child of a container along its chain, bounded by
// the volume's record count so a damaged chain cannot loop.
template <typename Visit>
static void ForEachChild(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Visit visit) {
    if (!(record.flags & kFDContainer) || record.firstChild == 0) return;
    DataPtr child{spec.volume, record.firstChild};
    for (uint32_t steps = VolumeRecordCount(spec.volume); child.offset != 0 && steps > 0; --steps) {
        FileDirInfo childRecord;
        ReadItem(cInfo, child, childRecord);
        const uint32_t next = childRecord.nextSibling;
        visit(child, childRecord);
        child.offset = next;
    }
}

static inline bool IsOpenContainer(const FileDirInfo& r) {
    return (r.flags & kFDContainer) && (r.flags & kFDExpanded);
}

void SWOpenHierarchy(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record) {
    SortDirectory(cInfo, spec, record);
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        StepLongOperation(kOSDontActivateProgressWindow);
        if ((childRecord.flags & kFDHidden) && !ShowsHidden(cInfo)) return;
        cInfo->lineCount += 1;
        childRecord.flags |= kFDListed;
        WriteItem(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) SWOpenHierarchy(cInfo, child, childRecord);
    });
}

void SWCloseHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec) {
    FileDirInfo record;
    ReadItem(cInfo, spec, record);
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        StepLongOperation(kOSDontActivateProgressWindow);
        if ((childRecord.flags & kFDListed) && cInfo->lineCount > 0) cInfo->lineCount -= 1;
        childRecord.flags &= uint16_t(~kFDListed);
        WriteItem(cInfo, child, childRecord);
        if (childRecord.flags & kFDSelected) RemoveSelectionFromList(cInfo, window, child, false, false);
        if (IsOpenContainer(childRecord)) SWCloseHierarchy(cInfo, window, child);
    });
}

// kFDListed from scratch below a container; the number of lines.
static uint32_t SetEntriesToVisible(CatalogWindowInfo* cInfo, const DataPtr& spec, bool hiddenAbove) {
    FileDirInfo record;
    ReadItem(cInfo, spec, record);
    if (record.descendantCount == 0) return 0;
    uint32_t lines = 0;
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        const bool hidden = hiddenAbove || (childRecord.flags & kFDHidden);
        const uint16_t before = childRecord.flags;
        if (!hidden || ShowsHidden(cInfo)) {
            childRecord.flags |= kFDListed;
            lines += 1;
        } else {
            childRecord.flags &= uint16_t(~kFDListed);
        }
        if (childRecord.flags != before) WriteItem(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) lines += SetEntriesToVisible(cInfo, child, hidden);
    });
    return lines;
}

static void SetEntriesToInvisible(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    FileDirInfo record;
    ReadItem(cInfo, spec, record);
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        childRecord.flags &= uint16_t(~(kFDListed | kFDSelected));
        WriteItem(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) SetEntriesToInvisible(cInfo, child);
    });
}

static uint32_t SetRootEntriesToVisible(CatalogWindowInfo* cInfo) {
    uint32_t lines = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        FileDirInfo root;
        ReadItem(cInfo, {v, kRootOffset}, root);
        if ((root.flags & kFDHidden) && !ShowsHidden(cInfo)) continue;
        lines += 1;
        if (root.flags & kFDExpanded) lines += SetEntriesToVisible(cInfo, {v, kRootOffset}, false);
    }
    return lines;
}

void SWRecountLines(CatalogWindowInfo* cInfo) {
    cInfo->lineCount = cInfo->levelStack ? SetEntriesToVisible(cInfo, cInfo->levelStack->spec, false)
                                         : SetRootEntriesToVisible(cInfo);
}

void SWGoUpInHierarchy(CatalogWindowInfo* cInfo, tb::Window* window) {
    HierarchyLevel* level = cInfo->levelStack;
    if (!level) return;
    ClearSelectionList(cInfo, window, false);
    SetEntriesToInvisible(cInfo, level->spec);
    cInfo->levelStack = level->outer;
    SortEntireList(cInfo);
    SWRecountLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    if (cInfo->volumeRemoved) cInfo->recountSelection = 1;
    FileDirInfo record;
    ReadItem(cInfo, level->spec, record);
    AddASelection(cInfo, window, level->spec, record, level->line - cInfo->pane1TopLine, false, 0, false);
    delete level;
}

// ---------------------------------------------------------------------------
// Scrolling and drawing

static bool ScrollPaneTo(CatalogWindowInfo* cInfo, tb::Window* window, LongScrollBar& bar, int32_t top,
                         int16_t pageLines, int32_t line, bool pane1) {
    const int32_t fullLines = std::max<int32_t>(1, pageLines - 1);
    if (line >= top && line < top + fullLines) return false;
    bar.value = line + 1;
    SetUpList(cInfo, window, pane1, !pane1);
    SWDrawWindow(cInfo, window);
    return true;
}

bool SWSetupOffscreenEntry1(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line) {
    return ScrollPaneTo(cInfo, window, cInfo->pane1ScrollBar, cInfo->pane1TopLine, cInfo->pane1PageLines, line,
                        true);
}

bool SWSetupOffscreenEntry2(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line) {
    if (cInfo->splitY == 0) return false;
    return ScrollPaneTo(cInfo, window, cInfo->pane2ScrollBar, cInfo->pane2TopLine, cInfo->pane2PageLines, line,
                        false);
}

void SWDoShowHiddenItems(CatalogWindowInfo* cInfo, tb::Window* window) {
    cInfo->viewFlags ^= kViewShowHidden;
    SWRecountLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    cInfo->recountSelection = 1;
    SWDrawWindow(cInfo, window);
}

// A record without a window (a search run from the command line) has no
// title to set and nothing to draw.
void SWSetUpWindowTitle(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (window) SetUpWindowTitle(cInfo, window);
}

void SWDrawWindow(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!window) return;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
}

// The selection-size placard comes with the status bar.
void SWDrawSelectionSize(CatalogWindowInfo*, tb::Window*) {}

// ---------------------------------------------------------------------------
// Core services

static uint32_t sBeeps = 0;

void SWDoBeep() { ++sBeeps; }
uint32_t SWBeepCount() { return sBeeps; }
