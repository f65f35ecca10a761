// Real file trees and metadata images for tests. Uses POSIX directly: it
// builds fixtures, it is not part of the program.
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qvtest {

namespace {

// High byte first, as the Mac formats built here need whatever the host's byte order: 0x1234
// becomes 12 34.
void Put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, uint16_t(v >> 16)); Put16(b, uint16_t(v)); }
// Overwrites four bytes in place, so the vector must already reach at + 4.
void Patch32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24); b[at + 1] = uint8_t(v >> 16); b[at + 2] = uint8_t(v >> 8); b[at + 3] = uint8_t(v);
}

// A write may take fewer bytes than asked, so it goes on from where the last one ended. An
// interrupted call is tried again; a result of 0 counts as failure, since repeating it might not
// end.
bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        c += w;
        n -= size_t(w);
    }
    return true;
}

// Records a failure without ending the test, so callers carry on after it. The message uses errno,
// so it has to be called before another call changes that.
void Fail(const std::string& what, const std::string& path) {
    ADD_FAILURE() << "TreeBuilder: " << what << " " << path << ": " << std::strerror(errno);
}

}  // namespace

Bytes FinderInfoBytes(const FinderInfoSpec& fi) {
    Bytes b;
    Put32(b, fi.type);
    Put32(b, fi.creator);
    Put16(b, fi.flags);
    // Type, creator and flags take 10 bytes; the rest is zeroed up to the 32 bytes of a Finder
    // info block.
    b.resize(32, 0);
    return b;
}

ResourceForkBuilder& ResourceForkBuilder::Add(uint32_t type, int16_t id, const Bytes& data) {
    res_.push_back({type, id, data});
    return *this;
}

// Lays the fork out as a 256-byte header area, the data area and the map. One resource of 10 bytes
// gives 14 bytes of data with its length prefix, so the map starts at 270; the map takes 28 + 2 +
// 8 + 12 = 50 bytes, and the fork ends at 320.
Bytes ResourceForkBuilder::Build() const {
    const uint32_t dataOffset = 256;
    Bytes data;
    std::vector<uint32_t> offsets;
    for (const Res& r : res_) {
        // Offsets count from the start of the data area, not of the fork, and point at the length
        // prefix.
        offsets.push_back(uint32_t(data.size()));
        Put32(data, uint32_t(r.data.size()));
        data.insert(data.end(), r.data.begin(), r.data.end());
    }
    // Types in order of first appearance, each with its references.
    std::vector<uint32_t> types;
    for (const Res& r : res_) {
        bool seen = false;
        for (uint32_t t : types) seen = seen || t == r.type;
        if (!seen) types.push_back(r.type);
    }
    Bytes map(28, 0);
    const size_t typeListStart = map.size();
    Put16(map, uint16_t(types.size() - 1));
    // Reference lists are located from the start of the type list: 2 bytes for the count and 8 for
    // each type come first. With two types the first list is at 18; if it holds 3 references of 12
    // bytes, the second is at 54.
    size_t refListOffset = 2 + 8 * types.size();
    for (uint32_t t : types) {
        size_t count = 0;
        for (const Res& r : res_) count += r.type == t;
        Put32(map, t);
        Put16(map, uint16_t(count - 1));
        Put16(map, uint16_t(refListOffset));
        refListOffset += 12 * count;
    }
    // The types must come in the same order as in the loop above, because the list offsets written
    // there assume it.
    for (uint32_t t : types) {
        for (size_t i = 0; i < res_.size(); ++i) {
            if (res_[i].type != t) continue;
            Put16(map, uint16_t(res_[i].id));
            Put16(map, 0xFFFF);  // no name
            Put32(map, offsets[i] & 0x00FFFFFF);  // attributes 0, 24-bit data offset
            Put32(map, 0);
        }
    }
    // Filled in last, since the name list offset is the finished map's length. With one resource
    // these are 28 and 50.
    map[24] = uint8_t(typeListStart >> 8);
    map[25] = uint8_t(typeListStart);
    map[26] = uint8_t(map.size() >> 8);  // name list: empty, at the end
    map[27] = uint8_t(map.size());

    Bytes fork(dataOffset, 0);
    fork.insert(fork.end(), data.begin(), data.end());
    const uint32_t mapOffset = uint32_t(fork.size());
    fork.insert(fork.end(), map.begin(), map.end());
    Patch32(fork, 0, dataOffset);
    Patch32(fork, 4, mapOffset);
    Patch32(fork, 8, uint32_t(data.size()));
    Patch32(fork, 12, uint32_t(map.size()));
    // The map begins with a copy of the 16 header bytes, for which its first zeros were kept free.
    // The copy has to follow the four patches, or it would carry zeros.
    std::copy(fork.begin(), fork.begin() + 16, fork.begin() + mapOffset);
    return fork;
}

