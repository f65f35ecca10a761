// The rectangles of a catalog window's list area: the upper and lower pane,
// both together, and the justification of each column kind.
#pragma once

#include <cstdint>

#include "Toolbox/MacTypes.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}

// Column justifications: 0 left, 1 centre, 2 right, 3 default (drawn as left).
extern const int32_t ColumnJustifications[18];
int32_t WCJustificationForColumn(int16_t kind);

// The window's content rectangle in local coordinates (top left 0, 0); with
// no window (printing, tests), the size of the record's windowBounds.
void WCGetContentQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect);

// The list rectangle of pane 0 (upper) or 1 (lower), and of both panes.
void WCGetPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane, tb::Rect& rect);
void WCGetBothPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect);
// The same for a given content rectangle.
void WCPaneQDRectInContent(const CatalogWindowInfo* cInfo, const tb::Rect& content, int16_t pane, tb::Rect& rect);

#include "Toolbox/Drawing.h"

struct OffscreenEntry;

// Whether the column in `slot`, scrolled, meets rect; false for slot -1.
bool WCIsColumnVisible(const CatalogWindowInfo* cInfo, const tb::Rect& rect, int16_t slot);

// Draws one cached row cell by cell, then its grid line. nameOnly draws the
// icon and name alone (the rows of a drag image, with suppressHighlight).
void DrawADataRowInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry,
                           int16_t row, bool suppressHighlight, int16_t pane, bool nameOnly);

// The column header row (split box, split bar, the shown columns' headers
// with the sort indicator): windowComponents_status.cpp.
void DrawColumnHeadersInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window);
