// A desktop application that only records what it is handed: a script, its
// desktop entry, and the user's default applications naming it for text,
// scripts, programs, desktop entries, Zip archives, other files and folders, in the run's pinned XDG folders (whose lock it holds). Each
// launch appends one line, the paths it was given, to a log.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ClipboardLock.h"

namespace qvtest {

class LaunchRecorder {
public:
    LaunchRecorder();
    ~LaunchRecorder();
    LaunchRecorder(const LaunchRecorder&) = delete;
    LaunchRecorder& operator=(const LaunchRecorder&) = delete;

    // False (the test should skip) when the XDG folders are not the test run's own.
    bool ready() const { return ready_; }
    // The launches so far, each the paths it was given.
    std::vector<std::vector<std::string>> Launches() const;
    // Waits until `count` launches were recorded; the launched program runs
    // by itself, so the wait is bounded generously and never measured.
    std::vector<std::vector<std::string>> WaitForLaunches(size_t count) const;

private:
    SharedLock lock_{"desktop-applications"};
    bool ready_ = false;
    std::string log_, mimeapps_;
};

}  // namespace qvtest
