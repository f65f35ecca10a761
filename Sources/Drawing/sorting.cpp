// Display order and sorting. The lines of a catalog window are its item
// records visited in display order; each open container's chain of children
// is kept in the window's file order by a lazy sort that relinks, never moves.
// Calls the records, the cell texts, the progress window and the alerts.
#include "Sources/Drawing/sorting.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Text.h"

// ---------------------------------------------------------------------------
// Records as the walkers see them

static inline void ReadItem(const CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record) {
    GetFileData(ptr, record, cInfo->scratchRefNum);
}

static inline void WriteItem(const CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record) {
    PutFileData(ptr, record, cInfo->scratchRefNum);
}

static inline bool IsHiddenLine(const CatalogWindowInfo* cInfo, const FileDirInfo& record) {
    return (record.flags & kFDHidden) && !(cInfo->viewFlags & kViewShowHidden);
}

// A container whose children follow it in display order. A chain that
// starts at 0 counts as empty whatever the counts say.
static inline bool PassesOpenTest(const CatalogWindowInfo* cInfo, const FileDirInfo& record) {
    return (record.flags & kFDContainer) && (record.flags & kFDExpanded) && record.descendantCount != 0 &&
           record.firstChild != 0 && !IsHiddenLine(cInfo, record);
}

// The level the window shows: none at All Disks.
namespace {
struct LevelView {
    bool inLevel = false;
    DataPtr spec;
    uint32_t depth = 0;
};
}  // namespace

static LevelView CurrentLevel(const CatalogWindowInfo* cInfo) {
    LevelView level;
    if (const HierarchyLevel* top = cInfo->levelStack) {
        level.inLevel = true;
        level.spec = top->spec;
        level.depth = top->depth;
    }
    return level;
}

static bool LevelIsEmpty(const CatalogWindowInfo* cInfo, const LevelView& level) {
    FileDirInfo container;
    ReadItem(cInfo, level.spec, container);
    return container.descendantCount == 0 || container.firstChild == 0;
}

// Below a level only records deeper than the level container are lines.
static inline bool InsideLevel(const LevelView& level, const FileDirInfo& record) {
    return !level.inLevel || record.depth > level.depth;
}

// A sorted chain leads all over the item area, and each step of a walk
// would wait for memory: the record after the one just read is asked for
// ahead, so that it is on its way while the caller looks at this one.
static inline void PrefetchItem(VolumeHandle volume, uint32_t offset) {
    if (offset < kRootOffset || (volume->volumeState & kVolItemsSpilled)) return;
    const size_t at = size_t(offset - kRootOffset);
    if (at + kRecordSize > tb::GetHandleSize(volume->items)) return;
    __builtin_prefetch(volume->items->bytes + at);
    __builtin_prefetch(volume->items->bytes + at + kRecordSize - 1);
}

static bool MoveTo(const CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, DataPtr& out,
                   FileDirInfo& outRecord) {
    out = {volume, offset};
    ReadItem(cInfo, out, outRecord);
    PrefetchItem(volume, outRecord.nextSibling);
    return true;
}

static bool NextVolumeRoot(const CatalogWindowInfo* cInfo, VolumeHandle volume, DataPtr& out,
                           FileDirInfo& outRecord) {
    if (!volume->nextVolume) return false;
    return MoveTo(cInfo, volume->nextVolume, kRootOffset, out, outRecord);
}

// ---------------------------------------------------------------------------
// Walkers of display order

// A scan lays a container's subtree out right after it, so once its chain
// has been sorted its records are scattered over that stretch of the item
// area. Reading the stretch through once, in address order, brings it into
// the cache at memory speed; the walk or sort that follows then finds every
// record there instead of paying a cache miss per line. Spilled volumes and
// containers whose children were moved in later simply gain nothing.
// Where the warming reads leave their sum: somewhere the compiler cannot see
// through, so the reads stay.
static volatile uint8_t sWarmSink;

static void WarmSubtree(const DataPtr& container, const FileDirInfo& record) {
    // A stretch much larger than a core's cache would only push itself out;
    // the sub-folders of such a container are warmed one by one instead.
    constexpr size_t kMaxWarm = 640 * 1024, kLine = 64;
    const VolumeRecord* volume = container.volume;
    if ((volume->volumeState & kVolItemsSpilled) || !volume->items) return;
    const size_t start = size_t(container.offset - kRootOffset) + kRecordSize;
    const size_t size = tb::GetHandleSize(volume->items);
    if (start >= size) return;
    const size_t length = std::min(size_t(record.descendantCount) * kRecordSize, size - start);
    if (length > kMaxWarm) return;
    const uint8_t* bytes = volume->items->bytes + start;
    uint8_t sum = 0;
    for (size_t k = 0; k < length; k += kLine) sum ^= bytes[k];
    sWarmSink = sum;
}

// Climbs from x, whose record has no next sibling, to the next sibling of
// the nearest ancestor that has one.
static bool ClimbToNext(const CatalogWindowInfo* cInfo, const LevelView& level, DataPtr x, FileDirInfo xr,
                        DataPtr& out, FileDirInfo& outRecord) {
    for (;;) {
        const DataPtr p{x.volume, xr.parent};
        FileDirInfo pr;
        ReadItem(cInfo, p, pr);
        if (p.offset == kRootOffset || pr.depth == 0)
            return !level.inLevel && NextVolumeRoot(cInfo, x.volume, out, outRecord);
        if (level.inLevel && pr.depth <= level.depth) return false;  // left the level container
        if (pr.depth >= xr.depth) return false;                      // a parent link that does not climb
        if (pr.nextSibling != 0) {
            MoveTo(cInfo, x.volume, pr.nextSibling, out, outRecord);
            return InsideLevel(level, outRecord);
        }
        x = p;
        xr = pr;
    }
}

// One step forwards from x, before the hidden skip.
static bool StepNext(const CatalogWindowInfo* cInfo, const LevelView& level, const DataPtr& x,
                     const FileDirInfo& xr, bool descend, DataPtr& out, FileDirInfo& outRecord) {
    if (descend && PassesOpenTest(cInfo, xr)) {
        if (xr.descendantCount > 64) WarmSubtree(x, xr);
        MoveTo(cInfo, x.volume, xr.firstChild, out, outRecord);
        return InsideLevel(level, outRecord);
    }
    if (x.offset == kRootOffset) return !level.inLevel && NextVolumeRoot(cInfo, x.volume, out, outRecord);
    if (xr.nextSibling != 0) {
        MoveTo(cInfo, x.volume, xr.nextSibling, out, outRecord);
        return InsideLevel(level, outRecord);
    }
    return ClimbToNext(cInfo, level, x, xr, out, outRecord);
}

