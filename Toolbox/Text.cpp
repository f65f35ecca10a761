// The Mac Roman table and the conversions built on it: UTF-8 text, file names
// (composed to NFC, ':' and '/' swapped) and the list comparison. Uses GLib
// only for Unicode normalization; everything on the sorting path is table-driven.
#include "Toolbox/Text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tb {
namespace {

// Unicode code points of Mac Roman 0x80-0xFF; 0x00-0x7F are ASCII.
constexpr uint16_t kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// Upper-case / lower-case pairs of Mac Roman (beyond A-Z / a-z).
constexpr uint8_t kCasePairs[][2] = {
    {0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96}, {0x85, 0x9A},
    {0x86, 0x9F}, {0xAE, 0xBE}, {0xAF, 0xBF}, {0xCB, 0x88}, {0xCC, 0x8B}, {0xCD, 0x9B},
    {0xCE, 0xCF}, {0xD9, 0xD8}, {0xE5, 0x89}, {0xE6, 0x90}, {0xE7, 0x87}, {0xE8, 0x91},
    {0xE9, 0x8F}, {0xEA, 0x92}, {0xEB, 0x94}, {0xEC, 0x95}, {0xED, 0x93}, {0xEE, 0x97},
    {0xEF, 0x99}, {0xF1, 0x98}, {0xF2, 0x9C}, {0xF3, 0x9E}, {0xF4, 0x9D},
};

struct Tables {
    uint16_t unicode[256];  // byte -> code point (all Mac Roman lies in the BMP)
    uint16_t folded[256];   // byte -> code point of its lower-case form
    uint8_t upper[256];     // byte -> its upper-case byte
    std::array<std::pair<uint16_t, uint8_t>, 128> reverse;  // high half by code point
};

constexpr Tables MakeTables() {
    Tables t{};
    uint8_t lower[256] = {};
    for (int c = 0; c < 256; ++c) {
        t.unicode[c] = c < 0x80 ? uint16_t(c) : kHighHalf[c - 0x80];
        t.upper[c] = uint8_t(c);
        lower[c] = uint8_t(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        t.upper[c] = uint8_t(c - 32);
        lower[c - 32] = uint8_t(c);
    }
    for (const auto& p : kCasePairs) {
        t.upper[p[1]] = p[0];
        lower[p[0]] = p[1];
    }
    for (int c = 0; c < 256; ++c) t.folded[c] = t.unicode[lower[c]];
    for (int i = 0; i < 128; ++i) t.reverse[i] = {kHighHalf[i], uint8_t(0x80 + i)};
    // Insertion sort: std::sort is not usable in a constant expression here.
    for (int i = 1; i < 128; ++i) {
        auto v = t.reverse[i];
        int j = i - 1;
        while (j >= 0 && t.reverse[j].first > v.first) {
            t.reverse[j + 1] = t.reverse[j];
            --j;
        }
        t.reverse[j + 1] = v;
    }
    return t;
}

constexpr Tables kTables = MakeTables();

// Decodes one UTF-8 sequence at p (n bytes left). Invalid or overlong
// sequences, surrogates and stray bytes read as one Latin-1 character.
uint32_t DecodeUTF8(const uint8_t* p, size_t n, size_t& used) {
    uint8_t c = p[0];
    used = 1;
    if (c < 0x80) return c;
    size_t len;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return c;
    if (len > n) return c;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
    used = len;
    return cp;
}

void AppendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsASCII(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80) return false;
    return true;
}

// Valid UTF-8 in NFC for any byte string: bytes that are not UTF-8 are taken
// as Latin-1 first, so every input has a readable form.
std::string ComposedUTF8(const uint8_t* p, size_t n) {
    std::string valid;
    valid.reserve(n + 8);
    for (size_t i = 0; i < n;) {
        size_t used;
        AppendUTF8(valid, DecodeUTF8(p + i, n - i, used));
        i += used;
    }
    gchar* nfc = g_utf8_normalize(valid.data(), gssize(valid.size()), G_NORMALIZE_NFC);
    if (!nfc) return valid;
    std::string out(nfc);
    g_free(nfc);
    return out;
}

enum class Slash { Keep, Swap };

uint32_t SwapSeparator(uint32_t cp) {
    if (cp == ':') return '/';
    if (cp == '/') return ':';
    return cp;
}

// What a conversion to Mac Roman had to give up.
enum : unsigned { kLostChars = 1, kCut = 2 };

// A byte string (UTF-8, Latin-1 fallback) to Mac Roman, '?' for what Mac Roman
// lacks, at most capacity - 1 characters. Returns kLostChars and kCut bits.
// `unicode`, when given, receives the same characters as UTF-8 (only for text
// that is not plain ASCII, the one kind that can lose characters).
unsigned ToMacRoman(const uint8_t* p, size_t n, Slash slash, unsigned char* out, size_t capacity,
                    std::string* unicode = nullptr) {
    unsigned lost = 0;
    size_t len = 0;
    if (capacity > sizeof(Str255)) capacity = sizeof(Str255);
    std::string composed;
    if (!IsASCII(p, n)) {
        composed = ComposedUTF8(p, n);
        p = reinterpret_cast<const uint8_t*>(composed.data());
        n = composed.size();
    }
    size_t i = 0;
    while (i < n && len + 1 < capacity) {
        size_t used;
        uint32_t cp = DecodeUTF8(p + i, n - i, used);
        i += used;
        if (slash == Slash::Swap) cp = SwapSeparator(cp);
        if (unicode) AppendUTF8(*unicode, cp);
        uint8_t c;
        if (!UnicodeToMacRoman(cp, c)) {
            c = '?';
            lost |= kLostChars;
        }
        out[++len] = c;
    }
    if (i < n) lost |= kCut;
    out[0] = uint8_t(len);
    return lost;
}

}  // namespace

