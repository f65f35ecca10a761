// Report columns and layout, and the ordering of report rows. A whole-list
// sort builds each row's main key once and compares keys, falling back on the
// full comparison for ties, so a million rows never rebuild a path or kind
// text per comparison.
#include "Sources/Reports/reportLayout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sources/Drawing/drawData.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Palvek/utilities_windows.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

// Lays out the columns and rows of a report, compares two rows, and sorts the whole list. The
// geometry functions share g_rLineHeight, which RResizeWindow sets, and turn the scroll bar's
// value into item indexes. RDataComp compares by one key and follows NextKey through the others on
// a tie; KeyedSort follows the same chain but on keys gathered beforehand. RDoSortItems fills the
// grSort variables before it runs KeyedSort, which reads the scratch file number from them.
// RDoSortSwitch stores a new sort key, sorts, and draws before and after.
int16_t g_rLineHeight = 18;
ReportWindowInfo* grSortRInfo = nullptr;
int16_t grSortHow = kRKeyName;
uint8_t grSortReverse = 0;
tb::FSIORefNum grSortscratchForkNum = 0;

// ---------------------------------------------------------------------------
// Columns and geometry

int32_t RShare(int32_t contentWidth, int32_t percent) {
    // Takes a percentage of the width left after 46 pixels are held back. A content width of 546
    // leaves 500, so 40 percent gives 200. The multiplication comes first so that the integer
    // division loses less than one pixel.
    return (percent * contentWidth - percent * 46) / 100;
}

// Returns how many entries of keys were filled. With the second set only the first two are
// written, so callers must not read beyond the count.
int RShownSetKeys(const ReportWindowInfo* r, int16_t keys[4]) {
    if (r->showSecondSet) {
        keys[0] = kRKeySerial;
        keys[1] = r->windowType == labelReportType ? kRKeyDiskLabel : kRKeyPath;
        return 2;
    }
    keys[0] = kRKeySize;
    keys[1] = kRKeyKind;
    keys[2] = kRKeyCreated;
    keys[3] = kRKeyModified;
    return 4;
}

// Name takes 40, and the columns of either set add up to 60, so a full row comes to 100. A changed
// width has to be balanced within its set.
static int32_t ColumnPercent(int16_t key) {
    switch (key) {
        case kRKeyName: return 40;
        case kRKeySize: return 10;
        case kRKeyKind: return 26;
        case kRKeyCreated:
        case kRKeyModified:
        case kRKeySerial: return 12;
        case kRKeyPath:
        case kRKeyDiskLabel: return 48;
        default: return 0;
    }
}

// Adds up the shares from the left until the key is reached. At a content width of 546 the name
// spans 30 to 230, size 230 to 280 and kind 280 to 410. A key that is not in the shown set gives
// false and leaves left and right untouched.
bool RColumnSpan(const ReportWindowInfo* r, int32_t contentWidth, int16_t key, int16_t& left, int16_t& right) {
    if (key == kRKeyIcon) {
        left = 0;
        right = 30;
        return true;
    }
    const int32_t x0 = 30 + RShare(contentWidth, 40);
    if (key == kRKeyName) {
        left = 30;
        right = int16_t(x0);
        return true;
    }
    int16_t keys[4];
    const int n = RShownSetKeys(r, keys);
    int32_t x = x0;
    for (int i = 0; i < n; ++i) {
        const int32_t end = x + RShare(contentWidth, ColumnPercent(keys[i]));
        if (keys[i] == key) {
            left = int16_t(x);
            right = int16_t(end);
            return true;
        }
        x = end;
    }
    return false;
}

int16_t RColumnJustification(int16_t key) { return key == kRKeySize || key == kRKeySerial ? 2 : 0; }

void RRowFont(int16_t& font, int16_t& size) {
    if (gPrefFlags & kPrefReportsUseListFont) {
        font = gCurrentFont;
        size = int16_t(gFontSize);
    } else {
        font = tb::kApplicationFont;
        size = 9;
    }
}

