// The localized strings table: every Resources/strings/<lang>/*.strings file
// of the compiled-in GResource, merged per language; keys missing from the
// user's language come from English.
#include "Toolbox/Bundle.h"

#include <gio/gio.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

extern "C" GResource* quorvane_get_resource(void);

namespace tb {
namespace {

constexpr const char* kStringsRoot = "/org/quorvane/strings/";

std::map<std::string, StringTable> sTables;  // loaded languages
std::string sLanguage;                         // the user's, read once

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A value with its escapes resolved; enclosing double quotes, when present,
// only protect leading or trailing spaces. Unknown escapes stay as written.
std::string Unescape(const std::string& raw) {
    std::string v = raw;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"' && v[v.size() - 2] != '\\')
        v = v.substr(1, v.size() - 2);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[i + 1];
        switch (n) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            default: out += '\\'; out += n; break;
        }
        ++i;
    }
    return out;
}

}  // namespace

void ParseStringsText(const char* text, size_t size, StringTable& table) {
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        std::string line = Trim(std::string(text + pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        table[key] = Unescape(Trim(line.substr(eq + 1)));
    }
}

namespace {

// Reads every strings file of one language from the bundle.
StringTable LoadLanguage(const std::string& lang) {
    StringTable table;
    GResource* bundle = quorvane_get_resource();
    std::string folder = kStringsRoot + lang + "/";
    char** names = g_resource_enumerate_children(bundle, folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!names) return table;
    for (char** n = names; *n; ++n) {
        if (!g_str_has_suffix(*n, ".strings")) continue;
        std::string path = folder + *n;
        GBytes* bytes = g_resource_lookup_data(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes) continue;
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (data) ParseStringsText(data, size, table);
        g_bytes_unref(bytes);
    }
    g_strfreev(names);
    return table;
}

const StringTable& Table(const std::string& lang) {
    auto it = sTables.find(lang);
    if (it == sTables.end()) it = sTables.emplace(lang, LoadLanguage(lang)).first;
    return it->second;
}

bool Lookup(const std::string& lang, const char* key, std::string& utf8) {
    const StringTable& table = Table(lang);
    auto it = table.find(key);
    if (it == table.end()) return false;
    utf8 = it->second;
    return true;
}

}  // namespace

void RegisterBundleResources() {
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    // The generated resource code usually registers itself when it is linked;
    // register only when GLib cannot see the bundle yet.
    char** seen = g_resources_enumerate_children("/org/quorvane/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (seen)
        g_strfreev(seen);
    else
        g_resources_register(quorvane_get_resource());
}

void SetLanguageForTests(const std::string& language) { sLanguage = language; }

void AddStringsForTests(const std::string& language, const std::string& text) {
    Table(language);
    ParseStringsText(text.data(), text.size(), sTables[language]);
}

void RemoveStringForTests(const std::string& language, const char* key) {
    Table(language);
    sTables[language].erase(key);
}

std::string PreferredLanguage() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value) return "en";
    std::string lang;
    for (const char* p = value; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
        lang += char(std::tolower(static_cast<unsigned char>(*p)));
    if (lang.empty() || lang == "c" || lang == "posix") return "en";
    return lang;
}

bool CopyLocalizedString(const char* key, std::string& utf8) {
    if (!key) return false;
    if (sLanguage.empty()) sLanguage = PreferredLanguage();
    // Names of the files and folders the program writes are the same in every
    // language, so that what one language saved another finds.
    const bool fileName = std::strncmp(key, kFileNameKeyPrefix, std::strlen(kFileNameKeyPrefix)) == 0;
    if (!fileName && sLanguage != "en" && Lookup(sLanguage, key, utf8)) return true;
    return Lookup("en", key, utf8);
}

}  // namespace tb
