// Tests of the tick count and of dates as local seconds since 1904, with the
// clock zone pinned to Europe/Paris (one hour ahead in winter, two in summer).
#include "Toolbox/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Seconds from 1904 to 1970: 66 years with 17 leap days are 24,107 days, times 86,400.
constexpr int64_t k1904 = 2082844800;

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Paris", 1);
        // Makes the C library take up the new TZ; without it, conversions could go on using the
        // zone read earlier.
        tzset();
    }
    // Gives the real clock back even if a test failed while the time was pinned.
    void TearDown() override { tb::SetClockForTests(0); }
};

}  // namespace

TEST_F(ClockTest, MomentsToLocalSecondsSince1904) {
    // Around the start of summer time one second of real time moves the local clock by 3,601, as
    // the offset goes from 3,600 to 7,200. At the far end 0xFFFFFFFF is reached before the offset
    // is added, so the sum no longer fits 32 bits and must be clamped, not wrapped.
    struct Case { int64_t unix; bool valid; uint32_t local; };
    const Case cases[] = {
        {0, true, uint32_t(k1904 + 3600)},                   // winter: UTC+1
        {1719835200, true, uint32_t(1719835200 + k1904 + 7200)},  // 2024-07-01 12:00 UTC, summer
        {1719835200, false, 0},                              // no date
        {1774745999, true, uint32_t(1774745999 + k1904 + 3600)},  // a second before summer time
        {1774746000, true, uint32_t(1774746000 + k1904 + 7200)},  // 2026-03-29 01:00 UTC, summer time
        {1774746899, true, uint32_t(1774746899 + k1904 + 7200)},
        {-k1904 - 3600, true, 0},                            // 1904-01-01 00:00 local
        {-k1904 - 7200, true, 0},                            // before 1904: clamped
        {-(int64_t(1) << 40), true, 0},
        {int64_t(0xFFFFFFFF) - k1904, true, 0xFFFFFFFFu},    // past 2040: clamped
        {int64_t(1) << 40, true, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tb::UTCToLocalSecs({c.unix, c.valid}), c.local) << c.unix << " valid " << c.valid;
}

// The first conversion makes sure a zone has already been used, so an offset kept from it would
// show in the second, which must lack the 3,600 seconds.
TEST_F(ClockTest, AChangeOfZoneIsSeenAtOnce) {
    EXPECT_EQ(tb::UTCToLocalSecs({0, true}), uint32_t(k1904 + 3600));
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(tb::UTCToLocalSecs({0, true}), uint32_t(k1904));
}

TEST_F(ClockTest, LocalSecondsBackToMoments) {
    // Winter, summer and a moment before 1970. The negative one still lies well after 1904, at
    // about 1,082,844,800 local seconds, so clamping does not spoil the way back.
    for (int64_t unix : {int64_t(0), int64_t(1719835200), int64_t(1700000000), int64_t(-1000000000)}) {
        uint32_t local = tb::UTCToLocalSecs({unix, true});
        tb::UTCDateTime back = tb::LocalSecsToUTC(local);
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.unixSeconds, unix);
    }
    // Zero stands for no date in this direction too, matching the 0 that an invalid moment
    // converts to.
    EXPECT_FALSE(tb::LocalSecsToUTC(0).valid);
}

TEST_F(ClockTest, PinnedNowAndRealNow) {
    // Above 2^31, so a value passed through a signed 32-bit number on the way would be noticed.
    tb::SetClockForTests(3000000000u);
    EXPECT_EQ(tb::GetDateTime(), 3000000000u);
    tb::SetClockForTests(0);
    uint32_t expected = tb::UTCToLocalSecs({int64_t(time(nullptr)), true});
    // The expected time is read first, so the difference is zero or a little more. A clock running
    // behind would wrap to a huge unsigned number and fail as well.
    EXPECT_LE(tb::GetDateTime() - expected, 2u);
}

TEST_F(ClockTest, TicksAdvanceAtSixtyHertz) {
    uint32_t before = tb::TickCount();
    tb::Delay(6);
    uint32_t after = tb::TickCount();
    // Six ticks are a tenth of a second. One tick less is allowed for rounding, and the upper
    // bound of ten seconds leaves room for a busy machine. The unsigned difference stays right if
    // the count wraps between the readings.
    EXPECT_GE(after - before, 5u);
    EXPECT_LT(after - before, 600u);
}

