// Scans a folder as a mounted volume the way the scan driver does around the
// walk: a pre-sized volume record, the scan state, the walk of the root, the
// volume root, and the unused slots given back. For tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

namespace qvtest {

// Makes `dir` the only mounted volume (QUORVANE_VOLUMES with
// QUORVANE_ONLY_LISTED_VOLUMES=1) and answers its reference number, 0 when
// the volume list does not show it.
tb::FSVolumeRefNum MountFolderAsVolume(const std::string& dir);

struct ScanOptions {
    int32_t diskTypeOverride = 1;       // the disk type stored in the root; -1 computes it
    int64_t filesOnDisk = -1;           // -1: the volume's file + folder count
    const DataPtr* oldRoot = nullptr;   // the catalogued copy's root, for an update
};

struct ScanOutcome {
    VolumeHandle volume = nullptr;      // none when the scan stopped
    tb::OSErr error = 0;                // scanningError
    bool aborted = false;               // diskScanAborted
    uint32_t childCount = 0;
    uint32_t records = 0;               // records below the root
    uint32_t memoryAllocatedAfterWalk = 0;
};

// Scans the volume into a new volume record of winInfo (not linked into its
// list; the caller disposes of it with DisposeVolume). A stopped scan leaves
// no volume record.
ScanOutcome ScanVolumeForTest(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, const ScanOptions& options = {});

// The record at `offset`, read through the volume's own item access.
FileDirInfo RecordAt(VolumeHandle volume, uint32_t offset);
// The name of a record as a std::string of Mac Roman bytes (the full name).
std::string ItemNameAt(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset);
// The child of `parent` with this full name, 0 when none.
uint32_t ChildNamed(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t parent, const std::string& name);
// The item at "a/b/c" (full names) below the root, 0 when none.
uint32_t ItemAtPath(CatalogWindowInfo* winInfo, VolumeHandle volume, const std::string& path);
// The bytes of a record's extension entry `id`; false when it has none.
bool ExtEntryAt(VolumeHandle volume, uint32_t offset, int16_t id, std::string& bytes);

}  // namespace qvtest
