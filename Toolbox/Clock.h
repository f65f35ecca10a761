// Time: the 60 Hz tick count, delays, and dates as seconds since 1904 in
// local time (the catalog's date form), clamped to the unsigned 32-bit range.
#pragma once

#include <cstdint>

namespace tb {

// Ticks (1/60 s) since the program started; monotonic.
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

// Tests pin "now" (local seconds since 1904); 0 goes back to the real clock.
void SetClockForTests(uint32_t nowSecs);

}  // namespace tb
