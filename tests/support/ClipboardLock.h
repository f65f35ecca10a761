// The test programs of one run share one virtual display and so one desktop
// clipboard: a test that puts text on it, or reads it back, holds this lock
// for its whole length, so that no other test takes the clipboard meanwhile.
#pragma once

namespace qvtest {

class ClipboardLock {
public:
    ClipboardLock();
    ~ClipboardLock();
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qvtest
