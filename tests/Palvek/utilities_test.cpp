// Tests of the shared text utilities: localized lookups, string helpers,
// comparisons, alert parameter text and the type-to-select tie-break.
#include "Sources/Palvek/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

namespace {

// A length-prefixed string built from text, in a full 256-byte buffer.
struct P {
    tb::Str255 s;
    // Not explicit, and with the conversions below a P stands wherever a length-prefixed string is
    // expected. The pointer is good while the P lives; a temporary argument lasts until the whole
    // expression ends.
    P(const std::string& text) { tb::PStrSet(s, text.data(), text.size(), sizeof s); }
    operator const unsigned char*() const { return s; }
    operator unsigned char*() { return s; }
};

// Takes exactly as many bytes as the length byte says and leaves them in Mac Roman, so expected
// values are written as raw bytes.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

TEST(UtilitiesLocalized, KeysToPStrings) {
    tb::Str255 out;
    UGetLocalizedPString("comment ext data name", out);
    EXPECT_EQ(Str(out), "Comment");
    UGetLocalizedPString("character string ellipsis", out);
    EXPECT_EQ(Str(out), "\xC9");  // the ellipsis in Mac Roman
    UGetLocalizedPString("not a key of any table", out);
    EXPECT_EQ(out[0], 0);
    UGetLocalizedPStringForIndex("alert hot keys %ld", 60, out);
    EXPECT_EQ(Str(out), "R.S");
    UGetLocalizedPStringForIndex("alert hot keys %d", 60, out);
    EXPECT_EQ(Str(out), "R.S");
    UGetLocalizedPStringForIndex("alert hot keys %ld", 9999, out);
    EXPECT_EQ(out[0], 0);
}

TEST(UtilitiesLocalized, FindInStringList) {
    tb::Str255 third;
    UGetLocalizedPStringForIndex("alert button %ld text 60", 3, third);
    // An empty third entry would match as a missing one, and the searches below would prove
    // nothing.
    ASSERT_GT(third[0], 0);
    EXPECT_EQ(UFindInStringList("alert button %ld text 60", third), 3);
    EXPECT_EQ(UFindInStringList("alert button %ld text 60", P("no such button")), 0);
    // Case counts.
    P lower(Str(third));
    for (size_t i = 1; i <= lower.s[0]; ++i) lower.s[i] = uint8_t(std::tolower(lower.s[i]));
    EXPECT_EQ(UFindInStringList("alert button %ld text 60", lower), 0);
    // The empty text matches the first missing entry.
    EXPECT_EQ(UFindInStringList("alert button %ld text 60", P("")), 4);
}

TEST(UtilitiesStrings, ZeroTerminatedConversionsInPlace) {
    P s("hello");
    char* c = UP2CStr(s);
    EXPECT_STREQ(c, "hello");
    unsigned char* back = UC2PStr(c);
    EXPECT_EQ(Str(back), "hello");
    char big[300];
    std::memset(big, 'z', 299);
    big[299] = 0;
    EXPECT_EQ(UC2PStr(big)[0], 255);
}

TEST(UtilitiesStrings, CatenateUpperCaseAndSpaces) {
    P a("abc");
    CatenatePStrings(a, P("def"));
    EXPECT_EQ(Str(a), "abcdef");
    // Source and destination are one buffer here, so the length has to be taken before it grows: 6
    // + 6 gives 12 characters.
    CatenatePStrings(a, a);
    EXPECT_EQ(Str(a), "abcdefabcdef");
    P full(std::string(250, 'x'));
    CatenatePStrings(full, P("0123456789"));
    EXPECT_EQ(Str(full), std::string(250, 'x') + "01234");

    // The literal is split because a hex escape takes in every hex digit after it, and \x8E1 would
    // be one escape.
    P mixed("abz AZ\x8E" "1");
    StrToUpperCase(mixed);
    EXPECT_EQ(Str(mixed), "ABZ AZ\x8E" "1");  // only a-z change

    struct Case { std::string s; bool spaces; };
    // 0xCA is the Mac Roman non-breaking space and counts as a space; a line feed does not. The
    // empty string passes too.
    const Case cases[] = {{"", true}, {" \t\r\xCA", true}, {"  a ", false}, {"\n", false}};
    for (const auto& c : cases) EXPECT_EQ(IsStrOnlySpaces(P(c.s)), c.spaces) << c.s;
}

TEST(UtilitiesStrings, ReplaceParamText) {
    struct Case { std::string tmpl; std::string out; };
    // In the templates a line break is written as two characters, a backslash and r or n, and both
    // come out as a carriage return. Parameters run from ^0 to ^3, so ^4 and ^9 stay as written,
    // as does a caret or backslash that starts nothing known.
    const Case cases[] = {
        {"Error ^0 on ^1", "Error -43 on Disk"},
        {"^0\\r^1\\nend", "-43\rDisk\rend"},
        {"lone \\ and ^", "lone \\ and ^"},
        {"ends in caret^", "ends in caret^"},
        {"^2^3[^4]^9", "[^4]^9"},   // absent parameters give nothing
        {"\\x", "\\x"},
    };
    for (const auto& c : cases) {
        tb::Str255 out;
        UReplaceParamText(P(c.tmpl), P("-43"), P("Disk"), nullptr, nullptr, out);
        EXPECT_EQ(Str(out), c.out) << c.tmpl;
    }
    tb::Str255 out;
    P big(std::string(200, 'p'));
    UReplaceParamText(P("^0^0"), big, nullptr, nullptr, nullptr, out);
    EXPECT_EQ(out[0], 255);
    // The output may be the template itself.
    P same("x^0y");
    UReplaceParamText(same, P("--"), nullptr, nullptr, nullptr, same);
    EXPECT_EQ(Str(same), "x--y");
}

TEST(UtilitiesCompare, Comparisons) {
    EXPECT_EQ(UCompareString(P("abc"), P("ABC")), 0);
    EXPECT_EQ(UCompareString(P("abc"), P("abd")), -1);
    // Character by character '1' sorts before '9', so x10 comes first; the numeric comparison
    // reads 10 and 9 and turns the order round.
    EXPECT_EQ(UCompareString(P("x10"), P("x9")), -1);
    EXPECT_EQ(UCompareStringNumerically(P("x10"), P("x9")), 1);
    EXPECT_EQ(UCompareStringNumerically(P("Disk 2"), P("disk 10")), -1);
    EXPECT_EQ(UCompareStringBase(P("abc"), P("ABC"), 0), 1);
    EXPECT_TRUE(UEqualString(P("\x8E" "t\x8E"), P("\x83T\x83"), false));  // été / ÉTÉ
    EXPECT_FALSE(UEqualString(P("\x8E" "t\x8E"), P("\x83T\x83"), true));
    EXPECT_TRUE(UEqualString(P("same"), P("same"), true));
    EXPECT_FALSE(UEqualString(P("same"), P("same "), false));
}

TEST(UtilitiesCompare, ExtensionCompare) {
    struct Case { std::string name, ext; bool expected; };
    // The name must be longer than the extension, so ".sit" alone does not match, nor do two empty
    // strings, while an empty extension fits a non-empty name. Case folds for a-z alone, which
    // keeps the accented letters of the last row apart.
    const Case cases[] = {
        {"Archive.SIT", ".sit", true}, {".sit", ".sit", false}, {"it", ".sit", false},
        {"a.sitx", ".sit", false},     {"name", "", true},      {"", "", false},
        {"Photo.Jpg", ".JPG", true},   {"x\x8E", "\x83", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UStringExtensionCompare(P(c.name), P(c.ext)), c.expected) << c.name;
}

TEST(UtilitiesCompare, StrDelta) {
    struct Case { std::string a, b, typed; bool result, exact; };
    // The result is true when b is nearer to the typed text than a. The first position where the
    // distances differ decides: for "B" and "C" with "A" typed they are 1 and 2, so a wins. exact
    // speaks of b alone, which is why "MO" against "MQ" leaves it false.
    const Case cases[] = {
        {"MA", "MP", "MO", true, false},     // |P-O| = 1 < |A-O| = 14 at position 2
        {"MP", "MA", "MO", false, false},
        {"MOON", "MOP", "MO", true, true},   // a tie: b matches exactly
        {"MO", "MQ", "MO", false, false},
        {"B", "C", "A", false, false},
        {"", "AB", "AB", true, true},        // past a's end counts as character 0
        {"AB", "", "AB", false, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves exact unset fails.
        bool exact = !c.exact;
        EXPECT_EQ(CalculateStrDelta(P(c.a), P(c.b), P(c.typed), &exact), c.result) << c.a << " " << c.b;
        EXPECT_EQ(exact, c.exact) << c.a << " " << c.b;
    }
    // Only the first 32 typed characters count: a difference further on
    // neither scores nor spoils the exact match.
    std::string typed(40, 'M');
    std::string a(40, 'M'), b(40, 'M');
    b[35] = 'N';
    bool exact = false;
    EXPECT_TRUE(CalculateStrDelta(P(a), P(b), P(typed), &exact));
    EXPECT_TRUE(exact);
    a[31] = 'L';  // position 32 still decides
    b[31] = 'N';
    a[35] = 'A';
    // At position 32 'N' and 'L' are both 1 away from 'M', a tie; the second name is no exact
    // match there, so it does not win.
    EXPECT_FALSE(CalculateStrDelta(P(b), P(a), P(typed), &exact));
    b[31] = 'M';
    EXPECT_TRUE(CalculateStrDelta(P(a), P(b), P(typed), &exact));
}

TEST(UtilitiesCompare, ExtensionCompareOnUTF8) {
    EXPECT_TRUE(UCFStringExtensionCompare("Archive.SIT", ".sit"));
    EXPECT_FALSE(UCFStringExtensionCompare(".sit", ".sit"));
    EXPECT_TRUE(UCFStringExtensionCompare("r\xC3\xA9sum\xC3\xA9.txt", ".TXT"));
    EXPECT_FALSE(UCFStringExtensionCompare("\xC3\xA9", "\xC3\x89"));  // only a-z fold
    // These 1,028 bytes are past the length the comparison accepts; the 1,019 + 4 = 1,023 bytes of
    // the next line still pass.
    EXPECT_FALSE(UCFStringExtensionCompare(std::string(1024, 'a') + ".sit", ".sit"));
    EXPECT_TRUE(UCFStringExtensionCompare(std::string(1019, 'a') + ".sit", ".sit"));
}

TEST(UtilitiesLocalized, CFStringLookups) {
    EXPECT_EQ(UCopyLocalizedCFString("comment ext data name").value_or("?"), "Comment");
    EXPECT_EQ(UCopyLocalizedCFString("character string ellipsis").value_or("?"), "\xE2\x80\xA6");
    EXPECT_FALSE(UCopyLocalizedCFString("not a key of any table").has_value());
    EXPECT_EQ(UCopyLocalizedCFStringForIndex("column header %d", 3).value_or("?"), "Kind");
    EXPECT_FALSE(UCopyLocalizedCFStringForIndex("column header %d", 99).has_value());
}

TEST(UtilitiesStrings, UnicodeNames) {
    tb::HFSUniStr255 u;
    UConvertPStrToHFSUniStr(P("Caf\x8E \xC9"), &u);  // Café …
    ASSERT_EQ(u.length, 6);
    EXPECT_EQ(u.unicode[3], 0x00E9);
    EXPECT_EQ(u.unicode[5], 0x2026);
    tb::Str255 back;
    UConvertHFSUniStrToPStr(&u, back);
    EXPECT_EQ(Str(back), "Caf\x8E \xC9");

    // Decomposed letters are composed; what Mac Roman lacks becomes '?'.
    tb::HFSUniStr255 d;
    // e and U+0301 join into one letter, U+4E2D gives '?', the surrogate pair D83D DE00 gives a
    // single '?', the lone DC00 another, and z stays: seven units, five characters.
    const uint16_t units[] = {'e', 0x0301, 0x4E2D, 0xD83D, 0xDE00, 0xDC00, 'z'};
    d.length = 7;
    std::copy(std::begin(units), std::end(units), d.unicode);
    UConvertHFSUniStrToPStr(&d, back);
    EXPECT_EQ(Str(back), "\x8E??" "?z");

    tb::HFSUniStr255 full;
    full.length = 255;
    for (auto& c : full.unicode) c = 'k';
    UConvertHFSUniStrToPStr(&full, back);
    EXPECT_EQ(back[0], 255);
}