uint32_t MacRomanToUnicode(uint8_t c) { return kTables.unicode[c]; }

bool UnicodeToMacRoman(uint32_t cp, uint8_t& out) {
    if (cp < 0x80) {
        out = uint8_t(cp);
        return true;
    }
    const auto& r = kTables.reverse;
    auto it = std::lower_bound(r.begin(), r.end(), cp,
                               [](const std::pair<uint16_t, uint8_t>& e, uint32_t v) { return e.first < v; });
    if (it == r.end() || it->first != cp) return false;
    out = it->second;
    return true;
}

std::string MacRomanToUTF8(const uint8_t* chars, size_t len) {
    std::string out;
    out.reserve(len + len / 2);
    for (size_t i = 0; i < len; ++i) AppendUTF8(out, kTables.unicode[chars[i]]);
    return out;
}

void UTF8ToPStr(const std::string& utf8, unsigned char* out, size_t capacity) {
    if (capacity == 0) return;
    ToMacRoman(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), Slash::Keep, out, capacity);
}

bool UTF8ToMacRomanExact(const std::string& utf8, unsigned char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = 0;
    if (!g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr)) return false;
    if (ToMacRoman(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), Slash::Keep, out, capacity) != 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

void FileNameToPStr(const char* bytes, size_t len, Str255 out) {
    ToMacRoman(reinterpret_cast<const uint8_t*>(bytes), len, Slash::Swap, out, sizeof(Str255));
}

// Both catalog forms; `unicode` is kept only when Mac Roman lost a character.
static bool ToCatalogNames(const uint8_t* p, size_t n, Slash slash, size_t maxChars, Str255 out,
                           std::string& unicode) {
    unicode.clear();
    if (maxChars > 255) maxChars = 255;
    if (IsASCII(p, n)) {
        ToMacRoman(p, n, slash, out, maxChars + 1);
        return false;
    }
    if (ToMacRoman(p, n, slash, out, maxChars + 1, &unicode) & kLostChars) return true;
    unicode.clear();
    return false;
}

bool FileNameToCatalogNames(const char* bytes, size_t len, size_t maxChars, Str255 out, std::string& unicode) {
    return ToCatalogNames(reinterpret_cast<const uint8_t*>(bytes), len, Slash::Swap, maxChars, out, unicode);
}

bool UTF8ToCatalogNames(const std::string& utf8, Str255 out, std::string& unicode) {
    return ToCatalogNames(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), Slash::Keep, 255, out,
                          unicode);
}

std::string UnicodeNameToFileName(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        size_t used;
        const uint32_t cp = DecodeUTF8(p + i, utf8.size() - i, used);
        i += used;
        AppendUTF8(out, cp ? SwapSeparator(cp) : uint32_t('?'));
    }
    return out;
}

bool IsUTF8(const char* bytes, size_t len) { return g_utf8_validate(bytes, gssize(len), nullptr); }

bool FileNameEqualsUTF8(const char* bytes, size_t len, const std::string& utf8, bool ignoreCase) {
    const std::string a = ComposedUTF8(reinterpret_cast<const uint8_t*>(bytes), len);
    const std::string b = ComposedUTF8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    if (!ignoreCase || a == b) return a == b;
    gchar* fa = g_utf8_casefold(a.data(), gssize(a.size()));
    gchar* fb = g_utf8_casefold(b.data(), gssize(b.size()));
    const bool same = std::strcmp(fa, fb) == 0;
    g_free(fa);
    g_free(fb);
    return same;
}

bool FileNameToPStrWhole(const char* bytes, size_t len, Str255 out) {
    return ToMacRoman(reinterpret_cast<const uint8_t*>(bytes), len, Slash::Swap, out, sizeof(Str255)) == 0;
}

