// Report columns and layout, and the ordering of report rows. A whole-list
// sort builds each row's main key once and compares keys, falling back on the
// full comparison for ties, so a million rows never rebuild a path or kind
// text per comparison.
#include "Sources/Reports/reportLayout.h"

#include <algorithm>
#include <cstring>
#include <string>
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

int16_t g_rLineHeight = 18;
ReportWindowInfo* grSortRInfo = nullptr;
int16_t grSortHow = kRKeyName;
uint8_t grSortReverse = 0;
tb::FSIORefNum grSortscratchForkNum = 0;

// ---------------------------------------------------------------------------
// Columns and geometry

int32_t RShare(int32_t contentWidth, int32_t percent) {
    return (percent * contentWidth - percent * 46) / 100;
}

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

template <typename T>
int16_t Compare(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int ItemClass(const FileDirInfo& record) { return record.archiveType == 0 ? 2 : 3; }

// Plain folders and disks sort after every kind of file.
bool KindIsFolderLike(const FileDirInfo& record) {
    return (record.flags & kFDContainer) && GetArchiveType(int16_t(record.archiveType)) == tb::FourCC("    ");
}

void KindText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (KindIsFolderLike(record)) {
        text[0] = 1;
        text[1] = 0xFE;
        return;
    }
    GetKindString(cInfo, spec, record, text);
}

void DiskLabelText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    // The label belongs to the item's disk: its root's record tells the text.
    FileDirInfo root;
    GetFileData(DataPtr{spec.volume, kRootOffset}, root, cInfo ? cInfo->scratchRefNum : 0);
    GetDiskLabelString(cInfo, root, *spec.volume, text);
    (void)record;
}

void NameText(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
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

int16_t RDataComp(ReportWindowInfo* r, const ReportItem& a, const ReportItem& b, const FileDirInfo& itemA,
                  const FileDirInfo& itemB, int16_t key, uint8_t reverse) {
    int16_t k = key;
    do {
        const int16_t result = CompareOne(r, a, b, itemA, itemB, k);
        if (result != 0) return reverse ? int16_t(-result) : result;
        k = NextKey(r, k);
    } while (k != key);
    return 0;
}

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

// A row's main key: a number, or a folded text in the shared pool.
struct SortEntry {
    uint64_t number;
    uint32_t textStart;
    uint32_t textLength;
    uint32_t index;
};

bool IsTextKey(int16_t key) {
    return key == kRKeyName || key == kRKeyPath || key == kRKeyDiskLabel || key == kRKeyKind;
}

class KeyedSort {
public:
    KeyedSort(ReportWindowInfo* r, int16_t key, uint8_t reverse) : r_(r), key_(key), reverse_(reverse) {}

    // False when the user stopped it; the rows are then left as they were.
    bool Run() {
        const int32_t count = r_->itemCount;
        ReportItem* items = RItems(r_);
        if (!BuildKeys(items, count)) return false;
        if (!SortInRuns(items, count)) return false;
        std::vector<ReportItem> sorted;
        sorted.reserve(size_t(count));
        for (const SortEntry& e : entries_) sorted.push_back(items[e.index]);
        std::memcpy(items, sorted.data(), sizeof(ReportItem) * size_t(count));
        return true;
    }

private:
    bool BuildKeys(const ReportItem* items, int32_t count) {
        CatalogWindowInfo* cInfo = r_->sourceInfo;
        entries_.resize(size_t(count));
        const bool text = IsTextKey(key_);
        Str255 s;
        for (int32_t i = 0; i < count; ++i) {
            if ((i & 0x3FFF) == 0 && !Poll()) return false;
            const ReportItem& e = items[i];
            FileDirInfo record;
            GetFileData(e.spec, record, grSortscratchForkNum);
            SortEntry& k = entries_[size_t(i)];
            k.index = uint32_t(i);
            k.number = 0;
            k.textStart = uint32_t(pool_.size());
            if (text) {
                switch (key_) {
                    case kRKeyName: NameText(cInfo, e.spec, record, s); break;
                    case kRKeyPath: GetPathString(cInfo, e.spec, s); break;
                    case kRKeyDiskLabel: DiskLabelText(cInfo, e.spec, record, s); break;
                    default: KindText(cInfo, e.spec, record, s); break;
                }
                tb::AppendMacRomanNumericSortKey(s + 1, s[0], pool_);
            } else {
                switch (key_) {
                    case kRKeyIcon: k.number = uint64_t(ItemClass(record)); break;
                    case kRKeySize: k.number = RItemSize(e.spec, record); break;
                    case kRKeyCreated: k.number = record.created; break;
                    case kRKeyModified: k.number = record.modified; break;
                    default: k.number = e.spec.volume->serial; break;
                }
            }
            k.textLength = uint32_t(pool_.size()) - k.textStart;
        }
        return true;
    }

    bool Poll() {
        StepLongOperationTo(statCurrentStep, kOSActivateProgressWindow);
        return !longOperationAborted;
    }

    // -1 when a comes first.
    int Order(const SortEntry& a, const SortEntry& b) const {
        int result;
        if (IsTextKey(key_)) {
            const char16_t* pa = pool_.data() + a.textStart;
            const char16_t* pb = pool_.data() + b.textStart;
            const uint32_t n = std::min(a.textLength, b.textLength);
            result = 0;
            for (uint32_t i = 0; i < n && result == 0; ++i)
                if (pa[i] != pb[i]) result = pa[i] < pb[i] ? -1 : 1;
            if (result == 0) result = Compare(a.textLength, b.textLength);
        } else {
            result = Compare(a.number, b.number);
        }
        if (result != 0) return reverse_ ? -result : result;
        // Equal main keys: the whole chain decides, as it does in every comparison.
        const ReportItem* items = RItems(r_);
        FileDirInfo ia, ib;
        GetFileData(items[a.index].spec, ia, grSortscratchForkNum);
        GetFileData(items[b.index].spec, ib, grSortscratchForkNum);
        return RDataComp(r_, items[a.index], items[b.index], ia, ib, key_, reverse_);
    }

    // Runs of 1024 sorted one by one, then merged pairwise, with a progress
    // step and a look at the stop flag between any two pieces of work.
    bool SortInRuns(const ReportItem*, int32_t count) {
        const size_t n = size_t(count);
        const auto less = [this](const SortEntry& a, const SortEntry& b) { return Order(a, b) < 0; };
        constexpr size_t kRun = 1024;
        const size_t runs = (n + kRun - 1) / kRun;
        size_t merges = 0;
        for (size_t w = kRun; w < n; w *= 2) merges += (n + 2 * w - 1) / (2 * w);
        stepScale_ = double(statStepCount > 0 ? statStepCount : 1) / double(runs + merges + 1);
        for (size_t start = 0; start < n; start += kRun) {
            std::sort(entries_.begin() + ptrdiff_t(start), entries_.begin() + ptrdiff_t(std::min(n, start + kRun)), less);
            if (!ScaledStep()) return false;
        }
        std::vector<SortEntry> buffer(n);
        for (size_t w = kRun; w < n; w *= 2) {
            for (size_t lo = 0; lo < n; lo += 2 * w) {
                const size_t mid = std::min(n, lo + w), hi = std::min(n, lo + 2 * w);
                std::merge(entries_.begin() + ptrdiff_t(lo), entries_.begin() + ptrdiff_t(mid),
                           entries_.begin() + ptrdiff_t(mid), entries_.begin() + ptrdiff_t(hi),
                           buffer.begin() + ptrdiff_t(lo), less);
                if (!ScaledStep()) return false;
            }
            entries_.swap(buffer);
        }
        return true;
    }

    bool ScaledStep() {
        ++pieces_;
        StepLongOperationTo(int32_t(double(pieces_) * stepScale_), kOSStepProgressBar | kOSActivateProgressWindow);
        return !longOperationAborted;
    }

    ReportWindowInfo* r_;
    int16_t key_;
    uint8_t reverse_;
    std::vector<SortEntry> entries_;
    std::u16string pool_;
    size_t pieces_ = 0;
    double stepScale_ = 1;
};

}  // namespace

