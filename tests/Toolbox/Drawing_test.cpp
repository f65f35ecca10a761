// Tests of the Cairo-backed contexts: the fill and stroke colours kept apart
// across saved states, text measuring and cutting, bundle images, the
// Finder label table, and kinds and icons from desktop content types.
#include "Toolbox/Drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>

#include "Toolbox/Endian.h"
#include "Toolbox/Icons.h"
#include "tests/support/BitmapInk.h"

using qvtest::Ink;
using qvtest::InkOf;

namespace {
// Reads a Pascal string: byte 0 holds the length and the characters follow, so the bytes 3, 'R',
// 'e', 'd' give "Red". The bytes are unsigned, which keeps lengths from 128 to 255 from turning
// negative.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
}  // namespace

// Fills once inside a saved state and once after restoring it. The green set in between must be
// gone by the second fill, while the blue stroke set before the save must still be there for the
// line.
TEST(DrawingContext, FillAndStrokeColoursSurviveSavedStates) {
    tb::CGContextRef c = tb::CGBitmapContextCreate(20, 20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 5, 5).red, 0xFFFF);  // starts white
    tb::CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    tb::CGContextSetRGBStrokeColor(c, 0, 0, 1, 1);
    tb::CGContextSaveGState(c);
    tb::CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    // Covers pixels 0 to 9 both ways. The bitmap starts white, so at (5, 5) it is the red value of
    // 0 that proves the green was painted.
    tb::CGContextFillRect(c, tb::CGRectMake(0, 0, 10, 10));
    tb::CGContextRestoreGState(c);
    tb::CGContextFillRect(c, tb::CGRectMake(10, 0, 10, 10));
    // A line one unit wide centred on 15.5 covers row 15 exactly, so its pixels are pure blue.
    // Centred on 15 it would straddle rows 14 and 15 and blend with the white.
    tb::CGContextStrokeLineSegment(c, {0, 15.5}, {20, 15.5});
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 5, 5).green, 0xFFFF);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 5, 5).red, 0);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 15, 5).red, 0xFFFF);
    // Red alone is also full in white, so the missing green is what tells the restored red fill
    // from the untouched background.
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 15, 5).green, 0);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 5, 15).blue, 0xFFFF);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 5, 15).red, 0);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 99, 5).red, 0);  // outside: nothing
    tb::CGContextRelease(c);
    // A side of zero gives no context at all, so there is nothing to release here.
    EXPECT_EQ(tb::CGBitmapContextCreate(0, 10), nullptr);
}

TEST(DrawingText, MeasuresCutsAndFonts) {
    const unsigned char text[] = "\x0C" "Hello \xC9 World";  // Mac Roman ellipsis inside
    const tb::TextStyle style{1, 12, 0};
    // A width limit of 0 means no limit: the text comes back whole and wider than 40. The limit of
    // 30 below forces a cut, and the width then reported is that of the cut text.
    const tb::TextExtent whole = tb::MeasureThemeText(text + 1, text[0], style, 0);
    EXPECT_FALSE(whole.truncated);
    EXPECT_GT(whole.width, 40);
    EXPECT_GE(whole.height, 12);
    const tb::TextExtent cut = tb::MeasureThemeText(text + 1, text[0], style, 30);
    EXPECT_TRUE(cut.truncated);
    EXPECT_LE(cut.width, 30);
    const tb::TextExtent bold = tb::MeasureThemeText(text + 1, text[0], {1, 12, tb::kFaceBold}, 0);
    EXPECT_GT(bold.width, whole.width);
    const tb::TextExtent big = tb::MeasureThemeText(text + 1, text[0], {1, 24, 0}, 0);
    // Twice the size should give about twice the width; 1.8 leaves room for glyph widths that do
    // not scale exactly.
    EXPECT_GT(big.width, whole.width * 1.8);

    int16_t ascent = 0, descent = 0;
    tb::GetFontMetrics(style, ascent, descent);
    // Ranges rather than exact values, because the metrics depend on the font that is installed
    // for this style.
    EXPECT_GE(ascent, 9);
    EXPECT_LE(ascent, 14);
    EXPECT_GE(descent, 2);

    EXPECT_EQ(tb::FontNameForFontNumber(0), "Sans");
    // Asking for a font by name yields a number that stays the same when asked again and leads
    // back to the name. A number that stands for no font, such as -5, falls back to "Sans".
    const int16_t serif = tb::FontNumberForFontName("Serif");
    EXPECT_GE(serif, 2);
    EXPECT_EQ(tb::FontNumberForFontName("Serif"), serif);
    EXPECT_EQ(tb::FontNameForFontNumber(serif), "Serif");
    EXPECT_EQ(tb::FontNameForFontNumber(-5), "Sans");
}

