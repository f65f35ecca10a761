// Searching a catalog: the criterion record and its resolution, the verdict
// of a filter tree for an item, the search walk over the four scopes with its
// read-ahead window and list of hits, and the search modes that reveal and
// select hits in a catalog window. The tree operations are filterDialogs',
// the tests of single criteria searchTests'.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

struct CatalogWindowInfo;
struct SelectionEntry;
namespace tb {
struct Window;
}

// A criterion record lives in a block of its own; the links between records
// are these handles, so a record can be trimmed or grown in place.
using ParmHandle = tb::Handle;

// The test of one criterion for one item; it never changes the catalog.
using CriterionTest = bool (*)(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref,
                               const FileDirInfo& record);

// SearchCriterion: the numbers of the criterion popup (11, 14, 20 and 23 are
// its separators).
enum SearchCriterion : int16_t {
    kCritGroup = 0,
    kCritName = 1,
    kCritSize = 2,
    kCritKind = 3,
    kCritLabel = 4,
    kCritType = 5,
    kCritCreator = 6,
    kCritCreated = 7,
    kCritModified = 8,
    kCritAttribute = 9,
    kCritDepth = 10,
    kCritItemsInFolder = 12,
    kCritAllItemsBelow = 13,
    kCritScanDate = 15,
    kCritLabelDate = 16,
    kCritItemNote = 17,
    kCritFreeSpace = 18,
    kCritSerial = 19,
    kCritParentName = 21,
    kCritAncestorName = 22,
    kCritVersion = 24,
    kCritComment = 25,
    kCritDiskType = 26,
};

// TextOperator (menu 51); 6 to 9 negate 1 to 4.
enum TextOperator : int16_t {
    kTextContains = 1,
    kTextIs = 2,
    kTextStartsWith = 3,
    kTextEndsWith = 4,
    kTextNotContains = 6,
    kTextIsNot = 7,
    kTextNotStartsWith = 8,
    kTextNotEndsWith = 9,
};
// NumberOperator (menu 52).
enum NumberOperator : int16_t { kNumEqual = 1, kNumGreater = 2, kNumLess = 3, kNumNotEqual = 4 };
// MatchOperator (menu 53).
enum MatchOperator : int16_t { kMatchIs = 1, kMatchIsNot = 2 };
// DateOperator (menu 54); 5, 8, 12 and 16 are separators.
enum DateOperator : int16_t {
    kDateOn = 1,
    kDateBefore = 2,
    kDateAfter = 3,
    kDateNotOn = 4,
    kDateToday = 6,
    kDateYesterday = 7,
    kDateWithin1Day = 9,
    kDateWithin3Days = 11,
    kDateWithin1Week = 13,
    kDateWithin3Weeks = 15,
    kDateWithin31Days = 17,
    kDateWithin93Days = 19,
    kDateWithin186Days = 20,
};
// SearchConnector (menu 77): what joins a record to its next sibling.
enum SearchConnector : int16_t { kConnectNone = 0, kConnectAnd = 1, kConnectOr = 2, kConnectXor = 3 };
// SearchAttribute (4 and 9 are separators).
enum SearchAttribute : uint32_t {
    kAttrLocked = 1,
    kAttrInvisible = 2,
    kAttrAlias = 3,
    kAttrDisk = 5,
    kAttrFolder = 6,
    kAttrArchive = 7,
    kAttrFile = 8,
    kAttrObsoleteLabel = 10,
    kAttrHidden = 11,
};

// CriteriaOption: the properties that the option words gAutoFilterFlags
// (what Make Filter From Item copies) and gDupFileFlags (what duplicates
// share) choose; option i is bit 36 - i of the word.
enum CriteriaOption : int16_t {
    kOptionName = 5,
    kOptionSize,
    kOptionKind,
    kOptionLabel,
    kOptionCreated,
    kOptionModified,
    kOptionDepth,
    kOptionType,
    kOptionCreator,
    kOptionLocked,
    kOptionVisible,
    kOptionClass,
    kOptionItemsInFolder,
    kOptionAllItemsBelow,
    kOptionScanDate,
    kOptionLabelDate,
    kOptionFreeSpace,
    kOptionItemNote,
    kOptionVersion,
    kOptionComment,
};
constexpr uint32_t CriteriaOptionBit(int16_t option) { return 1u << (36 - option); }
// Make Filter From Item saves its filter as a filter file instead of
// keeping it as the untitled filter.
extern uint8_t gSaveAutoFilter;

