// A clock for the long-operation progress of saves and opens in tests: each
// reading moves it one tick on, so an operation of enough steps shows its
// window after the protocol's second without the test waiting. Once the window
// is up it notes what the window shows and, when asked, clicks its Stop
// button (or presses Esc where it has none).
#pragma once

#include <cstdint>
#include <string>

namespace qvtest {

struct ProgressSeen {
    bool shown = false;
    std::string title;
    int32_t maximum = 0;
    bool stopButton = false;
};

class ProgressClock {
public:
    explicit ProgressClock(bool stop = false);
    ~ProgressClock();  // the real clock again, every operation state ended
    ProgressClock(const ProgressClock&) = delete;
    ProgressClock& operator=(const ProgressClock&) = delete;
    const ProgressSeen& seen() const;
};

}  // namespace qvtest
