// The date and time dialog, driven as a user would: a component clicked at
// its place, then stepped with the arrows; OK or Cancel.
#include "Sources/ItemManipulation/dateTimeDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Toolbox/Dialogs.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DialogRun.h"

using namespace qvtest;

namespace {

// The date parts are numbered as UGetDatePos reports them, and the time parts start at 10, so a
// comparison with kHour tells the two groups apart. The time values also give the place in the
// time item: 13 is place 4, and no component here stands for place 3.
enum Component : int16_t { kMonth = 0, kDay = 1, kYear = 2, kHour = 10, kMinute = 11, kAmPm = 13 };

// The default of 10:30 is what the date cases check afterwards, to show that stepping a date part
// leaves the time alone.
uint32_t Seconds(int32_t year, int month, int day, int hour = 10, int minute = 30) {
    CFGregorianDate d;
    d.year = year;
    d.month = int8_t(month);
    d.day = int8_t(day);
    d.hour = int8_t(hour);
    d.minute = int8_t(minute);
    uint32_t secs = 0;
    UDateToSeconds(d, &secs);
    return secs;
}

CFGregorianDate DateOf(uint32_t secs) {
    CFGregorianDate d;
    USecondsToDate(secs, &d);
    return d;
}

int16_t Width(const char* text) {
    // Builds a length-prefixed string: the length goes in byte 0 and the characters follow without
    // a terminator. The buffer holds at most seven characters; callers pass one or two.
    unsigned char s[8] = {uint8_t(std::strlen(text))};
    std::memcpy(s + 1, text, s[0]);
    return ADPStringWidth(s);
}

// A click in the middle of a component, where the dialog lays it out.
DialogAction ClickComponent(Component which) {
    return [which](tb::DialogRef d) {
        const bool time = which >= kHour;
        const int16_t item = time ? 7 : 6;
        int16_t place = 0;
        if (time) {
            // Hour, minute and AM/PM give places 1, 2 and 4, since 13 - 10 + 1 = 4.
            place = int16_t(which - kHour + 1);
        } else {
            uint16_t order[3];
            UGetDatePos(&order[0], &order[1], &order[2]);
            // The date parts change places with the regional order, so the place is looked up.
            // With an order of {1, 0, 2}, kMonth stands second and gets place 2.
            for (int16_t p = 0; p < 3; ++p)
                if (order[p] == uint16_t(which)) place = int16_t(p + 1);
        }
        const int16_t w = Width("88");
        const char separator[2] = {char(time ? intlStuff[20] : intlStuff[9]), 0};
        const int16_t s = Width(separator);
        const tb::Rect r = tb::GetDialogItemRect(d, item);
        // Each place is two digits plus a separator wide, and the click falls half a number in.
        // AM/PM has no separator before it, so one is taken off again: place 4 gives left + 3w +
        // 2s + 3, just inside its text.
        const int16_t h = int16_t(r.left + (place - 1) * (w + s) + (place == 4 ? -s + 3 : w / 2));
        // The point takes the vertical coordinate first, then the horizontal.
        tb::DialogTestClickUserItem(d, item, tb::Point{int16_t((r.top + r.bottom) / 2), h});
    };
}

DialogAction Step(bool time, bool up) {
    // Item 8 holds the arrows of the date and item 9 those of the time; a component of the same
    // group must have been clicked before.
    return [time, up](tb::DialogRef d) { tb::DialogTestClickLittleArrows(d, time ? 9 : 8, up); };
}

class DateDialog : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        // Tests overwrite bytes of this global table, so the whole of it is kept here and put back
        // in TearDown, or a 12-hour clock would leak into later tests.
        std::memcpy(saved_, intlStuff, sizeof saved_);
    }
    void TearDown() override {
        std::memcpy(intlStuff, saved_, sizeof saved_);
        AppWindowsTest::TearDown();
    }
    static uint32_t Run(uint32_t start, std::vector<DialogAction> actions) {
        // The actions must be in place before the dialog opens, because the call below returns
        // after they have played. Each list therefore ends with OK or Cancel.
        DialogRun run(std::move(actions));
        return ADDoDateDialog(nullptr, nullptr, start);
    }
    uint8_t saved_[sizeof intlStuff];
};

}  // namespace

