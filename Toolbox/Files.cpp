// Files and folders on Linux: references, catalog information, the flat folder
// iteration the walk stands on (one getdents64 buffer, one statx per entry,
// one metadata probe per entry), forks over a table of descriptors, creation,
// deletion and renaming. Calls Text (names), FinderInfo and Volumes.
#include "Toolbox/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Toolbox/FinderInfo.h"
#include "Toolbox/Processes.h"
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
// Folders are read ahead on worker threads, so the cache has a lock.
std::map<std::pair<FSVolumeRefNum, uint64_t>, bool> sXattrsOK;
std::mutex sXattrsLock;

bool XattrsOKFor(FSVolumeRefNum volume, uint64_t device, const std::string& folderPath, const char* name) {
    {
        std::lock_guard<std::mutex> hold(sXattrsLock);
        auto it = sXattrsOK.find({volume, device});
        if (it != sXattrsOK.end()) return it->second;
    }
    const bool ok = FileSystemKeepsXattrs(JoinPath(folderPath, name));
    std::lock_guard<std::mutex> hold(sXattrsLock);
    return sXattrsOK.try_emplace({volume, device}, ok).first->second;
}

void NoXattrsOn(FSVolumeRefNum volume, uint64_t device) {
    std::lock_guard<std::mutex> hold(sXattrsLock);
    sXattrsOK[{volume, device}] = false;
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
    // Locked: immutable, or a file nobody may write (the lock a change of mode sets).
    if ((st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE))
        info.nodeFlags |= kFSNodeLockedMask;
    if (type == S_IFREG && (st.stx_mode & 0222) == 0) info.nodeFlags |= kFSNodeLockedMask;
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

// One buffer for every listing of a thread: a thread reads one folder at a time.
thread_local std::vector<char> sDirentBuffer;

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
    bool xattrsOK = XattrsOKFor(folder.volume.volume, DeviceOf(st), folder.path, name);
    const bool asked = xattrsOK;
    ProbeNodeMetadata(probe, xattrsOK, md);
    if (asked && !xattrsOK) NoXattrsOn(folder.volume.volume, DeviceOf(st));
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

namespace {

struct IteratorEntry {
    uint32_t rawOffset;   // the name's bytes in `arena`
    uint32_t rawLength;
    uint32_t macOffset;   // the Mac Roman name (length byte first) in `arena`
    uint32_t unicodeOffset;  // the whole name as UTF-8 where Mac Roman lost characters
    uint32_t unicodeLength;  // 0: Mac Roman holds the whole name
    int32_t sidecar;      // the offset of its "._name" sidecar's name in `arena`, -1 none
    uint8_t type;         // d_type from the listing
};

struct AheadNode;

// One folder's listing. Its folder stays open while the listing lives, so
// that its entries are examined, and its subfolders opened, through it: a
// walk goes as deep as folders go, whatever the length of their paths.
struct ListedFolder {
    FSRef folder;
    FolderContext context;
    std::string arena;
    std::vector<IteratorEntry> entries;
    OSErr endErr = errFSNoMoreItems;
    // Filled when the folder was read ahead: every entry examined at once.
    bool examined = false;
    std::vector<FSCatalogInfo> infos;
    std::vector<OSErr> errs;
    // Part of a walk: its place (entry indices from the walk's first folder,
    // so that their order is the walk's) and its subfolders being read ahead,
    // by entry index. Both guarded by the read-ahead lock.
    bool inWalk = false;
    std::vector<uint32_t> key;
    std::map<uint32_t, std::shared_ptr<AheadNode>> ahead;

    ListedFolder() = default;
    ListedFolder(const ListedFolder&) = delete;
    ListedFolder& operator=(const ListedFolder&) = delete;
    ~ListedFolder() {
        if (context.fd >= 0) close(context.fd);
    }
};

void SortEntries(ListedFolder& l) {
    const char* arena = l.arena.data();
    std::sort(l.entries.begin(), l.entries.end(), [arena](const IteratorEntry& a, const IteratorEntry& b) {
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
void AllowManyOpenFolders() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit lim;
        if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
        const rlim_t wanted = std::min<rlim_t>(lim.rlim_max, 65536);
        if (lim.rlim_cur >= wanted) return;
        lim.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &lim);
    });
}

// Reads the names of the open folder into the listing, sorted by name.
void ListOpenFolder(ListedFolder& l, bool otherDevice) {
    if (otherDevice) return;  // a mount point inside the volume: nothing to list
    std::vector<RawName> names;
    l.endErr = ReadFolderNames(l.context.fd, l.arena, names);
    if (l.endErr == noErr) l.endErr = errFSNoMoreItems;
    std::vector<int32_t> sidecarOf;
    std::vector<bool> isSidecar;
    FindSidecars(l.context.fd, l.arena, names, sidecarOf, isSidecar);
    l.entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (isSidecar[i]) continue;
        const int32_t sidecar = sidecarOf[i] >= 0 ? int32_t(names[size_t(sidecarOf[i])].offset) : -1;
        l.entries.push_back({names[i].offset, names[i].length, 0, 0, 0, sidecar, names[i].type});
    }
    // The catalog's names go after the raw ones (the arena moves as it grows).
    std::string unicode;
    for (IteratorEntry& e : l.entries) {
        Str255 mac;
        const bool lost = FileNameToCatalogNames(l.arena.data() + e.rawOffset, e.rawLength, 255, mac, unicode);
        e.macOffset = uint32_t(l.arena.size());
        l.arena.append(reinterpret_cast<const char*>(mac), size_t(mac[0]) + 1);
        if (lost) {
            e.unicodeOffset = uint32_t(l.arena.size());
            e.unicodeLength = uint32_t(unicode.size());
            l.arena.append(unicode);
        }
    }
    SortEntries(l);
}

