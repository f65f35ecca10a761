// Drawing and geometry utilities over the Toolbox's contexts. Lines keep the
// pixel placement the layout code was drawn for: a horizontal line at v lies
// on the pixel row just above v, a vertical one at h on the column h, so grid
// lines sit on a row's lowest pixels and grooves read dark over light.
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_windows.h"

#include <algorithm>
#include <cmath>

#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Windows.h"

// Pure white despite the name: grooves and boxes below use it for their bright side and uDarkGray
// for their dark side.
const RGBColor uLightGray{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor uMediumGray{0xEEEE, 0xEEEE, 0xEEEE};
const RGBColor uDarkGray{0xAAAA, 0xAAAA, 0xAAAA};
const RGBColor windowCompBkgnd{0xEEEE, 0xEEEE, 0xEEEE};

static const RGBColor kBlack{0, 0, 0};

// ---------------------------------------------------------------------------
// Conversions and rectangles

void UCGRectForQDRect(CGRect* out, int16_t, int16_t, tb::Rect r) {
    *out = tb::CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Each edge is cut toward zero by itself, and the far edges come from origin plus size, so the
// width is not simply the cut width: x 10.7 with width 5.6 gives left 10 and right 16, six wide.
// The two unnamed numbers play no part.
tb::Rect UQDRectForCGRect(int16_t, int16_t, CGRect r) {
    tb::Rect q;
    q.top = int16_t(std::trunc(r.origin.y));
    q.bottom = int16_t(std::trunc(r.origin.y + r.size.height));
    q.left = int16_t(std::trunc(r.origin.x));
    q.right = int16_t(std::trunc(r.origin.x + r.size.width));
    return q;
}

CGPoint UCGPointForQDPoint(int16_t, int16_t, tb::Point p) { return {double(p.h), double(p.v)}; }

tb::Point UQDPointForCGPoint(int16_t, int16_t, CGPoint p) {
    tb::Point q;
    q.h = int16_t(std::trunc(p.x));
    q.v = int16_t(std::trunc(p.y));
    return q;
}

tb::CGColor UCreateCGColorForRGBColor(const RGBColor* c) { return tb::CGColorForRGB(*c); }

CGRect UCGRectOf(const tb::Rect& r) { return tb::CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top); }

void USetQDPoint(tb::Point* p, int16_t h, int16_t v) {
    p->h = h;
    p->v = v;
}

void USetQDRect(tb::Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

// Works in place and returns the same pointer, so calls can be nested. Negative amounts grow the
// rectangle, which the highlight and hit-test boxes below rely on. Nothing stops the sides from
// crossing when the inset is more than half the size.
tb::Rect* UInsetQDRect(tb::Rect* r, int16_t dh, int16_t dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right - dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom - dv);
    return r;
}

tb::Rect* UOffsetQDRect(tb::Rect* r, int16_t dh, int16_t dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
    return r;
}

// Compares the four sides as stored, so two empty rectangles at different places are not equal.
bool UEqualQDRect(const tb::Rect* a, const tb::Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

// Only a zero width or height counts as empty; a rectangle with its sides crossed is not reported
// as empty here, though USectQDRect accepts and normalises one.
bool UEmptyQDRect(const tb::Rect* r) { return r->right == r->left || r->bottom == r->top; }

bool USectQDRect(const tb::Rect* a, const tb::Rect* b, tb::Rect* out) {
    // Rectangles with their sides the wrong way round are normalised first, as
    // the geometry library does.
    auto lo = [](int16_t p, int16_t q) { return std::min(p, q); };
    auto hi = [](int16_t p, int16_t q) { return std::max(p, q); };
    // The overlap runs from the larger of the two near edges to the smaller of the two far edges,
    // on each axis.
    const int16_t top = std::max(lo(a->top, a->bottom), lo(b->top, b->bottom));
    const int16_t left = std::max(lo(a->left, a->right), lo(b->left, b->right));
    const int16_t bottom = std::min(hi(a->top, a->bottom), hi(b->top, b->bottom));
    const int16_t right = std::min(hi(a->left, a->right), hi(b->left, b->right));
    // Rectangles that merely share an edge do not intersect: columns 0 to 10 and 10 to 20 give
    // left 10 and right 10. On false, out keeps its old value, so callers must look at the result
    // before using it.
    if (bottom <= top || right <= left) return false;
    // out may be null when only the answer matters. It may also be a or b, since all four edges
    // were worked out before this store.
    if (out) *out = {top, left, bottom, right};
    return true;
}

void UUnionQDRect(const tb::Rect* a, const tb::Rect* b, tb::Rect* out) {
    // Built apart before it is stored, so out may be either input. Sides are not normalised and
    // empty rectangles are not skipped: joining with an all-zero rectangle stretches the result to
    // the origin.
    const tb::Rect u{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                     std::max(a->right, b->right)};
    *out = u;
}

// All four edges count as inside, so a rectangle from 0 to 10 accepts eleven positions across. Two
// neighbours that share an edge both claim a point on it, and the one tested first wins.
bool UQDPointInQDRect(tb::Point p, const tb::Rect* r) {
    return r->left <= p.h && p.h <= r->right && r->top <= p.v && p.v <= r->bottom;
}

int32_t AbsVal(int32_t x) { return x < 0 ? -x : x; }

// ---------------------------------------------------------------------------
// Paths

void UCGPathAddRoundRect(tb::CGMutablePathRef path, const tb::CGAffineTransform* m, float x, float y, float w,
                         float h, float r) {
    // From the left side's start round the corners, each arc centred r in
    // from its corner.
    tb::CGPathMoveToPoint(path, m, x, y + r);
    tb::CGPathAddLineToPoint(path, m, x, y + h - r);
    // The end angles fall by a quarter turn per corner, from pi down to -pi, and each arc starts
    // where the line before it ended. With x 0, y 0, w 100, h 40 and r 8, the line reaches (0,
    // 32), this arc is centred on (8, 32) and ends at (8, 40), where the next line begins.
    tb::CGPathAddArc(path, m, x + r, y + h - r, r, M_PI, M_PI / 2, true);
    tb::CGPathAddLineToPoint(path, m, x + w - r, y + h);
    tb::CGPathAddArc(path, m, x + w - r, y + h - r, r, M_PI / 2, 0, true);
    tb::CGPathAddLineToPoint(path, m, x + w, y + r);
    tb::CGPathAddArc(path, m, x + w - r, y + r, r, 0, -M_PI / 2, true);
    tb::CGPathAddLineToPoint(path, m, x + r, y);
    tb::CGPathAddArc(path, m, x + r, y + r, r, -M_PI / 2, -M_PI, true);
    tb::CGPathCloseSubpath(path);
}

// Answers in three steps, cheapest first: bounding box wholly inside r, boxes that do not overlap,
// and only then the exact path test.
bool UCGRectHitsPath(CGRect r, tb::CGPathRef path, float lineWidth, bool filled) {
    CGRect box = tb::CGPathGetBoundingBox(path);
    // A straight horizontal or vertical line has a box with no thickness, which the overlap test
    // below would reject. Made one unit thick, a line at y 20 spans 20 to 21 and can still reach
    // the exact test.
    if (box.size.width == 0) box.size.width = 1;
    if (box.size.height == 0) box.size.height = 1;
    const double x0 = std::max(box.origin.x, r.origin.x), y0 = std::max(box.origin.y, r.origin.y);
    const double x1 = std::min(box.origin.x + box.size.width, r.origin.x + r.size.width);
    const double y1 = std::min(box.origin.y + box.size.height, r.origin.y + r.size.height);
    // The whole path inside r touches it; a box r misses cannot.
    if (x0 == box.origin.x && y0 == box.origin.y && x1 == box.origin.x + box.size.width &&
        y1 == box.origin.y + box.size.height)
        return true;
    if (x1 <= x0 || y1 <= y0) return false;
    // Otherwise the exact geometry decides: the stroke's reach or the inside.
    return tb::CGPathIntersectsRect(path, r, lineWidth, filled);
}

// ---------------------------------------------------------------------------
// Images and patterns

tb::CGImageRef UCreateImageWithResourcePNGFileName(const char* name) { return tb::CGImageCreateWithBundlePNG(name); }

// Looks up a bundled picture by number, so index 3 loads "pattern_3". The result is null when
// there is no such picture; otherwise the caller owns the pattern.
tb::CGPatternRef UCreateCGPatternFromQDSystemPatternIndex(int16_t index) {
    const std::string name = "pattern_" + std::to_string(index);
    tb::CGImageRef image = tb::CGImageCreateWithBundlePNG(name.c_str());
    if (!image) return nullptr;
    tb::CGPatternRef pattern = tb::CGPatternCreateStencil(image);
    // Only the reference taken here is given up; this must come after the pattern has been made
    // from the image.
    tb::CGImageRelease(image);
    return pattern;
}

// The context keeps using the pattern after the call, so each index's
// pattern is made once and kept.
static tb::CGPatternRef SystemPattern(int16_t index) {
    // Allocated once and never destroyed, so the kept patterns stay valid for any context that
    // still refers to them, even while the program exits.
    static auto& sPatterns = *new std::vector<std::pair<int16_t, tb::CGPatternRef>>;
    for (const auto& [i, p] : sPatterns)
        if (i == index) return p;
    tb::CGPatternRef p = UCreateCGPatternFromQDSystemPatternIndex(index);
    // A null result is kept as well, so a missing picture is looked for only once per index.
    sPatterns.emplace_back(index, p);
    return p;
}

void USetContextStrokePatternFromQDSystemPattern(CGContextRef c, int16_t index, RGBColor colour) {
    // When the pattern is missing the context is left untouched, and the next stroke uses whatever
    // colour or pattern was set before. The fill version below behaves the same way.
    if (tb::CGPatternRef p = SystemPattern(index)) tb::CGContextSetStrokePattern(c, p, tb::CGColorForRGB(colour));
}

void USetContextFillPatternFromQDSystemPattern(CGContextRef c, int16_t index, RGBColor colour) {
    if (tb::CGPatternRef p = SystemPattern(index)) tb::CGContextSetFillPattern(c, p, tb::CGColorForRGB(colour));
}

void UStrokeAndFillPathWithQDSystemPatterns(CGContextRef c, tb::CGPathRef path, int16_t linePattern,
                                            RGBColor lineColour, RGBColor lineBackColour, int16_t fillPattern,
                                            RGBColor fillColour, RGBColor fillBackColour) {
    // The fill is done before the line, so the half of the line that lies inside the path stays on
    // top. Saving the state keeps the colours and patterns set here from reaching the caller's
    // later drawing.
    tb::CGContextSaveGState(c);
    if (fillPattern != 0) {
        // Index 0 skips the fill altogether, and 1 goes straight to the pattern. Any other index
        // first gets a solid coat of the back colour, which shows through wherever the stencil
        // leaves gaps. The line indexes below follow the same rule.
        if (fillPattern != 1) {
            tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(fillBackColour));
            tb::CGContextFillPath(c, path);
        }
        USetContextFillPatternFromQDSystemPattern(c, fillPattern, fillColour);
        tb::CGContextFillPath(c, path);
    }
    if (linePattern != 0) {
        if (linePattern != 1) {
            tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(lineBackColour));
            tb::CGContextStrokePath(c, path);
        }
        USetContextStrokePatternFromQDSystemPattern(c, linePattern, lineColour);
        tb::CGContextStrokePath(c, path);
    }
    tb::CGContextRestoreGState(c);
}

