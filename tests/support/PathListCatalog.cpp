/*
 * Turns a tab-separated list of paths into catalog disks. ReadPathList parses the lines into flat
 * entries, BuildTree nests them by parent path, and BuildPathListCatalog repeats that tree on as
 * many disks as the total needs.
 */
#include "tests/support/PathListCatalog.h"

#include <fstream>
#include <map>
#include <sstream>

#include "Toolbox/Clock.h"

namespace qvtest {

std::vector<PathListEntry> ReadPathList(const char* file) {
    std::vector<PathListEntry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string type, size, mtime, path;
        // The path is read to the end of the line, so it may itself hold tabs. An empty path, as
        // find gives for the starting folder, is skipped.
        if (!std::getline(fields, type, '\t') || !std::getline(fields, size, '\t') ||
            !std::getline(fields, mtime, '\t') || !std::getline(fields, path) || path.empty())
            continue;
        // The time may carry a fraction, which is dropped: "1700000000.75" becomes 1700000000.
        const int64_t unix = int64_t(std::stod(mtime));
        entries.push_back({type == "d", std::stoull(size), tb::UTCToLocalSecs(tb::UTCDateTime{unix, true}), path});
    }
    return entries;
}

// The tree of one copy from the first `count` entries (parents listed before children).
static std::vector<ItemSpec> BuildTree(const std::vector<PathListEntry>& entries, size_t count) {
    struct Node {
        std::string parent, name;
        const PathListEntry* e;
    };
    std::vector<Node> nodes;
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = entries[i].path;
        const size_t slash = p.rfind('/');
        // "bin/ls" splits into parent "bin" and name "ls"; a path without a slash gets the empty
        // parent, which is where the build starts.
        nodes.push_back({slash == std::string::npos ? "" : p.substr(0, slash),
                         slash == std::string::npos ? p : p.substr(slash + 1), &entries[i]});
    }
    // Children grouped under their parent's path, then built depth-first.
    std::map<std::string, std::vector<const Node*>> children;
    // The map points into nodes, so it is filled only once that vector has stopped growing.
    for (const Node& n : nodes) children[n.parent].push_back(&n);
    struct Builder {
        std::map<std::string, std::vector<const Node*>>& children;
        std::vector<ItemSpec> Make(const std::string& folder) {
            std::vector<ItemSpec> items;
            auto it = children.find(folder);
            if (it == children.end()) return items;
            for (const Node* n : it->second) {
                // The stored name is cut to 255 bytes, but the lookup for children below uses the
                // full name, since the map's keys come from uncut paths.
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

size_t BuildPathListCatalog(CatalogBuilder& catalog, const std::vector<PathListEntry>& entries, size_t total,
                            std::ostream* paths) {
    size_t done = 0;
    for (int copy = 1; done < total && !entries.empty(); ++copy) {
        // The last disk takes what is left: 100 entries and a total of 250 give disks of 100, 100
        // and 50. A cut list still holds the parent of each entry because parents come first.
        const size_t count = std::min(entries.size(), total - done);
        DiskSpec disk;
        disk.name = "usr " + std::to_string(copy);
        disk.serial = uint32_t(copy);
        disk.items = BuildTree(entries, count);
        catalog.AddDisk(disk);
        if (paths)
            for (size_t i = 0; i < count; ++i) *paths << '/' << disk.name << '/' << entries[i].path << '\n';
        done += count;
    }
    return done;
}

}  // namespace qvtest
