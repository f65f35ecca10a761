// The selection list: selecting and deselecting items with the totals and
// the cached rows kept in step, counting, renumbering and keeping the entries
// in ascending line order.
#include "Sources/Interface/selection.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/clicking.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"

namespace {

constexpr int16_t kAlertOutOfMemory = 19;

// What one entry costs in memory: the record and its share of the index.
constexpr int64_t kEntryBytes = int64_t(sizeof(SelectionEntry) + sizeof(SelectionEntry*));

// The out-of-memory alert for an entry that could not be had has shown and
// no entry has been had since: a run of failures alerts once.
bool sNoEntryAlertShown = false;

// The share of one item in the selection's totals.
void CountInTotals(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, int sign) {
    const bool isRoot = spec.offset == kRootOffset && record.archiveType == kVolumeRootType;
    if (!isRoot) cInfo->selectedItems += uint32_t(sign);
    if (record.flags & kFDHidden) cInfo->selectedHidden += uint32_t(sign);
    const uint64_t bytes = isRoot ? record.size - spec.volume->freeBytes : record.size;
    cInfo->selectedBytes += sign > 0 ? bytes : uint64_t(0) - bytes;
}

// Overwrites the cached copy of a visible row that shows `spec`; true when one did.
bool RefreshPaneRow(OffscreenEntry* head, int32_t topLine, int16_t pageLines, int32_t line, const DataPtr& spec,
                    const FileDirInfo& record) {
    if (line < topLine || line >= topLine + pageLines) return false;
    for (OffscreenEntry* row = head; row; row = row->next)
        if (DataEqual(row->spec, spec)) {
            row->record = record;
            return true;
        }
    return false;
}

bool RefreshVisibleRow(CatalogWindowInfo* cInfo, int32_t line, const DataPtr& spec, const FileDirInfo& record) {
    bool changed = RefreshPaneRow(cInfo->pane1RowsHead, cInfo->pane1TopLine, cInfo->pane1PageLines, line, spec, record);
    if (cInfo->splitY != 0)
        changed |= RefreshPaneRow(cInfo->pane2RowsHead, cInfo->pane2TopLine, cInfo->pane2PageLines, line, spec, record);
    return changed;
}

// Sets or clears kFDSelected on the stored item; the record as now stored.
FileDirInfo MarkSelected(CatalogWindowInfo* cInfo, const DataPtr& spec, bool selected) {
    FileDirInfo record;
    GetFileData(spec, record, cInfo->scratchRefNum);
    if (selected) record.flags |= kFDSelected;
    else record.flags &= uint16_t(~kFDSelected);
    PutFileData(spec, record, cInfo->scratchRefNum);
    return record;
}

// ---- The index: entries by item ----

// The bucket of an item among `count` (a power of two). The records of a
// volume take consecutive buckets from a place that depends on the volume:
// a walk over the lines, which keeps to the records of one folder at a time,
// then finds its buckets close together in memory.
size_t BucketOf(const DataPtr& spec, size_t count) {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(spec.volume)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return size_t(h + spec.offset / kRecordSize) & (count - 1);
}

bool Names(const SelectionEntry* e, const DataPtr& spec) {
    return e->spec.volume == spec.volume && e->spec.offset == spec.offset;
}

void AddToBucket(std::vector<SelectionEntry*>& buckets, SelectionEntry* entry) {
    SelectionEntry*& first = buckets[BucketOf(entry->spec, buckets.size())];
    entry->sameBucket = first;
    first = entry;
}

// Indexes a linked entry; the buckets double (from the list) when there are
// more entries than buckets. Without memory for more buckets the entry joins
// a bucket of the ones there are: longer chains, the same answers.
void IndexEntry(CatalogWindowInfo* cInfo, SelectionEntry* entry) {
    std::vector<SelectionEntry*>& buckets = cInfo->selectionBuckets;
    if (cInfo->selectionEntries > buckets.size()) {
        std::vector<SelectionEntry*> more;
        try {
            more.assign(std::max<size_t>(64, buckets.size() * 2), nullptr);
        } catch (const std::bad_alloc&) {
            if (buckets.empty()) throw;
        }
        if (!more.empty()) {
            buckets.swap(more);
            for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) AddToBucket(buckets, e);
            return;
        }
    }
    AddToBucket(buckets, entry);
}

void UnindexEntry(CatalogWindowInfo* cInfo, SelectionEntry* entry) {
    std::vector<SelectionEntry*>& buckets = cInfo->selectionBuckets;
    if (buckets.empty()) return;
    for (SelectionEntry** at = &buckets[BucketOf(entry->spec, buckets.size())]; *at; at = &(*at)->sameBucket)
        if (*at == entry) {
            *at = entry->sameBucket;
            break;
        }
    entry->sameBucket = nullptr;
}

