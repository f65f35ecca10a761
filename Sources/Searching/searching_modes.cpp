// The search modes: find first, find again and find all over each scope,
// revealing hits by opening the folders above them and selecting them in the
// catalog window, or collecting them for the search report; and the location
// of mounted disks in a catalog. Calls the walk, the window operations and
// the standard alert.
#include <algorithm>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Scanning/updater.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

static inline void ReadItem(CatalogWindowInfo* cInfo, const DataPtr& ref, FileDirInfo& record) {
    GetFileData(ref, record, cInfo->scratchRefNum);
}

static inline bool IsNone(const DataPtr& ref) { return !ref.volume || ref.offset == 0; }

// ---------------------------------------------------------------------------
// The progress of a search

namespace {
// One run of a search: the filter resolved right before it (so that today
// is the day of this run), the count of visited items started, and the
// progress window armed unless the command around it did; only an owner ends it.
class SearchProgress {
public:
    SearchProgress(CatalogWindowInfo* cInfo, ParmHandle filter, bool allDisks) : owner_(!statBoxInUse) {
        ResolveFilter(filter);
        StartSearchCount();
        if (!owner_) return;
        Str255 title, empty = {};
        UGetLocalizedPString("progress bar string search title", title);
        StartStatusBox(title, empty, true, true, int32_t(std::min<uint32_t>(CountItemsToSearch(cInfo, allDisks),
                                                                              INT32_MAX)),
                       true);
    }
    ~SearchProgress() { End(); }
    void End() {
        if (owner_) ResetLongOperation();
        owner_ = false;
    }

private:
    bool owner_;
};
}  // namespace

// ---------------------------------------------------------------------------
// Revealing items

int32_t FindScrollLocation(CatalogWindowInfo* cInfo, const DataPtr& item) {
    DataPtr ref;
    FileDirInfo record;
    int32_t line = 0;
    for (bool more = GetFirstEntry(cInfo, ref, record); more; more = GetNextEntry(cInfo, ref, true, ref, record)) {
        if (DataEqual(ref, item)) return line;
        ++line;
    }
    return line;
}

static void ShowHiddenWhenNeeded(CatalogWindowInfo* cInfo, tb::Window* window, const FileDirInfo& record) {
    if ((record.flags & kFDHidden) && !(cInfo->viewFlags & kViewShowHidden)) SWDoShowHiddenItems(cInfo, window);
}

void OpenParentHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& item) {
    FileDirInfo record;
    ReadItem(cInfo, item, record);
    ShowHiddenWhenNeeded(cInfo, window, record);
    DataPtr at = item;
    // Each step climbs one level, so the disk's depth bounds the climb.
    for (uint32_t steps = uint32_t(record.depth) + 1; steps > 0; --steps) {
        if (at.offset == kRootOffset || IsVolumeRootItem(record)) return;
        const DataPtr parent{at.volume, record.parent};
        FileDirInfo parentRecord;
        ReadItem(cInfo, parent, parentRecord);
        ShowHiddenWhenNeeded(cInfo, window, parentRecord);
        if (!(parentRecord.flags & kFDExpanded)) {
            parentRecord.flags |= kFDExpanded;
            PutFileData(parent, parentRecord, cInfo->scratchRefNum);
            if (SWIsLine(cInfo, parent, parentRecord)) SWOpenHierarchy(cInfo, parent, parentRecord);
            SortDirectory(cInfo, parent, parentRecord);
            PutFileData(parent, parentRecord, cInfo->scratchRefNum);
        }
        if (parentRecord.depth >= record.depth) return;  // a parent link that does not climb
        at = parent;
        record = parentRecord;
    }
}

void CloseParentHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& item) {
    const uint32_t top = cInfo->levelStack ? cInfo->levelStack->depth + 1 : 0;
    FileDirInfo record;
    ReadItem(cInfo, item, record);
    if (record.depth <= top || item.offset == kRootOffset) return;
    // The folders between the item and the list's top lines, nearest first.
    std::vector<DataPtr> folders;
    DataPtr at = item;
    while (record.depth > top && at.offset != kRootOffset) {
        const DataPtr parent{at.volume, record.parent};
        FileDirInfo parentRecord;
        ReadItem(cInfo, parent, parentRecord);
        if (parentRecord.depth >= record.depth) break;
        folders.push_back(parent);
        at = parent;
        record = parentRecord;
    }
    // From the top line down: the outermost folder is collapsed as a whole,
    // the ones inside it only lose their open flag.
    for (size_t k = folders.size(); k-- > 0;) {
        if (k + 1 == folders.size()) SWCloseHierarchy(cInfo, window, folders[k]);
        FileDirInfo folder;
        ReadItem(cInfo, folders[k], folder);
        folder.flags &= uint16_t(~kFDExpanded);
        PutFileData(folders[k], folder, cInfo->scratchRefNum);
    }
}

void AddAllSelections(CatalogWindowInfo* cInfo, tb::Window* window, bool redrawEach) {
    DataPtr ref;
    FileDirInfo record;
    int32_t line = 0;
    for (bool more = GetFirstEntry(cInfo, ref, record); more; more = GetNextEntry(cInfo, ref, true, ref, record)) {
        if (record.flags & kFDFlagged) {
            record.flags &= uint16_t(~kFDFlagged);
            PutFileData(ref, record, cInfo->scratchRefNum);
            // The selection was cleared before: each hit is added to it.
            AddASelection(cInfo, window, ref, record, line - cInfo->pane1TopLine, true, 0, redrawEach);
        }
        ++line;
    }
}

static void GoUpToAllDisks(CatalogWindowInfo* cInfo, tb::Window* window) {
    while (cInfo->levelStack) SWGoUpInHierarchy(cInfo, window);
}

// Scrolls each pane to the line, redrawing a pane that did not scroll when asked.
static void ScrollPanesTo(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line, bool redrawUnscrolled) {
    if (!SWSetupOffscreenEntry1(cInfo, window, line) && redrawUnscrolled) SWDrawWindow(cInfo, window);
    if (!SWSetupOffscreenEntry2(cInfo, window, line) && redrawUnscrolled) SWDrawWindow(cInfo, window);
}

// Reveals one hit and selects it alone. `previous` (none for find first)
// names the item whose folders were opened for the last hit: they close first.
static void ShowHit(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& hit, const DataPtr& previous,
                    bool allDisks) {
    if (allDisks) GoUpToAllDisks(cInfo, window);
    ClearSelectionList(cInfo, window, true);
    SWSetUpWindowTitle(cInfo, window);
    FileDirInfo record;
    ReadItem(cInfo, hit, record);
    bool wasLine = SWIsLine(cInfo, hit, record);
    if (!IsNone(previous)) {
        CloseParentHierarchy(cInfo, window, previous);
        FileDirInfo previousRecord;
        ReadItem(cInfo, previous, previousRecord);
        wasLine = wasLine && SWIsLine(cInfo, previous, previousRecord);
        if (!wasLine) cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    }
    OpenParentHierarchy(cInfo, window, hit);
    const int32_t line = FindScrollLocation(cInfo, hit);
    SetUpList(cInfo, window, true, true);
    ScrollPanesTo(cInfo, window, line, !wasLine);
    ReadItem(cInfo, hit, record);
    AddASelection(cInfo, window, hit, record, line - cInfo->pane1TopLine, false, 0, true);
}

// The search of find first and find again over all disks or the current folder.
static DataPtr SearchFolderScope(CatalogWindowInfo* cInfo, const DataPtr& start, ParmHandle filter,
                                 bool allDisks) {
    if (allDisks || !cInfo->levelStack) return DoSearchAllVolumes(cInfo, start, filter);
    return DoSearchDirectory(cInfo, cInfo->levelStack->spec, start, filter);
}