// Where the chains of recently met containers end. A chain of children is
// linked from its head, so a step back over the end of an open folder would
// walk the whole chain to find its last child, every time: a wheel turned to
// and fro there would cost the folder's length per line. A hint is only used
// when the child it names still ends that container's chain, which its own
// record and its previous sibling's confirm; sorting, scanning or a freed
// volume at the same address then simply miss.
namespace {
struct LastChildHint {
    const VolumeRecord* volume = nullptr;
    uint32_t container = 0;
    uint32_t child = 0;
};
thread_local LastChildHint sLastChildHints[64];
}  // namespace

static LastChildHint& LastChildHintOf(const DataPtr& container) {
    const uintptr_t key = (reinterpret_cast<uintptr_t>(container.volume) >> 4) ^ (container.offset / kRecordSize);
    return sLastChildHints[key % std::size(sLastChildHints)];
}

static bool IsRecordOffset(VolumeHandle volume, uint32_t offset) {
    return offset >= kRootOffset && (offset - kRootOffset) % kRecordSize == 0 &&
           (offset - kRootOffset) / kRecordSize < VolumeRecordCount(volume);
}

// Whether `child` is the last of the container's children; its record in `cr`.
static bool EndsChain(const CatalogWindowInfo* cInfo, const DataPtr& container, const FileDirInfo& record,
                      uint32_t child, FileDirInfo& cr) {
    if (child == kRootOffset || !IsRecordOffset(container.volume, child)) return false;
    ReadItem(cInfo, {container.volume, child}, cr);
    if (cr.parent != container.offset || cr.nextSibling != 0) return false;
    if (cr.prevSibling == 0) return record.firstChild == child;
    if (cr.prevSibling == kRootOffset || !IsRecordOffset(container.volume, cr.prevSibling)) return false;
    FileDirInfo pr;
    ReadItem(cInfo, {container.volume, cr.prevSibling}, pr);
    return pr.nextSibling == child && pr.parent == container.offset;
}

// The last visible descendant of e (e itself when it is closed).
static void FindLastEntryInDirectory(const CatalogWindowInfo* cInfo, DataPtr& e, FileDirInfo& er) {
    while (PassesOpenTest(cInfo, er)) {
        LastChildHint& hint = LastChildHintOf(e);
        DataPtr c{e.volume, er.firstChild};
        FileDirInfo cr;
        if (hint.volume == e.volume && hint.container == e.offset && EndsChain(cInfo, e, er, hint.child, cr)) {
            c.offset = hint.child;
        } else {
            ReadItem(cInfo, c, cr);
            for (uint32_t n = 1; cr.nextSibling != 0 && n < er.childCount; ++n) {
                c.offset = cr.nextSibling;
                ReadItem(cInfo, c, cr);
            }
            hint = {e.volume, e.offset, c.offset};
        }
        e = c;
        er = cr;
    }
}

// One step backwards from x, before the hidden skip.
static bool StepPrev(const CatalogWindowInfo* cInfo, const LevelView& level, const DataPtr& x,
                     const FileDirInfo& xr, DataPtr& out, FileDirInfo& outRecord) {
    if (x.offset == kRootOffset) {
        if (level.inLevel || !x.volume->prevVolume) return false;
        MoveTo(cInfo, x.volume->prevVolume, kRootOffset, out, outRecord);
        FindLastEntryInDirectory(cInfo, out, outRecord);
        return true;
    }
    if (xr.prevSibling != 0) {
        MoveTo(cInfo, x.volume, xr.prevSibling, out, outRecord);
        FindLastEntryInDirectory(cInfo, out, outRecord);
        return InsideLevel(level, outRecord);
    }
    MoveTo(cInfo, x.volume, xr.parent, out, outRecord);
    return InsideLevel(level, outRecord);
}

bool GetNextEntry(CatalogWindowInfo* cInfo, DataPtr ref, bool descend, DataPtr& outRef, FileDirInfo& outRecord) {
    const LevelView level = CurrentLevel(cInfo);
    if (level.inLevel && LevelIsEmpty(cInfo, level)) return false;
    FileDirInfo xr;
    ReadItem(cInfo, ref, xr);
    if (!StepNext(cInfo, level, ref, xr, descend, outRef, outRecord)) return false;
    while (IsHiddenLine(cInfo, outRecord)) {
        const DataPtr h = outRef;
        const FileDirInfo hr = outRecord;
        if (!StepNext(cInfo, level, h, hr, true, outRef, outRecord)) return false;
    }
    return true;
}

bool GetPrevEntry(CatalogWindowInfo* cInfo, DataPtr ref, DataPtr& outRef, FileDirInfo& outRecord) {
    const LevelView level = CurrentLevel(cInfo);
    if (level.inLevel && LevelIsEmpty(cInfo, level)) return false;
    FileDirInfo xr;
    ReadItem(cInfo, ref, xr);
    if (!StepPrev(cInfo, level, ref, xr, outRef, outRecord)) return false;
    while (IsHiddenLine(cInfo, outRecord)) {
        const DataPtr h = outRef;
        const FileDirInfo hr = outRecord;
        if (!StepPrev(cInfo, level, h, hr, outRef, outRecord)) return false;
    }
    return true;
}

bool GetFirstEntry(CatalogWindowInfo* cInfo, DataPtr& outRef, FileDirInfo& outRecord) {
    if (!cInfo->volumeListHead) return false;
    const LevelView level = CurrentLevel(cInfo);
    if (level.inLevel) {
        FileDirInfo container;
        ReadItem(cInfo, level.spec, container);
        if (container.descendantCount == 0 || container.firstChild == 0) return false;
        MoveTo(cInfo, level.spec.volume, container.firstChild, outRef, outRecord);
    } else {
        MoveTo(cInfo, cInfo->volumeListHead, kRootOffset, outRef, outRecord);
    }
    if (IsHiddenLine(cInfo, outRecord)) return GetNextEntry(cInfo, outRef, true, outRef, outRecord);
    return true;
}