// ---------------------------------------------------------------------------
// Lines, boxes and rectangles

void UDrawLineInContext(CGContextRef c, CGrafPtr, int16_t hA, int16_t vA, int16_t hB, int16_t vB) {
    // A one-wide stroke is sharp only when it runs along pixel centres. A line from (10, 20) to
    // (50, 20) moves to y 19.5 and fills row 19; one from (10, 5) to (10, 30) moves to x 10.5 and
    // fills column 10. The ends along the line's own direction are not shifted, while a slanted
    // line gets both shifts.
    double xa = hA, xb = hB, ya = vA, yb = vB;
    if (vA != vB) {  // not horizontal: onto the column's centre
        xa += 0.5;
        xb += 0.5;
    }
    if (hA != hB) {  // not vertical: onto the centre of the row above
        ya -= 0.5;
        yb -= 0.5;
    }
    tb::CGContextStrokeLineSegment(c, {xa, ya}, {xb, yb});
}

// Takes int so that callers can write vA - 1 without a cast. The stroke colour stays set in the
// context, so the caller brackets its calls with a save and restore.
static void StrokeIn(CGContextRef c, CGrafPtr port, const RGBColor& colour, int hA, int vA, int hB, int vB) {
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(colour));
    UDrawLineInContext(c, port, int16_t(hA), int16_t(vA), int16_t(hB), int16_t(vB));
}

