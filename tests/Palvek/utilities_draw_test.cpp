// Tests of the drawing and geometry utilities: rectangle arithmetic, where
// lines land on pixels, patterns, list text and the date and time fields,
// drawn into offscreen images.
#include "Sources/Palvek/utilities_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Sources/Palvek/filing_prefs.h"

namespace {

struct Bitmap {
    tb::CGContextRef c;
    Bitmap(int w, int h) : c(tb::CGBitmapContextCreate(w, h)) {}
    ~Bitmap() { tb::CGContextRelease(c); }
    uint16_t Grey(int x, int y) const { return tb::CGBitmapContextPixel(c, x, y).red; }
    bool Dark(int x, int y) const { return Grey(x, y) < 0x8000; }
};

bool Same(const tb::Rect& a, const tb::Rect& b) { return UEqualQDRect(&a, &b); }

}  // namespace

TEST(DrawUtilities, RectangleArithmetic) {
    const tb::Rect r{10, 20, 30, 60};
    EXPECT_TRUE(UQDPointInQDRect({30, 60}, &r));  // the bottom-right corner is inside
    EXPECT_TRUE(UQDPointInQDRect({10, 20}, &r));
    EXPECT_FALSE(UQDPointInQDRect({31, 40}, &r));

    struct Case { tb::Rect a, b; bool meet; tb::Rect sect; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {}},   // sharing an edge only
        {{0, 0, 10, 10}, {10, 10, 20, 20}, false, {}},  // a corner only
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {}},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},
    };
    for (const auto& c : cases) {
        tb::Rect out{7, 7, 7, 7};
        EXPECT_EQ(USectQDRect(&c.a, &c.b, &out), c.meet);
        EXPECT_TRUE(Same(out, c.meet ? c.sect : tb::Rect{7, 7, 7, 7}));
        EXPECT_EQ(USectQDRect(&c.a, &c.b, nullptr), c.meet);
    }
    tb::Rect u;
    UUnionQDRect(&cases[0].a, &cases[3].b, &u);
    EXPECT_TRUE(Same(u, {0, 0, 30, 30}));
    tb::Rect m = r;
    EXPECT_TRUE(Same(*UInsetQDRect(&m, 2, 3), {13, 22, 27, 58}));
    EXPECT_TRUE(Same(*UOffsetQDRect(&m, -2, 1), {14, 20, 28, 56}));
    const tb::Rect flat{5, 5, 5, 9};
    EXPECT_TRUE(UEmptyQDRect(&flat));
    EXPECT_FALSE(UEmptyQDRect(&r));
    EXPECT_EQ(AbsVal(-7), 7);

    tb::CGRect cg;
    UCGRectForQDRect(&cg, 0, 100, r);
    EXPECT_EQ(cg.origin.x, 20);
    EXPECT_EQ(cg.origin.y, 10);
    EXPECT_EQ(cg.size.width, 40);
    EXPECT_EQ(cg.size.height, 20);
    EXPECT_TRUE(Same(UQDRectForCGRect(0, 100, cg), r));
    EXPECT_TRUE(Same(UQDRectForCGRect(0, 100, tb::CGRectMake(1.7, 2.9, 3.5, 4.2)), {2, 1, 7, 5}));
}

TEST(DrawUtilities, LinesFallOnPixelRowsAndColumns) {
    Bitmap b(100, 100);
    tb::CGContextSetRGBStrokeColor(b.c, 0, 0, 0, 1);
    // A horizontal line at v 20 lies on the pixel row just above it.
    UDrawLineInContext(b.c, nullptr, 10, 20, 30, 20);
    EXPECT_TRUE(b.Dark(15, 19));
    EXPECT_FALSE(b.Dark(15, 20));
    EXPECT_FALSE(b.Dark(15, 18));
    EXPECT_FALSE(b.Dark(31, 19));
    // A vertical line at h 50 lies on column 50.
    UDrawLineInContext(b.c, nullptr, 50, 40, 50, 60);
    EXPECT_TRUE(b.Dark(50, 45));
    EXPECT_FALSE(b.Dark(49, 45));
    EXPECT_FALSE(b.Dark(51, 45));

    // A horizontal groove: dark over light.
    Bitmap g(100, 100);
    tb::CGContextSetRGBFillColor(g.c, 0.5, 0.5, 0.5, 1);
    tb::CGContextFillRect(g.c, tb::CGRectMake(0, 0, 100, 100));
    UDrawGrooveLineInContext(g.c, nullptr, 10, 50, 80, 50);
    EXPECT_EQ(g.Grey(40, 48), 0xAAAA);
    EXPECT_EQ(g.Grey(40, 49), 0xFFFF);

    // Filled rectangles take the column at the right and the row above.
    Bitmap f(60, 60);
    const tb::Rect r{10, 10, 20, 20};
    UFillQDRect(f.c, nullptr, &r, {0, 0, 0});
    EXPECT_TRUE(f.Dark(20, 9));
    EXPECT_TRUE(f.Dark(10, 19));
    EXPECT_FALSE(f.Dark(21, 15));
    EXPECT_FALSE(f.Dark(15, 20));

    // The sunken box: dark top and left edges, light right and bottom, outside r.
    Bitmap k(60, 60);
    tb::CGContextSetRGBFillColor(k.c, 0.5, 0.5, 0.5, 1);
    tb::CGContextFillRect(k.c, tb::CGRectMake(0, 0, 60, 60));
    UDrawInBoxInContext(k.c, nullptr, r);
    EXPECT_EQ(k.Grey(15, 9), 0xAAAA);
    EXPECT_EQ(k.Grey(9, 15), 0xAAAA);
    EXPECT_EQ(k.Grey(21, 15), 0xFFFF);
    EXPECT_EQ(k.Grey(15, 21), 0xFFFF);
    EXPECT_EQ(k.Grey(15, 15), 0x8080);
}

