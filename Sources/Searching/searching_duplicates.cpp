// Find Duplicates. The candidates' properties are read once, when each is
// collected; a million candidates then sort without a record read or a name
// fold per comparison. The sort recurses only into the smaller part, so its
// stack stays at O(log n) whatever the keys.
// Calls the search walk, the comparisons of searchTests, the progress
// protocol, the alerts and the search report.
#include "Sources/Searching/searching_duplicates.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Menus.h"

ParmHandle gDupFilterParm = nullptr;
tb::Str31 dupParmInUse = {0};
uint8_t useDupFilter = 0;
uint8_t gDSAllDisks = 0, gDSWithinSelections = 0, gDSSelectionsOnly = 0, gDSFindAll = 1, gDSBuildList = 1;

// The progress of the sort and the match: one step per key, the window and
// the stop keys served every kPollSteps steps.
constexpr uint64_t kPollSteps = 256;

class DupSteps {
public:
    // The bar goes on from where it stands; steps that only serve the stop
    // keys leave it there.
    explicit DupSteps(bool moveBar = true)
        : moveBar_(moveBar), done_(uint64_t(std::max(statCurrentStep, 0))), next_(done_ + kPollSteps) {}
    // True when the user stopped.
    bool Step(uint64_t n) {
        done_ += n;
        if (done_ < next_) return false;
        next_ = done_ + kPollSteps;
        if (moveBar_)
            StepLongOperationTo(int32_t(std::min<uint64_t>(done_, INT32_MAX)),
                                kOSStepProgressBar | kOSActivateProgressWindow);
        else
            StepLongOperationTo(statCurrentStep, kOSActivateProgressWindow);
        return longOperationAborted;
    }

private:
    bool moveBar_;
    uint64_t done_, next_;
};

namespace {

// The partition step around the middle key: afterwards keys first..j sort
// before it, keys i..last after it, and any key between j and i is in its
// final place.
template <class T, class Less>
void DFBufferSplit(T* keys, int64_t first, int64_t last, const Less& less, int64_t& i, int64_t& j) {
    const T pivot = keys[first + (last - first) / 2];
    i = first;
    j = last;
    do {
        while (less(keys[i], pivot)) ++i;
        while (less(pivot, keys[j])) --j;
        if (j < i) break;
        std::swap(keys[i], keys[j]);
        ++i;
        --j;
    } while (i <= j);
}

// Sorts keys first..last by `less` (a strict order), stepping once for
// every key that comes to its final place. The smaller part is sorted by
// recursion, the larger one by the loop. False when stopped.
template <class T, class Less>
bool DupQuickSort(T* keys, int64_t first, int64_t last, const Less& less, DupSteps& steps) {
    while (first < last) {
        int64_t i = 0, j = 0;
        DFBufferSplit(keys, first, last, less, i, j);
        // The keys strictly between j and i are in their places.
        if (i - j > 1 && steps.Step(uint64_t(i - j - 1))) return false;
        int64_t smallFirst = first, smallLast = j;
        if (j - first > last - i) {
            smallFirst = i;
            smallLast = last;
            last = j;
        } else {
            first = i;
        }
        if (smallFirst < smallLast) {
            if (!DupQuickSort(keys, smallFirst, smallLast, less, steps)) return false;
        } else if (smallFirst == smallLast && steps.Step(1)) {
            return false;
        }
    }
    return !(first == last && steps.Step(1));
}

void ShowNoDuplicates() { DStandardAlert(kAlertCaution, 23, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr); }

}  // namespace

// ---------------------------------------------------------------------------
// The chain

DupCompareList DFSetUpSortList(uint32_t flags) {
    DupCompareList list;
    for (int bit = 31; bit >= 8; --bit) {
        if (!(flags & (1u << bit))) continue;
        const int16_t option = int16_t(36 - bit);
        if (DupCompareProc proc = DFMakeElm(option)) list.insert(list.begin(), DupCompareElm{proc, option});
    }
    return list;
}

int DFEvalList(CatalogWindowInfo* cInfo, const DupCompareList& list, const FileDirInfo& a, const FileDirInfo& b,
               const DataPtr& refA, const DataPtr& refB) {
    for (const DupCompareElm& e : list)
        if (const int r = e.proc(cInfo, a, b, refA, refB)) return r;
    return 0;
}

