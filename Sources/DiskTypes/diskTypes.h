// The kind of medium a volume lies on, and the disk type kept in a volume root.
#pragma once

#include <cstdint>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// DiskType: the value of a volume root's diskType.
enum DiskType : uint32_t {
    kDiskTypeHardDisk = 1,
    kDiskTypeFloppy = 2,
    kDiskTypeCD = 3,
    kDiskTypeRemovable = 4,
    kDiskTypeRemovableLocked = 5,
    kDiskTypeDVD = 6,
    kDiskTypeFileServer = 7,
    kDiskTypeDiskImage = 8,
};

// The medium's DiskKind (four-character code, 0 = not determined).
tb::OSErr DKGetDiskKind(tb::FSVolumeRefNum vRefNum, tb::OSType* kind, bool* writeProtected, bool* ejectable);
uint32_t GetDiskType(tb::FSVolumeRefNum vRefNum);
