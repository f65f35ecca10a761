// Builds catalogs in memory for tests: a CatalogWindowInfo with a new
// catalog's header values, and volume records laid out exactly as a scan
// lays them out, described as a tree of items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

namespace qvtest {

struct ItemSpec {
    std::string name;
    bool folder = false;
    uint64_t size = 0;  // files only; a container's size is the sum of its children
    OSType type = tb::FourCC("TEXT"), creator = tb::FourCC("ttxt");
    uint32_t created = 0, modified = 0;
    uint16_t flags = 0;        // FileDirInfoFlags added to the record's own
    uint16_t archiveType = 0;  // not 0: an archive (a container)
    std::string note;
    std::string comment;
    uint32_t version = 0;      // NumVersion as a big-endian value; 0 = none
    std::vector<ItemSpec> children;
    std::string unicodeName;   // the whole name as UTF-8, kept beside a `name` that lost characters
};

ItemSpec File(std::string name, uint64_t size = 0);
ItemSpec Folder(std::string name, std::vector<ItemSpec> children = {});
// The item named by UTF-8 text as a scan names it: `name` its Mac Roman form,
// and the whole text kept as its UTF-8 name where Mac Roman lost characters.
ItemSpec NamedUTF8(ItemSpec spec, const std::string& utf8);

struct DiskSpec {
    std::string name;
    uint32_t serial = 1;
    uint64_t capacity = 1'000'000'000, freeBytes = 0;
    uint32_t created = 0, modified = 0, scanDate = 0;
    uint32_t diskType = 1;
    std::string userName;
    std::vector<ItemSpec> items;
};

class CatalogBuilder {
public:
    CatalogBuilder();
    ~CatalogBuilder();  // releases the record and all that hangs from it, as closing a window does
    CatalogBuilder(const CatalogBuilder&) = delete;
    CatalogBuilder& operator=(const CatalogBuilder&) = delete;

    CatalogWindowInfo* info() { return info_; }
    // Builds the volume depth-first (root at 136, each container followed by
    // its subtree) and links it at the tail of the volume list.
    VolumeHandle AddDisk(const DiskSpec& disk);
    // The same volume record, not linked into any list: the caller owns it
    // (InsertDiskIntoList, DisposeVolume).
    VolumeHandle BuildDisk(const DiskSpec& disk);

private:
    CatalogWindowInfo* info_;
};

// The item at "Folder/file.txt" (full names, from the root, Mac Roman or
// UTF-8); {nullptr, 0} when there is none. An empty path names the root.
DataPtr FindItem(CatalogWindowInfo* cInfo, VolumeHandle volume, const std::string& slashPath);

// Stores `length` bytes as the item's ext entry `id` and writes its record back.
void PutItemExtData(CatalogWindowInfo* cInfo, const DataPtr& ptr, int16_t id, const void* data, uint16_t length);

// The name GetItemName gives, as a std::string.
std::string ItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr);
// The name GetItemNameUTF8 gives.
std::string ItemNameUTF8(CatalogWindowInfo* cInfo, const DataPtr& ptr);

}  // namespace qvtest
