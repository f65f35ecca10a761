// The label list: an array of ReportItem in a block of the catalog record,
// one entry per listed disk root, in the order the disks were added.
#include "Sources/Reports/labelList.h"

#include "Sources/Reports/reportWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"

namespace {

ReportItem* Entries(CatalogWindowInfo* winInfo) {
    return winInfo->labelList ? reinterpret_cast<ReportItem*>(winInfo->labelList->bytes) : nullptr;
}

}  // namespace

void LRAddSpecToList(CatalogWindowInfo* winInfo, const DataPtr* item, bool* wholeRedraw, bool redraw) {
    (void)wholeRedraw;
    (void)redraw;
    const size_t newSize = (size_t(winInfo->labelListCount) + 1) * sizeof(ReportItem);
    if (!winInfo->labelList) {
        winInfo->labelList = tb::NewHandleClear(newSize);
        if (!winInfo->labelList) return;
    } else if (tb::SetHandleSize(winInfo->labelList, newSize) != tb::noErr) {
        return;
    }
    ReportItem& entry = Entries(winInfo)[winInfo->labelListCount];
    entry.spec = *item;
    entry.selected = 0;
    winInfo->labelListCount += 1;
    winInfo->labelTotal = uint16_t(winInfo->labelTotal + item->volume->labelCopies);
    // An open label report shows this block: it takes the new row.
    RLabelListChanged(winInfo);
}

int32_t LRFindInList(CatalogWindowInfo* winInfo, VolumeHandle volume) {
    ReportItem* entries = Entries(winInfo);
    for (uint16_t i = 0; i < winInfo->labelListCount; ++i) {
        if (entries[i].spec.volume == volume && entries[i].spec.offset == kRootOffset) return i;
    }
    return -1;
}
