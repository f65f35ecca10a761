// Quartz-style drawing over Cairo: contexts with separate fill and stroke
// colours, flattened paths with geometric hit tests, bundle images and
// stencil patterns, one-line and wrapped text through Pango at 72 dpi, theme
// parts through GtkStyleContext, and the Finder label table.
#include "Toolbox/Drawing.h"

#include <cairo.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "Toolbox/Bundle.h"
#include "Toolbox/Text.h"

// The lookup function for the resource bundle linked into the program. CGImageCreateWithBundlePNG
// reads its pictures through it, so they come out of the executable's own data and not from loose
// files on disk.
extern "C" GResource* quorvane_get_resource(void);

namespace tb {

// Owns one reference to its surface, which CGImageRelease gives back. The create functions check
// the surface's status before wrapping it, so drawing code uses the surface without testing it
// again.
struct CGImage {
    cairo_surface_t* surface = nullptr;
};

// Owns its CGImage wrapper, made by CGPatternCreateStencil and released with the pattern. A paint
// state stores a bare pointer to the pattern and takes no part in its ownership.
struct CGPattern {
    CGImageRef image = nullptr;
};

// A path holds nothing but straight segments: arcs and ellipses are cut into short chords as they
// are added, and transforms are applied at that moment too. Drawing, bounds and hit tests can
// therefore all work from the same lists of points.
struct CGPath {
    struct Subpath {
        std::vector<CGPoint> points;
        // Decides whether the edge back to the first point is stroked and takes part in outline
        // hit tests. Filling ignores it, since an open subpath is closed implicitly when filled.
        bool closed = false;
    };
    std::vector<Subpath> subpaths;
};

namespace {

// ---------------------------------------------------------------------------
// Per-context state: Cairo has one source, Quartz a fill and a stroke colour.

struct PaintState {
    // Opaque black is the starting colour for both fill and stroke. When a pattern is set beside a
    // colour, the colour becomes the tint that the pattern's alpha lets through.
    CGColor fill{0, 0, 0, 1};
    CGColor stroke{0, 0, 0, 1};
    // Borrowed, not owned. The caller has to keep the pattern alive while this state, or a saved
    // copy of it further down the stack, may still be used for painting.
    CGPatternRef fillPattern = nullptr;
    CGPatternRef strokePattern = nullptr;
};

// The stack never becomes empty: it starts with one default state, and CGContextRestoreGState
// refuses to pop the last one. State can therefore take back() without a check.
struct ContextData {
    std::vector<PaintState> stack{PaintState()};
};

// Only the address of this key matters to Cairo. It has to stay one static object, because a
// second key would find no data and attach a second, default state to the same context.
cairo_user_data_key_t sStateKey;

// Attaches the paint state to a Cairo context the first time that context is used here, so a
// context made elsewhere, such as one passed to a GTK draw handler, works with no set-up call.
// Cairo runs the deleter when the context's last reference goes, so nobody frees the state by
// hand. Creating it also sets the line width to 1, replacing Cairo's default of 2.
ContextData& Data(CGContextRef c) {
    auto* d = static_cast<ContextData*>(cairo_get_user_data(c, &sStateKey));
    if (!d) {
        d = new ContextData;
        cairo_set_user_data(c, &sStateKey, d, [](void* p) { delete static_cast<ContextData*>(p); });
        cairo_set_line_width(c, 1);
    }
    return *d;
}

// The returned reference points into a vector. Saving the graphics state can move the vector's
// storage, so don't hold the reference across CGContextSaveGState or CGContextRestoreGState.
PaintState& State(CGContextRef c) { return Data(c).stack.back(); }

// Puts a colour or a stencil in Cairo's single source slot. This has to happen just before each
// fill or stroke, because the text and theme routines below also overwrite that slot and do not
// put back what was there.
void SetSource(CGContextRef c, const CGColor& colour, CGPatternRef pattern) {
    if (pattern && pattern->image) {
        // A stencil: the colour painted through the tiled image's alpha, by a
        // group that becomes the source.
        cairo_surface_t* img = pattern->image->surface;
        const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
        // The tile starts fully transparent. Masking then lays the colour down in proportion to
        // the image's alpha and ignores the image's own colours: alpha 0 leaves a hole through
        // which the background shows, and alpha 255 gives the full tint.
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* t = cairo_create(tile);
        cairo_set_source_rgba(t, colour.red, colour.green, colour.blue, colour.alpha);
        cairo_mask_surface(t, img, 0, 0);
        cairo_destroy(t);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
        // Without the repeat mode, Cairo would paint the tile once at the origin and leave the
        // rest of the shape unpainted. The tiling is anchored at the origin of the current user
        // space, so neighbouring shapes drawn under one transform continue the same pattern
        // without a seam.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(c, p);
        // The context now holds the pattern and the pattern holds the tile, so dropping the local
        // references frees neither until another source replaces them.
        cairo_pattern_destroy(p);
        cairo_surface_destroy(tile);
        return;
    }
    cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
}

void UseFill(CGContextRef c) {
    const PaintState& s = State(c);
    SetSource(c, s.fill, s.fillPattern);
}

void UseStroke(CGContextRef c) {
    const PaintState& s = State(c);
    SetSource(c, s.stroke, s.strokePattern);
}

}  // namespace

CGContextRef CGBitmapContextCreate(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    // RGB24 has no alpha, so the bitmap is opaque. It is painted white before use, since Cairo
    // would otherwise hand it over black.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* c = cairo_create(surface);
    // The context keeps its own reference to the surface. Dropping this one makes the context the
    // sole owner, so CGContextRelease frees both together.
    cairo_surface_destroy(surface);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_paint(c);
    // Attaching the state now gives the context its line width of 1 before the caller can touch
    // it.
    Data(c);
    return c;
}

// Draws straight into the caller's memory, which Cairo does not copy: the buffer has to outlive
// the context. Pixels are 32-bit native-endian ARGB with premultiplied colour. A row may be padded
// but not short, so a width of 10 needs a rowBytes of at least 40, in steps of 4.
CGContextRef CGBitmapContextCreateARGB(void* data, int w, int h, int rowBytes) {
    if (!data || w <= 0 || h <= 0 || rowBytes < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) ||
        rowBytes % 4 != 0)
        return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, w, h, rowBytes);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* c = cairo_create(surface);
    cairo_surface_destroy(surface);
    // CLEAR sets each pixel to transparent whatever the buffer held before. OVER has to come back
    // afterwards, or later drawing through this context would erase where it should paint.
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    cairo_paint(c);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    Data(c);
    return c;
}

