// What a drawing left in a bitmap context: the rows and columns that hold
// anything but white, and the pixels of one colour.
#pragma once

#include "Toolbox/Drawing.h"

namespace qvtest {

// The rows (top, bottom) and columns (left, right) that anything was drawn in; all -1 for none.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
    bool any() const { return top >= 0; }
    int width() const { return any() ? right - left + 1 : 0; }
    int height() const { return any() ? bottom - top + 1 : 0; }
};
Ink InkOf(tb::CGContextRef c, int w, int h);
// The number of pixels whose colour is nearest to `colour` among black,
// white, red, green and blue (each channel above or below half).
int CountPixelsLike(tb::CGContextRef c, int w, int h, const tb::RGBColor& colour);
// Whether the two contexts' pixels differ anywhere in w x h.
bool PixelsDiffer(tb::CGContextRef a, tb::CGContextRef b, int w, int h);

}  // namespace qvtest
