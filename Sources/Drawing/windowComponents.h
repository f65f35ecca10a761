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

// The window's content rectangle in local coordinates (top left 0, 0). Until
// windows report their live content area it is taken from the size of the
// record's windowBounds.
void WCGetContentQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect);

// The list rectangle of pane 0 (upper) or 1 (lower), and of both panes.
void WCGetPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane, tb::Rect& rect);
void WCGetBothPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect);
// The same for a given content rectangle.
void WCPaneQDRectInContent(const CatalogWindowInfo* cInfo, const tb::Rect& content, int16_t pane, tb::Rect& rect);
