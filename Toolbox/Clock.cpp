// The 60 Hz tick count on the monotonic clock, delays, and the catalog's date
// form: local wall-clock seconds since 1 January 1904, through localtime_r.
#include "Toolbox/Clock.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "Toolbox/Text.h"

namespace tb {
namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSecs1904To1970 = 2082844800;
constexpr int64_t kMaxSecs = 0xFFFFFFFFll;

uint32_t sPinnedNow = 0;

int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Offset of local time from UTC at a moment, in seconds (0 when unknown).
int64_t LocalOffsetUncached(int64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    tm parts{};
    if (!localtime_r(&t, &parts)) return 0;
    return parts.tm_gmtoff;
}

// A scan converts two dates per file, and localtime_r is costly. Zone offsets
// change only on quarter-hour boundaries, so the offset of a quarter hour is
// kept in a small direct-mapped cache, tied to the zone it was computed in.
struct OffsetSlot {
    int64_t bucket = INT64_MIN;
    int64_t offset = 0;
};
OffsetSlot sOffsetCache[256];
std::string sCachedZone;

int64_t LocalOffset(int64_t unixSeconds) {
    const char* zone = getenv("TZ");
    if (sCachedZone != (zone ? zone : "")) {
        sCachedZone = zone ? zone : "";
        for (OffsetSlot& slot : sOffsetCache) slot = OffsetSlot();
    }
    const int64_t bucket = unixSeconds >= 0 ? unixSeconds / 900 : (unixSeconds - 899) / 900;
    OffsetSlot& slot = sOffsetCache[uint64_t(bucket) % 256];
    if (slot.bucket != bucket) {
        slot.bucket = bucket;
        slot.offset = LocalOffsetUncached(unixSeconds);
    }
    return slot.offset;
}

}  // namespace

uint32_t TickCount() {
    // The monotonic clock counts from the system's start; whole microseconds
    // keep the product in range for centuries.
    return uint32_t(MonotonicNanos() / 1000 * 60 / 1000000);
}

void Delay(uint32_t ticks) {
    int64_t nanos = int64_t(ticks) * 1000000000 / 60;
    timespec left{time_t(nanos / 1000000000), long(nanos % 1000000000)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint32_t UTCToLocalSecs(const UTCDateTime& t) {
    if (!t.valid) return 0;
    // Far outside the 1904-2040 range the offset no longer matters: clamp first.
    if (t.unixSeconds < -kSecs1904To1970 - 2 * 86400) return 0;
    if (t.unixSeconds > kMaxSecs) return uint32_t(kMaxSecs);
    int64_t local = t.unixSeconds + LocalOffset(t.unixSeconds) + kSecs1904To1970;
    if (local < 0) return 0;
    if (local > kMaxSecs) return uint32_t(kMaxSecs);
    return uint32_t(local);
}

UTCDateTime LocalSecsToUTC(uint32_t secs) {
    UTCDateTime t;
    if (secs == 0) return t;
    int64_t localUnix = int64_t(secs) - kSecs1904To1970;
    // The offset is that of the moment itself: guess with the wall clock's
    // offset, then correct with the offset at the guess.
    int64_t guess = localUnix - LocalOffset(localUnix);
    t.unixSeconds = localUnix - LocalOffset(guess);
    t.valid = true;
    return t;
}

uint32_t GetDateTime() {
    if (sPinnedNow) return sPinnedNow;
    return UTCToLocalSecs({int64_t(time(nullptr)), true});
}

void SetClockForTests(uint32_t nowSecs) { sPinnedNow = nowSecs; }

// ---------------------------------------------------------------------------
// Calendar arithmetic on wall-clock seconds since 1904

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& y, int8_t& m, int8_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int8_t(doy - (153 * mp + 2) / 5 + 1);
    m = int8_t(mp < 10 ? mp + 3 : mp - 9);
    y = int32_t(yoe + era * 400 + (m <= 2));
}

const int64_t kDays1904 = DaysFromCivil(1904, 1, 1);

}  // namespace

LocalDate SecsToLocalDate(uint32_t secs) {
    LocalDate d;
    const int64_t days = secs / 86400, rest = secs % 86400;
    CivilFromDays(kDays1904 + days, d.year, d.month, d.day);
    d.hour = int8_t(rest / 3600);
    d.minute = int8_t(rest / 60 % 60);
    d.second = int8_t(rest % 60);
    d.weekday = int8_t((days + 5) % 7);
    return d;
}

uint32_t LocalDateToSecs(int32_t year, int month, int day, int hour, int minute, int second) {
    // Months outside 1-12 carry into the year first.
    int64_t y = year, m = month - 1;
    y += m >= 0 ? m / 12 : (m - 11) / 12;
    m -= (m >= 0 ? m / 12 : (m - 11) / 12) * 12;
    const int64_t days = DaysFromCivil(y, m + 1, 1) + (day - 1) - kDays1904;
    const int64_t secs = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    if (secs < 0) return 0;
    if (secs > kMaxSecs) return uint32_t(kMaxSecs);
    return uint32_t(secs);
}

// ---------------------------------------------------------------------------
// The international settings from the C library's locale

