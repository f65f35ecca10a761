// Item kinds and icons over GIO content types and the GTK icon theme. Mac
// type codes map to content types through a small table; names fall back to
// GIO's guess from their extension. Lookups are cached per content type.
#include "Toolbox/Icons.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cairo.h>

#include <cmath>
#include <map>
#include <unordered_map>

namespace tb {
namespace {

// Codes are compared as full four-character strings, so a short code must keep its trailing space:
// "PDF " matches, while "PDF" would not.
struct TypeMapping {
    const char* code;
    const char* contentType;
};

// The Mac file types a catalog meets most, by their desktop content types.
constexpr TypeMapping kTypes[] = {
    {"TEXT", "text/plain"},           {"ttro", "text/plain"},
    {"RTF ", "text/rtf"},             {"HTML", "text/html"},
    {"PDF ", "application/pdf"},      {"JPEG", "image/jpeg"},
    {"PNGf", "image/png"},            {"GIFf", "image/gif"},
    {"TIFF", "image/tiff"},           {"PICT", "image/x-pict"},
    {"BMP ", "image/bmp"},            {"8BPS", "image/vnd.adobe.photoshop"},
    {"MooV", "video/quicktime"},      {"MPEG", "video/mpeg"},
    {"MPG3", "audio/mpeg"},           {"Mp3 ", "audio/mpeg"},
    {"AIFF", "audio/x-aiff"},         {"AIFC", "audio/x-aiff"},
    {"WAVE", "audio/x-wav"},          {"Midi", "audio/midi"},
    {"ZIP ", "application/zip"},      {"SIT!", "application/x-stuffit"},
    {"SITD", "application/x-stuffit"}, {"SIT5", "application/x-stuffit"},
    {"SITX", "application/x-stuffitx"}, {"PACT", "application/x-compactpro"},
    {"W8BN", "application/msword"},   {"WDBN", "application/msword"},
    {"XLS8", "application/vnd.ms-excel"}, {"SLD8", "application/vnd.ms-powerpoint"},
    {"APPL", "application/x-executable"}, {"APPD", "application/x-executable"},
    {"ttfo", "font/ttf"},             {"FFIL", "application/x-font-dfont"},
    {"dImg", "application/x-apple-diskimage"}, {"udif", "application/x-apple-diskimage"},
};

// The high byte comes first, so 0x54455854 gives "TEXT". The braces build a string of exactly four
// characters even when some bytes are zero; type 0 therefore gives four NULs and matches no row of
// the table.
std::string CodeText(OSType code) {
    return std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// Keyed by the extension exactly as passed, so "TXT" and "txt" are separate entries. An empty
// value records that GIO had no useful guess.
std::unordered_map<std::string, std::string> sGuessByExtension;
// An empty value means that the content type has no description worth showing.
std::unordered_map<std::string, std::string> sKindByType;

}  // namespace

// The table comes before the extension: type 'TEXT' with extension "html" gives text/plain. The
// creator has no part in the result.
std::string ContentTypeForTypeInfo(OSType type, OSType, const std::string& extension) {
    const std::string code = CodeText(type);
    for (const TypeMapping& m : kTypes)
        if (code == m.code) return m.contentType;
    if (extension.empty()) return std::string();
    auto it = sGuessByExtension.find(extension);
    if (it != sGuessByExtension.end()) return it->second;
    std::string result;
    // GIO guesses from a file name, so the extension is given a dummy base name; "pdf" is asked
    // for as "x.pdf". With no file data passed, the guess rests on the name alone.
    const std::string name = "x." + extension;
    gboolean uncertain = FALSE;
    gchar* guess = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    // GIO's unknown type counts as no answer, which callers see as an empty string.
    if (guess && !g_content_type_is_unknown(guess)) result = guess;
    g_free(guess);
    sGuessByExtension.emplace(extension, result);
    return result;
}

// `kind` is written only on success; on false the caller's string is unchanged.
bool CopyKindStringForTypeInfo(OSType type, OSType creator, const std::string& extension, std::string& kind) {
    const std::string contentType = ContentTypeForTypeInfo(type, creator, extension);
    if (contentType.empty()) return false;
    auto it = sKindByType.find(contentType);
    if (it == sKindByType.end()) {
        std::string text;
        if (gchar* d = g_content_type_get_description(contentType.c_str())) {
            text = d;
            g_free(d);
        }
        // A description that only repeats the content type tells the user nothing.
        if (text == contentType) text.clear();
        // Descriptions are lower-case phrases; a kind reads as a title.
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 32);
        // An empty text is stored too, so a type without a usable description is not asked for
        // again.
        it = sKindByType.emplace(contentType, text).first;
    }
    if (it->second.empty()) return false;
    kind = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// Icons

struct Icon {
    // The first reference belongs to whoever creates the icon; for those made by CachedIcon that
    // is the table.
    int refs = 1;
    std::vector<std::string> names;   // icon theme names, best first
    CGImageRef bundleImage = nullptr;  // or one of the program's own images
    std::map<int, cairo_surface_t*> bySize;  // rendered once per pixel size; null = none
};

namespace {

// Cached icons live as long as the program: the table is never destroyed, so
// nothing is left to an exit-time destructor.
std::unordered_map<std::string, IconRef>& sIconsByKey = *new std::unordered_map<std::string, IconRef>;

// A cached icon of its key: every row of one kind shares it.
IconRef CachedIcon(const std::string& key, std::vector<std::string> names) {
    // The names count only when the key is new; later calls share the first icon whatever names
    // they bring. A new icon leaves here with two references, the table's and the caller's.
    auto it = sIconsByKey.find(key);
    if (it == sIconsByKey.end()) {
        IconRef icon = new Icon;
        icon->names = std::move(names);
        it = sIconsByKey.emplace(key, icon).first;
    }
    return AcquireIconRef(it->second);
}

// The theme is chosen on the first call and kept for the rest of the run.
GtkIconTheme* Theme() {
    static GtkIconTheme* sTheme = [] {
        // The desktop's theme when there is a display; else the standard one.
        if (gtk_init_check(nullptr, nullptr)) return gtk_icon_theme_get_default();
        GtkIconTheme* t = gtk_icon_theme_new();
        gtk_icon_theme_set_custom_theme(t, "Adwaita");
        return t;
    }();
    return sTheme;
}

// Fits the picture into a square without distorting it. A 32 by 16 pixbuf at size 16 gets scale
// min(0.5, 1) = 0.5, becomes 16 by 8 and is moved down by (16 - 8) / 2 = 4. The caller owns the
// surface.
cairo_surface_t* SurfaceOfPixbuf(GdkPixbuf* pixbuf, int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* c = cairo_create(s);
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const double scale = std::min(double(size) / w, double(size) / h);
    // The move comes before the scaling, so the offset is in pixels of the target and not of the
    // pixbuf.
    cairo_translate(c, (size - w * scale) / 2, (size - h * scale) / 2);
    cairo_scale(c, scale, scale);
    gdk_cairo_set_source_pixbuf(c, pixbuf, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    return s;
}

// The image is given the whole square; there is no fitting to its proportions here as there is in
// SurfaceOfPixbuf.
cairo_surface_t* SurfaceOfImage(CGImageRef image, int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* c = cairo_create(s);
    CGContextDrawImage(c, CGRectMake(0, 0, size, size), image);
    cairo_destroy(c);
    return s;
}

// The surface returned stays the icon's own: callers must not destroy it. Null means that no
// picture could be had at this size.
cairo_surface_t* IconSurface(IconRef icon, int size) {
    auto it = icon->bySize.find(size);
    if (it != icon->bySize.end()) return it->second;
    cairo_surface_t* surface = nullptr;
    if (icon->bundleImage) {
        surface = SurfaceOfImage(icon->bundleImage, size);
    } else {
        std::vector<const char*> names;
        for (const auto& n : icon->names) names.push_back(n.c_str());
        // The GTK call takes a null-terminated array. The pointers borrow from icon->names, which
        // is not changed while they are in use.
        names.push_back(nullptr);
        GtkIconInfo* info = gtk_icon_theme_choose_icon(Theme(), names.data(), size, GTK_ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            if (GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr)) {
                surface = SurfaceOfPixbuf(pixbuf, size);
                g_object_unref(pixbuf);
            }
            g_object_unref(info);
        }
    }
    // A null result is stored as well, so a missing icon does not cost a theme lookup at each
    // drawing.
    icon->bySize[size] = surface;
    return surface;
}

// The theme names a content type's icon goes by, best first.
std::vector<std::string> IconNamesOfContentType(const std::string& contentType) {
    std::vector<std::string> names;
    GIcon* gicon = g_content_type_get_icon(contentType.c_str());
    // A GIcon need not be a themed one; any other kind has no theme names to offer and is passed
    // over.
    if (gicon && G_IS_THEMED_ICON(gicon))
        for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(gicon)); n && *n; ++n) names.push_back(*n);
    if (gicon) g_object_unref(gicon);
    if (gchar* generic = g_content_type_get_generic_icon_name(contentType.c_str())) {
        names.push_back(generic);
        g_free(generic);
    }
    // The last resort: a type whose own icons the theme lacks still gets a plain document.
    names.push_back("text-x-generic");
    return names;
}

}  // namespace

