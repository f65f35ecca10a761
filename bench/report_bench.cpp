// Report benchmark: every entry of a catalog of about 1,000,000 (built as the
// search benchmark builds it) as the rows of a search report, sorted as the
// report opens (by name), then re-sorted by path and by kind; then Select All
// and showing the selection in the catalog. The names go to NAMES_OUT, one a
// line, for the system's sort to be timed against.
//   report_bench LIST NAMES_OUT
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Reports/reportKeys.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Toolbox/Text.h"
#include "tests/support/PathListCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr size_t kEntries = 1'000'000;

// Wall and processor seconds of one run.
static void Time(const char* what, const char* key, const std::function<void()>& run) {
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    run();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    ResetLongOperation();
    std::printf("%s: %.3f s wall, %.3f s processor\n%s %.4f\n", what, wall, cpu, key, wall);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: report_bench LIST NAMES_OUT\n");
        return 2;
    }
    const std::vector<PathListEntry> entries = ReadPathList(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "report_bench: no entries in %s\n", argv[1]);
        return 2;
    }
    CatalogBuilder catalog;
    CatalogWindowInfo* c = catalog.info();
    BuildPathListCatalog(catalog, entries, kEntries, nullptr);

    ReportWindowInfo r;
    r.windowType = searchReportType;
    r.sourceInfo = c;
    std::vector<DataPtr> items;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
        for (uint32_t k = 1; k < VolumeRecordCount(v); ++k) items.push_back(DataPtr{v, kRootOffset + k * kRecordSize});
    r.reportItems = tb::NewHandleClear(items.size() * sizeof(ReportItem));
    r.itemCount = int32_t(items.size());
    for (size_t i = 0; i < items.size(); ++i) RItems(&r)[i] = ReportItem{items[i], 0};
    std::ofstream names(argv[2]);
    for (const DataPtr& p : items) names << ItemName(c, p) << '\n';
    names.close();
    std::printf("report of %d rows\n", r.itemCount);

    Time("sorted by name", "name_seconds", [&] { RDoSortItems(&r, kRKeyName, 0, 0, r.itemCount - 1, true); });
    Time("re-sorted by path", "path_seconds", [&] { RDoSortItems(&r, kRKeyPath, 0, 0, r.itemCount - 1, false); });
    Time("re-sorted by kind", "kind_seconds", [&] { RDoSortItems(&r, kRKeyKind, 0, 0, r.itemCount - 1, false); });
    Time("select all", "select_all_seconds", [&] { RDoSelectAll(&r, nullptr); });
    Time("shown in the catalog", "reveal_seconds", [&] { RShowInParentWindow(&r); });
    std::printf("catalog selection: %u entries\n", c->selectionEntries);
    tb::DisposeHandle(r.reportItems);
    return 0;
}
