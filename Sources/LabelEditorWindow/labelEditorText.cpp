// Label text: the box of each direction, the turn of the context, the
// condensing of text that would be cut and the icon after the first line.
#include "Sources/LabelEditorWindow/labelEditorText.h"

#include <algorithm>
#include <cmath>

#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

namespace {

// The context turned for the direction and the box in the turned
// coordinates, so that the text is laid out as if it ran normally.
tb::CGRect TurnForDirection(CGContextRef c, uint8_t direction, const tb::Rect& r) {
    const double t = r.top, l = r.left, b = r.bottom, rt = r.right;
    switch (direction) {
        case 2:  // reads downward: the text's top faces the right edge
            tb::CGContextTranslateCTM(c, rt, t);
            tb::CGContextRotateCTM(c, M_PI / 2);
            return tb::CGRectMake(0, 0, b - t, rt - l);
        case 3:  // upside down
            tb::CGContextTranslateCTM(c, rt, b);
            tb::CGContextRotateCTM(c, M_PI);
            return tb::CGRectMake(0, 0, rt - l, b - t);
        case 4:  // reads upward: the text's top faces the left edge
            tb::CGContextTranslateCTM(c, l, b);
            tb::CGContextRotateCTM(c, -M_PI / 2);
            return tb::CGRectMake(0, 0, b - t, rt - l);
        default: return tb::CGRectMake(l, t, rt - l, b - t);
    }
}

}  // namespace

tb::TextStyle LETextStyleForItem(const LabelTemplateItem& item, int16_t extraFace) {
    tb::TextStyle style;
    style.font = item.textFont;
    style.size = int16_t(std::clamp<int>(item.textSize, 1, 1024));
    style.face = int16_t((item.textStyle & 0x7F) | extraFace);
    return style;
}

void LEDrawMultiLineUTF8StringWithAppendedIconInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item,
                                                        const std::string& utf8, tb::IconRef icon, int16_t iconSize,
                                                        tb::Rect r, uint16_t options) {
    (void)port;  // the context's coordinates are the port's: y grows downward in both
    const std::string text = utf8.empty() ? std::string(" ") : utf8;
    const bool oneLine = (options & kLTOneLine) != 0;
    const int16_t justification = int16_t(std::clamp<int>(item.textJustification, 1, 3) - 1);
    tb::TextStyle style = LETextStyleForItem(item, (options & kLTUnderline) ? tb::kFaceUnderline : 0);
    tb::CGContextSaveGState(c);
    const tb::CGRect box = TurnForDirection(c, item.textDirection, r);
    tb::CGContextClipToRect(c, box);
    if ((options & kLTCondenseWhenCut) &&
        tb::MeasureTextInBox(text, style, box.size.width, oneLine, box.size.height).truncated)
        style.face = int16_t(style.face | tb::kFaceCondense);
    tb::DrawTextInBox(c, text, style, box, justification, oneLine, tb::CGColorForRGB(item.fillForeColor));
    if (icon && iconSize > 0) {
        const tb::TextExtent e = tb::MeasureTextInBox(text, style, box.size.width, oneLine);
        const double top = box.origin.y + std::floor(e.height / 2) - iconSize / 2;
        tb::PlotIconRefInContext(c, tb::CGRectMake(box.origin.x + e.width, top, iconSize, iconSize),
                                 tb::kAlignAbsoluteCenter, tb::kTransformNone, nullptr, icon);
    }
    tb::CGContextRestoreGState(c);
}

void LEDrawMultiLineStringWithAppendedIconInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item,
                                                    ConstStr255 text, tb::IconRef icon, int16_t iconSize,
                                                    tb::Rect r, uint16_t options) {
    LEDrawMultiLineUTF8StringWithAppendedIconInContext(c, port, item, text ? tb::PStrToUTF8(text) : std::string(),
                                                       icon, iconSize, r, options);
}

void LEDrawMultiLineStringInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, ConstStr255 text,
                                    tb::Rect r, uint16_t options) {
    LEDrawMultiLineStringWithAppendedIconInContext(c, port, item, text, nullptr, 0, r, options);
}

void LEDrawMultiLineString(CGrafPtr port, const LabelTemplateItem& item, ConstStr255 text, tb::Rect r) {
    CGContextRef c = tb::QDBeginCGContext(port, r);
    if (!c) return;
    LEDrawMultiLineStringInContext(c, port, item, text, r, 0);
    tb::QDEndCGContext(port, c);
}