bool GetLastEntry(CatalogWindowInfo* cInfo, DataPtr& outRef, FileDirInfo& outRecord) {
    if (!cInfo->volumeListTail) return false;
    const LevelView level = CurrentLevel(cInfo);
    if (level.inLevel) {
        ReadItem(cInfo, level.spec, outRecord);
        if (outRecord.descendantCount == 0) return false;
        // The level container is stored closed; its contents are the lines.
        outRecord.flags |= kFDExpanded;
        outRef = level.spec;
        FindLastEntryInDirectory(cInfo, outRef, outRecord);
        if (!InsideLevel(level, outRecord)) return false;
    } else {
        MoveTo(cInfo, cInfo->volumeListTail, kRootOffset, outRef, outRecord);
        FindLastEntryInDirectory(cInfo, outRef, outRecord);
    }
    if (IsHiddenLine(cInfo, outRecord)) return GetPrevEntry(cInfo, outRef, outRef, outRecord);
    return true;
}

// ---------------------------------------------------------------------------
// Storage order

static void NextVolumeOrEnd(const CatalogWindowInfo* cInfo, DataPtr& ref, FileDirInfo& record) {
    if (!NextVolumeRoot(cInfo, ref.volume, ref, record)) ref.offset = 0;
}

void GetNextUnsortedItem(CatalogWindowInfo* cInfo, DataPtr& ref, FileDirInfo& record) {
    if ((record.flags & kFDContainer) && record.firstChild != 0) {
        MoveTo(cInfo, ref.volume, record.firstChild, ref, record);
        return;
    }
    if (ref.offset == kRootOffset) {
        NextVolumeOrEnd(cInfo, ref, record);
        return;
    }
    while (record.nextSibling == 0) {
        const uint16_t depth = record.depth;
        MoveTo(cInfo, ref.volume, record.parent, ref, record);
        if (ref.offset == kRootOffset || record.depth >= depth) {
            NextVolumeOrEnd(cInfo, ref, record);
            return;
        }
    }
    MoveTo(cInfo, ref.volume, record.nextSibling, ref, record);
}

// ---------------------------------------------------------------------------
// Leading characters of sort texts
//
// A chain sort compares each text many times. Every key carries the
// collation ranks of its first sixteen positions, packed so that comparing
// two packs as numbers gives the comparison's own answer wherever they
// differ; only equal packs leave the answer to the full comparison. A digit
// run takes a position for its length (leading zeros dropped) and one for
// each digit, which is how runs compare by value. The ranks are read off the
// comparison itself, character by character, once.

namespace {
struct CollationRanks {
    uint8_t rank[256] = {};
    uint8_t firstDigit = 0;  // the ten digits hold ranks firstDigit to firstDigit + 9
    bool usable = false;
};
using RankPack = unsigned __int128;
constexpr int kPackLanes = 16;
}  // namespace

static inline bool IsDigitChar(uint8_t c) { return c >= '0' && c <= '9'; }

static int16_t CompareChars(uint8_t a, uint8_t b) {
    const unsigned char sa[2] = {1, a}, sb[2] = {1, b};
    return UCompareStringBase(sa, sb, tb::kCompareCaseInsensitive);
}

static CollationRanks BuildCollationRanks() {
    CollationRanks r;
    uint8_t order[256];
    for (int c = 0; c < 256; ++c) order[c] = uint8_t(c);
    std::stable_sort(order, order + 256, [](uint8_t a, uint8_t b) { return CompareChars(a, b) < 0; });
    int next = 0;
    for (int k = 0; k < 256; ++k) {
        if (k == 0 || CompareChars(order[k - 1], order[k]) != 0) ++next;
        if (next > 255) return r;  // too many distinct ranks for a byte: packs stay unused
        r.rank[order[k]] = uint8_t(next);
    }
    // The digits must hold ten ranks of their own, in value order, in one run.
    r.firstDigit = r.rank[uint8_t('0')];
    for (int c = 0; c < 256; ++c) {
        const bool inRun = r.rank[c] >= r.firstDigit && r.rank[c] <= r.firstDigit + 9;
        if (inRun != IsDigitChar(uint8_t(c))) return r;
        if (IsDigitChar(uint8_t(c)) && r.rank[c] != r.firstDigit + (c - '0')) return r;
    }
    r.usable = true;
    return r;
}

static const CollationRanks& Ranks() {
    static const CollationRanks sRanks = BuildCollationRanks();
    return sRanks;
}

// The packed ranks of a text's leading positions, big-endian; 0 marks the
// end, or the positions left after a digit run of ten digits or more.
static RankPack LeadingRanks(const unsigned char* text) {
    const CollationRanks& r = Ranks();
    if (!r.usable) return 0;
    uint8_t lanes[kPackLanes] = {};
    int n = 0;
    for (size_t i = 1, length = text[0]; n < kPackLanes && i <= length;) {
        if (!IsDigitChar(text[i])) {
            lanes[n++] = r.rank[text[i++]];
            continue;
        }
        size_t start = i;
        while (i <= length && IsDigitChar(text[i])) ++i;
        while (start + 1 < i && text[start] == '0') ++start;
        const size_t run = i - start;
        if (run >= 10) {
            lanes[n++] = uint8_t(r.firstDigit + 9);
            break;
        }
        lanes[n++] = uint8_t(r.firstDigit + run - 1);
        for (size_t k = start; k < i && n < kPackLanes; ++k) lanes[n++] = r.rank[text[k]];
    }
    RankPack pack = 0;
    for (uint8_t lane : lanes) pack = pack << 8 | lane;
    return pack;
}

static inline int16_t CompareSortTexts(RankPack packA, const unsigned char* a, RankPack packB,
                                       const unsigned char* b) {
    if (packA != packB) return packA < packB ? -1 : 1;
    return UCompareStringNumerically(a, b);
}

// ---------------------------------------------------------------------------
// Sort keys of the file methods

namespace {
// What one item brings to a comparison under one file method: a number, or
// a text, and always the name for ties.
struct FileSortKey {
    uint64_t number = 0;
    const unsigned char* name = nullptr;
    const unsigned char* text = nullptr;
    RankPack namePack = 0;  // leading ranks of name and text
    RankPack textPack = 0;
};
}  // namespace

