// Laying out and drawing the label editor. Every area is drawn only where it
// meets the area being drawn, so a scroll step redraws the drawing area and
// the rulers without the palettes costing anything.
#include "Sources/LabelEditorWindow/labelEditorDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorMouse.h"
#include "Sources/LabelEditorWindow/labelEditorTools.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Windows.h"

// Lays out, draws and hit-tests the label editor's window. LECalculateAreaRectsForSize works these
// rectangles out from the window's size, and drawing, invalidating and click dispatch all read
// them, so it has to run first and again after a resize. Most refresh functions only invalidate a
// part of the window; LEDrawWindowInContext later paints what meets the update rectangle. Items
// are kept in template coordinates and are shifted into the window's by the drawing area's middle
// and the scroll values. The palettes and menus show the single selected item's attributes, or
// else leCurrentState.
tb::Rect leToolPaletteRect, leLinePaletteRect, leForeColorSelectorRect, leBackColorSelectorRect, leLinePatternRect,
    leAreaPatternRect, leNoneButtonRect, lePatternPaletteRect, leHRulerRect, leVRulerRect, leDrawingAreaRect,
    leHScrollBarRect, leVScrollBarRect, leEditMenuBorder, leFontMenuRect, leArrangementMenuRect, leInfoFieldBorder,
    leInfoFieldRect, leFileListPrefRect, leTemplateFilingBorder, leTemplateNameMenuRect, leNewTemplateRect,
    leSaveTemplateRect, leSaveAsTemplateRect, leRevertTemplateRect, leDeleteTemplateRect, leTemplateDimRect;

namespace {

const RGBColor leWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor leBlackColor{0, 0, 0};
// The light grey of the line width palette.
const RGBColor windowCompLight{0xF4F4, 0xF4F4, 0xF4F4};
constexpr tb::TextStyle kMiniSystemFont{0, 9, 0};

// Takes left, top, right, bottom, whereas tb::Rect is filled in the order top, left, bottom,
// right.
tb::Rect R(int left, int top, int right, int bottom) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Rectangles that only share an edge do not meet: 0 to 10 and 10 to 20 give false.
bool Meets(const tb::Rect& a, const tb::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

tb::Rect Grown(const tb::Rect& r, int left, int top, int right, int bottom) {
    return R(r.left - left, r.top - top, r.right + right, r.bottom + bottom);
}

// The application's pictures, loaded at first use and kept.
tb::CGImageRef Image(const std::string& name) {
    static auto& sImages = *new std::map<std::string, tb::CGImageRef>;
    auto found = sImages.find(name);
    if (found != sImages.end()) return found->second;
    tb::CGImageRef image = tb::CGImageCreateWithBundlePNG(name.c_str());
    // A picture that failed to load is remembered as null too, so it is not looked for again at
    // each redraw, and DrawImage leaves its place empty.
    sImages.emplace(name, image);
    return image;
}

void DrawImage(CGContextRef c, const std::string& name, int left, int top, int size) {
    if (tb::CGImageRef image = Image(name)) tb::CGContextDrawImage(c, tb::CGRectMake(left, top, size, size), image);
}

void Fill(CGContextRef c, const tb::Rect& r, RGBColor colour) {
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(colour));
    tb::CGContextFillRect(c, UCGRectOf(r));
}

void Frame(CGContextRef c, const tb::Rect& r, RGBColor colour) {
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(colour));
    tb::CGContextSetLineWidth(c, 1);
    // The half point puts the 1-point line inside the rectangle: for 0 to 10 it runs along 0.5 and
    // 9.5 and so covers 0 to 1 and 9 to 10 exactly.
    tb::CGContextStrokeRect(c, tb::CGRectMake(r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1));
}

void Line(CGContextRef c, double x1, double y1, double x2, double y2, double width = 1) {
    tb::CGContextSetLineWidth(c, width);
    tb::CGContextStrokeLineSegment(c, tb::CGPoint{x1, y1}, tb::CGPoint{x2, y2});
}

void CentredText(CGContextRef c, const std::string& text, const tb::CGRect& box) {
    tb::DrawThemeTextUTF8(c, text, kMiniSystemFont, box, 1, tb::CGColor{0, 0, 0, 1});
}

RGBColor DialogBrush() { return tb::GetThemeBrushAsColor(tb::kThemeBrushDialogBackgroundActive); }

float UnitPoints() { return LDUnitPoints((leCurrentDim.dimFlags & kLTDCentimetres) != 0); }

// The template's rectangle in window coordinates.
tb::Rect TemplateWindowRect() {
    tb::Rect t = LDCalculateTemplateRect(leCurrentDim);
    LEGlobalToLocalRect(&t);
    return t;
}

