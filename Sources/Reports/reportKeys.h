// The keyboard of report windows, the arrow-key selection, showing the
// selected rows in their catalog window, and the menus while a report is in front.
// Calls the report selection, layout and scroll bar, the catalog window's
// selection and levels, the search core's reveal and the menus.
#pragma once

#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Events.h"

// True when the report took the key.
bool RHandleKeyPress(WindowRef window, ReportWindowInfo* r, const tb::EventRecord& event);
void RSelectUpperItem(ReportWindowInfo* r, WindowRef window, bool extend);
void RSelectLowerItem(ReportWindowInfo* r, WindowRef window, bool extend);
// The catalog window comes to the front at All Disks with the selected rows'
// items revealed and selected, the first one in view.
void RShowInParentWindow(ReportWindowInfo* r);
// The menus for the front report window.
void RAdjustMenusForReportWindow();
