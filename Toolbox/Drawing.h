// Drawing: Quartz-style contexts over Cairo. A context is Cairo's own, passed
// opaquely so the system's code never sees a Cairo header. Cairo's y grows
// downwards like the list's coordinates, so no flipping is ever needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Fonts.h"
#include "Toolbox/MacTypes.h"

struct _cairo;

namespace tb {

// A drawing context: y grows downwards, one unit is one pixel at 72 dpi.
using CGContextRef = struct ::_cairo*;
using CGFloat = double;

struct CGPoint {
    CGFloat x = 0, y = 0;
};
struct CGSize {
    CGFloat width = 0, height = 0;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }

// A colour: 16-bit channels, as the system's records hold them.
struct RGBColor {
    uint16_t red = 0, green = 0, blue = 0;
};
// A colour for the context, channels 0..1.
struct CGColor {
    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
};
inline CGColor CGColorForRGB(const RGBColor& c) { return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1}; }

// ---------------------------------------------------------------------------
// Contexts

// An offscreen context over a new RGB image of w x h pixels, cleared to
// white; null when it cannot be made. Release with CGContextRelease.
CGContextRef CGBitmapContextCreate(int w, int h);
// An offscreen context over the caller's memory: w x h pixels of premultiplied
// ARGB, `rowBytes` apart (at least 4 x w, a multiple of 4), cleared to
// transparent. The memory must outlive the context.
CGContextRef CGBitmapContextCreateARGB(void* data, int w, int h, int rowBytes);
void CGContextRelease(CGContextRef c);
// Writes the context's image as a PNG file; false on failure.
bool CGBitmapContextWritePNG(CGContextRef c, const char* path);
// The red, green and blue bytes of one pixel of a bitmap context (0 outside).
RGBColor CGBitmapContextPixel(CGContextRef c, int x, int y);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextClipToRect(CGContextRef c, const CGRect& r);
// The area drawing can reach: the clip's bounding box.
CGRect CGContextGetClipBoundingBox(CGContextRef c);
void CGContextSetLineWidth(CGContextRef c, CGFloat w);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetFillColorWithColor(CGContextRef c, const CGColor& colour);
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor& colour);
// The fill colour last set (patterns aside).
CGColor CGContextGetFillColor(CGContextRef c);
void CGContextFillRect(CGContextRef c, const CGRect& r);
void CGContextStrokeRect(CGContextRef c, const CGRect& r);
void CGContextStrokeRectWithWidth(CGContextRef c, const CGRect& r, CGFloat width);
// One straight segment in the stroke colour and line width.
void CGContextStrokeLineSegment(CGContextRef c, CGPoint a, CGPoint b);
// Moves the origin of the context's coordinates, and turns them: a positive
// angle (radians) turns the x axis toward +y, clockwise on the screen.
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);

// ---------------------------------------------------------------------------
// Paths