void DrawBorders(CGContextRef c, CGrafPtr port, const tb::Rect& update) {
    if (Meets(leEditMenuBorder, update)) LEDrawEditAreaBorderInContext(c, port, leEditMenuBorder);
    tb::Str255 text;
    if (Meets(leInfoFieldBorder, update)) {
        UGetLocalizedPString("label editor string info fields border", text);
        LEDrawEditAreaBorderWithPromptInContext(c, port, leInfoFieldBorder, text);
    }
    if (Meets(leTemplateFilingBorder, update)) {
        UGetLocalizedPString("label editor string filing border", text);
        LEDrawEditAreaBorderWithPromptInContext(c, port, leTemplateFilingBorder, text);
        UGetLocalizedPString("label editor string open label template prompt", text);
        LEDrawEditAreaPromptInContext(c, port, tb::Point{int16_t(leTemplateNameMenuRect.top - 7), leTemplateNameMenuRect.left},
                                      text);
        const int16_t y = int16_t(leTemplateNameMenuRect.bottom + 7);
        UDrawGrooveLineInContext(c, port, int16_t(leWindowWidth - 149), y, int16_t(leWindowWidth - 14), y);
    }
}

void DrawLinePalette(CGContextRef c, CGrafPtr port) {
    Fill(c, leLinePaletteRect, windowCompLight);
    const tb::Rect button = Grown(leLinePaletteRect, 0, 0, 1, 0);
    UDrawThemeButtonInContext(c, port, &button, 0);
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(leBlackColor));
    const int16_t shown = LEShownAttributes().lineWidth;
    for (int w = 1; w <= 8; ++w) {
        // The palette's 96 points make eight rows of 12, and y is the middle of a row: width 3 has
        // the row from 187 to 199 and is drawn at 193.
        const int y = 169 + 12 * (w - 1);
        // Odd widths are moved by half a point so that their edges fall on whole points: width 3
        // at 193.5 covers 192 to 195, width 4 at 205 covers 203 to 207.
        Line(c, 7, y + ((w & 1) ? 0.5 : 0), 25, y + ((w & 1) ? 0.5 : 0), w);
        // A line width of 0 matches no row, so no pointer is drawn.
        if (w == shown) DrawImage(c, "lte_left_arrow_pointer", 28, y - 4, 16);
    }
}

void DrawSwatches(CGContextRef c, CGrafPtr port) {
    const LabelTemplateItem& a = LEShownAttributes();
    const RGBColor back = areaPatternSelected ? a.fillBackColor : a.lineBackColor;
    const RGBColor fore = areaPatternSelected ? a.fillForeColor : a.lineForeColor;
    // The two swatches overlap, and the back one has to be painted first to lie underneath.
    // LEDispatchWindowClick follows the same order by testing the fore swatch first.
    Fill(c, leBackColorSelectorRect, back);
    Frame(c, leBackColorSelectorRect, leBlackColor);
    UDrawInBoxInContext(c, port, leBackColorSelectorRect);
    Fill(c, leForeColorSelectorRect, fore);
    Frame(c, leForeColorSelectorRect, leBlackColor);
    // The fore swatch's inset look only where it does not lie over the back one.
    const tb::Rect keep = Grown(leBackColorSelectorRect, 2, 2, 2, 2);
    const tb::Rect& f = leForeColorSelectorRect;
    // `keep` begins at 9 across and H - 26 down, H being the window's height. The strips are thus
    // the columns from 0 to 9 and the rows from H - 35 to H - 26, which together form an L along
    // the left and top.
    for (const tb::Rect& strip : {R(f.left - 3, f.top - 3, keep.left, f.bottom + 3), R(f.left - 3, f.top - 3, f.right + 3, keep.top)}) {
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, UCGRectOf(strip));
        UDrawInBoxInContext(c, port, f);
        tb::CGContextRestoreGState(c);
    }
}

// A sample of a pattern: the shape filled with the pattern in `fore` over
// `back` and outlined in black, "N" for no pattern.
void DrawSample(CGContextRef c, CGrafPtr port, const tb::Rect& r, bool band, int16_t pattern, RGBColor fore,
                RGBColor back, bool arrow) {
    Fill(c, r, leWhiteColor);
    const double L = r.left + 0.5, T = r.top + 0.5, Rt = r.right - 0.5, B = r.bottom - 0.5;
    if (pattern == 0) {
        CentredText(c, "N", tb::CGRectMake(r.left, r.top + (r.bottom - r.top - 11) / 2.0, r.right - r.left, 12));
    } else {
        tb::CGMutablePathRef path = tb::CGPathCreateMutable();
        // The line pattern's sample is a diagonal band from the top left to the bottom right
        // corner, cut 8 points along each side; the area pattern's sample is the full rectangle.
        if (band) {
            tb::CGPathMoveToPoint(path, nullptr, L, T);
            tb::CGPathAddLineToPoint(path, nullptr, L + 8, T);
            tb::CGPathAddLineToPoint(path, nullptr, Rt, B - 8);
            tb::CGPathAddLineToPoint(path, nullptr, Rt, B);
            tb::CGPathAddLineToPoint(path, nullptr, Rt - 8, B);
            tb::CGPathAddLineToPoint(path, nullptr, L, T + 8);
        } else {
            tb::CGPathMoveToPoint(path, nullptr, L, T);
            tb::CGPathAddLineToPoint(path, nullptr, Rt, T);
            tb::CGPathAddLineToPoint(path, nullptr, Rt, B);
            tb::CGPathAddLineToPoint(path, nullptr, L, B);
        }
        tb::CGPathCloseSubpath(path);
        tb::CGContextSetLineWidth(c, 1);
        UStrokeAndFillPathWithQDSystemPatterns(c, path, 1, leBlackColor, leWhiteColor, pattern, fore, back);
        // The path was created here, so it must be released here as well.
        tb::CGPathRelease(path);
    }
    Frame(c, r, leBlackColor);
    UDrawInBoxInContext(c, port, r);
    // The pointer lies below the sample, from 25 to 41 points under its top, while the sample
    // itself is 22 high. Callers therefore have to test a rectangle grown downwards.
    if (arrow) DrawImage(c, "lte_up_arrow_pointer", r.left + 14, r.top + 25, 16);
}