OSErr ExamineEntry(const ListedFolder& l, size_t index, FSCatalogInfo& info) {
    const IteratorEntry& e = l.entries[index];
    const char* sidecar = e.sidecar >= 0 ? l.arena.data() + e.sidecar : nullptr;
    return InfoForEntry(l.context, l.arena.data() + e.rawOffset, sidecar, true, Valence::Walk, info);
}

// Opens and lists the subfolder `index` of `parent`, through the parent's open folder.
OSErr ListSubfolder(const ListedFolder& parent, uint32_t index, std::shared_ptr<ListedFolder>& out) {
    const IteratorEntry& e = parent.entries[index];
    const std::string name(parent.arena.data() + e.rawOffset, e.rawLength);
    auto l = std::make_shared<ListedFolder>();
    l->folder.path = JoinPath(parent.folder.path, name);
    l->folder.volume = parent.folder.volume;
    bool otherDevice = false;
    if (OSErr err = OpenFolderAt(parent.context.fd, name.c_str(), l->folder.path, parent.context.volume,
                                 O_RDONLY | O_NOFOLLOW, l->context, otherDevice))
        return err;
    ListOpenFolder(*l, otherDevice);
    l->inWalk = parent.inWalk;
    out = std::move(l);
    return noErr;
}

// --- Reading a walk's folders ahead ----------------------------------------
//
// The system is single-threaded; only this layer uses threads, and only to
// read folders ahead of a walk. While the one thread that builds the catalog
// works through a folder, a few workers list and examine the folders it will
// open next, in the walk's own order (depth first, each folder's entries in
// name order), and keep the results for it. What the walk sees is the same
// as when it reads every folder itself: the same listings, entries and
// errors, in the same order.

struct AheadNode {
    enum State { kPending, kRunning, kDone, kDropped };
    State state = kPending;
    std::shared_ptr<ListedFolder> parent;  // keeps the parent's folder open until this one is read
    uint32_t index = 0;                    // its entry in the parent
    std::vector<uint32_t> key;
    std::shared_ptr<ListedFolder> result;
    OSErr err = noErr;
};

