// Tests of numbers, sizes, dates and versions as text, with the
// international settings injected and the clock zone pinned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Clock.h"

namespace {

std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Owns its Pascal string, so several can exist at once. A temporary passed as an argument lasts
// until the call returns, and a named one offers s to functions that edit the text in place.
struct P {
    tb::Str255 s;
    P(const std::string& text) { tb::PStrSet(s, text.data(), text.size(), sizeof s); }
    operator const unsigned char*() const { return s; }
};

// United States settings, then what a test changes.
class FormatTest : public ::testing::Test {
protected:
    // The settings are a global record that the formatting functions read, so it is saved before
    // being overwritten. tzset makes the C library take up the new zone, one with daylight saving,
    // which the day tests depend on.
    void SetUp() override {
        std::memcpy(saved, intlStuff, sizeof saved);
        tb::IntlRecordFromLocale({".", ",", "%m/%d/%y", "%I:%M:%S %p", "AM", "PM"}, intlStuff);
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    // Runs after a failed assertion too, so separators or date orders changed by one test do not
    // reach the next.
    void TearDown() override {
        std::memcpy(intlStuff, saved, sizeof saved);
        tb::SetClockForTests(0);
    }
    // Reads the date as local time in the zone pinned by SetUp.
    static uint32_t Secs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return tb::LocalDateToSecs(y, mo, d, h, mi, s);
    }
    uint8_t saved[tb::kIntlRecordSize];
};

std::string Size(uint64_t bytes, bool exact = false) {
    tb::Str255 out;
    SizeToString(out, bytes, exact);
    return Str(out);
}

}  // namespace