void CaseFoldUTF8(const std::string& utf8, std::string& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    if (IsASCII(p, utf8.size())) {
        out.assign(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        return;
    }
    const std::string composed = ComposedUTF8(p, utf8.size());
    gchar* folded = g_utf8_casefold(composed.data(), gssize(composed.size()));
    if (!folded) {
        out = composed;
        return;
    }
    out.assign(folded);
    g_free(folded);
}

static bool IsContinuationByte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

size_t UTF8CharCount(const std::string& utf8) {
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuationByte(c); }));
}

size_t UTF8PrefixBytes(const std::string& utf8, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!IsContinuationByte(utf8[i]) && chars++ == maxChars) return i;
    return utf8.size();
}

std::string PStrToFileName(const unsigned char* name) {
    std::string out;
    out.reserve(name[0] + name[0] / 2);
    // A NUL would end the path early and name another file: it becomes '?'.
    for (size_t i = 1; i <= name[0]; ++i)
        AppendUTF8(out, name[i] ? SwapSeparator(kTables.unicode[name[i]]) : uint32_t('?'));
    return out;
}

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at a[i] and b[j] by value and moves both
// indices past their runs.
int CompareDigitRuns(const uint8_t* a, size_t alen, size_t& i, const uint8_t* b, size_t blen, size_t& j) {
    while (i < alen && a[i] == '0' && i + 1 < alen && IsDigit(a[i + 1])) ++i;
    while (j < blen && b[j] == '0' && j + 1 < blen && IsDigit(b[j + 1])) ++j;
    size_t ia = i, jb = j;
    while (ia < alen && IsDigit(a[ia])) ++ia;
    while (jb < blen && IsDigit(b[jb])) ++jb;
    size_t na = ia - i, nb = jb - j;
    int result = 0;
    if (na != nb) {
        result = na < nb ? -1 : 1;
    } else {
        for (size_t k = 0; k < na; ++k) {
            if (a[i + k] != b[j + k]) {
                result = a[i + k] < b[j + k] ? -1 : 1;
                break;
            }
        }
    }
    i = ia;
    j = jb;
    return result;
}

}  // namespace

int CompareMacRoman(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen, uint32_t options) {
    const uint16_t* key = (options & kCompareCaseInsensitive) ? kTables.folded : kTables.unicode;
    const bool numeric = options & kCompareNumerically;
    size_t i = 0, j = 0;
    while (i < alen && j < blen) {
        uint8_t ca = a[i], cb = b[j];
        if (ca == cb && !(numeric && IsDigit(ca))) {
            ++i;
            ++j;
            continue;
        }
        if (numeric && IsDigit(ca) && IsDigit(cb)) {
            int r = CompareDigitRuns(a, alen, i, b, blen, j);
            if (r) return r;
            continue;
        }
        uint16_t ka = key[ca], kb = key[cb];
        if (ka != kb) return ka < kb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < alen) return 1;
    if (j < blen) return -1;
    return 0;
}

void AppendMacRomanNumericSortKey(const uint8_t* chars, size_t len, std::u16string& out) {
    // A digit run becomes '0', its length without leading zeros, then its
    // digits: no other character folds into the digits' range, so the marker
    // orders a run against any other character as its first digit would.
    for (size_t i = 0; i < len;) {
        if (!IsDigit(chars[i])) {
            out.push_back(char16_t(kTables.folded[chars[i]]));
            ++i;
            continue;
        }
        while (chars[i] == '0' && i + 1 < len && IsDigit(chars[i + 1])) ++i;
        size_t end = i;
        while (end < len && IsDigit(chars[end])) ++end;
        out.push_back(u'0');
        out.push_back(char16_t(end - i));
        for (; i < end; ++i) out.push_back(char16_t(chars[i]));
    }
}

uint8_t MacRomanToUpper(uint8_t c) { return kTables.upper[c]; }

void MacRomanToHFSUniStr(const uint8_t* chars, size_t len, HFSUniStr255& out) {
    if (len > 255) len = 255;
    out.length = uint16_t(len);
    for (size_t i = 0; i < len; ++i) out.unicode[i] = kTables.unicode[chars[i]];
}

void HFSUniStrToPStr(const HFSUniStr255& in, Str255 out) {
    // Through UTF-8, so that decomposed names are composed before the lookup;
    // unpaired surrogates become U+FFFD and so '?'.
    std::string utf8;
    const size_t units = in.length > 255 ? 255 : in.length;
    for (size_t i = 0; i < units; ++i) {
        uint32_t cp = in.unicode[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && in.unicode[i + 1] >= 0xDC00 &&
            in.unicode[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in.unicode[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUTF8(utf8, cp);
    }
    UTF8ToPStr(utf8, out, sizeof(Str255));
}

}  // namespace tb