void DrawRulerNumber(CGContextRef c, int number, const tb::CGRect& box) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    CentredText(c, text, box);
}

// Uses the same format and font as DrawRulerNumber; otherwise the numbers would not be centred on
// their ticks.
double TextWidth(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return tb::MeasureThemeTextUTF8(text, kMiniSystemFont, 0).width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout and coordinates

void LECalculateAreaRectsForSize(int16_t width, int16_t height) {
    // The tools and patterns keep their distance from the left edge, the panel on the right from
    // W, and the drawing area gets what is left. A window of 800 by 600 gives it 66 to 620 across
    // and 24 to 543 down. Nothing is clamped here, so W has to be above 246 and H above 81 for the
    // area not to be empty.
    const int W = width, H = height;
    leWindowWidth = width;
    leWindowHeight = height;
    leToolPaletteRect = R(3, 3, 35, 163);
    leLinePaletteRect = R(3, 163, 35, 259);
    leForeColorSelectorRect = R(3, H - 32, 39, H - 12);
    leBackColorSelectorRect = R(11, H - 24, 47, H - 4);
    leLinePatternRect = R(57, H - 32, 93, H - 10);
    leAreaPatternRect = R(98, H - 32, 134, H - 10);
    leNoneButtonRect = R(144, H - 32, 159, H - 4);
    lePatternPaletteRect = R(159, H - 32, 444, H - 4);
    leHRulerRect = R(65, 3, W - 180, 23);
    leVRulerRect = R(45, 23, 65, H - 57);
    leDrawingAreaRect = R(66, 24, W - 180, H - 57);
    // The scroll bars are placed from the drawing area, which must already be set at this point.
    const tb::Rect& d = leDrawingAreaRect;
    leHScrollBarRect = R(d.left - 1, d.bottom, d.right + 2, d.bottom + 16);
    leVScrollBarRect = R(d.right + 1, d.top - 2, d.right + 17, d.bottom + 1);
    leEditMenuBorder = R(W - 159, 3, W - 4, 49);
    leFontMenuRect = R(W - 149, 10, W - 102, 42);
    leArrangementMenuRect = R(W - 61, 10, W - 14, 42);
    leInfoFieldBorder = R(W - 159, 59, W - 4, 117);
    leInfoFieldRect = R(W - 149, 66, W - 14, 85);
    leFileListPrefRect = R(W - 149, 92, W - 14, 108);
    leTemplateFilingBorder = R(W - 159, 125, W - 5, 248);
    leTemplateNameMenuRect = R(W - 149, 144, W - 14, 163);
    leNewTemplateRect = R(W - 149, 177, W - 14, 193);
    leSaveTemplateRect = R(W - 149, 200, W - 87, 216);
    leSaveAsTemplateRect = R(W - 77, 200, W - 15, 216);
    leRevertTemplateRect = R(W - 149, 223, W - 87, 239);
    leDeleteTemplateRect = R(W - 77, 223, W - 15, 239);
    leTemplateDimRect = R(W - 149, 253, W - 14, 269);
}

void LECalculateAreaRects(WindowRef window) {
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    LECalculateAreaRectsForSize(int16_t(content.right - content.left), int16_t(content.bottom - content.top));
}

tb::Point LEDrawAreaRectMidpointForGlobalLocalConversions() {
    return tb::Point{int16_t((leDrawingAreaRect.top + leDrawingAreaRect.bottom) / 2),
                     int16_t((leDrawingAreaRect.left + leDrawingAreaRect.right) / 2)};
}

// Gives the place of the template's origin in the window. With the area's middle at 343 and a
// scroll value of 50 it is 293 across, so an item whose left is 10 is drawn at 303.
tb::Point LETemplateToWindowOffset() {
    const tb::Point m = LEDrawAreaRectMidpointForGlobalLocalConversions();
    return tb::Point{int16_t(m.v - LEWCGetViewVScrollBarCurrentValue()),
                     int16_t(m.h - LEWCGetViewHScrollBarCurrentValue())};
}

// Here "global" means template coordinates and "local" the window's. The rectangle is changed in
// place.
void LEGlobalToLocalRect(tb::Rect* r) {
    const tb::Point o = LETemplateToWindowOffset();
    UOffsetQDRect(r, o.h, o.v);
}

// The exact inverse of LEGlobalToLocalRect, as long as neither the scroll values nor the layout
// changed between the two calls.
void LELocalToGlobalRect(tb::Rect* r) {
    const tb::Point o = LETemplateToWindowOffset();
    UOffsetQDRect(r, int16_t(-o.h), int16_t(-o.v));
}

const LabelTemplateItem& LEShownAttributes() {
    // With several items selected there is no common set of attributes to show, so the current
    // state is shown, as with none.
    if (leSelectionCount == 1 && leSelectedItem) return LItem(leSelectedItem);
    return leCurrentState;
}

// ---------------------------------------------------------------------------
// Parts

void LEDrawEditAreaBorderInContext(CGContextRef c, CGrafPtr port, const tb::Rect& r) {
    Fill(c, r, DialogBrush());
    UDrawGrooveBoxInContext(c, port, &r);
}

// `at` is the left end and the vertical middle of the text. The box is filled with the background
// first, which interrupts the groove line behind the words, so the border has to be drawn before
// its prompt.
void LEDrawEditAreaPromptInContext(CGContextRef c, CGrafPtr, tb::Point at, ConstStr255 text) {
    const tb::TextExtent e = tb::MeasureThemeText(text + 1, text[0], kMiniSystemFont, 0);
    const tb::CGRect box = tb::CGRectMake(at.h, at.v - std::ceil(e.height) / 2, std::ceil(e.width) + 1, std::ceil(e.height));
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(DialogBrush()));
    tb::CGContextFillRect(c, box);
    tb::DrawThemeText(c, text + 1, text[0], kMiniSystemFont, box, 0, tb::CGColor{0, 0, 0, 1});
}

