// The scratch folder and its files on Linux: folders are opened with
// O_DIRECTORY|O_NOFOLLOW and checked on the open descriptor, files are made
// with openat(O_CREAT|O_EXCL|O_NOFOLLOW) inside it. Calls Files and Volumes.
#include "Toolbox/ScratchFiles.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Toolbox/Volumes.h"

namespace tb {
namespace {

// An open descriptor of `path` when it is a folder of ours with mode 0700
// (not a link), else -1.
int OpenPrivateFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 07777) != 0700) {
        close(fd);
        return -1;
    }
    return fd;
}

// Makes every missing folder of `path` with mode 0700; the last one, when
// made here, gets 0700 whatever the umask.
void MakeFolders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    if (mkdir(path.c_str(), 0700) != 0) return;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_uid == getuid()) fchmod(fd, 0700);
    close(fd);
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : fallback;
}

// The candidate folders in the order they are tried.
std::vector<std::string> Candidates(FSVolumeRefNum volume) {
    std::vector<std::string> out;
    FSVolumeInfo info;
    if (volume != kFSInvalidVolumeRefNum && FSGetVolumeInfo(volume, info) == noErr && !info.mountPoint.empty()) {
        const std::string& root = info.mountPoint;
        out.push_back((root == "/" ? std::string() : root) + "/.quorvane-scratch-" + std::to_string(getuid()));
    }
    const char* home = std::getenv("HOME");
    std::string cache = EnvOr("XDG_CACHE_HOME", home && home[0] == '/' ? std::string(home) + "/.cache" : "");
    if (!cache.empty()) out.push_back(cache + "/quorvane/scratch");
    std::string runtime = EnvOr("XDG_RUNTIME_DIR", "");
    if (!runtime.empty()) out.push_back(runtime + "/quorvane");
    return out;
}

}  // namespace

OSErr FSFindScratchFolder(FSVolumeRefNum volume, FSRef& out) {
    out = FSRef();
    for (const std::string& path : Candidates(volume)) {
        MakeFolders(path);
        int fd = OpenPrivateFolder(path);
        if (fd < 0) continue;
        close(fd);
        out.path = path;
        FSGetVolumeForPath(path, out.volume);
        return noErr;
    }
    return afpAccessDenied;
}

OSErr FSCreateScratchFile(const FSRef& folder, const std::string& name, FSRef& out, FSIORefNum& refNum) {
    out = FSRef();
    refNum = 0;
    if (!folder.IsValid() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return paramErr;
    int dir = OpenPrivateFolder(folder.path);
    if (dir < 0) return afpAccessDenied;
    // The lock says the file is in use for as long as it is open here; it
    // goes with the process, however that ends. Another run clearing its
    // left-overs may take a new file in the moment before it is locked, so
    // the file is ours only once it is locked and still under its name.
    int fd = -1, err = 0;
    for (int attempt = 0; attempt < 8 && fd < 0 && err == 0; ++attempt) {
        fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            err = errno;
            break;
        }
        flock(fd, LOCK_EX);  // waits only while a clearing run holds it to remove it
        struct stat opened, named;
        const bool stillNamed = fstat(fd, &opened) == 0 &&
                                fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (!stillNamed) {
            close(fd);
            fd = -1;
        }
    }
    close(dir);
    if (fd < 0) return err ? OSErrFromErrno(err) : OSErr(ioErr);
    OSErr result = FSAdoptFork(fd, refNum);
    if (result != noErr) return result;
    out = FSRefChild(folder, name);
    out.volume = folder.volume;
    return noErr;
}

void FSRemoveLeftoverScratchFiles(FSVolumeRefNum volume) {
    for (const std::string& path : Candidates(volume)) {
        int dir = OpenPrivateFolder(path);
        if (dir < 0) continue;
        int listing = dup(dir);
        DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
        if (!d && listing >= 0) close(listing);
        while (d) {
            dirent* e = readdir(d);
            if (!e) break;
            struct stat st;
            if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            // A file another process still holds is in use, not left over.
            int fd = openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dir, e->d_name, 0);
            close(fd);
        }
        if (d) closedir(d);
        close(dir);
    }
}

}  // namespace tb