static bool MethodComparesText(int method) {
    return method == kFileSortKind || method == kFileSortLabel || method == kFileSortItemNotes ||
           method == kFileSortVersion || method == kFileSortComment;
}

static bool MethodIsName(int method) { return method == kFileSortName || method == kFileSortPath; }

// The archive's Finder code of a container, all ones for a plain folder so
// that folders come after every file and archive.
static uint64_t ContainerCode(tb::OSType code) { return code == tb::FourCC("    ") ? 0xFFFFFFFFu : code; }

static uint64_t FileSortNumber(int method, const FileDirInfo& r) {
    const bool container = r.flags & kFDContainer;
    switch (method) {
    case kFileSortSize: return r.size;
    case kFileSortType: return container ? ContainerCode(GetArchiveType(int16_t(r.archiveType))) : r.fileType;
    case kFileSortCreator:
        return container ? ContainerCode(GetArchiveCreator(int16_t(r.archiveType))) : r.fileCreator;
    case kFileSortCreated: return r.created;
    case kFileSortModified: return r.modified;
    case kFileSortItems: return container ? r.childCount : 0xFFFFFFFFu;
    case kFileSortLocked: return (r.flags & kFDLocked) ? 1 : 0;
    default: return 0;
    }
}

static void FileSortText(CatalogWindowInfo* cInfo, int method, const DataPtr& ref, const FileDirInfo& r,
                         Str255 text) {
    text[0] = 0;
    switch (method) {
    case kFileSortKind:
        if ((r.flags & kFDContainer) && GetArchiveType(int16_t(r.archiveType)) == tb::FourCC("    ")) {
            text[0] = 1;  // plain folders, application folders included, after every kind of file
            text[1] = 0xFF;
        } else {
            GetKindString(cInfo, ref, r, text);
        }
        break;
    case kFileSortLabel: GetLabelString(cInfo, r, text); break;
    case kFileSortItemNotes: GetItemNotesString(cInfo, r, ref, text); break;
    case kFileSortVersion: GetVersionString(cInfo, r, ref, text); break;
    case kFileSortComment: GetCommentString(cInfo, r, ref, text); break;
    default: break;
    }
}

static inline int16_t CompareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The one comparison of every file method; comparators and the keyed chain
// sort both come here, so that a sort with precomputed keys gives exactly
// the order of the comparator.
static int16_t CompareFileKeys(int method, bool descending, const FileSortKey& a, const FileSortKey& b) {
    if (MethodIsName(method)) {
        const int16_t r = CompareSortTexts(a.namePack, a.name, b.namePack, b.name);
        return descending ? int16_t(-r) : r;
    }
    int16_t r;
    if (!MethodComparesText(method)) r = CompareNumbers(a.number, b.number);
    else if (a.text == b.text) r = 0;  // one shared copy
    else r = CompareSortTexts(a.textPack, a.text, b.textPack, b.text);
    if (r != 0) return descending ? int16_t(-r) : r;
    // Ties by name, ascending whatever the direction.
    return CompareSortTexts(a.namePack, a.name, b.namePack, b.name);
}

static int16_t CompareItems(int method, CatalogWindowInfo* cInfo, const DataPtr& a, const FileDirInfo& ra,
                            const DataPtr& b, const FileDirInfo& rb) {
    Str255 nameA, nameB, textA, textB;
    GetItemName(cInfo, a, ra, nameA);
    GetItemName(cInfo, b, rb, nameB);
    FileSortKey ka{FileSortNumber(method, ra), nameA, textA, LeadingRanks(nameA), 0};
    FileSortKey kb{FileSortNumber(method, rb), nameB, textB, LeadingRanks(nameB), 0};
    if (MethodComparesText(method)) {
        FileSortText(cInfo, method, a, ra, textA);
        FileSortText(cInfo, method, b, rb, textB);
        ka.textPack = LeadingRanks(textA);
        kb.textPack = LeadingRanks(textB);
    }
    return CompareFileKeys(method, cInfo->fileSortDescending != 0, ka, kb);
}

#define FILE_COMPARATOR(NAME, METHOD)                                                                         \
    int16_t NAME(CatalogWindowInfo* cInfo, const DataPtr& a, const FileDirInfo& ra, const DataPtr& b,        \
                 const FileDirInfo& rb) {                                                                     \
        return CompareItems(METHOD, cInfo, a, ra, b, rb);                                                     \
    }
FILE_COMPARATOR(FNameComp, kFileSortName)
FILE_COMPARATOR(FSizeComp, kFileSortSize)
FILE_COMPARATOR(FKindComp, kFileSortKind)
FILE_COMPARATOR(FTypeComp, kFileSortType)
FILE_COMPARATOR(FCreatorComp, kFileSortCreator)
FILE_COMPARATOR(FCrDateComp, kFileSortCreated)
FILE_COMPARATOR(FMdDateComp, kFileSortModified)
FILE_COMPARATOR(FItemsComp, kFileSortItems)
FILE_COMPARATOR(FLockedComp, kFileSortLocked)
FILE_COMPARATOR(FPathComp, kFileSortPath)
FILE_COMPARATOR(FFinderLabelComp, kFileSortLabel)
FILE_COMPARATOR(FItemNotesComp, kFileSortItemNotes)
FILE_COMPARATOR(FVersionComp, kFileSortVersion)
FILE_COMPARATOR(FCommentComp, kFileSortComment)
#undef FILE_COMPARATOR

// Comparator and sorted column (header number) of each file method.
static const FileCompareProc kFileComparators[15] = {
    nullptr,      FNameComp,   FSizeComp,   FKindComp,        FTypeComp,      FCreatorComp,  FCrDateComp, FMdDateComp,
    FItemsComp,   FLockedComp, FPathComp,   FFinderLabelComp, FItemNotesComp, FVersionComp,  FCommentComp};
static const uint16_t kFileSortColumns[15] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 13, 14, 16, 17, 18};

// The method of one of the comparators above; 0 for any other.
static int MethodOfComparator(FileCompareProc proc) {
    if (!proc) return kFileSortName;
    for (int m = kFileSortName; m <= kFileSortComment; ++m)
        if (kFileComparators[m] == proc) return m;
    return 0;
}