void CGContextRelease(CGContextRef c) {
    if (c) cairo_destroy(c);
}

bool CGBitmapContextWritePNG(CGContextRef c, const char* path) {
    if (!c) return false;
    cairo_surface_t* s = cairo_get_target(c);
    // Cairo may still hold drawing that has not reached the pixels. The flush makes it complete
    // before the surface is read.
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}

// Reads one pixel back as 16-bit channels. A point outside the bitmap, or a target that is not an
// image surface, gives a default RGBColor. On an ARGB bitmap the values are the premultiplied ones
// as stored, not divided by alpha.
RGBColor CGBitmapContextPixel(CGContextRef c, int x, int y) {
    cairo_surface_t* s = cairo_get_target(c);
    cairo_surface_flush(s);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return {};
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t px;
    // Copying the pixel into a 32-bit integer lets the shifts below pick the same channels on
    // either byte order, since Cairo stores each pixel as a native-endian word.
    std::memcpy(&px, row + 4 * x, 4);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit value, so the ends of the
    // range map exactly: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
    return {uint16_t(((px >> 16) & 0xFF) * 257), uint16_t(((px >> 8) & 0xFF) * 257), uint16_t((px & 0xFF) * 257)};
}

// Saves two things in step: the fill and stroke state kept here, and Cairo's own clip, transform
// and line width. Data comes first so that a context new to this code gets its line width of 1
// before cairo_save, and the matching restore does not bring back Cairo's default.
void CGContextSaveGState(CGContextRef c) {
    ContextData& d = Data(c);
    d.stack.push_back(d.stack.back());
    cairo_save(c);
}

// Each call must pair with one CGContextSaveGState. The guard protects only the paint stack; Cairo
// counts its own saves and puts the context into an error state when a restore has no match.
void CGContextRestoreGState(CGContextRef c) {
    ContextData& d = Data(c);
    if (d.stack.size() > 1) d.stack.pop_back();
    cairo_restore(c);
}

// Clips can only shrink: each call intersects the new rectangle with the clip already there. To
// widen it again, save the state before clipping and restore it afterwards.
void CGContextClipToRect(CGContextRef c, const CGRect& r) {
    cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(c);
}

// The result is in the current user space, so it moves with the transform. With a clip starting at
// x = 10, after a translation by 10 the box starts at x = 0.
CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(c, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat w) {
    // Called for its side effect. If the state were first created by a later drawing call, that
    // would reset the width to 1 and lose the value set on the next line.
    Data(c);
    cairo_set_line_width(c, w);
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    State(c).fill = {r, g, b, a};
    // A plain colour has to cancel the pattern, because SetSource prefers a pattern whenever one
    // is set and would go on tiling with the new colour as its tint.
    State(c).fillPattern = nullptr;
}

void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    State(c).stroke = {r, g, b, a};
    State(c).strokePattern = nullptr;
}

void CGContextSetFillColorWithColor(CGContextRef c, const CGColor& k) {
    CGContextSetRGBFillColor(c, k.red, k.green, k.blue, k.alpha);
}

void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor& k) {
    CGContextSetRGBStrokeColor(c, k.red, k.green, k.blue, k.alpha);
}

CGColor CGContextGetFillColor(CGContextRef c) { return State(c).fill; }

void CGContextFillRect(CGContextRef c, const CGRect& r) {
    UseFill(c);
    cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(c);
}

void CGContextStrokeRect(CGContextRef c, const CGRect& r) {
    UseStroke(c);
    cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_stroke(c);
}

void CGContextStrokeRectWithWidth(CGContextRef c, const CGRect& r, CGFloat width) {
    // Cairo's save and restore alone are enough here: the width is Cairo's to keep, and the stroke
    // colour in the paint state is read but not changed.
    cairo_save(c);
    cairo_set_line_width(c, width);
    CGContextStrokeRect(c, r);
    cairo_restore(c);
}

void CGContextStrokeLineSegment(CGContextRef c, CGPoint a, CGPoint b) {
    UseStroke(c);
    cairo_move_to(c, a.x, a.y);
    cairo_line_to(c, b.x, b.y);
    cairo_stroke(c);
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) { cairo_translate(c, tx, ty); }

void CGContextRotateCTM(CGContextRef c, CGFloat angle) { cairo_rotate(c, angle); }

// ---------------------------------------------------------------------------
// Paths