// A path of straight segments and arcs, kept as flattened polygons so that
// hit tests are geometric.
struct CGPath;
using CGMutablePathRef = CGPath*;
using CGPathRef = const CGPath*;
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
CGMutablePathRef CGPathCreateMutable();
void CGPathRelease(CGPathRef path);
void CGPathMoveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y);
// An arc around (x, y) from startAngle to endAngle (radians), clockwise or not.
void CGPathAddArc(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathCloseSubpath(CGMutablePathRef p);
// A closed ellipse inscribed in r, flattened like the arcs.
void CGPathAddEllipseInRect(CGMutablePathRef p, const CGAffineTransform* m, const CGRect& r);
void CGPathAddRect(CGMutablePathRef p, const CGAffineTransform* m, const CGRect& r);
// Whether the point lies inside the path's fill (each subpath closed): by
// the even-odd rule when `evenOdd`, else by the non-zero winding rule.
bool CGPathContainsPoint(CGPathRef p, const CGAffineTransform* m, CGPoint point, bool evenOdd);
// The smallest rectangle holding every point of the path.
CGRect CGPathGetBoundingBox(CGPathRef p);
// Whether r touches the path's stroke of that width, or its inside when filled.
bool CGPathIntersectsRect(CGPathRef p, const CGRect& r, CGFloat lineWidth, bool filled);
void CGContextFillPath(CGContextRef c, CGPathRef p);
void CGContextStrokePath(CGContextRef c, CGPathRef p);

// ---------------------------------------------------------------------------
// Images and stencil patterns

struct CGImage;
using CGImageRef = CGImage*;
// The bundle's image Resources/images/<name>.png; null when missing.
CGImageRef CGImageCreateWithBundlePNG(const char* name);
// An image from PNG bytes: null when they are not PNG (by the 8-byte
// signature), cannot be decoded, or are wider or taller than kMaxPNGSide.
constexpr int kMaxPNGSide = 8192;
CGImageRef CGImageCreateWithPNGData(const uint8_t* bytes, size_t length);
bool IsPNGData(const uint8_t* bytes, size_t length);
void CGImageRelease(CGImageRef image);
int CGImageGetWidth(CGImageRef image);
int CGImageGetHeight(CGImageRef image);
void CGContextDrawImage(CGContextRef c, const CGRect& r, CGImageRef image);

// A stencil pattern: the image's alpha tiled at its own size, painted in
// whatever colour it is set with.
struct CGPattern;
using CGPatternRef = CGPattern*;
CGPatternRef CGPatternCreateStencil(CGImageRef image);
void CGPatternRelease(CGPatternRef pattern);
void CGContextSetFillPattern(CGContextRef c, CGPatternRef pattern, const CGColor& colour);
void CGContextSetStrokePattern(CGContextRef c, CGPatternRef pattern, const CGColor& colour);

// ---------------------------------------------------------------------------
// Text (Pango at 72 dpi: a font size is its pixel size)

// Font numbers: the font registry's (Toolbox/Fonts.h).

// Text faces, as bits.
enum : int16_t {
    kFaceBold = 1,
    kFaceItalic = 2,
    kFaceUnderline = 4,
    kFaceOutline = 8,
    kFaceShadow = 16,
    kFaceCondense = 32,
    kFaceExtend = 64,
};
struct TextStyle {
    int16_t font = 1;
    int16_t size = 12;
    int16_t face = 0;
};
// The small system font of dialogs and list headers, its emphasized (bold)
// form, and the system font of titles and names, as theme text draws them.
constexpr TextStyle kSmallSystemFont{0, 11, 0};
constexpr TextStyle kThemeSmallEmphasizedSystemFont{0, 11, kFaceBold};
constexpr TextStyle kThemeSystemFont{0, 13, 0};

// Ascent and descent of a font in pixels.
void GetFontMetrics(const TextStyle& style, int16_t& ascent, int16_t& descent);

// The size of one line of Mac Roman text, cut at the end with an ellipsis to
// maxWidth when maxWidth > 0; `truncated` tells whether it was cut.
struct TextExtent {
    CGFloat width = 0, height = 0;
    bool truncated = false;
};
TextExtent MeasureThemeText(const unsigned char* chars, size_t len, const TextStyle& style, CGFloat maxWidth);
// Draws one line of text in the box: justification 0 left, 1 centre, 2
// right; vertically centred; cut at the end to the box's width.
void DrawThemeText(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style, const CGRect& box,
                   int16_t justification, const CGColor& colour);
// The same two for UTF-8 text (names the catalog keeps whole).
TextExtent MeasureThemeTextUTF8(const std::string& utf8, const TextStyle& style, CGFloat maxWidth);
void DrawThemeTextUTF8(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                       int16_t justification, const CGColor& colour);
// Draws Mac Roman text wrapped into at most maxLines lines from the box's
// top, justified as DrawThemeText's, the last line cut at the end with an
// ellipsis when the text goes on; nothing is drawn outside the box.
void DrawThemeTextLines(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style,
                        const CGRect& box, int16_t justification, int16_t maxLines, const CGColor& colour);
void DrawThemeTextLinesUTF8(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                            int16_t justification, int16_t maxLines, const CGColor& colour);
// Text in a box from its top, every face included: outline strokes the
// glyphs' outlines, shadow adds an outlined copy 1 pt right and down,
// condense and extend take 1 pt from or add 1 pt to the letter spacing. A
// CR or LF breaks the line. With oneLine the text stays one line (breaks
// become blanks) cut at its end with an ellipsis to the width; else it
// wraps at the width with no line limit. Justification as DrawThemeText's.
// The measure gives the widest line and the whole height; `truncated`
// tells whether the text was cut or runs below a box of `height` (0: never).
// The text is UTF-8 here, Mac Roman in the forms that take characters.
TextExtent MeasureTextInBox(const std::string& utf8, const TextStyle& style, CGFloat width, bool oneLine,
                            CGFloat height = 0);
TextExtent MeasureTextInBox(const unsigned char* chars, size_t len, const TextStyle& style, CGFloat width,
                            bool oneLine, CGFloat height = 0);
// Draws as measured, clipped to the box.
void DrawTextInBox(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                   int16_t justification, bool oneLine, const CGColor& colour);
void DrawTextInBox(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style, const CGRect& box,
                   int16_t justification, bool oneLine, const CGColor& colour);
// Draws text wrapped into the box, left and top aligned, without cutting.
void DrawThemeTextBox(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                      const CGColor& colour);

// ---------------------------------------------------------------------------
// Theme parts, drawn through the desktop theme's style

// Theme brushes: the dialog brushes paint the desktop theme's window
// background (a light grey without a theme).
enum ThemeBrush : int16_t { kThemeBrushDialogBackgroundActive = 1, kThemeBrushModelessDialogBackgroundActive = 8 };
RGBColor GetThemeBrushAsColor(ThemeBrush brush);

// A list header button: sorted (value 1) columns show their sort arrow,
// ascending or descending by `adornment` (0 ascending).
void DrawThemeListHeader(CGContextRef c, const CGRect& r, bool active, bool sorted, bool descending);
// A small bevel button, pressed when value is 1.
void DrawThemeBevelButton(CGContextRef c, const CGRect& r, bool active, uint16_t value);
// A window's tool bar background (the status bar), a separator line (vertical
// when r is taller than wide), and a placard: a small framed field.
void DrawThemeToolbar(CGContextRef c, const CGRect& r, bool active);
void DrawThemeSeparator(CGContextRef c, const CGRect& r, bool active);
void DrawThemePlacard(CGContextRef c, const CGRect& r, bool active);
// A keyboard or drop focus ring around r.
void DrawThemeFocusRect(CGContextRef c, const CGRect& r, bool focused);

// ---------------------------------------------------------------------------
// Finder labels

// The name (Mac Roman) and colour of Finder label 1-7; false for any other.
bool GetLabel(int16_t index, RGBColor& colour, Str255 name);

}  // namespace tb
