// The font registry: fixed numbers, stable hashed numbers and the sorted
// list of installed families.
#include "Toolbox/Fonts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

}  // namespace

TEST(FontRegistry, FixedNumbersStandForTheirFamilies) {
    struct Case {
        const char* name;
        int16_t number;
    };
    const Case cases[] = {{"Sans", 1}, {"Geneva", 3}, {"Monaco", 4}, {"Times", 20}, {"Helvetica", 21}, {"Courier", 22}};
    for (const Case& c : cases) {
        EXPECT_EQ(tb::FontNumberForFontName(c.name), c.number) << c.name;
        EXPECT_EQ(tb::FontNameForFontNumber(c.number), c.name) << c.name;
    }
    EXPECT_EQ(tb::FontNameForFontNumber(0), "Sans");
    // A number that names no family draws in the application font.
    EXPECT_EQ(tb::FontNameForFontNumber(2), "Sans");
    EXPECT_EQ(tb::FontNameForFontNumber(-5), "Sans");
    EXPECT_EQ(tb::FontNumberForFontName(""), 1);
}

TEST(FontRegistry, InstalledFamiliesAreSortedAndEachHasItsOwnNumber) {
    const std::vector<std::string> families = tb::ListFontFamilies();
    ASSERT_FALSE(families.empty());
    std::set<int16_t> numbers;
    for (size_t i = 0; i < families.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(Lower(families[i - 1]), Lower(families[i])) << families[i];
        }
        const int16_t n = tb::FontNumberForFontName(families[i]);
        EXPECT_EQ(tb::FontNameForFontNumber(n), families[i]);
        if (n >= tb::kFirstHashedFontNumber) {
            EXPECT_TRUE(numbers.insert(n).second) << families[i];
        }
    }
}

// The numbers are kept in the preferences file: a name must hash alike on
// every machine and in every run.
TEST(FontRegistry, HashedNumbersAreStableAndCollisionsTakeTheNextOne) {
    EXPECT_EQ(tb::HashedFontNumber("DejaVu Sans"), 2497);
    EXPECT_EQ(tb::HashedFontNumber("Nimbus Sans"), 30890);
    // Two names of no installed family that hash alike.
    ASSERT_EQ(tb::HashedFontNumber("Test Face 369"), 8898);
    ASSERT_EQ(tb::HashedFontNumber("Test Face 444"), 8898);
    const int16_t first = tb::FontNumberForFontName("Test Face 369");
    const int16_t second = tb::FontNumberForFontName("Test Face 444");
    EXPECT_NE(first, second);
    EXPECT_GE(second, tb::kFirstHashedFontNumber);
    EXPECT_EQ(tb::FontNameForFontNumber(first), "Test Face 369");
    EXPECT_EQ(tb::FontNameForFontNumber(second), "Test Face 444");
    EXPECT_EQ(tb::FontNumberForFontName("Test Face 444"), second);
}
