// Tests of the Mac Roman table, the UTF-8 and file-name conversions and the
// list comparison.
#include "Toolbox/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A Pascal string keeps its length in byte 0, so the text is p[0] bytes from p + 1. Building with
// an explicit length keeps NUL and high bytes in the result.
std::string PStr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

int Compare(const std::string& a, const std::string& b, uint32_t options) {
    return tb::CompareMacRoman(reinterpret_cast<const uint8_t*>(a.data()), a.size(),
                               reinterpret_cast<const uint8_t*>(b.data()), b.size(), options);
}

}  // namespace

// Because each byte must come back as itself, no two of the 256 bytes can share a code point: the
// second of such a pair would return as the first.
TEST(TextTable, EveryByteRoundTripsThroughUnicode) {
    for (int c = 0; c < 256; ++c) {
        uint32_t cp = tb::MacRomanToUnicode(uint8_t(c));
        uint8_t back = 0;
        ASSERT_TRUE(tb::UnicodeToMacRoman(cp, back)) << "byte " << c;
        EXPECT_EQ(back, c) << "byte " << c;
        if (c >= 0x80) {
            // The upper half must stay clear of the C1 controls U+0080 to U+009F. The lowest value
            // allowed, U+00A0, is the no-break space at byte 0xCA.
            EXPECT_GE(cp, 0xA0u) << "byte " << c << " left unmapped";
        }
    }
}

TEST(TextTable, KnownCharacters) {
    struct Case { uint8_t byte; uint32_t cp; };
    // 0xDB is expected as the euro sign U+20AC, not the currency sign U+00A4, which is why U+00A4
    // is among the refused code points below. 0xF0 lies in the private use area.
    const Case cases[] = {{0x41, 0x41},   {0x80, 0xC4},   {0x8E, 0xE9},   {0xA5, 0x2022}, {0xCA, 0xA0},
                          {0xDB, 0x20AC}, {0xF0, 0xF8FF}, {0xBD, 0x3A9},  {0xC9, 0x2026}, {0xD2, 0x201C},
                          {0xDE, 0xFB01}, {0xF5, 0x131},  {0xFF, 0x2C7},  {0xA7, 0xDF},   {0xD9, 0x178}};
    for (const auto& c : cases) EXPECT_EQ(tb::MacRomanToUnicode(c.byte), c.cp) << int(c.byte);
}

TEST(TextTable, CodePointsOutsideMacRomanAreRefused) {
    // 0x80 and 0x9F are the two ends of the C1 controls, 0x1F600 needs more than 16 bits, and
    // 0x110000 is one past the last Unicode code point.
    for (uint32_t cp : {0x80u, 0x9Fu, 0xA4u, 0x4E2Du, 0x1F600u, 0x110000u}) {
        uint8_t out = 0;
        EXPECT_FALSE(tb::UnicodeToMacRoman(cp, out)) << std::hex << cp;
    }
}

TEST(TextUTF8, MacRomanToUTF8AndBack) {
    const uint8_t chars[] = {'c', 0x8E, 0xA5, 0xDB, 0xF0};
    std::string utf8 = tb::MacRomanToUTF8(chars, sizeof chars);
    // Five Mac Roman bytes grow to twelve: one for the letter c, two for U+00E9 and three each for
    // U+2022, U+20AC and U+F8FF.
    EXPECT_EQ(utf8, "c\xC3\xA9\xE2\x80\xA2\xE2\x82\xAC\xEF\xA3\xBF");
    tb::Str255 p;
    tb::UTF8ToPStr(utf8, p, sizeof p);
    ASSERT_EQ(p[0], sizeof chars);
    EXPECT_EQ(std::memcmp(p + 1, chars, sizeof chars), 0);
}

