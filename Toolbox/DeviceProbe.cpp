// The medium behind a mounted volume, read from sysfs (/sys/dev/block) and the
// udev database. The volume's own device gives size and read-only state; the
// whole disk (for a mapped device, the disk under its slaves) gives the rest.
#include "Toolbox/DeviceProbe.h"

#include <dirent.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace tb {

namespace {

constexpr int kMaxSlaveDepth = 8;

bool IsSet(const DeviceRecord& d, const char* key) {
    auto it = d.properties.find(key);
    return it != d.properties.end() && it->second == "1";
}

uint64_t NumberProperty(const DeviceRecord& d, const char* key) {
    auto it = d.properties.find(key);
    if (it == d.properties.end() || it->second.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(it->second.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return 0;
    return n;
}

bool IsOpticalDrive(const DeviceRecord& d) {
    constexpr unsigned kScsiCdromMajor = 11;
    auto type = d.properties.find("ID_TYPE");
    return IsSet(d, "ID_CDROM") || (type != d.properties.end() && type->second == "cd") ||
           d.major == kScsiCdromMajor;
}

// The disc in an optical drive: its class and the registry's type name.
void DescribeDisc(const DeviceRecord& d, MediumProperties& m) {
    struct Media {
        const char* property;
        MediumClass mediumClass;
        const char* type;
    };
    // Most specific first: a drive reports one media flag, but DL and
    // restricted-overwrite variants fold into their base type.
    static const Media kMedia[] = {
        {"ID_CDROM_MEDIA_DVD_RAM", kMediumDVD, "DVD-RAM"},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW", kMediumDVD, "DVD+RW"},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW_DL", kMediumDVD, "DVD+RW"},
        {"ID_CDROM_MEDIA_DVD_PLUS_R", kMediumDVD, "DVD+R"},
        {"ID_CDROM_MEDIA_DVD_PLUS_R_DL", kMediumDVD, "DVD+R"},
        {"ID_CDROM_MEDIA_DVD_RW", kMediumDVD, "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_RW_RO", kMediumDVD, "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_RW_SEQ", kMediumDVD, "DVD-RW"},
        {"ID_CDROM_MEDIA_DVD_R", kMediumDVD, "DVD-R"},
        {"ID_CDROM_MEDIA_DVD", kMediumDVD, "DVD-ROM"},
        {"ID_CDROM_MEDIA_CD_RW", kMediumCD, "CD-RW"},
        {"ID_CDROM_MEDIA_CD_R", kMediumCD, "CD-R"},
        {"ID_CDROM_MEDIA_CD", kMediumCD, "CD-ROM"},
        {"ID_CDROM_MEDIA_BD_RE", kMediumOtherOptical, "BD-RE"},
        {"ID_CDROM_MEDIA_BD_R", kMediumOtherOptical, "BD-R"},
        {"ID_CDROM_MEDIA_BD", kMediumOtherOptical, "BD-ROM"},
        {"ID_CDROM_MEDIA_HDDVD_RW", kMediumOtherOptical, "HD DVD-RW"},
        {"ID_CDROM_MEDIA_HDDVD_R", kMediumOtherOptical, "HD DVD-R"},
        {"ID_CDROM_MEDIA_HDDVD", kMediumOtherOptical, "HD DVD-ROM"},
        {"ID_CDROM_MEDIA_MO", kMediumOtherOptical, "MO"},
    };
    m.mediumClass = kMediumCD;  // a drive that says nothing of its disc holds a CD
    for (const Media& media : kMedia) {
        if (IsSet(d, media.property)) {
            m.mediumClass = media.mediumClass;
            m.mediaType = media.type;
            break;
        }
    }
    m.audioOnly = NumberProperty(d, "ID_CDROM_MEDIA_TRACK_COUNT_AUDIO") > 0 &&
                  NumberProperty(d, "ID_CDROM_MEDIA_TRACK_COUNT_DATA") == 0;
}

// One line of a sysfs attribute, without its newline; empty when absent.
std::string ReadAttribute(const std::string& dir, const char* name) {
    std::ifstream in(dir + "/" + name);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return line;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> p(::realpath(path.c_str(), nullptr), &std::free);
    return p ? std::string(p.get()) : std::string();
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentDir(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

uint64_t ParseUnsigned(const std::string& s) {
    if (s.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(s.c_str(), &end, 10);
    return errno == 0 ? n : 0;
}

// The block device a volume is mounted from.
bool FindBlockDevice(const std::string& mountSource, uint64_t deviceID, dev_t& dev) {
    struct stat st;
    if (!mountSource.empty() && mountSource[0] == '/' && ::stat(mountSource.c_str(), &st) == 0 &&
        S_ISBLK(st.st_mode)) {
        dev = st.st_rdev;
        return true;
    }
    if (deviceID == 0) return false;
    dev = dev_t(deviceID);
    return Exists("/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
}

// The first slave of a mapped device, as a sysfs device folder; empty when none.
std::string FirstSlave(const std::string& sysDir) {
    std::string slaves = sysDir + "/slaves";
    struct stat st;
    if (::stat(slaves.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // sysfs lists slaves as symbolic links named by kernel name.
    std::string found;
    if (auto* d = ::opendir(slaves.c_str())) {
        while (auto* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (found.empty() || name < found) found = name;  // the same choice every run
        }
        ::closedir(d);
    }
    return found.empty() ? std::string() : RealPath(slaves + "/" + found);
}

// The whole disk a device folder belongs to: its parent when it is a partition.
std::string WholeDiskDir(const std::string& sysDir, bool& whole) {
    whole = !Exists(sysDir + "/partition");
    return whole ? sysDir : ParentDir(sysDir);
}

void ReadUdevProperties(const std::string& sysDir, std::map<std::string, std::string>& out) {
    udev* u = udev_new();
    if (!u) return;
    if (udev_device* dev = udev_device_new_from_syspath(u, sysDir.c_str())) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(dev)) {
            const char* name = udev_list_entry_get_name(entry);
            const char* value = udev_list_entry_get_value(entry);
            if (name) out[name] = value ? value : "";
        }
        udev_device_unref(dev);
    }
    udev_unref(u);
}

}  // namespace

MediumProperties DescribeMedium(const DeviceRecord& device) {
    MediumProperties m;
    m.deviceName = device.deviceName;
    m.ejectable = device.removable;
    m.writable = !device.readOnly;
    m.whole = device.whole;
    m.size = device.sizeSectors * 512;
    m.backingFile = device.backingFile;
    m.diskImage = !device.backingFile.empty();
    if (IsOpticalDrive(device)) DescribeDisc(device, m);
    return m;
}

OSErr ReadDeviceRecord(const std::string& mountSource, uint64_t deviceID, DeviceRecord& out) {
    out = DeviceRecord{};
    dev_t dev;
    if (!FindBlockDevice(mountSource, deviceID, dev)) return fnfErr;
    std::string ownDir =
        RealPath("/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
    if (ownDir.empty()) return fnfErr;

    out.deviceName = BaseName(ownDir);
    out.sizeSectors = ParseUnsigned(ReadAttribute(ownDir, "size"));
    out.readOnly = ReadAttribute(ownDir, "ro") == "1";

    // A mapped device (LVM, LUKS) lies on the disk under its slaves.
    std::string dir = ownDir;
    for (int depth = 0; depth < kMaxSlaveDepth; ++depth) {
        std::string slave = FirstSlave(dir);
        if (slave.empty()) break;
        dir = slave;
    }
    out.whole = !Exists(ownDir + "/partition");
    bool slaveWhole = true;
    std::string diskDir = WholeDiskDir(dir, slaveWhole);
    out.removable = ReadAttribute(diskDir, "removable") == "1";
    out.backingFile = ReadAttribute(diskDir, "loop/backing_file");
    std::string devNumber = ReadAttribute(diskDir, "dev");
    out.major = unsigned(ParseUnsigned(devNumber.substr(0, devNumber.find(':'))));
    ReadUdevProperties(diskDir, out.properties);
    return noErr;
}

OSErr ProbeMedium(const std::string& mountSource, uint64_t deviceID, MediumProperties& out) {
    DeviceRecord record;
    OSErr err = ReadDeviceRecord(mountSource, deviceID, record);
    if (err != noErr) {
        out = MediumProperties{};
        return err;
    }
    out = DescribeMedium(record);
    return noErr;
}

}  // namespace tb
