// Finder metadata kept beside files on Linux: FinderInfo and resource fork
// xattrs (hfsplus, user.*, netatalk, Samba), AppleDouble "._name" sidecars,
// comments, and a bounds-checked resource map reader for 'vers' resources.
#include "Toolbox/FinderInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Toolbox/Endian.h"

// listxattrat(2) lists a node's attributes relative to an open folder, which
// spares the walk a path lookup per entry. Older kernels answer ENOSYS.
#if !defined(SYS_listxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_listxattrat 465
#endif

namespace tb {

namespace {

constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kEntryResourceFork = 2;
constexpr uint32_t kEntryFinderInfo = 9;
// Magic 4, version 4, filler 16 and entry count 2 bytes make 26; each entry that follows has an
// id, an offset and a length of 4 bytes each, which makes 12.
constexpr size_t kAppleDoubleHeader = 26;
constexpr size_t kAppleDoubleEntry = 12;
// What is read of a sidecar to find its entries; Finder info lies near the start.
constexpr size_t kSidecarHead = 64 * 1024;
// A resource fork larger than this is not read into memory.
constexpr size_t kMaxForkBytes = 64 * 1024 * 1024;
constexpr uint32_t kAfpInfoMagic = 0x41465000;  // "AFP\0"
constexpr size_t kAfpInfoFinderInfo = 16;
constexpr uint32_t kHFSPlusMagic = 0x482b;

const char kXattrFinderInfoHFS[] = "osx.com.apple.FinderInfo";
const char kXattrFinderInfo[] = "user.com.apple.FinderInfo";
const char kXattrNetatalk[] = "user.org.netatalk.Metadata";
const char kXattrAfpInfo[] = "user.DosStream.AFP_AfpInfo:$DATA";
const char kXattrResourceFork[] = "user.com.apple.ResourceFork";
const char kXattrComment[] = "user.xdg.comment";

// Tells a file system that keeps no attributes from a node that merely lacks the one asked for,
// which is ENODATA.
bool NoXattrErrno(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// Rounds up to whole blocks: 5000 bytes in blocks of 4096 give 8192. A block size of 0 leaves the
// number as it is, which also avoids dividing by zero.
uint64_t RoundUp(uint64_t n, uint32_t block) {
    if (block == 0) return n;
    return (n + block - 1) / block * block;
}

// Parses an AppleDouble image of which `len` bytes are at hand and which is
// `total` bytes long: every entry must lie inside `total`, and the Finder info
// entry inside the bytes at hand.
bool ParseAppleDoubleView(const uint8_t* bytes, size_t len, uint64_t total, NodeMetadata& out,
                          uint64_t* rsrcOffset) {
    out = NodeMetadata();
    if (!bytes || len < kAppleDoubleHeader || total < len) return false;
    BEReader r(bytes, len);
    const uint32_t magic = r.U32();
    const uint32_t version = r.U32();
    if (magic != kAppleDoubleMagic && magic != kAppleSingleMagic) return false;
    if (version != 0x00010000 && version != 0x00020000) return false;
    r.Skip(16);
    const uint16_t count = r.U16();
    // The whole entry table must be at hand before the loop reads it: two entries need 26 + 24 =
    // 50 bytes.
    if (kAppleDoubleHeader + size_t(count) * kAppleDoubleEntry > len) return false;
    bool haveFinderInfo = false, haveRsrc = false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t id = r.U32();
        const uint64_t offset = r.U32();
        const uint64_t length = r.U32();
        // Written as a subtraction after the offset is known to fit, so the check cannot wrap. It
        // uses `total` and not `len`, because a resource fork may well lie beyond the head that
        // ParseSidecarFD read.
        if (offset > total || length > total - offset) return false;
        if (id == kEntryFinderInfo && !haveFinderInfo) {
            haveFinderInfo = true;
            // Sixteen bytes are all that ParseFinderInfo reads. A shorter entry, or one whose
            // bytes are not at hand, is passed over without failing the image, and as the first of
            // its kind it still keeps a later duplicate from being used.
            if (length < 16 || offset + 16 > len) continue;
            out.hasFinderInfo = ParseFinderInfo(bytes + offset, size_t(std::min<uint64_t>(length, 32)),
                                                out.finderInfo);
        } else if (id == kEntryResourceFork && !haveRsrc) {
            haveRsrc = true;
            out.hasResourceFork = length > 0;
            out.rsrcLogicalSize = length;
            out.rsrcPhysicalSize = length;
            if (rsrcOffset) *rsrcOffset = offset;
        }
    }
    return r.ok();
}

// The value must hold 16 bytes of header and 32 of Finder info, 48 in all. The length is tested
// first, since reading the magic needs four bytes.
bool ParseAfpInfo(const uint8_t* bytes, size_t len, FinderInfo& out) {
    if (len < kAfpInfoFinderInfo + 32 || GetBE32(bytes) != kAfpInfoMagic) return false;
    return ParseFinderInfo(bytes + kAfpInfoFinderInfo, 32, out);
}

std::string ChildPath(const std::string& folder, const char* name) {
    FSRef parent;
    parent.path = folder;
    return FSRefChild(parent, name).path;
}

// Splits "/a/b" into "/a" and "b".
void SplitPath(const std::string& path, std::string& parent, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent = ".";
        name = path;
        return;
    }
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// Set once by whichever thread finds the call missing (folders are read ahead on workers).
std::atomic<bool> sNoListxattrat{false};

// The node's full path, made only when a call needs it (most nodes have no
// attributes, and listxattrat works from the open folder).
class NodePath {
public:
    // Keeps a reference to the probe, so the probe must outlive this object and its folder and
    // name must not change before the path is made.
    explicit NodePath(const MetadataProbe& probe) : probe_(probe) {}
    const std::string& get() {
        if (path_.empty()) path_ = ChildPath(*probe_.folderPath, probe_.name);
        return path_;
    }
    const char* c_str() { return get().c_str(); }

private:
    const MetadataProbe& probe_;
    std::string path_;
};

// Answers as llistxattr does: the number of bytes, or -1 with the reason in errno, and with a size
// of 0 only the length needed. The full path is built only when the fallback is taken. Neither
// call follows a link.
ssize_t ListXattrs(int dirFD, const char* name, NodePath& fullPath, char* buf, size_t size) {
#ifdef SYS_listxattrat
    if (!sNoListxattrat) {
        long n = syscall(SYS_listxattrat, dirFD, name, AT_SYMLINK_NOFOLLOW, buf, size);
        if (n >= 0 || errno != ENOSYS) return ssize_t(n);
        sNoListxattrat = true;
    }
#else
    (void)dirFD;
    (void)name;
#endif
    return llistxattr(fullPath.c_str(), buf, size);
}

// Which of the attributes we read a node has.
struct XattrPresence {
    bool finderInfoHFS = false, finderInfo = false, netatalk = false, afpInfo = false, resourceFork = false;
};

// The list is a run of names, each ended by a zero byte, so the next one starts at length + 1:
// after "user.a" at 0 comes the name at 7. Names we do not read are skipped.
void NoteXattrNames(const char* list, size_t len, XattrPresence& p) {
    for (size_t i = 0; i < len;) {
        const char* n = list + i;
        const size_t l = strnlen(n, len - i);
        if (std::strcmp(n, kXattrFinderInfoHFS) == 0) p.finderInfoHFS = true;
        else if (std::strcmp(n, kXattrFinderInfo) == 0) p.finderInfo = true;
        else if (std::strcmp(n, kXattrNetatalk) == 0) p.netatalk = true;
        else if (std::strcmp(n, kXattrAfpInfo) == 0) p.afpInfo = true;
        else if (std::strcmp(n, kXattrResourceFork) == 0) p.resourceFork = true;
        i += l + 1;
    }
}

// Lists the node's attributes; false when it has none we can read. Clears
// `xattrsOK` when the file system keeps none at all.
bool ListNodeXattrs(const MetadataProbe& probe, NodePath& fullPath, bool& xattrsOK, XattrPresence& p) {
    char small[1024];
    ssize_t n = ListXattrs(probe.dirFD, probe.name, fullPath, small, sizeof small);
    if (n >= 0) {
        NoteXattrNames(small, size_t(n), p);
        return true;
    }
    if (NoXattrErrno(errno)) {
        xattrsOK = false;
        return false;
    }
    // ERANGE means the list is longer than 1024 bytes: ask for its length, then read it into a
    // larger buffer. The 256 spare bytes leave room for names added between the two calls, and a
    // list over 1 MiB is not read.
    if (errno != ERANGE) return false;
    ssize_t need = ListXattrs(probe.dirFD, probe.name, fullPath, nullptr, 0);
    if (need <= 0 || need > 1024 * 1024) return false;
    std::vector<char> big(size_t(need) + 256);
    n = ListXattrs(probe.dirFD, probe.name, fullPath, big.data(), big.size());
    if (n < 0) return false;
    NoteXattrNames(big.data(), size_t(n), p);
    return true;
}

// A small attribute value (Finder info, netatalk metadata, AfpInfo).
bool GetSmallXattr(NodePath& path, const char* name, std::vector<uint8_t>& out) {
    // A value over 4096 bytes makes the call fail with ERANGE and is then treated as if the
    // attribute were missing.
    out.resize(4096);
    ssize_t n = lgetxattr(path.c_str(), name, out.data(), out.size());
    if (n < 0) return false;
    out.resize(size_t(n));
    return true;
}

// Tries the sources in a fixed order and takes the first that parses, so a damaged value in one
// lets the next have its turn. Only attributes seen in the listing are fetched, which spares a
// call for each of the others.
bool FinderInfoFromXattrs(NodePath& path, const XattrPresence& p, FinderInfo& out) {
    std::vector<uint8_t> v;
    if (p.finderInfoHFS && GetSmallXattr(path, kXattrFinderInfoHFS, v) && ParseFinderInfo(v.data(), v.size(), out))
        return true;
    if (p.finderInfo && GetSmallXattr(path, kXattrFinderInfo, v) && ParseFinderInfo(v.data(), v.size(), out))
        return true;
    if (p.netatalk && GetSmallXattr(path, kXattrNetatalk, v)) {
        NodeMetadata md;
        if (ParseAppleDouble(v.data(), v.size(), md) && md.hasFinderInfo) {
            out = md.finderInfo;
            return true;
        }
    }
    return p.afpInfo && GetSmallXattr(path, kXattrAfpInfo, v) && ParseAfpInfo(v.data(), v.size(), out);
}

// Reads the head of an open sidecar and parses it.
bool ParseSidecarFD(int fd, NodeMetadata& out, uint64_t* rsrcOffset) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // At most 64 KiB are read, however long the fork is. The real file size goes along as `total`,
    // so an entry that lies further in is still accepted and its size reported.
    std::vector<uint8_t> head(std::min<uint64_t>(uint64_t(st.st_size), kSidecarHead));
    ssize_t n = pread(fd, head.data(), head.size(), 0);
    if (n < 0) return false;
    return ParseAppleDoubleView(head.data(), size_t(n), uint64_t(st.st_size), out, rsrcOffset);
}

// O_NONBLOCK keeps a pipe that happens to bear a sidecar's name from hanging the open, and
// O_NOFOLLOW refuses a link. The callers test for a regular file afterwards.
int OpenSidecarAt(int dirFD, const char* name) {
    return openat(dirFD, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool IsHFSPlusPath(const std::string& path) {
    struct statfs sfs;
    return statfs(path.c_str(), &sfs) == 0 && uint32_t(sfs.f_type) == kHFSPlusMagic;
}

bool ReadWholeFD(int fd, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
    out.resize(size_t(length));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = pread(fd, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the end means the file is shorter than expected, perhaps cut since its
        // size was taken; without this test the loop would not end.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// An empty fork is answered as fnfErr, like a missing one, so that ReadResourceFork goes on to the
// attribute and the sidecar.
OSErr ReadForkFile(const std::string& path, std::vector<uint8_t>& out) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fnfErr;
    struct stat st;
    OSErr err = noErr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) err = fnfErr;
    else if (uint64_t(st.st_size) > kMaxForkBytes) err = memFullErr;
    else if (!ReadWholeFD(fd, 0, uint64_t(st.st_size), out)) err = ioErr;
    close(fd);
    return err;
}

}  // namespace

// Reads the first 16 bytes, big-endian: type at 0, creator at 4, flags at 8, the location's v at
// 10 and h at 12, folder at 14. The casts to int16_t keep negative positions: 0xFFFF is -1. A
// false answer leaves `out` untouched.
bool ParseFinderInfo(const uint8_t* bytes, size_t len, FinderInfo& out) {
    if (!bytes || len < 16) return false;
    out.fdType = GetBE32(bytes);
    out.fdCreator = GetBE32(bytes + 4);
    out.fdFlags = GetBE16(bytes + 8);
    out.fdLocation.v = int16_t(GetBE16(bytes + 10));
    out.fdLocation.h = int16_t(GetBE16(bytes + 12));
    out.fdFldr = GetBE16(bytes + 14);
    return true;
}

// The exact reverse of ParseFinderInfo. Bytes 16 to 31 have no field in FinderInfo and are left
// zero, so a caller who wants to keep their old content must copy it in afterwards.
void FlattenFinderInfo(const FinderInfo& info, uint8_t out[32]) {
    std::memset(out, 0, 32);
    PutBE32(out, info.fdType);
    PutBE32(out + 4, info.fdCreator);
    PutBE16(out + 8, info.fdFlags);
    PutBE16(out + 10, uint16_t(info.fdLocation.v));
    PutBE16(out + 12, uint16_t(info.fdLocation.h));
    PutBE16(out + 14, info.fdFldr);
}

bool ParseAppleDouble(const uint8_t* bytes, size_t len, NodeMetadata& out, uint64_t* rsrcOffset) {
    return ParseAppleDoubleView(bytes, len, len, out, rsrcOffset);
}

// Finder info and resource fork are settled separately, each from the first place that has it:
// attributes and the hfsplus fork come before the sidecar, which only fills gaps. `xattrsOK` goes
// in and out: once a node shows that the file system keeps no attributes, a caller passing it on
// spares the listing for the nodes that follow.
void ProbeNodeMetadata(const MetadataProbe& probe, bool& xattrsOK, NodeMetadata& out) {
    out = NodeMetadata();
    NodePath fullPath(probe);
    XattrPresence present;
    if (xattrsOK && ListNodeXattrs(probe, fullPath, xattrsOK, present))
        out.hasFinderInfo = FinderInfoFromXattrs(fullPath, present, out.finderInfo);

    if (probe.isFile && probe.hfsPlus) {  // hfsplus shows the fork as "name/rsrc"
        struct statx st;
        const std::string rsrc = std::string(probe.name) + "/rsrc";
        if (statx(probe.dirFD, rsrc.c_str(), AT_SYMLINK_NOFOLLOW, STATX_SIZE | STATX_BLOCKS, &st) == 0 &&
            st.stx_size > 0) {
            out.hasResourceFork = true;
            out.rsrcLogicalSize = st.stx_size;
            // statx counts blocks in units of 512 bytes, whatever the file system's own block size
            // is.
            out.rsrcPhysicalSize = uint64_t(st.stx_blocks) * 512;
        }
    }
    if (probe.isFile && !out.hasResourceFork && present.resourceFork) {
        // A size of 0 asks only for the value's length, so the fork itself is not read here.
        ssize_t n = lgetxattr(fullPath.c_str(), kXattrResourceFork, nullptr, 0);
        if (n > 0) {
            out.hasResourceFork = true;
            out.rsrcLogicalSize = uint64_t(n);
            out.rsrcPhysicalSize = RoundUp(uint64_t(n), probe.blockSize);
        }
    }
    // The sidecar is opened only when it can still add something. A folder has no fork to look
    // for, so Finder info alone is enough to skip it.
    if (probe.sidecarName && (!out.hasFinderInfo || (probe.isFile && !out.hasResourceFork))) {
        int fd = OpenSidecarAt(probe.dirFD, probe.sidecarName);
        NodeMetadata side;
        if (fd >= 0 && ParseSidecarFD(fd, side, nullptr)) {
            if (!out.hasFinderInfo && side.hasFinderInfo) {
                out.hasFinderInfo = true;
                out.finderInfo = side.finderInfo;
            }
            if (probe.isFile && !out.hasResourceFork && side.hasResourceFork) {
                out.hasResourceFork = true;
                out.rsrcLogicalSize = side.rsrcLogicalSize;
                out.rsrcPhysicalSize = RoundUp(side.rsrcLogicalSize, probe.blockSize);
            }
        }
        if (fd >= 0) close(fd);
    }
}

// Any failure but "not supported" counts as keeping attributes, above all ENODATA, the usual
// answer for a node that has no Finder info.
bool FileSystemKeepsXattrs(const std::string& path) {
    return lgetxattr(path.c_str(), kXattrFinderInfo, nullptr, 0) >= 0 || !NoXattrErrno(errno);
}

// Builds a probe for a single path and hands it to ProbeNodeMetadata. The probe points into
// `parent`, `name` and `sidecar`, so these must stay unchanged until that call is done.
OSErr ReadNodeMetadata(const std::string& path, NodeMetadata& out, bool& noXattrs) {
    out = NodeMetadata();
    noXattrs = false;
    std::string parent, name;
    SplitPath(path, parent, name);
    if (name.empty()) {  // the root folder: its own attributes, no sidecar
        parent = path;
        name = ".";
    }
    // O_PATH needs no permission to read the folder; the descriptor only serves as the starting
    // point for lookups.
    int dirFD = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFD < 0) return OSErrFromErrno(errno);
    struct statx st;
    if (statx(dirFD, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0) {
        // Saved first, since close may change errno.
        int e = errno;
        close(dirFD);
        return OSErrFromErrno(e);
    }
    const std::string sidecar = "._" + name;
    struct statx sst;
    const bool hasSidecar = name != "." && statx(dirFD, sidecar.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sst) == 0 &&
                            S_ISREG(sst.stx_mode);
    MetadataProbe probe;
    probe.dirFD = dirFD;
    probe.folderPath = &parent;
    probe.name = name.c_str();
    probe.sidecarName = hasSidecar ? sidecar.c_str() : nullptr;
    probe.isFile = S_ISREG(st.stx_mode);
    probe.hfsPlus = IsHFSPlusPath(parent);
    probe.blockSize = st.stx_blksize ? st.stx_blksize : 4096;
    bool xattrsOK = FileSystemKeepsXattrs(name == "." ? parent : ChildPath(parent, name.c_str()));
    // Links and special nodes answer noErr with empty metadata, sidecar or not; ReadFinderInfo
    // looks for their sidecar itself.
    if (S_ISREG(st.stx_mode) || S_ISDIR(st.stx_mode)) ProbeNodeMetadata(probe, xattrsOK, out);
    noXattrs = !xattrsOK;
    close(dirFD);
    return noErr;
}

OSErr ReadAppleDoubleFile(const std::string& sidecarPath, NodeMetadata& out) {
    out = NodeMetadata();
    int fd = OpenSidecarAt(AT_FDCWD, sidecarPath.c_str());
    if (fd < 0) return OSErrFromErrno(errno);
    bool ok = ParseSidecarFD(fd, out, nullptr);
    close(fd);
    return ok ? OSErr(noErr) : OSErr(paramErr);
}

// Looks in the same places and the same order as ProbeNodeMetadata, so the bytes come from the
// fork whose size was reported there. A fork over 64 MiB answers memFullErr.
OSErr ReadResourceFork(const FSRef& ref, std::vector<uint8_t>& out) {
    out.clear();
    if (!ref.IsValid()) return paramErr;
    struct stat st;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return fnfErr;  // only files have resource forks

    if (IsHFSPlusPath(ref.path)) {
        OSErr err = ReadForkFile(ref.path + "/rsrc", out);
        // Only a missing or empty fork lets the search go on; one that is too large or cannot be
        // read ends it with its error.
        if (err != fnfErr) return err;
    }
    ssize_t n = lgetxattr(ref.path.c_str(), kXattrResourceFork, nullptr, 0);
    if (n > 0) {
        if (size_t(n) > kMaxForkBytes) return memFullErr;
        out.resize(size_t(n));
        // The value may have changed since its length was taken. If it shrank, the buffer is cut
        // to what was read; if it grew, the call fails and the sidecar is tried.
        n = lgetxattr(ref.path.c_str(), kXattrResourceFork, out.data(), out.size());
        if (n > 0) {
            out.resize(size_t(n));
            return noErr;
        }
        out.clear();
    }
    std::string parent, name;
    SplitPath(ref.path, parent, name);
    int fd = OpenSidecarAt(AT_FDCWD, ChildPath(parent, ("._" + name).c_str()).c_str());
    if (fd < 0) return fnfErr;
    NodeMetadata md;
    uint64_t offset = 0;
    OSErr err = fnfErr;
    if (ParseSidecarFD(fd, md, &offset) && md.hasResourceFork) {
        if (md.rsrcLogicalSize > kMaxForkBytes) err = memFullErr;
        else err = ReadWholeFD(fd, offset, md.rsrcLogicalSize, out) ? OSErr(noErr) : OSErr(ioErr);
    }
    close(fd);
    if (err != noErr) out.clear();
    return err;
}

// Walks the fork from its 16-byte header to the map, the type list, that type's reference list and
// at last the data. Each offset comes from the file, so each is checked against its section before
// it is used, and 64-bit sums keep the checks from wrapping.
bool GetResourceFromFork(const uint8_t* fork, size_t len, OSType type, int16_t id, std::vector<uint8_t>& out) {
    out.clear();
    if (!fork || len < 16) return false;
    const uint64_t dataOffset = GetBE32(fork);
    const uint64_t mapOffset = GetBE32(fork + 4);
    const uint64_t dataLength = GetBE32(fork + 8);
    const uint64_t mapLength = GetBE32(fork + 12);
    if (dataOffset > len || dataLength > len - dataOffset) return false;
    if (mapOffset > len || mapLength > len - mapOffset || mapLength < 28) return false;
    const uint8_t* map = fork + mapOffset;
    const uint8_t* data = fork + dataOffset;
    const uint64_t typeListOffset = GetBE16(map + 24);
    if (typeListOffset + 2 > mapLength) return false;
    const uint8_t* typeList = map + typeListOffset;
    const int typeCount = int16_t(GetBE16(typeList)) + 1;  // stored as count - 1; 0xFFFF = none
    for (int t = 0; t < typeCount; ++t) {
        const uint64_t at = typeListOffset + 2 + 8 * uint64_t(t);
        if (at + 8 > mapLength) return false;
        if (GetBE32(map + at) != type) continue;
        const int refCount = int16_t(GetBE16(map + at + 4)) + 1;
        // Reference lists are counted from the start of the type list. With the list at 28 and one
        // type, the entries end at 28 + 2 + 8 = 38, so a stored offset of 10 points right behind
        // them.
        const uint64_t refList = typeListOffset + GetBE16(map + at + 6);
        for (int r = 0; r < refCount; ++r) {
            const uint64_t ref = refList + 12 * uint64_t(r);
            if (ref + 12 > mapLength) return false;
            if (int16_t(GetBE16(map + ref)) != id) continue;
            // The top byte of this field holds the resource's attributes; only the lower three are
            // the offset into the data section.
            const uint64_t resOffset = GetBE32(map + ref + 4) & 0x00FFFFFF;
            if (resOffset + 4 > dataLength) return false;
            const uint64_t resLength = GetBE32(data + resOffset);
            // Each resource starts with its own 4-byte length: at offset 0 with length 10 the
            // content is bytes 4 to 13 of the data section.
            if (resLength > dataLength - resOffset - 4) return false;
            out.assign(data + resOffset + 4, data + resOffset + 4 + resLength);
            return true;
        }
        // The first entry of the wanted type decides; a second one of the same type is not
        // searched.
        return false;
    }
    return false;
}

namespace {

// Writes `image` as the sidecar `path`: a new file beside it renamed over it.
OSErr ReplaceSidecar(const std::string& path, const std::vector<uint8_t>& image) {
    // The temporary file lies in the same folder because rename works only within one file system.
    // Readers see either the old sidecar or the whole new one.
    std::string tmp = path + ".qvtmp-XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    OSErr err = noErr;
    size_t done = 0;
    while (err == noErr && done < image.size()) {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error is answered as ioErr, or the loop would go
        // on forever.
        if (n <= 0) err = n < 0 ? OSErrFromErrno(errno) : OSErr(ioErr);
        else done += size_t(n);
    }
    // mkostemp makes the file readable by its owner only, so the usual mode is set before it takes
    // the sidecar's name.
    if (err == noErr && fchmod(fd, 0644) != 0) err = OSErrFromErrno(errno);
    // Some file systems report a failed write only at close, so its answer counts before the
    // rename.
    if (close(fd) != 0 && err == noErr) err = OSErrFromErrno(errno);
    if (err == noErr && rename(tmp.c_str(), path.c_str()) != 0) err = OSErrFromErrno(errno);
    if (err != noErr) unlink(tmp.c_str());
    return err;
}

// A sidecar image with its Finder info entry set to `fi32`, the other entries
// of `old` (when given) kept in their order.
std::vector<uint8_t> BuildSidecar(const uint8_t fi32[32], const std::vector<uint8_t>* old) {
    struct Entry { uint32_t id; std::vector<uint8_t> data; };
    std::vector<Entry> entries;
    uint32_t version = 0x00020000;
    // `old` must have passed ParseAppleDouble over its full length: the loop copies each entry by
    // its offset and length without checking them again.
    if (old) {
        BEReader r(old->data(), old->size());
        r.U32();
        version = r.U32();
        r.Skip(16);
        const uint16_t count = r.U16();
        for (uint16_t i = 0; i < count; ++i) {  // bounds were checked by the parse
            const uint32_t id = r.U32(), offset = r.U32(), length = r.U32();
            entries.push_back({id, std::vector<uint8_t>(old->begin() + offset, old->begin() + offset + length)});
        }
    }
    bool placed = false;
    for (Entry& e : entries) {
        // Only the first Finder info entry is set, the one the parser reads. A short one is grown
        // to 32 bytes, and anything beyond 32 is kept.
        if (e.id != kEntryFinderInfo || placed) continue;
        if (e.data.size() < 32) e.data.resize(32);
        std::memcpy(e.data.data(), fi32, 32);
        placed = true;
    }
    if (!placed) entries.insert(entries.begin(), Entry{kEntryFinderInfo, std::vector<uint8_t>(fi32, fi32 + 32)});
    std::vector<uint8_t> image;
    BEWriter w(image);
    w.U32(kAppleDoubleMagic);
    w.U32(version);
    w.Zeros(16);
    w.U16(uint16_t(entries.size()));
    // Data starts right after the table. With Finder info and a fork, that is 26 + 24 = 50: the 32
    // bytes of Finder info lie at 50 and the fork at 82. The data must be written in the same
    // order as the entries.
    uint32_t at = uint32_t(kAppleDoubleHeader + entries.size() * kAppleDoubleEntry);
    for (const Entry& e : entries) {
        w.U32(e.id);
        w.U32(at);
        w.U32(uint32_t(e.data.size()));
        at += uint32_t(e.data.size());
    }
    for (const Entry& e : entries) w.Bytes(e.data.data(), e.data.size());
    return image;
}

// Makes the sidecar when there is none, changes it in place when its Finder info entry is large
// enough, and otherwise builds a new image and replaces the file.
OSErr WriteSidecarFinderInfo(const std::string& sidecar, const uint8_t fi32[32]) {
    int fd = open(sidecar.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return OSErrFromErrno(errno);
        return ReplaceSidecar(sidecar, BuildSidecar(fi32, nullptr));
    }
    struct stat st;
    OSErr err = noErr;
    std::vector<uint8_t> old;
    NodeMetadata md;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMaxForkBytes) err = paramErr;
    else if (!ReadWholeFD(fd, 0, uint64_t(st.st_size), old)) err = ioErr;
    // A "._name" file that is not AppleDouble is somebody's data: leave it be.
    else if (!ParseAppleDouble(old.data(), old.size(), md)) err = paramErr;
    if (err != noErr) {
        close(fd);
        return err;
    }
    // With a Finder info entry of full size, only its first 32 bytes change:
    // what follows it (the attribute header some writers keep there) stays put.
    BEReader r(old.data(), old.size());
    // Skips magic, version and filler, 4 + 4 + 16 bytes, to reach the entry count.
    r.Skip(24);
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t id = r.U32(), offset = r.U32(), length = r.U32();
        if (id != kEntryFinderInfo) continue;
        if (length >= 32) {
            err = pwrite(fd, fi32, 32, off_t(offset)) == 32 ? OSErr(noErr) : OSErrFromErrno(errno);
            close(fd);
            return err;
        }
        // An entry under 32 bytes cannot grow in place without running into what follows it, so
        // the image is rebuilt.
        break;
    }
    close(fd);
    return ReplaceSidecar(sidecar, BuildSidecar(fi32, &old));
}

}  // namespace

