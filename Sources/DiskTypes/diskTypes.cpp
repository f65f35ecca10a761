// The disk kind probe: file servers by their mount, local media by the
// properties the Toolbox reads from the device registry, and the fold of a
// kind into the disk type shown in the Kind column.
#include "Sources/DiskTypes/diskTypes.h"

#include <cstring>

#include "Toolbox/Volumes.h"

using tb::OSType;

namespace {

// compare() clips the range to the length of `s`, so a string shorter than the prefix, even an
// empty one, answers false and nothing throws.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// File systems that reach a server over the network, by their kernel or FUSE type.
bool IsSMBFileSystem(const std::string& fsType) {
    return fsType == "cifs" || fsType == "smb3" || fsType == "smbfs";
}

bool IsServerFileSystem(const std::string& fsType) {
    static const char* const kTypes[] = {
        "nfs", "nfs4", "afpfs", "9p", "ncpfs", "ceph", "glusterfs", "afs", "coda", "lustre", "davfs", "sshfs",
    };
    // A FUSE mount names its file system after the five characters of "fuse.", so "fuse.sshfs" is
    // looked up as "sshfs". Other types are compared whole.
    std::string base = StartsWith(fsType, "fuse.") ? fsType.substr(5) : fsType;
    if (base == "afpfs-ng" || base == "curlftpfs" || base == "rclone") return true;
    for (const char* t : kTypes) {
        if (base == t) return true;
    }
    return false;
}

// Compares the whole string, case included. An unknown string hands back `kindSoFar`, which may be
// 0.
OSType KindForMediaType(const std::string& type, OSType kindSoFar) {
    struct Entry {
        const char* type;
        OSType kind;
    };
    static const Entry kTypes[] = {
        {"CD-ROM", kDiskKindCDROM},      {"CD-R", kDiskKindCDR},           {"CD-RW", kDiskKindCDRW},
        {"DVD-ROM", kDiskKindDVDROM},    {"DVD-RAM", kDiskKindDVDRAM},     {"DVD-RW", kDiskKindDVDMinusRW},
        {"DVD+RW", kDiskKindDVDPlusRW},  {"DVD-R", kDiskKindDVDMinusR},    {"DVD+R", kDiskKindDVDPlusR},
    };
    for (const Entry& e : kTypes) {
        if (type == e.type) return e.kind;
    }
    return kindSoFar;
}

}  // namespace

OSType DKKindFromMount(const std::string& fsType, const std::string& mountSource, bool& final) {
    // Set first, so that the three server answers below end the probe. A source such as
    // "//server/share" is SMB whatever `fsType` says.
    final = true;
    if (StartsWith(mountSource, "afp_")) return kDiskKindAFP;
    if (StartsWith(mountSource, "//") || IsSMBFileSystem(fsType)) return kDiskKindSMB;
    if (IsServerFileSystem(fsType)) return kDiskKindAFP;
    final = false;
    // A path names no medium; the registry lookup then fails and the kind stays.
    if (StartsWith(mountSource, "/Volumes/")) return kDiskKindAFP;
    return 0;
}

// The order of the tests matters: audio CDs come before the media type string, optical media
// before disk images, and disk images before the ejectable test, which would otherwise call them
// hard disks or removables. `kindSoFar` comes back just for an optical medium whose type string is
// unknown.
OSType DKKindFromMedium(const tb::MediumProperties& medium, OSType kindSoFar) {
    if (medium.mediumClass == tb::kMediumCD && medium.audioOnly) return kDiskKindAudioCD;
    if (medium.mediumClass == tb::kMediumCD || medium.mediumClass == tb::kMediumDVD) {
        if (!medium.mediaType.empty()) return KindForMediaType(medium.mediaType, kindSoFar);
        return medium.mediumClass == tb::kMediumCD ? kDiskKindCDROM : kDiskKindDVDROM;
    }
    if (medium.diskImage) return kDiskKindDiskImage;
    if (!medium.ejectable) return kDiskKindHard;
    // The limit is inclusive: an ejectable medium of 1,474,560 bytes is a floppy, one of 3,145,727
    // bytes still is, and one of 3,145,728 is a removable.
    return medium.size <= kMaxFloppySize ? kDiskKindFloppy : kDiskKindRemovable;
}

uint32_t DiskTypeForKind(OSType kind, bool writeProtected) {
    switch (kind) {
        case kDiskKindDVDROM:
        case kDiskKindDVDRAM:
        case kDiskKindDVDMinusRW:
        case kDiskKindDVDPlusRW:
        case kDiskKindDVDMinusR:
        case kDiskKindDVDPlusR:
            return kDiskTypeDVD;
        case kDiskKindCDROM:
        case kDiskKindCDR:
        case kDiskKindCDRW:
        case kDiskKindAudioCD:
            return kDiskTypeCD;
        case kDiskKindDiskImage:
            return kDiskTypeDiskImage;
        case kDiskKindAFP:
        case kDiskKindSMB:
            return kDiskTypeFileServer;
        case kDiskKindFloppy:
            return kDiskTypeFloppy;
        case kDiskKindRemovable:
            return writeProtected ? kDiskTypeRemovableLocked : kDiskTypeRemovable;
        // Takes hard disks and also kind 0, so a volume whose kind stayed undetermined is shown as
        // a hard disk.
        default:
            return kDiskTypeHardDisk;
    }
}

tb::OSErr DKGetDiskKind(tb::FSVolumeRefNum vRefNum, OSType* kind, bool* writeProtected, bool* ejectable) {
    OSType found = 0;
    bool wp = false, ej = false;
    tb::FSVolumeInfo info;
    tb::OSErr result = tb::FSGetVolumeInfo(vRefNum, info);
    if (result == tb::noErr) {
        bool final = false;
        found = DKKindFromMount(info.fsType, info.mountSource, final);
        if (!final) {
            tb::MediumProperties medium;
            // A failed lookup keeps the kind from the mount: a source under "/Volumes/" stays AFP,
            // any other stays 0. The result of 1 tells this apart from an error of the volume
            // query.
            if (tb::ProbeMedium(info.mountSource, info.deviceID, medium) != tb::noErr) {
                result = 1;
            } else {
                found = DKKindFromMedium(medium, found);
                wp = !medium.writable;
                ej = medium.ejectable;
            }
        }
    }
    // The outputs are written on failure too, then with the kind found so far and both flags
    // false. A file server also reports both flags false, since its medium is not probed.
    if (kind) *kind = found;
    if (writeProtected) *writeProtected = wp;
    if (ejectable) *ejectable = ej;
    return result;
}

uint32_t GetDiskType(tb::FSVolumeRefNum vRefNum) {
    OSType kind = 0;
    bool writeProtected = false;
    // The error is not needed here, because a failed query leaves kind 0 and DiskTypeForKind has
    // an answer for that.
    DKGetDiskKind(vRefNum, &kind, &writeProtected, nullptr);
    return DiskTypeForKind(kind, writeProtected);
}

tb::OSErr DKInitalizeDiskKind() { return tb::noErr; }
tb::OSErr DKCleanUpDiskKind() { return tb::noErr; }
