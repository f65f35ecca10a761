// Scrolling benchmark: 1,000 one-line steps, 100 page steps and jumps of the
// thumb to either end of the upper pane, on a catalog of about 10,000 and
// one of about 1,000,000 lines with every folder open. A one-line step moves
// one cached row; page and thumb steps walk only the distance to the new top.
// The line and page figures are the median of several rounds: one round
// lasts well under a millisecond, which a busy machine easily doubles.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// The median time per step of `rounds` runs of `steps` steps; `setUp`
// prepares each run untimed.
template <typename SetUp, typename Step>
static double MedianMicros(int rounds, int steps, SetUp setUp, Step step) {
    std::vector<double> perStep;
    for (int r = 0; r < rounds; ++r) {
        setUp(r);
        const auto t = Clock::now();
        for (int k = 0; k < steps; ++k) step(k);
        perStep.push_back(Micros(t) / steps);
    }
    std::nth_element(perStep.begin(), perStep.begin() + rounds / 2, perStep.end());
    return perStep[size_t(rounds / 2)];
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
    // Each round starts at its own tenth of the list, far from either end,
    // so that the figures are not those of one spot's folders: 500 lines
    // down and 500 back up, as a wheel turned one way and then the other.
    const auto startAt = [&](int round) {
        USetLongScrollBarValue(bar, int32_t(uint64_t(lines) * (round + 1) / 10));
        SetUpList(c, nullptr, true, false);
    };
    const double line = MedianMicros(9, 1000, startAt, [&](int k) {
        if (k < 500) {
            USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) + 1);
            ScrollDown1(c, nullptr);
        } else {
            USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) - 1);
            ScrollUp1(c, nullptr);
        }
    });

    const int32_t step = PageScrollLines(800 - 15 - 46 + 15, gLineHeight);
    const double page = MedianMicros(9, 100, startAt, [&](int k) {
        USetLongScrollBarValue(bar, UGetLongScrollBarValue(bar) + (k < 50 ? step : -step));
        SetUpList(c, nullptr, true, false);
    });

    // The jumps start from the middle.
    USetLongScrollBarValue(bar, int32_t(lines / 2));
    SetUpList(c, nullptr, true, false);
    auto t = Clock::now();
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