// The creator comes before the type here, the reverse of ContentTypeForTypeInfo.
IconRef GetIconRefFromTypeInfo(OSType creator, OSType type, const std::string& extension) {
    const std::string contentType = ContentTypeForTypeInfo(type, creator, extension);
    if (contentType.empty()) return nullptr;
    IconRef icon = CachedIcon("type:" + contentType, IconNamesOfContentType(contentType));
    // Rendering at 16 pixels is the test of whether the theme has the icon, and the surface is
    // kept for later drawing. On failure only the caller's reference is given back; the table
    // keeps the icon with its null surface.
    if (!IconSurface(icon, 16)) {
        ReleaseIconRef(icon);
        return nullptr;
    }
    return icon;
}

// Unlike GetIconRefFromTypeInfo, this does not try the theme. An icon returned here may still have
// no picture, and PlotIconRefInContext then answers paramErr.
IconRef GetIconRef(OSType creator, OSType type) {
    struct SystemIcon {
        const char* creator;
        const char* type;
        std::vector<std::string> names;
    };
    static const SystemIcon kIcons[] = {
        {"macs", "fldr", {"folder"}},
        {"macs", "docu", {"text-x-generic", "text"}},
        {"macs", "APPL", {"application-x-executable", "application"}},
        {"macs", "hdsk", {"drive-harddisk"}},
        {"macs", "flpy", {"media-floppy", "drive-removable-media"}},
        {"macs", "cddr", {"media-optical", "drive-optical"}},
        {"macs", "rmov", {"drive-removable-media", "media-removable"}},
        {"macs", "srvr", {"network-server", "folder-remote"}},
        {"ddsk", "rohd", {"media-optical", "drive-harddisk"}},
        {"macs", "goup", {"go-up-symbolic", "go-up"}},
        {"macs", "popd", {"pan-down-symbolic", "go-down"}},
    };
    // The "system:" prefix of the key keeps these icons apart from the "type:" and "bundle:" ones
    // in the shared table.
    const std::string c = CodeText(creator), t = CodeText(type);
    for (const SystemIcon& s : kIcons)
        if (c == s.creator && t == s.type) return CachedIcon("system:" + c + t, s.names);
    return nullptr;
}