void UDrawGrooveLineInContext(CGContextRef c, CGrafPtr port, int16_t hA, int16_t vA, int16_t hB, int16_t vB) {
    tb::CGContextSaveGState(c);
    tb::CGContextSetLineWidth(c, 1);
    // The light lines go down first, then the dark ones one pixel up and to the left. For a
    // divider from (10, 20) to (100, 20) the light line fills row 19 and the dark one row 18. For
    // an upright divider at column 10, light is on column 10 and dark on column 9.
    StrokeIn(c, port, uLightGray, hB, vA - 1, hB, vB);
    StrokeIn(c, port, uLightGray, hB, vB, hA - 1, vB);
    StrokeIn(c, port, uDarkGray, hA - 1, vB - 1, hA - 1, vA - 1);
    StrokeIn(c, port, uDarkGray, hA - 1, vA - 1, hB - 1, vB - 1);
    tb::CGContextRestoreGState(c);
}

// One pixel run from column h0 to h1 (inclusive) on row v, or a column run.
static void FillPixels(CGContextRef c, const RGBColor& colour, int h0, int v0, int h1, int v1) {
    // Both ends are included, hence the + 1, and they may come in either order: from 9 to 4 fills
    // columns 4 to 9, six pixels. The fill colour is left set for the caller to restore.
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(colour));
    tb::CGContextFillRect(c, tb::CGRectMake(std::min(h0, h1), std::min(v0, v1), std::abs(h1 - h0) + 1,
                                            std::abs(v1 - v0) + 1));
}

