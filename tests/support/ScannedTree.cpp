/*
 * Joins a real folder tree to a catalog, so that a test can change files and compare them with
 * their entries. The constructor makes the root folder, the test adds items through tree, and
 * ScanInto then lists the folder as a volume, scans it and links the result.
 */
#include "tests/support/ScannedTree.h"

#include <gtest/gtest.h>

#include "Sources/Drawing/display_levels.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/ScanHarness.h"

namespace qvtest {

ScannedTree::ScannedTree() { tree.Folder(""); }

VolumeHandle ScannedTree::ScanInto(CatalogWindowInfo* info) {
    if (!listed_) volumes.Add(tree.root());
    listed_ = true;
    tb::FSVolumeRefNum ref = 0;
    EXPECT_EQ(tb::FSGetVolumeForPath(tree.root(), ref), tb::noErr);
    ScanOutcome out = ScanVolumeForTest(info, ref);
    EXPECT_NE(out.volume, nullptr);
    if (!out.volume) return nullptr;
    // The scan harness leaves its volume out of the list, so it is linked here and the shown lines
    // are counted again.
    InsertDiskIntoList(info, out.volume, false);
    RecountShownLines(info);
    return out.volume;
}

DataPtr ScannedTree::Item(CatalogWindowInfo* info, VolumeHandle v, const std::string& path) {
    const uint32_t offset = path.empty() ? kRootOffset : ItemAtPath(info, v, path);
    EXPECT_NE(offset, 0u) << path;
    return DataPtr{v, offset};
}

FileDirInfo ScannedTree::Record(CatalogWindowInfo* info, const DataPtr& p) {
    FileDirInfo r;
    GetFileData(p, r, info->scratchRefNum);
    return r;
}

bool FinderFlagsOf(const std::string& path, uint16_t& flags) {
    tb::NodeMetadata meta;
    bool noXattrs = false;
    tb::ReadNodeMetadata(path, meta, noXattrs);
    // Without Finder info the flags are set to 0, so no old value stays in the caller's variable.
    flags = meta.hasFinderInfo ? meta.finderInfo.fdFlags : 0;
    return meta.hasFinderInfo;
}

}  // namespace qvtest