// The row is counted from the top of the view, not from the start of the list. With a line height
// of 18, row 2 runs from 36 to 54 below kRListTop, and each row's bottom is the next row's top.
void RGetRowRect(const tb::Rect& content, tb::Rect& out, int32_t row) {
    out.top = int16_t(kRListTop + row * g_rLineHeight);
    out.bottom = int16_t(kRListTop + (row + 1) * g_rLineHeight);
    out.left = content.left;
    out.right = int16_t(content.right - kRScrollStrip);
}

void RGetDataArea(WindowRef window, tb::Rect& out) {
    tb::GetWindowPortBounds(window, out);
    out.top = kRListTop;
    out.right = int16_t(out.right - kRScrollStrip);
}

void RGetVScrollBarRect(WindowRef window, tb::Rect& out) {
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    out.top = int16_t(content.top + 79);
    out.bottom = int16_t(content.bottom - 14);
    out.left = int16_t(content.right - kRScrollStrip);
    out.right = int16_t(content.right + 1);
}

// Turns a row of the view into an item index, and RRelRef does the reverse. With value 5, row 0 is
// item 4, and item 4 gives row 0 again.
int32_t RAbsRef(ReportWindowInfo* r, int32_t row) { return RWCGetVScrollBarCurrentValue(r) + row - 1; }
int32_t RRelRef(ReportWindowInfo* r, int32_t item) { return item - RWCGetVScrollBarCurrentValue(r) + 1; }

void RGetItemInfo(ReportWindowInfo* r, int32_t index, ReportItem& out) { out = RItems(r)[index]; }
void RPutItemInfo(ReportWindowInfo* r, int32_t index, const ReportItem& entry) { RItems(r)[index] = entry; }

uint64_t RItemSize(const DataPtr& spec, const FileDirInfo& record) {
    if (!IsVolumeRootItem(record) || !spec.volume) return record.size;
    // A disk counts what is used on it.
    return record.size > spec.volume->freeBytes ? record.size - spec.volume->freeBytes : 0;
}

// ---------------------------------------------------------------------------
// Comparison

namespace {

// Tests both ways rather than subtracting, because a difference of 64-bit sizes would not fit the
// small signed result.
template <typename T>
int16_t Compare(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// An item with no archive type gets the lower class and so comes first in an ascending icon sort.
int ItemClass(const FileDirInfo& record) { return record.archiveType == 0 ? 2 : 3; }

// Plain folders and disks sort after every kind of file.
bool KindIsFolderLike(const FileDirInfo& record) {
    return (record.flags & kFDContainer) && GetArchiveType(int16_t(record.archiveType)) == tb::FourCC("    ");
}

void KindText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (KindIsFolderLike(record)) {
        // A one-character Pascal string stands in for the kind, so all plain folders and disks tie
        // here and go on to the next key.
        text[0] = 1;
        text[1] = 0xFE;
        return;
    }
    GetKindString(cInfo, spec, record, text);
}

void DiskLabelText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    // The label belongs to the item's disk: its root's record tells the text.
    FileDirInfo root;
    // Reads the record at the root of the item's volume, so all rows from one disk get the same
    // text and tie on this key.
    GetFileData(DataPtr{spec.volume, kRootOffset}, root, cInfo ? cInfo->scratchRefNum : 0);
    GetDiskLabelString(cInfo, root, *spec.volume, text);
    (void)record;
}

void NameText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    // The length byte is cleared first so that the text is a valid empty string if GetItemName
    // writes nothing.
    text[0] = 0;
    GetItemName(cInfo, spec, record, text);
}

// The key after `key` on the report's tie chain.
int16_t NextKey(const ReportWindowInfo* r, int16_t key) {
    switch (key) {
        case kRKeyIcon: return kRKeyName;
        case kRKeyName: return kRKeySize;
        case kRKeySize: return kRKeyCreated;
        case kRKeyCreated: return kRKeyModified;
        case kRKeyModified: return kRKeySerial;
        case kRKeySerial: return r && r->windowType == labelReportType ? kRKeyDiskLabel : kRKeyPath;
        case kRKeyPath:
        case kRKeyDiskLabel: return kRKeyKind;
        default: return kRKeyIcon;
    }
}