uint32_t DupVolumeOrdinal(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    uint32_t n = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v && v != volume; v = v->nextVolume) ++n;
    return n;
}

int DupTieBreak(CatalogWindowInfo* cInfo, const DataPtr& a, const DataPtr& b) {
    const uint64_t pa = uint64_t(DupVolumeOrdinal(cInfo, a.volume)) << 32 | a.offset;
    const uint64_t pb = uint64_t(DupVolumeOrdinal(cInfo, b.volume)) << 32 | b.offset;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The plain chain over references

bool DFSortBuffer(CatalogWindowInfo* cInfo, DataPtr* keys, int64_t first, int64_t last, const DupCompareList& list) {
    auto less = [cInfo, &list](const DataPtr& a, const DataPtr& b) {
        FileDirInfo ra, rb;
        GetFileData(a, ra, cInfo->scratchRefNum);
        GetFileData(b, rb, cInfo->scratchRefNum);
        const int r = DFEvalList(cInfo, list, ra, rb, a, b);
        return (r != 0 ? r : DupTieBreak(cInfo, a, b)) < 0;
    };
    DupSteps steps;
    return DupQuickSort(keys, first, last, less, steps);
}

bool DFFindMatches(CatalogWindowInfo* cInfo, const DataPtr* keys, uint32_t count, const DupCompareList& list) {
    if (count == 0) return true;
    DupSteps steps;
    bool inRun = false;
    FileDirInfo previous, current;
    GetFileData(keys[0], previous, cInfo->scratchRefNum);
    for (uint32_t k = 1; k < count; ++k) {
        GetFileData(keys[k], current, cInfo->scratchRefNum);
        if (DFEvalList(cInfo, list, previous, current, keys[k - 1], keys[k]) == 0) {
            if (!inRun) AddItemToSearchReport(cInfo, keys[k - 1]);
            AddItemToSearchReport(cInfo, keys[k]);
            inRun = true;
        } else {
            inRun = false;
        }
        previous = current;
        if (steps.Step(1) || longOperationAborted) {
            DisposeSearchResults();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Precomputed keys

DupKeys::DupKeys(const DupCompareList& list)
    : list_(list), width_(uint32_t(list.size())), stride_(uint32_t(list.size()) + 1) {
    for (const DupCompareElm& e : list) isText_.push_back(DupOptionIsText(e.option) ? 1 : 0);
}

DupKeys::~DupKeys() {
    for (tb::Handle h : {refs_, slots_, pool_})
        if (h) tb::DisposeHandle(h);
}

bool DupKeys::Grow(tb::Handle& block, size_t bytes) {
    const size_t have = tb::GetHandleSize(block);
    if (bytes <= have) return true;
    // Doubling keeps a million appends cheap; when the double is refused,
    // exactly what is needed is tried.
    const size_t want = std::max<size_t>({bytes, have * 2, 4096});
    for (size_t size : {want, bytes}) {
        if (!block) {
            block = tb::NewHandleClear(size);
            if (block) return true;
        } else if (tb::SetHandleSize(block, size) == tb::noErr) {
            return true;
        }
    }
    return false;
}

bool DupKeys::Reserve(uint32_t count) {
    return Grow(refs_, size_t(count) * sizeof(DataPtr)) && Grow(slots_, size_t(count) * stride_ * sizeof(uint64_t));
}

bool DupKeys::Add(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record) {
    static std::string texts[kOptionComment - kOptionName + 1];
    uint64_t words[kOptionComment - kOptionName + 1];
    size_t textBytes = 0;
    for (uint32_t e = 0; e < width_; ++e) {
        words[e] = DupPropertyOf(cInfo, list_[e].option, ref, record, texts[e]);
        if (isText_[e]) textBytes += texts[e].size();
    }
    const size_t n = size_t(count_) + 1;
    if (!Grow(refs_, n * sizeof(DataPtr)) || !Grow(slots_, n * stride_ * sizeof(uint64_t)) ||
        !Grow(pool_, poolUsed_ + textBytes))
        return false;
    uint64_t* slots = Slots(count_);
    for (uint32_t e = 0; e < width_; ++e) {
        if (isText_[e]) {
            // A folded name is at most a few kilobytes: the length fits in 24 bits.
            const size_t length = std::min<size_t>(texts[e].size(), 0xFFFFFF);
            std::memcpy(pool_->bytes + poolUsed_, texts[e].data(), length);
            words[e] = uint64_t(poolUsed_) << 24 | length;
            poolUsed_ += length;
        }
        slots[e] = words[e];
    }
    if (ref.volume != lastVolume_) {
        lastVolume_ = ref.volume;
        lastOrdinal_ = DupVolumeOrdinal(cInfo, ref.volume);
    }
    slots[width_] = uint64_t(lastOrdinal_) << 32 | ref.offset;
    reinterpret_cast<DataPtr*>(refs_->bytes)[count_] = ref;
    count_ += 1;
    return true;
}

std::string_view DupKeys::Text(uint64_t word) const {
    return {reinterpret_cast<const char*>(pool_->bytes) + (word >> 24), size_t(word & 0xFFFFFF)};
}

// Each text of element e becomes its rank among the element's different
// texts, in the element's order: equal texts get one number, and from then
// on every comparison is one of numbers. The different texts are found
// through a hash table of their first keys.
bool DupKeys::RankTexts(uint32_t e, DupSteps& steps) {
    size_t tableSize = 16;
    while (tableSize < 2 * size_t(count_)) tableSize <<= 1;
    const size_t mask = tableSize - 1;
    tb::Handle table = tb::NewHandleClear(tableSize * sizeof(uint32_t));  // first ids + 1, 0 empty
    tb::Handle reps = tb::NewHandleClear(size_t(count_) * sizeof(uint64_t));
    bool ok = table && reps;
    uint32_t distinct = 0;
    if (ok) {
        auto* slotOf = reinterpret_cast<uint32_t*>(table->bytes);
        auto* texts = reinterpret_cast<uint64_t*>(reps->bytes);
        for (uint32_t k = 0; k < count_; ++k) {
            uint64_t& word = Slots(k)[e];
            const std::string_view text = Text(word);
            size_t h = std::hash<std::string_view>()(text) & mask;
            uint32_t id = UINT32_MAX;
            for (; slotOf[h] != 0; h = (h + 1) & mask)
                if (Text(texts[slotOf[h] - 1]) == text) {
                    id = slotOf[h] - 1;
                    break;
                }
            if (id == UINT32_MAX) {
                id = distinct++;
                texts[id] = word;
                slotOf[h] = id + 1;
            }
            word = id;
        }
        // The table's block now takes the ranks: order[i] is the id of the
        // i-th text in sorted order.
        auto* order = slotOf;
        for (uint32_t i = 0; i < distinct; ++i) order[i] = i;
        const int16_t option = list_[e].option;
        auto less = [this, texts, option](uint32_t a, uint32_t b) {
            return DupCompareTexts(option, Text(texts[a]), Text(texts[b])) < 0;
        };
        ok = DupQuickSort(order, 0, int64_t(distinct) - 1, less, steps);
        if (ok) {
            // Ranks by id, in the block of the texts (no longer read).
            auto* rank = reinterpret_cast<uint32_t*>(reps->bytes);
            for (uint32_t i = 0; i < distinct; ++i) rank[order[i]] = i;
            for (uint32_t k = 0; k < count_; ++k) Slots(k)[e] = rank[Slots(k)[e]];
        }
    } else {
        ShowNoMoreRAMBox(19);
    }
    if (table) tb::DisposeHandle(table);
    if (reps) tb::DisposeHandle(reps);
    return ok;
}

int DupKeys::Compare(uint32_t a, uint32_t b, uint32_t words) const {
    const uint64_t* ka = Slots(a);
    const uint64_t* kb = Slots(b);
    for (uint32_t e = 0; e < words; ++e)
        if (ka[e] != kb[e]) return ka[e] < kb[e] ? -1 : 1;
    return 0;
}

bool DupKeys::SortAndMatch(CatalogWindowInfo* cInfo) {
    if (count_ == 0) return true;
    {
        DupSteps polls(false);
        for (uint32_t e = 0; e < width_; ++e)
            if (isText_[e] && !RankTexts(e, polls)) return false;
    }
    if (pool_) {
        tb::DisposeHandle(pool_);
        pool_ = nullptr;
        poolUsed_ = 0;
    }
    tb::Handle orderBlock = tb::NewHandleClear(size_t(count_) * sizeof(uint32_t));
    if (!orderBlock) {
        ShowNoMoreRAMBox(19);
        return false;
    }
    auto* order = reinterpret_cast<uint32_t*>(orderBlock->bytes);
    for (uint32_t k = 0; k < count_; ++k) order[k] = k;
    // With the place of each item as the last word, no two keys are equal.
    auto less = [this](uint32_t a, uint32_t b) { return Compare(a, b, stride_) < 0; };
    DupSteps steps;
    bool ok = DupQuickSort(order, 0, int64_t(count_) - 1, less, steps);
    const DataPtr* refs = reinterpret_cast<const DataPtr*>(refs_->bytes);
    bool inRun = false;
    for (uint32_t k = 1; ok && k < count_; ++k) {
        if (Compare(order[k - 1], order[k], width_) == 0) {
            if (!inRun) AddItemToSearchReport(cInfo, refs[order[k - 1]]);
            AddItemToSearchReport(cInfo, refs[order[k]]);
            inRun = true;
        } else {
            inRun = false;
        }
        ok = !steps.Step(1) && !longOperationAborted;
    }
    tb::DisposeHandle(orderBlock);
    if (!ok) DisposeSearchResults();
    return ok;
}

// ---------------------------------------------------------------------------
// The command

namespace {

// Collects the candidates of one scope into the keys. False when the user
// stopped or a key could not be held (`memoryFailed`).
class DupCollector {
public:
    DupCollector(CatalogWindowInfo* cInfo, DupKeys& keys) : cInfo_(cInfo), keys_(keys) {}
    bool memoryFailed = false;

    bool Add(const DataPtr& ref, const FileDirInfo& record) {
        if (!keys_.Add(cInfo_, ref, record)) {
            memoryFailed = true;
            return false;
        }
        // The stop keys, every few items.
        if ((keys_.count() & 1023) == 0) StepLongOperationTo(statCurrentStep, kOSActivateProgressWindow);
        return !longOperationAborted;
    }
    bool AddRecord(const DataPtr& ref) {
        FileDirInfo record;
        GetFileDataFromSearchBuffer(cInfo_, ref, record);
        return Add(ref, record);
    }
    // Every item of the folder's subtree, into every folder and hidden ones too.
    bool AddSubtree(const DataPtr& folder) {
        FileDirInfo record;
        GetFileDataFromSearchBuffer(cInfo_, folder, record);
        if (!(record.flags & kFDContainer) || record.firstChild == 0) return true;
        DataPtr position{folder.volume, record.firstChild};
        GetFileDataFromSearchBuffer(cInfo_, position, record);
        while (position.offset != 0) {
            if (!Add(position, record)) return false;
            SGetNextItemInDirectory(cInfo_, folder, position, record, false);
        }
        return true;
    }
    // The hits of the filter in the folder's subtree.
    bool AddHitsIn(const DataPtr& folder, ParmHandle filter) {
        for (DataPtr hit = DoSearchDirectory(cInfo_, folder, {}, filter); hit.offset != 0;
             hit = DoSearchDirectory(cInfo_, folder, hit, filter))
            if (longOperationAborted || !AddRecord(hit)) return false;
        return !longOperationAborted;
    }

private:
    CatalogWindowInfo* cInfo_;
    DupKeys& keys_;
};

bool CollectFiltered(CatalogWindowInfo* cInfo, DupCollector& collect, ParmHandle filter, DupScope scope) {
    if (scope == DupScope::kSelectionsOnly) {
        for (SelectionEntry* e = DoSearchSelectionsOnly(cInfo, cInfo->selectionHead, filter); e;
             e = DoSearchSelectionsOnly(cInfo, e->next, filter))
            if (!collect.AddRecord(e->spec)) return false;
        return true;
    }
    if (scope == DupScope::kWithinSelections) {
        SelectionEntry* found = nullptr;
        for (DataPtr hit = DoSearchWithinSelections(cInfo, cInfo->selectionHead, {}, found, filter);
             hit.offset != 0 && found; hit = DoSearchWithinSelections(cInfo, found, hit, found, filter))
            if (longOperationAborted || !collect.AddRecord(hit)) return false;
        return !longOperationAborted;
    }
    if (scope == DupScope::kCurrentFolder) return collect.AddHitsIn(cInfo->levelStack->spec, filter);
    // Disk roots are not candidates here: only what lies on the disks.
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume)
        if (!collect.AddHitsIn(DataPtr{v, kRootOffset}, filter)) return false;
    return true;
}

bool CollectAll(CatalogWindowInfo* cInfo, DupCollector& collect, DupScope scope) {
    if (scope == DupScope::kSelectionsOnly || scope == DupScope::kWithinSelections) {
        const bool within = scope == DupScope::kWithinSelections;
        for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
            // A selected container above covers the entry already.
            if (within && SWIsAncestorSelected(cInfo, e->spec)) continue;
            if (!collect.AddRecord(e->spec)) return false;
            if (within && !collect.AddSubtree(e->spec)) return false;
        }
        return true;
    }
    if (scope == DupScope::kCurrentFolder) return collect.AddSubtree(cInfo->levelStack->spec);
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        const DataPtr root{v, kRootOffset};
        if (!collect.AddRecord(root) || !collect.AddSubtree(root)) return false;
    }
    return true;
}

// The number of items the scope holds, for the bar and the first room.
uint32_t ScopeCount(CatalogWindowInfo* cInfo, DupScope scope) {
    switch (scope) {
    case DupScope::kSelectionsOnly: return cInfo->selectedItems;
    case DupScope::kWithinSelections: return uint32_t(std::max<int32_t>(SCountItemsWithinSelection(cInfo), 0));
    case DupScope::kCurrentFolder: return CountItemsToSearch(cInfo, false);
    case DupScope::kAllDisks: break;
    }
    uint64_t total = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        FileDirInfo root;
        GetFileData({v, kRootOffset}, root, cInfo->scratchRefNum);
        total += uint64_t(root.descendantCount) + 1;
    }
    return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

void ArmProgress(const char* messageKey, const char* auxKey, int32_t steps, bool abortable) {
    tb::Str255 title, text, aux;
    UGetLocalizedPString("progress bar string search title", title);
    UGetLocalizedPString(messageKey, text);
    StartStatusBox(title, text, true, auxKey != nullptr, std::max(steps, 1), abortable);
    if (auxKey) {
        UGetLocalizedPString(auxKey, aux);
        SetStatusWindowAuxText(aux);
    }
}

int32_t SortSteps(uint32_t keys) {
    const uint64_t steps = keys >= 1 ? 2 * uint64_t(keys) - 2 : 0;
    return int32_t(std::min<uint64_t>(steps, INT32_MAX));
}

void EndRun() {
    ClearSearchBuffer();
    ResetLongOperation();
}

}  // namespace

DupScope DupScopeOf(CatalogWindowInfo* cInfo, const SearchChoices& choices) {
    if (choices.selectionsOnly) return DupScope::kSelectionsOnly;
    if (choices.withinSelections) return DupScope::kWithinSelections;
    // At the top level the current folder is all disks.
    return choices.allDisks || !cInfo->levelStack ? DupScope::kAllDisks : DupScope::kCurrentFolder;
}

bool DFCollectCandidates(CatalogWindowInfo* cInfo, DupKeys& keys, DupScope scope, bool usePrefilter,
                         ParmHandle prefilter, bool& memoryFailed) {
    DupCollector collect(cInfo, keys);
    const bool collected = usePrefilter ? CollectFiltered(cInfo, collect, prefilter, scope)
                                        : CollectAll(cInfo, collect, scope);
    memoryFailed = collect.memoryFailed;
    return collected && !longOperationAborted;
}

bool RunDuplicateSearch(CatalogWindowInfo* cInfo, tb::Window* window, bool usePrefilter, ParmHandle prefilter,
                        const SearchChoices& choices) {
    HideSearchResultWindow();
    DisposeSearchResults();
    const DupCompareList list = DFSetUpSortList(gDupFileFlags);
    DupKeys keys(list);
    const DupScope scope = DupScopeOf(cInfo, choices);
    const uint32_t count = ScopeCount(cInfo, scope);
    bool collected = false, memoryFailed = false;
    if (usePrefilter) {
        ArmProgress("progress bar string filtering items message", nullptr, int32_t(std::min<uint32_t>(count, INT32_MAX)),
                    scope == DupScope::kAllDisks || scope == DupScope::kCurrentFolder);
        StartSearchCount();
        collected = DFCollectCandidates(cInfo, keys, scope, true, prefilter, memoryFailed);
        ResetLongOperation();
        if (collected)
            ArmProgress("progress bar string search duplicates message", "progress bar string sorting aux text",
                        SortSteps(keys.count()), true);
    } else {
        ArmProgress("progress bar string search duplicates message", "progress bar string sorting aux text",
                    SortSteps(count), true);
        // The first room, at most the catalog's records whatever a damaged
        // count says; the keys grow past it when the walk finds more, and
        // only a growth that fails stops the run.
        uint64_t records = 0;
        for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) records += VolumeRecordCount(v);
        keys.Reserve(uint32_t(std::min<uint64_t>(count, records)));
        collected = DFCollectCandidates(cInfo, keys, scope, false, nullptr, memoryFailed);
    }
    if (!collected) {
        EndRun();
        if (memoryFailed) ShowNoMoreRAMBox(19);
        return false;
    }
    if (keys.count() > 100) ForceStatusBox();
    StepLongOperation(kOSStepProgressBar | kOSActivateProgressWindow);
    if (keys.count() == 0) {
        EndRun();
        ShowNoDuplicates();
        return false;
    }
    const bool sorted = keys.SortAndMatch(cInfo);
    EndRun();
    if (!sorted) return false;
    if (!choices.list) {
        const bool found = searchResultCount > 0;
        SWDrawSelectionSize(cInfo, window);
        DisposeSearchResults();
        return found;
    }
    if (searchResultCount == 0) {
        DisposeSearchResults();
        ShowNoDuplicates();
        return false;
    }
    if (!SetupSearchResultWindow(cInfo, window, searchResultHandle, int32_t(searchResultCount))) {
        DisposeSearchResults();
        return false;
    }
    // The report owns the hits now.
    searchResultHandle = nullptr;
    searchResultCount = 0;
    return true;
}