namespace {

// Maps a point by the matrix, or returns it unchanged when there is none. With a = d = 2, b = c =
// 0, tx = 5 and ty = 0, the point (3, 4) becomes (11, 8).
CGPoint Apply(const CGAffineTransform* m, CGFloat x, CGFloat y) {
    if (!m) return {x, y};
    return {m->a * x + m->c * y + m->tx, m->b * x + m->d * y + m->ty};
}

void TracePath(CGContextRef c, CGPathRef p) {
    // Discards any path left over in the context, which would otherwise be filled or stroked along
    // with this one.
    cairo_new_path(c);
    for (const auto& sub : p->subpaths) {
        if (sub.points.empty()) continue;
        cairo_move_to(c, sub.points[0].x, sub.points[0].y);
        for (size_t i = 1; i < sub.points.size(); ++i) cairo_line_to(c, sub.points[i].x, sub.points[i].y);
        if (sub.closed) cairo_close_path(c);
    }
}

// All four edges count as inside, so touching is a hit. The size is expected not to be negative,
// since a negative width or height would match nothing.
bool PointInRect(CGPoint p, const CGRect& r) {
    return p.x >= r.origin.x && p.x <= r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y <= r.origin.y + r.size.height;
}

CGFloat PointSegmentDistance(CGPoint p, CGPoint a, CGPoint b) {
    const CGFloat dx = b.x - a.x, dy = b.y - a.y;
    const CGFloat len2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point of its line lies, 0 at a and 1 at b.
    // Clamping keeps it on the segment. For a = (0,0), b = (10,0) and p = (13,4), t is 1.3,
    // becomes 1, and the distance is 5. A segment of zero length uses t = 0, which avoids a
    // division by zero and measures to its single point.
    CGFloat t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp<CGFloat>(t, 0, 1);
    const CGFloat ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Twice the signed area of the triangle o, a, b. Its sign tells on which side of the line from o
// to a the point b lies, and zero means the three are in line.
CGFloat Cross(CGPoint o, CGPoint a, CGPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Two segments meet when each has its ends on opposite sides of the other's line, or an end
// exactly on it. For segments lying on one line all four products are zero, so that test alone
// would accept them even when far apart; the overlap of their bounding ranges in x and y decides
// that case.
bool SegmentsCross(CGPoint a, CGPoint b, CGPoint c, CGPoint d) {
    const CGFloat d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) && ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0) &&
           std::min(a.x, b.x) <= std::max(c.x, d.x) && std::min(c.x, d.x) <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= std::max(c.y, d.y) && std::min(c.y, d.y) <= std::max(a.y, b.y);
}

// Distance between a segment and a rectangle (0 when they meet).
CGFloat SegmentRectDistance(CGPoint a, CGPoint b, const CGRect& r) {
    // An end inside the rectangle settles it at once. This also covers a segment lying wholly
    // inside, which crosses none of the sides tested next.
    if (PointInRect(a, r) || PointInRect(b, r)) return 0;
    const CGPoint k[4] = {{r.origin.x, r.origin.y},
                          {r.origin.x + r.size.width, r.origin.y},
                          {r.origin.x + r.size.width, r.origin.y + r.size.height},
                          {r.origin.x, r.origin.y + r.size.height}};
    for (int i = 0; i < 4; ++i)
        if (SegmentsCross(a, b, k[i], k[(i + 1) % 4])) return 0;
    // The two don't meet from here on, so the shortest gap involves a corner of the rectangle or
    // an end of the segment. Trying each corner against the segment, and both ends against each
    // side, covers every such pair.
    CGFloat best = INFINITY;
    for (int i = 0; i < 4; ++i) {
        best = std::min(best, PointSegmentDistance(k[i], a, b));
        best = std::min(best, PointSegmentDistance(a, k[i], k[(i + 1) % 4]));
        best = std::min(best, PointSegmentDistance(b, k[i], k[(i + 1) % 4]));
    }
    return best;
}

// Non-zero winding of the path's subpaths (each closed for filling) around p.
int Winding(CGPathRef path, CGPoint p) {
    int w = 0;
    for (const auto& sub : path->subpaths) {
        const size_t n = sub.points.size();
        // The modulo joins the last point to the first, which closes the subpath for filling
        // whatever its closed flag says.
        for (size_t i = 0; i < n; ++i) {
            const CGPoint a = sub.points[i], b = sub.points[(i + 1) % n];
            // Edges are half-open in y: the lower end counts and the upper one does not, so a
            // vertex at exactly p's height isn't counted twice. For the square (0,0), (10,0),
            // (10,10), (0,10) and p = (5,5), the edge at x = 10 adds one, the edge at x = 0 has p
            // on its other side, and the result is 1.
            if (a.y <= p.y) {
                if (b.y > p.y && Cross(a, b, p) > 0) ++w;
            } else if (b.y <= p.y && Cross(a, b, p) < 0) {
                --w;
            }
        }
    }
    return w;
}

// The edges of the path's subpaths (each closed for filling) that a ray from
// p toward +x crosses, whatever their direction: odd means inside under the
// even-odd rule.
int Crossings(CGPathRef path, CGPoint p) {
    int count = 0;
    for (const auto& sub : path->subpaths) {
        const size_t n = sub.points.size();
        for (size_t i = 0; i < n; ++i) {
            const CGPoint a = sub.points[i], b = sub.points[(i + 1) % n];
            // Skips edges with both ends on the same side of p's height, horizontal ones among
            // them. What remains has a.y different from b.y, so the division below can't be by
            // zero.
            if ((a.y <= p.y) == (b.y <= p.y)) continue;
            const CGFloat x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) ++count;
        }
    }
    return count;
}

// Calls f with both ends of every segment. closeAll adds the closing edge to open subpaths too, as
// a fill needs, whereas a stroke needs it just for the closed ones.
template <typename F>
void ForEachSegment(CGPathRef path, bool closeAll, F f) {
    for (const auto& sub : path->subpaths) {
        const size_t n = sub.points.size();
        // A lone point is passed as a segment of zero length, so a subpath made by a single move
        // can still be hit. The closing edge further down needs more than two points, because with
        // two it would only retrace the first segment.
        if (n == 1) f(sub.points[0], sub.points[0]);
        for (size_t i = 0; i + 1 < n; ++i) f(sub.points[i], sub.points[i + 1]);
        if (n > 2 && (sub.closed || closeAll)) f(sub.points[n - 1], sub.points[0]);
    }
}

}  // namespace

CGMutablePathRef CGPathCreateMutable() { return new CGPath; }

// Corners are transformed one by one, so under a rotation the result is a turned four-sided
// outline and not an upright box.
void CGPathAddRect(CGMutablePathRef p, const CGAffineTransform* m, const CGRect& r) {
    CGPathMoveToPoint(p, m, r.origin.x, r.origin.y);
    CGPathAddLineToPoint(p, m, r.origin.x + r.size.width, r.origin.y);
    CGPathAddLineToPoint(p, m, r.origin.x + r.size.width, r.origin.y + r.size.height);
    CGPathAddLineToPoint(p, m, r.origin.x, r.origin.y + r.size.height);
    CGPathCloseSubpath(p);
}

// The matrix is the one that takes the path to the point's space. The point goes through its
// inverse, which spares transforming every vertex. With a = d = 2, b = c = 0 and tx = ty = 10, the
// point (30, 50) is tested as (10, 20). A null path, or a matrix with no inverse, contains
// nothing.
bool CGPathContainsPoint(CGPathRef p, const CGAffineTransform* m, CGPoint point, bool evenOdd) {
    if (!p) return false;
    if (m) {
        // The point is taken into the path's own space.
        const CGFloat det = m->a * m->d - m->b * m->c;
        if (det == 0) return false;
        const CGFloat x = point.x - m->tx, y = point.y - m->ty;
        point = {(m->d * x - m->c * y) / det, (m->a * y - m->b * x) / det};
    }
    return evenOdd ? Crossings(p, point) % 2 == 1 : Winding(p, point) != 0;
}

void CGPathRelease(CGPathRef path) { delete path; }

void CGPathMoveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    p->subpaths.push_back({{Apply(m, x, y)}, false});
}

void CGPathAddLineToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    // After a close, a line starts a subpath of its own at the given point, without a segment from
    // the closed one's start. The same happens in an empty path, so a line may come first, with no
    // move before it.
    if (p->subpaths.empty() || p->subpaths.back().closed) p->subpaths.push_back({});
    p->subpaths.back().points.push_back(Apply(m, x, y));
}

