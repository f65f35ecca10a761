/*
 * Checks lookups against tables of literals: an archive kind number gives a four-character file
 * type and creator, and a packed version word gives its display text. A loop feeds each row to the
 * code and prints the input on a failure, so the wrong row can be found.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sources/Palvek/utilities.h"

TEST(ArchiveCodes, TypesAndCreatorsOfEveryArchiveKind) {
    struct Case {
        int16_t archiveType;
        const char* type;
        const char* creator;
    };
    const Case cases[] = {{0, "    ", "    "}, {1, "SIT!", "SIT!"}, {2, "SITD", "SIT!"}, {3, "APPL", "aust"},
                          {4, "PACT", "CPCT"}, {5, "APPL", "EXTR"}, {6, "    ", "    "}, {7, "SITX", "SIT!"},
                          {8, "APPL", "aust"}, {9, "ZIP ", "ZIP "}, {10, "SIT5", "SIT!"}, {11, "APPL", "aust"},
                          {12, "    ", "    "}, {-1, "    ", "    "}};
    auto code = [](const char* s) {
        return tb::OSType(uint8_t(s[0])) << 24 | tb::OSType(uint8_t(s[1])) << 16 | tb::OSType(uint8_t(s[2])) << 8 |
               uint8_t(s[3]);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetArchiveType(c.archiveType), code(c.type)) << c.archiveType;
        EXPECT_EQ(GetArchiveCreator(c.archiveType), code(c.creator)) << c.archiveType;
    }
}

TEST(VersionText, StagesDigitsAndRevisions) {
    struct Case {
        uint32_t word;
        const char* text;
    };
    // The top byte is read as a number, so 0x0A gives 10, but the low byte by its hex digits, so
    // 0x15 gives 15. A release such as 0x01008012 shows no revision.
    const Case cases[] = {{0x02428001, "2.4.2"}, {0x01106003, "1.1b3"}, {0x01008012, "1.0"},
                          {0x0A002015, "10.0d15"}, {0x03004000, "3.0a0"}, {0x01000001, "1.01"}};
    for (const Case& c : cases) {
        tb::Str255 text;
        UVersionNumberToString(text, c.word);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text) << std::hex << c.word;
    }
}
