// The label editor's layout and drawing: the areas of the window from its
// size, conversions between window and template coordinates, the drawing of
// every area, the ticks of the attribute menus and the area a click falls in.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/utilities_draw.h"

// The areas, window coordinates, set by LECalculateAreaRects.
extern tb::Rect leToolPaletteRect, leLinePaletteRect, leForeColorSelectorRect, leBackColorSelectorRect,
    leLinePatternRect, leAreaPatternRect, leNoneButtonRect, lePatternPaletteRect, leHRulerRect, leVRulerRect,
    leDrawingAreaRect, leHScrollBarRect, leVScrollBarRect, leEditMenuBorder, leFontMenuRect, leArrangementMenuRect,
    leInfoFieldBorder, leInfoFieldRect, leFileListPrefRect, leTemplateFilingBorder, leTemplateNameMenuRect,
    leNewTemplateRect, leSaveTemplateRect, leSaveAsTemplateRect, leRevertTemplateRect, leDeleteTemplateRect,
    leTemplateDimRect;

// Lays the areas out for the window's content size (also leWindowWidth/Height).
void LECalculateAreaRects(WindowRef window);
// The same for a given size (what a window of that size would get).
void LECalculateAreaRectsForSize(int16_t width, int16_t height);
// The midpoint of the drawing area.
tb::Point LEDrawAreaRectMidpointForGlobalLocalConversions();
// The offset from template to window coordinates: the midpoint less the
// scroll position. window = template + offset.
tb::Point LETemplateToWindowOffset();
// Template to window coordinates and back, in place.
void LEGlobalToLocalRect(tb::Rect* r);
void LELocalToGlobalRect(tb::Rect* r);

// Draws the whole window now (outside a draw handler: asks for a draw).
void LEDrawWindow(WindowRef window);
// Draws the window's content into a context whose update area is `update`.
void LEDrawWindowInContext(CGContextRef c, WindowRef window, const tb::Rect& update);
void LEDrawContentInContext(CGContextRef c, CGrafPtr port, const tb::Rect& update);
void LEDrawRulersInContext(CGContextRef c, CGrafPtr port, bool centimetres, const tb::Rect& update);
void LEDrawPatternPaletteInContext(CGContextRef c, CGrafPtr port, const tb::Rect& update);
void LEDrawFontMenuInContext(CGContextRef c, CGrafPtr port, bool pressed, const tb::Rect& update);
void LEDrawArrangementMenuInContext(CGContextRef c, CGrafPtr port, bool pressed, const tb::Rect& update);
void LEDrawAToolButtonInContext(CGContextRef c, CGrafPtr port, int16_t tool);
void LEDrawSelectionHandleInContext(CGContextRef c, CGrafPtr port, int16_t h, int16_t v);
void LEDrawEditAreaBorderInContext(CGContextRef c, CGrafPtr port, const tb::Rect& r);
void LEDrawEditAreaPromptInContext(CGContextRef c, CGrafPtr port, tb::Point at, ConstStr255 text);
void LEDrawEditAreaBorderWithPromptInContext(CGContextRef c, CGrafPtr port, const tb::Rect& r, ConstStr255 text);
void LEDrawHRulerHalfUnitInContext(CGContextRef c, CGrafPtr port, int32_t x, int16_t length, int32_t spacing);
void LEDrawVRulerHalfUnitInContext(CGContextRef c, CGrafPtr port, int32_t y, int16_t length, int32_t spacing);

// One tool button, the font or arrangement popup button redrawn at once.
void LESelectToolButton(int16_t tool);
void LEDrawFontMenu(bool pressed);
void LEDrawArrangementMenu(bool pressed);

// Redraw requests: the whole window; the drawing area (1 pt more above and
// to the right); the same and both rulers.
void LEDrawItemStateControls();
void LEDrawRefreshWindowContent();
void LEDrawRefreshWindowContentAndRulers();
// The area the last one asks to draw: the drawing area and both rulers.
tb::Rect LEContentAndRulersRect();

// The attributes the palettes and menus show: the single selected item's,
// else the current attributes.
const LabelTemplateItem& LEShownAttributes();
// Enables the attribute controls and ticks the attribute menus for `shown`
// (`previous` what was shown before: the file list button's title follows a
// change of info field kind).
void LECheckMenuItems(const LabelTemplateItem& previous, const LabelTemplateItem& shown);
// Passes a click (window coordinates) to the area under it; true when the
// point fell in one.
bool LEDispatchWindowClick(tb::Point where, bool shift);