static int FileMethodOf(const CatalogWindowInfo* cInfo) {
    const int16_t m = int16_t(cInfo->fileSortMethod);
    return m >= kFileSortName && m <= kFileSortComment ? int(m) : int(kFileSortName);
}

int16_t CurrentSortKey(const CatalogWindowInfo* cInfo) {
    return int16_t(FileMethodOf(cInfo) * 2 + (cInfo->fileSortDescending ? 1 : 0));
}

// ---------------------------------------------------------------------------
// Chain sort of one container
//
// The sort buffer is the one of the whole application: it grows to the
// largest container sorted and is released when the outermost sort ends.
// With one of the comparators above, each child's key (its name, and the
// number or text of the method) is computed once as the chain is loaded and
// the quicksort compares keys; with any other comparator it reads the two
// records of every comparison.

namespace {
struct KeyedItem {
    RankPack namePack;
    RankPack textPack;
    uint64_t number;
    uint32_t offset;
    uint32_t nameAt;  // positions of the name and the text in the key texts
    uint32_t textAt;
};
}  // namespace

static tb::Handle sortBuffer = nullptr;
static tb::Handle sKeyTexts = nullptr;
static int sSortDepth = 0;

static bool EnsureBlock(tb::Handle& block, size_t size) {
    if (!block) {
        block = tb::NewHandleClear(size);
        return block != nullptr;
    }
    if (tb::GetHandleSize(block) >= size) return true;
    return tb::SetHandleSize(block, std::max(size, tb::GetHandleSize(block) * 3 / 2)) == tb::noErr;
}

static void ReleaseSortBuffers() {
    tb::DisposeHandle(sortBuffer);
    tb::DisposeHandle(sKeyTexts);
    sortBuffer = sKeyTexts = nullptr;
}

static inline void StepSortProgress() { StepLongOperation(kOSStepProgressBar | kOSActivateProgressWindow); }

// Sorting by keys held in the sort buffer.
namespace {
struct KeyedItems {
    KeyedItem* items;
    const uint8_t* texts;
    int method;
    bool descending;

    FileSortKey KeyOf(const KeyedItem& k) const {
        return {k.number, texts + k.nameAt, texts + k.textAt, k.namePack, k.textPack};
    }
    KeyedItem Hold(int32_t k) const { return items[k]; }
    int16_t Compare(const KeyedItem& pivot, int32_t k) const {
        return CompareFileKeys(method, descending, KeyOf(pivot), KeyOf(items[k]));
    }
    void Swap(int32_t i, int32_t j) { std::swap(items[i], items[j]); }
    uint32_t OffsetAt(int32_t k) const { return items[k].offset; }
};

// Sorting by the window's comparator over record offsets.
struct ComparedItems {
    CatalogWindowInfo* cInfo;
    VolumeHandle volume;
    uint32_t* offsets;
    FileCompareProc compare;

    struct Held {
        DataPtr ref;
        FileDirInfo record;
    };
    Held Hold(int32_t k) const {
        Held h{{volume, offsets[k]}, {}};
        ReadItem(cInfo, h.ref, h.record);
        return h;
    }
    int16_t Compare(const Held& pivot, int32_t k) const {
        const DataPtr ref{volume, offsets[k]};
        FileDirInfo record;
        ReadItem(cInfo, ref, record);
        return compare(cInfo, pivot.ref, pivot.record, ref, record);
    }
    void Swap(int32_t i, int32_t j) { std::swap(offsets[i], offsets[j]); }
    uint32_t OffsetAt(int32_t k) const { return offsets[k]; }
};
}  // namespace

// Partition around the middle record, held by value for the whole pass.
template <class Items>
static void BufferSplit(Items& items, int32_t low, int32_t high, int32_t& outLow, int32_t& outHigh) {
    const auto pivot = items.Hold(low + (high - low) / 2);
    int32_t i = low, j = high;
    do {
        // The bounds only matter to a comparator that contradicts itself.
        while (i < high && items.Compare(pivot, i) > 0) ++i;
        while (j > low && items.Compare(pivot, j) < 0) --j;
        if (i <= j) {
            items.Swap(i, j);
            ++i;
            --j;
        }
    } while (i <= j);
    outLow = i;
    outHigh = j;
}

// Quicksort recursing into the smaller part and looping over the larger, so
// the stack stays shallow whatever the input. Every record counts one step.
template <class Items>
static void SortBuffer(Items& items, int32_t low, int32_t high) {
    if (low == high) StepSortProgress();
    while (low < high) {
        int32_t i, j;
        BufferSplit(items, low, high, i, j);
        for (int32_t k = j + 1; k < i; ++k) StepSortProgress();
        if (i == high) StepSortProgress();
        if (low == j) StepSortProgress();
        const bool right = i < high, left = low < j;
        if (right && left) {
            if (high - i < j - low) {
                SortBuffer(items, i, high);
                high = j;
            } else {
                SortBuffer(items, low, j);
                low = i;
            }
        } else if (right) {
            low = i;
        } else if (left) {
            high = j;
        } else {
            return;
        }
    }
}

// The offsets of the container's chain, in chain order; a chain shorter
// than childCount means a damaged catalog, which is fatal.
static uint32_t* LoadBufferForSort(CatalogWindowInfo* cInfo, const DataPtr& container,
                                   const FileDirInfo& record) {
    const uint32_t n = record.childCount;
    if (!EnsureBlock(sortBuffer, size_t(n) * sizeof(uint32_t))) DeathAlert(2);
    auto* offsets = reinterpret_cast<uint32_t*>(sortBuffer->bytes);
    DataPtr c{container.volume, record.firstChild};
    for (uint32_t k = 0; k < n; ++k) {
        if (c.offset == 0) DeathAlert(1);
        FileDirInfo cr;
        ReadItem(cInfo, c, cr);
        offsets[k] = c.offset;
        c.offset = cr.nextSibling;
    }
    return offsets;
}

static uint32_t AppendKeyText(size_t& used, const unsigned char* text, bool& ok) {
    const size_t at = used, length = size_t(text[0]) + 1;
    if (!EnsureBlock(sKeyTexts, used + length)) {
        ok = false;
        return 0;
    }
    std::memcpy(sKeyTexts->bytes + used, text, length);
    used += length;
    return uint32_t(at);
}

