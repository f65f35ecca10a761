// Data folders and access modes on Linux.
#include "Toolbox/DataFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tb {
namespace {

std::string UserDataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// Makes each missing folder of an absolute path, mode 0700.
OSErr MakeFolders(const std::string& path) {
    // The search starts at 1 to pass over the root slash. For "/a/b" the parts are "/a", then,
    // with slash at npos, the whole "/a/b", where the loop returns.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        struct stat st;
        // EEXIST counts as success, since another process may make the folder between stat and
        // mkdir.
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return OSErrFromErrno(errno);
        if (slash == std::string::npos) return noErr;
    }
}

// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OSErr FSFindUserDataFolder(const std::string& name, bool create, FSRef& out) {
    const std::string path = UserDataHome() + "/quorvane/" + name;
    if (!IsFolder(path)) {
        if (!create) return fnfErr;
        if (OSErr err = MakeFolders(path)) return err;
    }
    return FSPathMakeRef(path, out);
}

std::vector<FSRef> FSShippedDataFolders(const std::string& name) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
    std::vector<FSRef> out;
    // A last entry ends at list.size(), which puts start one past it and stops the loop. "/a:/b"
    // (size 5) gives "/a" with start 3, then "/b" with start 6.
    for (size_t start = 0; start <= list.size();) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string dir = list.substr(start, colon - start);
        start = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;
        const std::string path = dir + "/quorvane/" + name;
        FSRef ref;
        if (IsFolder(path) && FSPathMakeRef(path, ref) == noErr) out.push_back(ref);
    }
    return out;
}

OSErr FSGetAccessMode(const FSRef& ref, uint32_t& mode) {
    struct stat st;
    if (!ref.IsValid()) return paramErr;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    // The mask drops the file type bits: st_mode 0100644 gives 0644. On an error return, mode is
    // left as it was.
    mode = uint32_t(st.st_mode & 07777);
    return noErr;
}

OSErr FSSetAccessMode(const FSRef& ref, uint32_t mode) {
    if (!ref.IsValid()) return paramErr;
    // Opened without following a link, so that the mode lands on the file itself.
    const int fd = open(ref.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    struct stat st;
    int result = fstat(fd, &st);
    // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so a link has to be refused
    // here.
    if (result == 0 && S_ISLNK(st.st_mode)) result = -1, errno = ELOOP;
    // fchmod rejects an O_PATH descriptor, so the change goes through its /proc/self/fd entry,
    // which leads to the opened node even if the path has since been replaced.
    if (result == 0) result = fchmodat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), mode_t(mode & 07777), 0);
    // Saved first because close may overwrite errno.
    const int err = errno;
    close(fd);
    return result == 0 ? OSErr(noErr) : OSErrFromErrno(err);
}

}  // namespace tb
