// Search benchmark: a catalog of about 1,000,000 entries built from a list of
// real paths (this machine's /usr, repeated on numbered disks, with their
// sizes and dates), searched by name and by size and date.
//   search_bench LIST PATHS_OUT [DOCUMENT]
// LIST holds "type<TAB>size<TAB>mtime<TAB>relative path" lines (find -printf);
// the paths catalogued are written to PATHS_OUT, one a line, for plocate;
// DOCUMENT, when given, receives the catalog as a document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Text.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/PathListCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr size_t kEntries = 1'000'000;

static double BestOf5(CatalogWindowInfo* cInfo, ParmHandle filter, uint32_t& hits) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        DisposeSearchResults();
        const auto t0 = Clock::now();
        FindAll(cInfo, nullptr, filter, true, true);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        hits = searchResultCount;
        ClearSearchBuffer();
        ResetLongOperation();
    }
    DisposeSearchResults();
    return best;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: search_bench LIST PATHS_OUT [DOCUMENT]\n");
        return 2;
    }
    const std::vector<PathListEntry> entries = ReadPathList(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "search_bench: no entries in %s\n", argv[1]);
        return 2;
    }
    CatalogBuilder catalog;
    std::ofstream paths(argv[2]);
    const size_t total = BuildPathListCatalog(catalog, entries, kEntries, &paths);
    paths.close();
    std::printf("catalogued %zu entries on %u disks\n", total, catalog.info()->volumeCount);

    uint32_t hits = 0;
    Filter name(Criterion(kCritName, kTextContains, "config"));
    const double nameTime = BestOf5(catalog.info(), name, hits);
    std::printf("name contains \"config\": %u items, best of 5 %.3f s\n", hits, nameTime);

    CFGregorianDate day;
    day.year = 2020;
    uint32_t dayStart = 0;
    UDateToSeconds(day, &dayStart);
    ParmHandle size = Criterion(kCritSize, kNumGreater, "1024");
    ParmHandle date = ValueCriterion(kCritModified, kDateAfter, dayStart);
    Filter both(Chain({size, date}, {kConnectAnd}));
    const double bothTime = BestOf5(catalog.info(), both, hits);
    std::printf("size > 1024 KB and modified after 2020-01-01: %u items, best of 5 %.3f s\n", hits, bothTime);
    std::printf("name_seconds %.4f\nsize_date_seconds %.4f\n", nameTime, bothTime);

    if (argc > 3) {
        if (WriteDocument(catalog.info(), argv[3], false) != tb::noErr) {
            std::fprintf(stderr, "search_bench: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
