// Drawing: Quartz-style contexts over Cairo. A context is Cairo's own, passed
// opaquely so the system's code never sees a Cairo header. Cairo's y grows
// downwards like the list's coordinates, so no flipping is ever needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// ---- Plain text lines (the least the catalog window needs until the full
// cell drawing is here) ----
// Draws a Mac Roman length-prefixed string in black, its baseline at
// (x, baseline), in the list font at `size` pixels, cut with an ellipsis to
// `maxWidth` pixels.
void DrawPlainTextLine(CGContextRef context, const unsigned char* text, int16_t x, int16_t baseline, uint16_t size,
                       int16_t maxWidth);

}  // namespace tb
