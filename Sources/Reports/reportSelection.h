// The selection of report rows with its totals, the hit test of a row, and
// the mouse in a report window: clicks on rows, headers and the column-set
// box, double clicks and the marquee.
// Calls the report layout, drawing and scroll bar, Get Info and the menus.
#pragma once

#include <cstdint>

#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Events.h"
#include "Toolbox/MacTypes.h"

// The mouse of all report windows (one mouse at a time): what the press
// hit (0 rows or nothing, 1 the column-set box, 2 a header, 3 the box as a
// direction box without Aqua), the pressed header, whether a marquee runs,
// its rectangle and points, the last plain click and the last modifiers.
extern int16_t rClickMode;
extern int16_t rColumnClicked;
extern bool rMouseStillDown;
extern tb::Rect rSelectionRect;
extern tb::Point rInitialWhere;
extern tb::Point rLastWhere;
extern tb::Point rLastClick;
extern uint32_t rMUpTime;
extern uint16_t rEventModifiers;
// The report the press began in; the marquee works on it alone.
extern WindowRef rMouseDownWindow;

// Adds (or takes away) one row's item to the hidden count and the size; the
// count and the row's byte are the caller's.
void AddItemToSelectK(ReportWindowInfo* r, const ReportItem& entry, bool add);
// The totals over the first selectedCount selected rows; callers zero them first.
void AddUpSelectK(ReportWindowInfo* r);
// Deselects every row outside low..high (0x7FFFFFFF, -1: all) and zeroes the
// totals; closes Get Info when it shows this report.
void RClearAllSelections(ReportWindowInfo* r, WindowRef window, int32_t low, int32_t high);
// Edit > Select All in a report.
void RDoSelectAll(ReportWindowInfo* r, WindowRef window);
// Selects or deselects one row, keeping the totals.
void RSetRowSelected(ReportWindowInfo* r, int32_t index, bool selected);

// Selected rows in list order: -1 when there is none (more).
int32_t RFirstSelection(ReportWindowInfo* r);
int32_t RLastSelection(ReportWindowInfo* r);
int32_t RNextSelection(ReportWindowInfo* r, int32_t i);
int32_t RPrevSelection(ReportWindowInfo* r, int32_t i);

// Whether `test` touches a drawn part of view row `row` (its icon or a
// cell's text), the row being entry `entry` with item record `record`.
bool RCheckForLineClick(ReportWindowInfo* r, WindowRef window, const FileDirInfo& record, const tb::Rect& test,
                        const tb::Rect& rowRect, int32_t row, const ReportItem& entry);
// The header key whose hit area holds the point, or -1.
int16_t RHeaderHit(ReportWindowInfo* r, WindowRef window, tb::Point p);
// Whether the point lies in the column-set box, shrunk by `inset`.
bool RInSwitchBox(WindowRef window, tb::Point p, int16_t inset);

// The mouse, from the window's handlers (points in window coordinates).
// Mouse-down answers whether a marquee began.
bool RHandleMDown(WindowRef window, const tb::EventRecord& event, tb::Point where);
void RHandleMStillDown();
void RHandleMUp(WindowRef window, const tb::EventRecord& event, tb::Point where);
// Where the mouse was last seen while held (window coordinates): the
// marquee step reads it, the mouse-dragged events keep it.
extern tb::Point rTrackedPointer;
void RTrackMouse(tb::Point where);
// The press in `window` ends at once (the window is closing).
void RAbandonPress(WindowRef window);
