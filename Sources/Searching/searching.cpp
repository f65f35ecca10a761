// Resolution of criteria, the verdict of filter trees, and the search walk:
// pre-order steps through a folder's subtree, the four scopes, the read-ahead
// window over spilled volumes and the list of hits. Calls the records, the
// criterion tests, the progress protocol and the memory layer.
#include "Sources/Searching/searching.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Searching/searchTests.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"

uint8_t gSaveAutoFilter = 0;

// ---------------------------------------------------------------------------
// Resolution

static void SetTextToNumber(SearchParm& p, uint32_t n) {
    // A Str255 keeps its length in byte 0, so the copy takes that byte as well as the digits.
    Str255 digits;
    UNumToString(int64_t(n), digits);
    std::memcpy(p.text, digits, size_t(digits[0]) + 1);
}

// Turns the typed digits into p.value. Empty text or any other character gives false and leaves
// the value as it was. A number above the limit rewrites both value and text, so the two agree:
// with a limit of 100, "250" runs 2, 25, 101 and ends as value 100 and text "100".
bool VerifyItemSize(ParmHandle parm, uint32_t limit) {
    SearchParm& p = Parm(parm);
    if (p.text[0] == 0) return false;
    // Read saturating: however many digits, the number only grows to the limit.
    uint64_t n = 0;
    for (int i = 1; i <= p.text[0]; ++i) {
        const uint8_t c = p.text[i];
        if (c < '0' || c > '9') return false;
        // Holding n at limit + 1 keeps the next multiplication far inside 64 bits, yet leaves n
        // above the limit for the test below. The loop still runs on, so a non-digit after a huge
        // number is rejected too.
        n = std::min<uint64_t>(n * 10 + (c - '0'), uint64_t(limit) + 1);
    }
    if (n > limit) {
        p.value = limit;
        SetTextToNumber(p, limit);
    } else {
        p.value = uint32_t(n);
    }
    return true;
}

static uint32_t NumberLimit(int16_t criterion) {
    switch (criterion) {
    case kCritSize: case kCritFreeSpace: return kSizeLimitKB;
    case kCritDepth: return kDepthLimit;
    default: return kCountLimit;
    }
}

// The start of today, local time; yesterday is the calendar day before.
static uint32_t StartOfToday() {
    const uint32_t now = UGetDateTime();
    return now - now % 86400;
}

// Sets the span in seconds that goes with the date operator. Today and yesterday also overwrite
// p.value from the clock, so they move with the calendar each time the criterion is resolved. The
// operators on, before, after and not on keep the date they were given.
static void ResolveDate(SearchParm& p) {
    switch (p.op) {
    case kDateOn: case kDateBefore: case kDateAfter: case kDateNotOn:
        p.tolerance = 0;
        break;
    case kDateToday:
        p.tolerance = 0;
        p.value = StartOfToday();
        break;
    case kDateYesterday: {
        p.tolerance = 0;
        const uint32_t today = StartOfToday();
        // The value is unsigned: without this check, a clock still in its first day would wrap to
        // a date near the top of the range.
        p.value = today >= 86400 ? today - 86400 : 0;
        break;
    }
    // The operator number carries the count: 9 to 11 mean 1 to 3 days, 13 to 15 mean 1 to 3 weeks,
    // 17 to 19 mean 1 to 3 months of 31 days. Operator 18, for example, gives 2 * 2678400 seconds,
    // or 62 days.
    case 9: case 10: case 11: p.tolerance = uint32_t(p.op - 8) * 86400; break;
    case 13: case 14: case 15: p.tolerance = uint32_t(p.op - 12) * 604800; break;
    case 17: case 18: case 19: p.tolerance = uint32_t(p.op - 16) * 2678400; break;
    case kDateWithin186Days: p.tolerance = 16070400; break;
    default: break;
    }
}

// Stores the text in both forms, length-prefixed and UTF-8, the latter cut to 255 bytes plus its
// zero. The patterns are not touched, so ResolveSearchParm has to run afterwards.
void SetSearchParmText(SearchParm& p, const std::string& utf8) {
    std::string unicode;
    tb::UTF8ToCatalogNames(utf8, p.text, unicode);
    unicode.resize(tb::UTF8PrefixBytes(unicode, 255));
    std::memcpy(p.unicodeText, unicode.c_str(), unicode.size() + 1);
}

