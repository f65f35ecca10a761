#include "tests/support/ClipboardLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qvtest {

// The run's runtime folder is shared by all its test programs.
SharedLock::SharedLock(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path =
        std::string(runtime && runtime[0] ? runtime : "/tmp") + "/quorvane-tests-" + name + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
}

SharedLock::~SharedLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace qvtest