struct KeyOrder {
    bool operator()(const std::shared_ptr<AheadNode>& a, const std::shared_ptr<AheadNode>& b) const {
        return std::lexicographical_compare(a->key.begin(), a->key.end(), b->key.begin(), b->key.end());
    }
};

class ReadAhead {
public:
    static ReadAhead& Get() {
        static ReadAhead instance;
        return instance;
    }
    bool Active() const { return enabled_ && !workers_.empty(); }
    void Enable(bool on) { enabled_ = on; }

    // The identity the walking thread reads folders with (a test may take
    // another one for the length of a walk); workers take the same.
    void TakeIdentityOfThisThread() {
        std::lock_guard<std::mutex> hold(lock_);
        fsuid_ = uid_t(setfsuid(uid_t(-1)));
        fsgid_ = gid_t(setfsgid(gid_t(-1)));
    }

    // A listing of the walk: its subfolders are queued to be read ahead.
    void Schedule(const std::shared_ptr<ListedFolder>& l) {
        if (workers_.empty() || !l->inWalk) return;
        std::lock_guard<std::mutex> hold(lock_);
        ScheduleLocked(l);
    }

    // The subfolder `index` of `parent` as read ahead: true with its result,
    // false when the walk has to read it itself. Subfolders before it that
    // the walk passed over are dropped.
    bool Take(ListedFolder& parent, uint32_t index, std::shared_ptr<ListedFolder>& out, OSErr& err) {
        if (workers_.empty() || !parent.inWalk) return false;
        std::unique_lock<std::mutex> hold(lock_);
        auto& ahead = parent.ahead;
        for (auto it = ahead.begin(); it != ahead.end() && it->first < index;) {
            DropLocked(it->second);
            it = ahead.erase(it);
        }
        auto found = ahead.find(index);
        if (found == ahead.end()) return false;
        std::shared_ptr<AheadNode> node = found->second;
        ahead.erase(found);
        if (node->state == AheadNode::kPending) {
            DropLocked(node);
            return false;
        }
        ready_.wait(hold, [&] { return node->state == AheadNode::kDone; });
        Release(node);
        out = std::move(node->result);
        err = node->err;
        node->state = AheadNode::kDropped;
        more_.notify_all();
        return true;
    }

    // The walk is done with a listing: what was read ahead below it goes.
    void Forget(ListedFolder& l) {
        if (workers_.empty() || !l.inWalk) return;
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [index, node] : l.ahead) DropLocked(node);
        l.ahead.clear();
    }