// One criterion, or one group of a filter tree. New records are grown and
// cleared; a trimmed record's block ends right after the last character of
// `text` and must not have its text edited. Filter files store the fixed
// fields and the text, field by field.
struct SearchParm {
    CriterionTest test;   // set by resolution; none = not resolved
    uint8_t matchCase;    // text criteria: 1 letters as typed, 0 A-Z counts as a-z
    uint32_t value;       // the criterion's number (KB, depth, count, serial, day, code, menu item)
    uint32_t tolerance;   // date criteria: half the window around `value`, in seconds
    int16_t criterion;    // SearchCriterion; 0 = group
    int16_t op;           // the operator of the criterion's family
    int16_t connector;    // SearchConnector to the next sibling; 0 on the last record
    ParmHandle next;
    ParmHandle previous;
    ParmHandle firstChild;  // groups: the first member
    ParmHandle parent;      // the group this record belongs to; none at the top level
    // Name criteria compare UTF-8. The whole pattern as typed where `text`
    // lost characters of it (empty: `text` holds it all), NUL-terminated;
    // SetSearchParmText sets both.
    char unicodeText[kMaxUnicodeNameBytes + 1];
    // Made by resolution for name criteria: the pattern as UTF-8, case-folded
    // unless matchCase, NUL-terminated (folding may lengthen a text).
    char unicodePattern[3 * kMaxUnicodeNameBytes + 1];
    // The text folded the way the string tests compare it, made by
    // resolution so that no search folds it again per item.
    tb::Str255 pattern;
    tb::Str255 text;  // the value as typed
};

constexpr size_t kGrownParmSize = sizeof(SearchParm);
// The size of a trimmed record with `textLength` characters.
constexpr size_t TrimmedParmSize(size_t textLength) { return offsetof(SearchParm, text) + 1 + textLength; }

inline SearchParm& Parm(ParmHandle h) { return *reinterpret_cast<SearchParm*>(h->bytes); }

// Limits of the number criteria.
constexpr uint32_t kSizeLimitKB = 4294967295u;
constexpr uint32_t kDepthLimit = 32767;
constexpr uint32_t kCountLimit = 2147483647;

// Sets a record's text from UTF-8 as typed: `text` its Mac Roman form, and
// the whole text kept beside it where Mac Roman lost characters.
void SetSearchParmText(SearchParm& p, const std::string& utf8);

// ---- Resolution ----

// Binds the record's test and fills what the test reads (numbers from their
// text, four-character codes, date windows, the folded pattern; today and
// yesterday from the clock). True when the record can be run.
bool ResolveSearchParm(ParmHandle parm);
// Resolves every record of the tree, group members included.
void ResolveFilter(ParmHandle tree);
// The number check of the number criteria: digits only, read saturating and
// clamped to `limit`, whose digits then replace the text.
bool VerifyItemSize(ParmHandle parm, uint32_t limit);

// ---- Evaluation ----

// The verdict of a whole tree for an item; no tree, or one whose first record
// has no test, passes every item.
bool EvaluateFilter(CatalogWindowInfo* cInfo, ParmHandle filter, const DataPtr& ref, const FileDirInfo& record);
// The left-to-right fold over a sibling list (no precedence between connectors).
bool EvaluateParm(CatalogWindowInfo* cInfo, ParmHandle first, const DataPtr& ref, const FileDirInfo& record);
// The test of a group: the fold over its members.
bool EvaluateSubFilter(CatalogWindowInfo* cInfo, ParmHandle group, const DataPtr& ref, const FileDirInfo& record);