void UDrawInBoxInContext(CGContextRef c, CGrafPtr, tb::Rect r) {
    tb::CGContextSaveGState(c);
    // The frame lies just outside r, dark at the top and left and light at the right and bottom.
    // The light runs come second and so take the shared corners: for r from (10, 10) to (50, 30),
    // the pixels at (51, 9) and (9, 31) are painted dark and then light.
    FillPixels(c, uDarkGray, r.left - 1, r.top - 1, r.right + 1, r.top - 1);
    FillPixels(c, uDarkGray, r.left - 1, r.top - 1, r.left - 1, r.bottom + 1);
    FillPixels(c, uLightGray, r.right + 1, r.top - 2, r.right + 1, r.bottom + 1);
    FillPixels(c, uLightGray, r.right + 1, r.bottom + 1, r.left - 1, r.bottom + 1);
    tb::CGContextRestoreGState(c);
}

void UDrawGrooveBoxInContext(CGContextRef c, CGrafPtr, const tb::Rect* r) {
    tb::CGContextSaveGState(c);
    // The light frame, 2 wide, one pixel inside the rectangle grown by one.
    const CGRect outer = tb::CGRectMake(r->left + 1, r->top + 1, r->right - r->left - 1, r->bottom - r->top - 1);
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(uLightGray));
    tb::CGContextStrokeRectWithWidth(c, outer, 2);
    // The dark frame, 1 wide, on pixel centres over it.
    const CGRect inner = tb::CGRectMake(r->left + 0.5, r->top + 0.5, r->right - r->left - 1, r->bottom - r->top - 1);
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(uDarkGray));
    // The dark line hides half of the light frame. For a rectangle from (0, 0) to (20, 10), light
    // covers columns 0 and 1 at the left and 19 and 20 at the right; dark then covers 0 and 19,
    // leaving light on 1 and 20. Reversing the order would bury the dark line.
    tb::CGContextStrokeRectWithWidth(c, inner, 1);
    tb::CGContextRestoreGState(c);
}

void UFillQDRect(CGContextRef c, CGrafPtr, const tb::Rect* r, RGBColor colour) {
    // Grown by one column at the right and one row above the top.
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(colour));
    // For columns 10 to 20 and rows 5 to 15 this paints columns 10 to 20 and rows 4 to 14. The
    // last row is thus the one where UDrawLineInContext puts a horizontal line at 15. The fill
    // colour stays set afterwards.
    tb::CGContextFillRect(c, tb::CGRectMake(r->left, r->top - 1, r->right - r->left + 1, r->bottom - r->top + 1));
}