int16_t CompareOne(ReportWindowInfo* r, const ReportItem& a, const ReportItem& b, const FileDirInfo& itemA,
                   const FileDirInfo& itemB, int16_t key) {
    CatalogWindowInfo* cInfo = r ? r->sourceInfo : nullptr;
    Str255 ta, tb_;
    switch (key) {
        case kRKeyIcon: return Compare(ItemClass(itemA), ItemClass(itemB));
        case kRKeyName:
            NameText(cInfo, a.spec, itemA, ta);
            NameText(cInfo, b.spec, itemB, tb_);
            return UCompareStringNumerically(ta, tb_);
        case kRKeySize: return Compare(RItemSize(a.spec, itemA), RItemSize(b.spec, itemB));
        case kRKeyCreated: return Compare(itemA.created, itemB.created);
        case kRKeyModified: return Compare(itemA.modified, itemB.modified);
        case kRKeySerial: return Compare(a.spec.volume->serial, b.spec.volume->serial);
        case kRKeyPath:
            GetPathString(cInfo, a.spec, ta);
            GetPathString(cInfo, b.spec, tb_);
            return UCompareStringNumerically(ta, tb_);
        case kRKeyDiskLabel:
            DiskLabelText(cInfo, a.spec, itemA, ta);
            DiskLabelText(cInfo, b.spec, itemB, tb_);
            return UCompareStringNumerically(ta, tb_);
        case kRKeyKind:
            KindText(cInfo, a.spec, itemA, ta);
            KindText(cInfo, b.spec, itemB, tb_);
            return UCompareStringNumerically(ta, tb_);
        default: return 0;
    }
}

}  // namespace

// The loop ends when the ring comes back to key, so key must lie on this report's ring: disk label
// for a label report, path for the others. Zero means that the rows are equal in every key on it.
int16_t RDataComp(ReportWindowInfo* r, const ReportItem& a, const ReportItem& b, const FileDirInfo& itemA,
                  const FileDirInfo& itemB, int16_t key, uint8_t reverse) {
    int16_t k = key;
    do {
        const int16_t result = CompareOne(r, a, b, itemA, itemB, k);
        // The reversal applies to whichever key decides, so ties are descending too. KeyedSort
        // gets the same effect by turning its finished order round.
        if (result != 0) return reverse ? int16_t(-result) : result;
        k = NextKey(r, k);
    } while (k != key);
    return 0;
}

// Has the form of a qsort comparison, which has no room for context, so the report, key and
// direction come from the grSort variables. They must be set first, and both records are read anew
// on each call.
int32_t RCompareFunc(const void* a, const void* b) {
    const auto& ea = *static_cast<const ReportItem*>(a);
    const auto& eb = *static_cast<const ReportItem*>(b);
    FileDirInfo ia, ib;
    GetFileData(ea.spec, ia, grSortscratchForkNum);
    GetFileData(eb.spec, ib, grSortscratchForkNum);
    return RDataComp(grSortRInfo, ea, eb, ia, ib, grSortHow, grSortReverse);
}

// ---------------------------------------------------------------------------
// Sorting a whole list

namespace {

// A row's keys, built once: the numbers of the tie chain and the folded
// name; the path, disk label and kind texts are folded when the sort first
// needs them (the main key for all rows, a later key only for the rows tied
// that far). Folded texts lie in one pool, addressed by offset.
struct SortEntry {
    uint64_t size;
    uint32_t created, modified, serial;
    uint32_t nameStart;
    uint16_t nameLength;
    uint8_t itemClass;
};

struct TextRef {
    uint32_t start = 0;
    uint16_t length = 0;
    // Tells a text not yet folded from one that folded to nothing, since both have length 0.
    bool made = false;
};

bool IsTextKey(int16_t key) {
    return key == kRKeyName || key == kRKeyPath || key == kRKeyDiskLabel || key == kRKeyKind;
}

// Sorts by the key, then each run of equal rows by the next key of the tie
// chain, and so on: text keys by a three-way radix quicksort (long shared
// beginnings, such as the paths of one disk, are read once per group rather
// than once per comparison), numbers by a comparison sort. The order is the
// ascending one, turned round at the end for a descending sort: rows equal
// in every key are interchangeable either way.
class KeyedSort {
public:
    KeyedSort(ReportWindowInfo* r, int16_t key, uint8_t reverse) : r_(r), key_(key), reverse_(reverse) {}

