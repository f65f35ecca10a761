// Scans one folder as a volume into a new catalog the way the Scan command
// does, after the start-up's memory reserve, and prints how long it took and
// whether the disk went to the scratch files (as it must under a budget
// smaller than its item area, QUORVANE_MEMORY_BUDGET):
//   spill_bench DIR   ->   last line "items=N seconds=T spilled=0|1 area=BYTES"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ScanHarness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spill_bench DIR\n");
        return 2;
    }
    char* real = realpath(argv[1], nullptr);
    if (!real) {
        std::fprintf(stderr, "spill_bench: no folder %s\n", argv[1]);
        return 2;
    }
    const std::string dir = real;
    std::free(real);
    gScanFlags = kDefaultScanFlags | kScanNoIdentFiles;
    tb::FSVolumeRefNum vRefNum = qvtest::MountFolderAsVolume(dir);
    if (vRefNum == 0) {
        std::fprintf(stderr, "spill_bench: %s does not show as a volume\n", dir.c_str());
        return 1;
    }
    AllocateBuffer();
    CatalogWindowInfo* winInfo = NewCatalogWindowRecord(nullptr, tb::Rect{});
    const auto start = std::chrono::steady_clock::now();
    tb::OSErr err = ScanDrive(winInfo, nullptr, vRefNum, true, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    VolumeHandle volume = winInfo->volumeListHead;
    if (err != tb::noErr || !volume) {
        std::fprintf(stderr, "spill_bench: the scan stopped with error %d\n", err);
        return 1;
    }
    const bool spilled = volume->volumeState & (kVolItemsSpilled | kVolExtSpilled);
    const uint64_t area = uint64_t(VolumeRecordCount(volume)) * kRecordSize;
    std::printf("items=%u seconds=%.3f spilled=%d area=%llu\n", VolumeRecordCount(volume) - 1, seconds,
                spilled ? 1 : 0, static_cast<unsigned long long>(area));
    ClearUndoStack();
    DisposeCatalogWindowRecord(winInfo);
    return 0;
}
