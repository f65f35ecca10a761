// Scanning a folder as a volume for tests and benchmarks: the driver's steps
// around the walk, with the volume record kept out of any catalog list.
#include "tests/support/ScanHarness.h"

#include <cstdlib>

#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Volumes.h"

namespace qvtest {

tb::FSVolumeRefNum MountFolderAsVolume(const std::string& dir) {
    // Both variables must be set before FSRefreshVolumes, or the refreshed list would not reflect
    // them. They stay set after the return.
    setenv("QUORVANE_VOLUMES", dir.c_str(), 1);
    setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
    tb::FSRefreshVolumes();
    tb::FSVolumeRefNum vRefNum = 0;
    if (tb::FSGetVolumeForPath(dir, vRefNum) != tb::noErr) return 0;
    return vRefNum;
}

// The scanner keeps its progress in globals, so counts, buffers and error flags of an earlier scan
// would run on into the next one. The slot counters memoryAllocated and totalFiles are not reset
// here; ScanVolumeForTest sets them once it knows the volume's size.
static void ResetScanState() {
    currentData = nullptr;
    markSpec = DataPtr{};
    sizeOfData = kRecordSize;
    filesScanned = howManyFiles = howManyArchives = 0;
    diskScanAborted = 0;
    scanningError = 0;
    scanBuffer = extBuffer = nullptr;
    sbStartOff = sbEndOff = sbBufferInUse = 0;
    ebStartOff = ebBufferInUse = 0;
}

ScanOutcome ScanVolumeForTest(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, const ScanOptions& options) {
    ScanOutcome out;
    ResetScanState();
    tb::FSVolumeInfo info;
    out.error = tb::FSGetVolumeInfo(vRefNum, info);
    if (out.error != tb::noErr) return out;
    // The count decides how many record slots are made before the walk. A test can pass a smaller
    // one to make the walk need more slots than it was given.
    filesOnDisk = options.filesOnDisk >= 0 ? uint32_t(options.filesOnDisk) : info.fileCount + info.folderCount;

    // The root takes one slot beyond the items and counts as used from the start. For 10 items
    // that is 11 slots with totalFiles at 1.
    memoryAllocated = filesOnDisk + 1;
    totalFiles = 1;
    allocationSize = filesOnDisk == 0 ? 2000 : 200;
    OSErr err = AllocateMem(winInfo, filesOnDisk * kRecordSize + kFirstItemOffset, currentData);
    // A result of 1 is let through as long as a volume record was made; other nonzero results end
    // the scan. A missing record with no error code is reported as memFullErr.
    if ((err != 0 && err != 1) || currentData == nullptr) {
        out.error = err != 0 ? err : OSErr(tb::memFullErr);
        return out;
    }
    markSpec = DataPtr{currentData, kRootOffset};
    // With a count of 0 there is room for the root alone, so 2000 slots are added before the walk,
    // which makes 2001.
    if (filesOnDisk == 0) {
        if (AllocateMoreMem(winInfo, allocationSize, currentData) != tb::noErr) {
            DisposeVolume(currentData);
            out.error = tb::memFullErr;
            return out;
        }
        memoryAllocated += allocationSize;
    }
    currentData->extData = nullptr;
    currentData->extScratchPos = int32_t(kNoScratchPos);
    currentData->extLength = 0;
    currentData->storedSize = 98;
    currentData->extStoredSize = 0;
    currentData->scanDate = tb::GetDateTime();
    currentData->serial = 1;

    // For a first scan the old record stays zeroed and the flag passed to ScanDirectory is false;
    // for an update both describe the catalogued root.
    FileDirInfo oldRecord{};
    DataPtr oldRoot;
    if (options.oldRoot) {
        oldRoot = *options.oldRoot;
        GetFileData(oldRoot, oldRecord, winInfo->scratchRefNum);
    }
    uint64_t totalSize = 0;
    bool customBelow = false;
    DiskScanStarts();
    out.records = ScanDirectory(winInfo, nullptr, info.root, 1, options.oldRoot != nullptr, oldRoot, oldRecord,
                                out.childCount, totalSize, customBelow);
    // The root is filled in after the walk, because it takes the child count, record count and
    // customBelow flag that the walk produced.
    FillVolInfo(winInfo, nullptr, vRefNum, out.childCount, out.records, customBelow, options.diskTypeOverride);
    DiskScanEnds();
    // Noted before the unused slots are given back, so a test can see how far the walk made the
    // volume grow.
    out.memoryAllocatedAfterWalk = memoryAllocated;
    out.aborted = diskScanAborted != 0;
    out.error = scanningError;
    // The surplus is the slots made less the slots used: 11 made and 8 used gives back 3. A
    // failure here is treated like a stopped scan, and the volume is disposed of below.
    if (!out.aborted && DeallocateUnusedMem(winInfo, memoryAllocated - totalFiles, currentData) != tb::noErr)
        out.aborted = true;
    if (out.aborted) {
        DisposeVolume(currentData);
        currentData = nullptr;
        return out;
    }
    currentData->fileCount = howManyFiles;
    currentData->archiveCount = howManyArchives;
    out.volume = currentData;
    currentData = nullptr;  // the scan is over: the volume is the caller's
    return out;
}

FileDirInfo RecordAt(VolumeHandle volume, uint32_t offset) {
    FileDirInfo record;
    GetFileData(DataPtr{volume, offset}, record, 0);
    return record;
}

std::string ItemNameAt(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset) {
    FileDirInfo record = RecordAt(volume, offset);
    Str255 name;
    GetItemName(winInfo, DataPtr{volume, offset}, record, name);
    // The name is a Pascal string: name[0] holds the length and the text starts at name[1].
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

uint32_t ChildNamed(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t parent, const std::string& name) {
    // Follows the sibling chain until a name matches. Offset 0 ends the chain, which is why 0 can
    // also mean not found.
    uint32_t child = RecordAt(volume, parent).firstChild;
    while (child != 0 && ItemNameAt(winInfo, volume, child) != name) child = RecordAt(volume, child).nextSibling;
    return child;
}

uint32_t ItemAtPath(CatalogWindowInfo* winInfo, VolumeHandle volume, const std::string& path) {
    uint32_t offset = kRootOffset;
    size_t start = 0;
    // Goes down one name per turn: "a/b" looks for "a" below the root, then "b" below that. An
    // empty path looks for a child with an empty name and does not answer the root.
    for (;;) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        offset = ChildNamed(winInfo, volume, offset, path.substr(start, end - start));
        if (offset == 0 || slash == std::string::npos) return offset;
        start = slash + 1;
    }
}

bool ExtEntryAt(VolumeHandle volume, uint32_t offset, int16_t id, std::string& bytes) {
    FileDirInfo record = RecordAt(volume, offset);
    char data[1024];
    // Goes in as the room in data and comes back as the entry's length. If that is larger than the
    // buffer, the copy below is cut to 1024 bytes.
    int16_t length = sizeof(data);
    if (!GetExtData(DataPtr{volume, offset}, record, data, id, length, 0)) return false;
    bytes.assign(data, size_t(length < int16_t(sizeof(data)) ? length : int16_t(sizeof(data))));
    return true;
}

}  // namespace qvtest