// The UTF-8 pattern of a name criterion: the whole text as typed, folded
// unless the case must match.
static void ResolveUnicodePattern(SearchParm& p) {
    // Forces an end to the text, so that building the string below cannot read past the array. An
    // empty UTF-8 text falls back to the length-prefixed one.
    p.unicodeText[sizeof p.unicodeText - 1] = 0;
    std::string text = p.unicodeText[0] ? std::string(p.unicodeText) : tb::PStrToUTF8(p.text);
    std::string folded;
    // Folding can change the number of bytes, which is why the cut to the record's size comes
    // after it.
    if (p.matchCase) folded = text;
    else tb::CaseFoldUTF8(text, folded);
    // Cut, at a character, to what the record holds.
    size_t keep = std::min(folded.size(), sizeof p.unicodePattern - 1);
    while (keep > 0 && keep < folded.size() && (uint8_t(folded[keep]) & 0xC0) == 0x80) --keep;
    // keep now stands at the end or on the first byte of a character. If the limit fell between
    // the two bytes of "é" (C3 A9), the loop stepped back over A9 and the whole character is
    // dropped.
    folded.resize(keep);
    std::memcpy(p.unicodePattern, folded.c_str(), folded.size() + 1);
}

// Binds the criterion's test and derives the values that test compares with. False means the
// criterion is unknown or its text is unusable.
bool ResolveSearchParm(ParmHandle parm) {
    SearchParm& p = Parm(parm);
    const CriterionTest test = CriterionTestFor(p.criterion);
    if (!test) return false;
    // Bound before the text is checked, so a criterion that returns false for its text still has a
    // test to call.
    p.test = test;
    switch (p.criterion) {
    case kCritGroup:
        // A group has nothing of its own to derive; ResolveFilter reaches its members through
        // firstChild.
        return true;
    case kCritName: case kCritKind: case kCritItemNote: case kCritParentName: case kCritAncestorName:
    case kCritVersion: case kCritComment:
        FoldSearchPattern(p.text, p.matchCase != 0, p.pattern);
        if (p.criterion == kCritName || p.criterion == kCritParentName || p.criterion == kCritAncestorName)
            ResolveUnicodePattern(p);
        return p.text[0] != 0;
    case kCritSize: case kCritDepth: case kCritItemsInFolder: case kCritAllItemsBelow: case kCritFreeSpace:
    case kCritSerial:
        return VerifyItemSize(parm, NumberLimit(p.criterion));
    case kCritType: case kCritCreator:
        if (p.text[0] != 4) return false;
        // Packs the four bytes with the first one highest: "TEXT" becomes 0x54455854. Case is
        // kept.
        p.value = uint32_t(p.text[1]) << 24 | uint32_t(p.text[2]) << 16 | uint32_t(p.text[3]) << 8 | p.text[4];
        return true;
    case kCritCreated: case kCritModified: case kCritScanDate: case kCritLabelDate:
        ResolveDate(p);
        return true;
    default:  // label, attribute, disk type
        return true;
    }
}

// Resolves siblings by the loop and group members by recursion, and has to run before the tree is
// evaluated, since evaluation calls the bound tests. The results are ignored, so one incomplete
// criterion does not keep the others from being resolved.
void ResolveFilter(ParmHandle tree) {
    for (ParmHandle p = tree; p; p = Parm(p).next) {
        ResolveSearchParm(p);
        ResolveFilter(Parm(p).firstChild);
    }
}

// ---------------------------------------------------------------------------
// Evaluation

