// Drawing and geometry utilities: rectangle arithmetic in list coordinates,
// one-pixel lines, grooves and boxes, patterns, list text that cuts and
// condenses, theme headers and buttons, and the editable date and time fields.
// Contexts are y-down like the list, so the port's height never flips a y.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

namespace tb {
struct Window;
}
using WindowRef = tb::Window*;
// A window's drawing port: its content area.
using CGrafPtr = tb::Window*;
using tb::CGContextRef;
using tb::CGRect;
using tb::CGPoint;
using tb::RGBColor;

extern const RGBColor uLightGray;   // white
extern const RGBColor uMediumGray;  // 0xEEEE
extern const RGBColor uDarkGray;    // 0xAAAA
extern const RGBColor windowCompBkgnd;

// Conversions. The port's top and bottom are kept for the callers' sake:
// with y growing downwards in both systems, a y is the same in each.
void UCGRectForQDRect(CGRect* out, int16_t portTop, int16_t portBottom, tb::Rect r);
tb::Rect UQDRectForCGRect(int16_t portTop, int16_t portBottom, CGRect r);
CGPoint UCGPointForQDPoint(int16_t portTop, int16_t portBottom, tb::Point p);
tb::Point UQDPointForCGPoint(int16_t portTop, int16_t portBottom, CGPoint p);
tb::CGColor UCreateCGColorForRGBColor(const RGBColor* c);
// The same rectangle in the context's coordinates.
CGRect UCGRectOf(const tb::Rect& r);

// Rectangles and points.
void USetQDPoint(tb::Point* p, int16_t h, int16_t v);
void USetQDRect(tb::Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
tb::Rect* UInsetQDRect(tb::Rect* r, int16_t dh, int16_t dv);
tb::Rect* UOffsetQDRect(tb::Rect* r, int16_t dh, int16_t dv);
bool UEqualQDRect(const tb::Rect* a, const tb::Rect* b);
bool UEmptyQDRect(const tb::Rect* r);
// False (out untouched) when the two only touch or do not meet.
bool USectQDRect(const tb::Rect* a, const tb::Rect* b, tb::Rect* out);
void UUnionQDRect(const tb::Rect* a, const tb::Rect* b, tb::Rect* out);
// All four edges count as inside.
bool UQDPointInQDRect(tb::Point p, const tb::Rect* r);
int32_t AbsVal(int32_t x);

// Paths.
void UCGPathAddRoundRect(tb::CGMutablePathRef path, const tb::CGAffineTransform* m, float x, float y, float w,
                         float h, float r);
bool UCGRectHitsPath(CGRect r, tb::CGPathRef path, float lineWidth, bool filled);

// Images and patterns ("pattern_%d"; 0 none, 1 solid).
tb::CGImageRef UCreateImageWithResourcePNGFileName(const char* name);
tb::CGPatternRef UCreateCGPatternFromQDSystemPatternIndex(int16_t index);
void USetContextStrokePatternFromQDSystemPattern(CGContextRef c, int16_t index, RGBColor colour);
void USetContextFillPatternFromQDSystemPattern(CGContextRef c, int16_t index, RGBColor colour);
void UStrokeAndFillPathWithQDSystemPatterns(CGContextRef c, tb::CGPathRef path, int16_t linePattern,
                                            RGBColor lineColour, RGBColor lineBackColour, int16_t fillPattern,
                                            RGBColor fillColour, RGBColor fillBackColour);

// Lines, boxes and rectangles in list coordinates.
void UDrawLineInContext(CGContextRef c, CGrafPtr port, int16_t hA, int16_t vA, int16_t hB, int16_t vB);
void UDrawGrooveLineInContext(CGContextRef c, CGrafPtr port, int16_t hA, int16_t vA, int16_t hB, int16_t vB);
void UDrawInBoxInContext(CGContextRef c, CGrafPtr port, tb::Rect r);
void UDrawGrooveBoxInContext(CGContextRef c, CGrafPtr port, const tb::Rect* r);
void UFillQDRect(CGContextRef c, CGrafPtr port, const tb::Rect* r, RGBColor colour);
void UFrameQDRect(CGContextRef c, CGrafPtr port, const tb::Rect* r, RGBColor colour);

// Text and theme parts.
void UDrawMultiLineStringInContext(CGContextRef c, CGrafPtr port, const std::string& utf8, tb::Rect box,
                                   bool active);
void UGetListTextQDRect(WindowRef w, ConstStr255 text, const tb::Rect* cell, int16_t justification, int16_t font,
                        int16_t size, int16_t face, tb::Rect* out);
void UGetListTextHitTestQDRect(WindowRef w, ConstStr255 text, const tb::Rect* cell, int16_t justification,
                               int16_t font, int16_t size, int16_t face, tb::Rect* out);
void UDrawListTextInContext(CGContextRef c, WindowRef w, ConstStr255 text, const tb::Rect* cell,
                            int16_t justification, int16_t font, int16_t size, int16_t face, bool highlighted);
// The same for a UTF-8 text (a name the catalog keeps whole).
void UGetListUTF8TextHitTestQDRect(WindowRef w, const std::string& utf8, const tb::Rect* cell, int16_t justification,
                                   int16_t font, int16_t size, int16_t face, tb::Rect* out);
void UDrawListUTF8TextInContext(CGContextRef c, WindowRef w, const std::string& utf8, const tb::Rect* cell,
                                int16_t justification, int16_t font, int16_t size, int16_t face, bool highlighted);
void UDrawThemeListHeaderInContext(CGContextRef c, WindowRef w, const tb::Rect* r, ConstStr255 title, int16_t active,
                                   uint16_t value, uint16_t adornment, int16_t justification);
void UDrawThemeButtonInContext(CGContextRef c, WindowRef w, const tb::Rect* r, uint16_t value);

// Window coordinates: the content area with its top left at (0, 0), and
// conversions between screen and content coordinates.
void UGetWindowLocalContentRect(WindowRef w, tb::Rect* out);
void UGlobalToLocalQDPoint(WindowRef w, tb::Point* p);
void ULocalToGlobalQDPoint(WindowRef w, tb::Point* p);
void ULocalToGlobalQDRect(WindowRef w, tb::Rect* r);
// The screen's area for windows, without panels and docks.
tb::Rect UGetWindowPositioningBounds();

// Whether the window draws as active: as gActiveForce says when it is set,
// else whether it is the active one (windows the program does not know of
// count as active).
bool UIsActiveWindow(WindowRef w);
// Font family numbers and names.
int16_t UQDFontNumberForFontName(const std::string& utf8Name);
std::string UFontNameForQDFontNumber(int16_t n);

// The editable date and time fields: the text's bottom left at the pen.
void UDrawDateTimeComponentInContext(CGContextRef c, CGrafPtr port, ConstStr255 text, bool selected,
                                     tb::Point* pen);
void UDrawDateInContext(CGContextRef c, CGrafPtr port, const tb::Rect* field, const CFGregorianDate* date,
                        int16_t selectedPosition);
void UDrawTimeInContext(CGContextRef c, CGrafPtr port, const tb::Rect* field, const CFGregorianDate* date,
                        int16_t selectedComponent);
