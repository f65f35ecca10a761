// Rescans one folder as a volume, as an update of its own first scan, and
// prints the time the rescan's walk took:
//   archives_bench DIR                 archives read (and, unchanged, replayed)
//   archives_bench --no-archives DIR   the StuffIt and Zip scan option clear
//   archives_bench --reread DIR        first scan without archives, so that
//                                      the rescan opens and lists every one
// Last line: "items=N seconds=T".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ScanHarness.h"

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    const bool noArchives = mode == "--no-archives", reread = mode == "--reread";
    if (argc != 2 && !noArchives && !reread) {
        std::fprintf(stderr, "usage: archives_bench [--no-archives|--reread] DIR\n");
        return 2;
    }
    char* real = realpath(argv[argc - 1], nullptr);
    if (!real) {
        std::fprintf(stderr, "archives_bench: no folder %s\n", argv[argc - 1]);
        return 2;
    }
    std::string dir = real;
    std::free(real);

    gScanFlags = kDefaultScanFlags;
    if (noArchives || reread) gScanFlags &= ~kScanStuffItZipArchives;
    tb::FSVolumeRefNum vRefNum = qvtest::MountFolderAsVolume(dir);
    if (vRefNum == 0) {
        std::fprintf(stderr, "archives_bench: %s does not show as a volume\n", dir.c_str());
        return 1;
    }
    CatalogWindowInfo winInfo;
    qvtest::ScanOutcome first = qvtest::ScanVolumeForTest(&winInfo, vRefNum);
    if (!first.volume) {
        std::fprintf(stderr, "archives_bench: the first scan stopped with error %d\n", first.error);
        return 1;
    }
    if (reread) gScanFlags |= kScanStuffItZipArchives;
    DataPtr oldRoot{first.volume, kRootOffset};
    qvtest::ScanOptions options;
    options.oldRoot = &oldRoot;
    auto start = std::chrono::steady_clock::now();
    qvtest::ScanOutcome second = qvtest::ScanVolumeForTest(&winInfo, vRefNum, options);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!second.volume) {
        std::fprintf(stderr, "archives_bench: the rescan stopped with error %d\n", second.error);
        return 1;
    }
    std::printf("archives=%u items=%u seconds=%.3f\n", second.volume->archiveCount, second.records, seconds);
    DisposeVolume(second.volume);
    DisposeVolume(first.volume);
    return 0;
}