bool EvaluateParm(CatalogWindowInfo* cInfo, ParmHandle first, const DataPtr& ref, const FileDirInfo& record) {
    // Called without a null check: EvaluateFilter and EvaluateSubFilter look at the first test
    // before they come here.
    bool r = Parm(first).test(cInfo, first, ref, record);
    // Works strictly from left to right with no precedence. Each connector joins its own entry to
    // the next one, so the last entry's connector is not read. "A or B and C" means (A or B) and
    // C: with A true and C false the verdict is false.
    for (ParmHandle prev = first, p = Parm(first).next; p; prev = p, p = Parm(p).next) {
        const SearchParm& q = Parm(p);
        // A later criterion without a test counts as failed; its connector then decides what that
        // does to the verdict.
        const bool t = q.test ? q.test(cInfo, p, ref, record) : false;
        switch (Parm(prev).connector) {
        case kConnectAnd: r = r && t; break;
        case kConnectOr: r = r || t; break;
        case kConnectXor: r = r != t; break;
        default: return false;
        }
    }
    return r;
}

// A group with no members, or whose first member has no test, passes the item: joined by "and" it
// changes nothing, joined by "or" it makes the verdict so far true.
bool EvaluateSubFilter(CatalogWindowInfo* cInfo, ParmHandle group, const DataPtr& ref, const FileDirInfo& record) {
    const ParmHandle first = Parm(group).firstChild;
    if (!first || !Parm(first).test) return true;
    return EvaluateParm(cInfo, first, ref, record);
}

// Without a usable filter every item passes, so a walk then stops at each item it tests.
bool EvaluateFilter(CatalogWindowInfo* cInfo, ParmHandle filter, const DataPtr& ref, const FileDirInfo& record) {
    if (!filter || !Parm(filter).test) return true;
    return EvaluateParm(cInfo, filter, ref, record);
}

// ---------------------------------------------------------------------------
// The read-ahead window

tb::Handle searchBuffer = nullptr;
// The volume whose records the window holds. Together with the two offsets below it identifies the
// contents: srbStartOff is the first offset held, srbEndOff the first one past the end. Both are
// record offsets, not file positions.
VolumeHandle diskInBuffer = nullptr;
uint32_t srbStartOff = 0;
uint32_t srbEndOff = 0;
uint32_t searchBufferCount = 0;
// While nonzero, every read goes to GetFileData; ClearSearchBuffer sets it back to 0.
uint8_t dontUseSearchBuffer = 0;

// The records a read-ahead window can hold: none when memory gave no buffer.
static uint32_t SearchBufferRoom() {
    const size_t size = tb::GetHandleSize(searchBuffer);
    // Rounding down to whole records keeps a record from being cut at the window's end. Were a
    // record 100 bytes, a buffer of 1050 would give 1034 / 100 * 100 = 1000.
    return size > 16 ? uint32_t(size - 16) / kRecordSize * kRecordSize : 0;
}

// False when there is no window to read into; the record is then read alone.
static bool RefillSearchBuffer(CatalogWindowInfo* cInfo, const DataPtr& ref) {
    if (!searchBuffer) searchBuffer = NewMemoryBuffer();
    const uint32_t room = SearchBufferRoom();
    if (room == 0) return false;
    VolumeHandle volume = ref.volume;
    // The caller has checked that a whole record lies at this offset, so the unsigned difference
    // cannot wrap.
    const uint32_t rest = volume->areaLength + kRootOffset - ref.offset;
    srbStartOff = ref.offset;
    diskInBuffer = volume;
    searchBufferCount = std::min(rest, room);
    srbEndOff = srbStartOff + searchBufferCount;
    // Offsets count from kRootOffset, whereas the volume's area in the scratch file starts at
    // scratchPos; the difference is taken out here.
    const uint64_t pos = uint64_t(uint32_t(volume->scratchPos)) + (ref.offset - kRootOffset);
    size_t actual = 0;
    if (tb::FSReadFork(cInfo->scratchRefNum, pos, searchBuffer->bytes, searchBufferCount, &actual) != tb::noErr ||
        actual != searchBufferCount)
        DeathAlert(1);
    return true;
}