// Column texts such as the kind repeat among a container's items: equal
// texts share one copy, which the comparison then recognises at once
// instead of comparing the texts, and their leading ranks are worked out
// once. Names are not shared.
namespace {
struct SharedText {
    uint32_t at;
    RankPack pack;
};
std::deque<std::string> sColumnTextCopies;  // the keys' bytes, which never move
std::unordered_map<std::string_view, SharedText> sColumnTexts;
}  // namespace

static void ForgetColumnTexts() {
    sColumnTexts.clear();
    sColumnTextCopies.clear();
}

static SharedText AppendColumnText(size_t& used, const unsigned char* text, bool& ok) {
    const std::string_view bytes(reinterpret_cast<const char*>(text + 1), text[0]);
    auto it = sColumnTexts.find(bytes);
    if (it != sColumnTexts.end()) return it->second;
    const SharedText shared{AppendKeyText(used, text, ok), LeadingRanks(text)};
    if (ok) sColumnTexts.emplace(sColumnTextCopies.emplace_back(bytes), shared);
    return shared;
}

// The keys of the container's chain; false when memory does not allow them.
static bool LoadKeysForSort(CatalogWindowInfo* cInfo, const DataPtr& container, const FileDirInfo& record,
                            int method) {
    const uint32_t n = record.childCount;
    if (!EnsureBlock(sortBuffer, size_t(n) * sizeof(KeyedItem))) return false;
    auto* items = reinterpret_cast<KeyedItem*>(sortBuffer->bytes);
    const bool withText = MethodComparesText(method);
    size_t used = 0;
    bool ok = true;
    ForgetColumnTexts();
    DataPtr c{container.volume, record.firstChild};
    for (uint32_t k = 0; k < n && ok; ++k) {
        if (c.offset == 0) DeathAlert(1);
        FileDirInfo cr;
        ReadItem(cInfo, c, cr);
        Str255 name, text;
        GetItemName(cInfo, c, cr, name);
        items[k].number = FileSortNumber(method, cr);
        items[k].offset = c.offset;
        items[k].nameAt = AppendKeyText(used, name, ok);
        items[k].namePack = LeadingRanks(name);
        items[k].textAt = items[k].nameAt;
        items[k].textPack = items[k].namePack;
        if (withText) {
            FileSortText(cInfo, method, c, cr, text);
            const SharedText shared = AppendColumnText(used, text, ok);
            items[k].textAt = shared.at;
            items[k].textPack = shared.pack;
        }
        c.offset = cr.nextSibling;
    }
    ForgetColumnTexts();
    return ok;
}

// Relinks the chain in the order of the buffer; no record moves.
template <class Items>
static void ClearBufferFromSort(CatalogWindowInfo* cInfo, const DataPtr& container, FileDirInfo& record,
                                const Items& items) {
    const int32_t n = int32_t(record.childCount);
    ReadItem(cInfo, container, record);
    record.firstChild = items.OffsetAt(0);
    WriteItem(cInfo, container, record);
    for (int32_t k = 0; k < n; ++k) {
        const DataPtr c{container.volume, items.OffsetAt(k)};
        FileDirInfo cr;
        ReadItem(cInfo, c, cr);
        cr.prevSibling = k > 0 ? items.OffsetAt(k - 1) : 0;
        cr.nextSibling = k + 1 < n ? items.OffsetAt(k + 1) : 0;
        WriteItem(cInfo, c, cr);
    }
}

static void SortChain(CatalogWindowInfo* cInfo, const DataPtr& container, FileDirInfo& record) {
    const int32_t n = int32_t(record.childCount);
    const int method = MethodOfComparator(cInfo->fileCompare);
    if (record.descendantCount > 64) WarmSubtree(container, record);
    if (method != 0 && LoadKeysForSort(cInfo, container, record, method)) {
        KeyedItems items{reinterpret_cast<KeyedItem*>(sortBuffer->bytes), sKeyTexts->bytes, method,
                         cInfo->fileSortDescending != 0};
        SortBuffer(items, 0, n - 1);
        ClearBufferFromSort(cInfo, container, record, items);
        return;
    }
    ComparedItems items{cInfo, container.volume, LoadBufferForSort(cInfo, container, record),
                        cInfo->fileCompare ? cInfo->fileCompare : FNameComp};
    SortBuffer(items, 0, n - 1);
    ClearBufferFromSort(cInfo, container, record, items);
}

// ---------------------------------------------------------------------------
// Lazy sort

static void ArmSortingProgress() {
    if (statBoxInUse) return;  // the progress window of the running operation serves
    Str255 title, text;
    UGetLocalizedPString("progress bar string sorting title", title);
    UGetLocalizedPString("progress bar string sorting message", text);
    StartStatusBox(title, text, false, false, 2147483647, false);
}

static void SortThisDirectory(CatalogWindowInfo* cInfo, const DataPtr& container, FileDirInfo& record) {
    // Sub-chains first, depth first, each with its own key test.
    DataPtr c{container.volume, record.firstChild};
    for (uint32_t k = 0; k < record.childCount && c.offset != 0; ++k) {
        FileDirInfo cr;
        ReadItem(cInfo, c, cr);
        if ((cr.flags & kFDContainer) && (cr.flags & kFDExpanded)) SortDirectory(cInfo, c, cr);
        c.offset = cr.nextSibling;
    }
    SortChain(cInfo, container, record);
}

void SortDirectory(CatalogWindowInfo* cInfo, const DataPtr& container, FileDirInfo& record) {
    if (!(record.flags & kFDContainer) || !(record.flags & kFDExpanded)) return;
    const int16_t key = CurrentSortKey(cInfo);
    if (record.sortKey == key) return;
    record.sortKey = key;
    if (record.childCount == 0) return;
    ArmSortingProgress();
    WriteItem(cInfo, container, record);
    ++sSortDepth;
    SortThisDirectory(cInfo, container, record);
    if (--sSortDepth == 0) ReleaseSortBuffers();
}

