// Sorting benchmark: a catalog of 1,000,000 items on 10 disks, in folders of
// 1 to 5,000 items, every container open; the whole catalog sorted by name,
// size, kind and modification date, then one walk in display order.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "Sources/Drawing/sorting.h"
#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr int kDisks = 10;
static constexpr int kItemsPerDisk = 100000;

static std::string RandomName(std::mt19937& random) {
    static const char* const kWords[] = {"Report", "photo", "Budget", "notes", "Track", "draft", "Invoice",
                                         "scan",   "Letter", "backup", "Read Me", "été", "Archive", "log"};
    std::string name = kWords[random() % 14];
    name += ' ';
    name += std::to_string(random() % 2000);
    if (random() % 3 == 0) name += ".txt";
    return name;
}

static ItemSpec RandomFile(std::mt19937& random) {
    ItemSpec f = File(RandomName(random), random() % 10'000'000);
    f.modified = 3'000'000'000u + uint32_t(random() % 300'000'000);
    f.created = f.modified - uint32_t(random() % 1'000'000);
    return f;
}

static int CountRecords(const std::vector<ItemSpec>& items) {
    int n = 0;
    for (const ItemSpec& item : items) n += 1 + CountRecords(item.children);
    return n;
}

// One disk: folders of 1 to 5,000 items until the disk holds its share; a
// few of them are Zip archives and a few hold a sub-folder.
static DiskSpec RandomDisk(int index, std::mt19937& random) {
    DiskSpec disk;
    disk.name = "Disk " + std::to_string(index);
    disk.serial = uint32_t(index + 1);
    int items = 0;
    while (items < kItemsPerDisk) {
        const int n = std::min<int>(1 + int(random() % 5000), kItemsPerDisk - items - 1);
        if (n <= 0) break;
        ItemSpec folder = Folder(RandomName(random));
        if (random() % 8 == 0) {
            folder.folder = false;
            folder.archiveType = 9;
        }
        for (int k = 0; k < n; ++k) {
            if (k > 0 && k % 1000 == 0 && n - k > 10) {
                ItemSpec sub = Folder(RandomName(random));
                for (int s = 0; s < 9; ++s) sub.children.push_back(RandomFile(random));
                folder.children.push_back(std::move(sub));
                k += 9;
            } else {
                folder.children.push_back(RandomFile(random));
            }
        }
        items += 1 + CountRecords(folder.children);
        disk.items.push_back(std::move(folder));
    }
    return disk;
}

static uint32_t OpenEveryContainer(CatalogWindowInfo* cInfo) {
    uint32_t records = 0;
    DataPtr ref{cInfo->volumeListHead, kRootOffset};
    FileDirInfo rec;
    GetFileData(ref, rec, cInfo->scratchRefNum);
    while (ref.offset != 0) {
        ++records;
        if (rec.flags & kFDContainer) {
            rec.flags |= kFDExpanded;
            PutFileData(ref, rec, cInfo->scratchRefNum);
        }
        GetNextUnsortedItem(cInfo, ref, rec);
    }
    return records;
}

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int main() {
    std::mt19937 random(1);
    CatalogBuilder builder;
    CatalogWindowInfo* cInfo = builder.info();
    const auto buildStart = Clock::now();
    for (int d = 0; d < kDisks; ++d) builder.AddDisk(RandomDisk(d, random));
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
