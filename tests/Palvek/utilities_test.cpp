// Tests of the shared text utilities: localized lookups, string helpers,
// comparisons, alert parameter text and the type-to-select tie-break.
#include "Sources/Palvek/utilities.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A length-prefixed string built from text, in a full 256-byte buffer.
struct P {
    tb::Str255 s;
    P(const std::string& text) { tb::PStrSet(s, text.data(), text.size(), sizeof s); }
    operator const unsigned char*() const { return s; }
    operator unsigned char*() { return s; }
};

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
    CatenatePStrings(a, a);
    EXPECT_EQ(Str(a), "abcdefabcdef");
    P full(std::string(250, 'x'));
    CatenatePStrings(full, P("0123456789"));
    EXPECT_EQ(Str(full), std::string(250, 'x') + "01234");

    P mixed("abz AZ\x8E" "1");
    StrToUpperCase(mixed);
    EXPECT_EQ(Str(mixed), "ABZ AZ\x8E" "1");  // only a-z change

    struct Case { std::string s; bool spaces; };
    const Case cases[] = {{"", true}, {" \t\r\xCA", true}, {"  a ", false}, {"\n", false}};
    for (const auto& c : cases) EXPECT_EQ(IsStrOnlySpaces(P(c.s)), c.spaces) << c.s;
}

TEST(UtilitiesStrings, ReplaceParamText) {
    struct Case { std::string tmpl; std::string out; };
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
    const Case cases[] = {
        {"Archive.SIT", ".sit", true}, {".sit", ".sit", false}, {"it", ".sit", false},
        {"a.sitx", ".sit", false},     {"name", "", true},      {"", "", false},
        {"Photo.Jpg", ".JPG", true},   {"x\x8E", "\x83", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UStringExtensionCompare(P(c.name), P(c.ext)), c.expected) << c.name;
}

TEST(UtilitiesCompare, StrDelta) {
    struct Case { std::string a, b, typed; bool result, exact; };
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
        bool exact = !c.exact;
        EXPECT_EQ(CalculateStrDelta(P(c.a), P(c.b), P(c.typed), &exact), c.result) << c.a << " " << c.b;
        EXPECT_EQ(exact, c.exact) << c.a << " " << c.b;
    }
    // Positions past 32 wrap around the score bits without overflow.
    std::string typed(40, 'M');
    std::string a(40, 'M'), b(40, 'M');
    b[35] = 'N';
    bool exact = true;
    EXPECT_FALSE(CalculateStrDelta(P(a), P(b), P(typed), &exact));
    EXPECT_FALSE(exact);
}

TEST(UtilitiesNumbers, NumToString) {
    struct Case { int64_t n; const char* text; };
    const Case cases[] = {{0, "0"}, {-108, "-108"}, {4294967295LL, "4294967295"},
                          {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : cases) {
        tb::Str255 out;
        UNumToString(c.n, out);
        EXPECT_EQ(Str(out), c.text);
    }
}

TEST(UtilitiesDates, DatesGoThroughTheClock) {
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    EXPECT_EQ(UUTCDateTimeToSecs({0, true}), 2082844800u + 3600u);
    EXPECT_EQ(UUTCDateTimeToSecs({0, false}), 0u);
    tb::SetClockForTests(123456789);
    EXPECT_EQ(UGetDateTime(), 123456789u);
    tb::SetClockForTests(0);
}
