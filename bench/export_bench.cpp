// Copy and export benchmark: a catalog of 1,000,000 items on 10 disks, every
// container open and every line selected; the Copy text of all rows, a text
// export of every item, and closing then opening every selected folder.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/utilization.h"
#include "Sources/MoreInterface/utilization_export.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "tests/support/BigCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Every line selected, linked in line order as Select All leaves them.
static int32_t SelectAllLines(CatalogWindowInfo* cInfo) {
    DataPtr spec;
    FileDirInfo record;
    int32_t line = 0;
    for (bool more = GetFirstEntry(cInfo, spec, record); more; more = GetNextEntry(cInfo, spec, true, spec, record)) {
        auto* e = new SelectionEntry();
        e->spec = spec;
        e->line = ++line;
        e->prev = cInfo->selectionTail;
        if (cInfo->selectionTail) cInfo->selectionTail->next = e;
        else cInfo->selectionHead = e;
        cInfo->selectionTail = e;
        if (spec.offset != kRootOffset) cInfo->selectedItems += 1;
    }
    return line;
}

int main() {
    std::mt19937 random(1);
    CatalogBuilder builder;
    CatalogWindowInfo* cInfo = builder.info();
    for (int d = 0; d < 10; ++d) builder.AddDisk(RandomDisk(d, 100000, random));
    const uint32_t records = OpenEveryContainer(cInfo);
    SWRecountLines(cInfo);
    const int32_t line = SelectAllLines(cInfo);
    std::printf("catalog: %u records, %d lines selected\n", records, line);
    bool ok = true;

    auto start = Clock::now();
    std::string text;
    ok &= CollectCopyText(cInfo, true, text);
    double s = Seconds(start);
    std::printf("copy: %zu bytes in %.2f s, %.0f rows/s%s\n", text.size(), s, line / s, line / s >= 1e6 ? "" : " (goal 1,000,000)");
    ok &= line / s >= 1e6;

    char path[] = "/tmp/quorvane-export-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    start = Clock::now();
    ok &= ExportTextToFile(cInfo, tb::FSRef{path}, kExportAllBelowLevel, true, true, false) == tb::noErr;
    s = Seconds(start);
    unlink(path);
    std::printf("export: %.2f s, %.0f rows/s%s\n", s, records / s, records / s >= 1e6 ? "" : " (goal 1,000,000)");
    ok &= records / s >= 1e6;

    // Every folder closed, then Select All and Ctrl-Right level by level
    // until everything is open again.
    DoCmdLeftArrow(cInfo, nullptr);
    double worst = 0, total = 0;
    int passes = 0;
    for (uint32_t before = 0; cInfo->lineCount != before; ++passes) {
        before = cInfo->lineCount;
        ClearSelectionList(cInfo, nullptr, false);
        SelectAllLines(cInfo);
        start = Clock::now();
        DoCmdRightArrow(cInfo, nullptr);
        s = Seconds(start);
        total += s;
        if (s > worst) worst = s;
    }
    std::printf("ctrl-right after select all: %d passes to %u lines, %.2f s in all, longest %.2f s%s\n", passes,
                cInfo->lineCount, total, worst, worst < 1.0 ? "" : " (goal under 1 s)");
    ok &= worst < 1.0;
    ClearSelectionList(cInfo, nullptr, false);
    return ok ? 0 : 1;
}