private:
    // At most this much waits for the walk, so that reading ahead never holds
    // much memory or many open folders.
    static constexpr size_t kMaxFoldersAhead = 256;
    static constexpr size_t kMaxEntriesAhead = 65536;

    // Workers follow the machine, up to kMostWorkers (more gain nothing measurable).
    static constexpr unsigned kMostWorkers = 8;

    ReadAhead() {
        unsigned n = WorkerThreadsForThisMachine(kMostWorkers);
        if (const char* env = std::getenv("QUORVANE_WALK_THREADS")) n = unsigned(std::strtoul(env, nullptr, 10));
        n = std::min(n, 16u);
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~ReadAhead() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        more_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void ScheduleLocked(const std::shared_ptr<ListedFolder>& l) {
        for (uint32_t i = 0; i < l->entries.size(); ++i) {
            const bool folder = l->examined ? l->errs[i] == noErr && (l->infos[i].nodeFlags & kFSNodeIsDirectoryMask)
                                            : l->entries[i].type == DT_DIR;
            if (!folder) continue;
            auto node = std::make_shared<AheadNode>();
            node->parent = l;
            node->index = i;
            node->key = l->key;
            node->key.push_back(i);
            l->ahead.emplace(i, node);
            pending_.insert(node);
        }
        more_.notify_all();
    }

    void Release(const std::shared_ptr<AheadNode>& node) {
        foldersAhead_ -= 1;
        if (node->result) entriesAhead_ -= node->result->entries.size();
    }

    void DropLocked(const std::shared_ptr<AheadNode>& node) {
        switch (node->state) {
        case AheadNode::kPending:
            pending_.erase(node);
            node->parent.reset();
            break;
        case AheadNode::kDone:
            Release(node);
            if (node->result) {
                for (auto& [index, child] : node->result->ahead) DropLocked(child);
                node->result->ahead.clear();
            }
            node->result.reset();
            more_.notify_all();
            break;
        case AheadNode::kRunning:  // its worker lets the result go
        case AheadNode::kDropped: break;
        }
        node->state = AheadNode::kDropped;
    }

    bool RoomAhead() const { return foldersAhead_ < kMaxFoldersAhead && entriesAhead_ < kMaxEntriesAhead; }

    void Work() {
        uid_t myUid = uid_t(setfsuid(uid_t(-1)));
        gid_t myGid = gid_t(setfsgid(gid_t(-1)));
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            more_.wait(hold, [&] { return stop_ || (!pending_.empty() && RoomAhead()); });
            if (stop_) return;
            std::shared_ptr<AheadNode> node = *pending_.begin();
            pending_.erase(pending_.begin());
            node->state = AheadNode::kRunning;
            std::shared_ptr<ListedFolder> parent = std::move(node->parent);
            const uid_t uid = fsuid_;
            const gid_t gid = fsgid_;
            hold.unlock();

            if (uid != myUid || gid != myGid) {
                // The group first while the thread may still change it, then
                // the user, then the group again for the way back to root.
                setfsgid(gid);
                setfsuid(uid);
                setfsgid(gid);
                myUid = uid_t(setfsuid(uid_t(-1)));
                myGid = gid_t(setfsgid(gid_t(-1)));
            }
            std::shared_ptr<ListedFolder> listing;
            OSErr err = ListSubfolder(*parent, node->index, listing);
            if (err == noErr) {
                listing->key = node->key;
                listing->examined = true;
                listing->infos.resize(listing->entries.size());
                listing->errs.resize(listing->entries.size());
                for (size_t i = 0; i < listing->entries.size(); ++i)
                    listing->errs[i] = ExamineEntry(*listing, i, listing->infos[i]);
            }
            parent.reset();

            hold.lock();
            if (node->state == AheadNode::kDropped) {
                hold.unlock();
                listing.reset();  // closes its folder outside the lock
                hold.lock();
                continue;
            }
            node->err = err;
            node->result = listing;
            node->state = AheadNode::kDone;
            foldersAhead_ += 1;
            if (listing) {
                entriesAhead_ += listing->entries.size();
                ScheduleLocked(listing);
            }
            ready_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable more_;   // work to do, or room to do it
    std::condition_variable ready_;  // a folder was read
    std::set<std::shared_ptr<AheadNode>, KeyOrder> pending_;
    size_t foldersAhead_ = 0;
    size_t entriesAhead_ = 0;
    uid_t fsuid_ = 0;
    gid_t fsgid_ = 0;
    bool stop_ = false;
    std::atomic<bool> enabled_{true};
    std::vector<std::thread> workers_;
};

}  // namespace

struct FSIterator {
    std::shared_ptr<ListedFolder> listing;
    size_t next = 0;
    int64_t last = -1;    // the entry FSGetCatalogInfoBulk returned last
};

static OSErr OpenRootIterator(const FSRef& folderRef, bool walk, FSIterator*& iterator) {
    iterator = nullptr;
    if (!folderRef.IsValid()) return paramErr;
    AllowManyOpenFolders();
    auto l = std::make_shared<ListedFolder>();
    bool otherDevice = false;
    // A link is never followed into a folder.
    if (OSErr err = OpenFolder(folderRef.path, ContextFor(folderRef), O_RDONLY | O_NOFOLLOW, l->context, otherDevice))
        return err;
    l->folder = folderRef;
    l->folder.volume = l->context.volume.volume;
    ListOpenFolder(*l, otherDevice);
    if (walk && ReadAhead::Get().Active()) {
        l->inWalk = true;
        ReadAhead::Get().TakeIdentityOfThisThread();
        ReadAhead::Get().Schedule(l);
    }
    iterator = new FSIterator{std::move(l)};
    return noErr;
}