TEST(TextUTF8, ConversionsToMacRoman) {
    struct Case { const char* name; std::string in; std::string out; };
    // A hex escape takes in every hex digit that follows, so the literal is split before "b";
    // otherwise \xADb would be read as one escape. The overlong pair C0 AF must not decode to a
    // slash: each byte is taken as Latin-1, giving 0xCB and 0xF8.
    const Case cases[] = {
        {"CJK becomes ?", "a\xE4\xB8\xAD" "b", "a?b"},
        {"emoji becomes one ?", "\xF0\x9F\x98\x80", "?"},
        {"NFD composed", "e\xCC\x81t\xC3\xA9", "\x8Et\x8E"},
        {"invalid byte as Latin-1", "caf\xE9", "caf\x8E"},
        {"truncated sequence as Latin-1", "\xC3", "\xCC"},
        {"overlong slash as Latin-1", "\xC0\xAF", "\xCB\xF8"},
        {"colon kept", "a:b/c", "a:b/c"},
    };
    for (const auto& c : cases) {
        tb::Str255 p;
        tb::UTF8ToPStr(c.in, p, sizeof p);
        EXPECT_EQ(PStr(p), c.out) << c.name;
    }
}

TEST(TextUTF8, CapacityCutsAtCharacters) {
    // The capacity passed is the whole buffer with its length byte, so the 32 bytes of a Str31
    // leave room for 31 characters out of 40.
    tb::Str31 p;
    tb::UTF8ToPStr(std::string(40, 'x'), p, sizeof p);
    EXPECT_EQ(p[0], 31);
    std::string accents;
    // The limit applies to converted characters: 300 accents are 600 bytes of UTF-8 but 300 of Mac
    // Roman, cut to 255. Counting the UTF-8 bytes instead would keep only 127.
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    tb::Str255 q;
    tb::UTF8ToPStr(accents, q, sizeof q);
    EXPECT_EQ(PStr(q), std::string(255, '\x8E'));
}

TEST(TextUTF8, ExactConversionRefusesLoss) {
    tb::Str255 p;
    EXPECT_TRUE(tb::UTF8ToMacRomanExact("Caf\xC3\xA9", p, sizeof p));
    EXPECT_EQ(PStr(p), "Caf\x8E");
    // A letter with a combining accent is composed before it is judged, so e and U+0301 count as
    // an exact match for 0x8E.
    EXPECT_TRUE(tb::UTF8ToMacRomanExact("e\xCC\x81", p, sizeof p));
    EXPECT_EQ(PStr(p), "\x8E");
    EXPECT_FALSE(tb::UTF8ToMacRomanExact("a\xE4\xB8\xAD", p, sizeof p));
    // A refusal empties the string, so the result of the previous call cannot be mistaken for this
    // one's.
    EXPECT_EQ(p[0], 0);
    // UTF8ToPStr reads this stray byte as Latin-1; the exact conversion refuses it instead.
    EXPECT_FALSE(tb::UTF8ToMacRomanExact("caf\xE9", p, sizeof p));
    // With a capacity of 255, one byte goes to the length and 254 to text. One character more is
    // refused, not cut.
    EXPECT_TRUE(tb::UTF8ToMacRomanExact(std::string(254, 'a'), p, 255));
    EXPECT_FALSE(tb::UTF8ToMacRomanExact(std::string(255, 'a'), p, 255));
    EXPECT_EQ(p[0], 0);
}