namespace {

// The first character of a UTF-8 text in Mac Roman; the no-break spaces that
// locales use between thousands become Mac Roman's own; `fallback` otherwise.
uint8_t FirstMacRomanChar(const std::string& utf8, uint8_t fallback) {
    if (utf8.empty()) return fallback;
    Str255 p;
    UTF8ToPStr(utf8, p, sizeof p);
    const unsigned char first = static_cast<unsigned char>(utf8[0]);
    if (utf8.compare(0, 3, "\xE2\x80\xAF") == 0 || utf8.compare(0, 2, "\xC2\xA0") == 0) return 0xCA;
    if (p[0] == 0 || (p[1] == '?' && first != '?')) return fallback;
    return p[1];
}

// Reads the order of day, month and year and the separator from a strftime
// date format.
void ParseDateFormat(std::string fmt, uint8_t* out) {
    // Composite conversions stand for their parts.
    for (size_t at; (at = fmt.find("%D")) != std::string::npos;) fmt.replace(at, 2, "%m/%d/%y");
    for (size_t at; (at = fmt.find("%F")) != std::string::npos;) fmt.replace(at, 2, "%Y-%m-%d");
    char order[3];
    int found = 0;
    uint8_t separator = 0;
    bool dayZero = true, monthZero = true;
    for (size_t i = 0; i + 1 < fmt.size() && found < 3; ++i) {
        if (fmt[i] != '%') {
            if (found == 1 && !separator) separator = FirstMacRomanChar(fmt.substr(i, 3), 0);
            continue;
        }
        size_t j = i + 1;
        bool noPad = false;
        while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '_' || fmt[j] == '0' || fmt[j] == 'E' ||
                                  fmt[j] == 'O')) {
            if (fmt[j] == '-' || fmt[j] == '_') noPad = true;
            ++j;
        }
        if (j >= fmt.size()) break;
        const char c = fmt[j];
        if (c == 'd' || c == 'e') {
            order[found++] = 'd';
            dayZero = c == 'd' && !noPad;
        } else if (c == 'm') {
            order[found++] = 'm';
            monthZero = !noPad;
        } else if (c == 'y' || c == 'Y') {
            order[found++] = 'y';
        }
        i = j;
    }
    static const char* const kOrders[6] = {"mdy", "dmy", "ymd", "myd", "dym", "ydm"};
    out[7] = 0;
    if (found == 3)
        for (int k = 0; k < 6; ++k)
            if (std::string(order, 3) == kOrders[k]) out[7] = uint8_t(k);
    out[8] = uint8_t((monthZero ? 0x40 : 0) | (dayZero ? 0x20 : 0));
    out[9] = separator ? separator : '/';
}

void ParseTimeFormat(std::string fmt, uint8_t* out) {
    for (size_t at; (at = fmt.find("%r")) != std::string::npos;) fmt.replace(at, 2, "%I:%M:%S %p");
    for (size_t at; (at = fmt.find("%T")) != std::string::npos;) fmt.replace(at, 2, "%H:%M:%S");
    for (size_t at; (at = fmt.find("%R")) != std::string::npos;) fmt.replace(at, 2, "%H:%M");
    const bool twelve = fmt.find("%I") != std::string::npos || fmt.find("%l") != std::string::npos;
    out[10] = twelve ? 255 : 0;
    uint8_t separator = ':';
    for (const char* hour : {"%H", "%I", "%l", "%k"}) {
        const size_t at = fmt.find(hour);
        if (at != std::string::npos && at + 2 < fmt.size() && fmt[at + 2] != '%') {
            separator = FirstMacRomanChar(fmt.substr(at + 2, 3), ':');
            break;
        }
    }
    out[20] = separator;
}

// Up to four Mac Roman characters of a suffix; zeros fill the rest.
void PutSuffix(const std::string& utf8, uint8_t* out) {
    Str255 p;
    UTF8ToPStr(utf8, p, sizeof p);
    for (int k = 0; k < 4; ++k) out[k] = k < p[0] ? p[k + 1] : 0;
}

// The user's locale, or C when the environment names one that is not installed.
locale_t UserLocale() {
    static locale_t sLocale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", locale_t(0));
        if (!l) l = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return l;
    }();
    return sLocale;
}

std::string LangInfo(nl_item item) {
    const char* s = nl_langinfo_l(item, UserLocale());
    return s ? s : "";
}

}  // namespace

void IntlRecordFromLocale(const LocaleFields& f, uint8_t out[kIntlRecordSize]) {
    for (int k = 0; k < kIntlRecordSize; ++k) out[k] = 0;
    out[0] = FirstMacRomanChar(f.decimalPoint, '.');
    out[1] = FirstMacRomanChar(f.thousandsSeparator, out[0] == ',' ? '.' : ',');
    ParseDateFormat(f.dateFormat, out);
    ParseTimeFormat(f.timeFormat, out);
    PutSuffix(f.am.empty() ? "AM" : f.am, out + 12);
    PutSuffix(f.pm.empty() ? "PM" : f.pm, out + 16);
}

LocaleFields UserLocaleFields() {
    LocaleFields f;
    f.decimalPoint = LangInfo(RADIXCHAR);
    f.thousandsSeparator = LangInfo(THOUSEP);
    f.dateFormat = LangInfo(D_FMT);
    f.timeFormat = LangInfo(T_FMT);
    f.am = LangInfo(AM_STR);
    f.pm = LangInfo(PM_STR);
    return f;
}

void GetIntlResource0(uint8_t out[kIntlRecordSize]) { IntlRecordFromLocale(UserLocaleFields(), out); }

std::string LocaleMonthName(int month, bool abbreviated) {
    if (month < 1 || month > 12) return "";
    return LangInfo(nl_item((abbreviated ? ABMON_1 : MON_1) + month - 1));
}

std::string LocaleWeekdayName(int weekday, bool abbreviated) {
    if (weekday < 0 || weekday > 6) return "";
    return LangInfo(nl_item((abbreviated ? ABDAY_1 : DAY_1) + weekday));
}

}  // namespace tb
