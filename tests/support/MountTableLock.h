// The mount table is one for the whole machine: a test that reacts to every
// mount (an automatic scan of any new disk) would otherwise take the mounts
// other test processes make and unmount meanwhile. Tests that mount anything
// hold the lock shared for as long as their mount stands; a test that watches
// the whole table holds it alone. It is a lock file, so it holds across the
// test processes of one run and across runs on the same machine.
#pragma once

namespace qvtest {

class MountTableLock {
public:
    enum Use { kMounts, kWatchesAllMounts };
    explicit MountTableLock(Use use = kMounts);  // waits for the lock
    ~MountTableLock();
    MountTableLock(const MountTableLock&) = delete;
    MountTableLock& operator=(const MountTableLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qvtest