TEST(UtilitiesNumbers, NumToString) {
    struct Case { int64_t n; const char* text; };
    // INT64_MIN is the edge case: its absolute value does not fit in int64_t, so the sign cannot
    // simply be stripped by negating.
    const Case cases[] = {{0, "0"}, {-108, "-108"}, {4294967295LL, "4294967295"},
                          {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : cases) {
        tb::Str255 out;
        UNumToString(c.n, out);
        EXPECT_EQ(Str(out), c.text);
    }
    tb::Str255 out;
    UUInt64ToString(UINT64_MAX, out);
    EXPECT_EQ(Str(out), "18446744073709551615");
}

TEST(UtilitiesNumbers, StringToNum) {
    struct Case { const char* text; int32_t value; };
    // Leading spaces and a sign are accepted, and reading stops at the first other character: "
    // -17x" gives -17 and "12 34" gives 12. Text without digits gives 0, and numbers beyond 32
    // bits are held at the nearest limit.
    const Case cases[] = {{"42", 42},       {"  -17x", -17}, {"+5", 5},   {"abc", 0},
                          {"", 0},          {"12 34", 12},   {"99999999999", INT32_MAX},
                          {"-99999999999", INT32_MIN}};
    for (const auto& c : cases) {
        // No case expects -1, so a call that fails to store a result is caught, even where 0 is
        // expected.
        int32_t v = -1;
        UStringToNum(P(c.text), &v);
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(FormatTest, ThousandsSeparators) {
    struct Case { const char* digits; const char* text; };
    // Groups of three are counted from the right: "1234567" grows from 7 to 9 characters in place,
    // while "123456" must not get a separator in front.
    const Case cases[] = {{"", ""}, {"1", "1"}, {"123", "123"}, {"1234", "1,234"},
                          {"1234567", "1,234,567"}, {"123456", "123,456"}};
    for (const auto& c : cases) {
        P d(c.digits);
        InsertCommasInNum(d.s);
        EXPECT_EQ(Str(d.s), c.text);
    }
    // Byte 1 of the settings holds the thousands separator; byte 0 holds the decimal one.
    intlStuff[1] = '.';
    P d("5000000");
    InsertCommasInNum(d.s);
    EXPECT_EQ(Str(d.s), "5.000.000");
}

TEST_F(FormatTest, Sizes) {
    struct Case { uint64_t bytes; bool exact; const char* text; };
    // Units are decimal and chosen before rounding. 999,999 is still in the KB range and rounds up
    // to "1,000 KB", and 999,999,999 becomes "1000.0 MB", not 1.0 GB. KB are whole numbers, MB and
    // GB have one decimal, and only bytes and KB get thousands separators.
    const Case cases[] = {
        {0, false, "0 bytes"},
        {999, false, "999 bytes"},
        {1000, false, "1 KB"},
        {1500, false, "1 KB"},            // a remainder of exactly half rounds down
        {1501, false, "2 KB"},
        {50'000, false, "50 KB"},
        {999'999, false, "1,000 KB"},
        {1'000'000, false, "1.0 MB"},
        {999'999'999, false, "1000.0 MB"},
        {1'000'000'000, false, "1.0 GB"},
        {1'050'000'000, false, "1.0 GB"},  // a remainder of exactly half rounds down
        {1'050'000'001, false, "1.1 GB"},
        {12'345'678'901'234, false, "12345.7 GB"},
        {5'000'000'000, true, "5,000,000,000 bytes"},
        {UINT64_MAX, true, "18,446,744,073,709,551,615 bytes"},
    };
    for (const auto& c : cases) EXPECT_EQ(Size(c.bytes, c.exact), c.text) << c.bytes;
    // With the two separators swapped, 2,340,000 bytes are 2.34 MB and show the decimal comma,
    // while the exact form of 2,340 shows the dot between thousands.
    intlStuff[0] = ',';
    intlStuff[1] = '.';
    EXPECT_EQ(Size(2'340'000), "2,3 MB");
    EXPECT_EQ(Size(2'340), "2 KB");
    EXPECT_EQ(Size(2'340, true), "2.340 bytes");
}

TEST_F(FormatTest, DatePositionsByOrder) {
    struct Case { uint8_t order; uint16_t a, b, c; };
    // The six orders give the six possible arrangements of 0, 1 and 2, so a mix-up of any two
    // orders shows.
    const Case cases[] = {{0, 0, 1, 2}, {1, 1, 0, 2}, {2, 2, 0, 1}, {3, 0, 2, 1}, {4, 1, 2, 0}, {5, 2, 1, 0}};
    for (const auto& c : cases) {
        intlStuff[7] = c.order;
        uint16_t p[3] = {9, 9, 9};
        UGetDatePos(&p[0], &p[1], &p[2]);
        EXPECT_EQ(p[0], c.a);
        EXPECT_EQ(p[1], c.b);
        EXPECT_EQ(p[2], c.c);
    }
    // An order past 5 is unknown and must leave the output alone. The starting value 9 can be no
    // position, so it shows whether anything was written.
    intlStuff[7] = 6;
    uint16_t p[3] = {9, 9, 9};
    UGetDatePos(&p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 9);
}

TEST_F(FormatTest, DateAndTimeTexts) {
    const uint32_t t = Secs(2024, 3, 5, 14, 7, 9);
    tb::Str255 out;
    DateToShortString(out, t, false, false);
    EXPECT_EQ(Str(out), "03/05/24");
    DateToShortString(out, t, true, false);
    EXPECT_EQ(Str(out), "03/05/24, 2:07 PM");
    DateToString(out, t, false, false);
    EXPECT_EQ(Str(out), "Mar 5, 2024");
    // Half past midnight is hour 0, which a 12-hour clock has to show as 12 AM.
    DateToString(out, Secs(2024, 3, 5, 0, 30), true, false);
    EXPECT_EQ(Str(out), "Mar 5, 2024, 12:30 AM");

    // Day-month-year with dots, no leading zeros, a 24-hour clock.
    tb::IntlRecordFromLocale({",", ".", "%e.%-m.%Y", "%H.%M.%S", "", ""}, intlStuff);
    // The short form keeps a two-digit year although the pattern asks for %Y, and its time leaves
    // out the seconds.
    DateToShortString(out, t, true, false);
    EXPECT_EQ(Str(out), "5.3.24, 14.07");
    DateToString(out, t, false, false);
    EXPECT_EQ(Str(out), "5 Mar 2024");
    // On the 24-hour clock hour 9 keeps its leading zero, while the day and month here have none.
    DateToShortString(out, Secs(2024, 3, 5, 9, 5), true, false);
    EXPECT_EQ(Str(out), "5.3.24, 09.05");

    // The zero date has its own text and never a time.
    DateToString(out, 0, true, true);
    EXPECT_EQ(Str(out), "--");

    EXPECT_EQ(UCarbonDateAsMediumString(t, true, false), "5 Mar 2024");
    // The long text names the weekday and gives seconds, where DateToString stops at the minutes.
    EXPECT_EQ(UCarbonDateAsLongString(t, true, true), "Tuesday, 5 March 2024 14.07.09");
}

TEST_F(FormatTest, RelativeDayWords) {
    // 2026-03-29 is the day the clocks go forward in Paris: it has 23 hours.
    tb::SetClockForTests(Secs(2026, 3, 30, 10, 0));
    struct Case { uint32_t date; const char* word; };
    // The cases sit on the edges of each day. The last second of the 28th is too old, and the
    // first second of the 31st lies in the future, for which there is no word.
    const Case cases[] = {
        {Secs(2026, 3, 30, 0, 0), "Today"},
        {Secs(2026, 3, 30, 23, 59, 59), "Today"},
        {Secs(2026, 3, 29, 23, 59, 59), "Yesterday"},
        {Secs(2026, 3, 29, 1, 0), "Yesterday"},   // 23 hours before today's midnight
        {Secs(2026, 3, 29, 0, 0), "Yesterday"},
        {Secs(2026, 3, 28, 23, 59, 59), nullptr},
        {Secs(2026, 3, 31, 0, 0), nullptr},
    };
    for (const auto& c : cases) {
        tb::Str255 out;
        out[0] = 0;
        const bool found = GetRelativeDateString(out, c.date);
        EXPECT_EQ(found, c.word != nullptr) << c.date;
        if (c.word) {
            EXPECT_EQ(Str(out), c.word);
        }
    }
    // The day after the clocks go back, too.
    tb::SetClockForTests(Secs(2025, 10, 27, 8, 0));
    tb::Str255 out;
    // On this 25-hour day 2:30 occurs twice, and either reading of it is yesterday.
    ASSERT_TRUE(GetRelativeDateString(out, Secs(2025, 10, 26, 2, 30)));
    EXPECT_EQ(Str(out), "Yesterday");

    tb::SetClockForTests(Secs(2026, 3, 30, 10, 0));
    // The last flag turns on the day words; the call without it gives the plain date for the same
    // moment.
    DateToString(out, Secs(2026, 3, 29, 8, 15), true, true);
    EXPECT_EQ(Str(out), "Yesterday, 8:15 AM");
    DateToString(out, Secs(2026, 3, 29, 8, 15), false, false);
    EXPECT_EQ(Str(out), "Mar 29, 2026");
}

TEST_F(FormatTest, GregorianAndAbsoluteTime) {
    // The fraction is cut off, not rounded: 58.7 seconds are stored as 58 and come back as 58.0.
    CFGregorianDate d{2024, 2, 29, 23, 59, 58.7};
    uint32_t secs = 0;
    UDateToSeconds(d, &secs);
    EXPECT_EQ(secs, Secs(2024, 2, 29, 23, 59, 58));
    CFGregorianDate back;
    USecondsToDate(secs, &back);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.second, 58.0);

    // 2001-01-01 00:00 UTC is 01:00 in Paris.
    UAbsoluteTimeToSecs(&secs, 0);
    EXPECT_EQ(secs, Secs(2001, 1, 1, 1, 0));
    CFAbsoluteTime t = -1;
    USecsToAbsoluteTime(secs, &t);
    EXPECT_EQ(t, 0.0);
    // Four billion seconds are about 127 years, which leaves the 32-bit count on either side of
    // 2001. The result stops at 0 or 0xFFFFFFFF instead of wrapping round.
    UAbsoluteTimeToSecs(&secs, -4e9);
    EXPECT_EQ(secs, 0u);
    UAbsoluteTimeToSecs(&secs, 4e9);
    EXPECT_EQ(secs, 0xFFFFFFFFu);
    // No integer type can hold 1e300, and converting such a double is undefined in C++, so the
    // limit has to be applied before the conversion.
    UAbsoluteTimeToSecs(&secs, 1e300);
    EXPECT_EQ(secs, 0xFFFFFFFFu);

    tb::UTCDateTime u;
    // Zero means no date, and it must survive in both directions. The valid flag carries this,
    // because unixSeconds 0 is a real moment in 1970.
    USecsToUTCDateTime(0, &u);
    EXPECT_FALSE(u.valid);
    USecsToUTCDateTime(Secs(2001, 1, 1, 1, 0), &u);
    EXPECT_EQ(u.unixSeconds, tb::kUnixToAbsoluteTime);
    EXPECT_EQ(UUTCDateTimeToSecs(u), Secs(2001, 1, 1, 1, 0));
    EXPECT_EQ(UUTCDateTimeToSecs({0, false}), 0u);

    // Both forms of UGetDateTime, the one that returns and the one that stores, must read the same
    // replaceable clock.
    tb::SetClockForTests(123456789);
    EXPECT_EQ(UGetDateTime(), 123456789u);
    UGetDateTime(&secs);
    EXPECT_EQ(secs, 123456789u);
}
