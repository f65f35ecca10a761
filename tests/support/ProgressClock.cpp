/*
 * Replaces the status code's tick source with a counter that moves on by one at each reading, and
 * uses those readings to inspect the progress window and stop the operation. The state is
 * file-wide, because the tick source is a plain function, so two clocks must not overlap.
 */
#include "tests/support/ProgressClock.h"

#include "Sources/MoreInterface/operationStatus.h"
#include "Toolbox/Dialogs.h"

namespace qvtest {

namespace {

constexpr uint32_t kEscapeKey = 0xff1b;
uint32_t sNow = 0;
bool sStop = false, sStopped = false;
ProgressSeen sSeen;

uint32_t Tick() {
    if (statusWindow && !sSeen.shown) {
        sSeen.shown = true;
        int32_t value = 0;
        tb::ProgressTestState(sSeen.title, value, sSeen.maximum, sSeen.stopButton);
    }
    // sStopped is set before the click or key press, so one clock stops its operation once at
    // most.
    if (statusWindow && sStop && !sStopped) {
        sStopped = true;
        if (sSeen.stopButton) tb::ProgressTestClickStop();
        else tb::ProgressTestPressKey(kEscapeKey, false);
    }
    return ++sNow;
}

}  // namespace

ProgressClock::ProgressClock(bool stop) {
    ResetLongOperation();
    sNow = 1000;
    sStop = stop;
    sStopped = false;
    sSeen = ProgressSeen();
    SetStatusTickSourceForTests(Tick);
}

ProgressClock::~ProgressClock() {
    SetStatusTickSourceForTests(nullptr);
    ResetLongOperation();
}

const ProgressSeen& ProgressClock::seen() const { return sSeen; }

}  // namespace qvtest