void LEDrawEditAreaBorderWithPromptInContext(CGContextRef c, CGrafPtr port, const tb::Rect& r, ConstStr255 text) {
    LEDrawEditAreaBorderInContext(c, port, r);
    LEDrawEditAreaPromptInContext(c, port, tb::Point{r.top, int16_t(r.left + 5)}, text);
}

void LEDrawAToolButtonInContext(CGContextRef c, CGrafPtr port, int16_t tool) {
    // Tools count from 0 and buttons are 20 points high: tool 2 lies from 43 to 63. It looks
    // pressed when the current kind, which counts from 1, is 3.
    const tb::Rect r = R(3, 20 * tool + 3, 36, 20 * tool + 23);
    UDrawThemeButtonInContext(c, port, &r, leCurrentState.itemKind == tool + 1 ? 1 : 0);
    DrawImage(c, "lte_tool_" + std::to_string(tool), 12, 20 * tool + 6, 16);
}

void LEDrawPatternPaletteInContext(CGContextRef c, CGrafPtr port, const tb::Rect& update) {
    const tb::Rect whole = R(leNoneButtonRect.left, lePatternPaletteRect.top, lePatternPaletteRect.right,
                             lePatternPaletteRect.bottom);
    if (!Meets(Grown(whole, 3, 3, 3, 3), update)) return;
    Fill(c, lePatternPaletteRect, leWhiteColor);
    Frame(c, lePatternPaletteRect, leBlackColor);
    Fill(c, leNoneButtonRect, leWhiteColor);
    Frame(c, leNoneButtonRect, leBlackColor);
    CentredText(c, "N", tb::CGRectMake(leNoneButtonRect.left, leNoneButtonRect.top + 8, leNoneButtonRect.right - leNoneButtonRect.left, 12));
    for (int p = 1; p <= 38; ++p) {
        // Two rows of 19 cells: pattern 19 is the last of the upper row, and pattern 20 gives row
        // 1, column 0. Cells are one point larger than their spacing so that neighbours share a
        // border line.
        const int row = (p - 1) / 19, column = (p - 1) % 19;
        const tb::Rect cell = R(lePatternPaletteRect.left + 15 * column, lePatternPaletteRect.top + 14 * row,
                                lePatternPaletteRect.left + 15 * (column + 1) + 1, lePatternPaletteRect.top + 14 * (row + 1) + 1);
        Frame(c, cell, leBlackColor);
        tb::CGContextSaveGState(c);
        // The pattern replaces the context's fill, hence the saved state around it. The fill is
        // kept one point inside the cell to spare its border.
        USetContextFillPatternFromQDSystemPattern(c, int16_t(p), leBlackColor);
        tb::CGContextFillRect(c, tb::CGRectMake(cell.left + 1, cell.top + 1, cell.right - cell.left - 2, cell.bottom - cell.top - 2));
        tb::CGContextRestoreGState(c);
    }
    UDrawInBoxInContext(c, port, whole);
}

namespace {

void DrawPopupButton(CGContextRef c, CGrafPtr port, const tb::Rect& r, bool pressed, const char* image) {
    UDrawThemeButtonInContext(c, port, &r, pressed ? 1 : 0);
    const int middle = (r.top + r.bottom) / 2;
    DrawImage(c, image, r.left, middle - 16, 32);
    DrawImage(c, "lte_right_arrow_pointer", r.left + 37, middle - 4, 16);
}

}  // namespace

void LEDrawFontMenuInContext(CGContextRef c, CGrafPtr port, bool pressed, const tb::Rect& update) {
    if (Meets(leFontMenuRect, update)) DrawPopupButton(c, port, leFontMenuRect, pressed, "lte_font_style_menu");
}

