// Scrolling a catalog window's panes: one-line steps that move one cached row,
// the action routines of the two vertical scroll bars, bringing a line into
// view, and jumping to either end of the list. Page and thumb scrolling move
// the scroll value only; the next row-cache update walks the difference.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Controls.h"

// The pane's scroll value was just raised (Down) or lowered (Up) by one:
// the cache moves by one row and the window is drawn.
void ScrollDown1(CatalogWindowInfo* cInfo, WindowRef window);
void ScrollDown2(CatalogWindowInfo* cInfo, WindowRef window);
void ScrollUp1(CatalogWindowInfo* cInfo, WindowRef window);
void ScrollUp2(CatalogWindowInfo* cInfo, WindowRef window);

// Action routines of the upper and lower pane's scroll bars.
void ScrollProc1(tb::ControlRef control, tb::ControlPartCode part);
void ScrollProc2(tb::ControlRef control, tb::ControlPartCode part);

// The lines a page step moves for a span of pixels: span / line height - 2,
// never less than one.
int32_t PageScrollLines(int span, int lineHeight);

// The lines a wheel notch scrolls a view `height` pixels high: GTK's lists
// move height^(2/3) pixels a notch, several lines in any list view.
double WheelLinesPerNotch(int height, int lineHeight);

// Scrolls a pane so that `line` (the item `spec`) shows; 1 when it scrolled,
// 0 when the line was in view. Mode 1 accepts the partly shown last row,
// mode 2 does not; both put the line at the top. Mode 0 puts it on the last
// full row. The lower pane's answers 1 at once on an unsplit window.
int16_t SetupOffscreenEntry1(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line, int16_t mode);
int16_t SetupOffscreenEntry2(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line, int16_t mode);

// The upper pane to its first line (toStart) or to its end.
void ScrollWindowToEnd(CatalogWindowInfo* cInfo, WindowRef window, bool toStart);

// Action routine of the horizontal scroll bar: 15 pixels an arrow, half the
// content's width a page.
void HScrollProc(tb::ControlRef control, tb::ControlPartCode part);
