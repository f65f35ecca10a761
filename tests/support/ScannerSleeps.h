// Records the sleeps the scanner's event check asks WaitNextEvent for,
// told apart by whether a disk's records were being built at the time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qvtest {

class ScannerSleepRecorder {
public:
    // `onWait`, when given, runs after each recorded call (walking: a disk's
    // records were being built), so that a test can act while a loop waits.
    explicit ScannerSleepRecorder(std::function<void(bool walking, uint32_t sleepTicks)> onWait = nullptr);
    ~ScannerSleepRecorder();
    ScannerSleepRecorder(const ScannerSleepRecorder&) = delete;
    ScannerSleepRecorder& operator=(const ScannerSleepRecorder&) = delete;
    const std::vector<uint32_t>& walking() const;
    const std::vector<uint32_t>& waiting() const;
};

}  // namespace qvtest