void UFrameQDRect(CGContextRef c, CGrafPtr, const tb::Rect* r, RGBColor colour) {
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(colour));
    // At line width 1 the frame covers the outermost pixels of what UFillQDRect paints for the
    // same rectangle, so the two can be used together. The line width is whatever the context
    // holds, and the stroke colour stays set.
    tb::CGContextStrokeRect(c, tb::CGRectMake(r->left + 0.5, r->top - 0.5, r->right - r->left, r->bottom - r->top));
}

// ---------------------------------------------------------------------------
// Text and theme parts

bool UIsActiveWindow(WindowRef w) {
    // A nonzero gActiveForce overrides the window's real state: 1 means active, any other nonzero
    // value inactive.
    if (gActiveForce != 0) return gActiveForce == 1;
    // No window, or one that is no longer valid, counts as active. The order matters, since the
    // window is asked for its state only after it has passed the validity test.
    return !w || !tb::IsValidWindowPtr(w) || tb::IsWindowActive(w);
}

// ---------------------------------------------------------------------------
// Window coordinates

void UGetWindowLocalContentRect(WindowRef w, tb::Rect* out) {
    *out = {};
    // Without a window the result is the all-zero rectangle set above, never leftover values.
    if (w) tb::GetWindowPortBounds(w, *out);
}

void UGlobalToLocalQDPoint(WindowRef w, tb::Point* p) { tb::GlobalToLocal(w, *p); }

void ULocalToGlobalQDPoint(WindowRef w, tb::Point* p) { tb::LocalToGlobal(w, *p); }

void ULocalToGlobalQDRect(WindowRef w, tb::Rect* r) {
    // Points are written v first and rectangles as top, left, bottom, right. The two corners are
    // converted separately and put back in that same order.
    tb::Point topLeft{r->top, r->left}, bottomRight{r->bottom, r->right};
    tb::LocalToGlobal(w, topLeft);
    tb::LocalToGlobal(w, bottomRight);
    *r = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

tb::Rect UGetWindowPositioningBounds() {
    tb::Rect r;
    tb::GetAvailableWindowPositioningBounds(r);
    return r;
}

int16_t UQDFontNumberForFontName(const std::string& utf8Name) { return tb::FontNumberForFontName(utf8Name); }

std::string UFontNameForQDFontNumber(int16_t n) { return tb::FontNameForFontNumber(n); }

void UDrawMultiLineStringInContext(CGContextRef c, CGrafPtr, const std::string& utf8, tb::Rect box, bool active) {
    const tb::CGColor colour = active ? tb::CGColor{0, 0, 0, 1} : tb::CGColor{0.5, 0.5, 0.5, 1};
    tb::DrawThemeTextBox(c, utf8, tb::kSmallSystemFont, UCGRectOf(box), colour);
}

namespace {

// Where a list cell's text goes, and in which face.
struct ListText {
    // The box of the text itself, not of the cell; it can stick out above and below a cell that is
    // too low for the text.
    tb::Rect rect;
    // The style that was finally measured, possibly with condensing added. Drawing must use this
    // one rather than the face asked for, or the ink would not match rect.
    tb::TextStyle style;
};

// `measure` gives the text's extent in a style, cut to a width.
template <typename Measure>
ListText PlaceListText(Measure measure, const tb::Rect& cell, int16_t justification, int16_t font, int16_t size,
                       int16_t face) {
    tb::TextStyle style{font, size, face};
    // An empty or crossed cell still asks for one pixel, so the width limit passed on is never
    // zero or negative.
    const double width = std::max(cell.right - cell.left, 1);
    tb::TextExtent e = measure(style, width);
    // Text that does not fit is measured a second time condensed, unless it is condensed already
    // or the preference forbids it. If it is still cut, the second measurement stands.
    if (e.truncated && !(face & tb::kFaceCondense) && !(gPrefFlags & kPrefNeverCondense)) {
        style.face = int16_t(face | tb::kFaceCondense);
        e = measure(style, width);
    }
    // Rounded up, so that the box covers a last partly used pixel.
    const int w = int(std::ceil(e.width)), h = int(std::ceil(e.height));
    int left = cell.left;
    // Centring in a cell from 100 to 200 with text 41 wide adds 59 / 2 = 29, giving left 129.
    // Values other than 1 and 2 keep the cell's left edge.
    if (justification == 1) left += (cell.right - cell.left - w) / 2;
    else if (justification == 2) left = cell.right - w;
    // floor rounds down for negative space too: a 12-high cell with 15-high text gives -1.5 and so
    // -2, where integer division would give -1.
    const int top = cell.top + int(std::floor((cell.bottom - cell.top - h) / 2.0));
    return {{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)}, style};
}

ListText PlaceListText(ConstStr255 text, const tb::Rect& cell, int16_t justification, int16_t font, int16_t size,
                       int16_t face) {
    // The lambda holds only the pointer, which is enough because it is called before PlaceListText
    // returns. Both overloads share one placement rule and differ just in how the text is
    // measured.
    return PlaceListText([text](const tb::TextStyle& style, double width) {
        return tb::MeasureThemeText(text + 1, text[0], style, width);
    }, cell, justification, font, size, face);
}

ListText PlaceListText(const std::string& utf8, const tb::Rect& cell, int16_t justification, int16_t font,
                       int16_t size, int16_t face) {
    return PlaceListText([&utf8](const tb::TextStyle& style, double width) {
        return tb::MeasureThemeTextUTF8(utf8, style, width);
    }, cell, justification, font, size, face);
}

// Justification 3 matters only to the header's title indent. For the text calls it becomes 0,
// which agrees with PlaceListText, where 3 also ends up at the left edge.
int16_t ThemeJustification(int16_t justification) { return justification == 3 ? 0 : justification; }

// A placed text's highlight box and ink, then the text drawn by `draw`.
template <typename Draw>
void DrawPlacedListText(CGContextRef c, const ListText& placed, bool highlighted, Draw draw) {
    // Plain text takes the fill colour the caller has set. It has to be read before the highlight
    // box is painted, because that changes the fill colour to black.
    tb::CGColor colour = tb::CGContextGetFillColor(c);
    tb::CGContextSaveGState(c);
    if (highlighted) {
        tb::Rect box = placed.rect;
        // The highlight reaches one pixel past the text on each side; the text is then drawn in
        // white on it.
        UInsetQDRect(&box, -1, -1);
        tb::CGContextSetRGBFillColor(c, 0, 0, 0, 1);
        tb::CGContextFillRect(c, UCGRectOf(box));
        colour = {1, 1, 1, 1};
    }
    draw(colour);
    tb::CGContextRestoreGState(c);
}

}  // namespace

