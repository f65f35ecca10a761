/*
 * Reads pixels back from bitmap contexts so that a test can judge a drawing by its extent, its
 * colours or its difference from another. The functions share no state and look at columns 0 to w
 * - 1 of rows 0 to h - 1.
 */
#include "tests/support/BitmapInk.h"

#include <algorithm>

namespace qvtest {

Ink InkOf(tb::CGContextRef c, int w, int h) {
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (tb::CGBitmapContextPixel(c, x, y).red == 0xFFFF && tb::CGBitmapContextPixel(c, x, y).green == 0xFFFF &&
                tb::CGBitmapContextPixel(c, x, y).blue == 0xFFFF)
                continue;
            // Rows run downwards, so the first inked pixel fixes the top and later ones move the
            // bottom; left and right need comparing. Pixels at (5,2) and (3,4) give columns 3 to 5
            // and rows 2 to 4.
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

int CountPixelsLike(tb::CGContextRef c, int w, int h, const tb::RGBColor& colour) {
    auto high = [](uint16_t v) { return v >= 0x8000; };
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const tb::RGBColor p = tb::CGBitmapContextPixel(c, x, y);
            if (high(p.red) == high(colour.red) && high(p.green) == high(colour.green) &&
                high(p.blue) == high(colour.blue))
                ++n;
        }
    return n;
}

bool PixelsDiffer(tb::CGContextRef a, tb::CGContextRef b, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const tb::RGBColor p = tb::CGBitmapContextPixel(a, x, y), q = tb::CGBitmapContextPixel(b, x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue) return true;
        }
    return false;
}

}  // namespace qvtest