TEST_F(DateDialog, StepsWrapAndKeepTheDayInsideItsMonth) {
    struct Case {
        const char* what;
        uint32_t start;
        Component component;
        bool up;
        int32_t year;
        int month, day;
    };
    // A step changes one part and carries nothing over: December goes to January of the same year,
    // and 30 April to 1 April. A day too large for the new month is cut to its last day, as 31
    // March becomes 28 February. Years run in a ring from 1904 to 2039.
    const Case cases[] = {
        {"leap day, year up", Seconds(2000, 2, 29), kYear, true, 2001, 2, 28},
        {"year down into a leap year", Seconds(2001, 2, 28), kYear, false, 2000, 2, 28},
        {"past the last day of April", Seconds(2003, 4, 30), kDay, true, 2003, 4, 1},
        {"below the first day of March", Seconds(2003, 3, 1), kDay, false, 2003, 3, 31},
        {"past the last year", Seconds(2039, 6, 1), kYear, true, 1904, 6, 1},
        {"below the first year", Seconds(1904, 6, 1), kYear, false, 2039, 6, 1},
        {"31 March, month down", Seconds(2001, 3, 31), kMonth, false, 2001, 2, 28},
        {"December, month up", Seconds(2001, 12, 5), kMonth, true, 2001, 1, 5},
        {"28 February of a leap year, day up", Seconds(2000, 2, 28), kDay, true, 2000, 2, 29},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CFGregorianDate d = DateOf(Run(k.start, {ClickComponent(k.component), Step(false, k.up), Click(1)}));
        EXPECT_EQ(d.year, k.year);
        EXPECT_EQ(d.month, k.month);
        EXPECT_EQ(d.day, k.day);
        EXPECT_EQ(d.hour, 10);
        EXPECT_EQ(d.minute, 30);
    }
}

// February's length is that of the year shown, whatever an earlier dialog stepped to.
TEST_F(DateDialog, FebruaryFollowsTheYearShownNotAnEarlierDialog) {
    // Leaves the dialog on a leap year. Were that February length remembered, the next run would
    // step from 28 to 29 instead of wrapping to 1.
    Run(Seconds(2001, 5, 1), {ClickComponent(kYear), Step(false, false), Click(1)});  // 2000, a leap year
    const CFGregorianDate d =
        DateOf(Run(Seconds(2001, 2, 28), {ClickComponent(kDay), Step(false, true), Click(1)}));
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 1);
}

TEST_F(DateDialog, TheTwelveHourClockStepsHoursAndHalvesOfTheDay) {
    intlStuff[10] = 1;  // a 12-hour clock
    struct Case {
        const char* what;
        Component component;
        bool up;
        int hour, minute;
    };
    // Each case starts at 23:00. An hour step stays within its half of the day, so 11 PM goes to
    // 12 PM, which is hour 12; a minute step from 0 gives 59 without touching the hour.
    const Case cases[] = {
        {"hour up from 11 PM", kHour, true, 12, 0},
        {"PM to AM, up", kAmPm, true, 11, 0},
        {"PM to AM, down", kAmPm, false, 11, 0},
        {"minute down from 0", kMinute, false, 23, 59},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CFGregorianDate d =
            DateOf(Run(Seconds(2005, 7, 4, 23, 0), {ClickComponent(k.component), Step(true, k.up), Click(1)}));
        EXPECT_EQ(d.hour, k.hour);
        EXPECT_EQ(d.minute, k.minute);
        EXPECT_EQ(d.day, 4);
    }
    intlStuff[10] = 0;  // 24 hours: 23 up gives 0 of the same day
    EXPECT_EQ(DateOf(Run(Seconds(2005, 7, 4, 23, 0), {ClickComponent(kHour), Step(true, true), Click(1)})).hour, 0);
}

TEST_F(DateDialog, CancelGivesBackTheDatePassedIn) {
    const uint32_t start = Seconds(2010, 8, 15, 9, 45);
    // Both a date part and a time part are stepped before Cancel, so a result that kept either
    // change would differ from the start.
    EXPECT_EQ(Run(start, {ClickComponent(kYear), Step(false, true), ClickComponent(kHour), Step(true, true),
                          Step(true, true), Click(2)}),
              start);
}

// Only the arrows of the part last clicked are shown.
TEST_F(DateDialog, OnlyThePairOfArrowsOfTheSelectedPartIsShown) {
    // No part is selected when the dialog opens, so both pairs of arrows are hidden at first.
    Run(Seconds(2010, 8, 15), {Expect([](tb::DialogRef d) {
                                   EXPECT_FALSE(tb::IsDialogItemShown(d, 8));
                                   EXPECT_FALSE(tb::IsDialogItemShown(d, 9));
                               }),
                               ClickComponent(kDay), Expect([](tb::DialogRef d) {
                                   EXPECT_TRUE(tb::IsDialogItemShown(d, 8));
                                   EXPECT_FALSE(tb::IsDialogItemShown(d, 9));
                               }),
                               ClickComponent(kMinute), Expect([](tb::DialogRef d) {
                                   EXPECT_FALSE(tb::IsDialogItemShown(d, 8));
                                   EXPECT_TRUE(tb::IsDialogItemShown(d, 9));
                                   // Clicking a time part clears the date selection. The selected
                                   // field counts from 1, so the minute, second in its item, is 2.
                                   EXPECT_EQ(adSelectedDateField, 0);
                                   EXPECT_EQ(adSelectedTimeField, 2);
                               }),
                               Click(2)});
}