// The attribute comes first, and the sidecar is written only where the node or its file system
// does not take attributes. Other failures, such as a full disk, are answered and do not lead to a
// sidecar.
OSErr WriteFinderInfo(const FSRef& ref, const FinderInfo& info) {
    if (!ref.IsValid()) return paramErr;
    const bool hfsPlus = IsHFSPlusPath(ref.path);
    const char* attr = hfsPlus ? kXattrFinderInfoHFS : kXattrFinderInfo;
    uint8_t bytes[32];
    FlattenFinderInfo(info, bytes);
    uint8_t old[32];
    // FinderInfo covers only the first half of the 32 bytes, so the second half is carried over
    // from the attribute already there. If that is missing or has another size, it stays zero.
    if (lgetxattr(ref.path.c_str(), attr, old, sizeof old) == 32) std::memcpy(bytes + 16, old + 16, 16);
    if (lsetxattr(ref.path.c_str(), attr, bytes, sizeof bytes, 0) == 0) return noErr;
    // EPERM: user attributes are refused on links and special files.
    if (!NoXattrErrno(errno) && errno != EPERM) return OSErrFromErrno(errno);
    std::string parent, name;
    SplitPath(ref.path, parent, name);
    if (name.empty()) return paramErr;
    return WriteSidecarFinderInfo(ChildPath(parent, ("._" + name).c_str()), bytes);
}