// The list and its index emptied; the entries are the caller's to dispose of.
void ForgetAllEntries(CatalogWindowInfo* cInfo) {
    tb::CountMemoryInUse(-kEntryBytes * int64_t(cInfo->selectionEntries));
    cInfo->selectionHead = cInfo->selectionTail = nullptr;
    cInfo->selectionLastInserted = nullptr;
    cInfo->selectionEntries = 0;
    std::vector<SelectionEntry*>().swap(cInfo->selectionBuckets);
}

}  // namespace

SelectionEntry* FindSelection(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    const std::vector<SelectionEntry*>& buckets = cInfo->selectionBuckets;
    if (buckets.empty()) return nullptr;
    for (SelectionEntry* e = buckets[BucketOf(spec, buckets.size())]; e; e = e->sameBucket)
        if (Names(e, spec)) return e;
    return nullptr;
}

void UnlinkSelectionEntry(CatalogWindowInfo* cInfo, SelectionEntry* e) {
    if (e->prev) e->prev->next = e->next;
    else cInfo->selectionHead = e->next;
    if (e->next) e->next->prev = e->prev;
    else cInfo->selectionTail = e->prev;
    e->next = e->prev = nullptr;
    UnindexEntry(cInfo, e);
    if (cInfo->selectionLastInserted == e) cInfo->selectionLastInserted = nullptr;
    if (cInfo->selectionEntries > 0) cInfo->selectionEntries -= 1;
    tb::CountMemoryInUse(-kEntryBytes);
}

void DisposeSelectionList(CatalogWindowInfo* cInfo) {
    for (SelectionEntry* e = cInfo->selectionHead; e;) {
        SelectionEntry* next = e->next;
        delete e;
        e = next;
    }
    ForgetAllEntries(cInfo);
}

SelectionEntry* AddASelection(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                              const FileDirInfo& record, int32_t row, bool extend, uint8_t sweepFlag, bool redraw) {
    ReallocateBuffer();
    CheckForLowMem();
    if ((record.flags & kFDSelected) || FindSelection(cInfo, spec)) {
        if (extend) RemoveSelectionFromList(cInfo, window, spec, sweepFlag != 0, redraw);
        return nullptr;
    }
    ReallocateBuffer();
    SelectionEntry* entry = tb::FreeMem() >= kEntryBytes ? new (std::nothrow) SelectionEntry : nullptr;
    ReallocateBuffer();
    if (!entry) {
        if (!sNoEntryAlertShown) ShowNoMoreRAMBox(kAlertOutOfMemory);
        sNoEntryAlertShown = true;
        return nullptr;
    }
    sNoEntryAlertShown = false;
    entry->sweepFlag = sweepFlag;
    entry->spec = spec;
    entry->line = row + (pane2Selected ? cInfo->pane2TopLine : cInfo->pane1TopLine);
    if (!extend) ClearSelectionList(cInfo, window, true);
    CountInTotals(cInfo, spec, record, +1);
    InsertSelectionIntoList(cInfo, entry);
    if (giParentInfo == HeaderOf(cInfo)) GICloseWindow();
    const FileDirInfo stored = MarkSelected(cInfo, spec, true);
    if (RefreshVisibleRow(cInfo, entry->line, spec, stored) && redraw && window) CDrawWindow(window);
    return entry;
}

void RemoveSelectionFromList(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec, bool onlySwept,
                             bool redraw) {
    if (giParentInfo == HeaderOf(cInfo)) GICloseWindow();
    bool changed = false;
    while (SelectionEntry* e = FindSelection(cInfo, spec)) {
        if (onlySwept && e->sweepFlag == 0) return;
        UnlinkSelectionEntry(cInfo, e);
        const FileDirInfo stored = MarkSelected(cInfo, spec, false);
        CountInTotals(cInfo, spec, stored, -1);
        changed |= RefreshVisibleRow(cInfo, e->line, spec, stored);
        delete e;
    }
    if (changed && redraw && window) CDrawWindow(window);
}

void ClearSelectionList(CatalogWindowInfo* cInfo, tb::Window* window, bool redraw) {
    if (giParentInfo == HeaderOf(cInfo)) GICloseWindow();
    bool changed = false;
    cInfo->selectedBytes = 0;
    cInfo->selectedItems = 0;
    cInfo->selectedHidden = 0;
    for (SelectionEntry* e = cInfo->selectionHead; e;) {
        SelectionEntry* next = e->next;
        StepLongOperation(kOSDontActivateProgressWindow);
        const FileDirInfo stored = MarkSelected(cInfo, e->spec, false);
        changed |= RefreshVisibleRow(cInfo, e->line, e->spec, stored);
        delete e;
        e = next;
    }
    ForgetAllEntries(cInfo);
    if (changed && redraw && window) CDrawWindow(window);
}

