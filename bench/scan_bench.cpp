// Scans one folder as a volume into a volume record with full catalog
// information and prints the time the walk took:
//   scan_bench DIR           ->   last line "items=N seconds=T"
// or scans it end to end into a new catalog as the Scan command does
// (recognition, the walk, the volume joining the catalog; no identification file):
//   scan_bench --drive DIR   ->   last line "items=N seconds=T"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ScanHarness.h"

// ScanDrive into an empty catalog; the tree is read-only to the benchmark,
// so no identification file is written.
static int ScanWithDriver(tb::FSVolumeRefNum vRefNum) {
    gScanFlags |= kScanNoIdentFiles;
    CatalogWindowInfo winInfo;
    winInfo.windowType = catalogType;
    winInfo.startingSerial = 1;
    auto start = std::chrono::steady_clock::now();
    tb::OSErr err = ScanDrive(&winInfo, nullptr, vRefNum, true, false);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    VolumeHandle volume = winInfo.volumeListHead;
    if (err != tb::noErr || !volume) {
        std::fprintf(stderr, "scan_bench: the scan stopped with error %d\n", err);
        return 1;
    }
    FileDirInfo root;
    GetFileData(DataPtr{volume, kRootOffset}, root, winInfo.scratchRefNum);
    std::printf("folders=%u files=%u\n", root.descendantCount - volume->fileCount, volume->fileCount);
    std::printf("items=%u seconds=%.3f\n", root.descendantCount, seconds);
    ClearUndoStack();
    DeallocateMem(&winInfo);
    return 0;
}

int main(int argc, char** argv) {
    const bool drive = argc == 3 && std::string(argv[1]) == "--drive";
    if (argc != 2 && !drive) {
        std::fprintf(stderr, "usage: scan_bench [--drive] DIR\n");
        return 2;
    }
    char* real = realpath(argv[argc - 1], nullptr);
    if (!real) {
        std::fprintf(stderr, "scan_bench: no folder %s\n", argv[argc - 1]);
        return 2;
    }
    std::string dir = real;
    std::free(real);

    gScanFlags = kDefaultScanFlags;
    tb::FSVolumeRefNum vRefNum = qvtest::MountFolderAsVolume(dir);
    if (vRefNum == 0) {
        std::fprintf(stderr, "scan_bench: %s does not show as a volume\n", dir.c_str());
        return 1;
    }
    if (drive) return ScanWithDriver(vRefNum);
    CatalogWindowInfo winInfo;
    auto start = std::chrono::steady_clock::now();
    qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(&winInfo, vRefNum);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!out.volume) {
        std::fprintf(stderr, "scan_bench: the scan stopped with error %d\n", out.error);
        return 1;
    }
    std::printf("folders=%u files=%u\n", out.records - out.volume->fileCount, out.volume->fileCount);
    std::printf("items=%u seconds=%.3f\n", out.records, seconds);
    DisposeVolume(out.volume);
    return 0;
}