void UGetListUTF8TextHitTestQDRect(WindowRef, const std::string& utf8, const tb::Rect* cell, int16_t justification,
                                   int16_t font, int16_t size, int16_t face, tb::Rect* out) {
    *out = PlaceListText(utf8, *cell, justification, font, size, face).rect;
    // The clickable area goes two pixels past the text on each side, one more than the highlight
    // box.
    UInsetQDRect(out, -2, -2);
}

void UDrawListUTF8TextInContext(CGContextRef c, WindowRef, const std::string& utf8, const tb::Rect* cell,
                                int16_t justification, int16_t font, int16_t size, int16_t face, bool highlighted) {
    const ListText placed = PlaceListText(utf8, *cell, justification, font, size, face);
    DrawPlacedListText(c, placed, highlighted, [&](const tb::CGColor& colour) {
        // Uses the style from the placement, so text that was condensed to fit is drawn condensed,
        // within the same cell it was measured for.
        tb::DrawThemeTextUTF8(c, utf8, placed.style, UCGRectOf(*cell), ThemeJustification(justification), colour);
    });
}

void UGetListTextQDRect(WindowRef, ConstStr255 text, const tb::Rect* cell, int16_t justification, int16_t font,
                        int16_t size, int16_t face, tb::Rect* out) {
    *out = PlaceListText(text, *cell, justification, font, size, face).rect;
}

void UGetListTextHitTestQDRect(WindowRef w, ConstStr255 text, const tb::Rect* cell, int16_t justification,
                               int16_t font, int16_t size, int16_t face, tb::Rect* out) {
    // Shares its placement with the drawing call, so clicks are tested against the place where the
    // text appears, not against the whole cell.
    UGetListTextQDRect(w, text, cell, justification, font, size, face, out);
    UInsetQDRect(out, -2, -2);
}

