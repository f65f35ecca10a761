// Report columns and layout (shares of the width, header, rows, scroll bar)
// and the ordering of report rows: the comparison with its tie chain, the
// sort of a whole report and the change of a report's sort.
// Calls the catalog model, the cell texts and the progress window.
#pragma once

#include <cstdint>

#include "Sources/Reports/reportWindow.h"
#include "Toolbox/MacTypes.h"

// ReportSortKey: a report sorts by one of its columns, the key being its number.
enum ReportSortKey : int16_t {
    kRKeyIcon = 0,
    kRKeyName = 1,
    kRKeySize = 2,
    kRKeyKind = 3,
    kRKeyCreated = 4,
    kRKeyModified = 5,
    kRKeySerial = 6,
    kRKeyPath = 7,
    kRKeyDiskLabel = 8,
};

// The top of the column header row, of the list area, and the width of the
// strip at the right edge the scroll bar takes.
constexpr int16_t kRHeaderTop = 63;
constexpr int16_t kRListTop = 80;
constexpr int16_t kRScrollStrip = 15;

// One row height for all report windows, set by each layout.
extern int16_t g_rLineHeight;

// a % of the width left after the icon column and the scroll bar (w - 46),
// truncated toward zero.
int32_t RShare(int32_t contentWidth, int32_t percent);
// The left and right edge of a column in a report of that content width;
// false when the column is not shown (the other set, or the other kind's
// last column).
bool RColumnSpan(const ReportWindowInfo* r, int32_t contentWidth, int16_t key, int16_t& left, int16_t& right);
// The keys the report shows after icon and name, in order: 2 to 5, or 6 and
// then 7 (search) or 8 (label). Answers how many (4 or 2).
int RShownSetKeys(const ReportWindowInfo* r, int16_t keys[4]);
// Right or left alignment of a column's cells and header: 2 right, 0 left.
int16_t RColumnJustification(int16_t key);

// The row text font: the application font at 9, or the list font with the
// preference for reports.
void RRowFont(int16_t& font, int16_t& size);

// Geometry in window coordinates (content top left at 0, 0).
void RGetRowRect(const tb::Rect& content, tb::Rect& out, int32_t row);
void RGetDataArea(WindowRef window, tb::Rect& out);
void RGetVScrollBarRect(WindowRef window, tb::Rect& out);
// The item index a view row shows, and the view row of an item index.
int32_t RAbsRef(ReportWindowInfo* r, int32_t row);
int32_t RRelRef(ReportWindowInfo* r, int32_t item);

// One entry out of or into the rows; the index is the caller's to keep in range.
void RGetItemInfo(ReportWindowInfo* r, int32_t index, ReportItem& out);
void RPutItemInfo(ReportWindowInfo* r, int32_t index, const ReportItem& entry);

// The size a row counts: a disk root its capacity minus its free space.
uint64_t RItemSize(const DataPtr& spec, const FileDirInfo& record);

// Compares two rows by `key`, then along the tie chain 0 1 2 4 5 6 (7|8) 3,
// negated when reverse: -1, 0 or 1.
int16_t RDataComp(ReportWindowInfo* r, const ReportItem& a, const ReportItem& b, const FileDirInfo& itemA,
                  const FileDirInfo& itemB, int16_t key, uint8_t reverse);
// The sort context RCompareFunc reads, and the comparison itself for SQSort.
extern ReportWindowInfo* grSortRInfo;
extern int16_t grSortHow;
extern uint8_t grSortReverse;
extern tb::FSIORefNum grSortscratchForkNum;
int32_t RCompareFunc(const void* a, const void* b);

// Sorts the whole list by key and direction; the progress window shows for
// the whole list (at once above 100 rows) and may stop it when `stoppable`
// (longOperationAborted then, the rows left in their earlier order).
void RDoSortItems(ReportWindowInfo* r, int16_t key, uint8_t reverse, int32_t first, int32_t last, bool stoppable);
// Changes a report's sort and sorts it again; the choice is kept for the
// catalog (label report) or the next search report.
void RDoSortSwitch(ReportWindowInfo* r, WindowRef window, int16_t key, uint8_t reverse);
// Row height, visible rows, scroll range and the scroll bar's place for the
// window's present size.
void RResizeWindow(ReportWindowInfo* r, WindowRef window);
