// Tests of the tick count and of dates as local seconds since 1904, with the
// clock zone pinned to Europe/Paris (one hour ahead in winter, two in summer).
#include "Toolbox/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t k1904 = 2082844800;

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    void TearDown() override { tb::SetClockForTests(0); }
};

}  // namespace

TEST_F(ClockTest, MomentsToLocalSecondsSince1904) {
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

TEST_F(ClockTest, AChangeOfZoneIsSeenAtOnce) {
    EXPECT_EQ(tb::UTCToLocalSecs({0, true}), uint32_t(k1904 + 3600));
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(tb::UTCToLocalSecs({0, true}), uint32_t(k1904));
}

TEST_F(ClockTest, LocalSecondsBackToMoments) {
    for (int64_t unix : {int64_t(0), int64_t(1719835200), int64_t(1700000000), int64_t(-1000000000)}) {
        uint32_t local = tb::UTCToLocalSecs({unix, true});
        tb::UTCDateTime back = tb::LocalSecsToUTC(local);
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.unixSeconds, unix);
    }
    EXPECT_FALSE(tb::LocalSecsToUTC(0).valid);
}

TEST_F(ClockTest, PinnedNowAndRealNow) {
    tb::SetClockForTests(3000000000u);
    EXPECT_EQ(tb::GetDateTime(), 3000000000u);
    tb::SetClockForTests(0);
    uint32_t expected = tb::UTCToLocalSecs({int64_t(time(nullptr)), true});
    EXPECT_LE(tb::GetDateTime() - expected, 2u);
}

TEST_F(ClockTest, TicksAdvanceAtSixtyHertz) {
    uint32_t before = tb::TickCount();
    tb::Delay(6);
    uint32_t after = tb::TickCount();
    EXPECT_GE(after - before, 5u);
    EXPECT_LT(after - before, 600u);
}
