// The device probe: recorded udev property sets turned into medium properties,
// and the probe run on the devices this machine has.
#include "Toolbox/DeviceProbe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Models a read-only drive that holds a disc. Since insert keeps an existing key, the media
// argument can add properties but not replace the four set here.
tb::DeviceRecord OpticalDrive(std::map<std::string, std::string> media) {
    tb::DeviceRecord d;
    d.deviceName = "sr0";
    d.major = 11;
    d.removable = true;
    d.readOnly = true;
    d.sizeSectors = 1331200;
    d.properties = {{"DEVNAME", "/dev/sr0"}, {"ID_CDROM", "1"}, {"ID_CDROM_DVD", "1"}, {"ID_CDROM_MEDIA", "1"}};
    d.properties.insert(media.begin(), media.end());
    return d;
}

// Each case adds a single media property to the same drive. That drive also carries ID_CDROM_DVD,
// which tells what the drive can read, so the CD rows show that the class follows the disc and not
// the drive's abilities.
TEST(DeviceProbeRecorded, OpticalMediaTypesComeFromTheMediaProperties) {
    struct Case {
        const char* property;
        tb::MediumClass mediumClass;
        const char* type;
    };
    // Several properties may share one type: the sequential DVD-RW property gives "DVD-RW" like
    // the plain one, and the dual layer DVD+R gives "DVD+R". The type text therefore cannot be
    // turned back into the property.
    const Case cases[] = {
        {"ID_CDROM_MEDIA_CD", tb::kMediumCD, "CD-ROM"},
        {"ID_CDROM_MEDIA_CD_R", tb::kMediumCD, "CD-R"},
        {"ID_CDROM_MEDIA_CD_RW", tb::kMediumCD, "CD-RW"},
        {"ID_CDROM_MEDIA_DVD", tb::kMediumDVD, "DVD-ROM"},
        {"ID_CDROM_MEDIA_DVD_RAM", tb::kMediumDVD, "DVD-RAM"},
        {"ID_CDROM_MEDIA_DVD_RW", tb::kMediumDVD, "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_RW_SEQ", tb::kMediumDVD, "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW", tb::kMediumDVD, "DVD+RW"},
        {"ID_CDROM_MEDIA_DVD_R", tb::kMediumDVD, "DVD-R"},
        {"ID_CDROM_MEDIA_DVD_PLUS_R", tb::kMediumDVD, "DVD+R"},
        {"ID_CDROM_MEDIA_DVD_PLUS_R_DL", tb::kMediumDVD, "DVD+R"},
        {"ID_CDROM_MEDIA_BD", tb::kMediumOtherOptical, "BD-ROM"},
    };
    for (const Case& c : cases) {
        tb::MediumProperties m = tb::DescribeMedium(OpticalDrive({{c.property, "1"}}));
        EXPECT_EQ(m.mediumClass, c.mediumClass) << c.property;
        EXPECT_EQ(m.mediaType, c.type) << c.property;
        EXPECT_TRUE(m.ejectable) << c.property;
        // Holds for rewritable media such as CD-RW and DVD-RAM too, as the record itself is marked
        // read-only.
        EXPECT_FALSE(m.writable) << c.property;
        EXPECT_FALSE(m.audioOnly) << c.property;
    }
}