TEST(TextFileName, BytesToCatalogNames) {
    struct Case { const char* name; std::string bytes; std::string out; };
    // File names swap colon and slash, as the catalog uses the colon where a path uses the slash.
    // UTF8ToPStr above leaves both as they are, so the two conversions are not interchangeable.
    const Case cases[] = {
        {"plain", "Read Me.txt", "Read Me.txt"},
        {"colon and slash swap", "a:b/c", "a/b:c"},
        {"NFD composed", "Re\xCC\x81sume\xCC\x81", "R\x8Esum\x8E"},
        {"invalid bytes as Latin-1", "\xC4pfel", "\x80pfel"},
        {"missing characters become ?", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        tb::Str255 p;
        tb::FileNameToPStr(c.bytes.data(), c.bytes.size(), p);
        EXPECT_EQ(PStr(p), c.out) << c.name;
    }
    // The length byte can count no further than 255, so a longer name is cut.
    std::string longName(300, 'n');
    tb::Str255 p;
    tb::FileNameToPStr(longName.data(), longName.size(), p);
    EXPECT_EQ(p[0], 255);
}

TEST(TextFileName, CatalogNamesToBytesSwapBack) {
    const unsigned char name[] = {6, 'a', '/', 'b', ':', 0x8E, 0xF0};
    EXPECT_EQ(tb::PStrToFileName(name), "a:b/\xC3\xA9\xEF\xA3\xBF");
    // A file name cannot hold a NUL, which would end the path early, so it becomes a question
    // mark.
    const unsigned char withNul[] = {3, 'a', 0, 'b'};
    EXPECT_EQ(tb::PStrToFileName(withNul), "a?b");
    // The loop starts at 1 because NUL does not come back as itself. Colon and slash do, since
    // they are swapped once in each direction.
    for (int c = 1; c < 256; ++c) {
        const unsigned char one[] = {1, uint8_t(c)};
        std::string bytes = tb::PStrToFileName(one);
        tb::Str255 back;
        tb::FileNameToPStr(bytes.data(), bytes.size(), back);
        ASSERT_EQ(back[0], 1) << c;
        EXPECT_EQ(back[1], c) << c;
    }
}

TEST(TextFileName, NamesMacRomanCannotHoldAreKeptWholeAsUTF8) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t maxChars;
        std::string mac;
        std::string unicode;   // empty: the Mac Roman form holds the whole name
        std::string fileName;  // the bytes the UTF-8 form gives back
    };
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";  // 写真
    // The limit counts characters, not bytes: with 3, the two Japanese characters and the x stay
    // in both forms, although the UTF-8 form then takes seven bytes. In the Greek case omicron and
    // its accent are composed first, so four code points give three question marks, and the file
    // name comes back composed, not as the original bytes.
    const Case cases[] = {
        {"ASCII", "Read Me.txt", 255, "Read Me.txt", "", ""},
        {"accents Mac Roman has", "caf\xC3\xA9", 255, "caf\x8E", "", ""},
        {"Japanese", photo, 255, "??", photo, photo},
        {"Greek, decomposed, composed first", "\xCE\x98\xCE\xB5\xCE\xBF\xCC\x81", 255, "???",
         "\xCE\x98\xCE\xB5\xCF\x8C", "\xCE\x98\xCE\xB5\xCF\x8C"},
        {"separators swapped in both forms", "a:\xEB\xB3\xB4/b", 255, "a/?:b", "a/\xEB\xB3\xB4:b",
         "a:\xEB\xB3\xB4/b"},
        {"cut to the same characters", photo + "xyz", 3, "??x", photo + "x", photo + "x"},
        {"the loss lies beyond the cut", "ab" + photo, 2, "ab", "", ""},
        {"a question mark of its own is no loss", "why?", 255, "why?", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::Str255 p;
        // Starting with old text shows that the call clears the string when the Mac Roman form is
        // enough.
        std::string unicode = "stale";
        // The result is true just when the name needs its UTF-8 form. A question mark in the Mac
        // Roman form does not prove a loss, so callers have to go by this result.
        EXPECT_EQ(tb::FileNameToCatalogNames(c.bytes.data(), c.bytes.size(), c.maxChars, p, unicode),
                  !c.unicode.empty());
        EXPECT_EQ(PStr(p), c.mac);
        EXPECT_EQ(unicode, c.unicode);
        if (!c.unicode.empty()) {
            EXPECT_EQ(tb::UnicodeNameToFileName(unicode), c.fileName);
        }
    }
    // Text that is not a file name keeps its separators.
    tb::Str255 p;
    std::string unicode;
    EXPECT_TRUE(tb::UTF8ToCatalogNames(photo + ":1", p, unicode));
    EXPECT_EQ(PStr(p), "??:1");
    EXPECT_EQ(unicode, photo + ":1");
    // The length is given because a plain literal would end at the NUL.
    EXPECT_EQ(tb::UnicodeNameToFileName(std::string("a\0b", 3)), "a?b");
    EXPECT_TRUE(tb::IsUTF8(photo.data(), photo.size()));
    // Five bytes stop inside the second character, which needs three, so the text is no longer
    // valid UTF-8.
    EXPECT_FALSE(tb::IsUTF8(photo.data(), 5));
}

