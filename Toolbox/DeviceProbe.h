// The properties of the medium a volume lies on, as the device registry gives
// them: size, writable, ejectable, optical media type, disk images.
// Built on libudev and sysfs; knows nothing of what the caller makes of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Toolbox/MacTypes.h"

namespace tb {

// The class of a medium, as the registry files it.
enum MediumClass : uint8_t {
    kMediumBlock = 0,         // disks, partitions, memory cards, loop and mapped devices
    kMediumCD = 1,
    kMediumDVD = 2,
    kMediumOtherOptical = 3,  // Blu-ray, HD DVD, magneto-optical
};

// What the registry knows of one medium.
struct MediumProperties {
    MediumClass mediumClass = kMediumBlock;
    bool ejectable = false;     // the whole disk's "removable"
    bool writable = false;      // the volume's own device is not read-only
    bool whole = false;         // the volume lies on the whole disk, not on a partition
    uint64_t size = 0;          // bytes of the volume's own device (the partition, not the disk)
    std::string mediaType;      // "CD-ROM", "CD-R", "CD-RW", "DVD-ROM", "DVD-RAM", "DVD-RW", "DVD+RW",
                                // "DVD-R", "DVD+R", or another name ("BD-ROM" ...); empty when not known
    bool audioOnly = false;     // an optical disc whose tracks are all audio tracks
    bool diskImage = false;     // a loop device with a backing file, directly or below a mapped device
    std::string backingFile;    // that file
    std::string deviceName;     // kernel name of the volume's own device ("sda1", "sr0", "loop3")
};

// One device as recorded from the system: its udev properties and the sysfs
// attributes the probe reads. Tests feed recorded sets to DescribeMedium.
struct DeviceRecord {
    std::string deviceName;                         // the volume's own device
    std::map<std::string, std::string> properties;  // udev properties of the whole disk
    uint64_t sizeSectors = 0;                       // the own device's "size" (512-byte sectors)
    bool readOnly = false;                          // the own device's "ro"
    bool removable = false;                         // the whole disk's "removable"
    bool whole = true;                              // the own device is a whole disk
    unsigned major = 0;                             // of the whole disk
    std::string backingFile;                        // loop/backing_file of the disk or of a slave
};

// Turns a recorded device into the medium's properties.
MediumProperties DescribeMedium(const DeviceRecord& device);

// Reads the device record of a mounted volume from its mount source (a device
// path, followed through symbolic links) or, failing that, from the device
// number of its root (st_dev). Device-mapper devices are followed through their
// first slave to the disk underneath. fnfErr when no block device stands behind
// the volume (network and virtual file systems, folders standing as volumes).
OSErr ReadDeviceRecord(const std::string& mountSource, uint64_t deviceID, DeviceRecord& out);

// Both in one: the medium of a volume, or fnfErr as above.
OSErr ProbeMedium(const std::string& mountSource, uint64_t deviceID, MediumProperties& out);

}  // namespace tb