void UDrawListTextInContext(CGContextRef c, WindowRef, ConstStr255 text, const tb::Rect* cell,
                            int16_t justification, int16_t font, int16_t size, int16_t face, bool highlighted) {
    const ListText placed = PlaceListText(text, *cell, justification, font, size, face);
    // Drawn in the cell with the same justification, so the text lands where
    // it was measured.
    DrawPlacedListText(c, placed, highlighted, [&](const tb::CGColor& colour) {
        tb::DrawThemeText(c, text + 1, text[0], placed.style, UCGRectOf(*cell), ThemeJustification(justification),
                          colour);
    });
}

void UDrawThemeListHeaderInContext(CGContextRef c, WindowRef w, const tb::Rect* r, ConstStr255 title, int16_t active,
                                   uint16_t value, uint16_t adornment, int16_t justification) {
    // -1 asks the window for its state; 0 forces the inactive look and any other value the active
    // one.
    const bool isActive = active == -1 ? UIsActiveWindow(w) : active != 0;
    tb::DrawThemeListHeader(c, UCGRectOf(*r), isActive, value == 1, (adornment & 0x0100) == 0);
    tb::Rect t = *r;
    t.left = int16_t(t.left + 6);
    // A value of 1 keeps 16 pixels free at the right instead of 6.
    t.right = int16_t(t.right - (value == 1 ? 16 : 6));
    if (justification == 3) {
        // Justification 3 moves the title right by an amount that depends on the list's icon size:
        // 12 + 30 = 42, 16 + 32 = 48 or 32 + 39 = 71 pixels from the header's left edge. For other
        // icon sizes it stays at the usual 6.
        const int extra = gIconSize == 12 ? 30 : gIconSize == 16 ? 32 : gIconSize == 32 ? 39 : 6;
        t.left = int16_t(r->left + (extra == 6 ? 6 : gIconSize + extra));
    }
    // In a column too narrow for a title the header background is already drawn and only the text
    // is left out.
    if (t.right <= t.left) return;
    const tb::CGColor colour = isActive ? tb::CGColor{0, 0, 0, 1} : tb::CGColor{0.45, 0.45, 0.45, 1};
    tb::CGContextSaveGState(c);
    // Keeps the title's ink inside this header, so it cannot run over the neighbouring column; the
    // restore below lifts the clip again.
    tb::CGContextClipToRect(c, UCGRectOf(*r));
    tb::DrawThemeText(c, title + 1, title[0], tb::kSmallSystemFont, UCGRectOf(t), ThemeJustification(justification),
                      colour);
    tb::CGContextRestoreGState(c);
}

void UDrawThemeButtonInContext(CGContextRef c, WindowRef w, const tb::Rect* r, uint16_t value) {
    tb::DrawThemeBevelButton(c, UCGRectOf(*r), UIsActiveWindow(w), value);
}

// ---------------------------------------------------------------------------
// Date and time fields

static const tb::TextStyle kFieldFont{0, 12, 0};

// Draws one piece of a date or time with its bottom at pen->v, then moves the pen right by the
// width used, so that successive calls set the pieces side by side. The pieces must therefore be
// drawn from left to right with the same pen.
void UDrawDateTimeComponentInContext(CGContextRef c, CGrafPtr, ConstStr255 text, bool selected, tb::Point* pen) {
    const tb::TextExtent e = tb::MeasureThemeText(text + 1, text[0], kFieldFont, 0);
    const int w = int(std::ceil(e.width)), h = int(std::ceil(e.height));
    const CGRect box = tb::CGRectMake(pen->h, pen->v - h, w, h);
    // The background is painted every time, which wipes out the old digits or an old selection
    // when the field is redrawn in place.
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(windowCompBkgnd));
    tb::CGContextFillRect(c, box);
    tb::CGColor ink{0, 0, 0, 1};
    if (selected) {
        tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(kBlack));
        tb::CGContextFillRect(c, box);
        ink = {1, 1, 1, 1};
    }
    // The text gets one pixel more than its box, while the pen moves on by w alone. A text 13.2
    // wide has w 14, so a pen at 100 goes to 114.
    tb::DrawThemeText(c, text + 1, text[0], kFieldFont, tb::CGRectMake(box.origin.x, box.origin.y, w + 1, h), 0, ink);
    pen->h = int16_t(pen->h + w);
}

