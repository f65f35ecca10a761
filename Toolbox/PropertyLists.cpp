// XML property lists read with GMarkup.
#include "Toolbox/PropertyLists.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstring>

namespace tb {
namespace {

// The limit is inclusive: a file of exactly 1048576 bytes is still read.
constexpr off_t kMaxListBytes = 1 << 20;

// State the three callbacks share through their data pointer: a key's text moves from `text` to
// `lastKey`, and the end of the string after it stores the pair in `out`.
struct Reader {
    int depth = 0;      // elements open
    int dictDepth = 0;  // depth of the top dictionary, once open
    bool inKey = false, inString = false;
    std::string text, lastKey;
    std::map<std::string, std::string>* out = nullptr;
};

void OnStart(GMarkupParseContext*, const gchar* element, const gchar**, const gchar**, gpointer data, GError**) {
    auto* r = static_cast<Reader*>(data);
    ++r->depth;
    // Set once, so a nested dictionary cannot replace it. With plist > dict, dictDepth is 2:
    // entries at depth 3 count, those of a dictionary inside it, at 5, do not.
    if (std::strcmp(element, "dict") == 0 && r->dictDepth == 0) r->dictDepth = r->depth;
    const bool top = r->dictDepth != 0 && r->depth == r->dictDepth + 1;
    r->inKey = top && std::strcmp(element, "key") == 0;
    r->inString = top && std::strcmp(element, "string") == 0;
    r->text.clear();
}

void OnEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    auto* r = static_cast<Reader*>(data);
    // `depth` still counts the element being closed, so this matches the test in OnStart.
    const bool topValue = r->dictDepth != 0 && r->depth == r->dictDepth + 1 && !r->inKey;
    if (r->inKey) r->lastKey = r->text;
    else if (r->inString && !r->lastKey.empty()) (*r->out)[r->lastKey] = r->text;
    // Otherwise a string without a key, after a key and its array, would be stored under that key.
    if (topValue) r->lastKey.clear();  // a key's value has been had, whatever its kind
    r->inKey = r->inString = false;
    --r->depth;
}

void OnText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto* r = static_cast<Reader*>(data);
    if (r->inKey || r->inString) r->text.append(text, length);
}

}  // namespace

bool ReadPropertyListStrings(const std::string& path, std::map<std::string, std::string>& out) {
    out.clear();
    struct stat st;
    // lstat does not follow a link, so a symbolic link fails the regular-file test.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxListBytes) return false;
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return false;
    Reader reader;
    reader.out = &out;
    const GMarkupParser parser = {OnStart, OnEnd, OnText, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &reader, nullptr);
    // The second call fails when the text ends with elements still open.
    const bool ok = g_markup_parse_context_parse(context, contents, gssize(length), nullptr) &&
                    g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    g_free(contents);
    // Drops pairs stored before the error.
    if (!ok) out.clear();
    return ok;
}

}  // namespace tb