TEST(DrawingText, LinesWrapUpToTheirCountFromTheTopAndKeepToTheBox) {
    const std::string words = "several words that need more than a few lines of this narrow box to be shown whole";
    const auto* chars = reinterpret_cast<const unsigned char*>(words.data());
    const tb::TextStyle style = tb::kSmallSystemFont;
    int16_t ascent = 0, descent = 0;
    tb::GetFontMetrics(style, ascent, descent);
    // The line pitch is ascent plus descent with nothing added, and the limits on the ink below
    // are counted in it.
    const int line = ascent + descent;
    struct Case {
        int16_t lines;
        int16_t justification;
        size_t length;
    };
    // The last two cases draw just the first four bytes, "seve", which fit on one line.
    // Justification 2 is the one expected against the right edge, 0 against the left.
    const Case cases[] = {{1, 0, words.size()}, {3, 0, words.size()}, {1, 2, 4}, {2, 0, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.lines) + " lines, justification " + std::to_string(k.justification));
        // Larger than the box, which ends at 110 both ways, so that ink spilling over its right or
        // bottom edge would still be caught.
        tb::CGContextRef c = tb::CGBitmapContextCreate(140, 120);
        tb::DrawThemeTextLines(c, chars, k.length, style, tb::CGRectMake(10, 10, 100, 100), k.justification, k.lines,
                               {0, 0, 0, 1});
        const Ink ink = InkOf(c, 140, 120);
        ASSERT_GE(ink.top, 10);
        EXPECT_LE(ink.top, 10 + ascent);  // from the box's top
        const int shown = k.length == 4 ? 1 : k.lines;  // a short text takes one line whatever the count
        // Shows that the last expected line was really drawn. With three lines the ink must reach
        // below 10 + 2 * line, the bottom of the second, and may pass the bottom of the third by
        // two pixels at most.
        EXPECT_GT(ink.bottom, 10 + (shown - 1) * line);
        EXPECT_LE(ink.bottom, 10 + shown * line + 2);
        EXPECT_GE(ink.left, 10);
        // The box spans x from 10 up to 110, so 109 is its last pixel column.
        EXPECT_LE(ink.right, 109);
        if (k.justification == 2) EXPECT_GE(ink.right, 105);
        else EXPECT_LE(ink.left, 12);
        tb::CGContextRelease(c);
    }
}