Bytes VersResource(uint8_t major, uint8_t minorBugfix, uint8_t stage, uint8_t nonRelease,
                   const std::string& shortVersion) {
    Bytes b{major, minorBugfix, stage, nonRelease, 0, 0};
    // Both strings, short and long, get the same text, each behind a one-byte length, so the text
    // must not exceed 255 bytes.
    b.push_back(uint8_t(shortVersion.size()));
    b.insert(b.end(), shortVersion.begin(), shortVersion.end());
    b.push_back(uint8_t(shortVersion.size()));
    b.insert(b.end(), shortVersion.begin(), shortVersion.end());
    return b;
}

Bytes ResourceForkWithVers(const Bytes& versBody) {
    return ResourceForkBuilder().Add(FourCC("vers"), 1, versBody).Build();
}

Bytes AppleDoubleImage(const FinderInfoSpec* fi, const Bytes& rsrc) {
    Bytes fiBytes = fi ? FinderInfoBytes(*fi) : Bytes();
    const uint16_t count = uint16_t((fi ? 1 : 0) + (rsrc.empty() ? 0 : 1));
    Bytes b;
    Put32(b, 0x00051607);
    Put32(b, 0x00020000);
    b.resize(24, 0);
    Put16(b, count);
    // Data starts after the 26-byte header and a 12-byte descriptor per entry. With both entries
    // the Finder info is at 50 and the resource fork at 50 + 32 = 82.
    uint32_t at = uint32_t(26 + 12 * count);
    if (fi) {
        Put32(b, 9);
        Put32(b, at);
        Put32(b, uint32_t(fiBytes.size()));
        at += uint32_t(fiBytes.size());
    }
    if (!rsrc.empty()) {
        Put32(b, 2);
        Put32(b, at);
        Put32(b, uint32_t(rsrc.size()));
    }
    // The bodies follow in the order in which the descriptors gave out their offsets.
    b.insert(b.end(), fiBytes.begin(), fiBytes.end());
    b.insert(b.end(), rsrc.begin(), rsrc.end());
    return b;
}

