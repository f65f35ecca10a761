// Numbers, byte sizes and dates as text, punctuated by the international
// settings and worded by the strings table. Dates are local wall-clock
// seconds since 1904; calendar parts and locale names come from the Clock.
#include <cstring>
#include <string>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Text.h"

// United States settings until the user's locale is read.
uint8_t intlStuff[tb::kIntlRecordSize] = {'.', ',', 0, 0, 0, 0, 0, 0, 0x00, '/', 255, 0,
                                          'A', 'M', 0, 0, 'P', 'M', 0, 0, ':'};

// Fills the shared array that the formatters below read afresh at each call, so a text made before
// this runs carries the United States punctuation.
void UInitIntlStuff() { tb::GetIntlResource0(intlStuff); }

namespace {

// The size names the type because `out`, an array parameter, is only a pointer here; a Pascal
// string has room for 255 characters behind its length byte.
void SetText(tb::Str255 out, const std::string& text) { tb::PStrSet(out, text.data(), text.size(), sizeof(tb::Str255)); }

// The text is looked up into a buffer of its own so that what `out` already holds stays in front
// of it.
void AppendKey(tb::Str255 out, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    CatenatePStrings(out, text);
}

// n with `width` digits at least, zeros in front.
std::string Padded(int n, int width, char pad = '0') {
    // A number that is wide enough already stays whole: at width 2, 7 becomes 07 and 123 stays
    // 123.
    std::string s = std::to_string(n);
    while (int(s.size()) < width) s.insert(s.begin(), pad);
    return s;
}

// Converts by way of a Pascal string, so the result has 255 bytes at most; p[0] is the length and
// the characters start at p + 1.
std::string MacRomanOf(const std::string& utf8) {
    tb::Str255 p;
    tb::UTF8ToPStr(utf8, p, sizeof p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Divides with the rounding of the size texts: up only when the remainder
// is more than half the divisor.
uint64_t RoundedQuotient(uint64_t n, uint64_t divisor) { return n / divisor + (n % divisor > divisor / 2 ? 1 : 0); }

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

void UNumToString(int64_t n, tb::Str255 out) { SetText(out, std::to_string(n)); }

void UUInt64ToString(uint64_t n, tb::Str255 out) { SetText(out, std::to_string(n)); }

// Takes leading blanks, one sign and then digits up to the first other character. Text without
// digits gives 0, and a number too large stops at the end of the 32-bit range instead of wrapping.
void UStringToNum(ConstStr255 s, int32_t* out) {
    size_t i = 1;
    const size_t len = s[0];
    while (i <= len && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool negative = false;
    // The index moves past the sign only when there is one: for "-12" it goes from 1 to 2.
    if (i <= len && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t value = 0;
    for (; i <= len && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Held at 2147483648 after each digit, so a long row of digits cannot overflow the 64-bit
        // value. That is one more than INT32_MAX because the negative range reaches -2147483648.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    // Only a positive number can still be one too large here.
    if (value > INT32_MAX) value = INT32_MAX;
    *out = int32_t(value);
}

// Works in place and wants digits alone, since each character counts towards a group of three.
void InsertCommasInNum(tb::Str255 digits) {
    const size_t len = digits[0];
    if (len <= 3) return;
    std::string out;
    for (size_t i = 1; i <= len; ++i) {
        out += char(digits[i]);
        // In 1234567 six digits are left after the 1 and three after the 4, which gives 1,234,567.
        // Nothing is left after the last digit, so no separator trails.
        const size_t left = len - i;
        if (left > 0 && left % 3 == 0) out += char(intlStuff[1]);
    }
    SetText(digits, out);
}

// ---------------------------------------------------------------------------
// Sizes

// Tenths as text: the decimal point before the last digit (12 is 1.2).
static void TenthsToString(uint64_t tenths, tb::Str255 out) {
    std::string digits = std::to_string(tenths);
    // A single digit gets a zero in front, so that something stands before the point: 5 becomes 05
    // and then 0.5.
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - 1, char(intlStuff[0]));
    SetText(out, digits);
}

// Units go by powers of 1000, the largest tested first; `exact` passes over them all and writes
// the bytes in full.
void SizeToString(tb::Str255 out, uint64_t bytes, bool exact) {
    const char* unit;
    if (!exact && bytes > 999'999'999) {
        // Dividing by a tenth of the unit leaves tenths: 1,250,000,000 bytes give 12 with exactly
        // half a divisor over, which does not round up, so 1.2; one byte more gives 1.3.
        TenthsToString(RoundedQuotient(bytes, 100'000'000), out);
        unit = "item size unit strings GB unit";
    } else if (!exact && bytes > 999'999) {
        TenthsToString(RoundedQuotient(bytes, 100'000), out);
        unit = "item size unit strings MB unit";
    } else if (!exact && bytes > 999) {
        // The quotient can round up to four digits, as 999,999 bytes give 1000, so it needs
        // grouping too.
        UUInt64ToString(RoundedQuotient(bytes, 1000), out);
        InsertCommasInNum(out);
        unit = "item size unit strings KB unit";
    } else {
        UUInt64ToString(bytes, out);
        InsertCommasInNum(out);
        unit = "item size unit strings bytes unit";
    }
    // No blank is added here; a gap before the unit has to be part of its stored text.
    AppendKey(out, unit);
}

// ---------------------------------------------------------------------------
// Dates

uint32_t UUTCDateTimeToSecs(const tb::UTCDateTime& t) { return tb::UTCToLocalSecs(t); }

void USecsToUTCDateTime(uint32_t secs, tb::UTCDateTime* out) { *out = tb::LocalSecsToUTC(secs); }

uint32_t UGetDateTime() { return tb::GetDateTime(); }

void UGetDateTime(uint32_t* secs) { *secs = tb::GetDateTime(); }

// Fractions of a second are cut off: 59.9 counts as 59.
void UDateToSeconds(CFGregorianDate date, uint32_t* secs) {
    *secs = tb::LocalDateToSecs(date.year, date.month, date.day, date.hour, date.minute, int(date.second));
}

void USecondsToDate(uint32_t secs, CFGregorianDate* out) {
    const tb::LocalDate d = tb::SecsToLocalDate(secs);
    *out = {d.year, d.month, d.day, d.hour, d.minute, double(d.second)};
}

void UAbsoluteTimeToSecs(uint32_t* secs, CFAbsoluteTime t) {
    // CFAbsoluteTime counts from the start of 2001 in UTC; the sum counts from 1970.
    const double unix = t + double(tb::kUnixToAbsoluteTime);
    // Far-off times are answered before the cast, since converting a double that int64_t cannot
    // hold is undefined. They go to the two ends of the unsigned range.
    if (unix < -4e12) {
        *secs = 0;
    } else if (unix > 4e12) {
        *secs = 0xFFFFFFFFu;
    } else {
        // Whole seconds, towards the past, like the dates of the file system.
        int64_t whole = int64_t(unix);
        // The cast cuts towards zero, which is upwards for a negative time: -1.5 becomes -1 and is
        // then moved down to -2.
        if (double(whole) > unix) --whole;
        *secs = tb::UTCToLocalSecs({whole, true});
    }
}

// Goes through UTC because `secs` is wall-clock time, while absolute time does not depend on the
// time zone.
void USecsToAbsoluteTime(uint32_t secs, CFAbsoluteTime* t) {
    const tb::UTCDateTime utc = tb::LocalSecsToUTC(secs);
    *t = double(utc.unixSeconds - tb::kUnixToAbsoluteTime);
}

// Tells which part stands in each place, with 0 for the month, 1 for the day and 2 for the year.
// Order 1 gives 1, 0, 2: day, month, year.
void UGetDatePos(uint16_t* first, uint16_t* second, uint16_t* third) {
    static const uint16_t kPositions[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
    const uint8_t order = intlStuff[7];
    // An unknown order leaves the outputs untouched, so callers must preset them; those below
    // start with 0, 1, 2, month first.
    if (order > 5) return;
    *first = kPositions[order][0];
    *second = kPositions[order][1];
    *third = kPositions[order][2];
}

namespace {

// The date's components in the order of the settings, joined by `between`.
std::string OrderedDate(const std::string parts[3], const std::string& between, const std::string& last) {
    uint16_t pos[3] = {0, 1, 2};
    UGetDatePos(&pos[0], &pos[1], &pos[2]);
    // The second gap has a text of its own so that WordDate can put a comma before the year alone.
    return parts[pos[0]] + between + parts[pos[1]] + last + parts[pos[2]];
}

// Two bits of byte 8 ask for a leading zero in month and day; the year is cut to two digits. The
// built-in settings give 1/5/24.
std::string ShortDate(const tb::LocalDate& d) {
    const std::string parts[3] = {
        (intlStuff[8] & 0x40) ? Padded(d.month, 2) : std::to_string(d.month),
        (intlStuff[8] & 0x20) ? Padded(d.day, 2) : std::to_string(d.day),
        Padded(d.year % 100, 2),
    };
    const std::string sep(1, char(intlStuff[9]));
    return OrderedDate(parts, sep, sep);
}

// Month names, day and year: "Jan 5, 2024" month first, else "5 Jan 2024".
std::string WordDate(const tb::LocalDate& d, bool longMonth) {
    const std::string parts[3] = {MacRomanOf(tb::LocaleMonthName(d.month, !longMonth)), std::to_string(d.day),
                                  std::to_string(d.year)};
    uint16_t pos[3] = {0, 1, 2};
    UGetDatePos(&pos[0], &pos[1], &pos[2]);
    // Only the order month, day, year takes the comma.
    const bool monthDay = pos[0] == 0 && pos[1] == 1;
    return OrderedDate(parts, " ", monthDay ? ", " : " ");
}

// The time in the settings' clock: hours, minutes and optionally seconds,
// with the morning or evening suffix on a 12-hour clock.
std::string TimeText(const tb::LocalDate& d, bool withSeconds) {
    const char sep = char(intlStuff[20]);
    int hour = d.hour;
    const bool twelve = intlStuff[10] != 0;
    if (twelve) {
        // 13 becomes 1. Midnight and noon both become 0, which is shown as 12 when byte 10 is 255
        // and stays 0 otherwise.
        hour %= 12;
        if (hour == 0 && intlStuff[10] == 255) hour = 12;
    }
    // The 12-hour clock writes 9:05, the 24-hour clock 09:05.
    std::string text = twelve ? std::to_string(hour) : Padded(hour, 2);
    text += sep + Padded(d.minute, 2);
    if (withSeconds) text += sep + Padded(d.second, 2);
    if (twelve) {
        // Chosen by d.hour because `hour` has already lost its half of the day.
        const uint8_t* suffix = intlStuff + (d.hour >= 12 ? 16 : 12);
        std::string s;
        // Each suffix has four bytes; the zeros that fill up a short one are left out.
        for (int k = 0; k < 4; ++k)
            if (suffix[k]) s += char(suffix[k]);
        if (!s.empty()) text += ' ' + s;
    }
    return text;
}

std::string UTF8Of(const std::string& s) {
    return tb::MacRomanToUTF8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Pieces are joined in MacRoman and turned into UTF-8 once at the end. The long form adds the
// weekday and the full month name, as in Friday, January 5, 2024 9:05:00 AM.
std::string CarbonDate(uint32_t secs, bool withDate, bool withTime, bool longForm) {
    const tb::LocalDate d = tb::SecsToLocalDate(secs);
    std::string text;
    if (withDate) {
        text = WordDate(d, longForm);
        if (longForm) text = MacRomanOf(tb::LocaleWeekdayName(d.weekday, false)) + ", " + text;
    }
    if (withTime) {
        if (!text.empty()) text += ' ';
        text += TimeText(d, true);
    }
    return UTF8Of(text);
}

void DateText(tb::Str255 out, uint32_t secs, bool withTime, bool relative, bool abbreviated) {
    // Zero stands for no date: its text is the whole answer, without a time even when one is asked
    // for.
    if (secs == 0) {
        UGetLocalizedPString("day string date time zero", out);
        return;
    }
    // The relative word replaces only the date, so a time can still follow it. When there is no
    // such word, `out` is unwritten and the date fills it.
    if (!relative || !GetRelativeDateString(out, secs)) UDateString(secs, abbreviated, out);
    if (withTime) {
        AppendKey(out, "misc string date time separator");
        tb::Str255 time;
        UTimeString(secs, time);
        CatenatePStrings(out, time);
    }
}

}  // namespace

// With `abbreviated` the month is a short name, as in Jan 5, 2024; without it the date is all
// digits.
void UDateString(uint32_t secs, bool abbreviated, tb::Str255 out) {
    const tb::LocalDate d = tb::SecsToLocalDate(secs);
    SetText(out, abbreviated ? WordDate(d, false) : ShortDate(d));
}

void UTimeString(uint32_t secs, tb::Str255 out) { SetText(out, TimeText(tb::SecsToLocalDate(secs), false)); }

std::string UCarbonDateAsMediumString(uint32_t secs, bool withDate, bool withTime) {
    return CarbonDate(secs, withDate, withTime, false);
}

std::string UCarbonDateAsLongString(uint32_t secs, bool withDate, bool withTime) {
    return CarbonDate(secs, withDate, withTime, true);
}

bool GetRelativeDateString(tb::Str255 out, uint32_t secs) {
    // Local seconds are wall-clock seconds, so whole days count calendar days
    // whatever clock changes lie between: yesterday is the day before today
    // even when that day had 23 or 25 hours.
    const uint32_t day = secs / 86400, today = UGetDateTime() / 86400;
    if (day == today) {
        UGetLocalizedPString("day string today", out);
        return true;
    }
    // One is added to `day` rather than taken from `today`, so the unsigned count cannot wrap
    // below zero.
    if (day + 1 == today) {
        UGetLocalizedPString("day string yesterday", out);
        return true;
    }
    return false;
}

void DateToString(tb::Str255 out, uint32_t secs, bool withTime, bool relative) {
    DateText(out, secs, withTime, relative, true);
}

void DateToShortString(tb::Str255 out, uint32_t secs, bool withTime, bool relative) {
    DateText(out, secs, withTime, relative, false);
}
