// Search benchmark: a catalog of about 1,000,000 entries built from a list of
// real paths (this machine's /usr, repeated on numbered disks, with their
// sizes and dates), searched by name and by size and date.
//   search_bench LIST PATHS_OUT [DOCUMENT]
// LIST holds "type<TAB>size<TAB>mtime<TAB>relative path" lines (find -printf);
// the paths catalogued are written to PATHS_OUT, one a line, for plocate;
// DOCUMENT, when given, receives the catalog as a document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Text.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/FilterBuilder.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static constexpr size_t kEntries = 1'000'000;

struct Entry {
    bool folder;
    uint64_t size;
    uint32_t modified;
    std::string path;
};

static std::vector<Entry> ReadList(const char* file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string type, size, mtime, path;
        if (!std::getline(fields, type, '\t') || !std::getline(fields, size, '\t') ||
            !std::getline(fields, mtime, '\t') || !std::getline(fields, path) || path.empty())
            continue;
        const int64_t unix = int64_t(std::stod(mtime));
        entries.push_back({type == "d", std::stoull(size), tb::UTCToLocalSecs(tb::UTCDateTime{unix, true}), path});
    }
    return entries;
}

// The tree of one copy from the first `count` entries (parents listed before children).
static std::vector<ItemSpec> BuildTree(const std::vector<Entry>& entries, size_t count) {
    struct Node {
        std::string parent, name;
        const Entry* e;
    };
    std::vector<Node> nodes;
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = entries[i].path;
        const size_t slash = p.rfind('/');
        nodes.push_back({slash == std::string::npos ? "" : p.substr(0, slash),
                         slash == std::string::npos ? p : p.substr(slash + 1), &entries[i]});
    }
    // Children grouped under their parent's path, then built depth-first.
    std::map<std::string, std::vector<const Node*>> children;
    for (const Node& n : nodes) children[n.parent].push_back(&n);
    struct Builder {
        std::map<std::string, std::vector<const Node*>>& children;
        std::vector<ItemSpec> Make(const std::string& folder) {
            std::vector<ItemSpec> items;
            auto it = children.find(folder);
            if (it == children.end()) return items;
            for (const Node* n : it->second) {
                std::string name = n->name.substr(0, 255);
                ItemSpec spec = n->e->folder ? Folder(name) : File(name, n->e->size);
                spec.modified = spec.created = n->e->modified;
                if (n->e->folder) spec.children = Make(folder.empty() ? n->name : folder + "/" + n->name);
                items.push_back(std::move(spec));
            }
            return items;
        }
    } builder{children};
    return builder.Make("");
}

static double BestOf5(CatalogWindowInfo* cInfo, ParmHandle filter, uint32_t& hits) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        DisposeSearchResults();
        const auto t0 = Clock::now();
        FindAll(cInfo, nullptr, filter, true, true);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        hits = searchResultCount;
        ClearSearchBuffer();
        ResetLongOperation();
    }
    DisposeSearchResults();
    return best;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: search_bench LIST PATHS_OUT [DOCUMENT]\n");
        return 2;
    }
    const std::vector<Entry> entries = ReadList(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "search_bench: no entries in %s\n", argv[1]);
        return 2;
    }
    CatalogBuilder catalog;
    std::ofstream paths(argv[2]);
    size_t total = 0;
    for (int copy = 1; total < kEntries; ++copy) {
        const size_t count = std::min(entries.size(), kEntries - total);
        DiskSpec disk;
        disk.name = "usr " + std::to_string(copy);
        disk.serial = uint32_t(copy);
        disk.items = BuildTree(entries, count);
        catalog.AddDisk(disk);
        for (size_t i = 0; i < count; ++i) paths << '/' << disk.name << '/' << entries[i].path << '\n';
        total += count;
    }
    paths.close();
    std::printf("catalogued %zu entries on %u disks\n", total, catalog.info()->volumeCount);

    uint32_t hits = 0;
    Filter name(Criterion(kCritName, kTextContains, "config"));
    const double nameTime = BestOf5(catalog.info(), name, hits);
    std::printf("name contains \"config\": %u items, best of 5 %.3f s\n", hits, nameTime);

    CFGregorianDate day;
    day.year = 2020;
    uint32_t dayStart = 0;
    UDateToSeconds(day, &dayStart);
    ParmHandle size = Criterion(kCritSize, kNumGreater, "1024");
    ParmHandle date = ValueCriterion(kCritModified, kDateAfter, dayStart);
    Filter both(Chain({size, date}, {kConnectAnd}));
    const double bothTime = BestOf5(catalog.info(), both, hits);
    std::printf("size > 1024 KB and modified after 2020-01-01: %u items, best of 5 %.3f s\n", hits, bothTime);
    std::printf("name_seconds %.4f\nsize_date_seconds %.4f\n", nameTime, bothTime);

    if (argc > 3) {
        if (WriteDocument(catalog.info(), argv[3], false) != tb::noErr) {
            std::fprintf(stderr, "search_bench: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