    // False when the user stopped it; the rows are then left as they were.
    bool Run() {
        const size_t count = size_t(r_->itemCount);
        ReportItem* items = RItems(r_);
        if (!BuildKeys(items, count)) return false;
        // Row numbers are sorted instead of the rows. Text reads items by row number, so the rows
        // must stay in place until the order is final.
        std::vector<uint32_t> order(count);
        for (uint32_t i = 0; i < count; ++i) order[i] = i;
        if (!SortLevel(order.data(), count, key_)) return false;
        if (reverse_) std::reverse(order.begin(), order.end());
        std::vector<ReportItem> sorted;
        sorted.reserve(count);
        // The order lists old positions: 2, 0, 1 puts the third row first. The rows are gathered
        // in a separate list, as writing straight into items would overwrite rows still to be
        // read.
        for (uint32_t i : order) sorted.push_back(items[i]);
        std::memcpy(items, sorted.data(), sizeof(ReportItem) * count);
        return true;
    }

private:
    bool BuildKeys(const ReportItem* items, size_t count) {
        CatalogWindowInfo* cInfo = r_->sourceInfo;
        UGetLocalizedPString("character string ellipsis", ellipsis_);
        entries_.resize(count);
        Str255 s;
        for (size_t i = 0; i < count; ++i) {
            // Checks for a stop at row 0 and then once in 16384 rows.
            if ((i & 0x3FFF) == 0 && !Poll()) return false;
            const ReportItem& e = items[i];
            FileDirInfo record;
            GetFileData(e.spec, record, grSortscratchForkNum);
            SortEntry& k = entries_[i];
            k.itemClass = uint8_t(ItemClass(record));
            k.size = RItemSize(e.spec, record);
            k.created = record.created;
            k.modified = record.modified;
            k.serial = e.spec.volume->serial;
            NameText(cInfo, e.spec, record, s);
            k.nameStart = uint32_t(pool_.size());
            tb::AppendMacRomanNumericSortKey(s + 1, s[0], pool_);
            k.nameLength = uint16_t(pool_.size() - k.nameStart);
            // When the path is the main key every row needs it, so it is folded here while the
            // record is at hand, sparing Text a second read.
            if (key_ == kRKeyPath) {
                TextRef& t = Texts(kRKeyPath)[i];
                PathText(cInfo, e.spec, record, s);
                t.start = uint32_t(pool_.size());
                tb::AppendMacRomanNumericSortKey(s + 1, s[0], pool_);
                t.length = uint16_t(pool_.size() - t.start);
                t.made = true;
            }
        }
        return true;
    }

    // The path as GetPathString gives it, from the folder's path kept once per
    // folder: every row of a folder would otherwise climb the same folders.
    void PathText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 out) {
        // Roots have no folder path to build on, and without an ellipsis text the length limit
        // below cannot be worked out, so GetPathString does the work.
        if (spec.offset == kRootOffset || IsVolumeRootItem(record) || ellipsis_[0] == 0) {
            GetPathString(cInfo, spec, out);
            return;
        }
        // Mixing the volume's address with the folder's offset can give two folders the same
        // number. A find therefore counts only if the stored volume and offset match; otherwise
        // the entry is replaced.
        const uint64_t folder = (uint64_t(reinterpret_cast<uintptr_t>(spec.volume)) << 20) ^ record.parent;
        auto it = folderPaths_.find(folder);
        if (it == folderPaths_.end() || it->second.volume != spec.volume || it->second.offset != record.parent) {
            FolderPath f{spec.volume, record.parent, GetFullPath(cInfo, DataPtr{spec.volume, record.parent})};
            it = folderPaths_.insert_or_assign(folder, std::move(f)).first;
        }
        Str255 name;
        NameText(cInfo, spec, record, name);
        const std::string& path = it->second.path;
        // Too long for the whole path: the cut text, as the column shows it.
        if (path.size() + 1 + name[0] > size_t(255 - ellipsis_[0])) {
            // The sum counts the folder path, one colon and the name. With a one-character
            // ellipsis the limit is 254: lengths 200 and 40 make 241 and are joined below, while
            // 230 and 30 make 261 and come here. The limit also keeps the length within its single
            // byte.
            GetPathString(cInfo, spec, out);
            return;
        }
        out[0] = uint8_t(path.size() + 1 + name[0]);
        std::memcpy(out + 1, path.data(), path.size());
        out[1 + path.size()] = ':';
        std::memcpy(out + 2 + path.size(), name + 1, name[0]);
    }

