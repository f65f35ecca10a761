// List drawing benchmark: the list of a catalog with every folder open is
// drawn into a 1000 x 800 image at 200 scroll positions spread over all its
// lines, for a 1,000,000-item and a 10,000-item catalog. Each position's
// first drawing is timed, icons and kind texts of its new rows included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Drawing.h"
#include "tests/support/BigCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr int kWidth = 1000, kHeight = 800, kPositions = 200;

static double Millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Figures {
    double median, worst, setUpMedian;
};

static Figures Measure(int disks, int itemsPerDisk) {
    CatalogBuilder builder;
    CatalogWindowInfo* cInfo = BuildOpenListedCatalog(builder, disks, itemsPerDisk);
    const uint32_t lines = cInfo->lineCount;
    cInfo->windowBounds = {0, 0, kHeight, kWidth};
    cInfo->hScrollBar.minimum = cInfo->hScrollBar.value = 0;
    LayOutColumnFrames(cInfo->columns);
    SetupHeaderPtrs(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    SetUpList(cInfo, nullptr, true, true);

    tb::CGContextRef c = tb::CGBitmapContextCreate(kWidth, kHeight);
    DrawListInContext(c, cInfo, nullptr);  // fonts and the first icons loaded once
    std::vector<double> draws, setUps;
    for (int k = 0; k < kPositions; ++k) {
        const int32_t top = int32_t(int64_t(lines) * k / kPositions);
        const auto s = Clock::now();
        USetLongScrollBarValue(&cInfo->pane1ScrollBar, top + 1);
        SetUpList(cInfo, nullptr, true, true);
        setUps.push_back(Millis(s));
        const auto t = Clock::now();
        DrawListInContext(c, cInfo, nullptr);
        draws.push_back(Millis(t));
    }
    tb::CGContextRelease(c);
    DisposeList1(cInfo);
    DisposeList2(cInfo);
    std::sort(draws.begin(), draws.end());
    std::sort(setUps.begin(), setUps.end());
    std::printf("%8u lines: draw median %.2f ms, worst %.2f ms; row caches (walking to the new top) median %.2f ms\n",
                lines, draws[draws.size() / 2], draws.back(), setUps[setUps.size() / 2]);
    return {draws[draws.size() / 2], draws.back(), setUps[setUps.size() / 2]};
}

int main() {
    gPrefFlags &= ~kPrefPlainListBackground;  // tints and grid lines drawn too
    const Figures big = Measure(10, 100000);
    const Figures small = Measure(1, 10000);
    const bool ok = big.median <= 4 && big.worst <= 16 && small.median <= 4 && small.worst <= 16;
    std::printf("goal: median <= 4 ms, worst <= 16 ms at either size%s\n", ok ? "" : "  (missed)");
    return ok ? 0 : 1;
}