void SortEntireList(CatalogWindowInfo* cInfo) {
    if (!cInfo) return;
    if (const HierarchyLevel* level = cInfo->levelStack) {
        FileDirInfo record;
        ReadItem(cInfo, level->spec, record);
        record.flags |= kFDExpanded;  // sorted as if open; it stays stored closed
        SortDirectory(cInfo, level->spec, record);
        record.flags &= uint16_t(~kFDExpanded);
        WriteItem(cInfo, level->spec, record);
    } else {
        for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
            const DataPtr root{v, kRootOffset};
            FileDirInfo record;
            ReadItem(cInfo, root, record);
            SortDirectory(cInfo, root, record);
            WriteItem(cInfo, root, record);
        }
    }
    ResetLongOperation();
}

// ---------------------------------------------------------------------------
// Volume comparators

static inline int16_t CompareSerials(VolumeHandle a, VolumeHandle b) { return CompareNumbers(a->serial, b->serial); }

static uint64_t VolumeSortNumber(int method, VolumeHandle v, const FileDirInfo& root) {
    switch (method) {
    case kVolumeSortSize: return root.size - v->freeBytes;  // used bytes: a root's size is the capacity
    case kVolumeSortCreated: return root.created;
    case kVolumeSortModified: return root.modified;
    case kVolumeSortFree: return v->freeBytes;
    case kVolumeSortScanDate: return v->scanDate;
    case kVolumeSortItems: return root.childCount;
    case kVolumeSortLocked: return (root.flags & kFDLocked) ? 1 : 0;
    default: return 0;
    }
}

static bool VolumeMethodComparesText(int method) {
    return method == kVolumeSortKind || method == kVolumeSortLabel || method == kVolumeSortDiskLabel ||
           method == kVolumeSortItemNotes || method == kVolumeSortComment;
}

static void VolumeSortText(CatalogWindowInfo* cInfo, int method, VolumeHandle v, const FileDirInfo& root,
                           Str255 text) {
    const DataPtr ref{v, kRootOffset};
    text[0] = 0;
    switch (method) {
    case kVolumeSortKind: GetKindString(cInfo, ref, root, text); break;
    case kVolumeSortLabel: GetLabelString(cInfo, root, text); break;
    case kVolumeSortDiskLabel: GetDiskLabelString(cInfo, root, *v, text); break;
    case kVolumeSortItemNotes: GetItemNotesString(cInfo, root, ref, text); break;
    case kVolumeSortComment: GetCommentString(cInfo, root, ref, text); break;
    default: break;
    }
}

static int16_t CompareVolumeNames(CatalogWindowInfo* cInfo, VolumeHandle a, const FileDirInfo& ra, VolumeHandle b,
                                  const FileDirInfo& rb) {
    Str255 nameA, nameB;
    GetItemName(cInfo, {a, kRootOffset}, ra, nameA);
    GetItemName(cInfo, {b, kRootOffset}, rb, nameB);
    const int16_t r = UCompareStringNumerically(nameA, nameB);
    return r != 0 ? r : CompareSerials(a, b);
}

static int16_t CompareVolumes(int method, CatalogWindowInfo* cInfo, VolumeHandle a, VolumeHandle b) {
    if (!b) return a ? -1 : 0;
    if (!a) return 1;
    const bool descending = cInfo->volumeSortDescending != 0;
    FileDirInfo ra, rb;
    ReadItem(cInfo, {a, kRootOffset}, ra);
    ReadItem(cInfo, {b, kRootOffset}, rb);
    int16_t r;
    if (method == kVolumeSortName || method == kVolumeSortPath) {
        r = CompareVolumeNames(cInfo, a, ra, b, rb);
    } else if (method == kVolumeSortSerial) {
        r = CompareSerials(a, b);
    } else if (VolumeMethodComparesText(method)) {
        Str255 textA, textB;
        VolumeSortText(cInfo, method, a, ra, textA);
        VolumeSortText(cInfo, method, b, rb, textB);
        r = UCompareStringNumerically(textA, textB);
        // Equal kinds go by name and serial, ascending whatever the direction.
        if (r == 0 && method == kVolumeSortKind) return CompareVolumeNames(cInfo, a, ra, b, rb);
        if (r == 0) r = CompareSerials(a, b);
    } else {
        r = CompareNumbers(VolumeSortNumber(method, a, ra), VolumeSortNumber(method, b, rb));
        if (r == 0) r = CompareSerials(a, b);
    }
    return descending ? int16_t(-r) : r;
}

#define VOLUME_COMPARATOR(NAME, METHOD) \
    int16_t NAME(CatalogWindowInfo* cInfo, VolumeHandle a, VolumeHandle b) { return CompareVolumes(METHOD, cInfo, a, b); }
VOLUME_COMPARATOR(VNameComp, kVolumeSortName)
VOLUME_COMPARATOR(VSerialComp, kVolumeSortSerial)
VOLUME_COMPARATOR(VSizeComp, kVolumeSortSize)
VOLUME_COMPARATOR(VCrDateComp, kVolumeSortCreated)
VOLUME_COMPARATOR(VMdDateComp, kVolumeSortModified)
VOLUME_COMPARATOR(VFreeComp, kVolumeSortFree)
VOLUME_COMPARATOR(VScanDateComp, kVolumeSortScanDate)
VOLUME_COMPARATOR(VItemsComp, kVolumeSortItems)
VOLUME_COMPARATOR(VKindComp, kVolumeSortKind)
VOLUME_COMPARATOR(VLockedComp, kVolumeSortLocked)
VOLUME_COMPARATOR(VPathComp, kVolumeSortPath)
VOLUME_COMPARATOR(VFinderLabelComp, kVolumeSortLabel)
VOLUME_COMPARATOR(VDiskLabelComp, kVolumeSortDiskLabel)
VOLUME_COMPARATOR(VItemNotesComp, kVolumeSortItemNotes)
VOLUME_COMPARATOR(VCommentComp, kVolumeSortComment)
#undef VOLUME_COMPARATOR

static const VolumeCompareProc kVolumeComparators[16] = {
    nullptr,     VNameComp,   VSerialComp, VSizeComp,        VCrDateComp,    VMdDateComp,   VFreeComp,  VScanDateComp,
    VItemsComp,  VKindComp,   VLockedComp, VPathComp,        VFinderLabelComp, VDiskLabelComp, VItemNotesComp,
    VCommentComp};
static const uint16_t kVolumeSortColumns[16] = {0, 1, 11, 2, 6, 7, 8, 9, 10, 3, 12, 13, 14, 15, 16, 18};

// ---------------------------------------------------------------------------
// Volume list, methods, forced resorts