void DoFindDuplicateFiles(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!cInfo) return;
    tb::HiliteMenu(0);
    tb::SetApplicationCursor(tb::kArrowCursor);
    DisableAllMenus();
    if (dupParmInUse[0]) {
        // The file may have changed or gone since the last run.
        DisposeFilter(gSavedFilterParm);
        gSavedFilterParm = nullptr;
        if (!ReadFilterFromDisk(&gSavedFilterParm, dupParmInUse)) dupParmInUse[0] = 0;
    }
    const bool ok = DoFilterFindDialog(HeaderOf(cInfo), window, gUntitledFilterParm, gSavedFilterParm, dupParmInUse,
                                       kDuplicateFilterDialogID, useDupFilter, gDSAllDisks, gDSWithinSelections,
                                       gDSSelectionsOnly, gDSFindAll, gDSBuildList, false);
    ParmHandle& slot = dupParmInUse[0] ? gSavedFilterParm : gUntitledFilterParm;
    gDupFilterParm = slot;
    ResolveFilter(gDupFilterParm);
    if (ok) {
        SearchChoices choices;
        choices.allDisks = gDSAllDisks != 0;
        choices.withinSelections = gDSWithinSelections != 0;
        choices.selectionsOnly = gDSSelectionsOnly != 0;
        choices.findAll = true;
        choices.list = gDSBuildList != 0;
        RunDuplicateSearch(cInfo, window, useDupFilter != 0 && gDupFilterParm, gDupFilterParm, choices);
    }
    // An empty filter the dialog left behind goes with its slot.
    if (gDupFilterParm && !Parm(gDupFilterParm).test) {
        DisposeFilter(gDupFilterParm);
        slot = nullptr;
    }
    // The pre-filter is one of the slots, which the next dialog may free: it
    // is not kept past the run.
    gDupFilterParm = nullptr;
    EnableAllMenus();
}
