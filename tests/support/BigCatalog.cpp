/*
 * Builds large catalogs from a random generator with a fixed seed, so that one build of the
 * program gets the same catalog on each run. Item trees are drawn disk by disk from that one
 * generator and handed to the catalog builder, which makes records of them; an extra draw anywhere
 * changes all that follows. The containers are then opened and the catalog sorted before its lines
 * are counted for the window record.
 */
#include "tests/support/BigCatalog.h"

#include <algorithm>
#include <string>

#include "Sources/Drawing/sorting.h"

namespace qvtest {

// Gives at most 14 x 2000 x 2 = 56,000 different names, so a big catalog also holds equal ones.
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
    // The latest date is 3,299,999,999, which fits 32 unsigned bits. The creation date lies up to
    // 999,999 seconds earlier, never after the modification.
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
DiskSpec RandomDisk(int index, int itemsPerDisk, std::mt19937& random) {
    DiskSpec disk;
    disk.name = "Disk " + std::to_string(index);
    disk.serial = uint32_t(index + 1);
    int items = 0;
    while (items < itemsPerDisk) {
        // The further 1 leaves room for the folder's own record. With 1,000 items wanted and none
        // made, n is at most 999; with one place left it is 0 and the disk ends one short.
        const int n = std::min<int>(1 + int(random() % 5000), itemsPerDisk - items - 1);
        if (n <= 0) break;
        ItemSpec folder = Folder(RandomName(random));
        if (random() % 8 == 0) {
            // The archive type alone keeps it a container for the builder, so it can still hold
            // the children added below.
            folder.folder = false;
            folder.archiveType = 9;
        }
        for (int k = 0; k < n; ++k) {
            // A sub-folder and its nine files use ten of the n places: k moves on by 9 here and by
            // 1 in the loop. The last condition makes sure that ten places are left.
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

// Visits the records from the first disk's root until the offset becomes 0, storing the open flag
// before moving on. The disks' root records are containers and are counted too.
uint32_t OpenEveryContainer(CatalogWindowInfo* cInfo) {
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

CatalogWindowInfo* BuildOpenListedCatalog(CatalogBuilder& builder, int disks, int itemsPerDisk) {
    std::mt19937 random(1);
    CatalogWindowInfo* cInfo = builder.info();
    for (int d = 0; d < disks; ++d) builder.AddDisk(RandomDisk(d, itemsPerDisk, random));
    OpenEveryContainer(cInfo);
    SetSortingMethod(cInfo, kFileSortName, kVolumeSortName, true);
    uint32_t lines = 0;
    DataPtr ref;
    FileDirInfo rec;
    for (bool more = GetFirstEntry(cInfo, ref, rec); more; more = GetNextEntry(cInfo, ref, true, ref, rec)) ++lines;
    cInfo->lineCount = lines;
    cInfo->showStatusBar = 1;
    cInfo->headerTop = 30;
    cInfo->listTop = 46;
    return cInfo;
}

}  // namespace qvtest