void CGPathAddArc(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    // Angles grow towards +y. Clockwise runs them downwards, as Quartz's
    // flag does in its own y-up space.
    CGFloat sweep = endAngle - startAngle;
    // Brings the sweep to the sign that the direction asks for by adding or removing whole turns.
    // From 0 to π/2, the anticlockwise sweep stays π/2, while the clockwise one becomes -3π/2 and
    // goes the long way round to the same end.
    if (clockwise) {
        while (sweep > 0) sweep -= 2 * M_PI;
    } else {
        while (sweep < 0) sweep += 2 * M_PI;
    }
    // Chords span at most a sixteenth of a half turn, so a quarter turn takes 8 steps. The minimum
    // of 2 also keeps the division by steps valid when both angles are equal and the sweep is 0.
    const int steps = std::max(2, int(std::ceil(std::fabs(sweep) / (M_PI / 16))));
    for (int i = 0; i <= steps; ++i) {
        const CGFloat a = startAngle + sweep * i / steps;
        // The arc's first point is added as a line too, so an open subpath is joined to the start
        // of the arc by a straight edge. Rounded corners can be built that way from successive
        // arcs alone.
        CGPathAddLineToPoint(p, m, x + radius * std::cos(a), y + radius * std::sin(a));
    }
}

void CGPathCloseSubpath(CGMutablePathRef p) {
    if (!p->subpaths.empty()) p->subpaths.back().closed = true;
}

