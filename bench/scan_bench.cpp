// Scans one folder as a volume into a volume record with full catalog
// information and prints the time the walk took:
//   scan_bench DIR   ->   last line "items=N seconds=T"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ScanHarness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scan_bench DIR\n");
        return 2;
    }
    char* real = realpath(argv[1], nullptr);
    if (!real) {
        std::fprintf(stderr, "scan_bench: no folder %s\n", argv[1]);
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
