// Files and folders on Linux: references, catalog information, the flat folder
// iteration the walk stands on (one getdents64 buffer, one statx per entry,
// one metadata probe per entry), forks over a table of descriptors, creation,
// deletion and renaming. Calls Text (names), FinderInfo and Volumes.
#include "Toolbox/Files.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

namespace tb {

OSErr OSErrFromErrno(int err) {
    switch (err) {
    case 0: return noErr;
    case EACCES:
    case EPERM: return afpAccessDenied;
    case ENOENT: return fnfErr;
    case EIO: return ioErr;
    case ENOTDIR: return dirNFErr;
    case ENOMEM: return memFullErr;
    case EEXIST: return dupFNErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EROFS: return wPrErr;
    case EBADF: return rfNumErr;
    case EINVAL: return paramErr;
    case ENAMETOOLONG: return bdNamErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    default: return ioErr;
    }
}

namespace {

// What the catalog needs of a node and nothing more, so the kernel can skip
// the rest (link counts, owners, access times).
constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_BTIME;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr uint64_t kRootDirID = 2;
constexpr uint64_t kRootParentID = 1;

int StatxAt(int dirFD, const char* name, struct statx& st) {
    int flags = kStatxFlags | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    return statx(dirFD, name, flags, kStatxMask, &st) == 0 ? 0 : errno;
}

uint64_t DeviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

bool IsMountRoot(const struct statx& st) {
    return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The volume a reference lies on and the identity of its root folder.
struct VolumeContext {
    FSVolumeRefNum volume = kFSInvalidVolumeRefNum;
    bool rootKnown = false;
    uint64_t rootDevice = 0;
    uint64_t rootInode = 0;
};

VolumeContext ContextFor(const FSRef& ref) {
    VolumeContext ctx;
    ctx.volume = ref.volume;
    if (ctx.volume == kFSInvalidVolumeRefNum && FSGetVolumeForPath(ref.path, ctx.volume) != noErr)
        ctx.volume = kFSInvalidVolumeRefNum;
    if (ctx.volume != kFSInvalidVolumeRefNum)
        ctx.rootKnown = FSGetVolumeRootNode(ctx.volume, ctx.rootDevice, ctx.rootInode);
    return ctx;
}

bool IsVolumeRoot(const VolumeContext& ctx, uint64_t device, uint64_t inode) {
    return ctx.rootKnown && device == ctx.rootDevice && inode == ctx.rootInode;
}

uint64_t DirIDFor(const VolumeContext& ctx, uint64_t device, uint64_t inode) {
    return IsVolumeRoot(ctx, device, inode) ? kRootDirID : inode;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string p;
    p.reserve(folder.size() + 1 + name.size());
    p = folder;
    if (p.empty() || p.back() != '/') p += '/';
    p.append(name);
    return p;
}

// Once a volume answers that it keeps no extended attributes, the probes of
// its other nodes skip them. Keyed by volume and device; asked of the first
// folder of each that is listed.
std::map<std::pair<FSVolumeRefNum, uint64_t>, bool> sXattrsOK;

bool& XattrsOKFor(FSVolumeRefNum volume, uint64_t device, const std::string& folderPath, const char* name) {
    auto [it, added] = sXattrsOK.try_emplace({volume, device}, true);
    if (added) it->second = FileSystemKeepsXattrs(JoinPath(folderPath, name));
    return it->second;
}

UTCDateTime DateOf(const struct statx_timestamp& ts) {
    UTCDateTime d;
    d.unixSeconds = ts.tv_sec;
    d.valid = true;
    return d;
}

// The parts of the catalog information statx answers.
void FillFromStatx(const struct statx& st, const VolumeContext& ctx, uint64_t parentID, FSCatalogInfo& info) {
    info = FSCatalogInfo();
    const uint16_t type = st.stx_mode & S_IFMT;
    if (type == S_IFDIR) info.nodeFlags |= kFSNodeIsDirectoryMask;
    if ((st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE))
        info.nodeFlags |= kFSNodeLockedMask;
    info.volume = ctx.volume;
    info.parentDirID = parentID;
    info.nodeID = DirIDFor(ctx, DeviceOf(st), st.stx_ino);
    if (st.stx_mask & STATX_BTIME) info.createDate = DateOf(st.stx_btime);
    info.contentModDate = DateOf(st.stx_mtime);
    if (type == S_IFREG || type == S_IFLNK) {
        info.dataLogicalSize = st.stx_size;
        info.dataPhysicalSize = uint64_t(st.stx_blocks) * 512;
    }
}

void ApplyMetadata(const NodeMetadata& md, FSCatalogInfo& info) {
    if (md.hasFinderInfo) info.finderInfo = md.finderInfo;
    if (md.hasResourceFork) {
        info.rsrcLogicalSize = md.rsrcLogicalSize;
        info.rsrcPhysicalSize = md.rsrcPhysicalSize;
    }
}

// --- Reading a folder's names -------------------------------------------

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// One buffer for every listing: the walk reads one folder at a time.
std::vector<char> sDirentBuffer;

struct RawName {
    uint32_t offset;   // into the listing's name arena
    uint32_t length;
    uint8_t type;      // the entry's d_type (DT_UNKNOWN when the file system does not say)
};

// Reads every name of the open folder into `arena` (NUL-terminated) and
// `names`, "." and ".." left out. The result is the error that cut the
// listing short, noErr when it was read to the end.
OSErr ReadFolderNames(int fd, std::string& arena, std::vector<RawName>& names) {
    if (sDirentBuffer.empty()) sDirentBuffer.resize(256 * 1024);
    for (;;) {
        long n = syscall(SYS_getdents64, fd, sDirentBuffer.data(), sDirentBuffer.size());
        if (n == 0) return noErr;
        if (n < 0) {
            if (errno == EINTR) continue;
            return OSErrFromErrno(errno);
        }
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(sDirentBuffer.data() + pos);
            pos += d->d_reclen;
            const size_t len = std::strlen(d->d_name);
            if ((len == 1 && d->d_name[0] == '.') || (len == 2 && d->d_name[0] == '.' && d->d_name[1] == '.'))
                continue;
            names.push_back({uint32_t(arena.size()), uint32_t(len), d->d_type});
            arena.append(d->d_name, len + 1);
        }
    }
}

bool IsSidecarForm(std::string_view name) { return name.size() > 2 && name[0] == '.' && name[1] == '_'; }

// Only a regular file can hold a sidecar's metadata; a folder, link or FIFO
// of that name is an item of its own.
bool IsRegularEntry(int dirFD, const char* name, uint8_t type) {
    if (type != DT_UNKNOWN) return type == DT_REG;
    struct stat st;
    return fstatat(dirFD, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Marks the "._name" sidecars whose "name" is in the same folder (`dirFD`),
// and tells each such "name" where its sidecar is. Only folders that hold a
// name beginning with "._" pay for the lookup table.
void FindSidecars(int dirFD, const std::string& arena, const std::vector<RawName>& names,
                  std::vector<int32_t>& sidecarOf, std::vector<bool>& isSidecar) {
    sidecarOf.assign(names.size(), -1);
    isSidecar.assign(names.size(), false);
    bool any = false;
    for (const RawName& n : names) any = any || IsSidecarForm(std::string_view(arena.data() + n.offset, n.length));
    if (!any) return;
    std::unordered_map<std::string_view, uint32_t> index;
    index.reserve(names.size());
    for (uint32_t i = 0; i < names.size(); ++i)
        index.emplace(std::string_view(arena.data() + names[i].offset, names[i].length), i);
    for (uint32_t i = 0; i < names.size(); ++i) {
        std::string_view name(arena.data() + names[i].offset, names[i].length);
        if (!IsSidecarForm(name)) continue;
        auto it = index.find(name.substr(2));
        if (it == index.end() || !IsRegularEntry(dirFD, arena.data() + names[i].offset, names[i].type)) continue;
        isSidecar[i] = true;
        sidecarOf[it->second] = int32_t(i);
    }
}

// Entries of the folder `name` inside `dirFD`, sidecars not counted.
OSErr CountEntriesAt(int dirFD, const char* name, uint32_t& count) {
    count = 0;
    int fd = openat(dirFD, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return OSErrFromErrno(errno);
    std::string arena;
    std::vector<RawName> names;
    OSErr err = ReadFolderNames(fd, arena, names);
    std::vector<int32_t> sidecarOf;
    std::vector<bool> isSidecar;
    FindSidecars(fd, arena, names, sidecarOf, isSidecar);
    close(fd);
    for (bool s : isSidecar) count += s ? 0 : 1;
    return err;
}

// --- One node inside an open folder -------------------------------------

// The open folder an entry lies in, and what is known of it.
struct FolderContext {
    int fd = -1;
    std::string path;
    uint64_t device = 0;
    uint64_t dirID = 0;       // the folder's directory ID (2 for the root folder)
    bool isVolumeRoot = false;
    bool hfsPlus = false;
    VolumeContext volume;
};

enum class Valence { Walk, Always };

// Catalog information of `name` in the folder: statx, then (for files and
// folders of this device) the metadata probe, then the valence where needed.
// `stayOnDevice` lists another device's node as an empty item.
OSErr InfoForEntry(const FolderContext& folder, const char* name, const char* sidecarName, bool stayOnDevice,
                   Valence valence, FSCatalogInfo& info) {
    struct statx st;
    if (int e = StatxAt(folder.fd, name, st)) return OSErrFromErrno(e);
    FillFromStatx(st, folder.volume, folder.dirID, info);
    const uint16_t type = st.stx_mode & S_IFMT;
    if (type != S_IFREG && type != S_IFDIR) return noErr;  // links, FIFOs, devices: no probe
    // A folder of another mount is listed empty and never entered. Files are
    // probed wherever they lie: overlay file systems give them the device of
    // the layer that holds them.
    const bool otherDevice = DeviceOf(st) != folder.device || IsMountRoot(st);
    if (stayOnDevice && otherDevice && type == S_IFDIR) return noErr;  // valence 0, no metadata

    MetadataProbe probe;
    probe.dirFD = folder.fd;
    probe.folderPath = &folder.path;
    probe.name = name;
    probe.sidecarName = sidecarName;
    probe.isFile = type == S_IFREG;
    probe.hfsPlus = folder.hfsPlus;
    probe.blockSize = st.stx_blksize ? st.stx_blksize : 4096;
    NodeMetadata md;
    ProbeNodeMetadata(probe, XattrsOKFor(folder.volume.volume, DeviceOf(st), folder.path, name), md);
    ApplyMetadata(md, info);

    if (type == S_IFDIR) {
        const bool wanted = valence == Valence::Always || folder.isVolumeRoot ||
                            (info.finderInfo.fdFlags & kHasCustomIcon);
        info.valence = kFSValenceNotCounted;
        if (wanted && CountEntriesAt(folder.fd, name, info.valence) != noErr) info.valence = 0;
    }
    return noErr;
}

// Paths handed to calls that only take paths (extended attributes) name a
// node through its open folder once the real path is past the system's limit.
std::string UsablePath(const std::string& path, int fd) {
    if (path.size() < PATH_MAX) return path;
    return "/proc/self/fd/" + std::to_string(fd);
}

// Opens the folder `name` inside `atFD` (AT_FDCWD: a path), whose whole path
// is `path`, and learns what its entries need of it. `openFlags` say how.
OSErr OpenFolderAt(int atFD, const char* name, const std::string& path, const VolumeContext& volume, int openFlags,
                   FolderContext& folder, bool& otherDevice) {
    folder.fd = openat(atFD, name, openFlags | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0) return OSErrFromErrno(errno);
    struct statx st;
    if (int e = StatxAt(folder.fd, "", st)) {
        close(folder.fd);
        folder.fd = -1;
        return OSErrFromErrno(e);
    }
    folder.path = UsablePath(path, folder.fd);
    folder.volume = volume;
    folder.device = DeviceOf(st);
    folder.isVolumeRoot = IsVolumeRoot(volume, folder.device, st.stx_ino);
    folder.dirID = DirIDFor(volume, folder.device, st.stx_ino);
    struct statfs sfs;
    folder.hfsPlus = fstatfs(folder.fd, &sfs) == 0 && uint32_t(sfs.f_type) == 0x482b;
    otherDevice = volume.rootKnown && !folder.isVolumeRoot &&
                  (folder.device != volume.rootDevice || IsMountRoot(st));
    return noErr;
}

OSErr OpenFolder(const std::string& path, const VolumeContext& volume, int openFlags, FolderContext& folder,
                 bool& otherDevice) {
    return OpenFolderAt(AT_FDCWD, path.c_str(), path, volume, openFlags, folder, otherDevice);
}

// "/a/b/" -> "/a/b"; "//a/./b" -> "/a/b"; relative paths are made absolute.
std::string NormalizePath(const std::string& in) {
    std::string path = in;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string_view comp(path.data() + i, j - i);
        if (!comp.empty() && comp != ".") {
            out += '/';
            out.append(comp);
        }
        i = j;
    }
    return out.empty() ? "/" : out;
}

std::string ParentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// A name a caller wants to create: one component, not "." or "..".
bool ValidComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// --- References ----------------------------------------------------------

bool FSCompareFSRefs(const FSRef& a, const FSRef& b) {
    if (!a.IsValid() || !b.IsValid()) return false;
    if (a.path == b.path) return true;
    struct stat sa, sb;
    if (lstat(a.path.c_str(), &sa) != 0 || lstat(b.path.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FSRef FSRefChild(const FSRef& parent, const std::string& name) {
    FSRef r;
    r.path = JoinPath(parent.path, name);
    r.volume = parent.volume;
    return r;
}

std::string FSRefName(const FSRef& ref) {
    size_t slash = ref.path.rfind('/');
    return slash == std::string::npos ? ref.path : ref.path.substr(slash + 1);
}

OSErr FSPathMakeRef(const std::string& path, FSRef& out) {
    out = FSRef();
    if (path.empty()) return paramErr;
    std::string p = NormalizePath(path);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
    out.path = p;
    if (FSGetVolumeForPath(p, out.volume) != noErr) out.volume = kFSInvalidVolumeRefNum;
    return noErr;
}

// --- Iteration -----------------------------------------------------------

struct IteratorEntry {
    uint32_t rawOffset;   // the name's bytes in `arena`
    uint32_t rawLength;
    uint32_t macOffset;   // the Mac Roman name (length byte first) in `arena`
    int32_t sidecar;      // the offset of its "._name" sidecar's name in `arena`, -1 none
};

// A folder being listed. Its folder stays open while it is listed, so that
// its entries are examined, and its subfolders opened, through it: a walk
// goes as deep as folders go, whatever the length of their paths.
struct FSIterator {
    FSRef folder;
    FolderContext context;
    std::string arena;
    std::vector<IteratorEntry> entries;
    size_t next = 0;
    int64_t last = -1;    // the entry FSGetCatalogInfoBulk returned last
    OSErr endErr = errFSNoMoreItems;
};

static void SortEntries(FSIterator& it) {
    const char* arena = it.arena.data();
    std::sort(it.entries.begin(), it.entries.end(), [arena](const IteratorEntry& a, const IteratorEntry& b) {
        const auto* ma = reinterpret_cast<const uint8_t*>(arena + a.macOffset);
        const auto* mb = reinterpret_cast<const uint8_t*>(arena + b.macOffset);
        int c = CompareMacRoman(ma + 1, ma[0], mb + 1, mb[0], kCompareCaseInsensitive);
        if (c != 0) return c < 0;
        int r = std::memcmp(arena + a.rawOffset, arena + b.rawOffset, std::min(a.rawLength, b.rawLength));
        return r != 0 ? r < 0 : a.rawLength < b.rawLength;
    });
}

// A walk holds one open folder per level, and levels go deep: the process
// takes all the descriptors it is allowed, once.
static void AllowManyOpenFolders() {
    static bool done = false;
    if (done) return;
    done = true;
    struct rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    const rlim_t wanted = std::min<rlim_t>(lim.rlim_max, 65536);
    if (lim.rlim_cur >= wanted) return;
    lim.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &lim);
}

// Lists the open folder of `it` into its entries, sorted by name.
static void ListOpenFolder(FSIterator& it, bool otherDevice) {
    if (otherDevice) return;  // a mount point inside the volume: nothing to list
    std::vector<RawName> names;
    it.endErr = ReadFolderNames(it.context.fd, it.arena, names);
    if (it.endErr == noErr) it.endErr = errFSNoMoreItems;
    std::vector<int32_t> sidecarOf;
    std::vector<bool> isSidecar;
    FindSidecars(it.context.fd, it.arena, names, sidecarOf, isSidecar);
    it.entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (isSidecar[i]) continue;
        const int32_t sidecar = sidecarOf[i] >= 0 ? int32_t(names[size_t(sidecarOf[i])].offset) : -1;
        it.entries.push_back({names[i].offset, names[i].length, 0, sidecar});
    }
    // The Mac Roman names go after the raw ones (the arena moves as it grows).
    for (IteratorEntry& e : it.entries) {
        Str255 mac;
        FileNameToPStr(it.arena.data() + e.rawOffset, e.rawLength, mac);
        e.macOffset = uint32_t(it.arena.size());
        it.arena.append(reinterpret_cast<const char*>(mac), size_t(mac[0]) + 1);
    }
    SortEntries(it);
}

OSErr FSOpenIterator(const FSRef& folderRef, FSIterator*& iterator) {
    iterator = nullptr;
    if (!folderRef.IsValid()) return paramErr;
    AllowManyOpenFolders();
    auto* it = new FSIterator;
    bool otherDevice = false;
    // A link is never followed into a folder.
    if (OSErr err = OpenFolder(folderRef.path, ContextFor(folderRef), O_RDONLY | O_NOFOLLOW, it->context, otherDevice)) {
        delete it;
        return err;
    }
    it->folder = folderRef;
    it->folder.volume = it->context.volume.volume;
    ListOpenFolder(*it, otherDevice);
    iterator = it;
    return noErr;
}

OSErr FSOpenSubIterator(FSIterator* parent, FSIterator*& iterator) {
    iterator = nullptr;
    if (!parent || parent->last < 0) return paramErr;
    const IteratorEntry& e = parent->entries[size_t(parent->last)];
    const std::string name(parent->arena.data() + e.rawOffset, e.rawLength);
    auto* it = new FSIterator;
    bool otherDevice = false;
    it->folder.path = JoinPath(parent->folder.path, name);
    it->folder.volume = parent->folder.volume;
    if (OSErr err = OpenFolderAt(parent->context.fd, name.c_str(), it->folder.path, parent->context.volume,
                                 O_RDONLY | O_NOFOLLOW, it->context, otherDevice)) {
        delete it;
        return err;
    }
    ListOpenFolder(*it, otherDevice);
    iterator = it;
    return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator* it, FSCatalogEntry& entry) {
    if (!it) return paramErr;
    const char* arena = it->arena.data();
    while (it->next < it->entries.size()) {
        const size_t index = it->next++;
        const IteratorEntry& e = it->entries[index];
        const char* sidecar = e.sidecar >= 0 ? arena + e.sidecar : nullptr;
        OSErr err = InfoForEntry(it->context, arena + e.rawOffset, sidecar, true, Valence::Walk, entry.info);
        // An entry removed since the folder was read is simply no longer there.
        if (err == fnfErr) continue;
        it->last = int64_t(index);
        entry.ref.path = JoinPath(it->folder.path, std::string_view(arena + e.rawOffset, e.rawLength));
        entry.ref.volume = it->folder.volume;
        const auto* mac = reinterpret_cast<const unsigned char*>(arena + e.macOffset);
        std::memcpy(entry.name, mac, size_t(mac[0]) + 1);
        return err;
    }
    return it->endErr;
}

void FSCloseIterator(FSIterator* iterator) {
    if (iterator && iterator->context.fd >= 0) close(iterator->context.fd);
    delete iterator;
}

// --- One node -------------------------------------------------------------

OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info) {
    info = FSCatalogInfo();
    if (!ref.IsValid()) return paramErr;
    const std::string path = NormalizePath(ref.path);
    VolumeContext volume = ContextFor(ref);
    if (path == "/") {
        FolderContext root;
        bool otherDevice;
        if (OSErr err = OpenFolder("/", volume, O_PATH, root, otherDevice)) return err;
        OSErr err = InfoForEntry(root, ".", nullptr, false, Valence::Always, info);
        close(root.fd);
        info.parentDirID = kRootParentID;
        return err;
    }
    FolderContext parent;
    bool otherDevice;
    if (OSErr err = OpenFolder(ParentPath(path), volume, O_PATH, parent, otherDevice)) return err;
    const std::string name = path.substr(path.rfind('/') + 1);
    struct statx st;
    const std::string sidecar = "._" + name;
    const bool hasSidecar = StatxAt(parent.fd, sidecar.c_str(), st) == 0 && S_ISREG(st.stx_mode);
    OSErr err = InfoForEntry(parent, name.c_str(), hasSidecar ? sidecar.c_str() : nullptr, false, Valence::Always,
                             info);
    if (err == noErr && info.nodeID == kRootDirID) info.parentDirID = kRootParentID;
    close(parent.fd);
    return err;
}

OSErr FSGetValence(const FSRef& folder, uint32_t& valence) {
    valence = 0;
    if (!folder.IsValid()) return paramErr;
    return CountEntriesAt(AT_FDCWD, folder.path.c_str(), valence);
}

// --- Forks -----------------------------------------------------------------

// Open forks: reference number n is slot n - 1; -1 marks a free slot.
static std::vector<int> sForkFDs;

static int ForkFD(FSIORefNum refNum) {
    if (refNum < 1 || size_t(refNum) > sForkFDs.size()) return -1;
    return sForkFDs[size_t(refNum) - 1];
}

OSErr FSOpenFork(const FSRef& ref, ForkPermission perm, FSIORefNum& refNum) {
    refNum = 0;
    if (!ref.IsValid()) return paramErr;
    int mode = perm == fsRdWrPerm ? O_RDWR : perm == fsWrPerm ? O_WRONLY : O_RDONLY;
    // Non-blocking open so a FIFO cannot hang us; only regular files are forks.
    int fd = open(ref.path.c_str(), mode | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ELOOP ? OSErr(paramErr) : OSErrFromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return OSErrFromErrno(e);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? OSErr(afpAccessDenied) : OSErr(paramErr);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return FSAdoptFork(fd, refNum);
}

OSErr FSAdoptFork(int fd, FSIORefNum& refNum) {
    refNum = 0;
    size_t slot = 0;
    while (slot < sForkFDs.size() && sForkFDs[slot] >= 0) ++slot;
    if (slot >= 32767) {
        close(fd);
        return ioErr;
    }
    if (slot == sForkFDs.size()) sForkFDs.push_back(-1);
    sForkFDs[slot] = fd;
    refNum = FSIORefNum(slot + 1);
    return noErr;
}

OSErr FSReadFork(FSIORefNum refNum, uint64_t position, void* buffer, size_t count, size_t* actual) {
    if (actual) *actual = 0;
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = pread(fd, p + done, count - done, off_t(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (actual) *actual = done;
            return OSErrFromErrno(errno);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    if (actual) *actual = done;
    return done == count ? OSErr(noErr) : OSErr(eofErr);
}

OSErr FSWriteFork(FSIORefNum refNum, uint64_t position, const void* buffer, size_t count) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    size_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = pwrite(fd, p + done, count - done, off_t(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return OSErrFromErrno(errno);
        }
        if (n == 0) return ioErr;
        done += size_t(n);
    }
    return noErr;
}

OSErr FSGetForkSize(FSIORefNum refNum, uint64_t& size) {
    size = 0;
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    struct stat st;
    if (fstat(fd, &st) != 0) return OSErrFromErrno(errno);
    size = uint64_t(st.st_size);
    return noErr;
}

OSErr FSSetForkSize(FSIORefNum refNum, uint64_t size) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    return ftruncate(fd, off_t(size)) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

OSErr FSAllocateFork(FSIORefNum refNum, uint64_t size) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    struct stat st;
    struct statvfs vfs;
    if (fstat(fd, &st) != 0 || fstatvfs(fd, &vfs) != 0) return OSErrFromErrno(errno);
    const uint64_t have = uint64_t(st.st_blocks) * 512;
    const uint64_t free = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    // All or nothing: a reservation that cannot fit is refused before any
    // block is taken, so a failed one never fills the disk.
    if (size > have && size - have > free) return dskFulErr;
    // Reserve the blocks without moving the end of the file.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0) return noErr;
    const int err = errno;
    if (err == EOPNOTSUPP) return noErr;  // cannot reserve, but the space is there
    if (err == ENOSPC || err == EDQUOT) {
        // Give back what the failed call took past the end of the file.
        if (ftruncate(fd, st.st_size) != 0) return ioErr;
        return dskFulErr;
    }
    return err == EFBIG ? OSErr(dskFulErr) : OSErrFromErrno(err);  // EFBIG: past the largest file
}

OSErr FSFlushFork(FSIORefNum refNum) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    return fsync(fd) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

OSErr FSCloseFork(FSIORefNum refNum) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    sForkFDs[size_t(refNum) - 1] = -1;
    return close(fd) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

// --- Creation, deletion, renaming -------------------------------------------

OSErr FSCreateFile(const FSRef& parent, const std::string& name, FSRef& out) {
    out = FSRef();
    if (!parent.IsValid() || !ValidComponent(name)) return paramErr;
    FSRef ref = FSRefChild(parent, name);
    int fd = open(ref.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return OSErrFromErrno(errno);
    close(fd);
    out = ref;
    return noErr;
}

OSErr FSCreateDirectory(const FSRef& parent, const std::string& name, FSRef& out) {
    out = FSRef();
    if (!parent.IsValid() || !ValidComponent(name)) return paramErr;
    FSRef ref = FSRefChild(parent, name);
    if (mkdir(ref.path.c_str(), 0755) != 0) return OSErrFromErrno(errno);
    out = ref;
    return noErr;
}

OSErr FSDeleteObject(const FSRef& ref) {
    if (!ref.IsValid()) return paramErr;
    struct stat st;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    int r = S_ISDIR(st.st_mode) ? rmdir(ref.path.c_str()) : unlink(ref.path.c_str());
    if (r == 0) return noErr;
    return errno == ENOTEMPTY ? OSErr(fBsyErr) : OSErrFromErrno(errno);  // a folder that is not empty is busy
}

OSErr FSReplaceObject(const FSRef& from, const FSRef& to) {
    if (!from.IsValid() || !to.IsValid()) return paramErr;
    return rename(from.path.c_str(), to.path.c_str()) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

}  // namespace tb
