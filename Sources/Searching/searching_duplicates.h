// Find Duplicates: the catalog items equal in every property chosen in
// Duplicate Options (gDupFileFlags), optionally only among those a filter
// passes, in one of the four scopes, listed run after run in the search
// report. Each candidate's chosen properties are read once into a key (numbers
// inline, texts in a pool); the keys are sorted and adjacent equal ones form
// the runs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Sources/Searching/searchTests.h"
#include "Sources/Searching/searching.h"
#include "Sources/Searching/searching_commands.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

// The pre-filter while a run lasts (one of the filter slots, none between
// runs); the saved filter used as pre-filter (at most
// 31 characters, empty: the untitled filter); whether only items the
// pre-filter passes are candidates; and the dialog's scope and result choices
// (find all has no effect here).
extern ParmHandle gDupFilterParm;
extern tb::Str31 dupParmInUse;
extern uint8_t useDupFilter;
extern uint8_t gDSAllDisks, gDSWithinSelections, gDSSelectionsOnly, gDSFindAll, gDSBuildList;

// The comparison chain: one element per chosen option, from the highest
// option number to the lowest (so the name, when chosen, is compared last).
struct DupCompareElm {
    DupCompareProc proc;
    int16_t option;
};
using DupCompareList = std::vector<DupCompareElm>;
DupCompareList DFSetUpSortList(uint32_t flags);
// The first non-zero result of the chain for two items; 0: duplicates.
int DFEvalList(CatalogWindowInfo* cInfo, const DupCompareList& list, const FileDirInfo& a, const FileDirInfo& b,
               const DataPtr& refA, const DataPtr& refB);
// The order of two different items the chain finds equal: by the disk's
// place in the catalog, then the item's place on it, so that the sort's
// result is one order whatever the input's.
int DupTieBreak(CatalogWindowInfo* cInfo, const DataPtr& a, const DataPtr& b);
// The disk's place in the catalog's list, from 0.
uint32_t DupVolumeOrdinal(CatalogWindowInfo* cInfo, VolumeHandle volume);

// The plain chain over references, reading both records at every comparison:
// sorts keys first..last (a quicksort that recurses only into the smaller
// part), and appends every run of equal adjacent keys to the result list.
// Each steps the progress once per key; false when the user stopped (the
// result list is then freed).
bool DFSortBuffer(CatalogWindowInfo* cInfo, DataPtr* keys, int64_t first, int64_t last, const DupCompareList& list);
bool DFFindMatches(CatalogWindowInfo* cInfo, const DataPtr* keys, uint32_t count, const DupCompareList& list);

// The candidates of one run with their keys. Every append checks the room
// of its blocks; false when a block cannot grow (nothing is then added).
class DupSteps;
class DupKeys {
public:
    explicit DupKeys(const DupCompareList& list);
    ~DupKeys();
    DupKeys(const DupKeys&) = delete;
    DupKeys& operator=(const DupKeys&) = delete;
    // Room for `count` candidates at once; false when memory gives none.
    bool Reserve(uint32_t count);
    bool Add(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record);
    uint32_t count() const { return count_; }
    // Sorts the keys as the chain orders them (ties by DupTieBreak) and
    // appends the runs of equal keys to the result list, stepping the
    // progress once per key in each; false when stopped or when memory gave
    // out (alert 19; the result list is then freed).
    bool SortAndMatch(CatalogWindowInfo* cInfo);

private:
    uint64_t* Slots(uint32_t k) const { return reinterpret_cast<uint64_t*>(slots_->bytes) + size_t(k) * stride_; }
    std::string_view Text(uint64_t word) const;
    bool RankTexts(uint32_t element, DupSteps& steps);
    int Compare(uint32_t a, uint32_t b, uint32_t words) const;
    bool Grow(tb::Handle& block, size_t bytes);
    const DupCompareList& list_;
    std::vector<uint8_t> isText_;
    uint32_t width_;   // the chain's elements
    uint32_t stride_;  // words per key: the elements', then the item's place
    uint32_t count_ = 0;
    size_t poolUsed_ = 0;
    VolumeHandle lastVolume_ = nullptr;
    uint32_t lastOrdinal_ = 0;
    tb::Handle refs_ = nullptr;   // DataPtr per candidate
    // Per candidate: the numbers, for texts their pool offset << 24 | length
    // (their ranks once sorting starts), then disk place << 32 | offset.
    tb::Handle slots_ = nullptr;
    tb::Handle pool_ = nullptr;   // the texts
};

// Where candidates come from: the selected items, the selected items with
// all they hold, the current folder's subtree, or every disk.
enum class DupScope { kSelectionsOnly, kWithinSelections, kCurrentFolder, kAllDisks };
DupScope DupScopeOf(CatalogWindowInfo* cInfo, const SearchChoices& choices);
// Collects the candidates of the scope into `keys`. Without the pre-filter
// every item counts, hidden ones and those inside closed folders too, and on
// all disks the disk roots; with it, the items the search walk finds (not the
// disk roots). False when the user stopped or a key could not be held
// (`memoryFailed`).
bool DFCollectCandidates(CatalogWindowInfo* cInfo, DupKeys& keys, DupScope scope, bool usePrefilter,
                         ParmHandle prefilter, bool& memoryFailed);

// The command after its dialog: closes the search report,
// collects the candidates of the scope (only those `prefilter` passes when
// `usePrefilter`), sorts them and lists the runs in the search report (or,
// without list, only redraws the selection size). Alert 23 when there is no
// candidate or no duplicate, alert 19 when the keys cannot be held. True when
// duplicates were found and shown.
bool RunDuplicateSearch(CatalogWindowInfo* cInfo, tb::Window* window, bool usePrefilter, ParmHandle prefilter,
                        const SearchChoices& choices);

// Search > Find Duplicates: the Find with Filter dialog in its duplicates
// form (151) chooses the pre-filter, its use, the scope and the result; then
// RunDuplicateSearch. An empty filter the dialog leaves is freed with its slot.
void DoFindDuplicateFiles(CatalogWindowInfo* cInfo, tb::Window* window);
