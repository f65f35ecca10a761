#include "tests/support/MountTableLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvtest {

namespace {
// Outside the per-run folders on purpose: every run on this machine shares it.
constexpr const char* kLockPath = "/tmp/quorvane-tests-mount-table.lock";
}  // namespace

MountTableLock::MountTableLock(Use use) {
    const mode_t old = umask(0);
    fd_ = open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    umask(old);
    if (fd_ < 0) fd_ = open(kLockPath, O_RDONLY | O_CLOEXEC);  // made by another user
    if (fd_ < 0) return;  // no lock to be had: the tests run as before
    const int op = use == kWatchesAllMounts ? LOCK_EX : LOCK_SH;
    while (flock(fd_, op) != 0 && errno == EINTR) {
    }
}

MountTableLock::~MountTableLock() {
    if (fd_ >= 0) close(fd_);  // closing the only descriptor lets the lock go
}

}  // namespace qvtest
