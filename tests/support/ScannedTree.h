// A real folder tree standing as the only mounted volume, scanned into a
// catalog: for tests of commands that change real items behind entries.
#pragma once

#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace qvtest {

class ScannedTree {
public:
    ScannedTree();
    // Scans the tree into `info` (listed once) and links the disk into its list.
    VolumeHandle ScanInto(CatalogWindowInfo* info);
    // The entry at "a/b" (full names) of the disk, "" its root; fails the test when missing.
    DataPtr Item(CatalogWindowInfo* info, VolumeHandle v, const std::string& path);
    static FileDirInfo Record(CatalogWindowInfo* info, const DataPtr& p);

    TempDir dir;
    TreeBuilder tree{dir / "Disk"};
    ListedVolumes volumes;

private:
    bool listed_ = false;
};

// The colour bits (0x000E) and the other flags of a node's Finder info
// xattr; false when it has none.
bool FinderFlagsOf(const std::string& path, uint16_t& flags);

}  // namespace qvtest