    std::vector<TextRef>& Texts(int16_t key) {
        std::vector<TextRef>& t = key == kRKeyKind ? kindTexts_ : key == kRKeyPath ? pathTexts_ : labelTexts_;
        // Space for a text key is set aside only when the sort first asks for it. entries_ must
        // have its full size by then.
        if (t.empty()) t.resize(entries_.size());
        return t;
    }

    // The folded text of row i for a text key other than the name.
    const TextRef& Text(int16_t key, uint32_t i) {
        TextRef& t = Texts(key)[i];
        if (t.made) return t;
        const ReportItem& item = RItems(r_)[i];
        FileDirInfo record;
        GetFileData(item.spec, record, grSortscratchForkNum);
        Str255 s;
        if (key == kRKeyPath) PathText(r_->sourceInfo, item.spec, record, s);
        else if (key == kRKeyDiskLabel) DiskLabelText(r_->sourceInfo, item.spec, record, s);
        else KindText(r_->sourceInfo, item.spec, record, s);
        // The start is taken before the append and the length after it, so nothing else may add to
        // the pool in between; PathText and the other calls are finished by now.
        t.start = uint32_t(pool_.size());
        tb::AppendMacRomanNumericSortKey(s + 1, s[0], pool_);
        t.length = uint16_t(pool_.size() - t.start);
        t.made = true;
        return t;
    }

    bool Poll() {
        // Passes the current step again, so the bar does not advance while keys are being built.
        StepLongOperationTo(statCurrentStep, kOSActivateProgressWindow);
        return !longOperationAborted;
    }

    // Called when n rows have reached their final places. The bar moves once in 256 calls, and a
    // stop is noticed only then. With 1000 steps and 999 rows, 500 finished rows give step 500.
    // The + 1 keeps the divisor above zero.
    bool Finished(size_t n) {
        done_ += n;
        if ((++pieces_ & 255) != 0) return true;
        const double step = double(statStepCount > 0 ? statStepCount : 1) * double(done_) / double(entries_.size() + 1);
        StepLongOperationTo(int32_t(step), kOSStepProgressBar | kOSActivateProgressWindow);
        return !longOperationAborted;
    }

    // Widens each number key to 64 bits so that one comparison serves them all.
    uint64_t Number(int16_t key, uint32_t i) const {
        const SortEntry& e = entries_[i];
        switch (key) {
            case kRKeyIcon: return e.itemClass;
            case kRKeySize: return e.size;
            case kRKeyCreated: return e.created;
            case kRKeyModified: return e.modified;
            default: return e.serial;
        }
    }

    // The next key of the chain, or -1 once it would come back to the main key.
    int16_t After(int16_t key) const {
        const int16_t next = NextKey(r_, key);
        return next == key_ ? int16_t(-1) : next;
    }

    // Sorts the rows a[0..n) by `key` and the keys after it.
    bool SortLevel(uint32_t* a, size_t n, int16_t key) {
        // A single row needs no more keys, and a negative key means that the chain is used up; the
        // rows left are equal throughout and may stay in any order.
        if (n <= 1 || key < 0) return Finished(n);
        if (!IsTextKey(key)) {
            std::sort(a, a + n, [&](uint32_t x, uint32_t y) { return Number(key, x) < Number(key, y); });
            return ForEachRun(a, n, [&](uint32_t x, uint32_t y) { return Number(key, x) == Number(key, y); },
                              After(key));
        }
        // The group's texts, gathered so the radix passes read them close together.
        std::vector<Ref> refs(n);
        for (size_t i = 0; i < n; ++i) {
            if (key == kRKeyName) {
                refs[i] = Ref{entries_[a[i]].nameStart, entries_[a[i]].nameLength, a[i]};
            } else {
                // Text may make the pool grow and move, which is why a Ref holds offsets and not
                // pointers.
                const TextRef& t = Text(key, a[i]);
                refs[i] = Ref{t.start, t.length, a[i]};
            }
        }
        if (!RadixSort(refs.data(), n, 0, After(key))) return false;
        for (size_t i = 0; i < n; ++i) a[i] = refs[i].row;
        return true;
    }