void LEDrawArrangementMenuInContext(CGContextRef c, CGrafPtr port, bool pressed, const tb::Rect& update) {
    if (Meets(leArrangementMenuRect, update))
        DrawPopupButton(c, port, leArrangementMenuRect, pressed, "lte_rearrange_menu");
}

void LEDrawSelectionHandleInContext(CGContextRef c, CGrafPtr, int16_t h, int16_t v) {
    // The handle square of a point: 3 pt on each side, on a white rim.
    const tb::Rect handle = R(h - 3, v - 3, h + 3, v + 3);
    Fill(c, Grown(handle, 1, 1, 1, 1), leWhiteColor);
    Fill(c, handle, leBlackColor);
}

// Draws the tick at x and halves the spacing; the recursion then does the left side and the loop
// goes on to the right. From length 6 and spacing 36 it gives a tick of 6 at x, of 4 at 18 to
// either side, and of 2 at 9 and 27 to either side. The length falls by 2 each time, which ends
// both the loop and the recursion.
void LEDrawHRulerHalfUnitInContext(CGContextRef c, CGrafPtr port, int32_t x, int16_t length, int32_t spacing) {
    const int bottom = leHRulerRect.bottom - 1;
    while (length >= 2) {
        Line(c, x + 0.5, bottom, x + 0.5, bottom - length);
        spacing /= 2;
        LEDrawHRulerHalfUnitInContext(c, port, x - spacing, int16_t(length - 2), spacing);
        x += spacing;
        length = int16_t(length - 2);
    }
}

// The same division as on the horizontal ruler, with ticks running left from the right edge.
void LEDrawVRulerHalfUnitInContext(CGContextRef c, CGrafPtr port, int32_t y, int16_t length, int32_t spacing) {
    const int right = leVRulerRect.right - 1;
    while (length >= 2) {
        Line(c, right, y + 0.5, right - length, y + 0.5);
        spacing /= 2;
        LEDrawVRulerHalfUnitInContext(c, port, y - spacing, int16_t(length - 2), spacing);
        y += spacing;
        length = int16_t(length - 2);
    }
}

void LEDrawRulersInContext(CGContextRef c, CGrafPtr port, bool centimetres, const tb::Rect& update) {
    const double u = LDUnitPoints(centimetres);
    const tb::Rect t = TemplateWindowRect();
    const int32_t half = int32_t(u / 2);
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColorForRGB(leBlackColor));
    if (Meets(Grown(leHRulerRect, 1, 2, 2, 0), update)) {
        const tb::Rect& r = leHRulerRect;
        tb::CGContextSaveGState(c);
        Fill(c, r, leWhiteColor);
        Frame(c, r, leBlackColor);
        tb::CGContextClipToRect(c, UCGRectOf(r));
        // Starts one unit before the area's left edge, because the conversion cuts towards zero.
        // With the area at 66, the template at 100 and a unit of 72 points, -34 / 72 becomes 0 and
        // the start is -1, at x 28. Units left of the template get negative numbers.
        const int i0 = int((leDrawingAreaRect.left - t.left) / u) - 1;
        // The limit lies some units beyond the ruler's end; the clip cuts off what is too much.
        for (int i = i0; i * u <= (leWindowWidth - 225) + (i0 + 3) * u; ++i) {
            // Worked out from the unit's number each time, not by adding up, so that rounding
            // errors do not grow along the ruler.
            const int32_t x = int32_t(i * u + t.left);
            Line(c, x + 0.5, r.bottom, x + 0.5, r.bottom - 8);
            const double w = std::ceil(TextWidth(i));
            DrawRulerNumber(c, i, tb::CGRectMake(x - w / 2, r.bottom - 8 - 11, w + 1, 11));
            // Fills the unit to the left of this tick, which is why the loop has to reach past the
            // right end for the last visible part.
            LEDrawHRulerHalfUnitInContext(c, port, x - half, 6, half);
        }
        tb::CGContextRestoreGState(c);
        tb::CGContextSaveGState(c);
        // A second clip, wider than the ruler but one point short at the bottom, leaves the inset
        // edge out where the ruler meets the drawing area.
        tb::CGContextClipToRect(c, UCGRectOf(Grown(r, 1, 2, 2, -1)));
        UDrawInBoxInContext(c, port, r);
        tb::CGContextRestoreGState(c);
    }
    if (Meets(Grown(leVRulerRect, 1, 2, 0, 1), update)) {
        const tb::Rect& r = leVRulerRect;
        tb::CGContextSaveGState(c);
        Fill(c, r, leWhiteColor);
        Frame(c, r, leBlackColor);
        tb::CGContextClipToRect(c, UCGRectOf(r));
        const int j0 = int((leDrawingAreaRect.top - t.top) / u) - 1;
        for (int j = j0; j * u <= (leWindowHeight - 60) + (j0 + 3) * u; ++j) {
            const int32_t y = int32_t(j * u + t.top);
            Line(c, r.right, y + 0.5, r.right - 8, y + 0.5);
            // The number is centred in the 12 points that the 8-point tick leaves free of the
            // ruler's 20.
            DrawRulerNumber(c, j, tb::CGRectMake(r.left, y - 5.5, r.right - r.left - 8, 11));
            LEDrawVRulerHalfUnitInContext(c, port, y - half, 6, half);
        }
        tb::CGContextRestoreGState(c);
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, UCGRectOf(Grown(r, 1, 2, 0, 1)));
        UDrawInBoxInContext(c, port, r);
        tb::CGContextRestoreGState(c);
    }
}