// Tries a real attribute on a short-lived file, because support depends on the file system that
// holds the folder. A folder that takes no new file also answers false.
bool XattrsSupported(const std::string& folder) {
    std::string probe = folder + "/.qv-xattr-probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    bool ok = setxattr(probe.c_str(), "user.qv.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

TreeBuilder::TreeBuilder(std::string root) : root_(std::move(root)) {}

std::string TreeBuilder::Path(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

// Makes the folders above the last name: "a/b/c" makes "a" and "a/b". The root is not among them,
// so it must exist or be made with Folder("") first.
void TreeBuilder::MakeParents(const std::string& rel) {
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        std::string dir = Path(rel.substr(0, slash));
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir", dir);
    }
}

std::string TreeBuilder::Folder(const std::string& rel) {
    MakeParents(rel);
    std::string p = Path(rel);
    if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir", p);
    return p;
}

// Goes down through folder descriptors, so the nested path can grow longer than the system accepts
// in one call. The caller owns the returned descriptor of the innermost folder and must close it;
// it is -1 after a failed open.
int TreeBuilder::Nest(const std::string& rel, const std::vector<std::string>& names) {
    int fd = open(Path(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open", Path(rel));
    for (size_t i = 0; i < names.size() && fd >= 0; ++i) {
        if (mkdirat(fd, names[i].c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdirat", names[i]);
        const int inner = openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (inner < 0) Fail("openat", names[i]);
        close(fd);
        fd = inner;
    }
    return fd;
}

std::string TreeBuilder::File(const std::string& rel, uint64_t size, char fill) {
    return FileWithBytes(rel, Bytes(size, uint8_t(fill)));
}

std::string TreeBuilder::FileWithBytes(const std::string& rel, const Bytes& content) {
    MakeParents(rel);
    std::string p = Path(rel);
    // An existing file is emptied and written anew, but a symlink at this path makes the call fail
    // instead of changing its target.
    int fd = open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        Fail("create", p);
        return p;
    }
    if (!WriteAll(fd, content.data(), content.size())) Fail("write", p);
    close(fd);
    return p;
}

std::string TreeBuilder::Symlink(const std::string& rel, const std::string& target) {
    MakeParents(rel);
    std::string p = Path(rel);
    if (symlink(target.c_str(), p.c_str()) != 0) Fail("symlink", p);
    return p;
}

std::string TreeBuilder::Fifo(const std::string& rel) {
    MakeParents(rel);
    std::string p = Path(rel);
    if (mkfifo(p.c_str(), 0644) != 0) Fail("mkfifo", p);
    return p;
}

std::string TreeBuilder::SparseFile(const std::string& rel, uint64_t size) {
    std::string p = File(rel, 0);
    // Extends the empty file without writing, so a huge size takes up hardly any disk space.
    if (truncate(p.c_str(), off_t(size)) != 0) Fail("truncate", p);
    return p;
}

std::string TreeBuilder::PreallocatedFile(const std::string& rel, uint64_t size, uint64_t reserved) {
    std::string p = File(rel, size);
    int fd = open(p.c_str(), O_WRONLY | O_CLOEXEC);
    // KEEP_SIZE reserves blocks without changing the file's length: a size of 100 with 1048576
    // reserved still reads as 100 bytes long.
    if (fd < 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(reserved)) != 0) Fail("fallocate", p);
    if (fd >= 0) close(fd);
    return p;
}

bool TreeBuilder::SetXattr(const std::string& rel, const std::string& name, const Bytes& value) {
    // Acts on a symlink itself and not on its target. Failure is answered, not recorded, so a test
    // can decide what a missing attribute means.
    return lsetxattr(Path(rel).c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

bool TreeBuilder::SetFinderInfo(const std::string& rel, const FinderInfoSpec& fi) {
    return SetXattr(rel, "user.com.apple.FinderInfo", FinderInfoBytes(fi));
}

bool TreeBuilder::SetResourceForkXattr(const std::string& rel, const Bytes& fork) {
    return SetXattr(rel, "user.com.apple.ResourceFork", fork);
}

std::string TreeBuilder::AppleDouble(const std::string& rel, const FinderInfoSpec* fi, const Bytes& rsrc) {
    // The sidecar lies beside its file with "._" before the last name: "a/b" gives "a/._b", and
    // "b" gives "._b".
    size_t slash = rel.rfind('/');
    std::string sidecar = slash == std::string::npos ? "._" + rel
                                                     : rel.substr(0, slash + 1) + "._" + rel.substr(slash + 1);
    return FileWithBytes(sidecar, AppleDoubleImage(fi, rsrc));
}

void TreeBuilder::SetTimes(const std::string& rel, int64_t mtime, int64_t atime) {
    struct timespec ts[2];
    // utimensat takes the access time first and the modification time second, the reverse of this
    // method's parameters.
    ts[0].tv_sec = time_t(atime);
    ts[0].tv_nsec = 0;
    ts[1].tv_sec = time_t(mtime);
    ts[1].tv_nsec = 0;
    std::string p = Path(rel);
    if (utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0) Fail("utimensat", p);
}

}  // namespace qvtest
