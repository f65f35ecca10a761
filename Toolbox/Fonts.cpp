// The font registry over Pango's font map: the fixed numbers, then every
// installed family numbered by the hash of its name.
#include "Toolbox/Fonts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <map>

namespace tb {

namespace {

// Turns font names into 16-bit numbers and back through one registry, built on first use and kept
// until the process ends. Fixed names go in first, then the installed families in sorted order. A
// lookup by an unseen name adds it, so where hashes collide a number depends on which name came
// first. A lookup by number adds nothing.
constexpr const char* kSansName = "Sans";
constexpr int32_t kHashedRange = 32768 - kFirstHashedFontNumber;

std::string Folded(const std::string& s) {
    gchar* folded = g_utf8_casefold(s.c_str(), gssize(s.size()));
    std::string out = folded ? folded : s;
    g_free(folded);
    return out;
}

struct Registry {
    std::map<int16_t, std::string> names;
    std::map<std::string, int16_t> numbers;

    // With `byName` false the number yields the name but not the reverse: "Sans" belongs to two
    // numbers, and looking it up gives kApplicationFont.
    void Fix(int16_t number, const char* name, bool byName) {
        names[number] = name;
        if (byName) numbers[name] = number;
    }
    // The hashed number, or the next one up that no family holds yet.
    int16_t Add(const std::string& name) {
        int32_t n = HashedFontNumber(name) - kFirstHashedFontNumber;
        // Probing wraps: from 32767 the next number tried is kFirstHashedFontNumber.
        for (int32_t tries = 0; tries < kHashedRange; ++tries, n = (n + 1) % kHashedRange) {
            const int16_t number = int16_t(kFirstHashedFontNumber + n);
            if (names.count(number)) continue;
            names[number] = name;
            numbers[name] = number;
            return number;
        }
        // With every slot taken the name is not recorded.
        return kApplicationFont;
    }
};

Registry& TheRegistry() {
    static Registry* sRegistry = [] {
        auto* r = new Registry;
        r->Fix(kSystemFont, kSansName, false);
        r->Fix(kApplicationFont, kSansName, true);
        r->Fix(kGenevaFont, "Geneva", true);
        r->Fix(kMonacoFont, "Monaco", true);
        r->Fix(kTimesFont, "Times", true);
        r->Fix(kHelveticaFont, "Helvetica", true);
        r->Fix(kCourierFont, "Courier", true);
        for (const std::string& family : ListFontFamilies())
            if (!r->numbers.count(family)) r->Add(family);
        return r;
    }();
    return *sRegistry;
}

}  // namespace

std::vector<std::string> ListFontFamilies() {
    std::vector<std::string> out;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    for (int i = 0; i < count; ++i) out.emplace_back(pango_font_family_get_name(families[i]));
    // Only the array is ours to free; the families belong to the font map.
    g_free(families);
    std::vector<std::pair<std::string, std::string>> keyed;
    for (std::string& name : out) keyed.emplace_back(Folded(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    // Drops exact repeats only; names differing just in case both stay, side by side.
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    out.clear();
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

int16_t HashedFontNumber(const std::string& utf8Name) {
    // FNV-1a: the same number for the same name on every machine.
    uint32_t h = 2166136261u;
    for (unsigned char ch : utf8Name) {
        h ^= ch;
        h *= 16777619u;
    }
    // The remainder keeps the result between kFirstHashedFontNumber and 32767, so it fits int16_t.
    return int16_t(kFirstHashedFontNumber + int32_t(h % uint32_t(kHashedRange)));
}

int16_t FontNumberForFontName(const std::string& utf8Name) {
    Registry& r = TheRegistry();
    auto it = r.numbers.find(utf8Name);
    if (it != r.numbers.end()) return it->second;
    if (utf8Name.empty()) return kApplicationFont;
    // The name need not be installed; its new number then counts as known and leads back to it.
    return r.Add(utf8Name);
}

bool IsKnownFontNumber(int16_t number) { return TheRegistry().names.count(number) != 0; }

std::string FontNameForFontNumber(int16_t number) {
    Registry& r = TheRegistry();
    auto it = r.names.find(number);
    return it != r.names.end() ? it->second : r.names[kApplicationFont];
}

}  // namespace tb