// ---- The search walk ----

// The read-ahead window through which records of spilled volumes are read.
extern tb::Handle searchBuffer;
extern VolumeHandle diskInBuffer;
extern uint32_t srbStartOff;
extern uint32_t srbEndOff;
extern uint32_t searchBufferCount;
extern uint8_t dontUseSearchBuffer;

// The hits a search collects for the search report: `searchResultCount`
// ReportItem entries (the block may be larger while a search runs).
extern tb::Handle searchResultHandle;
extern uint32_t searchResultCount;

// Moves the position to the next item in pre-order inside the bounding
// folder, or to no item (offset 0).
void SGetNextItemInDirectory(CatalogWindowInfo* cInfo, const DataPtr& folder, DataPtr& position,
                             FileDirInfo& record, bool respectHidden);
// The first item after `start` (or from the folder's first child when start
// is none) that passes the filter; none (offset 0) when there is none.
DataPtr DoSearchDirectory(CatalogWindowInfo* cInfo, const DataPtr& folder, const DataPtr& start, ParmHandle filter);
// The next hit on all disks after `start`.
DataPtr DoSearchAllVolumes(CatalogWindowInfo* cInfo, const DataPtr& start, ParmHandle filter);
// The first selection entry from `from` whose item passes.
SelectionEntry* DoSearchSelectionsOnly(CatalogWindowInfo* cInfo, SelectionEntry* from, ParmHandle filter);
// The next hit within the selection from entry `from` after `start`; `found`
// receives the entry in which it lies.
DataPtr DoSearchWithinSelections(CatalogWindowInfo* cInfo, SelectionEntry* from, const DataPtr& start,
                                 SelectionEntry*& found, ParmHandle filter);
// The number of items the all-disks or current-folder scope visits.
uint32_t CountItemsToSearch(CatalogWindowInfo* cInfo, bool allDisks);
// Reads a record, through the read-ahead window when its volume is spilled.
void GetFileDataFromSearchBuffer(CatalogWindowInfo* cInfo, const DataPtr& ref, FileDirInfo& record);
// Empties and frees the read-ahead window; every searching command ends with it.
void ClearSearchBuffer();
// Appends a hit to the result list.
void AddItemToSearchReport(CatalogWindowInfo* cInfo, const DataPtr& ref);
// Frees the result list.
void DisposeSearchResults();

// Items visited by the walk of the current search; the progress bar and
// the stop flag are served every kSearchPollInterval of them.
extern uint32_t searchVisitedCount;
constexpr uint32_t kSearchPollInterval = 1024;
// Starts the count of a new search.
void StartSearchCount();

// ---- Search modes ----

bool DoFindFirst(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks);
bool DoFindFirstInSelectionsOnly(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks);
bool DoFindFirstWithinSelections(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks);
bool FindAgain(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks);
bool FindAll(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks, bool list);
bool DoFindAllInSelectionsOnly(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks,
                               bool list);
bool DoFindAllWithinSelections(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle filter, bool allDisks,
                               bool list);
// Selects every listed item that carries kFDFlagged, clearing the flag.
void AddAllSelections(CatalogWindowInfo* cInfo, tb::Window* window, bool redrawEach);
// Opens every folder above the item so that it becomes a line.
void OpenParentHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& item);
// Closes the folders above the item down from the list's top lines.
void CloseParentHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& item);
// The display line of the item counted from 0; the number of lines when it is not a line.
int32_t FindScrollLocation(CatalogWindowInfo* cInfo, const DataPtr& item);

// ---- Locating catalogued disks ----

// When the mounted volume is a disk of the catalog, puts a criterion "serial
// number equals the disk's serial" at the head of `list`, joined by OR.
void AddDiskToParmList(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, ParmHandle& list);
// Selects the disks the list describes (or beeps for an empty list), then
// frees the list.
void LocateAVolume(CatalogWindowInfo* winInfo, tb::Window* window, ParmHandle list);