    struct Ref {
        uint32_t start;
        uint32_t length;
        uint32_t row;
    };

    // Needs the rows already sorted by what equal tests, so that equal rows lie side by side.
    // Sizes 5, 5, 7 give a run of two, which goes on to the next key, and a run of one.
    template <typename Equal>
    bool ForEachRun(uint32_t* a, size_t n, Equal equal, int16_t next) {
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && equal(a[i], a[j])) ++j;
            if (!SortLevel(a + i, j - i, next)) return false;
            i = j;
        }
        return true;
    }

    // Adds 1 so that 0 is free to mean the end of the text. A text thus sorts before any longer
    // one that begins with it.
    uint32_t CharAt(const Ref& r, uint32_t d) const {
        return d < r.length ? uint32_t(pool_[r.start + d]) + 1 : 0;
    }

    // On entry the n texts must agree in their first d characters. The rows end up ordered by
    // text, and equal texts by next and the keys after it.
    bool RadixSort(Ref* a, size_t n, uint32_t d, int16_t next) {
        while (n > 1) {
            if (n < 16) {
                // A few rows: compared whole from here, then the ties by the next keys.
                std::sort(a, a + n, [&](const Ref& x, const Ref& y) { return Less(x, y, d); });
                // In sorted order a later row is never less than an earlier one, so not Less means
                // equal here, and each run of equals is sorted by the next keys.
                for (size_t i = 0; i < n;) {
                    size_t j = i + 1;
                    while (j < n && !Less(a[i], a[j], d)) ++j;
                    if (j - i > 1) {
                        std::vector<uint32_t> rows;
                        for (size_t k = i; k < j; ++k) rows.push_back(a[k].row);
                        if (!SortLevel(rows.data(), rows.size(), next)) return false;
                        // Only the row numbers are put back: the texts in the run are equal, so
                        // their start and length no longer matter.
                        for (size_t k = i; k < j; ++k) a[k].row = rows[k - i];
                    } else if (!Finished(1)) {
                        return false;
                    }
                    i = j;
                }
                return true;
            }
            const uint32_t p0 = CharAt(a[0], d), p1 = CharAt(a[n / 2], d), p2 = CharAt(a[n - 1], d);
            // The middle one of three samples, so that rows already in order do not split badly.
            // For 5, 9 and 7 it gives 7.
            const uint32_t pivot = std::max(std::min(p0, p1), std::min(std::max(p0, p1), p2));
            // Rows before lt are below the pivot, lt to i equal it, i to gt are unread, and those
            // from gt on are above it. After a swap with the far end i stays, as the row brought
            // in is still unread.
            size_t lt = 0, i = 0, gt = n;
            while (i < gt) {
                const uint32_t c = CharAt(a[i], d);
                if (c < pivot) std::swap(a[lt++], a[i++]);
                else if (c > pivot) std::swap(a[i], a[--gt]);
                else ++i;
            }
            // The outer parts may still differ at character d, so they are sorted from the same d.
            if (!RadixSort(a, lt, d, next) || !RadixSort(a + gt, n - gt, d, next)) return false;
            // A pivot of 0 means that every text in the middle part ended here.
            if (pivot == 0) {
                // Equal texts: the next key of the chain decides.
                std::vector<uint32_t> rows;
                rows.reserve(gt - lt);
                for (size_t k = lt; k < gt; ++k) rows.push_back(a[k].row);
                if (!SortLevel(rows.data(), rows.size(), next)) return false;
                for (size_t k = lt; k < gt; ++k) a[k].row = rows[k - lt];
                return true;
            }
            // The middle part shares character d and moves on to the next one in this loop rather
            // than by recursion, so a long common beginning does not deepen the stack.
            a += lt;
            n = gt - lt;
            ++d;
        }
        return Finished(n);
    }

    // The texts from character d on.
    bool Less(const Ref& x, const Ref& y, uint32_t d) const {
        for (;; ++d) {
            const uint32_t cx = CharAt(x, d), cy = CharAt(y, d);
            if (cx != cy) return cx < cy;
            if (cx == 0) return false;
        }
    }

    ReportWindowInfo* r_;
    int16_t key_;
    uint8_t reverse_;
    // Entries and the text lists below are indexed by a row's position before the sort.
    std::vector<SortEntry> entries_;
    std::u16string pool_;
    std::vector<TextRef> kindTexts_, pathTexts_, labelTexts_;
    struct FolderPath {
        const VolumeRecord* volume;
        uint32_t offset;
        std::string path;
    };
    std::unordered_map<uint64_t, FolderPath> folderPaths_;
    Str255 ellipsis_ = {};
    size_t done_ = 0, pieces_ = 0;
};

}  // namespace