void CGPathAddEllipseInRect(CGMutablePathRef p, const CGAffineTransform* m, const CGRect& r) {
    const CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
    const CGFloat cx = r.origin.x + rx, cy = r.origin.y + ry;
    // As fine as the arcs: 32 steps around a whole turn.
    constexpr int kSteps = 32;
    CGPathMoveToPoint(p, m, cx + rx, cy);
    // Starts at 1 and stops before kSteps: step 0 is the point already moved to, and closing the
    // subpath draws the last chord back to it.
    for (int i = 1; i < kSteps; ++i) {
        const CGFloat a = 2 * M_PI * i / kSteps;
        CGPathAddLineToPoint(p, m, cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    CGPathCloseSubpath(p);
}

CGRect CGPathGetBoundingBox(CGPathRef p) {
    // Starting from inverted infinities lets the first point set all four limits. If no point is
    // found, x0 stays above x1 and the function returns an empty rectangle, not one with infinite
    // values.
    CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& sub : p->subpaths)
        for (const CGPoint& q : sub.points) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
    if (x0 > x1) return {};
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGPathIntersectsRect(CGPathRef p, const CGRect& r, CGFloat lineWidth, bool filled) {
    bool hit = false;
    // A stroke spreads half its width to each side of the line, so with a width of 4 a rectangle
    // up to 2 units from the outline counts as hit.
    const CGFloat reach = lineWidth / 2;
    ForEachSegment(p, false, [&](CGPoint a, CGPoint b) {
        if (!hit && SegmentRectDistance(a, b, r) <= reach) hit = true;
    });
    if (hit || !filled) return hit;
    // Inside the fill: the rectangle's centre is enclosed, or an edge of the
    // (closed) outline crosses the rectangle.
    const CGPoint centre{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    // The outline was tested first, so a miss there followed by an enclosed centre finds a
    // rectangle sitting well inside the shape. The second pass is needed for the implicit closing
    // edge of open subpaths, which is filled but not stroked and so gets no line width.
    if (Winding(p, centre) != 0) return true;
    ForEachSegment(p, true, [&](CGPoint a, CGPoint b) {
        if (!hit && SegmentRectDistance(a, b, r) == 0) hit = true;
    });
    return hit;
}

void CGContextFillPath(CGContextRef c, CGPathRef p) {
    UseFill(c);
    TracePath(c, p);
    // Set on each call, because the rule is part of the context's state and other drawing may have
    // changed it. It matches the non-zero winding test in CGPathContainsPoint with evenOdd false,
    // so what is painted and what is hit agree.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    cairo_fill(c);
}

void CGContextStrokePath(CGContextRef c, CGPathRef p) {
    UseStroke(c);
    TracePath(c, p);
    cairo_stroke(c);
}

// ---------------------------------------------------------------------------
// Images and patterns

namespace {

// A cursor over bytes owned by someone else, which must stay valid until decoding ends. pos never
// passes size, so the subtraction in ReadBytes can't wrap around.
struct ByteReader {
    const unsigned char* data;
    size_t size, pos;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<ByteReader*>(closure);
    // Cairo expects the full length or an error, never a short read. Truncated data therefore
    // fails the decode, and the callers see it in the surface's status.
    if (r->size - r->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

CGImageRef CGImageCreateWithBundlePNG(const char* name) {
    const std::string path = std::string("/org/quorvane/images/") + name + ".png";
    GBytes* bytes = g_resource_lookup_data(quorvane_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return nullptr;
    gsize size = 0;
    // The size field is filled in on the next line, once g_bytes_get_data has reported it.
    ByteReader reader{static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size)), 0, 0};
    reader.size = size;
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
    // Safe to drop the bytes only after decoding: the surface has its own copy of the pixels,
    // while the reader pointed into these bytes.
    g_bytes_unref(bytes);
    // On failure Cairo returns a surface carrying an error, not null. It is checked through its
    // status and still has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return new CGImage{s};
}

bool IsPNGData(const uint8_t* bytes, size_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && length >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

CGImageRef CGImageCreateWithPNGData(const uint8_t* bytes, size_t length) {
    // The header chunk comes first: its sizes are checked before anything
    // is decoded, so a picture claiming a huge size never takes the memory.
    if (!IsPNGData(bytes, length) || length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return nullptr;
    auto be32 = [&](size_t at) {
        // PNG numbers are big-endian, so the first byte is the highest: 00 00 01 00 reads as 256.
        // Each byte is widened before its shift to keep the top bit out of a signed int.
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    // Compared as unsigned, so a value with its top bit set counts as huge and is refused, where a
    // signed comparison would see a negative number and let it pass.
    if (w == 0 || h == 0 || w > uint32_t(kMaxPNGSide) || h > uint32_t(kMaxPNGSide)) return nullptr;
    ByteReader reader{bytes, length, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0 ||
        cairo_image_surface_get_width(s) > kMaxPNGSide || cairo_image_surface_get_height(s) > kMaxPNGSide) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return new CGImage{s};
}

// Gives up one reference to the surface. Pixels shared with a stencil pattern live on until that
// pattern is released too.
void CGImageRelease(CGImageRef image) {
    if (!image) return;
    cairo_surface_destroy(image->surface);
    delete image;
}

int CGImageGetWidth(CGImageRef image) { return image ? cairo_image_surface_get_width(image->surface) : 0; }
int CGImageGetHeight(CGImageRef image) { return image ? cairo_image_surface_get_height(image->surface) : 0; }

void CGContextDrawImage(CGContextRef c, const CGRect& r, CGImageRef image) {
    if (!image || r.size.width <= 0 || r.size.height <= 0) return;
    cairo_save(c);
    cairo_translate(c, r.origin.x, r.origin.y);
    // The scale makes one image pixel cover its share of the rectangle: an image 16 wide in a
    // rectangle 32 wide is drawn at a factor of 2. The translation has to come first, or the
    // rectangle's origin would be scaled as well.
    cairo_scale(c, r.size.width / CGImageGetWidth(image), r.size.height / CGImageGetHeight(image));
    cairo_set_source_surface(c, image->surface, 0, 0);
    // The filter belongs to the source pattern, and setting a source surface makes a new pattern,
    // so this must follow the line above.
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    // The filter spreads a scaled-up image's edges: only its rectangle is painted.
    cairo_rectangle(c, 0, 0, CGImageGetWidth(image), CGImageGetHeight(image));
    cairo_fill(c);
    cairo_restore(c);
}

CGPatternRef CGPatternCreateStencil(CGImageRef image) {
    if (!image) return nullptr;
    cairo_surface_reference(image->surface);
    // The pattern gets its own wrapper and its own reference to the surface, so the caller may
    // release the image straight away while the pattern stays usable.
    return new CGPattern{new CGImage{image->surface}};
}

void CGPatternRelease(CGPatternRef pattern) {
    if (!pattern) return;
    CGImageRelease(pattern->image);
    delete pattern;
}

// The context keeps the pointer without taking ownership. Release the pattern only after another
// fill has replaced it, and not while a saved state still refers to it. A null pattern leaves a
// plain colour fill.
void CGContextSetFillPattern(CGContextRef c, CGPatternRef pattern, const CGColor& colour) {
    State(c).fill = colour;
    State(c).fillPattern = pattern;
}

void CGContextSetStrokePattern(CGContextRef c, CGPatternRef pattern, const CGColor& colour) {
    State(c).stroke = colour;
    State(c).strokePattern = pattern;
}

// ---------------------------------------------------------------------------
// Text

namespace {

// The one Pango context behind all text here, made on first use and kept for the life of the
// program. At 72 dpi a point equals one drawing unit, so font sizes and box coordinates share a
// scale. Hinted metrics round advances to whole units, which keeps measured widths in line with
// what is drawn.
PangoContext* TextContext() {
    static PangoContext* sContext = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
        PangoContext* context = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        return context;
    }();
    return sContext;
}

const PangoFontDescription* FontFor(const TextStyle& style) {
    // Descriptions are cached for good and belong to this map, so callers must not free them. The
    // map is allocated and never destroyed, which keeps it usable during static destruction at
    // exit.
    static auto& sFonts = *new std::map<std::tuple<int16_t, int16_t, int16_t>, PangoFontDescription*>;
    auto key = std::make_tuple(style.font, style.size, style.face);
    auto it = sFonts.find(key);
    if (it != sFonts.end()) return it->second;
    PangoFontDescription* d = pango_font_description_from_string(FontNameForFontNumber(style.font).c_str());
    // An absolute size is in device units and skips the resolution. Sizes below 1 are raised to 1,
    // so an unset or negative size still gives a valid font.
    pango_font_description_set_absolute_size(d, double(std::max<int16_t>(style.size, 1)) * PANGO_SCALE);
    if (style.face & kFaceBold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    if (style.face & kFaceItalic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    if (style.face & kFaceCondense) pango_font_description_set_stretch(d, PANGO_STRETCH_CONDENSED);
    sFonts.emplace(key, d);
    return d;
}

// One layout serves every line of text: setting its text and font is far
// cheaper than making a new one, and measuring a text and then drawing it
// lays it out only once.
PangoLayout* LineLayout(const unsigned char* chars, size_t len, const TextStyle& style, CGFloat maxWidth,
                       bool isUTF8 = false) {
    static PangoLayout* sLayout = pango_layout_new(TextContext());
    static std::string sChars;
    static bool sUTF8 = false;
    static TextStyle sStyle{-1, -1, -1};
    static CGFloat sMaxWidth = -1;
    // Reuses the layout when text, encoding, style and width all match the last call. The encoding
    // has to be part of the test, since the same bytes mean different characters in MacRoman and
    // UTF-8. The returned layout is shared: use it before the next call, and don't change or unref
    // it.
    if (sMaxWidth == maxWidth && sStyle.font == style.font && sStyle.size == style.size &&
        sStyle.face == style.face && sUTF8 == isUTF8 && sChars.size() == len &&
        std::memcmp(sChars.data(), chars, len) == 0)
        return sLayout;
    sChars.assign(reinterpret_cast<const char*>(chars), len);
    sUTF8 = isUTF8;
    sStyle = style;
    sMaxWidth = maxWidth;
    const std::string utf8 = isUTF8 ? sChars : MacRomanToUTF8(chars, len);
    pango_layout_set_font_description(sLayout, FontFor(style));
    pango_layout_set_text(sLayout, utf8.data(), int(utf8.size()));
    // A width of 0 or less means no limit: nothing is cut, and Pango takes -1 as unset. Otherwise
    // the width goes over in Pango units, 1024 to the point, so 100 becomes 102400.
    pango_layout_set_ellipsize(sLayout, maxWidth > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pango_layout_set_width(sLayout, maxWidth > 0 ? int(maxWidth * PANGO_SCALE) : -1);
    PangoAttrList* attrs = nullptr;
    if (style.face & kFaceUnderline) {
        attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    // Set even when null, because the layout is reused and would otherwise carry the underline of
    // an earlier text into this one.
    pango_layout_set_attributes(sLayout, attrs);
    if (attrs) pango_attr_list_unref(attrs);
    return sLayout;
}

}  // namespace

void GetFontMetrics(const TextStyle& style, int16_t& ascent, int16_t& descent) {
    PangoFontMetrics* m = pango_context_get_metrics(TextContext(), FontFor(style), nullptr);
    // Rounded up to whole units, so a line height built from ascent and descent doesn't cut off
    // the glyphs.
    ascent = int16_t(PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m)));
    descent = int16_t(PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m)));
    pango_font_metrics_unref(m);
}

// Widths and heights are of the logical box, which includes line spacing and trailing space, not
// the inked area. Measuring at the width later used for drawing lets DrawThemeText reuse the
// layout without shaping the text again.
TextExtent MeasureThemeText(const unsigned char* chars, size_t len, const TextStyle& style, CGFloat maxWidth) {
    PangoLayout* layout = LineLayout(chars, len, style, maxWidth);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return {CGFloat(logical.width), CGFloat(logical.height), bool(pango_layout_is_ellipsized(layout))};
}

TextExtent MeasureThemeTextUTF8(const std::string& utf8, const TextStyle& style, CGFloat maxWidth) {
    PangoLayout* layout =
        LineLayout(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), style, maxWidth, true);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return {CGFloat(logical.width), CGFloat(logical.height), bool(pango_layout_is_ellipsized(layout))};
}

static void ShowLine(CGContextRef c, PangoLayout* layout, const CGRect& box, int16_t justification,
                     const CGColor& colour);

void DrawThemeTextUTF8(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                       int16_t justification, const CGColor& colour) {
    // The width is raised to at least 1 because LineLayout reads 0 as no limit: an empty box would
    // otherwise let the whole text run out, as this path does not clip.
    ShowLine(c,
             LineLayout(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), style,
                        std::max<CGFloat>(box.size.width, 1), true),
             box, justification, colour);
}

void DrawThemeText(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style, const CGRect& box,
                   int16_t justification, const CGColor& colour) {
    ShowLine(c, LineLayout(chars, len, style, std::max<CGFloat>(box.size.width, 1)), box, justification, colour);
}

// One laid-out line in the box, justified, vertically centred.
static void ShowLine(CGContextRef c, PangoLayout* layout, const CGRect& box, int16_t justification,
                     const CGColor& colour) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    CGFloat x = box.origin.x;
    // 1 centres, 2 aligns right, and any other value aligns left. In a box at x = 10 and 100 wide,
    // a text 41 wide starts at 39.5 when centred, which is floored to 39 below so that glyphs
    // begin on a whole unit.
    if (justification == 1) x += (box.size.width - logical.width) / 2;
    else if (justification == 2) x += box.size.width - logical.width;
    const CGFloat y = box.origin.y + std::floor((box.size.height - logical.height) / 2);
    cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_move_to(c, std::floor(x) - logical.x, y);
    pango_cairo_show_layout(c, layout);
}

// Draws a wrapped layout from the box's top left, clipped to the box, and releases it.
static void ShowLayoutInBox(CGContextRef c, PangoLayout* layout, const CGRect& box, const CGColor& colour) {
    cairo_save(c);
    CGContextClipToRect(c, box);
    cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_move_to(c, box.origin.x, box.origin.y);
    pango_cairo_show_layout(c, layout);
    cairo_restore(c);
    g_object_unref(layout);
}

void DrawThemeTextLines(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style,
                        const CGRect& box, int16_t justification, int16_t maxLines, const CGColor& colour) {
    DrawThemeTextLinesUTF8(c, MacRomanToUTF8(chars, len), style, box, justification, maxLines, colour);
}

void DrawThemeTextLinesUTF8(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                            int16_t justification, int16_t maxLines, const CGColor& colour) {
    // The count has to be positive, since it is negated below, where 0 would ask Pango for
    // something other than a number of lines.
    if (box.size.width <= 0 || box.size.height <= 0 || maxLines <= 0) return;
    PangoLayout* layout = pango_layout_new(TextContext());
    pango_layout_set_font_description(layout, FontFor(style));
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    pango_layout_set_width(layout, int(box.size.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A negative height counts lines: the last one is ellipsized.
    pango_layout_set_height(layout, -maxLines);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, justification == 1   ? PANGO_ALIGN_CENTER
                                       : justification == 2 ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
    ShowLayoutInBox(c, layout, box, colour);
}

namespace {

// The layout of a label text box: condense and extend as letter spacing
// rather than a stretch of the face, which few fonts have.
PangoLayout* BoxLayout(std::string utf8, const TextStyle& style, CGFloat width, bool oneLine) {
    PangoLayout* layout = pango_layout_new(TextContext());
    // Carriage returns are classic Mac line ends. Replacing single bytes is harmless in UTF-8,
    // where these two values never occur inside a longer character. One-line text gets spaces, so
    // that a break can't start a second line.
    for (char& ch : utf8)
        if (ch == '\r' || ch == '\n') ch = oneLine ? ' ' : '\n';
    TextStyle face = style;
    // Only bold and italic go to the font. Masking out condense stops FontFor from choosing a
    // condensed stretch on top of the tighter spacing set below, and also keeps the font cache
    // small.
    face.face = int16_t(style.face & (kFaceBold | kFaceItalic));
    pango_layout_set_font_description(layout, FontFor(face));
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    pango_layout_set_width(layout, int(std::max<CGFloat>(width, 1) * PANGO_SCALE));
    if (oneLine) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.face & kFaceUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // Extend gives +1 and condense gives -1, so a style with both cancels to 0 and adds no
    // attribute. The value is a distance in points between letters, scaled to Pango units.
    const int spacing = ((style.face & kFaceExtend) ? 1 : 0) - ((style.face & kFaceCondense) ? 1 : 0);
    if (spacing) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(spacing * PANGO_SCALE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

void SetAlignment(PangoLayout* layout, int16_t justification) {
    pango_layout_set_alignment(layout, justification == 1   ? PANGO_ALIGN_CENTER
                                       : justification == 2 ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
}

}  // namespace

TextExtent MeasureTextInBox(const unsigned char* chars, size_t len, const TextStyle& style, CGFloat width,
                            bool oneLine, CGFloat height) {
    return MeasureTextInBox(MacRomanToUTF8(chars, len), style, width, oneLine, height);
}

void DrawTextInBox(CGContextRef c, const unsigned char* chars, size_t len, const TextStyle& style, const CGRect& box,
                   int16_t justification, bool oneLine, const CGColor& colour) {
    DrawTextInBox(c, MacRomanToUTF8(chars, len), style, box, justification, oneLine, colour);
}

TextExtent MeasureTextInBox(const std::string& utf8, const TextStyle& style, CGFloat width, bool oneLine,
                            CGFloat height) {
    PangoLayout* layout = BoxLayout(utf8, style, width, oneLine);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Text counts as cut when Pango shortened it, which happens only in one-line mode, or when it
    // is taller than the height given. A height of 0 or less turns the second test off.
    const bool cut = pango_layout_is_ellipsized(layout) || (height > 0 && logical.height > height);
    g_object_unref(layout);
    return {CGFloat(logical.width), CGFloat(logical.height), cut};
}

void DrawTextInBox(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                   int16_t justification, bool oneLine, const CGColor& colour) {
    if (box.size.width <= 0 || box.size.height <= 0) return;
    PangoLayout* layout = BoxLayout(utf8, style, box.size.width, oneLine);
    SetAlignment(layout, justification);
    cairo_save(c);
    CGContextClipToRect(c, box);
    cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
    if (style.face & (kFaceOutline | kFaceShadow)) {
        // Hollow glyphs: a 1 pt rim around each glyph with its inside left
        // clear; a shadow adds a second rim 1 pt to the right and down.
        cairo_push_group(c);
        cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
        // The stroke is centred on the glyph's outline, so half of its width falls outside, which
        // gives the rim of 1. The inner half is removed by the fill that follows.
        cairo_set_line_width(c, 2);
        auto trace = [&](CGFloat dx, CGFloat dy) {
            cairo_new_path(c);
            cairo_move_to(c, box.origin.x + dx, box.origin.y + dy);
            pango_cairo_layout_path(c, layout);
        };
        if (style.face & kFaceShadow) {
            trace(1, 1);
            cairo_stroke(c);
        }
        trace(0, 0);
        // Preserving the path lets the CLEAR fill use the same outline. It runs after the shadow
        // has been drawn, so it also removes the part of the shadow that would show inside the
        // letters.
        cairo_stroke_preserve(c);
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_fill(c);
        // Ending the group also restores the state saved when it began, so the line width and the
        // CLEAR operator don't leak into the paint below.
        cairo_pop_group_to_source(c);
        cairo_paint(c);
    } else {
        cairo_move_to(c, box.origin.x, box.origin.y);
        pango_cairo_show_layout(c, layout);
    }
    cairo_restore(c);
    g_object_unref(layout);
}

void DrawThemeTextBox(CGContextRef c, const std::string& utf8, const TextStyle& style, const CGRect& box,
                      const CGColor& colour) {
    // No line limit and no ellipsis here: the text wraps to the width, and lines past the bottom
    // of the box are lost to the clip in ShowLayoutInBox, which also releases the layout.
    PangoLayout* layout = pango_layout_new(TextContext());
    pango_layout_set_font_description(layout, FontFor(style));
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    pango_layout_set_width(layout, int(box.size.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    ShowLayoutInBox(c, layout, box, colour);
}

// ---------------------------------------------------------------------------
// Theme parts

namespace {

// Theme drawing needs GTK's style machinery, which needs a display; without
// one the parts are drawn plainly.
bool HaveTheme() {
    // -1 means not tried yet. The answer is kept for the whole run, so a failed first attempt
    // isn't repeated for each part drawn.
    static int sState = -1;
    if (sState < 0) sState = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return sState == 1;
}

// Builds a style context for a chain of CSS nodes with no real widgets behind it, so the theme's
// rules for that chain apply. nodes ends with null, and classes must have an entry for each node,
// with an empty string where there is no class. The caller owns the result; the functions below
// keep theirs in statics for reuse.
GtkStyleContext* StyleFor(const char* const* nodes, const char* const* classes) {
    GtkWidgetPath* path = gtk_widget_path_new();
    for (size_t i = 0; nodes[i]; ++i) {
        gtk_widget_path_append_type(path, G_TYPE_NONE);
        // Position -1 addresses the element just appended, so the name and class go to the
        // innermost node so far.
        gtk_widget_path_iter_set_object_name(path, -1, nodes[i]);
        if (classes[i] && *classes[i]) gtk_widget_path_iter_add_class(path, -1, classes[i]);
    }
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    gtk_widget_path_unref(path);
    return context;
}

GtkStyleContext* HeaderStyle() {
    static const char* const nodes[] = {"treeview", "header", "button", nullptr};
    static const char* const classes[] = {"view", "", "", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

GtkStyleContext* ButtonStyle() {
    static const char* const nodes[] = {"button", nullptr};
    static const char* const classes[] = {"", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

void PlainButton(CGContextRef c, const CGRect& r, double shade) {
    cairo_set_source_rgb(c, shade, shade, shade);
    cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(c);
    cairo_set_source_rgb(c, 0.6, 0.6, 0.6);
    cairo_rectangle(c, r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
    cairo_stroke(c);
}

void RenderBox(GtkStyleContext* style, CGContextRef c, const CGRect& r, GtkStateFlags flags) {
    // These style contexts are shared between calls. Saving and restoring around the state change
    // keeps one part's pressed or inactive look from showing up in the next.
    gtk_style_context_save(style);
    gtk_style_context_set_state(style, flags);
    gtk_render_background(style, c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    gtk_render_frame(style, c, r.origin.x, r.origin.y, r.size.width, r.size.height);
    gtk_style_context_restore(style);
}

}  // namespace

void DrawThemeListHeader(CGContextRef c, const CGRect& r, bool active, bool sorted, bool descending) {
    cairo_save(c);
    CGContextClipToRect(c, r);
    const int flags = (active ? 0 : GTK_STATE_FLAG_BACKDROP) | (sorted ? GTK_STATE_FLAG_CHECKED : 0);
    if (HaveTheme()) RenderBox(HeaderStyle(), c, r, GtkStateFlags(flags));
    else PlainButton(c, r, sorted ? 0.85 : 0.93);
    if (sorted) {
        // Room for an arrow of 8 units with a 5 unit margin at the right: in a header from 0 to
        // 100 it spans 87 to 95.
        const CGFloat size = 8, x = r.origin.x + r.size.width - size - 5;
        const CGFloat y = r.origin.y + (r.size.height - size) / 2;
        if (HaveTheme()) {
            // GTK draws the arrow pointing up at angle 0, so half a turn makes it point down for a
            // descending sort. The plain triangle below follows the same convention.
            gtk_render_arrow(HeaderStyle(), c, descending ? G_PI : 0, x, y, size);
        } else {
            cairo_set_source_rgb(c, 0.2, 0.2, 0.2);
            cairo_move_to(c, x, descending ? y + 2 : y + size - 2);
            cairo_line_to(c, x + size, descending ? y + 2 : y + size - 2);
            cairo_line_to(c, x + size / 2, descending ? y + size - 2 : y + 2);
            cairo_close_path(c);
            cairo_fill(c);
        }
    }
    cairo_restore(c);
}

void DrawThemeBevelButton(CGContextRef c, const CGRect& r, bool active, uint16_t value) {
    // A value of 1 draws the button pressed, any other value released. An inactive window adds
    // GTK's backdrop state, which can combine with the pressed one.
    const int flags = (active ? 0 : GTK_STATE_FLAG_BACKDROP) | (value == 1 ? GTK_STATE_FLAG_ACTIVE : 0);
    if (HaveTheme()) RenderBox(ButtonStyle(), c, r, GtkStateFlags(flags));
    else PlainButton(c, r, value == 1 ? 0.8 : 0.93);
}

namespace {

GtkStyleContext* ToolbarStyle() {
    static const char* const nodes[] = {"toolbar", nullptr};
    static const char* const classes[] = {"", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

GtkStyleContext* SeparatorStyle() {
    static const char* const nodes[] = {"separator", nullptr};
    static const char* const classes[] = {"vertical", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

GtkStyleContext* FrameStyle() {
    static const char* const nodes[] = {"frame", "border", nullptr};
    static const char* const classes[] = {"", "", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

GtkStyleContext* WindowBackgroundStyle() {
    static const char* const nodes[] = {"window", nullptr};
    static const char* const classes[] = {"background", nullptr};
    static GtkStyleContext* s = StyleFor(nodes, classes);
    return s;
}

GtkStateFlags ActiveFlags(bool active) { return active ? GTK_STATE_FLAG_NORMAL : GTK_STATE_FLAG_BACKDROP; }

}  // namespace

void DrawThemeToolbar(CGContextRef c, const CGRect& r, bool active) {
    if (HaveTheme()) RenderBox(ToolbarStyle(), c, r, ActiveFlags(active));
    else PlainButton(c, r, 0.93);
}

RGBColor GetThemeBrushAsColor(ThemeBrush) {
    // Worked out once and then returned for every brush, so the argument has no influence and a
    // theme changed while the program runs isn't picked up.
    static const RGBColor sColour = [] {
        RGBColor grey{0xEDED, 0xEDED, 0xEDED};
        if (!HaveTheme()) return grey;
        GdkRGBA* rgba = nullptr;
        gtk_style_context_get(WindowBackgroundStyle(), GTK_STATE_FLAG_NORMAL, GTK_STYLE_PROPERTY_BACKGROUND_COLOR,
                              &rgba, nullptr);
        if (!rgba) return grey;
        // A theme that paints windows with an image only leaves a transparent colour.
        if (rgba->alpha > 0.5)
            grey = RGBColor{uint16_t(rgba->red * 65535 + 0.5), uint16_t(rgba->green * 65535 + 0.5),
                            uint16_t(rgba->blue * 65535 + 0.5)};
        gdk_rgba_free(rgba);
        return grey;
    }();
    return sColour;
}

void DrawThemeSeparator(CGContextRef c, const CGRect& r, bool active) {
    if (HaveTheme()) {
        GtkStyleContext* style = SeparatorStyle();
        gtk_style_context_save(style);
        gtk_style_context_set_state(style, ActiveFlags(active));
        gtk_render_background(style, c, r.origin.x, r.origin.y, r.size.width, r.size.height);
        gtk_render_frame(style, c, r.origin.x, r.origin.y, r.size.width, r.size.height);
        // Themes that draw separators only as a widget's 1-pixel background
        // get a line of the border colour instead.
        GdkRGBA colour{0.7, 0.7, 0.7, 1};
        gtk_style_context_lookup_color(style, "borders", &colour);
        gtk_style_context_restore(style);
        cairo_save(c);
        cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
        // The longer side gives the direction, and a square counts as vertical. The line is 1 unit
        // thick at the left or top edge, whatever the rectangle's other dimension.
        const bool vertical = r.size.height >= r.size.width;
        if (vertical) cairo_rectangle(c, r.origin.x, r.origin.y, 1, r.size.height);
        else cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, 1);
        cairo_fill(c);
        cairo_restore(c);
    } else {
        cairo_save(c);
        cairo_set_source_rgb(c, 0.6, 0.6, 0.6);
        cairo_rectangle(c, r.origin.x, r.origin.y, std::min<CGFloat>(1, r.size.width), r.size.height);
        cairo_fill(c);
        cairo_restore(c);
    }
}

void DrawThemePlacard(CGContextRef c, const CGRect& r, bool active) {
    if (HaveTheme()) RenderBox(FrameStyle(), c, r, ActiveFlags(active));
    else PlainButton(c, r, 0.95);
}

void DrawThemeFocusRect(CGContextRef c, const CGRect& r, bool focused) {
    if (!focused) return;
    cairo_save(c);
    // The drop target's ring: the theme's selection colour, two pixels wide.
    GdkRGBA colour{0.21, 0.52, 0.89, 1};
    // The default blue stays in use without a display, and also when the theme doesn't define the
    // colour, since the lookup result is copied over only on success.
    if (HaveTheme()) {
        GtkStyleContext* style = ButtonStyle();
        gtk_style_context_save(style);
        gtk_style_context_set_state(style, GTK_STATE_FLAG_SELECTED);
        GdkRGBA themed;
        if (gtk_style_context_lookup_color(style, "theme_selected_bg_color", &themed)) colour = themed;
        gtk_style_context_restore(style);
    }
    cairo_set_source_rgba(c, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_set_line_width(c, 2);
    // The inset of 1 is half the line width, so the ring stays inside the rectangle: for a width
    // of 50 the stroke is centred on 1 and 49 and covers 0 to 50.
    cairo_rectangle(c, r.origin.x + 1, r.origin.y + 1, r.size.width - 2, r.size.height - 2);
    cairo_stroke(c);
    cairo_restore(c);
}

// ---------------------------------------------------------------------------
// Finder labels

bool GetLabel(int16_t index, RGBColor& colour, Str255 name) {
    // Indexed directly by label number, with entry 0 as filler so that numbers 1 to 7 need no
    // offset.
    static const RGBColor kColours[8] = {
        {0, 0, 0},                {0xA8A8, 0xA8A8, 0xA8A8},  // gray
        {0x7AB0, 0xD3D3, 0x4040}, {0xC0C0, 0x8A8A, 0xDCDC},  // green, purple
        {0x5C5C, 0xA0A0, 0xFAFA}, {0xF5F5, 0xDCDC, 0x3B3B},  // blue, yellow
        {0xF8F8, 0x5B5B, 0x5B5B}, {0xF8F8, 0xA6A6, 0x4040},  // red, orange
    };
    // A Pascal string's first byte is its length, so this empties the name before anything can
    // fail. An index outside 1 to 7 returns false with the colour untouched.
    name[0] = 0;
    if (index < 1 || index > 7) return false;
    colour = kColours[index];
    std::string text;
    const std::string key = "finder label name " + std::to_string(index);
    // The name is looked up under a key such as "finder label name 3". If there is no such string,
    // the label still counts as valid: the function returns true with its colour and an empty
    // name.
    if (CopyLocalizedString(key.c_str(), text)) UTF8ToPStr(text, name, sizeof(Str255));
    return true;
}


}  // namespace tb
