// Disk recognition: whether a mounted volume is a disk the catalog holds, and
// whether that disk changed since its scan; the identification file that
// scans leave in a volume's root folder, its codec and its removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Volumes.h"

// Identification file layout (big-endian): 'disk' 'vorn', a 16-bit entry
// count, then the entries, each stepping on by its own length.
constexpr size_t kIdentHeaderSize = 10;
constexpr size_t kIdentEntrySize = 16;
constexpr size_t kIdentMaxFileSize = 1 << 20;
constexpr OSType kIdentFileType = tb::FourCC("IDNT");
constexpr OSType kIdentFileCreator = tb::FourCC("qVoR");

// One entry: a catalog, the disk's serial in it, the scan date it recorded.
struct IdentEntry {
    int16_t catalogID[3] = {0, 0, 0};
    uint32_t serial = 0;
    uint32_t scanDate = 0;
    size_t offset = 0;  // where the entry starts in the file
};

// Reads a file image. False, with no entries, unless it begins with the
// signature and its count of entries, each of length 16 or more, exactly
// fills it.
bool ParseIdentFile(const uint8_t* data, size_t len, std::vector<IdentEntry>& entries);
// The image of a new file holding one entry (26 bytes).
std::vector<uint8_t> NewIdentFileImage(const IdentEntry& entry);
// Records a scan in a parsed image: the entry of this catalog, serial and old
// scan date gets the new date; without one, the entry is appended and the
// count raised. False, with the image unchanged, when the count is full.
bool RecordScanInIdentImage(std::vector<uint8_t>& image, const std::vector<IdentEntry>& entries,
                            const IdentEntry& entry, uint32_t oldScanDate);

bool CheckForMatchingVolume(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, const tb::FSVolumeInfo& volumeInfo,
                            const unsigned char* volumeName, VolumeHandle& matchedVolume, bool askUser,
                            bool& confirmed, bool& userStop);
// True when the matched disk is to be updated. Dates are compared only on a
// read-only volume; a writable one counts as changed, since a change deep
// inside it leaves the date of its root folder where it was.
bool CheckIfDiskNeedsUpdating(CatalogWindowInfo* winInfo, const unsigned char* volumeName,
                              const tb::FSVolumeInfo& volumeInfo, VolumeHandle matchedVolume, bool askUser,
                              bool& confirmed);
void InstallIdentFile(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, uint32_t scanDate,
                      uint32_t oldScanDate, uint32_t serial);
OSErr KillIDFile(tb::FSVolumeRefNum vRefNum);