// What every find-first search does with its hit.
static bool FinishFindFirst(CatalogWindowInfo* cInfo, tb::Window* window, SearchProgress& progress,
                            const DataPtr& hit, const DataPtr& previous, bool allDisks) {
    if (longOperationAborted) return false;
    progress.End();
    if (IsNone(hit)) {
        SWDoBeep();
        return false;
    }
    ShowHit(cInfo, window, hit, previous, allDisks);
    return true;
}

bool DoFindFirst(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks) {
    SearchProgress progress(cInfo, filter, allDisks);
    const DataPtr hit = SearchFolderScope(cInfo, {}, filter, allDisks);
    return FinishFindFirst(cInfo, window, progress, hit, {}, allDisks);
}

bool DoFindFirstInSelectionsOnly(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks) {
    SearchProgress progress(cInfo, filter, allDisks);
    const SelectionEntry* entry = DoSearchSelectionsOnly(cInfo, cInfo->selectionHead, filter);
    return FinishFindFirst(cInfo, window, progress, entry ? entry->spec : DataPtr{}, {}, allDisks);
}

bool DoFindFirstWithinSelections(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks) {
    SearchProgress progress(cInfo, filter, allDisks);
    SelectionEntry* found = nullptr;
    const DataPtr hit = DoSearchWithinSelections(cInfo, cInfo->selectionHead, {}, found, filter);
    return FinishFindFirst(cInfo, window, progress, hit, {}, allDisks);
}

bool FindAgain(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks) {
    SearchProgress progress(cInfo, filter, allDisks);
    const DataPtr start = cInfo->selectionHead ? cInfo->selectionHead->spec : DataPtr{};
    const DataPtr hit = SearchFolderScope(cInfo, start, filter, allDisks);
    return FinishFindFirst(cInfo, window, progress, hit, start, allDisks);
}

// ---------------------------------------------------------------------------
// Find all

// After the walk: tags the hits, opens the folders above them and selects
// them. Opening sorts folders, which would reorder siblings under a walk
// still running, so the walk collects first and nothing is changed during it.
static void SelectHits(CatalogWindowInfo* cInfo, tb::Window* window, const std::vector<DataPtr>& hits, bool allDisks,
                       bool selectionScope) {
    for (const DataPtr& hit : hits) {
        FileDirInfo record;
        ReadItem(cInfo, hit, record);
        record.flags |= kFDFlagged;
        PutFileData(hit, record, cInfo->scratchRefNum);
        OpenParentHierarchy(cInfo, window, hit);
    }
    if (allDisks) GoUpToAllDisks(cInfo, window);
    ClearSelectionList(cInfo, window, selectionScope);
    SWSetUpWindowTitle(cInfo, window);
    AddAllSelections(cInfo, window, selectionScope);
    // A hit that did not become a line keeps no tag for a later search to find.
    for (const DataPtr& hit : hits) {
        FileDirInfo record;
        ReadItem(cInfo, hit, record);
        if (record.flags & kFDFlagged) {
            record.flags &= uint16_t(~kFDFlagged);
            PutFileData(hit, record, cInfo->scratchRefNum);
        }
    }
    if (!selectionScope) cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    SetUpList(cInfo, window, true, true);
    if (cInfo->selectionHead) ScrollPanesTo(cInfo, window, cInfo->selectionHead->line, true);
}