void LEDrawContentInContext(CGContextRef c, CGrafPtr port, const tb::Rect& update) {
    const tb::Rect area = Grown(leDrawingAreaRect, 0, 0, 1, 1);
    if (!Meets(area, update)) return;
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, UCGRectOf(area));
    Fill(c, area, leWhiteColor);
    // The template's outline and its two fold lines.
    const tb::Rect t = TemplateWindowRect();
    const double u = UnitPoints();
    tb::CGContextSetStrokeColorWithColor(c, tb::CGColor{0.5, 0.5, 0.5, 1});
    tb::CGContextSetLineWidth(c, 1);
    // The size is not reduced by one as in Frame, so the right and bottom lines fall just outside
    // the template's rectangle.
    tb::CGContextStrokeRect(c, tb::CGRectMake(t.left + 0.5, t.top + 0.5, t.right - t.left, t.bottom - t.top));
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, UCGRectOf(t));
    // The second fold is taken from the sum of both heights before it is cut to a whole point, so
    // the first fold's rounding is not carried on. With a unit of 72 and heights of 1.5 and 4 the
    // folds lie 108 and 396 below the top.
    for (double at : {u * leCurrentDim.topHeight, u * (double(leCurrentDim.topHeight) + leCurrentDim.middleHeight)}) {
        const int32_t y = t.top + int32_t(at);
        Line(c, t.left, y + 0.5, t.right, y + 0.5);
    }
    tb::CGContextRestoreGState(c);
    // The items, back to front, then the handles of the selected ones.
    const tb::Point o = LETemplateToWindowOffset();
    // The whole list is moved into window coordinates for both passes below and moved back after
    // them. Do not return between the two calls: the items would keep the shift, and the next
    // drawing would add another.
    LEOffsetItems(o.h, o.v, leItemListStart);
    // Going from the end through prevItem paints the front-most item last, over the others.
    for (LabelItemHandle h = leItemListEnd; h; h = LItem(h).prevItem) {
        const LabelTemplateItem& item = LItem(h);
        // Items wholly outside the area cost nothing (a line may run either way).
        const tb::Rect& b = item.itemBounds;
        const int grow = 8 + item.lineWidth;
        if (!Meets(R(std::min(b.left, b.right) - grow, std::min(b.top, b.bottom) - grow,
                     std::max(b.left, b.right) + grow, std::max(b.top, b.bottom) + grow),
                   area))
            continue;
        LDDrawItemTemplateInContext(c, port, item);
    }
    // A second pass, so that the handles of an item lying further back are not covered by items in
    // front of it.
    for (LabelItemHandle h = leItemListEnd; h; h = LItem(h).prevItem) {
        const LabelTemplateItem& item = LItem(h);
        if (!item.itemSelected) continue;
        const tb::Rect& b = item.itemBounds;
        // A line's bounds hold its two end points, so it gets handles there and not at four
        // corners.
        if (item.itemKind == kLabelLine || item.itemKind == kLabelHVLine) {
            LEDrawSelectionHandleInContext(c, port, b.left, b.top);
            LEDrawSelectionHandleInContext(c, port, b.right, b.bottom);
        } else {
            LEDrawSelectionHandleInContext(c, port, b.left, b.top);
            LEDrawSelectionHandleInContext(c, port, b.right, b.top);
            LEDrawSelectionHandleInContext(c, port, b.left, b.bottom);
            LEDrawSelectionHandleInContext(c, port, b.right, b.bottom);
        }
    }
    // Takes back the same offset that was added, kept in `o` and not worked out again.
    LEOffsetItems(int16_t(-o.h), int16_t(-o.v), leItemListStart);
    tb::Rect box;
    // The box is already in window coordinates and needs no offset. It is painted last and
    // translucent, so the items stay visible under it.
    if (LEIsSelectingWithBox(&box)) {
        tb::CGContextSetRGBFillColor(c, 0.11, 0.11, 0.11, 0.11);
        tb::CGContextFillRect(c, UCGRectOf(box));
    }
    tb::CGContextRestoreGState(c);
}

// ---------------------------------------------------------------------------
// The whole window