// An audio disc needs an audio track count and no data tracks: 12 audio tracks alone qualify,
// while 11 audio tracks with 1 data track do not.
TEST(DeviceProbeRecorded, AudioTracksAloneMakeAnAudioDisc) {
    tb::MediumProperties audio = tb::DescribeMedium(
        OpticalDrive({{"ID_CDROM_MEDIA_CD", "1"}, {"ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "12"}}));
    EXPECT_TRUE(audio.audioOnly);
    tb::MediumProperties mixed = tb::DescribeMedium(OpticalDrive({{"ID_CDROM_MEDIA_CD", "1"},
                                                                  {"ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "11"},
                                                                  {"ID_CDROM_MEDIA_TRACK_COUNT_DATA", "1"}}));
    EXPECT_FALSE(mixed.audioOnly);
    // A count that is no number must not pass for the presence of audio tracks.
    tb::MediumProperties junk = tb::DescribeMedium(
        OpticalDrive({{"ID_CDROM_MEDIA_CD", "1"}, {"ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "lots"}}));
    EXPECT_FALSE(junk.audioOnly);
}

// Without properties the class falls back on block major 11, which Linux assigns to SCSI CD-ROM
// drives. Nothing then tells which disc is inside, so the type stays empty while the class is CD.
TEST(DeviceProbeRecorded, ADriveWithoutUdevDataIsKnownByItsMajorNumber) {
    tb::DeviceRecord d;
    d.deviceName = "sr0";
    d.major = 11;
    d.removable = true;
    tb::MediumProperties m = tb::DescribeMedium(d);
    EXPECT_EQ(m.mediumClass, tb::kMediumCD);
    EXPECT_EQ(m.mediaType, "");
}

TEST(DeviceProbeRecorded, BlockDevicesKeepTheirOwnSizeAndTheDisksRemovableFlag) {
    struct Case {
        const char* name;
        tb::DeviceRecord device;
        bool ejectable, writable, whole, diskImage;
        uint64_t size;
    };
    tb::DeviceRecord stick;
    stick.deviceName = "sdb1";
    stick.whole = false;
    stick.removable = true;
    stick.sizeSectors = 30031872;
    stick.major = 8;
    // DEVTYPE says disk although the record is marked as not whole. The expected result is a
    // partition, so the record's own flag has to win over the property.
    stick.properties = {{"ID_BUS", "usb"}, {"ID_TYPE", "disk"}, {"DEVTYPE", "disk"}};
    // The copy keeps the stick's size, major number and partition flag, so this case differs just
    // in name, removable flag and bus.
    tb::DeviceRecord sata = stick;
    sata.deviceName = "sda2";
    sata.removable = false;
    sata.properties = {{"ID_BUS", "ata"}, {"ID_TYPE", "disk"}};
    // Copied from the stick and not from the fixed disk, so it stays ejectable while losing
    // writability.
    tb::DeviceRecord locked = stick;
    locked.readOnly = true;
    tb::DeviceRecord image;
    image.deviceName = "loop3";
    image.major = 7;
    image.sizeSectors = 2048;
    image.backingFile = "/home/me/disk.img";
    // Sizes are counted in 512-byte sectors: 30031872 of them make 15376318464 bytes, which needs
    // more than 32 bits, and the 2048 sectors of the image make 1048576. A backing file is what
    // sets the last case apart as a disk image.
    const Case cases[] = {
        {"usb stick partition", stick, true, true, false, false, 30031872ull * 512},
        {"fixed disk partition", sata, false, true, false, false, 30031872ull * 512},
        {"write-protected card", locked, true, false, false, false, 30031872ull * 512},
        {"disk image", image, false, true, true, true, 2048ull * 512},
    };
    for (const Case& c : cases) {
        tb::MediumProperties m = tb::DescribeMedium(c.device);
        EXPECT_EQ(m.mediumClass, tb::kMediumBlock) << c.name;
        EXPECT_EQ(m.ejectable, c.ejectable) << c.name;
        EXPECT_EQ(m.writable, c.writable) << c.name;
        EXPECT_EQ(m.whole, c.whole) << c.name;
        EXPECT_EQ(m.diskImage, c.diskImage) << c.name;
        EXPECT_EQ(m.size, c.size) << c.name;
        EXPECT_EQ(m.deviceName, c.device.deviceName) << c.name;
    }
}

// Names that are no device node, given with device number 0, must yield fnfErr. The last check
// passes the real st_dev of /proc, an anonymous number that no block device owns, so a nonzero
// number alone is not enough either.
TEST(DeviceProbeLive, NoBlockDeviceStandsBehindVirtualFileSystems) {
    tb::DeviceRecord d;
    EXPECT_EQ(tb::ReadDeviceRecord("proc", 0, d), tb::fnfErr);
    EXPECT_EQ(tb::ReadDeviceRecord("//server/share", 0, d), tb::fnfErr);
    struct stat st;
    ASSERT_EQ(::stat("/proc", &st), 0);
    tb::MediumProperties m;
    EXPECT_EQ(tb::ProbeMedium("proc", st.st_dev, m), tb::fnfErr);
}

TEST(DeviceProbeLive, TheRootFileSystemsDeviceMatchesSysfs) {
    struct stat st;
    ASSERT_EQ(::stat("/", &st), 0);
    tb::DeviceRecord d;
    // The empty name leaves the device number as the sole key. A root on overlayfs, for example,
    // has an anonymous number without a block device, which is a reason to skip and not to fail.
    if (tb::ReadDeviceRecord("", st.st_dev, d) != tb::noErr) {
        GTEST_SKIP() << "no block device behind / on this machine";
    }
    std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // Sysfs gives this size in 512-byte units whatever the sector size of the hardware, hence the
    // fixed factor in the last check.
    std::ifstream sizeFile(sys + "/size");
    uint64_t sectors = 0;
    sizeFile >> sectors;
    EXPECT_EQ(d.sizeSectors, sectors);
    EXPECT_FALSE(d.deviceName.empty());
    tb::MediumProperties m = tb::DescribeMedium(d);
    EXPECT_EQ(m.size, sectors * 512);
}

// A loop device over an image file: the probe finds the image behind it.
TEST(DeviceProbeLive, ALoopDeviceIsADiskImage) {
    if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
    if (std::system("command -v losetup >/dev/null 2>&1") != 0) GTEST_SKIP() << "losetup is not installed";
    qvtest::TempDir dir;
    std::string image = dir / "image.img";
    std::string listing = dir / "device";
    // With --show, losetup prints the device it picked, and the redirection saves that name for
    // reading back below. The && keeps losetup from running if the image could not be made.
    std::string cmd = "truncate -s 4M '" + image + "' && losetup --find --show '" + image + "' > '" + listing + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no loop device could be attached here";
    std::string device;
    std::ifstream(listing) >> device;
    tb::DeviceRecord d;
    tb::OSErr err = tb::ReadDeviceRecord(device, 0, d);
    // Detaching comes before the assertion because a failed ASSERT returns from the test at once
    // and would leave the loop device attached.
    std::system(("losetup -d '" + device + "'").c_str());
    ASSERT_EQ(err, tb::noErr);
    tb::MediumProperties m = tb::DescribeMedium(d);
    EXPECT_TRUE(m.diskImage);
    EXPECT_NE(m.backingFile.find("image.img"), std::string::npos);
    // The size set by truncate, 4194304 bytes, must come back through the sector count of the loop
    // device, 8192 sectors of 512.
    EXPECT_EQ(m.size, 4u * 1024 * 1024);
    EXPECT_TRUE(m.whole);
}

TEST(DeviceProbeLive, OpticalDrivesReportTheirClass) {
    struct stat st;
    if (::stat("/dev/sr0", &st) != 0 || !S_ISBLK(st.st_mode)) GTEST_SKIP() << "this machine has no optical drive";
    tb::DeviceRecord d;
    ASSERT_EQ(tb::ReadDeviceRecord("/dev/sr0", 0, d), tb::noErr);
    tb::MediumProperties m = tb::DescribeMedium(d);
    // The exact class depends on the disc that happens to be in the drive, so the test just rules
    // out the ordinary block class.
    EXPECT_NE(m.mediumClass, tb::kMediumBlock);
    EXPECT_TRUE(m.ejectable);
}

}  // namespace
