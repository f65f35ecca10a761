// Find benchmark: Search > Find on a catalog window of about 1,000,000
// entries (built as the search benchmark builds them) with a name criterion
// every entry meets, timed from the dialog's OK to the search report drawn
// with every hit. Needs a display (run under xvfb-run).
//   find_bench LIST
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "tests/support/AppHarness.h"
#include "tests/support/PathListCatalog.h"
#include "tests/support/TempDir.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr size_t kEntries = 1'000'000;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: find_bench LIST\n");
        return 2;
    }
    const std::vector<PathListEntry> entries = ReadPathList(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "find_bench: no entries in %s\n", argv[1]);
        return 2;
    }
    StartApplicationForTests();
    TempDir dir;
    CatalogBuilder catalog;
    const size_t total = BuildPathListCatalog(catalog, entries, kEntries, nullptr);
    WindowRef window = OpenBuiltCatalog(catalog, dir / "find.qvc");
    if (!window) {
        std::fprintf(stderr, "find_bench: the catalog did not open\n");
        return 1;
    }
    std::printf("catalogued %zu entries\n", total);

    double bestWall = 1e9, bestCpu = 0;
    int32_t rows = 0;
    for (int run = 0; run < 3; ++run) {
        Clock::time_point t0;
        std::clock_t c0 = 0;
        // Every name lacks a tab: the criterion "name does not contain a tab" meets them all.
        SetDialogScriptForTests([&](tb::DialogRef d, int round) {
            if (round == 0) {
                tb::SetDialogItemText(d, 12, "\t");
                tb::SetDialogItemValue(d, kSDTextOperatorPopup, kTextNotContains);
                tb::SetDialogItemValue(d, kSDResultPopup, 3);
                tb::SetDialogItemValue(d, kSDScopePopup, 1);
            } else if (round == 1) {
                c0 = std::clock();
                t0 = Clock::now();
                tb::DialogTestClickItem(d, 1);
            }
        });
        DoFind(Catalog(window), window);
        SetDialogScriptForTests(nullptr);
        RunLoopUntilIdle();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        ReportWindowInfo* report = nullptr;
        for (WindowRef w : ListedWindows())
            if ((report = ReportRecordOf(w))) break;
        rows = report ? report->itemCount : 0;
        if (wall < bestWall) {
            bestWall = wall;
            bestCpu = cpu;
        }
    }
    std::printf("Find to the drawn report: %d hits, best of 3 %.3f s wall, %.3f s processor\n", rows, bestWall,
                bestCpu);
    std::printf("find_seconds %.4f\nfind_hits %d\n", bestWall, rows);
    CloseAllWindowsForTests();
    return 0;
}