void LEDrawWindowInContext(CGContextRef c, WindowRef window, const tb::Rect& update) {
    // Counted when the drawing area itself is drawn: the scroll bars' own
    // redraws (their animations) come here too, for their rectangles only.
    if (Meets(leDrawingAreaRect, update)) ++leWindowDrawCount;
    CGrafPtr port = window;
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    Fill(c, content, DialogBrush());
    // The borders fill their inside with the background, so they have to come before the popup
    // buttons that lie within them.
    DrawBorders(c, port, update);
    if (Meets(leToolPaletteRect, update))
        for (int16_t t = 0; t < 8; ++t) LEDrawAToolButtonInContext(c, port, t);
    if (Meets(leLinePaletteRect, update)) DrawLinePalette(c, port);
    LEDrawPatternPaletteInContext(c, port, update);
    if (Meets(Grown(leForeColorSelectorRect, 3, 3, 3, 3), update) || Meets(Grown(leBackColorSelectorRect, 3, 3, 3, 3), update))
        DrawSwatches(c, port);
    const LabelTemplateItem& a = LEShownAttributes();
    // Grown by 45 at the bottom to take in the pointer under the sample.
    if (Meets(Grown(leLinePatternRect, 3, 3, 3, 45), update))
        DrawSample(c, port, leLinePatternRect, true, a.linePattern, a.lineForeColor, a.lineBackColor, areaPatternSelected == 0);
    if (Meets(Grown(leAreaPatternRect, 3, 3, 3, 45), update))
        DrawSample(c, port, leAreaPatternRect, false, a.fillPattern, a.fillForeColor, a.fillBackColor, areaPatternSelected == 1);
    // A full redraw shows the popup buttons released; the pressed look comes from LEDrawFontMenu
    // and LEDrawArrangementMenu alone.
    LEDrawFontMenuInContext(c, port, false, update);
    LEDrawArrangementMenuInContext(c, port, false, update);
    LEDrawRulersInContext(c, port, (leCurrentDim.dimFlags & kLTDCentimetres) != 0, update);
    LEDrawContentInContext(c, port, update);
}

void LEDrawWindow(WindowRef window) {
    // Drawing happens in the window's draw handler; asking twice before it
    // runs still draws once.
    if (window) tb::InvalWindowContent(window);
}

// Only asks for the button to be redrawn. Whether it looks pressed is read from leCurrentState
// when the drawing happens, so a change of tool needs this call for the old button and for the new
// one.
void LESelectToolButton(int16_t tool) {
    if (!leWindow || tool < 0 || tool > 7) return;
    tb::InvalWindowRect(leWindow, R(3, 20 * tool + 3, 37, 20 * tool + 24));
}

// Draws at once instead of invalidating, so the new look is there when the call returns. Without a
// context nothing is drawn; a context that was begun has to be ended on the same window.
void LEDrawFontMenu(bool pressed) {
    if (!leWindow) return;
    if (CGContextRef c = tb::QDBeginCGContext(leWindow, leFontMenuRect)) {
        LEDrawFontMenuInContext(c, leWindow, pressed, leFontMenuRect);
        tb::QDEndCGContext(leWindow, c);
    }
}

void LEDrawArrangementMenu(bool pressed) {
    if (!leWindow) return;
    if (CGContextRef c = tb::QDBeginCGContext(leWindow, leArrangementMenuRect)) {
        LEDrawArrangementMenuInContext(c, leWindow, pressed, leArrangementMenuRect);
        tb::QDEndCGContext(leWindow, c);
    }
}

// Invalidates everything because the line palette, the swatches and the pattern samples all follow
// the shown attributes.
void LEDrawItemStateControls() {
    if (leWindow) tb::InvalWindowContent(leWindow);
}

void LEDrawRefreshWindowContent() {
    if (leWindow) tb::InvalWindowRect(leWindow, Grown(leDrawingAreaRect, 0, 1, 1, 0));
}

void LEDrawRefreshWindowContentAndRulers() {
    if (!leWindow) return;
    tb::InvalWindowRect(leWindow, Grown(leDrawingAreaRect, 0, 1, 1, 0));
    tb::InvalWindowRect(leWindow, Grown(leHRulerRect, 0, 1, 1, 0));
    tb::InvalWindowRect(leWindow, Grown(leVRulerRect, 0, 1, 1, 0));
}

// The box around the three rectangles that LEDrawRefreshWindowContentAndRulers invalidates one by
// one. For a window of 800 by 600 it runs from 45 to 621 across and from 2 to 543 down, and so
// includes the corner between the rulers.
tb::Rect LEContentAndRulersRect() {
    tb::Rect all;
    const tb::Rect area = Grown(leDrawingAreaRect, 0, 1, 1, 0), h = Grown(leHRulerRect, 0, 1, 1, 0),
                   v = Grown(leVRulerRect, 0, 1, 1, 0);
    UUnionQDRect(&area, &h, &all);
    UUnionQDRect(&all, &v, &all);
    return all;
}

// ---------------------------------------------------------------------------
// Menu state