TEST(DrawingImages, BundleImagesAndMissingOnes) {
    tb::CGImageRef lock = tb::CGImageCreateWithBundlePNG("lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(tb::CGImageGetWidth(lock), 16);
    EXPECT_EQ(tb::CGImageGetHeight(lock), 16);
    tb::CGImageRelease(lock);
    EXPECT_EQ(tb::CGImageCreateWithBundlePNG("no such image"), nullptr);
    // A name that climbs through ".." gives null, just as an unknown name does.
    EXPECT_EQ(tb::CGImageCreateWithBundlePNG("../strings/en/core"), nullptr);
}

// Labels are numbered from 1 to 7, and the numbers on either side of that range are refused.
TEST(DrawingLabels, SevenNamedColours) {
    tb::RGBColor colour;
    tb::Str255 name;
    ASSERT_TRUE(tb::GetLabel(5, colour, name));
    EXPECT_EQ(Str(name), "Yellow");
    // Yellow is recognised by much red and little blue, split at the middle of the 16-bit range,
    // so the exact tint may change without breaking this.
    EXPECT_GT(colour.red, 0x8000);
    EXPECT_LT(colour.blue, 0x8000);
    for (int16_t i = 1; i <= 7; ++i) {
        EXPECT_TRUE(tb::GetLabel(i, colour, name));
        EXPECT_GT(name[0], 0);
    }
    EXPECT_FALSE(tb::GetLabel(0, colour, name));
    EXPECT_FALSE(tb::GetLabel(8, colour, name));
    // The loop left the name of label 7 here, so a length of 0 shows that a refused call empties
    // the name.
    EXPECT_EQ(name[0], 0);
}

// A known type code decides first and the extension is the fallback, matched whatever its case, as
// "PDF" shows. When neither is known the content type is empty and there is no kind string.
TEST(DrawingIcons, KindsAndIconsFromContentTypes) {
    struct Case { const char* type; const char* ext; const char* contentType; };
    const Case cases[] = {
        {"TEXT", "", "text/plain"},       {"JPEG", "png", "image/jpeg"},  // the type code wins
        {"\0\0\0\0", "png", "image/png"}, {"\0\0\0\0", "PDF", "application/pdf"},
        {"zzzz", "", ""},                 {"\0\0\0\0", "qqqqqq", ""},
    };
    for (const auto& c : cases) {
        // Packs the four characters with the first in the top byte: "TEXT" becomes 0x54455854. The
        // casts to uint8_t keep a character above 0x7F from spreading its sign bit over the
        // others.
        const tb::OSType type = tb::OSType(uint8_t(c.type[0])) << 24 | tb::OSType(uint8_t(c.type[1])) << 16 |
                                tb::OSType(uint8_t(c.type[2])) << 8 | uint8_t(c.type[3]);
        EXPECT_EQ(tb::ContentTypeForTypeInfo(type, 0, c.ext), c.contentType) << c.ext;
        std::string kind;
        EXPECT_EQ(tb::CopyKindStringForTypeInfo(type, 0, c.ext, kind), *c.contentType != 0) << c.ext;
        if (*c.contentType) {
            EXPECT_FALSE(kind.empty());
            EXPECT_TRUE(kind[0] >= 'A' && kind[0] <= 'Z') << kind;
        }
    }

    // Icons are shared per content type and drawn at any size.
    tb::IconRef a = tb::GetIconRefFromTypeInfo(0, 0, "txt");
    // The extension and the type code lead to the same content type, so both calls must return the
    // very same pointer.
    tb::IconRef b = tb::GetIconRefFromTypeInfo(0, tb::FourCC("TEXT"), "");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(tb::GetIconRefFromTypeInfo(0, 0, "qqqqqq"), nullptr);
    EXPECT_EQ(tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("zzzz")), nullptr);
    tb::IconRef folder = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("fldr"));
    ASSERT_NE(folder, nullptr);
    tb::CGContextRef c = tb::CGBitmapContextCreate(40, 40);
    EXPECT_EQ(tb::PlotIconRefInContext(c, tb::CGRectMake(4, 4, 32, 32), tb::kAlignNone, tb::kTransformNone, nullptr,
                                       folder),
              tb::noErr);
    // Counts the pixels of the 32 x 32 area whose red is no longer full. More than 200 of the 1024
    // shows a real picture without tying the test to its artwork.
    int painted = 0;
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 36; ++x) painted += tb::CGBitmapContextPixel(c, x, y).red != 0xFFFF;
    EXPECT_GT(painted, 200);
    EXPECT_EQ(tb::CGBitmapContextPixel(c, 2, 2).red, 0xFFFF);
    EXPECT_EQ(tb::PlotIconRefInContext(c, tb::CGRectMake(0, 0, 16, 16), 0, 0, nullptr, nullptr), tb::paramErr);
    tb::CGContextRelease(c);
    // a and b are one icon obtained twice, so it is released twice: each successful get is paired
    // with its own release.
    for (tb::IconRef icon : {a, b, folder}) tb::ReleaseIconRef(icon);
}