// Finding no Finder info is not an error: the answer is then noErr with `found` false and `out`
// cleared.
OSErr ReadFinderInfo(const FSRef& ref, FinderInfo& out, bool& found) {
    out = FinderInfo();
    found = false;
    if (!ref.IsValid()) return paramErr;
    struct stat st;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    NodeMetadata meta;
    bool noXattrs = false;
    ReadNodeMetadata(ref.path, meta, noXattrs);
    // ReadNodeMetadata probes only files and folders. For links and special nodes, whose Finder
    // info WriteFinderInfo puts in a sidecar when the attribute is refused with EPERM, the sidecar
    // is read here.
    if (!meta.hasFinderInfo) {
        std::string parent, name;
        SplitPath(ref.path, parent, name);
        if (!name.empty()) {
            meta = NodeMetadata();
            ReadAppleDoubleFile(ChildPath(parent, ("._" + name).c_str()), meta);
        }
    }
    if (!meta.hasFinderInfo) return noErr;
    out = meta.finderInfo;
    found = true;
    return noErr;
}

OSErr ReadFinderComment(const FSRef& ref, std::string& utf8) {
    utf8.clear();
    if (!ref.IsValid()) return paramErr;
    ssize_t n = lgetxattr(ref.path.c_str(), kXattrComment, nullptr, 0);
    // No comment, or a file system that cannot hold one, is answered as an empty comment and
    // noErr.
    if (n < 0) return errno == ENODATA || NoXattrErrno(errno) ? OSErr(noErr) : OSErrFromErrno(errno);
    utf8.resize(size_t(n));
    n = lgetxattr(ref.path.c_str(), kXattrComment, utf8.data(), utf8.size());
    if (n < 0) {
        utf8.clear();
        return OSErrFromErrno(errno);
    }
    // The comment may have become shorter between the two calls; without this, zero bytes would be
    // left at its end.
    utf8.resize(size_t(n));
    return noErr;
}

// An empty comment removes the attribute instead of storing an empty value, and removing one that
// is not there counts as done.
OSErr WriteFinderComment(const FSRef& ref, const std::string& utf8) {
    if (!ref.IsValid()) return paramErr;
    if (utf8.empty()) {
        if (lremovexattr(ref.path.c_str(), kXattrComment) == 0 || errno == ENODATA) return noErr;
        return OSErrFromErrno(errno);
    }
    if (lsetxattr(ref.path.c_str(), kXattrComment, utf8.data(), utf8.size(), 0) == 0) return noErr;
    return OSErrFromErrno(errno);
}

}  // namespace tb
