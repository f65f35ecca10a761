// The preferences folder, the program's folder and appending to a file, on
// the XDG base directories, /proc/self/exe and O_APPEND.
#include "Toolbox/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

std::string sTestApplicationFolder;

// Makes `path` a folder when it is missing, with mode 0700; a node of another
// kind there is an error.
OSErr EnsurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return noErr;
    if (errno != EEXIST) return OSErrFromErrno(errno);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    return S_ISDIR(st.st_mode) ? OSErr(noErr) : OSErr(dupFNErr);
}

}  // namespace

OSErr FSFindPreferencesFolder(FSRef& out) {
    out = FSRef();
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return fnfErr;
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (OSErr err = EnsurePrivateFolder(base)) return err;
    const std::string folder = base + "/quorvane";
    if (OSErr err = EnsurePrivateFolder(folder)) return err;
    return FSPathMakeRef(folder, out);
}

OSErr FSFindApplicationFolder(FSRef& out) {
    out = FSRef();
    if (!sTestApplicationFolder.empty()) return FSPathMakeRef(sTestApplicationFolder, out);
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return OSErrFromErrno(errno);
    std::string path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return fnfErr;
    return FSPathMakeRef(slash == 0 ? "/" : path.substr(0, slash), out);
}

void SetApplicationFolderForTesting(const std::string& path) { sTestApplicationFolder = path; }

OSErr FSAppendToFile(const FSRef& ref, const void* data, size_t count) {
    if (!ref.IsValid()) return paramErr;
    int fd = open(ref.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? OSErr(paramErr) : OSErrFromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return paramErr;
    }
    OSErr err = noErr;
    ssize_t n;
    do n = write(fd, data, count); while (n < 0 && errno == EINTR);
    if (n < 0) err = OSErrFromErrno(errno);
    else if (size_t(n) != count) err = dskFulErr;
    // A write cut short is taken back, so that a later append never lands behind a torn tail.
    if (err != noErr && n > 0 && ftruncate(fd, st.st_size) != 0) err = ioErr;
    if (err == noErr && fsync(fd) != 0) err = OSErrFromErrno(errno);
    if (close(fd) != 0 && err == noErr) err = OSErrFromErrno(errno);
    return err;
}

}  // namespace tb
