// The text of label items: several lines in an item's font, size, face,
// colour and justification, turned in one of four directions, optionally
// one line cut at its end, with an icon after the first line.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Icons.h"

// Options of the text routine.
enum : uint16_t {
    kLTOneLine = 1,          // one line, cut at its end when too long
    kLTUnderline = 2,        // underlined besides the item's face
    kLTCondenseWhenCut = 4,  // condensed when the text would be cut
};

// Draws `text` (length-prefixed Mac Roman; an empty one as a blank) into the
// rectangle r (the port's coordinates) as the item's font, size, face,
// fillForeColor, justification and direction say, clipped to r. An icon of
// iconSize points follows the first line, centred on the text's height.
void LEDrawMultiLineStringWithAppendedIconInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item,
                                                    ConstStr255 text, tb::IconRef icon, int16_t iconSize,
                                                    tb::Rect r, uint16_t options);
// The same for UTF-8 text (names the catalog keeps whole).
void LEDrawMultiLineUTF8StringWithAppendedIconInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item,
                                                        const std::string& utf8, tb::IconRef icon, int16_t iconSize,
                                                        tb::Rect r, uint16_t options);
void LEDrawMultiLineStringInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, ConstStr255 text,
                                    tb::Rect r, uint16_t options);
// The same straight onto the window, options 0.
void LEDrawMultiLineString(CGrafPtr port, const LabelTemplateItem& item, ConstStr255 text, tb::Rect r);

// The item's text settings as the drawing layer takes them: its font (an
// unknown number draws in the application font), its size kept within
// 1..1024 and its face with `extraFace` added.
tb::TextStyle LETextStyleForItem(const LabelTemplateItem& item, int16_t extraFace);
