#include "tests/support/ScannerSleeps.h"

#include "Sources/Scanning/scanner.h"
#include "Toolbox/Events.h"

namespace qvtest {
namespace {

constexpr uint16_t kScannerMask = 0xFBFF;

std::vector<uint32_t> sWalking, sWaiting;
std::function<void(bool, uint32_t)> sOnWait;

void Observe(uint16_t mask, uint32_t sleepTicks) {
    if (mask != kScannerMask) return;
    const bool walking = currentData != nullptr;
    (walking ? sWalking : sWaiting).push_back(sleepTicks);
    if (sOnWait) sOnWait(walking, sleepTicks);
}

}  // namespace

ScannerSleepRecorder::ScannerSleepRecorder(std::function<void(bool, uint32_t)> onWait) {
    // No scan runs while a recorder is made; a test that built records by
    // hand may have left the scan's volume behind.
    currentData = nullptr;
    sWalking.clear();
    sWaiting.clear();
    sOnWait = std::move(onWait);
    tb::SetWaitNextEventObserverForTests(Observe);
}

ScannerSleepRecorder::~ScannerSleepRecorder() {
    tb::SetWaitNextEventObserverForTests(nullptr);
    sOnWait = nullptr;
}

const std::vector<uint32_t>& ScannerSleepRecorder::walking() const { return sWalking; }
const std::vector<uint32_t>& ScannerSleepRecorder::waiting() const { return sWaiting; }

}  // namespace qvtest
