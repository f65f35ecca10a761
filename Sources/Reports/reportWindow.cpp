// Creating report windows of both kinds and releasing their records. The
// record is filled and the list sorted before the window is shown or named
// in the globals, since the sort's progress window runs a nested loop.
#include "Sources/Reports/reportWindow.h"

#include <new>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragReport.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Reports/reportWindowEvents.h"
#include "Toolbox/Windows.h"

// Builds report windows, rebinds a label report when its catalog's list changes, and takes the
// records apart again. Both kinds pass through SetupReportWindow, which makes the window, then the
// record, sorts the rows, and only then adds controls and shows the result. The kinds differ in
// ownership: a search report owns its block of rows and disposes of it, while a label report works
// directly on the catalog's labelList and only clears the catalog's pointer to the window.
// RDisposeReportRecord relies on windowType to tell them apart.
int16_t defaultReportSortType = 1;
uint8_t defaultReportSortReverse = 0;
uint8_t defaultReportShowSecond = 0;

// The windowType test is what makes the downcast valid; null and windows of other types give null.
ReportWindowInfo* ReportRecord(WindowInfoHeader* record) {
    if (!record || (record->windowType != searchReportType && record->windowType != labelReportType)) return nullptr;
    return static_cast<ReportWindowInfo*>(record);
}

// Moves the rectangle without resizing it and leaves a gap of 2: a left edge of -5 against a bound
// of 0 moves by 7, to 2. Bottom and right are checked last, so they win when the content is too
// large: 10 to 650 against a right bound of 640 ends at -2 to 638.
void RKeepInsideBounds(tb::Rect& content, const tb::Rect& bounds) {
    auto move = [&content](int dh, int dv) {
        content.left = int16_t(content.left + dh);
        content.right = int16_t(content.right + dh);
        content.top = int16_t(content.top + dv);
        content.bottom = int16_t(content.bottom + dv);
    };
    if (content.left < bounds.left) move(bounds.left + 2 - content.left, 0);
    if (content.top < bounds.top) move(0, bounds.top + 2 - content.top);
    if (content.bottom > bounds.bottom) move(0, bounds.bottom - 2 - content.bottom);
    if (content.right > bounds.right) move(bounds.right - 2 - content.right, 0);
}

namespace {

// Drag seam: the report's drag tracking and receive handlers (DDRInstallHandlers(window)).
void InstallDragHandlers(WindowRef) {}
// Drag seam: the report's drag handlers go (DDRRemoveHandlers(window)).
void RemoveDragHandlers(WindowRef) {}

ReportWindowInfo* NewReportRecord() {
    tb::Handle block = tb::NewHandleClear(sizeof(ReportWindowInfo));
    if (!block) return nullptr;
    // The record is constructed inside the handle's block and keeps that handle, which FreeRecord
    // needs to release it.
    auto* r = new (block->bytes) ReportWindowInfo{};
    r->recordBlock = block;
    return r;
}

void FreeRecord(ReportWindowInfo* r) {
    // The handle is stored in the record itself, so it is copied out before the destructor runs.
    // Placement new calls for the explicit destructor call.
    tb::Handle block = r->recordBlock;
    r->~ReportWindowInfo();
    tb::DisposeHandle(block);
}

// The selected bytes live in the catalog's list and can outlast a report window, while a new
// record has not counted them.
void ClearLabelListSelections(CatalogWindowInfo* cInfo) {
    if (!cInfo->labelList) return;
    auto* entries = reinterpret_cast<ReportItem*>(cInfo->labelList->bytes);
    for (uint32_t i = 0; i < cInfo->labelListCount; ++i) entries[i].selected = 0;
}

// When it answers false, the window and record made so far are gone, but list has not been
// disposed of here.
bool SetupReportWindow(uint16_t kind, CatalogWindowInfo* cInfo, WindowRef catalogWindow, tb::Handle list,
                       int32_t count) {
    ReallocateBuffer();
    tb::Rect bounds{86, 10, 500, 650};
    if (kind == searchReportType) {
        tb::Rect screen;
        tb::GetAvailableWindowPositioningBounds(screen);
        RKeepInsideBounds(bounds, screen);
    }
    WindowRef window = nullptr;
    const uint32_t attributes = tb::kWindowStandardDocumentAttributes | tb::kWindowLiveResizeAttribute |
                                tb::kWindowStandardHandlerAttribute | tb::kWindowMenuBarAttribute;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, attributes, bounds, &window) != tb::noErr || !window)
        return false;
    tb::Str255 title;
    UGetLocalizedPString(kind == searchReportType ? "misc string search report title"
                                                  : "misc string disks to be labeled title",
                         title);
    std::string titleText = tb::PStrToUTF8(title);
    if (kind != searchReportType) titleText += GetWindowFileNameUTF8(HeaderOf(cInfo));
    tb::SetWTitleUTF8(window, titleText);
    RWEAddEventHandlersForReportWindow(window);
    DDRInstallHandlers(window);

    ReallocateBuffer();
    ReportWindowInfo* r = NewReportRecord();
    if (!r) {
        tb::DisposeWindow(window);
        ShowNoMoreRAMBox(18);
        return false;
    }
    r->windowType = kind;
    r->nextWindow = nullptr;
    r->window = window;
    // Kept even when empty: a search report owns its block whatever its count.
    r->reportItems = list;
    r->itemCount = count > 0 ? count : 0;
    r->sourceInfo = cInfo;
    r->sourceWindow = catalogWindow;
    // A provisional number, matched by the scroll bar values below, until RResizeWindow works out
    // the real one.
    r->visibleRows = 8;
    r->showSecondSet = kind == searchReportType ? defaultReportShowSecond : 1;
    if (kind == labelReportType) ClearLabelListSelections(cInfo);
    // Label reports remember their sort in the catalog; search reports share one default.
    r->reportSortKey = kind == searchReportType ? defaultReportSortType : cInfo->labelListSortKey;
    r->reportSortReverse = kind == searchReportType ? defaultReportSortReverse : cInfo->labelListSortReverse;
    RDoSortItems(r, r->reportSortKey, r->reportSortReverse, 0, r->itemCount - 1, true);
    // Nothing outside refers to the window or the record yet, so a stopped sort only has to
    // release these two.
    if (longOperationAborted) {
        FreeRecord(r);
        tb::DisposeWindow(window);
        return false;
    }
    // Set before the controls are made, so the failure path below has to take it back.
    if (kind == labelReportType) cInfo->labelListWindow = window;
    if (!RWCSetUpControlsForWindow(window, r)) {
        if (kind == labelReportType) cInfo->labelListWindow = nullptr;
        FreeRecord(r);
        tb::DisposeWindow(window);
        return false;
    }
    tb::Rect barRect;
    RGetVScrollBarRect(window, barRect);
    RWCSetVScrollBarRect(r, barRect);
    // The maximum first: a minimum above the maximum would be pulled down to it.
    RWCSetVScrollBarMaximumValue(r, count > 8 ? count - 8 + 1 : 1);
    RWCSetVScrollBarMinimumValue(r, 1);
    RWCSetVScrollBarCurrentValue(r, 1);
    RWCSetVScrollBarViewSize(r, 8);
    // Attached only now, so the failure paths above dispose of a window that carries no record.
    tb::SetWRefCon(window, r);
    InstallDragHandlers(window);
    if (kind == searchReportType) gSearchResultWindow = window;
    RResizeWindow(r, window);
    tb::ShowWindow(window);
    tb::DrawControls(window);
    AddWindowToMenu(window);
    return true;
}

}  // namespace