void LECheckMenuItems(const LabelTemplateItem& previous, const LabelTemplateItem& shown) {
    const bool one = leSelectionCount == 1 && leSelectedItem;
    const int16_t kind = one ? LItem(leSelectedItem).itemKind : int16_t(0);
    if (leFontMenu) {
        // Item 0 stands for the whole menu. It is disabled only when the one selected item has no
        // text; with none or several selected it stays usable.
        if (one && kind != kLabelInfoField && kind != kLabelText) tb::DisableMenuItem(leFontMenu, 0);
        else tb::EnableMenuItem(leFontMenu, 0);
    }
    if (one && kind != kLabelInfoField) {
        tb::HiliteControl(leInfoFieldMenu, tb::kControlInactivePart);
        tb::HiliteControl(leFileListPrefBtn, tb::kControlInactivePart);
    } else {
        // At this point `one` means a selected info field, for which the button works whatever its
        // kind. Without a selection it works only if the current kind is the file list, and with
        // several items selected it is inactive.
        const bool fileList = one || (leSelectionCount == 0 && shown.infoFieldKind == kInfoFileList);
        tb::HiliteControl(leFileListPrefBtn, fileList ? 0 : tb::kControlInactivePart);
        tb::HiliteControl(leInfoFieldMenu, 0);
        tb::SetControlValue(leInfoFieldMenu, shown.infoFieldKind);
    }
    if (shown.infoFieldKind != previous.infoFieldKind && leFileListPrefBtn) {
        tb::Str255 title;
        UGetLocalizedPString(shown.infoFieldKind == kInfoFileList ? "label editor string file list preferences title"
                                                                  : "label editor string precede field with title",
                             title);
        tb::SetControlTitle(leFileListPrefBtn, title);
    }
    if (tb::MenuRef fonts = tb::GetMenuHandle(kLEFontNameMenuID)) {
        const std::string name = tb::FontNameForFontNumber(shown.textFont);
        for (uint16_t i = 1; i <= tb::CountMenuItems(fonts); ++i)
            tb::CheckMenuItem(fonts, i, tb::GetMenuItemTextUTF8(fonts, i) == name);
    }
    if (tb::MenuRef sizes = tb::GetMenuHandle(kLESizeMenuID)) {
        for (uint16_t i = 1; i <= 9 && i <= tb::CountMenuItems(sizes); ++i)
            if (i != 8) tb::CheckMenuItem(sizes, i, false);
        static const int16_t kSizes[] = {7, 9, 10, 12, 14, 18, 24};
        // Sizes map to items 1 to 7 and any other size to item 9: 12 checks item 4, 13 checks item
        // 9. No size leads to item 8, which the loop above leaves out as well.
        uint16_t item = 9;
        for (uint16_t i = 0; i < 7; ++i)
            if (shown.textSize == kSizes[i]) item = uint16_t(i + 1);
        tb::CheckMenuItem(sizes, item, true);
    }
    if (tb::MenuRef styles = tb::GetMenuHandle(kLEStyleMenuID)) {
        for (uint16_t i = 1; i <= tb::CountMenuItems(styles); ++i) tb::CheckMenuItem(styles, i, false);
        if (shown.textStyle == 0) tb::CheckMenuItem(styles, 1, true);
        // Bit 0 belongs to item 2, because item 1 stands for no style at all: a style of 3 checks
        // items 2 and 3.
        for (uint16_t bit = 0; bit < 7; ++bit)
            if (shown.textStyle & (1 << bit)) tb::CheckMenuItem(styles, uint16_t(bit + 2), true);
    }
    // Both values are themselves item numbers counted from 1, so they can be compared with i
    // directly.
    for (auto [id, value] : {std::pair<int16_t, int>{kLEJustificationMenuID, shown.textJustification},
                             std::pair<int16_t, int>{kLEDirectionMenuID, shown.textDirection}}) {
        tb::MenuRef menu = tb::GetMenuHandle(id);
        if (!menu) continue;
        for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i) tb::CheckMenuItem(menu, i, i == value);
    }
}

// ---------------------------------------------------------------------------
// Clicks

bool LEDispatchWindowClick(tb::Point where, bool shift) {
    // The first area holding the point gets the click, so the order of the tests matters where
    // areas overlap. False means that none of them was hit and the caller still has the click to
    // deal with.
    const auto in = [where](const tb::Rect& r) { return UQDPointInQDRect(where, &r); };
    if (in(leDrawingAreaRect)) {
        LEHandleDrawAreaClick(where, shift);
        return true;
    }
    if (in(leToolPaletteRect)) {
        LEHandleToolPaletteClick(where.v);
        return true;
    }
    // The comma runs the handler first and then returns true, whatever the handler did.
    if (in(leLinePaletteRect)) return LEHandleLinePaletteClick(where.v), true;
    // Must stay ahead of the back swatch: a point 20 across and 20 above the window's bottom lies
    // in both, and the fore swatch is the one seen there.
    if (in(leForeColorSelectorRect)) return LEHandleForeColorClick(), true;
    if (in(leBackColorSelectorRect)) return LEHandleBackColorClick(), true;
    if (in(leLinePatternRect)) return LEHandleLinePatternClick(), true;
    if (in(leAreaPatternRect)) return LEHandleAreaPatternClick(), true;
    if (in(leNoneButtonRect)) return LEHandleNoneButtonClick(), true;
    if (in(lePatternPaletteRect)) return LEHandlePatternPaletteClick(where), true;
    if (in(leFontMenuRect)) return LEHandleFontMenuClick(), true;
    if (in(leArrangementMenuRect)) {
        LEHandleArrangementMenuClick();
        return true;
    }
    return false;
}