TEST(TextCompare, OrderingTable) {
    using tb::kCompareCaseInsensitive;
    // The numeric cases also ignore case, as "X10" against "x9" shows.
    const uint32_t ci = kCompareCaseInsensitive, num = tb::kCompareCaseInsensitive | tb::kCompareNumerically;
    struct Case { std::string a, b; uint32_t options; int expected; };
    // Runs of digits compare by value: in "x19" and "x109" 19 comes before 109, and leading zeros
    // add nothing. The long runs exceed a 64-bit integer, so they cannot be compared by converting
    // them. "_a" sorts before "a" because 0x5F is below 0x61; folded to upper case, 0x41 would
    // come first.
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 0, 1},
        {"abc", "ABC", ci, 0},
        {"abc", "abd", ci, -1},
        {"ab", "abc", ci, -1},
        {"", "", ci, 0},
        {"", "a", ci, -1},
        {"\x8E" "cole", "\x83" "COLE", ci, 0},    // école / ÉCOLE
        {"\x8A", "\x80", ci, 0},                  // ä / Ä
        {"\xCF", "\xCE", ci, 0},                  // œ / Œ
        {"\xD8", "\xD9", ci, 0},                  // ÿ / Ÿ
        {"\x8E", "\x83", 0, 1},                   // é after É by code point
        {"e", "\x8E", ci, -1},                    // accents are not ignored
        {"z", "\x8E", ci, -1},                    // é (U+E9) after z
        {"_a", "a", ci, -1},                      // folding goes to lower case
        {"x9", "x10", num, -1},
        {"x9", "x10", ci, 1},
        {"a2", "a10b", num, -1},
        {"file007", "file7", num, 0},
        {"v1.10", "v1.9", num, 1},
        {"x19", "x109", num, -1},
        {"10", "9a", num, 1},
        {"00", "0", num, 0},
        {"a 99999999999999999999999", "a 100000000000000000000000", num, -1},
        {"X10", "x9", num, 1},
        {"a", "1", num, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Compare(c.a, c.b, c.options), c.expected) << c.a << " vs " << c.b << " opt " << c.options;
        // Swapping the operands must turn the sign round, or a sort using this comparison would
        // have no consistent order.
        EXPECT_EQ(Compare(c.b, c.a, c.options), -c.expected) << c.b << " vs " << c.a << " opt " << c.options;
    }
}

TEST(TextCompare, UpperCaseIncludesAccentedLetters) {
    struct Case { uint8_t in, out; };
    // The last two stay unchanged. Were dotless i (0xF5) raised to I, that would fold back to a
    // dotted i and the loop below would find the two unequal.
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {0x8E, 0x83}, {0x8A, 0x80},
                          {0xBE, 0xAE}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0x9C, 0xF2}, {0xA7, 0xA7}, {0xF5, 0xF5}};
    for (const auto& c : cases) EXPECT_EQ(tb::MacRomanToUpper(c.in), c.out) << int(c.in);
    // Every upper-case form compares equal to its letter without case.
    for (int c = 0; c < 256; ++c) {
        uint8_t a = uint8_t(c), b = tb::MacRomanToUpper(a);
        EXPECT_EQ(tb::CompareMacRoman(&a, 1, &b, 1, tb::kCompareCaseInsensitive), 0) << c;
    }
}