TEST(DrawingPaths, EllipsesAreFlattenedInsideTheirRectangle) {
    tb::CGMutablePathRef p = tb::CGPathCreateMutable();
    tb::CGPathAddEllipseInRect(p, nullptr, tb::CGRectMake(10, 20, 100, 40));
    const tb::CGRect box = tb::CGPathGetBoundingBox(p);
    EXPECT_NEAR(box.origin.x, 10, 0.01);
    EXPECT_NEAR(box.size.width, 100, 0.01);
    // The curve is stored as straight pieces whose corners need not touch its highest and lowest
    // points, hence the looser tolerance for y.
    EXPECT_NEAR(box.origin.y, 20, 0.2);
    EXPECT_NEAR(box.size.height, 40, 0.4);
    // Filled, the centre is inside and the rectangle's corner is not.
    EXPECT_TRUE(tb::CGPathIntersectsRect(p, tb::CGRectMake(59, 39, 2, 2), 1, true));
    // The ellipse has its centre at (60, 40) and radii 50 and 20. The nearest point of this
    // square, (13, 23), gives 0.88 + 0.72 = 1.6, which is above 1 and so outside.
    EXPECT_FALSE(tb::CGPathIntersectsRect(p, tb::CGRectMake(10, 20, 3, 3), 1, true));
    // With the last argument false the outline alone counts, and the centre is far from it.
    EXPECT_FALSE(tb::CGPathIntersectsRect(p, tb::CGRectMake(59, 39, 2, 2), 1, false));
    tb::CGPathRelease(p);
}

TEST(DrawingImages, PNGBytesAreCheckedBeforeTheyAreDecoded) {
    // A 3 x 2 picture made by the context itself.
    tb::CGContextRef c = tb::CGBitmapContextCreate(3, 2);
    const std::string path = ::testing::TempDir() + "/drawing-png-bytes.png";
    ASSERT_TRUE(tb::CGBitmapContextWritePNG(c, path.c_str()));
    tb::CGContextRelease(c);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> png(4096);
    // Shrinks the buffer to the bytes actually read; a picture this small fits well within 4096.
    png.resize(std::fread(png.data(), 1, png.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    tb::CGImageRef image = tb::CGImageCreateWithPNGData(png.data(), png.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(tb::CGImageGetWidth(image), 3);
    EXPECT_EQ(tb::CGImageGetHeight(image), 2);
    tb::CGImageRelease(image);

    // Copies the good picture and overwrites its width. In a PNG the 8-byte signature, the chunk
    // length and the chunk name come first, so the big-endian width lies at offset 16 and the
    // height ends at 24.
    auto withWidth = [&](uint32_t w) {
        std::vector<uint8_t> b = png;
        if (b.size() >= 24) tb::PutBE32(b.data() + 16, w);
        return b;
    };
    // Widths too large, one past the limit and zero; then 40 bytes, which hold the signature and
    // header chunk but not the whole picture; 7 bytes, one short of the signature; and bytes that
    // are no PNG at all.
    const std::vector<uint8_t> bad[] = {withWidth(100000), withWidth(tb::kMaxPNGSide + 1), withWidth(0),
                                        std::vector<uint8_t>(png.begin(), png.begin() + 40),
                                        std::vector<uint8_t>(png.begin(), png.begin() + 7),
                                        {'P', 'I', 'C', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& b : bad) EXPECT_EQ(tb::CGImageCreateWithPNGData(b.data(), b.size()), nullptr);
    EXPECT_TRUE(tb::IsPNGData(png.data(), png.size()));
    EXPECT_FALSE(tb::IsPNGData(png.data(), 7));
}

TEST(DrawingContext, TurnsAndMovesOfTheCoordinates) {
    tb::CGContextRef c = tb::CGBitmapContextCreate(100, 100);
    tb::CGContextSaveGState(c);
    // A quarter turn clockwise about (50, 10): the x axis points down the bitmap.
    tb::CGContextTranslateCTM(c, 50, 10);
    // The move comes first so that the turn is about (50, 10). A point (x, y) then lands at (50 -
    // y, 10 + x), which takes the 40 x 10 rectangle to columns 40 to 49 and rows 10 to 49.
    tb::CGContextRotateCTM(c, M_PI / 2);
    tb::CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    tb::CGContextFillRect(c, tb::CGRectMake(0, 0, 40, 10));
    tb::CGContextRestoreGState(c);
    const Ink ink = InkOf(c, 100, 100);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.bottom, 49);
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.right, 49);
    // Restored: the next rectangle lies where it says.
    tb::CGContextFillRect(c, tb::CGRectMake(80, 80, 5, 5));
    // 80 + 5 - 1 = 84. Had the turn stayed in force the square would lie left of the bitmap, at x
    // from -35 to -30, and the right edge would still be 49.
    EXPECT_EQ(InkOf(c, 100, 100).right, 84);
    tb::CGContextRelease(c);
}