void GetFileDataFromSearchBuffer(CatalogWindowInfo* cInfo, const DataPtr& ref, FileDirInfo& record) {
    VolumeHandle volume = ref.volume;
    // Roots of spilled volumes stay in memory; parents met while climbing lie
    // before the window and are read one by one.
    if (!(volume->volumeState & kVolItemsSpilled) || dontUseSearchBuffer || ref.offset == kRootOffset ||
        volume->scratchPos < 0 || (volume == diskInBuffer && ref.offset < srbStartOff)) {
        GetFileData(ref, record, cInfo->scratchRefNum);
        return;
    }
    // Only the upper end needs checking: an offset before the window on this same volume was
    // already sent to GetFileData above.
    if (!(searchBufferCount != 0 && volume == diskInBuffer && ref.offset < srbEndOff)) {
        // These checks must precede a refill. A window starting at a misaligned offset would put
        // every later record in it out of step, and an offset past the area would wrap the
        // remaining length.
        if (ref.offset < kFirstItemOffset || (ref.offset - kRootOffset) % kRecordSize != 0 ||
            uint64_t(ref.offset - kRootOffset) + kRecordSize > volume->areaLength) {
            GetFileData(ref, record, cInfo->scratchRefNum);  // a broken link: the record layer stops on it
            return;
        }
        if (!RefillSearchBuffer(cInfo, ref)) {
            GetFileData(ref, record, cInfo->scratchRefNum);
            return;
        }
    }
    std::memcpy(&record, searchBuffer->bytes + (ref.offset - srbStartOff), kRecordSize);
}

// The range and volume are reset along with the buffer; left standing, they would make a later
// read look like a hit in a block that is gone.
void ClearSearchBuffer() {
    searchBufferCount = srbStartOff = srbEndOff = 0;
    diskInBuffer = nullptr;
    dontUseSearchBuffer = 0;
    if (searchBuffer) {
        tb::DisposeHandle(searchBuffer);
        searchBuffer = nullptr;
    }
    ReallocateBuffer();
}

// ---------------------------------------------------------------------------
// The list of hits

tb::Handle searchResultHandle = nullptr;
uint32_t searchResultCount = 0;
static bool sFoundCountChanged = false;

// Room for more entries: the block doubles, so appending stays cheap.
static bool GrowSearchResults() {
    // This is the capacity of the block; searchResultCount says how many entries are in use.
    const size_t have = tb::GetHandleSize(searchResultHandle) / sizeof(ReportItem);
    if (searchResultCount < have) return true;
    const size_t want = std::max<size_t>(64, have * 2);
    if (tb::SetHandleSize(searchResultHandle, want * sizeof(ReportItem)) == tb::noErr) return true;
    // If doubling fails, one more entry is tried: a full block of 64 asks for 128 first, then for
    // 65.
    return tb::SetHandleSize(searchResultHandle, (have + 1) * sizeof(ReportItem)) == tb::noErr;
}

void AddItemToSearchReport(CatalogWindowInfo*, const DataPtr& ref) {
    ReallocateBuffer();
    if (tb::FreeMem() < minFreeRAM) TryToIncreaseFreeMemory();
    if (!searchResultHandle) {
        searchResultHandle = tb::NewHandleClear(64 * sizeof(ReportItem));
        searchResultCount = 0;
    }
    const bool grown = searchResultHandle && GrowSearchResults();
    ReallocateBuffer();
    // Either shortage stops the search through longOperationAborted. If only the spare memory is
    // low, the slot exists and this hit is still stored; if the list could not grow, the hit is
    // dropped.
    if (!grown || tb::FreeMem() < minFreeRAM - 10000) {
        ShowNoMoreRAMBox(19);
        longOperationAborted = true;
        if (!grown) return;
    }
    // Taken only after the growth, because resizing may move the block.
    auto* items = reinterpret_cast<ReportItem*>(searchResultHandle->bytes);
    items[searchResultCount] = ReportItem{ref, 0};
    searchResultCount += 1;
    sFoundCountChanged = true;
}

void DisposeSearchResults() {
    if (searchResultHandle) tb::DisposeHandle(searchResultHandle);
    searchResultHandle = nullptr;
    searchResultCount = 0;
}

// The progress window's third line: the number of hits so far.
static void ShowFoundCount() {
    Str255 line;
    UNumToString(int64_t(searchResultCount), line);
    InsertCommasInNum(line);
    Str255 suffix;
    UGetLocalizedPString(searchResultCount == 1 ? "suffix string item found suffix" : "suffix string items found suffix",
                         suffix);
    CatenatePStrings(line, suffix);
    SetStatusWindowAuxText(line);
    sFoundCountChanged = false;
}

