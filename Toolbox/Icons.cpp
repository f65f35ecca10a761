// Item kinds and icons over GIO content types and the GTK icon theme. Mac
// type codes map to content types through a small table; names fall back to
// GIO's guess from their extension. Lookups are cached per content type.
#include "Toolbox/Icons.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <unordered_map>

namespace tb {
namespace {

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

std::string CodeText(OSType code) {
    return std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

std::unordered_map<std::string, std::string> sGuessByExtension;
std::unordered_map<std::string, std::string> sKindByType;

}  // namespace

std::string ContentTypeForTypeInfo(OSType type, OSType, const std::string& extension) {
    const std::string code = CodeText(type);
    for (const TypeMapping& m : kTypes)
        if (code == m.code) return m.contentType;
    if (extension.empty()) return std::string();
    auto it = sGuessByExtension.find(extension);
    if (it != sGuessByExtension.end()) return it->second;
    std::string result;
    const std::string name = "x." + extension;
    gboolean uncertain = FALSE;
    gchar* guess = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    if (guess && !g_content_type_is_unknown(guess)) result = guess;
    g_free(guess);
    sGuessByExtension.emplace(extension, result);
    return result;
}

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
        it = sKindByType.emplace(contentType, text).first;
    }
    if (it->second.empty()) return false;
    kind = it->second;
    return true;
}

}  // namespace tb
