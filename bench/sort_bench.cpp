// Sorting benchmark: a catalog of 1,000,000 items on 10 disks, in folders of
// 1 to 5,000 items, every container open; the whole catalog sorted by name,
// size, kind and modification date, then walks in display order. Times are
// wall-clock and processor; the goals are judged on processor time.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "Sources/Drawing/sorting.h"
#include "Sources/Windows/windows.h"
#include "tests/support/BigCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr int kDisks = 10;
static constexpr int kItemsPerDisk = 100000;

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor seconds of the process (the benchmark runs on one thread), which
// other work on a busy machine does not inflate.
static double ProcessorSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int main() {
    std::mt19937 random(1);
    CatalogBuilder builder;
    CatalogWindowInfo* cInfo = builder.info();
    const auto buildStart = Clock::now();
    for (int d = 0; d < kDisks; ++d) builder.AddDisk(RandomDisk(d, kItemsPerDisk, random));
    const uint32_t records = OpenEveryContainer(cInfo);
    std::printf("catalog: %u records on %d disks, built in %.2f s\n", records, kDisks, Seconds(buildStart));

    struct Method {
        const char* name;
        int16_t code;
    };
    const Method methods[] = {
        {"name", kFileSortName}, {"size", kFileSortSize}, {"kind", kFileSortKind}, {"modified", kFileSortModified}};
    // One untimed pass of every method over a small catalog: what a process
    // pays once (the desktop's content-type database behind the kinds, the
    // strings table) is no part of any sort.
    {
        CatalogBuilder small;
        std::mt19937 smallRandom(2);
        small.AddDisk(RandomDisk(0, 2000, smallRandom));
        OpenEveryContainer(small.info());
        for (const Method& m : methods) SetSortingMethod(small.info(), m.code, -1, true);
    }
    bool ok = true;
    double byName = 0, byKind = 0;
    for (const Method& m : methods) {
        const auto start = Clock::now();
        const double cpuStart = ProcessorSeconds();
        SetSortingMethod(cInfo, m.code, -1, true);
        const double s = Seconds(start), cpu = ProcessorSeconds() - cpuStart;
        std::printf("sort by %-8s %u items in %.3f s (processor %.3f s): %.2f million items/s%s\n", m.name, records,
                    s, cpu, records / cpu / 1e6, cpu < 1.0 ? "" : "  (goal: under 1 s)");
        ok = ok && cpu < 1.0;
        if (m.code == kFileSortName) byName = cpu;
        if (m.code == kFileSortKind) byKind = cpu;
    }
    std::printf("kind / name: %.2f (goal: at most 1.50)\n", byKind / byName);
    ok = ok && byKind <= 1.5 * byName;

    // The best of five walks, by processor time.
    double best = 0, bestWall = 0;
    uint32_t lines = 0;
    for (int run = 0; run < 5; ++run) {
        const auto walkStart = Clock::now();
        const double cpuStart = ProcessorSeconds();
        lines = 0;
        DataPtr ref;
        FileDirInfo rec;
        for (bool more = GetFirstEntry(cInfo, ref, rec); more; more = GetNextEntry(cInfo, ref, true, ref, rec))
            ++lines;
        const double cpu = ProcessorSeconds() - cpuStart;
        if (run == 0 || cpu < best) best = cpu, bestWall = Seconds(walkStart);
    }
    std::printf("walk in display order: %u lines in %.3f s (processor %.3f s): %.1f million lines/s%s\n", lines,
                bestWall, best, lines / best / 1e6, lines / best > 20e6 ? "" : "  (goal: above 20 million)");
    ok = ok && lines == records && lines / best > 20e6;
    return ok ? 0 : 1;
}
