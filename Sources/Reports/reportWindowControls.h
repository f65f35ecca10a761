// The scroll bar of report windows: its making, its 32-bit accessors over the
// long scroll bar, the scrolling operations and the drop focus flag.
// Calls the long scroll bar and the report drawing.
#pragma once

#include <cstdint>

#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Controls.h"
#include "Toolbox/MacTypes.h"

// Makes the scroll bar (empty rectangle, value and range 0, view size 1,
// live tracking) with the record as its owner; false when it cannot.
bool RWCSetUpControlsForWindow(WindowRef window, ReportWindowInfo* record);
void RWCDisposeControls(ReportWindowInfo* record);

void RWCSetVScrollBarRect(ReportWindowInfo* r, const tb::Rect& bounds);
int32_t RWCGetVScrollBarViewSize(ReportWindowInfo* r);
void RWCSetVScrollBarViewSize(ReportWindowInfo* r, int32_t v);
int32_t RWCGetVScrollBarCurrentValue(ReportWindowInfo* r);
void RWCSetVScrollBarCurrentValue(ReportWindowInfo* r, int32_t v);
int32_t RWCGetVScrollBarMinimumValue(ReportWindowInfo* r);
void RWCSetVScrollBarMinimumValue(ReportWindowInfo* r, int32_t v);
int32_t RWCGetVScrollBarMaximumValue(ReportWindowInfo* r);
void RWCSetVScrollBarMaximumValue(ReportWindowInfo* r, int32_t v);

// Scrolling; the bar keeps the value in range, callers redraw. A page moves
// one row less than the view, and always at least one row.
void RScrollUp(ReportWindowInfo* r);
void RScrollDown(ReportWindowInfo* r);
void RPageUp(ReportWindowInfo* r);
void RPageDown(ReportWindowInfo* r);
void RScrollToTop(ReportWindowInfo* r);
void RScrollToBottom(ReportWindowInfo* r);
int32_t RPageStep(ReportWindowInfo* r);

// The scroll bar's live action: arrows, page parts and the thumb.
void ReportVScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part);

// Set while a drag hovers over a report's list: the list draws a focus ring.
extern bool g_rIsDragFocus;
void RSetIsDragFocus(bool flag);
