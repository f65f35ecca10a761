// Rescans one folder as a volume, as an update of its own first scan, and
// prints the time the rescan's walk took:
//   archives_bench DIR                 archives read (and, unchanged, replayed)
//   archives_bench --no-archives DIR   the StuffIt and Zip scan option clear
//   archives_bench --reread DIR        first scan without archives, so that
//                                      the rescan opens and lists every one
//   archives_bench --scan DIR          one first scan, archives read
//   archives_bench --write-stuffit DIR N
//                                      writes N archives of a StuffIt format
//                                      only the engine's lister reads
// Last line: "archives=A items=N seconds=T processor=P ahead=L" (L: lister
// outputs made ahead on the engine's workers).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/ArchiveEngine.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/ScanHarness.h"

static double ProcessorSeconds() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Classic StuffIt archives of 20 entries in two folders, under a variant's
// magic that our own reader leaves to the engine.
static int WriteStuffIt(const std::string& dir, int count) {
    for (int a = 0; a < count; ++a) {
        std::vector<qvtest::ArchiveEntrySpec> top;
        for (int f = 0; f < 2; ++f) {
            qvtest::ArchiveEntrySpec folder;
            folder.name = "part " + std::to_string(f);
            folder.folder = true;
            for (int e = 0; e < 10; ++e) {
                qvtest::ArchiveEntrySpec file;
                file.name = "entry " + std::to_string(f * 10 + e);
                file.type = tb::FourCC("TEXT");
                file.creator = tb::FourCC("ttxt");
                file.dataLength = file.storedData = uint32_t(10 * (e + 1));
                folder.children.push_back(file);
            }
            top.push_back(folder);
        }
        qvtest::Bytes bytes = qvtest::StuffItImage(top, false).bytes;
        std::memcpy(bytes.data(), "ST46", 4);
        std::ofstream out(dir + "/archive " + std::to_string(a) + ".sit", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-stuffit") return WriteStuffIt(argv[2], std::atoi(argv[3]));
    const std::string mode = argc == 3 ? argv[1] : "";
    const bool noArchives = mode == "--no-archives", reread = mode == "--reread", once = mode == "--scan";
    if (argc != 2 && !noArchives && !reread && !once) {
        std::fprintf(stderr, "usage: archives_bench [--no-archives|--reread|--scan] DIR\n"
                             "       archives_bench --write-stuffit DIR N\n");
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
    if (once) {
        const auto start = std::chrono::steady_clock::now();
        const double processor = ProcessorSeconds();
        qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(&winInfo, vRefNum);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!out.volume) {
            std::fprintf(stderr, "archives_bench: the scan stopped with error %d\n", out.error);
            return 1;
        }
        std::printf("archives=%u items=%u seconds=%.3f processor=%.3f ahead=%llu\n", out.volume->archiveCount,
                    out.records, seconds, ProcessorSeconds() - processor,
                    (unsigned long long)tb::ArchiveEngineListingsTakenAhead());
        DisposeVolume(out.volume);
        return 0;
    }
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