// ---------------------------------------------------------------------------
// The walk

uint32_t searchVisitedCount = 0;

void StartSearchCount() {
    searchVisitedCount = 0;
    sFoundCountChanged = false;
}

// One visited item: the bar and the stop keys are served every
// kSearchPollInterval items. True when the user stopped.
static inline bool StepSearch() {
    // The mask needs kSearchPollInterval to be a power of two. With 64, for instance, only counts
    // 64, 128, 192 and so on get past this line, and a stop is noticed only there.
    if ((++searchVisitedCount & (kSearchPollInterval - 1)) != 0) return false;
    if (sFoundCountChanged) ShowFoundCount();
    // Capped before the cast, as a larger count would turn negative.
    StepLongOperationTo(int32_t(std::min<uint32_t>(searchVisitedCount, INT32_MAX)),
                        kOSStepProgressBar | kOSActivateProgressWindow);
    return longOperationAborted;
}

// Looks at the item's own flag only. Items inside a hidden folder are left out because the walk
// does not enter it.
static inline bool HiddenAndNotShown(const CatalogWindowInfo* cInfo, const FileDirInfo& record) {
    return (record.flags & kFDHidden) && !(cInfo->viewFlags & kViewShowHidden);
}

// Goes to the first child, else to the next sibling, else climbs to the nearest ancestor that has
// one. If the folder holds A, with a1 inside, and B, the steps are A, a1, B, end. On entry record
// must be the one at position; at the end position.offset is 0 and record is not refreshed.
void SGetNextItemInDirectory(CatalogWindowInfo* cInfo, const DataPtr& folder, DataPtr& position,
                             FileDirInfo& record, bool respectHidden) {
    const bool skipInside = respectHidden && HiddenAndNotShown(cInfo, record);
    if ((record.flags & kFDContainer) && record.firstChild != 0 && !skipInside) {
        position.offset = record.firstChild;
    } else if (position.offset != kRootOffset && record.nextSibling != 0) {
        position.offset = record.nextSibling;
    } else {
        DataPtr item = position;
        FileDirInfo itemRecord = record;
        for (;;) {
            if (item.offset == kRootOffset || IsVolumeRootItem(itemRecord)) {
                position.offset = 0;
                return;
            }
            const DataPtr parent{item.volume, itemRecord.parent};
            // Back at the searched folder: its own siblings lie outside the search, so the walk
            // ends here.
            if (DataEqual(parent, folder)) {
                position.offset = 0;
                return;
            }
            FileDirInfo parentRecord;
            GetFileDataFromSearchBuffer(cInfo, parent, parentRecord);
            // Depth has to fall with every climb, so the loop ends even if parent links form a
            // ring.
            if (parentRecord.depth >= itemRecord.depth) {  // a parent link that does not climb
                position.offset = 0;
                return;
            }
            if (parent.offset != kRootOffset && parentRecord.nextSibling != 0) {
                position.offset = parentRecord.nextSibling;
                break;
            }
            item = parent;
            itemRecord = parentRecord;
        }
    }
    GetFileDataFromSearchBuffer(cInfo, position, record);
}

// Searches below the folder; the folder itself is not tested. A given start is not tested again
// either: the walk resumes with the item after it. An empty result means the subtree is exhausted.
DataPtr DoSearchDirectory(CatalogWindowInfo* cInfo, const DataPtr& folder, const DataPtr& start, ParmHandle filter) {
    DataPtr position;
    FileDirInfo record;
    if (start.volume && start.offset != 0) {
        position = start;
        GetFileDataFromSearchBuffer(cInfo, position, record);
        SGetNextItemInDirectory(cInfo, folder, position, record, true);
    } else {
        FileDirInfo folderRecord;
        GetFileDataFromSearchBuffer(cInfo, folder, folderRecord);
        if (!(folderRecord.flags & kFDContainer) || folderRecord.firstChild == 0) return {};
        position = {folder.volume, folderRecord.firstChild};
        GetFileDataFromSearchBuffer(cInfo, position, record);
    }
    const bool showsHidden = (cInfo->viewFlags & kViewShowHidden) != 0;
    while (position.offset != 0) {
        // A stop returns the place reached, not yet tested, so the caller has to look at
        // longOperationAborted to tell it from a hit.
        if (StepSearch()) return position;
        if (!((record.flags & kFDHidden) && !showsHidden) && EvaluateFilter(cInfo, filter, position, record))
            return position;
        SGetNextItemInDirectory(cInfo, folder, position, record, true);
    }
    return {};
}