// Ends a find all: alert 22 when nothing was found, the report's list trimmed
// to its entries, or the hits selected.
static bool FinishFindAll(CatalogWindowInfo* cInfo, tb::Window* window, SearchProgress& progress,
                          const std::vector<DataPtr>& hits, bool found, bool allDisks, bool list,
                          bool selectionScope) {
    if (longOperationAborted) return false;
    if (!found) {
        progress.End();
        ResetLongOperation();
        DStandardAlert(kAlertCaution, 22, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
        return false;
    }
    progress.End();
    if (list) {
        tb::SetHandleSize(searchResultHandle, searchResultCount * sizeof(ReportItem));
        return true;
    }
    SelectHits(cInfo, window, hits, allDisks, selectionScope);
    return true;
}

static void TakeHit(CatalogWindowInfo* cInfo, const DataPtr& hit, bool list, std::vector<DataPtr>& hits) {
    if (list) AddItemToSearchReport(cInfo, hit);
    else hits.push_back(hit);
}

bool FindAll(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks, bool list) {
    SearchProgress progress(cInfo, filter, allDisks);
    std::vector<DataPtr> hits;
    bool found = false;
    DataPtr start;
    for (;;) {
        const DataPtr hit = SearchFolderScope(cInfo, start, filter, allDisks);
        if (longOperationAborted) return false;
        if (IsNone(hit)) break;
        TakeHit(cInfo, hit, list, hits);
        found = true;
        start = hit;
    }
    return FinishFindAll(cInfo, window, progress, hits, found, allDisks, list, false);
}

bool DoFindAllInSelectionsOnly(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks,
                               bool list) {
    SearchProgress progress(cInfo, filter, allDisks);
    std::vector<DataPtr> hits;
    bool found = false;
    for (SelectionEntry* from = cInfo->selectionHead; from;) {
        SelectionEntry* entry = DoSearchSelectionsOnly(cInfo, from, filter);
        if (!entry) break;
        TakeHit(cInfo, entry->spec, list, hits);
        found = true;
        if (longOperationAborted) return false;
        from = entry->next;
    }
    return FinishFindAll(cInfo, window, progress, hits, found, allDisks, list, true);
}

bool DoFindAllWithinSelections(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks,
                               bool list) {
    SearchProgress progress(cInfo, filter, allDisks);
    std::vector<DataPtr> hits;
    bool found = false;
    SelectionEntry* entry = cInfo->selectionHead;
    DataPtr start;
    while (entry) {
        SelectionEntry* in = nullptr;
        const DataPtr hit = DoSearchWithinSelections(cInfo, entry, start, in, filter);
        if (longOperationAborted) return false;
        if (IsNone(hit)) break;
        TakeHit(cInfo, hit, list, hits);
        found = true;
        entry = in;
        start = hit;
    }
    return FinishFindAll(cInfo, window, progress, hits, found, allDisks, list, true);
}

// ---------------------------------------------------------------------------
// Locating catalogued disks

void AddDiskToParmList(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, ParmHandle& list) {
    tb::FSVolumeInfo info;
    if (tb::FSGetVolumeInfo(vRefNum, info) != tb::noErr) return;
    Str255 name;
    tb::UTF8ToPStr(info.name, name, sizeof name);
    VolumeHandle matched = nullptr;
    bool confirmed = false, userStop = false;
    if (!CheckForMatchingVolume(winInfo, vRefNum, info, name, matched, false, confirmed, userStop) || !matched)
        return;
    ReallocateBuffer();
    ParmHandle parm = NewSearchParm();
    ReallocateBuffer();
    if (!parm) return;
    SearchParm& p = Parm(parm);
    p.criterion = kCritSerial;
    p.op = kNumEqual;
    Str255 serial;
    UNumToString(int64_t(matched->serial), serial);
    tb::PStrCopy(p.text, serial, sizeof p.text);
    p.connector = list ? kConnectOr : kConnectNone;
    p.next = list;
    if (list) Parm(list).previous = parm;
    list = parm;
}

void LocateAVolume(CatalogWindowInfo* winInfo, tb::Window* window, ParmHandle list) {
    ResolveFilter(list);
    if (list) FindAll(winInfo, window, list, true, false);
    else SWDoBeep();
    SWDrawSelectionSize(winInfo, window);
    DisposeFilter(list);
    ClearSearchBuffer();
}
