// Folders whose file system tests choose: a small tmpfs that fills up for
// real, and a read-only bind mount of a folder over itself. Both need root;
// mounted() tells whether the mount was made (tests skip without it).
#pragma once

#include <string>
#include <vector>

#include "tests/support/MountTableLock.h"

namespace qvtest {

class SmallFileSystem {
public:
    // Makes the folder when missing and mounts a tmpfs of `size` (mount's size option) on it.
    explicit SmallFileSystem(const std::string& path, const char* size = "96k");
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    MountTableLock lock_;  // taken before the mount, let go after it is gone
    std::string path_;
    bool mounted_ = false;
};

class ReadOnlyFolder {
public:
    // Binds the existing folder over itself, read only.
    explicit ReadOnlyFolder(const std::string& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool mounted() const { return mounted_; }

private:
    MountTableLock lock_;  // taken before the mount, let go after it is gone
    std::string path_;
    bool mounted_ = false;
};

// The names in a folder, "." and ".." aside, sorted.
std::vector<std::string> FolderEntries(const std::string& path);

}  // namespace qvtest