TEST(DrawUtilities, PatternsFillOnceOrTwice) {
    tb::CGMutablePathRef path = tb::CGPathCreateMutable();
    UCGPathAddRoundRect(path, nullptr, 2, 2, 36, 36, 4);
    const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
    struct Case { int16_t pattern; tb::RGBColor a, b; };  // pixels (10,10) and (11,10)
    const Case cases[] = {
        {0, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}},  // no fill at all
        {1, red, red},                                            // solid: the fill colour only
        {3, red, blue},                                           // half: colour over the background
    };
    for (const auto& c : cases) {
        Bitmap b(40, 40);
        UStrokeAndFillPathWithQDSystemPatterns(b.c, path, 0, green, green, c.pattern, red, blue);
        const tb::RGBColor p = tb::CGBitmapContextPixel(b.c, 10, 10), q = tb::CGBitmapContextPixel(b.c, 11, 10);
        EXPECT_EQ(p.red, c.a.red) << c.pattern;
        EXPECT_EQ(p.blue, c.a.blue) << c.pattern;
        EXPECT_EQ(q.red, c.b.red) << c.pattern;
        EXPECT_EQ(q.blue, c.b.blue) << c.pattern;
        EXPECT_EQ(p.green, c.pattern == 0 ? 0xFFFF : 0) << c.pattern;  // no line drawn inside
    }
    EXPECT_EQ(UCreateCGPatternFromQDSystemPatternIndex(99), nullptr);
    tb::CGPathRelease(path);
}

TEST(DrawUtilities, RectHitsPathGeometrically) {
    tb::CGMutablePathRef ring = tb::CGPathCreateMutable();
    UCGPathAddRoundRect(ring, nullptr, 10, 10, 80, 80, 10);
    struct Case { tb::CGRect probe; float width; bool filled, hit; const char* what; };
    const Case cases[] = {
        {tb::CGRectMake(0, 0, 200, 200), 1, false, true, "the path lies inside the probe"},
        {tb::CGRectMake(40, 40, 5, 5), 1, false, false, "inside, stroke only"},
        {tb::CGRectMake(40, 40, 5, 5), 1, true, true, "inside, filled"},
        {tb::CGRectMake(9.8, 50, 0.4, 0.4), 1, false, true, "on the left side"},
        {tb::CGRectMake(9.5, 50, 0.4, 0.4), 4, false, false, "beside it: outside the path's box"},
        {tb::CGRectMake(11, 50, 1, 1), 1, false, false, "just inside the left side"},
        {tb::CGRectMake(11, 50, 1, 1), 4, false, true, "... within a wide stroke"},
        {tb::CGRectMake(10.5, 10.5, 1, 1), 1, true, false, "the corner cut off by the arc"},
        {tb::CGRectMake(95, 50, 3, 3), 1, true, false, "outside to the right"},
        {tb::CGRectMake(300, 300, 3, 3), 1, true, false, "far outside"},
    };
    for (const auto& c : cases) EXPECT_EQ(UCGRectHitsPath(c.probe, ring, c.width, c.filled), c.hit) << c.what;
    // A straight line has an empty box: it still hits along its length.
    tb::CGMutablePathRef line = tb::CGPathCreateMutable();
    tb::CGPathMoveToPoint(line, nullptr, 0, 5);
    tb::CGPathAddLineToPoint(line, nullptr, 50, 5);
    EXPECT_TRUE(UCGRectHitsPath(tb::CGRectMake(20, 4, 2, 2), line, 1, false));
    EXPECT_FALSE(UCGRectHitsPath(tb::CGRectMake(20, 8, 2, 2), line, 1, false));
    tb::CGPathRelease(line);
    tb::CGPathRelease(ring);
}

