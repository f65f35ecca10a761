/*
 * Mounts file systems for tests and takes them down again, and lists folders in a fixed order.
 * Each mount class records whether its mount succeeded, and its destructor unmounts only in that
 * case. The destructor body runs before the members are destroyed, so the lock outlasts the mount.
 */
#include "tests/support/MountedFolder.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qvtest {

SmallFileSystem::SmallFileSystem(const std::string& path, const char* size) : path_(path) {
    mkdir(path.c_str(), 0755);
    const std::string options = std::string("size=") + size;
    // Without root the mount is not even tried.
    mounted_ = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) umount(path_.c_str());
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& path) : path_(path) {
    if (geteuid() != 0 || mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    // A bind mount takes the read-only flag only when remounted.
    if (mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        // Undone so that a failed remount does not leave a writable bind mount behind.
        umount(path.c_str());
        mounted_ = false;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) umount(path_.c_str());
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    // A folder that cannot be opened ends the loop at once and gives an empty list.
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qvtest
