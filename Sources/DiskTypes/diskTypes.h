// The kind of medium a volume lies on, and the disk type kept in a volume root.
// The decisions run on the medium's registry properties from the Toolbox probe.
#pragma once

#include <cstdint>
#include <string>

#include "Toolbox/DeviceProbe.h"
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

// DiskKind: the medium as a four-character code, 0 = not determined.
enum : tb::OSType {
    kDiskKindAFP = tb::FourCC("afp "),
    kDiskKindSMB = tb::FourCC("smb "),
    kDiskKindAudioCD = tb::FourCC("cdda"),
    kDiskKindCDROM = tb::FourCC("cdrm"),
    kDiskKindCDR = tb::FourCC("cdr "),
    kDiskKindCDRW = tb::FourCC("cdrw"),
    kDiskKindDVDROM = tb::FourCC("dvd "),
    kDiskKindDVDRAM = tb::FourCC("dRAM"),
    kDiskKindDVDMinusRW = tb::FourCC("d-RW"),
    kDiskKindDVDPlusRW = tb::FourCC("d+RW"),
    kDiskKindDVDMinusR = tb::FourCC("d-R "),
    kDiskKindDVDPlusR = tb::FourCC("d+R "),
    kDiskKindDiskImage = tb::FourCC("dimg"),
    kDiskKindHard = tb::FourCC("hard"),
    kDiskKindFloppy = tb::FourCC("flop"),
    kDiskKindRemovable = tb::FourCC("remv"),
};

// The largest ejectable medium that counts as a floppy.
constexpr uint64_t kMaxFloppySize = 0x2FFFFF;

// The medium's DiskKind. 0, the error of the volume query, or 1 when the
// medium is not in the device registry. Each out pointer may be null.
tb::OSErr DKGetDiskKind(tb::FSVolumeRefNum vRefNum, tb::OSType* kind, bool* writeProtected, bool* ejectable);
uint32_t GetDiskType(tb::FSVolumeRefNum vRefNum);
// Nothing to prepare or release; both answer 0.
tb::OSErr DKInitalizeDiskKind();
tb::OSErr DKCleanUpDiskKind();

// The steps of the probe, apart so that recorded devices can be fed to them.
// The kind the mount alone tells (file servers); `final` is set when the probe
// ends there.
tb::OSType DKKindFromMount(const std::string& fsType, const std::string& mountSource, bool& final);
// The kind the medium's properties tell, starting from the kind found so far.
tb::OSType DKKindFromMedium(const tb::MediumProperties& medium, tb::OSType kindSoFar);
// Folds a DiskKind into the eight disk types.
uint32_t DiskTypeForKind(tb::OSType kind, bool writeProtected);