TEST(DrawUtilities, ListTextCondensesOnlyWhenItDoesNotFit) {
    const uint32_t savedFlags = gPrefFlags;
    const unsigned char shortText[] = "\x02" "ab";
    const unsigned char longText[] = "\x2A" "A long name that cannot fit in a small cell";
    const tb::Rect cell{0, 0, 18, 120};
    tb::Rect fits, wide, condensed, never;
    gPrefFlags &= ~kPrefNeverCondense;
    UGetListTextQDRect(nullptr, shortText, &cell, 0, 1, 12, 0, &fits);
    UGetListTextQDRect(nullptr, longText, &cell, 0, 1, 12, tb::kFaceCondense, &condensed);
    UGetListTextQDRect(nullptr, longText, &cell, 0, 1, 12, 0, &wide);
    gPrefFlags |= kPrefNeverCondense;
    UGetListTextQDRect(nullptr, longText, &cell, 0, 1, 12, 0, &never);
    gPrefFlags = savedFlags;
    EXPECT_LT(fits.right - fits.left, 20);
    const unsigned char medium[] = "\x0A" "Mmmmmmmmmm";
    tb::Rect plain, narrow;
    gPrefFlags &= ~kPrefNeverCondense;
    UGetListTextQDRect(nullptr, medium, &cell, 0, 1, 12, 0, &plain);
    UGetListTextQDRect(nullptr, medium, &cell, 0, 1, 12, tb::kFaceCondense, &narrow);
    EXPECT_LT(narrow.right - narrow.left, plain.right - plain.left);  // a text that fits keeps its face
    EXPECT_EQ(fits.left, 0);
    EXPECT_LE(wide.right, 120);
    // Condensing let the cut text keep more of itself than without it: its
    // cut width equals the condensed face's, not the plain face's.
    EXPECT_EQ(wide.right - wide.left, condensed.right - condensed.left);
    EXPECT_NE(never.right - never.left, 0);
    // Centred and right-justified places, vertically centred.
    tb::Rect centred, right;
    UGetListTextQDRect(nullptr, shortText, &cell, 1, 1, 12, 0, &centred);
    UGetListTextQDRect(nullptr, shortText, &cell, 2, 1, 12, 0, &right);
    EXPECT_EQ(right.right, 120);
    EXPECT_EQ(centred.left, (120 - (centred.right - centred.left)) / 2);
    EXPECT_EQ(centred.top, (18 - (centred.bottom - centred.top)) / 2);
    tb::Rect hit;
    UGetListTextHitTestQDRect(nullptr, shortText, &cell, 2, 1, 12, 0, &hit);
    EXPECT_TRUE(Same(hit, {int16_t(right.top - 2), int16_t(right.left - 2), int16_t(right.bottom + 2), 122}));

    // Highlighted text is white in a black box one pixel larger.
    Bitmap b(140, 20);
    UDrawListTextInContext(b.c, nullptr, shortText, &cell, 0, 1, 12, 0, true);
    EXPECT_TRUE(b.Dark(fits.left, fits.top - 1 + 0));
    EXPECT_TRUE(b.Dark(fits.right, fits.bottom));
    EXPECT_FALSE(b.Dark(fits.right + 2, fits.bottom));
}

TEST(DrawUtilities, DateAndTimeFields) {
    uint8_t saved[tb::kIntlRecordSize];
    std::memcpy(saved, intlStuff, sizeof saved);
    tb::IntlRecordFromLocale({".", ",", "%m/%d/%y", "%r", "AM", "PM"}, intlStuff);
    const CFGregorianDate d{2024, 3, 5, 14, 7, 9};
    const tb::Rect field{10, 10, 30, 200};
    // The selected component is white on black; the others black on grey.
    Bitmap b(220, 40);
    UDrawDateInContext(b.c, nullptr, &field, &d, 2);
    int darkRun = 0;
    for (int x = 10; x < 200; ++x) darkRun = std::max(darkRun, b.Dark(x, 29) ? darkRun + 1 : 0);
    EXPECT_GE(darkRun, 8);  // the selected day's box along the field's bottom
    EXPECT_EQ(b.Grey(12, 29), 0xEEEE);  // the month's box starts the field
    Bitmap t(220, 40);
    tb::Point pen{30, 10};
    const unsigned char text[] = "\x02" "07";
    UDrawDateTimeComponentInContext(t.c, nullptr, text, false, &pen);
    EXPECT_GT(pen.h, 10 + 6);
    UDrawTimeInContext(t.c, nullptr, &field, &d, 1);
    EXPECT_TRUE(t.Dark(11, 29));   // the selected hour's box at the field's left
    Bitmap u(220, 40);
    UDrawTimeInContext(u.c, nullptr, &field, &d, 0);
    EXPECT_FALSE(u.Dark(11, 29));
    std::memcpy(intlStuff, saved, sizeof saved);
}
