// Sorting benchmark: a catalog of 1,000,000 items on 10 disks, in folders of
// 1 to 5,000 items, every container open; the whole catalog sorted by name,
// size, kind and modification date, then one walk in display order.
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
    bool ok = true;
    for (const Method& m : methods) {
        const auto start = Clock::now();
        SetSortingMethod(cInfo, m.code, -1, true);
        const double s = Seconds(start);
        std::printf("sort by %-8s %u items in %.3f s: %.2f million items/s%s\n", m.name, records, s,
                    records / s / 1e6, s < 1.0 ? "" : "  (goal: under 1 s)");
        ok = ok && s < 1.0;
    }

    const auto walkStart = Clock::now();
    uint32_t lines = 0;
    DataPtr ref;
    FileDirInfo rec;
    for (bool more = GetFirstEntry(cInfo, ref, rec); more; more = GetNextEntry(cInfo, ref, true, ref, rec)) ++lines;
    const double s = Seconds(walkStart);
    std::printf("walk in display order: %u lines in %.3f s: %.1f million lines/s%s\n", lines, s, lines / s / 1e6,
                lines / s > 20e6 ? "" : "  (goal: above 20 million)");
    ok = ok && lines == records && lines / s > 20e6;
    return ok ? 0 : 1;
}
