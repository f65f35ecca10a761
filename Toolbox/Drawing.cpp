// Drawing on Cairo and Pango.
#include "Toolbox/Drawing.h"

#include <pango/pangocairo.h>

#include <string>

#include "Toolbox/Text.h"

namespace tb {

// ---------------------------------------------------------------------------
// Plain text lines: the least the catalog window needs to show its rows'
// names until the list's full cell drawing takes over.

void DrawPlainTextLine(CGContextRef context, const unsigned char* text, int16_t x, int16_t baseline, uint16_t size,
                       int16_t maxWidth) {
    if (!context || !text || text[0] == 0 || maxWidth <= 0) return;
    std::string utf8 = MacRomanToUTF8(text + 1, text[0]);
    PangoLayout* layout = pango_cairo_create_layout(context);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, double(size) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    pango_layout_set_width(layout, maxWidth * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    cairo_save(context);
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_move_to(context, x, baseline - double(pango_layout_get_baseline(layout)) / PANGO_SCALE);
    pango_cairo_show_layout(context, layout);
    cairo_restore(context);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace tb
