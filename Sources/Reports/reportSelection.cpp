// Report selection and mouse. The totals are kept exact through every path,
// so that readers may stop after selectedCount selected rows.
#include "Sources/Reports/reportSelection.h"

#include <algorithm>

#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Reports/reportWindowEvents.h"

int16_t rClickMode = 0;
int16_t rColumnClicked = -1;
bool rMouseStillDown = false;
tb::Rect rSelectionRect{};
tb::Point rInitialWhere{};
tb::Point rLastWhere{};
tb::Point rLastClick{};
uint32_t rMUpTime = 0;
uint16_t rEventModifiers = 0;
WindowRef rMouseDownWindow = nullptr;

namespace {

void CloseGetInfoOf(ReportWindowInfo* r) {
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
}

tb::FSIORefNum ScratchOf(ReportWindowInfo* r) { return r->sourceInfo ? r->sourceInfo->scratchRefNum : 0; }

}  // namespace

void AddItemToSelectK(ReportWindowInfo* r, const ReportItem& entry, bool add) {
    FileDirInfo record;
    GetFileData(entry.spec, record, ScratchOf(r));
    const uint64_t size = RItemSize(entry.spec, record);
    if (add) {
        if (record.flags & kFDHidden) r->selectedHidden += 1;
        r->selectedSize += size;
    } else {
        if (record.flags & kFDHidden) r->selectedHidden -= 1;
        r->selectedSize -= size;
    }
}

void AddUpSelectK(ReportWindowInfo* r) {
    ReportItem* items = RItems(r);
    int32_t left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        AddItemToSelectK(r, items[i], true);
        --left;
    }
}

void RSetRowSelected(ReportWindowInfo* r, int32_t index, bool selected) {
    ReportItem& e = RItems(r)[index];
    if ((e.selected != 0) == selected) return;
    e.selected = selected ? 1 : 0;
    r->selectedCount += selected ? 1 : -1;
    AddItemToSelectK(r, e, selected);
}

void RClearAllSelections(ReportWindowInfo* r, WindowRef, int32_t low, int32_t high) {
    CloseGetInfoOf(r);
    ReportItem* items = RItems(r);
    int32_t left = r->selectedCount;
    for (int32_t i = 0; i < r->itemCount && left > 0; ++i) {
        if (!items[i].selected) continue;
        --left;
        if (i < low || i > high) items[i].selected = 0;
    }
    r->selectedCount = 0;
    r->selectedHidden = 0;
    r->selectedSize = 0;
}

void RDoSelectAll(ReportWindowInfo* r, WindowRef window) {
    CloseGetInfoOf(r);
    r->selectedHidden = 0;
    r->selectedSize = 0;
    ReportItem* items = RItems(r);
    // One pass: each record is read once for both the byte and the totals.
    for (int32_t i = 0; i < r->itemCount; ++i) {
        items[i].selected = 1;
        AddItemToSelectK(r, items[i], true);
    }
    r->selectedCount = r->itemCount;
    RDrawWindow(window);
}

int32_t RFirstSelection(ReportWindowInfo* r) {
    if (!r || r->selectedCount == 0) return -1;
    return RNextSelection(r, -1);
}

int32_t RLastSelection(ReportWindowInfo* r) {
    if (!r || r->selectedCount == 0) return -1;
    return RPrevSelection(r, r->itemCount);
}

int32_t RNextSelection(ReportWindowInfo* r, int32_t i) {
    const ReportItem* items = RItems(r);
    if (!items) return -1;
    for (int32_t k = std::max(i + 1, 0); k < r->itemCount; ++k)
        if (items[k].selected) return k;
    return -1;
}

int32_t RPrevSelection(ReportWindowInfo* r, int32_t i) {
    const ReportItem* items = RItems(r);
    if (!items) return -1;
    for (int32_t k = std::min(i - 1, r->itemCount - 1); k >= 0; --k)
        if (items[k].selected) return k;
    return -1;
}

void RAbandonPress(WindowRef window) {
    if (window != rMouseDownWindow) return;
    RWEStopMouseStillDownTimer();
    rClickMode = 0;
    rMouseStillDown = false;
    rSelectionRect = tb::Rect{};
    g_rPressedHeader = -1;
    g_rSwitchBoxPressed = false;
    rMouseDownWindow = nullptr;
}
