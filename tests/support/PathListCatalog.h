// Catalogs for benchmarks built from a list of real paths (find -printf
// '%y\t%s\t%T@\t%P\n' over a folder such as /usr): the list repeated on
// numbered disks "usr 1", "usr 2" ... until a number of entries is reached.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CatalogBuilder.h"

namespace qvtest {

struct PathListEntry {
    bool folder;
    uint64_t size;
    uint32_t modified;
    std::string path;
};

// The entries of a list file; lines that do not parse are skipped.
std::vector<PathListEntry> ReadPathList(const char* file);
// Adds disks to `catalog` until `total` entries are catalogued; each entry's
// path ("/usr 1/bin/ls") goes to `paths` when given. Answers the count.
size_t BuildPathListCatalog(CatalogBuilder& catalog, const std::vector<PathListEntry>& entries, size_t total,
                            std::ostream* paths);

}  // namespace qvtest