void RDoSortItems(ReportWindowInfo* r, int16_t key, uint8_t reverse, int32_t first, int32_t last, bool stoppable) {
    if (!r || !r->reportItems) return;
    // The progress box belongs to a range that covers the whole list; KeyedSort itself takes its
    // row count from the report.
    if (first == 0 && last == r->itemCount - 1) {
        tb::Str255 title, text, aux, suffix;
        UGetLocalizedPString("progress bar string sorting title", title);
        UGetLocalizedPString("progress bar string sorting message", text);
        StartStatusBox(title, text, true, true, last - first + 1, stoppable);
        UNumToString(r->itemCount, aux);
        InsertCommasInNum(aux);
        UGetLocalizedPString("suffix string items in list suffix", suffix);
        CatenatePStrings(aux, suffix);
        SetStatusWindowAuxText(aux);
        if (last - first + 1 > 100) ForceStatusBox();
        StepLongOperation(kOSStepProgressBar | kOSActivateProgressWindow);
    }
    // Set before the early return too, so RCompareFunc follows this report and key even when there
    // is nothing to sort.
    grSortRInfo = r;
    grSortHow = key;
    grSortReverse = reverse;
    grSortscratchForkNum = r->sourceInfo ? r->sourceInfo->scratchRefNum : 0;
    // A stop that came before the sort leaves the rows alone, as does a stop during it.
    if (longOperationAborted || r->itemCount <= 1) return;
    KeyedSort(r, key, reverse).Run();
}

void RDoSortSwitch(ReportWindowInfo* r, WindowRef window, int16_t key, uint8_t reverse) {
    if (key == r->reportSortKey && reverse == r->reportSortReverse) return;
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
    r->reportSortKey = key;
    r->reportSortReverse = reverse;
    // A label report keeps its order with its catalog; otherwise the choice becomes the default
    // for reports.
    if (r->windowType == labelReportType && r->sourceInfo) {
        r->sourceInfo->labelListSortKey = key;
        r->sourceInfo->labelListSortReverse = reverse;
    } else {
        defaultReportSortType = key;
        defaultReportSortReverse = reverse;
    }
    USetActiveForce(2);
    RDrawWindow(window);
    // Not stoppable, because the new key is already stored and drawn, and a stopped sort would
    // leave the rows in the old order under it.
    RDoSortItems(r, key, reverse, 0, r->itemCount - 1, false);
    USetActiveForce(1);
    RDrawWindow(window);
    UResetActiveForce();
}

void RResizeWindow(ReportWindowInfo* r, WindowRef window) {
    // The line height comes first, because the row count below is divided by it.
    g_rLineHeight = (gPrefFlags & kPrefReportsUseListFont) ? int16_t(gFontSize + 9) : int16_t(18);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // Only whole rows count: a height of 439 leaves 360, which is 20 rows of 18.
    r->visibleRows = (content.bottom - content.top - 79) / g_rLineHeight;
    // The value starts at 1, so 100 items in 20 rows give a maximum of 81, which shows items 80 to
    // 99. A list that fits gets 1 and cannot scroll.
    RWCSetVScrollBarMaximumValue(r, r->itemCount > r->visibleRows ? r->itemCount - r->visibleRows + 1 : 1);
    RWCSetVScrollBarViewSize(r, r->visibleRows);
    tb::Rect bar;
    RGetVScrollBarRect(window, bar);
    RWCSetVScrollBarRect(r, bar);
}