static void Component(CGContextRef c, CGrafPtr port, const std::string& text, bool selected, tb::Point* pen) {
    tb::Str255 p;
    tb::PStrSet(p, text.data(), text.size(), sizeof p);
    UDrawDateTimeComponentInContext(c, port, p, selected, pen);
}

// A number of one or two digits: a single digit gets a leading zero or two spaces.
static std::string TwoPlaces(int n, bool leadingZero) {
    std::string s = std::to_string(n);
    // Only a single character is padded; anything longer passes unchanged.
    if (s.size() == 1) s = (leadingZero ? "0" : "  ") + s;
    return s;
}

void UDrawDateInContext(CGContextRef c, CGrafPtr port, const tb::Rect* field, const CFGregorianDate* date,
                        int16_t selectedPosition) {
    tb::Point pen;
    USetQDPoint(&pen, field->left, field->bottom);
    uint16_t order[3] = {0, 1, 2};
    // Gives the component for each position. With the order 1, 0, 2 the day comes first, and
    // selectedPosition 1 highlights the day: the selection counts places on screen, not
    // components. A selectedPosition of 0 highlights nothing.
    UGetDatePos(&order[0], &order[1], &order[2]);
    for (int position = 1; position <= 3; ++position) {
        std::string text;
        switch (order[position - 1]) {
        // Bit 0x40 of settings byte 8 asks for a leading zero in the month, and 0x20 in the day.
        case 0: text = TwoPlaces(date->month, intlStuff[8] & 0x40); break;
        case 1: text = TwoPlaces(date->day, intlStuff[8] & 0x20); break;
        // Two digits of the year, always with the zero: 2004 gives "04". Adding 100 before the
        // second remainder keeps years before zero in range, so -1 gives 99.
        default: text = TwoPlaces(((date->year % 100) + 100) % 100, true); break;
        }
        Component(c, port, text, selectedPosition == position, &pen);
        // The separator stands between the parts only, never after the third, and is never
        // highlighted.
        if (position < 3) Component(c, port, std::string(1, char(intlStuff[9])), false, &pen);
    }
}

void UDrawTimeInContext(CGContextRef c, CGrafPtr port, const tb::Rect* field, const CFGregorianDate* date,
                        int16_t selectedComponent) {
    tb::Point pen;
    USetQDPoint(&pen, field->left, field->bottom);
    // Settings byte 10 is zero for the 24-hour clock and nonzero for the 12-hour one.
    const bool twelve = intlStuff[10] != 0;
    int hour = date->hour;
    if (twelve) {
        hour %= 12;
        // Midnight and noon both come out of the remainder as 0. They are shown as 12 only when
        // the byte is 255; with other nonzero values they stay 0. Hour 15 gives 3 in either case.
        if (hour == 0 && intlStuff[10] == 255) hour = 12;
    }
    const std::string separator(1, char(intlStuff[20]));
    // The parts have a fixed order here, so selectedComponent is 1 for the hour, 2 for the minute,
    // 3 for the second and 4 for the suffix.
    Component(c, port, TwoPlaces(hour, false), selectedComponent == 1, &pen);
    Component(c, port, separator, false, &pen);
    Component(c, port, TwoPlaces(date->minute, true), selectedComponent == 2, &pen);
    Component(c, port, separator, false, &pen);
    // The fraction is dropped, not rounded, so 59.9 shows as 59 and never as 60.
    Component(c, port, TwoPlaces(int(date->second), true), selectedComponent == 3, &pen);
    if (!twelve) return;
    // Chosen from the date's own hour, not from the local one already reduced to twelve. Bytes 12
    // to 15 hold the suffix before noon, and 16 to 19 the one from noon on.
    const uint8_t* suffix = intlStuff + (date->hour >= 12 ? 16 : 12);
    // Each suffix byte is drawn as a piece of its own and zero bytes are skipped, so shorter
    // suffixes work. All pieces light up together when component 4 is selected.
    for (int k = 0; k < 4; ++k)
        if (suffix[k]) Component(c, port, std::string(1, char(suffix[k])), selectedComponent == 4, &pen);
}