static void UnlinkVolume(VolumeHandle& head, VolumeHandle v) {
    if (v->prevVolume) v->prevVolume->nextVolume = v->nextVolume;
    else head = v->nextVolume;
    if (v->nextVolume) v->nextVolume->prevVolume = v->prevVolume;
}

void SortVolumeList(CatalogWindowInfo* cInfo) {
    if (!cInfo) return;
    ArmSortingProgress();
    const VolumeCompareProc compare = cInfo->volumeCompare ? cInfo->volumeCompare : VNameComp;
    VolumeHandle remaining = cInfo->volumeListHead;
    cInfo->volumeListHead = cInfo->volumeListTail = nullptr;
    // Repeated minimum selection: stable, and the list is short.
    while (remaining) {
        StepSortProgress();
        VolumeHandle candidate = nullptr;
        for (VolumeHandle v = remaining; v; v = v->nextVolume) {
            StepSortProgress();
            if (compare(cInfo, v, candidate) < 0) candidate = v;
        }
        UnlinkVolume(remaining, candidate);
        candidate->prevVolume = cInfo->volumeListTail;
        candidate->nextVolume = nullptr;
        if (cInfo->volumeListTail) cInfo->volumeListTail->nextVolume = candidate;
        else cInfo->volumeListHead = candidate;
        cInfo->volumeListTail = candidate;
    }
    ResetLongOperation();
}

static void RequestRebuild(CatalogWindowInfo* cInfo) {
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
}

// One list's half of SetSortingMethod. Codes 1..lastMethod choose a method,
// the two after it the direction; any other code sorts by name. False for
// -1 (this list's method stays).
template <typename Proc, size_t N>
static bool SetListSorting(int16_t code, const Proc (&comparators)[N], const uint16_t (&columns)[N],
                           uint16_t& method, Proc& compare, uint16_t& column, uint8_t& descending) {
    constexpr int16_t lastMethod = int16_t(N - 1);
    if (code == -1) return false;
    if (code <= lastMethod) method = uint16_t(code);
    if (code >= 1 && code <= lastMethod) {
        compare = comparators[code];
        column = columns[code];
    } else if (code == lastMethod + 1 || code == lastMethod + 2) {
        descending = code == lastMethod + 2;
    } else {
        compare = comparators[1];
        column = columns[1];
    }
    return true;
}

void SetSortingMethod(CatalogWindowInfo* cInfo, int16_t fileCode, int16_t volumeCode, bool resort) {
    if (!cInfo) return;
    static_assert(std::size(kFileComparators) == kFileSortComment + 1 && kFileSortDescending == kFileSortComment + 2);
    static_assert(std::size(kVolumeComparators) == kVolumeSortComment + 1 &&
                  kVolumeSortDescending == kVolumeSortComment + 2);
    if (SetListSorting(fileCode, kFileComparators, kFileSortColumns, cInfo->fileSortMethod, cInfo->fileCompare,
                       cInfo->fileSortColumn, cInfo->fileSortDescending) &&
        resort) {
        RequestRebuild(cInfo);
        SortEntireList(cInfo);
    }
    if (SetListSorting(volumeCode, kVolumeComparators, kVolumeSortColumns, cInfo->volumeSortMethod,
                       cInfo->volumeCompare, cInfo->volumeSortColumn, cInfo->volumeSortDescending) &&
        resort) {
        RequestRebuild(cInfo);
        SortVolumeList(cInfo);
    }
}

void ForceContainerResort(CatalogWindowInfo* cInfo, const DataPtr& item, const FileDirInfo& record) {
    if (!cInfo) return;
    const HierarchyLevel* level = cInfo->levelStack;
    DataPtr current = item;
    FileDirInfo cr = record;
    // Every ancestor up to the level container or the volume root is marked
    // never sorted: a key made stale by arithmetic could equal another
    // method's current key and leave the chain marked sorted when it is not.
    while (!(level && DataEqual(current, level->spec)) && current.offset != kRootOffset && !IsVolumeRootItem(cr)) {
        const DataPtr parent{current.volume, cr.parent};
        FileDirInfo pr;
        ReadItem(cInfo, parent, pr);
        if (pr.depth >= cr.depth && parent.offset != kRootOffset) break;  // a parent link that does not climb
        pr.sortKey = kNeverSorted;
        WriteItem(cInfo, parent, pr);
        current = parent;
        cr = pr;
    }
    SetSortingMethod(cInfo, int16_t(cInfo->fileSortMethod), -1, true);
}

// ---------------------------------------------------------------------------
// Heapsort for report windows

static void SwapRecords(uint8_t* a, uint8_t* b, size_t size) {
    for (size_t k = 0; k < size; ++k) std::swap(a[k], b[k]);
}

// Sifts position i down within 1..r; false when the user stopped the sort.
static bool SiftRecord(uint8_t* base, size_t size, int64_t i, int64_t r, SQSortCompare compare) {
    auto at = [&](int64_t k) { return base + size_t(k - 1) * size; };
    for (int64_t j = 2 * i; j <= r; j = 2 * j) {
        StepLongOperation(kOSDontStepProgressBar | kOSActivateProgressWindow);
        if (longOperationAborted) return false;
        if (j < r && compare(at(j), at(j + 1)) < 0) ++j;
        if (compare(at(i), at(j)) >= 0) break;
        SwapRecords(at(i), at(j), size);
        i = j;
    }
    return true;
}

void SQSort(void* base, int32_t count, int32_t size, SQSortCompare compare) {
    if (count <= 1 || size <= 0) return;
    auto* bytes = static_cast<uint8_t*>(base);
    const size_t recordSize = size_t(size);
    int64_t l = count / 2 + 1, r = count;
    for (;;) {
        int64_t i;
        if (l > 1) {
            --l;
            StepLongOperation(kOSDontStepProgressBar | kOSActivateProgressWindow);
            if (longOperationAborted) return;
            i = l;
        } else {
            SwapRecords(bytes, bytes + size_t(r - 1) * recordSize, recordSize);
            StepLongOperation(kOSStepProgressBar | kOSActivateProgressWindow);
            if (longOperationAborted) return;
            if (--r == 1) return;
            i = 1;
        }
        if (!SiftRecord(bytes, recordSize, i, r, compare)) return;
    }
}