IconRef GetBundleIcon(const char* name) {
    // `name` must not be null. The table is asked first so that an image is loaded once; a name
    // without an image is not remembered and is tried again at the next call.
    const std::string key = std::string("bundle:") + name;
    auto it = sIconsByKey.find(key);
    if (it != sIconsByKey.end()) return AcquireIconRef(it->second);
    CGImageRef image = CGImageCreateWithBundlePNG(name);
    if (!image) return nullptr;
    // The key was just found to be absent, so this makes a new icon. It takes over the image,
    // which ReleaseIconRef would release with the last reference.
    IconRef icon = CachedIcon(key, {});
    icon->bundleImage = image;
    return icon;
}

IconRef AcquireIconRef(IconRef icon) {
    if (icon) ++icon->refs;
    return icon;
}

void ReleaseIconRef(IconRef icon) {
    // The cache keeps one reference of its own, so cached icons stay.
    if (icon && --icon->refs == 0) {
        // The surfaces belong to the icon and go with it; sizes without a picture hold null and
        // are skipped.
        for (auto& [size, surface] : icon->bySize)
            if (surface) cairo_surface_destroy(surface);
        CGImageRelease(icon->bundleImage);
        delete icon;
    }
}

OSErr PlotIconRefInContext(CGContextRef c, const CGRect& rect, int16_t alignment, int16_t transform,
                           const RGBColor* labelColour, IconRef icon) {
    if (!icon || !c) return paramErr;
    // The icon is drawn as a square of the shorter side in whole units: a rectangle 20 by 16.5
    // gives size 16. Centring then shifts x by (20 - 16) / 2 = 2 and y by floor(0.25) = 0. An
    // empty rectangle draws nothing and is no error.
    const int size = int(std::floor(std::min(rect.size.width, rect.size.height)));
    if (size <= 0) return noErr;
    cairo_surface_t* surface = IconSurface(icon, size);
    if (!surface) return paramErr;
    CGFloat x = rect.origin.x, y = rect.origin.y;
    if (alignment == kAlignAbsoluteCenter) {
        x += std::floor((rect.size.width - size) / 2);
        y += std::floor((rect.size.height - size) / 2);
    }
    cairo_save(c);
    cairo_set_source_surface(c, surface, x, y);
    if (transform & kTransformDisabled) cairo_paint_with_alpha(c, 0.5);
    else cairo_paint(c);
    // A label tints the icon, selection darkens it; both through its own shape.
    if (labelColour) {
        // The 16-bit components are brought to the range 0 to 1, 65535 giving 1.0. The mask paints
        // the tint through the icon's own alpha, so the transparent surroundings stay clear.
        cairo_set_source_rgba(c, labelColour->red / 65535.0, labelColour->green / 65535.0,
                              labelColour->blue / 65535.0, 0.45);
        cairo_mask_surface(c, surface, x, y);
    }
    // The transforms are separate bits and combine: 0x4001 draws the icon at half strength and
    // then darkens it.
    if (transform & kTransformSelected) {
        cairo_set_source_rgba(c, 0, 0, 0, 0.4);
        cairo_mask_surface(c, surface, x, y);
    }
    cairo_restore(c);
    return noErr;
}

}  // namespace tb
