// Mounted volumes: enumeration, volume information, the folders a volume
// keeps (Desktop, Trash), and our own volume alias record.
// Built on /proc/self/mountinfo, statvfs and udev (labels and UUIDs).
// QUORVANE_VOLUMES=dir1:dir2 adds folders that stand as mounted volumes;
// with QUORVANE_ONLY_LISTED_VOLUMES=1 they are the only volumes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Files.h"

namespace tb {

// Volume flag bits.
enum : uint16_t {
    kFSVolFlagHardwareLockedMask = 0x0080,
    kFSVolFlagSoftwareLockedMask = 0x8000,
};

struct FSVolumeInfo {
    UTCDateTime createDate;       // the root's birth time, when known
    UTCDateTime modifyDate;       // the root folder's: it moves only when an entry of the root changes
    // True when no change anywhere on the volume can have passed modifyDate
    // by: the volume is mounted read-only. A writable volume can change deep
    // inside while its root folder's date stands still.
    bool modifyDateCoversVolume = false;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint32_t fileCount = 0;       // files and folders together, as the file system
    uint32_t folderCount = 0;     // counts them (0 when it does not say)
    uint16_t flags = 0;
    std::string name;             // UTF-8: the file-system label, else the mount point's last component
                                  // (for "/" without a label: the device's name)
    FSRef root;
    // Platform facts the disk-kind probe and recognition use.
    std::string mountPoint;
    std::string mountSource;      // device or server path
    std::string fsType;
    std::string uuid;             // file-system UUID, empty when unknown
    uint64_t deviceID = 0;        // st_dev of the root
};

// The n-th mounted volume (n from 1); nsvErr past the last.
OSErr FSGetVolumeInfoByIndex(int n, FSVolumeRefNum& volume, FSVolumeInfo& info);
OSErr FSGetVolumeInfo(FSVolumeRefNum volume, FSVolumeInfo& info);
// The volume a path lies on.
OSErr FSGetVolumeForPath(const std::string& path, FSVolumeRefNum& volume);
// Rereads the mount table (after mount or unmount events). Reference numbers
// stay with their mounts for the life of the process.
void FSRefreshVolumes();
// The device and inode of a volume's root folder (the Toolbox's folder
// iteration maps that inode to directory ID 2); false for no such volume.
bool FSGetVolumeRootNode(FSVolumeRefNum volume, uint64_t& deviceID, uint64_t& inode);

// Folders a volume keeps, looked up without creating them.
// 'trsh': "<root>/.Trash-<uid>", else "<root>/.Trash", when it exists, else fnfErr.
// 'desk': the user's desktop folder when it lies directly in the volume's
// root folder, else a reference to "<root>/Desktop" (which may not exist).
enum : OSType {
    kDesktopFolderType = FourCC("desk"),
    kTrashFolderType = FourCC("trsh"),
};
OSErr FSFindFolder(FSVolumeRefNum volume, OSType folderType, FSRef& out);

// Our volume alias: identifies a volume by UUID, name and creation date.
// Big-endian: 'qvAL', version 1 (16 bits), then the UUID and the UTF-8 name
// (each with a 16-bit length), the creation date (local seconds since 1904,
// 0 = unknown) and the mount point (16-bit length).
OSErr FSNewVolumeAlias(FSVolumeRefNum volume, std::vector<uint8_t>& alias);
// Finds the mounted volume an alias names, mounting nothing: same UUID, else
// the same name and creation date (an unknown date matches only on the same
// mount point). nsvErr when none is mounted; paramErr for a damaged alias.
OSErr FSResolveVolumeAlias(const uint8_t* alias, size_t len, FSVolumeRefNum& volume);

}  // namespace tb