int32_t CountSelections(CatalogWindowInfo* cInfo) {
    int32_t n = 0;
    for (const SelectionEntry* e = cInfo->selectionTail; e; e = e->prev) {
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        if (!(record.flags & kFDSelected)) SWDoBeep();  // the list and the flags disagree
        ++n;
    }
    return n;
}

void ResortASelection(CatalogWindowInfo* cInfo, const DataPtr& spec, int32_t line) {
    const std::vector<SelectionEntry*>& buckets = cInfo->selectionBuckets;
    if (buckets.empty()) return;
    for (SelectionEntry* e = buckets[BucketOf(spec, buckets.size())]; e; e = e->sameBucket)
        if (Names(e, spec)) e->line = line;
}

void InsertSelectionIntoList(CatalogWindowInfo* cInfo, SelectionEntry* entry) {
    entry->next = entry->prev = entry->sameBucket = nullptr;
    // The entry goes after the last one whose line is not higher: the tail
    // when selecting in display order, the entry linked in last when a range
    // fills in order, else found walking back from the tail.
    SelectionEntry* after = cInfo->selectionTail;
    SelectionEntry* last = cInfo->selectionLastInserted;
    if (after && after->line > entry->line) {
        if (last && last->line <= entry->line && last->next && last->next->line > entry->line)
            after = last;
        else
            while (after && after->line > entry->line) after = after->prev;
    }
    entry->prev = after;
    if (after) {
        entry->next = after->next;
        after->next = entry;
    } else {
        entry->next = cInfo->selectionHead;
        cInfo->selectionHead = entry;
    }
    if (entry->next) entry->next->prev = entry;
    else cInfo->selectionTail = entry;
    cInfo->selectionLastInserted = entry;
    cInfo->selectionEntries += 1;
    tb::CountMemoryInUse(kEntryBytes);
    IndexEntry(cInfo, entry);
}

void ReorderSelectionList(CatalogWindowInfo* cInfo) {
    // A stable sort by line, linked once: entries of equal lines keep their
    // order. The lines are copied next to their entries so that the sort
    // reads contiguous memory.
    struct Keyed {
        int32_t line;
        SelectionEntry* entry;
    };
    std::vector<Keyed> entries;
    entries.reserve(cInfo->selectionEntries);
    bool ordered = true;
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
        if (!entries.empty() && e->line < entries.back().line) ordered = false;
        entries.push_back({e->line, e});
    }
    if (ordered) return;
    std::stable_sort(entries.begin(), entries.end(), [](const Keyed& a, const Keyed& b) { return a.line < b.line; });
    SelectionEntry* prev = nullptr;
    for (const Keyed& k : entries) {
        k.entry->prev = prev;
        k.entry->next = nullptr;
        if (prev) prev->next = k.entry;
        prev = k.entry;
    }
    cInfo->selectionHead = entries.front().entry;
    cInfo->selectionTail = prev;
}

void AdjustSelections(CatalogWindowInfo* cInfo, int32_t row, uint32_t oldLineCount, uint32_t newLineCount) {
    const int32_t reference = row + (pane2Selected ? cInfo->pane2TopLine : cInfo->pane1TopLine);
    const int32_t delta = int32_t(newLineCount) - int32_t(oldLineCount);
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
        if (e->line > reference) e->line += delta;
}

bool SIsAncestorSelected(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    if (spec.offset == kRootOffset) return false;
    FileDirInfo record;
    GetFileData(spec, record, cInfo->scratchRefNum);
    // Each step goes one level up; a damaged parent link that does not ends the walk.
    for (uint32_t steps = VolumeRecordCount(spec.volume); steps > 0; --steps) {
        const DataPtr parent{spec.volume, record.parent};
        FileDirInfo parentRecord;
        GetFileData(parent, parentRecord, cInfo->scratchRefNum);
        if (parentRecord.flags & kFDSelected) return true;
        if (parent.offset == kRootOffset || parentRecord.depth >= record.depth) return false;
        record = parentRecord;
    }
    return false;
}

int32_t SCountItemsWithinSelection(CatalogWindowInfo* cInfo) {
    int64_t n = 0;
    for (const SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
        if (SIsAncestorSelected(cInfo, e->spec)) continue;  // its container's subtree counts it
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        n += (record.flags & kFDContainer) ? 1 + int64_t(record.descendantCount) : 1;
    }
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}
