// The disk kind decisions fed recorded devices, and the probe of a real
// loop-mounted image when this machine allows mounting.
#include "Sources/DiskTypes/diskTypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Toolbox/Volumes.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/TempDir.h"

namespace {

// Checks how a volume is sorted into a disk kind and then into a disk type, mostly from tables of
// made-up input that need no hardware. The mount's file system and source are tried first through
// DKKindFromMount. Device records then go through DescribeMedium, DKKindFromMedium and
// DiskTypeForKind in turn, each step feeding the next. The probe tests call DKGetDiskKind on a
// volume number that does not exist and, where root may mount, on a real loop-mounted image.
struct MountCase {
    const char* fsType;
    const char* source;
    tb::OSType kind;
    bool final;
};

TEST(DiskKindDecisions, FileServersAreKnownByTheirMountAlone) {
    // A final answer is settled by the mount alone. The source can outweigh the file system: ext4
    // from "afp_0Tx1" is a file server and final. A source under /Volumes/ gives the same kind but
    // leaves `final` false, and a plain device or tmpfs gives 0.
    const MountCase cases[] = {
        {"cifs", "//nas/music", kDiskKindSMB, true},
        {"smb3", "//nas/music", kDiskKindSMB, true},
        {"fuse.gvfsd", "//host/share", kDiskKindSMB, true},
        {"nfs", "nas:/export/home", kDiskKindAFP, true},
        {"nfs4", "nas:/", kDiskKindAFP, true},
        {"fuse.sshfs", "me@host:/srv", kDiskKindAFP, true},
        {"fuse.afpfs-ng", "afp_host", kDiskKindAFP, true},
        {"ext4", "afp_0Tx1", kDiskKindAFP, true},
        {"hfsplus", "/Volumes/Share", kDiskKindAFP, false},
        {"ext4", "/dev/sda1", 0, false},
        {"iso9660", "/dev/sr0", 0, false},
        {"tmpfs", "tmpfs", 0, false},
    };
    for (const MountCase& c : cases) {
        // Starts false, so a true can only have been set by the call.
        bool final = false;
        EXPECT_EQ(DKKindFromMount(c.fsType, c.source, final), c.kind) << c.fsType << " " << c.source;
        EXPECT_EQ(final, c.final) << c.fsType << " " << c.source;
    }
}

// A recorded device, as the udev database and sysfs give it, run through the
// whole decision: medium properties, kind, disk type.
struct DeviceCase {
    const char* name;
    tb::DeviceRecord device;
    tb::OSType kind;
    uint32_t diskType;
};

// Builds an optical drive with a medium in it. With a null property the drive tells nothing about
// the kind of medium, which is the case expected to come out as a CD-ROM.
tb::DeviceRecord Disc(const char* mediaProperty, std::map<std::string, std::string> more = {}) {
    tb::DeviceRecord d;
    d.deviceName = "sr0";
    d.major = 11;
    d.removable = true;
    d.readOnly = true;
    d.sizeSectors = 1400000;
    d.properties = {{"ID_CDROM", "1"}, {"ID_CDROM_MEDIA", "1"}};
    if (mediaProperty) d.properties[mediaProperty] = "1";
    // insert keeps a value that is already there, so `more` can add properties but not change the
    // ones set above.
    d.properties.insert(more.begin(), more.end());
    return d;
}

tb::DeviceRecord Block(const char* name, bool removable, bool readOnly, uint64_t bytes, bool whole = false) {
    tb::DeviceRecord d;
    d.deviceName = name;
    d.major = 8;
    d.removable = removable;
    d.readOnly = readOnly;
    // The size is kept in sectors of 512 bytes and rounded down: 1,474,560 bytes become 2,880
    // sectors.
    d.sizeSectors = bytes / 512;
    d.whole = whole;
    d.properties = {{"ID_TYPE", "disk"}};
    return d;
}

TEST(DiskKindDecisions, RecordedDevicesGiveTheirKindAndDiskType) {
    tb::DeviceRecord image = Block("loop0", false, false, 64 << 20, true);
    // The backing file is what sets this record apart from a fixed disk; its other values would
    // suit one.
    image.backingFile = "/srv/images/install.img";
    tb::DeviceRecord floppy = Block("sdc", true, false, 1474560, true);
    tb::DeviceRecord justTooBig = Block("sdc", true, false, 3145728, true);
    // The two records lie one sector apart around the floppy limit. 3,145,728 bytes are 6,144
    // sectors and already too big, while 3,145,727 rounds down to 6,143 sectors, or 3,145,216
    // bytes, and still counts as a floppy.
    tb::DeviceRecord justSmallEnough = Block("sdc", true, false, 3145727 / 512 * 512, true);
    const DeviceCase cases[] = {
        {"CD-ROM", Disc("ID_CDROM_MEDIA_CD"), kDiskKindCDROM, kDiskTypeCD},
        {"CD-R", Disc("ID_CDROM_MEDIA_CD_R"), kDiskKindCDR, kDiskTypeCD},
        {"CD-RW", Disc("ID_CDROM_MEDIA_CD_RW"), kDiskKindCDRW, kDiskTypeCD},
        {"audio CD", Disc("ID_CDROM_MEDIA_CD", {{"ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "9"}}), kDiskKindAudioCD,
         kDiskTypeCD},
        {"drive saying nothing", Disc(nullptr), kDiskKindCDROM, kDiskTypeCD},
        {"DVD-ROM", Disc("ID_CDROM_MEDIA_DVD"), kDiskKindDVDROM, kDiskTypeDVD},
        {"DVD-RAM", Disc("ID_CDROM_MEDIA_DVD_RAM"), kDiskKindDVDRAM, kDiskTypeDVD},
        {"DVD-RW", Disc("ID_CDROM_MEDIA_DVD_RW_RO"), kDiskKindDVDMinusRW, kDiskTypeDVD},
        {"DVD+RW", Disc("ID_CDROM_MEDIA_DVD_PLUS_RW"), kDiskKindDVDPlusRW, kDiskTypeDVD},
        {"DVD-R", Disc("ID_CDROM_MEDIA_DVD_R"), kDiskKindDVDMinusR, kDiskTypeDVD},
        {"DVD+R", Disc("ID_CDROM_MEDIA_DVD_PLUS_R"), kDiskKindDVDPlusR, kDiskTypeDVD},
        {"Blu-ray, ejectable and large", Disc("ID_CDROM_MEDIA_BD"), kDiskKindRemovable, kDiskTypeRemovableLocked},
        {"disk image", image, kDiskKindDiskImage, kDiskTypeDiskImage},
        {"fixed disk", Block("sda1", false, false, 500ull << 30), kDiskKindHard, kDiskTypeHardDisk},
        {"floppy of 1,474,560 bytes", floppy, kDiskKindFloppy, kDiskTypeFloppy},
        {"3,145,727 bytes or less", justSmallEnough, kDiskKindFloppy, kDiskTypeFloppy},
        {"3,145,728 bytes", justTooBig, kDiskKindRemovable, kDiskTypeRemovable},
        {"writable stick", Block("sdb1", true, false, 16ull << 30), kDiskKindRemovable, kDiskTypeRemovable},
        {"locked card", Block("mmcblk0p1", true, true, 2ull << 30), kDiskKindRemovable, kDiskTypeRemovableLocked},
    };
    for (const DeviceCase& c : cases) {
        tb::MediumProperties m = tb::DescribeMedium(c.device);
        // The 0 means that no kind has been found so far, as after a mount that told nothing.
        tb::OSType kind = DKKindFromMedium(m, 0);
        EXPECT_EQ(kind, c.kind) << c.name;
        // Write protection is the reverse of writable. It is what separates the locked card from
        // the writable stick, which share the same kind.
        EXPECT_EQ(DiskTypeForKind(kind, !m.writable), c.diskType) << c.name;
    }
}

TEST(DiskKindDecisions, AnOpticalTypeOutsideTheNineKeepsTheKindFoundSoFar) {
    tb::MediumProperties m;
    m.mediumClass = tb::kMediumDVD;
    m.mediaType = "DVD-R DL";
    // Being ejectable does not turn the unlisted type into a removable disk: the kind passed in
    // comes back, 0 as 0 and file server as file server. A kind of 0 then ends as a hard disk.
    m.ejectable = true;
    EXPECT_EQ(DKKindFromMedium(m, 0), 0u);
    EXPECT_EQ(DKKindFromMedium(m, kDiskKindAFP), kDiskKindAFP);
    EXPECT_EQ(DiskTypeForKind(0, false), kDiskTypeHardDisk);
}

TEST(DiskKindDecisions, EveryKindFoldsIntoItsDiskType) {
    struct Case {
        tb::OSType kind;
        bool writeProtected;
        uint32_t type;
    };
    // The types are written as numbers, so a changed constant fails here. Protection moves a
    // removable disk from 4 to 5, and both 0 and an unknown code fall back to 1.
    const Case cases[] = {
        {kDiskKindAFP, false, 7}, {kDiskKindSMB, false, 7},   {kDiskKindAudioCD, false, 3},
        {kDiskKindCDROM, true, 3}, {kDiskKindDVDROM, true, 6}, {kDiskKindDiskImage, false, 8},
        {kDiskKindHard, false, 1}, {kDiskKindFloppy, true, 2}, {kDiskKindRemovable, false, 4},
        {kDiskKindRemovable, true, 5}, {0, false, 1},          {tb::FourCC("what"), false, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(DiskTypeForKind(c.kind, c.writeProtected), c.type);
}

TEST(DiskKindProbe, AnUnknownVolumeAnswersTheVolumeQueryError) {
    // The three results start with values other than the expected ones, which proves that the
    // failed call clears them.
    tb::OSType kind = 1234;
    bool wp = true, ej = true;
    tb::OSErr err = DKGetDiskKind(tb::FSVolumeRefNum(-32000), &kind, &wp, &ej);
    EXPECT_NE(err, tb::noErr);
    EXPECT_NE(err, 1);
    EXPECT_EQ(kind, 0u);
    EXPECT_FALSE(wp);
    EXPECT_FALSE(ej);
    // Null may be passed for each result, and the error stays the same.
    EXPECT_EQ(DKGetDiskKind(tb::FSVolumeRefNum(-32000), nullptr, nullptr, nullptr), err);
    EXPECT_EQ(DKInitalizeDiskKind(), 0);
    EXPECT_EQ(DKCleanUpDiskKind(), 0);
}

// A real ext4 image mounted through a loop device is a disk image.
TEST(DiskKindProbe, ALoopMountedImageIsADiskImage) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    qvtest::TempDir dir;
    std::string image = dir / "disk.img", point = dir / "mnt";
    // Held from before the mount until after the unmount. Being declared after `dir`, it is also
    // released before the temporary folder is removed.
    qvtest::MountTableLock mounts;
    // The steps are chained, so a failure in any of them, from making the file to mounting it,
    // skips the test.
    std::string make = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -L Probe '" + image + "' >/dev/null 2>&1 && mkdir '" +
                       point + "' && mount -o loop '" + image + "' '" + point + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "loop mounts are not allowed here";
    tb::FSRefreshVolumes();
    tb::FSVolumeRefNum volume = 0;
    tb::OSErr err = tb::FSGetVolumeForPath(point, volume);
    tb::OSType kind = 0;
    bool wp = true, ej = true;
    // Results are only collected here. An ASSERT before the unmount would leave the test at once,
    // with the image still mounted in a folder about to be deleted.
    tb::OSErr probe = err == tb::noErr ? DKGetDiskKind(volume, &kind, &wp, &ej) : err;
    uint32_t type = err == tb::noErr ? GetDiskType(volume) : 0;
    std::system(("umount '" + point + "'").c_str());
    tb::FSRefreshVolumes();
    ASSERT_EQ(err, tb::noErr);
    EXPECT_EQ(probe, tb::noErr);
    EXPECT_EQ(kind, kDiskKindDiskImage);
    EXPECT_FALSE(wp);
    EXPECT_FALSE(ej);
    EXPECT_EQ(type, kDiskTypeDiskImage);
}

}  // namespace