OSErr FSOpenIterator(const FSRef& folderRef, FSIterator*& iterator) {
    return OpenRootIterator(folderRef, false, iterator);
}

OSErr FSOpenWalkIterator(const FSRef& folderRef, FSIterator*& iterator) {
    return OpenRootIterator(folderRef, true, iterator);
}

void FSSetWalkReadAhead(bool on) { ReadAhead::Get().Enable(on); }

OSErr FSOpenSubIterator(FSIterator* parent, FSIterator*& iterator) {
    iterator = nullptr;
    if (!parent || parent->last < 0) return paramErr;
    ListedFolder& p = *parent->listing;
    const uint32_t index = uint32_t(parent->last);
    std::shared_ptr<ListedFolder> l;
    OSErr err = noErr;
    if (!ReadAhead::Get().Take(p, index, l, err)) {
        err = ListSubfolder(p, index, l);
        if (err == noErr && l->inWalk) {
            l->key = p.key;
            l->key.push_back(index);
            ReadAhead::Get().Schedule(l);
        }
    }
    if (err != noErr) return err;
    iterator = new FSIterator{std::move(l)};
    return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator* it, FSCatalogEntry& entry) {
    if (!it) return paramErr;
    const ListedFolder& l = *it->listing;
    while (it->next < l.entries.size()) {
        const size_t index = it->next++;
        OSErr err;
        if (l.examined) {
            entry.info = l.infos[index];
            err = l.errs[index];
        } else {
            err = ExamineEntry(l, index, entry.info);
        }
        // An entry removed since the folder was read is simply no longer there.
        if (err == fnfErr) continue;
        it->last = int64_t(index);
        const IteratorEntry& e = l.entries[index];
        std::string& path = entry.ref.path;
        path.assign(l.folder.path);
        if (path.empty() || path.back() != '/') path += '/';
        path.append(l.arena.data() + e.rawOffset, e.rawLength);
        entry.ref.volume = l.folder.volume;
        const auto* mac = reinterpret_cast<const unsigned char*>(l.arena.data() + e.macOffset);
        std::memcpy(entry.name, mac, size_t(mac[0]) + 1);
        entry.unicodeName.assign(l.arena.data() + e.unicodeOffset, e.unicodeLength);
        return err;
    }
    return l.endErr;
}

