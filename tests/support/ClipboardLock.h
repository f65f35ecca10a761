// The test programs of one run share one virtual display, one desktop
// clipboard and the pinned XDG folders (the user's Trash, default
// applications): a test that uses one of them holds its lock for its whole
// length, so that no other test uses it meanwhile.
#pragma once

namespace qvtest {

class SharedLock {
public:
    explicit SharedLock(const char* name);
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    int fd_ = -1;
};

// Puts text on the clipboard or reads it back.
class ClipboardLock : public SharedLock {
public:
    ClipboardLock() : SharedLock("clipboard") {}
};

}  // namespace qvtest