bool SetupSearchResultWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow, tb::Handle hits, int32_t count) {
    return SetupReportWindow(searchReportType, cInfo, catalogWindow, hits, count);
}

bool SetupLabelListWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow, tb::Handle list, int32_t count) {
    return SetupReportWindow(labelReportType, cInfo, catalogWindow, list, count);
}

void RShowLabelListWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow) {
    if (!cInfo) return;
    // A catalog has one label report at most, so an open one comes forward instead of being built
    // again.
    if (cInfo->labelListWindow) {
        USelectWindow(cInfo->labelListWindow);
        return;
    }
    SetupLabelListWindow(cInfo, catalogWindow, cInfo->labelList, cInfo->labelListCount);
}

void HideSearchResultWindow() {
    if (gSearchResultWindow) {
        WindowRef w = gSearchResultWindow;
        // Cleared before the close, so code that runs during it does not find a window on its way
        // out.
        gSearchResultWindow = nullptr;
        DoCloseWindow(w);
    }
    gSearchResultWindow = nullptr;
}

void RDisposeReportRecord(ReportWindowInfo* r) {
    if (!r) return;
    DDRRemoveHandlers(r->window);
    // A held mouse button would otherwise leave the marquee timer and the press state pointing at
    // this window.
    if (rMouseDownWindow == r->window) RAbandonPress(r->window);
    if (r->windowType == searchReportType) {
        // Only search rows are disposed of; those of a label report still belong to the catalog.
        tb::DisposeHandle(r->reportItems);
        if (gSearchResultWindow == r->window) gSearchResultWindow = nullptr;
    } else if (r->sourceInfo && r->sourceInfo->labelListWindow == r->window) {
        r->sourceInfo->labelListWindow = nullptr;
    }
    r->reportItems = nullptr;
    RemoveDragHandlers(r->window);
    RWCDisposeControls(r);
    // Comes last, since the steps above still read the record.
    FreeRecord(r);
}

void RLabelListChanged(CatalogWindowInfo* cInfo) {
    if (!cInfo || !cInfo->labelListWindow) return;
    ReportWindowInfo* r = ReportRecordOf(cInfo->labelListWindow);
    if (!r) return;
    // Get Info steps through the rows by index: they are about to change.
    if (getInfoWindow && giParentInfo == r) GICloseWindow();
    // Fetched again because the list's handle as well as its count may have changed; an empty list
    // becomes null.
    r->reportItems = cInfo->labelListCount > 0 ? cInfo->labelList : nullptr;
    r->itemCount = cInfo->labelListCount;
    r->selectedCount = 0;
    // The selected bytes travel with the entries, so the count is taken from them: if rows 1 and 3
    // were selected and row 1 has gone, it is now 1. It has to be right before AddUpSelectK, which
    // stops after that many rows.
    for (int32_t i = 0; i < r->itemCount; ++i) r->selectedCount += RItems(r)[i].selected ? 1 : 0;
    r->selectedHidden = 0;
    r->selectedSize = 0;
    AddUpSelectK(r);
    // Row count and scroll range are brought up to date before the rows are drawn.
    RResizeWindow(r, r->window);
    RDrawWindow(r->window);
}