TEST(ClockCalendar, LocalSecondsToCalendarAndBack) {
    // Weekdays count from Sunday as 0. Day 59 is 29 February 1904, after 31 + 28 days, and its
    // weekday is (5 + 59) mod 7 = 1, a Monday. The last case is the largest 32-bit value, where
    // the calendar ends.
    struct Case { uint32_t secs; int year, month, day, hour, minute, second, weekday; };
    const Case cases[] = {
        {0, 1904, 1, 1, 0, 0, 0, 5},                       // a Friday
        {86399, 1904, 1, 1, 23, 59, 59, 5},
        {86400 * 59, 1904, 2, 29, 0, 0, 0, 1},             // a leap day
        {uint32_t(k1904 + 3600), 1970, 1, 1, 1, 0, 0, 4},
        {0xFFFFFFFFu, 2040, 2, 6, 6, 28, 15, 1},
    };
    for (const auto& c : cases) {
        const tb::LocalDate d = tb::SecsToLocalDate(c.secs);
        EXPECT_EQ(d.year, c.year) << c.secs;
        EXPECT_EQ(d.month, c.month) << c.secs;
        EXPECT_EQ(d.day, c.day) << c.secs;
        EXPECT_EQ(d.hour, c.hour) << c.secs;
        EXPECT_EQ(d.minute, c.minute) << c.secs;
        EXPECT_EQ(d.second, c.second) << c.secs;
        EXPECT_EQ(d.weekday, c.weekday) << c.secs;
        // Each date must also lead back to the very seconds it came from, the largest value
        // included.
        EXPECT_EQ(tb::LocalDateToSecs(c.year, c.month, c.day, c.hour, c.minute, c.second), c.secs);
    }
    // Months and days run over into the next year; out of range clamps.
    EXPECT_EQ(tb::LocalDateToSecs(2023, 13, 1, 0, 0, 0), tb::LocalDateToSecs(2024, 1, 1, 0, 0, 0));
    // Month 0 is the December before, just as month 13 is the January after.
    EXPECT_EQ(tb::LocalDateToSecs(2024, 0, 1, 0, 0, 0), tb::LocalDateToSecs(2023, 12, 1, 0, 0, 0));
    EXPECT_EQ(tb::LocalDateToSecs(1900, 1, 1, 0, 0, 0), 0u);
    EXPECT_EQ(tb::LocalDateToSecs(2100, 1, 1, 0, 0, 0), 0xFFFFFFFFu);
}

TEST(ClockIntl, RecordFromLocaleFields) {
    struct Case {
        const char* name;
        tb::LocaleFields fields;
        uint8_t decimal, thousands, order, flags, dateSep, cycle, timeSep;
        const char* am;
        const char* pm;
    };
    // Date order is 0 for month-day-year, 1 for day-month-year, 2 for year-month-day and 5 for
    // year-day-month. The cycle is 255 for a 12-hour format and 0 for a 24-hour one. Both no-break
    // spaces become 0xCA in Mac Roman. A separator that Mac Roman lacks, or an empty one, becomes
    // a comma, and empty morning and evening marks become AM and PM.
    const Case cases[] = {
        {"C", {".", "", "%m/%d/%y", "%H:%M:%S", "AM", "PM"}, '.', ',', 0, 0x60, '/', 0, ':', "AM", "PM"},
        {"en_US", {".", ",", "%m/%d/%Y", "%r", "AM", "PM"}, '.', ',', 0, 0x60, '/', 255, ':', "AM", "PM"},
        {"de_DE", {",", ".", "%d.%m.%Y", "%T", "", ""}, ',', '.', 1, 0x60, '.', 0, ':', "AM", "PM"},
        {"fr_FR", {",", "\xE2\x80\xAF", "%d/%m/%Y", "%T", "", ""}, ',', 0xCA, 1, 0x60, '/', 0, ':', "AM", "PM"},
        {"sv_SE", {",", "\xC2\xA0", "%Y-%m-%d", "%H.%M.%S", "", ""}, ',', 0xCA, 2, 0x60, '-', 0, '.', "AM", "PM"},
        {"ISO", {".", ",", "%F", "%R", "", ""}, '.', ',', 2, 0x60, '-', 0, ':', "AM", "PM"},
        {"no padding", {".", ",", "%e/%-m/%y", "%l:%M %p", "a.m.", "p.m."}, '.', ',', 1, 0x00, '/', 255, ':', "a.m.", "p.m."},
        {"odd", {"\xE2\x80\xA2", "\xE4\xB8\x80", "%y|%d|%m", "%I-%M", "\xE5\x8D\x88", "PMXYZ"}, 0xA5, ',', 5, 0x60, '|', 255, '-', "?", "PMXY"},
    };
    for (const auto& c : cases) {
        uint8_t r[tb::kIntlRecordSize];
        // Filled with a value no case expects, so a checked byte that the function fails to write
        // is caught.
        std::memset(r, 0x77, sizeof r);
        tb::IntlRecordFromLocale(c.fields, r);
        EXPECT_EQ(r[0], c.decimal) << c.name;
        EXPECT_EQ(r[1], c.thousands) << c.name;
        EXPECT_EQ(r[7], c.order) << c.name;
        EXPECT_EQ(r[8], c.flags) << c.name;
        EXPECT_EQ(r[9], c.dateSep) << c.name;
        EXPECT_EQ(r[10], c.cycle) << c.name;
        EXPECT_EQ(r[20], c.timeSep) << c.name;
        // The marks have four bytes each and no terminator when full, as with "a.m.", so the
        // length must be bounded. Longer marks are cut: "PMXYZ" becomes "PMXY".
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 12), strnlen(reinterpret_cast<char*>(r + 12), 4)), c.am)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 16), strnlen(reinterpret_cast<char*>(r + 16), 4)), c.pm)
            << c.name;
        EXPECT_EQ(r[31], 0) << c.name;
    }
}

TEST(ClockIntl, UserLocaleIsRead) {
    // The tests run in the C locale: its names and a 24-hour clock.
    uint8_t r[tb::kIntlRecordSize];
    tb::GetIntlResource0(r);
    EXPECT_EQ(r[0], '.');
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(tb::LocaleMonthName(1, true), "Jan");
    EXPECT_EQ(tb::LocaleMonthName(12, false), "December");
    EXPECT_EQ(tb::LocaleWeekdayName(0, false), "Sunday");
    // Months count from 1, unlike weekdays, and a number past 12 yields an empty name.
    EXPECT_EQ(tb::LocaleMonthName(13, false), "");
}