void FSCloseIterator(FSIterator* iterator) {
    if (!iterator) return;
    ReadAhead::Get().Forget(*iterator->listing);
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

OSErr FSLockForkExclusive(FSIORefNum refNum) {
    int fd = ForkFD(refNum);
    if (fd < 0) return rfNumErr;
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return noErr;
    return errno == EAGAIN || errno == EACCES ? OSErr(opWrErr) : OSErr(noErr);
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
    // A folder that is not empty, and a mount point, are busy.
    return errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY ? OSErr(fBsyErr) : OSErrFromErrno(errno);
}

OSErr FSReplaceObject(const FSRef& from, const FSRef& to) {
    if (!from.IsValid() || !to.IsValid()) return paramErr;
    return rename(from.path.c_str(), to.path.c_str()) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

OSErr FSSetModificationDate(const FSRef& ref, int64_t unixSeconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(unixSeconds), 0}};
    if (utimensat(AT_FDCWD, ref.path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return OSErrFromErrno(errno);
    return noErr;
}

OSErr FSSetLocked(const FSRef& ref, bool locked) {
    struct stat st;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    // A link has no mode of its own to change.
    if (S_ISLNK(st.st_mode)) return OSErrFromErrno(EOPNOTSUPP);
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = locked ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | (mode_t(0222) & ~mask));
    if ((mode & 07777) == (st.st_mode & 07777)) return noErr;
    if (chmod(ref.path.c_str(), mode & 07777) != 0) return OSErrFromErrno(errno);
    return noErr;
}

namespace {
bool sRefuseNoReplace = false;
}

void FSRenameTestRefuseNoReplace(bool refuse) { sRefuseNoReplace = refuse; }

OSErr FSRenameNoReplace(const FSRef& ref, const std::string& newName, FSRef& out) {
    out = FSRef();
    if (!ref.IsValid()) return paramErr;
    if (!ValidComponent(newName) || newName.size() > NAME_MAX) return bdNamErr;
    const std::string oldName = FSRefName(ref);
    const size_t slash = ref.path.find_last_of('/');
    if (oldName.empty() || slash == std::string::npos) return paramErr;
    const std::string folder = slash == 0 ? std::string("/") : ref.path.substr(0, slash);
    const int dirFD = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFD < 0) return OSErrFromErrno(errno);
    int r = sRefuseNoReplace ? -1 : renameat2(dirFD, oldName.c_str(), dirFD, newName.c_str(), RENAME_NOREPLACE);
    int err = r == 0 ? 0 : (sRefuseNoReplace ? EINVAL : errno);
    if (r != 0 && (err == EINVAL || err == ENOSYS)) {
        // A file system that refuses the flag: a hard link never replaces
        // anything, so a file is linked under the new name and its old name
        // removed; a folder (which cannot be linked) is looked for first.
        struct stat st;
        if (fstatat(dirFD, oldName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
        } else if (!S_ISDIR(st.st_mode) && linkat(dirFD, oldName.c_str(), dirFD, newName.c_str(), 0) == 0) {
            err = unlinkat(dirFD, oldName.c_str(), 0) == 0 ? 0 : errno;
            if (err) unlinkat(dirFD, newName.c_str(), 0);
        } else if (!S_ISDIR(st.st_mode) && errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) {
            err = errno;
        } else {
            struct stat there;
            if (fstatat(dirFD, newName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) err = EEXIST;
            else err = renameat(dirFD, oldName.c_str(), dirFD, newName.c_str()) == 0 ? 0 : errno;
        }
    }
    close(dirFD);
    if (err) return OSErrFromErrno(err);
    out = FSRefChild(FSRef{folder, ref.volume}, newName);
    return noErr;
}

// ---- Deletion through open folders ----

struct FSFolderAt {
    int fd = -1;
    dev_t device = 0;
    ~FSFolderAt() {
        if (fd >= 0) close(fd);
    }
};

namespace {

void SetMessage(std::string* message, int err) {
    if (message) *message = std::strerror(err);
}

OSErr DeletionErr(int err) {
    return err == ENOTEMPTY || err == EEXIST || err == EBUSY ? OSErr(fBsyErr) : OSErrFromErrno(err);
}

// Folders below this depth are not opened: each level holds a descriptor.
constexpr int kMaxOpenDepth = 256;

std::shared_ptr<FSFolderAt> AdoptFolder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    auto folder = std::make_shared<FSFolderAt>();
    folder->fd = fd;
    folder->device = st.st_dev;
    return folder;
}

OSErr StatNodeAt(const FSNodeAt& node, struct statx& st) {
    if (!node.parent || node.name.empty()) return paramErr;
    if (statx(node.parent->fd, node.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE, &st) != 0)
        return OSErrFromErrno(errno);
    return noErr;
}

}  // namespace

OSErr FSMakeNodeAt(const FSRef& ref, FSNodeAt& node) {
    if (!ref.IsValid()) return paramErr;
    const size_t slash = ref.path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= ref.path.size()) return paramErr;
    const std::string parent = slash == 0 ? "/" : ref.path.substr(0, slash);
    const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(errno);
    node.parent = AdoptFolder(fd);
    if (!node.parent) return ioErr;
    node.name = ref.path.substr(slash + 1);
    struct stat st;
    if (fstatat(node.parent->fd, node.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return OSErrFromErrno(errno);
    return noErr;
}

OSErr FSGetNodeAtInfo(const FSNodeAt& node, FSNodeAtInfo& info) {
    struct statx st;
    if (OSErr err = StatNodeAt(node, st)) return err;
    info = FSNodeAtInfo();
    info.isDirectory = S_ISDIR(st.stx_mode);
    info.isLink = S_ISLNK(st.stx_mode);
    const uint64_t systemLocks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    info.immutable = (st.stx_attributes_mask & st.stx_attributes & systemLocks) != 0;
    info.locked = !info.isLink && (info.immutable || (st.stx_mode & 0222) == 0);
    return noErr;
}

OSErr FSOpenFolderAt(const FSNodeAt& folder, std::vector<FSNodeAt>& children, std::string* message) {
    children.clear();
    if (!folder.parent || folder.name.empty()) return paramErr;
    const int fd = openat(folder.parent->fd, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetMessage(message, errno);
        return errno == ELOOP || errno == ENOTDIR ? OSErr(dirNFErr) : OSErrFromErrno(errno);
    }
    std::shared_ptr<FSFolderAt> opened = AdoptFolder(fd);
    if (!opened) return ioErr;
    if (opened->device != folder.parent->device) {  // another file system's mount point
        SetMessage(message, EBUSY);
        return fBsyErr;
    }
    const int listFD = dup(opened->fd);
    if (listFD < 0) {
        SetMessage(message, errno);
        return OSErrFromErrno(errno);
    }
    DIR* dir = fdopendir(listFD);
    if (!dir) {
        SetMessage(message, errno);
        close(listFD);
        return OSErrFromErrno(errno);
    }
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            children.push_back(FSNodeAt{opened, d->d_name});
    }
    const int err = errno;
    closedir(dir);
    if (err) SetMessage(message, err);
    return err ? OSErrFromErrno(err) : OSErr(noErr);
}

OSErr FSDeleteObjectAt(const FSNodeAt& node, std::string* message, const FSNodeAtInfo* known) {
    FSNodeAtInfo info;
    if (known) info = *known;
    else if (OSErr err = FSGetNodeAtInfo(node, info)) return err;
    if (info.locked) {
        SetMessage(message, EPERM);
        return fLckdErr;
    }
    if (unlinkat(node.parent->fd, node.name.c_str(), info.isDirectory ? AT_REMOVEDIR : 0) == 0) return noErr;
    const int err = errno;
    SetMessage(message, err);
    return DeletionErr(err);
}

OSErr FSClearLockedAt(const FSNodeAt& node, std::string* message) {
    struct statx st;
    if (OSErr err = StatNodeAt(node, st)) return err;
    if (S_ISLNK(st.stx_mode)) return noErr;  // a link has no lock of its own
    if (fchmodat(node.parent->fd, node.name.c_str(), (st.stx_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) == 0)
        return noErr;
    const int err = errno;
    SetMessage(message, err);
    return err == EPERM ? OSErr(fLckdErr) : OSErrFromErrno(err);
}

namespace {

OSErr DeleteTreeAt(const FSNodeAt& node, std::string* message, int depth) {
    FSNodeAtInfo info;
    OSErr err = FSGetNodeAtInfo(node, info);
    if (err == fnfErr) return noErr;
    if (err) return err;
    OSErr first = noErr;
    auto keep = [&](OSErr e, const std::string& text) {
        if (e && !first) {
            first = e;
            if (message) *message = text;
        }
    };
    std::string text;
    if (info.locked) {
        err = FSClearLockedAt(node, &text);
        keep(err, text);
    }
    if (info.isDirectory) {
        std::vector<FSNodeAt> children;
        text.clear();
        if (depth < kMaxOpenDepth) err = FSOpenFolderAt(node, children, &text);
        else err = tmfoErr, text = std::strerror(EMFILE);
        keep(err, text);
        if (err == fBsyErr) return first;  // a mount point stays
        for (const FSNodeAt& child : children) {
            text.clear();
            err = DeleteTreeAt(child, &text, depth + 1);
            keep(err, text);
        }
    }
    text.clear();
    err = FSDeleteObjectAt(node, &text);
    keep(err, text);
    return first;
}

}  // namespace

OSErr FSDeleteTreeAt(const FSNodeAt& node, std::string* message) { return DeleteTreeAt(node, message, 0); }

}  // namespace tb