void RDoSortItems(ReportWindowInfo* r, int16_t key, uint8_t reverse, int32_t first, int32_t last, bool stoppable) {
    if (!r || !r->reportItems) return;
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
    grSortRInfo = r;
    grSortHow = key;
    grSortReverse = reverse;
    grSortscratchForkNum = r->sourceInfo ? r->sourceInfo->scratchRefNum : 0;
    if (longOperationAborted || r->itemCount <= 1) return;
    KeyedSort(r, key, reverse).Run();
}

void RDoSortSwitch(ReportWindowInfo* r, WindowRef window, int16_t key, uint8_t reverse) {
    if (key == r->reportSortKey && reverse == r->reportSortReverse) return;
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
    r->reportSortKey = key;
    r->reportSortReverse = reverse;
    if (r->windowType == labelReportType && r->sourceInfo) {
        r->sourceInfo->labelListSortKey = key;
        r->sourceInfo->labelListSortReverse = reverse;
    } else {
        defaultReportSortType = key;
        defaultReportSortReverse = reverse;
    }
    USetActiveForce(2);
    RDrawWindow(window);
    RDoSortItems(r, key, reverse, 0, r->itemCount - 1, false);
    USetActiveForce(1);
    RDrawWindow(window);
    UResetActiveForce();
}

void RResizeWindow(ReportWindowInfo* r, WindowRef window) {
    g_rLineHeight = (gPrefFlags & kPrefReportsUseListFont) ? int16_t(gFontSize + 9) : int16_t(18);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    r->visibleRows = (content.bottom - content.top - 79) / g_rLineHeight;
    RWCSetVScrollBarMaximumValue(r, r->itemCount > r->visibleRows ? r->itemCount - r->visibleRows + 1 : 1);
    RWCSetVScrollBarViewSize(r, r->visibleRows);
    tb::Rect bar;
    RGetVScrollBarRect(window, bar);
    RWCSetVScrollBarRect(r, bar);
}
