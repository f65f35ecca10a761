// Root-folder files through one descriptor opened without following links;
// the descriptor is checked (regular file, the volume's device) before use.
#include "Toolbox/RootFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tb {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

OSErr CheckDescriptor(int fd, uint64_t device, struct stat& st) {
    if (::fstat(fd, &st) != 0) return OSErrFromErrno(errno);
    if (!S_ISREG(st.st_mode) || uint64_t(st.st_dev) != device) return paramErr;
    return noErr;
}

// O_NOFOLLOW turns a link into ELOOP; O_NONBLOCK keeps a FIFO from blocking
// the open before the descriptor can be checked.
constexpr int kOpenFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

OSErr OpenError(int err) {
    if (err == ELOOP || err == ENXIO || err == EISDIR) return paramErr;
    return OSErrFromErrno(err);
}

}  // namespace

OSErr ReadRootFile(const FSRef& ref, uint64_t device, size_t maxSize, std::vector<uint8_t>& data) {
    data.clear();
    Descriptor fd(::open(ref.path.c_str(), O_RDONLY | kOpenFlags));
    if (fd.get() < 0) return OpenError(errno);
    struct stat st;
    if (OSErr err = CheckDescriptor(fd.get(), device, st); err != noErr) return err;
    if (uint64_t(st.st_size) > maxSize) return paramErr;
    data.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pread(fd.get(), data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return OSErrFromErrno(errno);
        if (n == 0) break;  // the file shrank while being read
        done += size_t(n);
    }
    data.resize(done);
    return noErr;
}

OSErr WriteRootFile(const FSRef& ref, uint64_t device, const uint8_t* data, size_t len, bool create) {
    int flags = O_WRONLY | kOpenFlags | (create ? O_CREAT | O_EXCL : 0);
    Descriptor fd(::open(ref.path.c_str(), flags, 0644));
    if (fd.get() < 0) return create && errno == EEXIST ? OSErr(dupFNErr) : OpenError(errno);
    struct stat st;
    if (OSErr err = CheckDescriptor(fd.get(), device, st); err != noErr) return err;
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd.get(), data + done, len - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return OSErrFromErrno(errno);
        done += size_t(n);
    }
    if (::ftruncate(fd.get(), off_t(len)) != 0) return OSErrFromErrno(errno);
    return noErr;
}

}  // namespace tb
