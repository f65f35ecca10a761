// The 60 Hz tick count on the monotonic clock, delays, and the catalog's date
// form: local wall-clock seconds since 1 January 1904, through localtime_r.
#include "Toolbox/Clock.h"

#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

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

const int64_t sStartNanos = MonotonicNanos();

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
    return uint32_t((MonotonicNanos() - sStartNanos) * 60 / 1000000000);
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

}  // namespace tb
