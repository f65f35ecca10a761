// A large random catalog for benchmarks: disks of folders of 1 to 5,000
// items with a few Zip archives and sub-folders, every container opened.
#pragma once

#include <cstdint>
#include <random>

#include "tests/support/CatalogBuilder.h"

namespace qvtest {

// One disk of about `items` records.
DiskSpec RandomDisk(int index, int items, std::mt19937& random);
// Marks every container of the catalog open; answers the number of records.
uint32_t OpenEveryContainer(CatalogWindowInfo* cInfo);
// Fills `builder` with `disks` random disks, every container open and sorted
// by name, its line count set and a status bar above the list, as a catalog
// window about to draw shows it.
CatalogWindowInfo* BuildOpenListedCatalog(CatalogBuilder& builder, int disks, int itemsPerDisk);

}  // namespace qvtest
