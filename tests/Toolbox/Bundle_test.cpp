// Tests of the localized strings table: lookups of the shipped keys, the
// language taken from the locale, English behind other languages, and the
// strings file format.
#include "Toolbox/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the locale variables for one test and restores them after.
class LocaleEnv {
public:
    // Remembers for each variable whether it was set at all, since an unset variable and an empty
    // one have to be restored differently.
    LocaleEnv() {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kNames[i]);
            had_[i] = v != nullptr;
            // A copy is kept, because later setenv calls may invalidate the pointer from getenv.
            if (v) saved_[i] = v;
        }
    }
    // Runs also when a failed assertion leaves the test early, so the tests that follow see the
    // locale they started with.
    ~LocaleEnv() {
        for (int i = 0; i < 3; ++i) {
            if (had_[i])
                setenv(kNames[i], saved_[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // A null argument removes the variable, while "" sets it to an empty value. The language cases
    // need both.
    void Set(const char* all, const char* messages, const char* lang) {
        const char* values[3] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // In order of precedence, the strongest first. Set and the saved values use the same indexes,
    // so the order must match Set's parameters.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool had_[3];
    std::string saved_[3];
};

}  // namespace

TEST(Bundle, ShippedKeysAreFound) {
    std::string text;
    ASSERT_TRUE(tb::CopyLocalizedString("comment ext data name", text));
    EXPECT_EQ(text, "Comment");
    ASSERT_TRUE(tb::CopyLocalizedString("character string ellipsis", text));
    // The ellipsis character U+2026 in UTF-8: the table gives out UTF-8, not Mac Roman.
    EXPECT_EQ(text, "\xE2\x80\xA6");
    ASSERT_TRUE(tb::CopyLocalizedString("alert button 3 text 60", text));
    EXPECT_FALSE(text.empty());
}

TEST(Bundle, MissingKeyYieldsNoText) {
    std::string text = "unchanged";
    EXPECT_FALSE(tb::CopyLocalizedString("no such key in any table", text));
    // A failed lookup leaves the caller's text alone, so a default put there beforehand survives.
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(tb::CopyLocalizedString("", text));
    EXPECT_FALSE(tb::CopyLocalizedString(nullptr, text));
}

TEST(Bundle, LanguageFromTheLocale) {
    LocaleEnv env;
    // The first variable that is set and not empty decides, and the rest are not asked: "C.UTF-8"
    // in LC_ALL gives English although LANG says French. Country, encoding and modifier are cut
    // off, so "it_IT@euro" becomes "it".
    struct Case { const char *all, *messages, *lang, *expected; };
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, "de_DE", "fr_FR.UTF-8", "de"},
        {"it_IT@euro", "de_DE", "fr_FR", "it"},
        {"", "", "pt_BR", "pt"},
        {"C.UTF-8", nullptr, "fr_FR", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        env.Set(c.all, c.messages, c.lang);
        // A null pointer must not be streamed as text, hence the replacement.
        EXPECT_EQ(tb::PreferredLanguage(), c.expected) << (c.lang ? c.lang : "(none)");
    }
}

TEST(Bundle, OtherLanguagesFallBackToEnglish) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the locale anew
    // The block runs in the child process, so its LC_ALL never reaches the other tests. The exit
    // code carries both answers back: 0 only if the English text was found while French was still
    // the preferred language.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "fr_FR.UTF-8", 1);
            std::string text;
            bool found = tb::CopyLocalizedString("version ext data name", text) && text == "Version";
            std::exit(found && tb::PreferredLanguage() == "fr" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Bundle, RegisteringTwiceIsHarmless) {
    tb::RegisterBundleResources();
    tb::RegisterBundleResources();
    std::string text;
    EXPECT_TRUE(tb::CopyLocalizedString("long name ext data name", text));
}

TEST(BundleMalformed, StringsFileFormat) {
    // Each line tries one rule of the format. The last has no line feed and ends in a lone
    // backslash, so the parser must stop at the given size and not look for the escaped character.
    const std::string file =
        "# a comment = not a key\n"
        "plain = Hello\n"
        "  spaced key   =   text with = sign  \r\n"
        "escapes = a\\nb\\tc\\\\d\\\"e\\qf\n"
        "quoted = \"  kept  \"\n"
        "empty =\n"
        "no equals sign here\n"
        " = no key\n"
        "plain = Again\n"
        "trailing backslash = x\\";
    tb::StringTable table;
    tb::ParseStringsText(file.data(), file.size(), table);
    struct Case { const char *key, *value; };
    // A later duplicate wins, so "plain" is "Again". Only the first equals sign divides key from
    // value. Spaces around both are dropped unless quotes hold them, and an unknown escape such as
    // \q keeps its backslash.
    const Case cases[] = {{"plain", "Again"},
                          {"spaced key", "text with = sign"},
                          {"escapes", "a\nb\tc\\d\"e\\qf"},
                          {"quoted", "  kept  "},
                          {"empty", ""},
                          {"trailing backslash", "x\\"}};
    for (const auto& c : cases) {
        auto it = table.find(c.key);
        ASSERT_NE(it, table.end()) << c.key;
        EXPECT_EQ(it->second, c.value) << c.key;
    }
    // The equal count shows that the comment, the line without an equals sign and the line without
    // a key left no entries behind.
    EXPECT_EQ(table.size(), std::size(cases));
}

TEST(Bundle, FileNamesAreTheSameInEveryLanguage) {
    // Both keys get a text in the made-up language, but only the first may be used. A file name
    // that changed with the language would no longer find the file written under another one.
    tb::AddStringsForTests("xx", "version ext data name = Version XX\nfile name str prefs name = prefs XX\n");
    tb::SetLanguageForTests("xx");
    std::string text, english;
    ASSERT_TRUE(tb::CopyLocalizedString("version ext data name", text));
    EXPECT_EQ(text, "Version XX");
    ASSERT_TRUE(tb::CopyLocalizedString("file name str prefs name", text));
    tb::SetLanguageForTests("en");
    ASSERT_TRUE(tb::CopyLocalizedString("file name str prefs name", english));
    EXPECT_EQ(text, english);
    // Guards against the added text having landed in the English table, where the comparison above
    // would still hold.
    EXPECT_NE(text, "prefs XX");
    tb::SetLanguageForTests("");
}