DataPtr DoSearchAllVolumes(CatalogWindowInfo* cInfo, const DataPtr& start, ParmHandle filter) {
    const bool resuming = start.volume && start.offset != 0;
    VolumeHandle volume = resuming ? start.volume : cInfo->volumeListHead;
    for (; volume; volume = volume->nextVolume) {
        const DataPtr root{volume, kRootOffset};
        const bool holdsStart = resuming && volume == start.volume;
        // The volume holding the start skips its root, which the search has already passed; each
        // later volume has its root tested before its contents.
        if (!holdsStart) {
            FileDirInfo rootRecord;
            GetFileData(root, rootRecord, cInfo->scratchRefNum);
            if (EvaluateFilter(cInfo, filter, root, rootRecord)) return root;
        }
        // Continuing from the root itself searches its subtree from the start.
        const DataPtr from = holdsStart && start.offset != kRootOffset ? start : DataPtr{};
        const DataPtr hit = DoSearchDirectory(cInfo, root, from, filter);
        // The abort flag is checked even without a hit, so that a stop does not go on into the
        // next volume.
        if (hit.offset != 0 || longOperationAborted) return hit;
    }
    return {};
}

// Tests the selected items alone, not their contents. The entry passed in is tested too, so
// continuing after a hit means passing the entry that follows it.
SelectionEntry* DoSearchSelectionsOnly(CatalogWindowInfo* cInfo, SelectionEntry* from, ParmHandle filter) {
    for (SelectionEntry* e = from; e; e = e->next) {
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        if (EvaluateFilter(cInfo, filter, e->spec, record)) return e;
    }
    return nullptr;
}

// The start belongs to the entry passed as from. After a hit, found and the returned item are the
// pair to hand back in order to continue.
DataPtr DoSearchWithinSelections(CatalogWindowInfo* cInfo, SelectionEntry* from, const DataPtr& start,
                                 SelectionEntry*& found, ParmHandle filter) {
    DataPtr resumeAt = start;
    for (SelectionEntry* e = from; e; e = e->next) {
        FileDirInfo record;
        GetFileData(e->spec, record, cInfo->scratchRefNum);
        const bool fresh = resumeAt.offset == 0 || !resumeAt.volume;
        if (fresh) {
            // A selected ancestor's subtree covers this entry already.
            if (SWIsAncestorSelected(cInfo, e->spec)) continue;
            if (EvaluateFilter(cInfo, filter, e->spec, record)) {
                found = e;
                return e->spec;
            }
        }
        if (record.flags & kFDContainer) {
            // A fresh entry, or one that was itself the last hit, has its subtree searched from
            // the first child; otherwise the walk goes on after the last hit inside it.
            const DataPtr from = fresh || DataEqual(resumeAt, e->spec) ? DataPtr{} : resumeAt;
            const DataPtr hit = DoSearchDirectory(cInfo, e->spec, from, filter);
            if (hit.offset != 0 || longOperationAborted) {
                found = e;
                return hit;
            }
        }
        // The resume point applies to the first entry only; the ones after it start fresh.
        resumeAt = {};
    }
    found = nullptr;
    return {};
}

uint32_t CountItemsToSearch(CatalogWindowInfo* cInfo, bool allDisks) {
    if (allDisks || !cInfo->levelStack) {
        uint64_t total = 0;
        for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
            FileDirInfo root;
            GetFileData({v, kRootOffset}, root, cInfo->scratchRefNum);
            total += root.descendantCount;
        }
        // Two disks of 3,000,000,000 items add up to 6,000,000,000, which is capped at
        // 4,294,967,295; a plain cast would leave 1,705,032,704.
        return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
    }
    FileDirInfo folder;
    GetFileData(cInfo->levelStack->spec, folder, cInfo->scratchRefNum);
    return folder.descendantCount;
}
