// Shared text utilities: localized strings by key and numbered key, the
// length-prefixed string helpers, the list comparisons, alert parameter
// text, numbers as text and dates. Calls only the Toolbox.
#include "Sources/Palvek/utilities.h"

#include <cstring>
#include <string>

#include "Toolbox/Bundle.h"
#include "Toolbox/Text.h"

namespace {

constexpr size_t kMaxPStr = 255;

// The key of entry n of a family: the first integer conversion of the pattern
// ("%ld", "%d", "%i") replaced by n; "%%" stands for one percent sign.
std::string FormatKey(const char* keyFormat, int32_t n) {
    std::string key;
    bool done = false;
    for (const char* p = keyFormat; *p; ++p) {
        if (*p != '%') {
            key += *p;
            continue;
        }
        if (p[1] == '%') {
            key += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        while (*q == 'l') ++q;
        if (!done && (*q == 'd' || *q == 'i')) {
            key += std::to_string(n);
            done = true;
            p = q;
        } else {
            key += *p;
        }
    }
    return key;
}

void AppendPStr(unsigned char* out, ConstStr255 s) {
    if (!s) return;
    size_t room = kMaxPStr - out[0];
    size_t n = s[0] < room ? s[0] : room;
    std::memmove(out + 1 + out[0], s + 1, n);
    out[0] = uint8_t(out[0] + n);
}

void AppendChar(unsigned char* out, unsigned char c) {
    if (out[0] < kMaxPStr) out[++out[0]] = c;
}

}  // namespace

std::optional<std::string> UCopyLocalizedCFString(const char* key) {
    std::string text;
    if (!tb::CopyLocalizedString(key, text)) return std::nullopt;
    return text;
}

std::optional<std::string> UCopyLocalizedCFStringForIndex(const char* keyFormat, int32_t n) {
    return UCopyLocalizedCFString(FormatKey(keyFormat, n).c_str());
}

void UGetLocalizedPString(const char* key, tb::Str255 out) {
    out[0] = 0;
    std::string text;
    if (!tb::CopyLocalizedString(key, text)) return;
    // Texts longer than 254 characters or with characters Mac Roman lacks
    // give the empty string rather than a damaged one.
    tb::UTF8ToMacRomanExact(text, out, kMaxPStr);
}

void UGetLocalizedPStringForIndex(const char* keyFormat, int32_t n, tb::Str255 out) {
    UGetLocalizedPString(FormatKey(keyFormat, n).c_str(), out);
}

int16_t UFindInStringList(const char* keyFormat, ConstStr255 s) {
    for (int32_t n = 1; n <= INT16_MAX; ++n) {
        tb::Str255 text;
        UGetLocalizedPStringForIndex(keyFormat, n, text);
        if (tb::PStrEqual(text, s)) return int16_t(n);
        if (text[0] == 0) return 0;
    }
    return 0;
}

char* UP2CStr(unsigned char* s) {
    size_t len = s[0];
    std::memmove(s, s + 1, len);
    s[len] = 0;
    return reinterpret_cast<char*>(s);
}

unsigned char* UC2PStr(char* s) {
    size_t len = std::strlen(s);
    if (len > kMaxPStr) len = kMaxPStr;
    std::memmove(s + 1, s, len);
    s[0] = char(len);
    return reinterpret_cast<unsigned char*>(s);
}

void UConvertPStrToHFSUniStr(ConstStr255 s, tb::HFSUniStr255* out) { tb::MacRomanToHFSUniStr(s + 1, s[0], *out); }

void UConvertHFSUniStrToPStr(const tb::HFSUniStr255* u, tb::Str255 out) { tb::HFSUniStrToPStr(*u, out); }

void CatenatePStrings(tb::Str255 dst, ConstStr255 src) {
    if (src == dst) {
        tb::Str255 copy;
        tb::PStrCopy(copy, src, sizeof copy);
        AppendPStr(dst, copy);
        return;
    }
    AppendPStr(dst, src);
}

void StrToUpperCase(tb::Str255 s) {
    for (size_t i = 1; i <= s[0]; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = uint8_t(s[i] - 32);
}

bool IsStrOnlySpaces(ConstStr255 s) {
    for (size_t i = 1; i <= s[0]; ++i) {
        unsigned char c = s[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != 0xCA) return false;
    }
    return true;
}

void UReplaceParamText(ConstStr255 tmpl, ConstStr255 p0, ConstStr255 p1, ConstStr255 p2, ConstStr255 p3,
                       tb::Str255 out) {
    ConstStr255 params[4] = {p0, p1, p2, p3};
    tb::Str255 result;  // built apart, so that out may be the template or a parameter
    result[0] = 0;
    size_t len = tmpl[0];
    for (size_t i = 1; i <= len; ++i) {
        unsigned char c = tmpl[i];
        unsigned char next = i < len ? tmpl[i + 1] : 0;
        if (c == '\\' && (next == 'r' || next == 'n')) {
            AppendChar(result, 13);
            ++i;
        } else if (c == '^' && next >= '0' && next <= '3') {
            AppendPStr(result, params[next - '0']);
            ++i;
        } else {
            AppendChar(result, c);
        }
    }
    tb::PStrCopy(out, result, sizeof result);
}

int16_t UCompareStringBase(ConstStr255 a, ConstStr255 b, uint32_t options) {
    return int16_t(tb::CompareMacRoman(a + 1, a[0], b + 1, b[0], options));
}

bool UEqualString(ConstStr255 a, ConstStr255 b, bool caseSensitive) {
    return UCompareStringBase(a, b, caseSensitive ? 0u : uint32_t(tb::kCompareCaseInsensitive)) == 0;
}

int16_t UCompareString(ConstStr255 a, ConstStr255 b) {
    return UCompareStringBase(a, b, tb::kCompareCaseInsensitive);
}

int16_t UCompareStringNumerically(ConstStr255 a, ConstStr255 b) {
    return UCompareStringBase(a, b, tb::kCompareCaseInsensitive | tb::kCompareNumerically);
}

// Whether the last extLen bytes of name equal ext with a-z folded to A-Z;
// a name no longer than ext never ends in it.
static bool EndsWithFolded(const unsigned char* name, size_t nameLen, const unsigned char* ext, size_t extLen) {
    if (nameLen <= extLen) return false;
    for (size_t k = 1; k <= extLen; ++k) {
        unsigned char a = name[nameLen - k], b = ext[extLen - k];
        if (a >= 'a' && a <= 'z') a = uint8_t(a - 32);
        if (b >= 'a' && b <= 'z') b = uint8_t(b - 32);
        if (a != b) return false;
    }
    return true;
}

bool UStringExtensionCompare(ConstStr255 name, ConstStr255 ext) {
    return EndsWithFolded(name + 1, name[0], ext + 1, ext[0]);
}

bool UCFStringExtensionCompare(const std::string& name, const std::string& ext) {
    constexpr size_t kMaxBytes = 1023;
    if (name.size() > kMaxBytes || ext.size() > kMaxBytes) return false;
    return EndsWithFolded(reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                          reinterpret_cast<const unsigned char*>(ext.data()), ext.size());
}

bool CalculateStrDelta(ConstStr255 a, ConstStr255 b, ConstStr255 typed, bool* exact) {
    uint32_t scoreA = 0, scoreB = 0;
    bool isExact = true;
    // Each position has its own score bit, most significant first; past 32
    // characters the bits would wrap and let a late position outweigh the first.
    const int length = typed[0] < 32 ? typed[0] : 32;
    for (int i = 1; i <= length; ++i) {
        int t = typed[i];
        // A position past a name's end counts as character 0: the name's
        // buffer may be shorter than 256 bytes, and its bytes mean nothing.
        int ca = i <= a[0] ? a[i] : 0;
        int cb = i <= b[0] ? b[i] : 0;
        int da = ca > t ? ca - t : t - ca;
        int db = cb > t ? cb - t : t - cb;
        uint32_t bit = uint32_t(1) << (32 - i);
        if (da < db) scoreA |= bit;
        if (db < da) scoreB |= bit;
        if (cb != t) isExact = false;
    }
    if (exact) *exact = isExact;
    return scoreB > scoreA ? true : isExact;
}

