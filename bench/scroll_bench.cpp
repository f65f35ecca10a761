// Scrolling benchmark: 1,000 one-line steps, 100 page steps and jumps of the
// thumb to either end of the upper pane, on a catalog of about 10,000 and
// one of about 1,000,000 lines with every folder open. A one-line step moves
// one cached row; page and thumb steps walk only the distance to the new top.
#include <chrono>
#include <cstdio>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"
#include "tests/support/BigCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static double Micros(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

struct Figures {
    double line, page, jumpEnd, jumpStart;
};

static Figures Measure(int disks, int itemsPerDisk) {
    CatalogBuilder builder;
    CatalogWindowInfo* c = BuildOpenListedCatalog(builder, disks, itemsPerDisk);
    const uint32_t lines = c->lineCount;
    c->windowBounds = {0, 0, 800, 1000};
    c->rebuildPane1 = c->rebuildPane2 = 1;
    SetUpList(c, nullptr, true, true);
    LongScrollBar* bar = &c->pane1ScrollBar;
    // Start in the middle so that steps never meet an end.
    USetLongScrollBarValue(bar, int32_t(lines / 2));
    SetUpList(c, nullptr, true, true);

    auto t = Clock::now();
    for (int k = 0; k < 500; ++k) {
        USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) + 1);
        ScrollDown1(c, nullptr);
        USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) - 1);
        ScrollUp1(c, nullptr);
    }
    const double line = Micros(t) / 1000;

    const int32_t step = PageScrollLines(800 - 15 - 46 + 15, gLineHeight);
    t = Clock::now();
    for (int k = 0; k < 100; ++k) {
        USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) + (k % 2 ? -step : step));
        SetUpList(c, nullptr, true, false);
    }
    const double page = Micros(t) / 100;

    t = Clock::now();
    USetLongScrollBarValue(bar, UGetLongScrollBarMaximum(bar));
    SetUpList(c, nullptr, true, false);
    const double jumpEnd = Micros(t);
    t = Clock::now();
    USetLongScrollBarValue(bar, UGetLongScrollBarMinimum(bar));
    SetUpList(c, nullptr, true, false);
    const double jumpStart = Micros(t);
    DisposeList1(c);
    DisposeList2(c);
    std::printf("%8u lines: line step %.2f us, page step (%d lines) %.2f us, jump to end %.0f us, to start %.0f us\n",
                lines, line, step, page, jumpEnd, jumpStart);
    return {line, page, jumpEnd, jumpStart};
}

int main() {
    const Figures small = Measure(1, 10000);
    const Figures big = Measure(10, 100000);
    std::printf("1M / 10k: line step %.2f (goal <= 1.5), page step %.2f (goal <= 1.5); "
                "jump to the end of 1M lines %.3f s (goal < 0.1 s)\n",
                big.line / small.line, big.page / small.page, big.jumpEnd / 1e6);
    return 0;
}
