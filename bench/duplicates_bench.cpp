// Find Duplicates benchmark: a catalog of about 1,000,000 entries built from a
// list of real paths (this machine's /usr, repeated on numbered disks, so
// every entry has its copies), default Duplicate Options, all disks.
//   duplicates_bench LIST KEYS_OUT
// LIST holds "type<TAB>size<TAB>mtime<TAB>relative path" lines (find -printf);
// KEYS_OUT receives each candidate's compared properties as one
// tab-separated line, for the same work done by sort and uniq.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Searching/searchTests.h"
#include "Sources/Searching/searching_duplicates.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/PathListCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr size_t kEntries = 1'000'000;

static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Processor seconds of the process, which other work on a busy machine does not inflate.
static double ProcessorSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: duplicates_bench LIST KEYS_OUT\n");
        return 2;
    }
    const std::vector<PathListEntry> entries = ReadPathList(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "duplicates_bench: no entries in %s\n", argv[1]);
        return 2;
    }
    CatalogBuilder catalog;
    const size_t total = BuildPathListCatalog(catalog, entries, kEntries, nullptr);
    CatalogWindowInfo* cInfo = catalog.info();
    std::printf("catalogued %zu entries on %u disks\n", total, cInfo->volumeCount);

    const DupCompareList list = DFSetUpSortList(gDupFileFlags);
    double best = 1e9, bestCpu = 0;
    uint32_t rows = 0, candidates = 0;
    for (int run = 0; run < 3; ++run) {
        DisposeSearchResults();
        const auto start = Clock::now();
        const double cpuStart = ProcessorSeconds();
        DupKeys keys(list);
        bool memoryFailed = false;
        if (!DFCollectCandidates(cInfo, keys, DupScope::kAllDisks, false, nullptr, memoryFailed) ||
            !keys.SortAndMatch(cInfo)) {
            std::fprintf(stderr, "duplicates_bench: the run failed%s\n", memoryFailed ? " (memory)" : "");
            return 1;
        }
        const double s = Seconds(start), cpu = ProcessorSeconds() - cpuStart;
        if (s < best) best = s, bestCpu = cpu;
        rows = searchResultCount;
        candidates = keys.count();
        ClearSearchBuffer();
        ResetLongOperation();
    }
    DisposeSearchResults();
    std::printf("Find Duplicates, default options: %u candidates, %u rows, best of 3 %.3f s wall, %.3f s processor\n",
                candidates, rows, best, bestCpu);
    std::printf("dup_seconds %.4f\ndup_cpu_seconds %.4f\ndup_rows %u\n", best, bestCpu, rows);

    // The same keys as lines: the chain's properties in its order.
    std::ofstream out(argv[2]);
    std::string text, line;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        const DataPtr root{v, kRootOffset};
        FileDirInfo record;
        GetFileData(root, record, cInfo->scratchRefNum);
        DataPtr position = root;
        while (position.offset != 0) {
            line.clear();
            for (const DupCompareElm& e : list) {
                const uint64_t n = DupPropertyOf(cInfo, e.option, position, record, text);
                if (!line.empty()) line += '\t';
                if (DupOptionIsText(e.option)) {
                    std::replace(text.begin(), text.end(), '\t', ' ');
                    std::replace(text.begin(), text.end(), '\n', ' ');
                    line += text;
                } else {
                    line += std::to_string(n);
                }
            }
            out << line << '\n';
            SGetNextItemInDirectory(cInfo, root, position, record, false);
        }
    }
    return 0;
}
