// Mounted volumes on Linux: the user-visible mounts of /proc/self/mountinfo
// plus the folders QUORVANE_VOLUMES names, their information (statvfs; names
// as GIO gives them, else the file system's label from udev or its
// superblock; UUIDs), the Desktop and Trash folders, and our volume alias.
#include "Toolbox/Volumes.h"

#include <algorithm>
#include <blkid/blkid.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gio/gio.h>
#include <glib.h>
#include <libudev.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Toolbox/Endian.h"
#include "Toolbox/GioMounts.h"

namespace tb {

namespace {

// Keeps a list of mounted volumes and answers questions about them by reference number, index or
// path. FSRefreshVolumes rebuilds the list from the mount table and then the listed folders, and
// the first query triggers it if nobody has called it yet. Names, labels and UUIDs are costly to
// find, so each entry looks them up when first asked and keeps the result until the next rebuild.
// A rebuild discards all entries and any pointers to them, while reference numbers survive it
// through a separate map. Aliases save a volume's identity as bytes and are later matched against
// the current list.
struct VolumeEntry {
    FSVolumeRefNum refNum = kFSInvalidVolumeRefNum;
    bool listed = false;           // a QUORVANE_VOLUMES folder
    std::string mountPoint;
    std::string mountSource;
    std::string fsType;
    bool readOnlyMount = false;
    unsigned devMajor = 0, devMinor = 0;   // as the mount table gives them
    // Read by StatRoot from the root directory itself. FSGetVolumeInfo reports this device number,
    // while the label lookup uses the mount table's.
    uint64_t rootDevice = 0, rootInode = 0;
    bool labelsRead = false;       // label and UUID are looked up on first use
    std::string label;
    std::string uuid;
    bool gioNameRead = false;      // so is the name GIO gives the mount
    std::string gioName;
};

std::vector<VolumeEntry> sVolumes;
// A separate flag, because an empty list can be a valid result.
bool sVolumesRead = false;
// Reference numbers given so far, by mount identity; never reused.
std::map<std::string, FSVolumeRefNum> sRefNums;
FSVolumeRefNum sNextRefNum = -100;
std::string sDesktopFolder;

// The first new identity gets -100, the next -101. A key seen before gets its old number back, so
// a volume that stays mounted keeps its number across rebuilds.
FSVolumeRefNum RefNumFor(const std::string& key) {
    auto it = sRefNums.find(key);
    if (it != sRefNums.end()) return it->second;
    FSVolumeRefNum n = sNextRefNum;
    if (sNextRefNum > INT16_MIN) --sNextRefNum;
    sRefNums.emplace(key, n);
    return n;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Mount-table fields escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // All three octal digits must be there, otherwise the backslash is copied as it stands.
        // For \040 the sum is 0 + 32 + 0, a space.
        if (s[i] == '\\' && i + 3 < s.size() && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
            out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Matches whole path components: /media covers /media and /media/usb but not /mediaserver.
bool Under(const std::string& path, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/');
}

// Disk, optical, flash and network file systems a user catalogs.
bool IsUserFileSystem(const std::string& type, const std::string& mountPoint) {
    static const char* const kDisk[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "msdos", "exfat", "ntfs",
                                        "ntfs3", "fuseblk", "iso9660", "udf", "hfs", "hfsplus", "f2fs", "jfs",
                                        "reiserfs", "zfs", "bcachefs", "nilfs2", "apfs", "cifs", "smb3", "smbfs",
                                        "nfs", "nfs4", "ceph", "davfs"};
    for (const char* t : kDisk)
        if (type == t) return true;
    // FUSE types name their program after the dot, so unknown ones are accepted and just the
    // desktop's and system's helper mounts are refused.
    if (type.compare(0, 5, "fuse.") == 0) {
        static const char* const kPseudoFuse[] = {"fuse.gvfsd-fuse", "fuse.gvfs-fuse-daemon", "fuse.portal",
                                                  "fuse.lxcfs", "fuse.snapfuse", "fuse.xdg-document-portal"};
        for (const char* t : kPseudoFuse)
            if (type == t) return false;
        return true;
    }
    const bool mediaFolder = Under(mountPoint, "/media") || Under(mountPoint, "/mnt") || Under(mountPoint, "/run/media");
    // Memory and image file systems mostly serve the system itself, so they count just where
    // removable media and manual mounts go.
    if (type == "tmpfs" || type == "ramfs" || type == "squashfs") return mediaFolder;
    return type == "overlay" && mountPoint == "/";
}

bool IsSystemMountPoint(const std::string& mp) {
    // Tested first, since /run in the list below would otherwise hide the media mounted under
    // /run/media.
    if (Under(mp, "/run/media")) return false;
    static const char* const kSystem[] = {"/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/var/lib/docker",
                                          "/var/snap", "/tmp/.mount"};
    for (const char* p : kSystem)
        if (Under(mp, p)) return true;
    return false;
}

bool StatRoot(VolumeEntry& v) {
    struct statx st;
    // The flag keeps the lookup from triggering an automount.
    if (statx(AT_FDCWD, v.mountPoint.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &st) != 0) return false;
    // A bind mount can sit on a single file, which cannot serve as a volume.
    if (!S_ISDIR(st.stx_mode)) return false;
    v.rootDevice = makedev(st.stx_dev_major, st.stx_dev_minor);
    v.rootInode = st.stx_ino;
    return true;
}

// Adds the entry, replacing an earlier mount on the same point (it is hidden).
void AddVolume(VolumeEntry v) {
    // Listed folders are added after the mount table, so a listed folder that is itself a mount
    // point takes the place of that mount.
    sVolumes.erase(std::remove_if(sVolumes.begin(), sVolumes.end(),
                                  [&](const VolumeEntry& o) { return o.mountPoint == v.mountPoint; }),
                   sVolumes.end());
    sVolumes.push_back(std::move(v));
}

void ReadMountTable() {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string id, parentID, devnum, root, mountPoint, options, field;
        if (!(f >> id >> parentID >> devnum >> root >> mountPoint >> options)) continue;
        // The number of optional fields varies, so a lone hyphen marks their end. In "41 28 8:17 /
        // /media/My\040Disk ro shared:5 - ext4 /dev/sdb1 ro" this skips shared:5, and the type and
        // source follow.
        while (f >> field && field != "-") {}  // optional fields
        std::string type, source, superOptions;
        if (!(f >> type >> source)) continue;
        f >> superOptions;
        VolumeEntry v;
        // Decoded after the line has been split, because a decoded space would have broken the
        // fields apart.
        v.mountPoint = Unescape(mountPoint);
        v.mountSource = Unescape(source);
        v.fsType = type;
        if (!IsUserFileSystem(v.fsType, v.mountPoint) || IsSystemMountPoint(v.mountPoint)) continue;
        // The added commas make the search match a whole option, also at either end of the list.
        std::string opts = "," + options + ",";
        v.readOnlyMount = opts.find(",ro,") != std::string::npos;
        // Zero numbers tell ReadLabels that there is no block device to ask.
        if (std::sscanf(devnum.c_str(), "%u:%u", &v.devMajor, &v.devMinor) != 2) v.devMajor = v.devMinor = 0;
        if (!StatRoot(v)) continue;
        // The key includes the mount id, so a different disk mounted later at the same point
        // normally gets a number of its own.
        v.refNum = RefNumFor("mount:" + id + ":" + devnum + ":" + v.mountPoint + ":" + v.mountSource);
        AddVolume(std::move(v));
    }
}

void ReadListedFolders() {
    const char* env = std::getenv("QUORVANE_VOLUMES");
    if (!env) return;
    std::string list = env;
    for (size_t i = 0; i <= list.size();) {
        size_t j = list.find(':', i);
        if (j == std::string::npos) j = list.size();
        std::string dir = list.substr(i, j - i);
        i = j + 1;
        if (dir.empty()) continue;
        char real[PATH_MAX];
        // Entries that do not exist are passed over. Resolving also makes two links to one folder
        // yield the same mount point, so they end up as one volume.
        if (!realpath(dir.c_str(), real)) continue;
        VolumeEntry v;
        v.listed = true;
        v.mountPoint = real;
        v.mountSource = real;
        v.fsType = "folder";
        // Marks the lookup as done, so the folder does not take on the label or UUID of the disk
        // it lies on.
        v.labelsRead = true;
        if (!StatRoot(v)) continue;
        v.refNum = RefNumFor("folder:" + v.mountPoint);
        AddVolume(std::move(v));
    }
}

// "\x20" escapes, as udev writes encoded labels and /dev/disk/by-label names.
std::string DecodeHexEscapes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits are checked here, so the conversion below cannot throw. For \x20 it yields
        // 32, a space; any other backslash is copied.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(uint8_t(s[i + 2])) &&
            std::isxdigit(uint8_t(s[i + 3]))) {
            out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The entry of /dev/disk/<folder> that names the device `dev`.
std::string DiskLinkNameFor(const char* folder, dev_t dev) {
    std::string dirPath = std::string("/dev/disk/") + folder;
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) return "";
    std::string found;
    while (struct dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        struct stat st;
        // stat follows the link to the device node, whose own number is st_rdev; st_dev would be
        // that of the file system holding /dev.
        if (stat((dirPath + "/" + d->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
            found = DecodeHexEscapes(d->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}

// Gives "usb" for /media/usb and an empty string for "/", which VolumeName handles.
std::string LastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The label and UUID the file system's superblock holds, where udev keeps no
// record of the device (no udev daemon) and the device can be read.
void ProbeSuperblock(dev_t dev, VolumeEntry& v) {
    char* device = blkid_devno_to_devname(dev);
    if (!device) return;
    blkid_probe probe = blkid_new_probe_from_filename(device);
    free(device);
    if (!probe) return;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    // Zero means one clear result. Nothing found, contradictory signatures and read errors all
    // leave the entry as it was.
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        size_t length = 0;
        // The lengths count the closing zero.
        if (v.label.empty() && blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
            v.label.assign(value, strnlen(value, length));
        // Just empty fields are filled, so a value udev supplied is kept.
        if (v.uuid.empty() && blkid_probe_lookup_value(probe, "UUID", &value, &length) == 0 && value)
            v.uuid.assign(value, strnlen(value, length));
    }
    blkid_free_probe(probe);
}

void ReadLabels(VolumeEntry& v) {
    if (v.labelsRead) return;
    // Set before the lookup, so a device without a label is not probed again on every query.
    v.labelsRead = true;
    if (v.devMajor == 0) return;  // no block device behind it (network, tmpfs, fuse)
    const dev_t dev = makedev(v.devMajor, v.devMinor);
    if (struct udev* udev = udev_new()) {
        if (struct udev_device* d = udev_device_new_from_devnum(udev, 'b', dev)) {
            const char* enc = udev_device_get_property_value(d, "ID_FS_LABEL_ENC");
            const char* plain = udev_device_get_property_value(d, "ID_FS_LABEL");
            // The encoded property is preferred because udev replaces awkward characters in the
            // plain one, which would alter the name.
            if (enc && *enc) v.label = DecodeHexEscapes(enc);
            else if (plain) v.label = plain;
            if (const char* uuid = udev_device_get_property_value(d, "ID_FS_UUID")) v.uuid = uuid;
            udev_device_unref(d);
        }
        udev_unref(udev);
    }
    // Each fallback runs just for what is still missing: first the superblock, then the links
    // under /dev/disk.
    if (v.label.empty() || v.uuid.empty()) ProbeSuperblock(dev, v);
    if (v.label.empty()) v.label = DiskLinkNameFor("by-label", dev);
    if (v.uuid.empty()) v.uuid = DiskLinkNameFor("by-uuid", dev);
}

// The name GIO gives the mount, as the desktop's file manager shows it; none
// when GIO shows no mount there or only repeats the mount point's name.
const std::string& GioName(VolumeEntry& v) {
    if (v.gioNameRead) return v.gioName;
    v.gioNameRead = true;
    if (GMount* mount = MountAt(v.mountPoint)) {
        if (char* name = g_mount_get_name(mount)) {
            // If GIO merely repeats the folder name, the name stays empty and VolumeName goes on
            // to the label.
            if (name != LastComponent(v.mountPoint)) v.gioName = name;
            g_free(name);
        }
        g_object_unref(mount);
    }
    return v.gioName;
}

// A volume is named as the desktop names it: by GIO's name for the mount,
// else by its file system's label; by its mount point only without either.
std::string VolumeName(VolumeEntry& v) {
    if (v.listed) return LastComponent(v.mountPoint);
    if (!GioName(v).empty()) return v.gioName;
    ReadLabels(v);
    if (!v.label.empty()) return v.label;
    std::string name = LastComponent(v.mountPoint);
    // For "/" on /dev/sda2 with neither a GIO name nor a label, the result is "sda2".
    if (name.empty()) name = LastComponent(v.mountSource);  // "/" without a label
    return name.empty() ? "root" : name;
}

void EnsureVolumes() {
    if (!sVolumesRead) FSRefreshVolumes();
}

// The pointer leads into sVolumes and becomes invalid at the next FSRefreshVolumes.
VolumeEntry* FindVolume(FSVolumeRefNum refNum) {
    EnsureVolumes();
    for (VolumeEntry& v : sVolumes)
        if (v.refNum == refNum) return &v;
    return nullptr;
}

// The root case avoids a doubled slash: "/" gives /Desktop, /media/usb gives /media/usb/Desktop.
std::string ChildOfRoot(const std::string& root, const std::string& name) {
    return root == "/" ? "/" + name : root + "/" + name;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is not accepted as a Trash folder.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path with its folders' links resolved, the last component kept as it is
// (a link names its own volume, not its target's).
std::string CanonicalPath(const std::string& path) {
    char real[PATH_MAX];
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 < path.size()) {
        const std::string name = path.substr(slash + 1);
        const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        // With /home/user/disk a link to /media/usb, only /home/user is resolved and the path
        // stays on the home volume. The names "." and ".." are no real last component and go to
        // the full resolution below.
        if (name != "." && name != ".." && realpath(parent.c_str(), real))
            return ChildOfRoot(real, name);
    }
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

}  // namespace

void FSRefreshVolumes() {
    sVolumesRead = true;
    sVolumes.clear();
    const char* only = std::getenv("QUORVANE_ONLY_LISTED_VOLUMES");
    // Just the exact value "1" leaves the mount table out.
    if (!(only && std::strcmp(only, "1") == 0)) ReadMountTable();
    ReadListedFolders();
    const char* desk = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    sDesktopFolder = desk ? desk : "";
}

bool FSGetVolumeRootNode(FSVolumeRefNum volume, uint64_t& deviceID, uint64_t& inode) {
    const VolumeEntry* v = FindVolume(volume);
    if (!v) return false;
    deviceID = v->rootDevice;
    inode = v->rootInode;
    return true;
}

OSErr FSGetVolumeInfoByIndex(int n, FSVolumeRefNum& volume, FSVolumeInfo& info) {
    volume = kFSInvalidVolumeRefNum;
    EnsureVolumes();
    if (n < 1 || size_t(n) > sVolumes.size()) return nsvErr;
    // Set before the information is read, so the caller learns the number even if that call fails.
    volume = sVolumes[size_t(n) - 1].refNum;
    return FSGetVolumeInfo(volume, info);
}

OSErr FSGetVolumeInfo(FSVolumeRefNum volume, FSVolumeInfo& info) {
    info = FSVolumeInfo();
    VolumeEntry* v = FindVolume(volume);
    if (!v) return nsvErr;
    struct statvfs vfs;
    if (statvfs(v->mountPoint.c_str(), &vfs) != 0) return OSErrFromErrno(errno);
    struct statx st;
    if (statx(AT_FDCWD, v->mountPoint.c_str(), AT_NO_AUTOMOUNT, STATX_BTIME | STATX_MTIME, &st) != 0)
        return OSErrFromErrno(errno);
    // Not every file system records a creation time. Without one the date keeps its default.
    if (st.stx_mask & STATX_BTIME) info.createDate = UTCDateTime{st.stx_btime.tv_sec, true};
    info.modifyDate = UTCDateTime{st.stx_mtime.tv_sec, true};
    // The block counts are in units of f_frsize. The cast makes the product 64 bits wide:
    // 2,000,000 blocks of 4096 bytes give 8,192,000,000, more than 32 bits hold.
    info.totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so this is the space an ordinary
    // user can fill.
    info.freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    // A listed folder shares a large host file system: its counts say nothing.
    if (!v->listed && vfs.f_files > vfs.f_ffree)
        info.fileCount = uint32_t(std::min<uint64_t>(vfs.f_files - vfs.f_ffree, UINT32_MAX));
    const bool readOnly = v->readOnlyMount || (vfs.f_flag & ST_RDONLY);
    const bool locked = readOnly || (v->listed && faccessat(AT_FDCWD, v->mountPoint.c_str(), W_OK, AT_EACCESS) != 0);
    if (locked) info.flags |= kFSVolFlagSoftwareLockedMask;
    // Uses readOnly and not locked: a listed folder this user cannot write to may still be changed
    // by others.
    info.modifyDateCoversVolume = readOnly;
    info.name = VolumeName(*v);
    info.root.path = v->mountPoint;
    info.root.volume = v->refNum;
    info.mountPoint = v->mountPoint;
    info.mountSource = v->mountSource;
    info.fsType = v->fsType;
    // VolumeName skips the label lookup when GIO supplies a name, so it is made sure of here for
    // the UUID.
    ReadLabels(*v);
    info.uuid = v->uuid;
    info.deviceID = v->rootDevice;
    return noErr;
}

OSErr FSGetVolumeForPath(const std::string& path, FSVolumeRefNum& volume) {
    volume = kFSInvalidVolumeRefNum;
    EnsureVolumes();
    const std::string p = CanonicalPath(path);
    size_t best = 0;
    for (const VolumeEntry& v : sVolumes) {
        const std::string& mp = v.mountPoint;
        // "/" needs its own test, since Under would look for a second slash after it.
        const bool inside = mp == "/" ? !p.empty() && p[0] == '/' : Under(p, mp.c_str());
        // The longest mount point wins, so a file in /media/usb belongs to that volume and not to
        // "/".
        if (inside && (volume == kFSInvalidVolumeRefNum || mp.size() > best)) {
            volume = v.refNum;
            best = mp.size();
        }
    }
    return volume == kFSInvalidVolumeRefNum ? nsvErr : noErr;
}

OSErr FSFindFolder(FSVolumeRefNum volume, OSType folderType, FSRef& out) {
    out = FSRef();
    const VolumeEntry* v = FindVolume(volume);
    if (!v) return nsvErr;
    out.volume = v->refNum;
    const std::string& root = v->mountPoint;
    if (folderType == kTrashFolderType) {
        // The user's own folder comes first; for user id 1000 on /media/usb that is
        // /media/usb/.Trash-1000.
        for (const std::string& name : {".Trash-" + std::to_string(getuid()), std::string(".Trash")}) {
            std::string p = ChildOfRoot(root, name);
            if (IsDirectory(p)) {
                out.path = p;
                return noErr;
            }
        }
        out = FSRef();
        return fnfErr;
    }
    if (folderType == kDesktopFolderType) {
        const size_t slash = sDesktopFolder.rfind('/');
        const std::string parent = slash == 0 ? "/" : slash == std::string::npos ? "" : sDesktopFolder.substr(0, slash);
        // The user's configured desktop folder counts just for the volume whose root directly
        // contains it. Any other volume gets a Desktop path in its root, which is not checked for
        // existence.
        out.path = !sDesktopFolder.empty() && parent == root ? sDesktopFolder : ChildOfRoot(root, "Desktop");
        return noErr;
    }
    out = FSRef();
    return fnfErr;
}

// --- Volume alias -------------------------------------------------------------

namespace {

constexpr uint32_t kAliasMagic = FourCC("qvAL");
constexpr uint16_t kAliasVersion = 1;

void PutString16(BEWriter& w, const std::string& s) {
    // The count is 16 bits wide, so a longer text is cut to 65535 bytes to keep count and data in
    // agreement.
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    w.U16(uint16_t(n));
    w.Bytes(s.data(), n);
}

bool GetString16(BEReader& r, std::string& out) {
    const uint16_t n = r.U16();
    const uint8_t* p = r.Take(n);
    if (!p) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

}  // namespace

OSErr FSNewVolumeAlias(FSVolumeRefNum volume, std::vector<uint8_t>& alias) {
    alias.clear();
    FSVolumeInfo info;
    if (OSErr err = FSGetVolumeInfo(volume, info)) return err;
    BEWriter w(alias);
    // FSResolveVolumeAlias reads these fields in the same order. A change of layout needs a new
    // version number, which makes the reader refuse aliases of the older form.
    w.U32(kAliasMagic);
    w.U16(kAliasVersion);
    PutString16(w, info.uuid);
    PutString16(w, info.name);
    w.U32(UTCToLocalSecs(info.createDate));
    PutString16(w, info.mountPoint);
    return noErr;
}

OSErr FSResolveVolumeAlias(const uint8_t* alias, size_t len, FSVolumeRefNum& volume) {
    volume = kFSInvalidVolumeRefNum;
    if (!alias) return paramErr;
    BEReader r(alias, len);
    if (r.U32() != kAliasMagic || r.U16() != kAliasVersion || !r.ok()) return paramErr;
    std::string uuid, name, mountPoint;
    if (!GetString16(r, uuid) || !GetString16(r, name)) return paramErr;
    const uint32_t created = r.U32();
    if (!GetString16(r, mountPoint) || !r.ok()) return paramErr;

    EnsureVolumes();
    FSVolumeRefNum byName = kFSInvalidVolumeRefNum;
    bool byNameSamePoint = false;
    for (const VolumeEntry& v : sVolumes) {
        FSVolumeInfo info;
        if (FSGetVolumeInfo(v.refNum, info) != noErr) continue;
        // A matching UUID decides at once, even after an earlier match by name, so a renamed or
        // remounted volume is still found.
        if (!uuid.empty() && info.uuid == uuid) {
            volume = v.refNum;
            return noErr;
        }
        if (!uuid.empty() && !info.uuid.empty()) continue;  // both known and different
        // Reached when at least one side has no UUID; name and creation date then have to agree
        // together.
        if (info.name != name || UTCToLocalSecs(info.createDate) != created) continue;
        const bool samePoint = info.mountPoint == mountPoint;
        if (created == 0 && !samePoint) continue;  // an unknown date alone proves nothing
        // The first candidate is kept unless a later one sits at the recorded mount point, which
        // settles the choice between volumes with equal names and dates.
        if (byName == kFSInvalidVolumeRefNum || (samePoint && !byNameSamePoint)) {
            byName = v.refNum;
            byNameSamePoint = samePoint;
        }
    }
    if (byName == kFSInvalidVolumeRefNum) return nsvErr;
    volume = byName;
    return noErr;
}

// Returns a new reference that the caller must release, or null when GIO has no mount at that
// path.
GMount* MountAt(const std::string& mountPoint) {
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GList* mounts = g_volume_monitor_get_mounts(monitor);
    GMount* found = nullptr;
    for (GList* l = mounts; l; l = l->next) {
        GMount* mount = G_MOUNT(l->data);
        GFile* root = g_mount_get_root(mount);
        char* path = g_file_get_path(root);
        // The path is null for a location with no local path. The extra reference keeps the mount
        // alive when the list is freed below.
        if (!found && path && mountPoint == path) found = G_MOUNT(g_object_ref(mount));
        g_free(path);
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);
    return found;
}

}  // namespace tb
