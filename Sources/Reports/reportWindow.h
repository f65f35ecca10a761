// Report windows: the record of a search report or a label report, creating
// either kind over its list of rows, and what closing one releases.
// Calls the window list, the layout and sorting, the event handlers and the
// scroll bar of reports.
#pragma once

#include <cstdint>

#include "Sources/Reports/labelList.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

// The record in a report window's reference constant. It starts with the
// head every window record has; its block comes from the memory budget.
struct ReportWindowInfo : WindowInfoHeader {
    LongScrollBar vScrollBar;             // 32-bit values over the 16-bit control
    tb::Handle reportItems = nullptr;     // ReportItem array shown; none when the list is empty
    WindowRef sourceWindow = nullptr;     // the catalog window the report belongs to
    CatalogWindowInfo* sourceInfo = nullptr;
    int32_t visibleRows = 8;
    int32_t itemCount = 0;
    int32_t selectedHidden = 0;
    int32_t selectedCount = 0;
    uint64_t selectedSize = 0;
    int16_t reportSortKey = 1;
    uint8_t reportSortReverse = 0;
    uint8_t showSecondSet = 0;
    uint8_t dragInProgress = 0;
    tb::Handle recordBlock = nullptr;     // the block the record lives in
};

// The record of a report window, or null for a window of another kind.
ReportWindowInfo* ReportRecord(WindowInfoHeader* record);
inline ReportWindowInfo* ReportRecordOf(WindowRef window) { return ReportRecord(GetWindowRecord(window)); }
// The rows of a report, `itemCount` of them.
inline ReportItem* RItems(ReportWindowInfo* r) {
    return r && r->reportItems ? reinterpret_cast<ReportItem*>(r->reportItems->bytes) : nullptr;
}

// How the next search report opens (memory only): sort key, direction and
// column set, changed by the user's choices in a search report.
extern int16_t defaultReportSortType;
extern uint8_t defaultReportSortReverse;
extern uint8_t defaultReportShowSecond;

// The search report over `count` hits (ReportItem entries, none selected) of
// the catalog. True when it is shown: it then owns `hits`. False when no
// window or record could be made or the user stopped the first sort: nothing
// of the window is left and the hits stay the caller's.
bool SetupSearchResultWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow, tb::Handle hits, int32_t count);
// The label report of a catalog over its label list; the catalog keeps
// owning the list. Result as above.
bool SetupLabelListWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow, tb::Handle list, int32_t count);
// Labels > Disks to Be Labeled: the catalog's label report to the front, or a new one.
void RShowLabelListWindow(CatalogWindowInfo* cInfo, WindowRef catalogWindow);
// Closes the search report, if any, without questions.
void HideSearchResultWindow();

// The closing of a report window's record (called by DoCloseWindow): a search
// report frees its rows, a label report lets its catalog forget it; then the
// drag handlers, the scroll bar and the record go. The window stays.
void RDisposeReportRecord(ReportWindowInfo* record);

// Moves a content rectangle (global) so that it lies 2 pixels inside
// `bounds` on each side where it stuck out: left, then top, then bottom,
// then right, each move keeping the ones before it.
void RKeepInsideBounds(tb::Rect& content, const tb::Rect& bounds);

// The report's catalog label list changed (disks added or taken off): the
// report follows its count and selection totals and is drawn again.
void RLabelListChanged(CatalogWindowInfo* cInfo);
