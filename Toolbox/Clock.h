// Time: the 60 Hz tick count, delays, and dates as seconds since 1904 in
// local time (the catalog's date form), clamped to the unsigned 32-bit range.
#pragma once

#include <cstdint>
#include <string>

namespace tb {

// Ticks (1/60 s) since the system started; monotonic. Never 0 while the
// program runs (an event's time of 0 means "now"), and a time a little
// before the program started is still a tick in the past.
uint32_t TickCount();
// Waits `ticks` sixtieths of a second.
void Delay(uint32_t ticks);

// A moment as seconds since 1 January 1970 UTC, with a flag for "no date".
struct UTCDateTime {
    int64_t unixSeconds = 0;
    bool valid = false;
};

// Local seconds since 1904 for a moment; 0 for no date; clamped to 0..2^32-1.
uint32_t UTCToLocalSecs(const UTCDateTime& t);
// The moment a local 1904-based date stands for.
UTCDateTime LocalSecsToUTC(uint32_t secs);
// Now, as local seconds since 1904.
uint32_t GetDateTime();

// A local 1904-based date broken into its calendar parts. Local seconds are
// wall-clock seconds, so the breakdown is plain calendar arithmetic.
struct LocalDate {
    int32_t year = 1904;
    int8_t month = 1;    // 1-12
    int8_t day = 1;      // 1-31
    int8_t hour = 0;
    int8_t minute = 0;
    int8_t second = 0;
    int8_t weekday = 5;  // 0 Sunday .. 6 Saturday (1904-01-01 was a Friday)
};
LocalDate SecsToLocalDate(uint32_t secs);
// The local seconds of a calendar date (month and day may run over, as a
// normalising calendar allows); clamped to 0..2^32-1.
uint32_t LocalDateToSecs(int32_t year, int month, int day, int hour, int minute, int second);

// Seconds between 1970-01-01 and 2001-01-01, the reference date of absolute time.
constexpr int64_t kUnixToAbsoluteTime = 978307200;

// The international settings as a 32-byte record: 0 decimal point,
// 1 thousands separator, 7 date order (0 m-d-y, 1 d-m-y, 2 y-m-d), 8 short-date
// flags (0x40 leading zero in months, 0x20 in days), 9 date separator, 10 time
// cycle (0 = 24 hours), 12-15 morning and 16-19 evening suffix, 20 time separator.
// All characters are Mac Roman.
constexpr int kIntlRecordSize = 32;
// What the C library says of a locale: the strings of nl_langinfo.
struct LocaleFields {
    std::string decimalPoint, thousandsSeparator;  // RADIXCHAR, THOUSEP
    std::string dateFormat;                        // D_FMT, such as "%m/%d/%y"
    std::string timeFormat;                        // T_FMT, such as "%H:%M:%S"
    std::string am, pm;                            // AM_STR, PM_STR
};
// The record for a locale's fields (UTF-8, mapped into Mac Roman).
void IntlRecordFromLocale(const LocaleFields& fields, uint8_t out[kIntlRecordSize]);
// The fields of the user's locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG).
LocaleFields UserLocaleFields();
// GetIntlResource(0): the record of the user's locale.
void GetIntlResource0(uint8_t out[kIntlRecordSize]);
// The user's locale's month (1-12) and weekday (0 Sunday) names, UTF-8.
std::string LocaleMonthName(int month, bool abbreviated);
std::string LocaleWeekdayName(int weekday, bool abbreviated);

// Tests pin "now" (local seconds since 1904); 0 goes back to the real clock.
void SetClockForTests(uint32_t nowSecs);

}  // namespace tb
