// The archive engine on Linux: a listing of the archive's entries, by libzip
// for Zip and by `lsar -j` for the rest, turned into a tree of folders and
// files at open. Folders implied by paths are made; Zip's "__MACOSX/._name"
// entries and lsar's resource forks fold into the file they belong to.
#include "Toolbox/ArchiveEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <json-glib/json-glib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <archive.h>
#include <archive_entry.h>
#include <sys/statvfs.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Toolbox/Endian.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Processes.h"

namespace tb {

namespace {

// Builds an in-memory tree from an archive's listing, hands out small heap objects for walking it,
// and expands chosen nodes to disk. OpenArchive picks libzip by signature, else lsar, and both
// feed a TreeBuilder; objects and iterators share the Tree, so they stay usable after
// CloseArchive. Nodes keep the numbers of their source entries, which tells ExpandArchiveObjects
// what libzip or unar must write. Expansion fills a private folder first and moves the results
// into the destination once the writing has succeeded. Lister runs for the next archives of a
// folder may be done ahead on worker threads.
uint32_t sLiveReferences = 0;
// Only grows: nodes of refused or closed archives stay counted.
uint64_t sNodesMade = 0;

// What listers report of an entry and objects answer as properties.
struct EntryProperties {
    bool isFolder = false;
    // A value counts only while its has-flag is set; the property getters answer "absent"
    // otherwise, which a zero could not express.
    bool hasCreated = false, hasModified = false, hasLocked = false;
    uint32_t created = 0, modified = 0;
    bool locked = false;
    uint64_t compressedSize = 0;
    bool hasFinderInfo = false;
    // From lsar this holds the type at 0, the creator at 4 and the flags at 8, big-endian, with
    // the rest zero; from a sidecar it is the first half of the flattened 32 bytes.
    uint8_t finderInfo[16] = {};
};

// One entry as a lister reports it.
struct ListedEntry : EntryProperties {
    std::string path;            // components separated by '/'
    bool isResourceFork = false;
    // An entry left at -1 still appears in the tree but gets no source, so expansion has nothing
    // to write for it.
    int64_t index = -1;          // the lister's own number of the entry
    uint64_t size = 0;           // its declared (expanded) size
    bool plain = true;           // a file or folder, no link or device
};

// An entry of the listing that expansion writes: the file, folder, fork or
// sidecar behind a node.
struct SourceEntry {
    int64_t index = -1;
    // Kept unsplit because EscapingPath must see a leading slash, which SplitPath drops from the
    // node names.
    std::string rawPath;         // as the archive names it
    std::string writeAs;         // where it goes instead ("" = rawPath)
    uint64_t size = 0;
    bool isFolder = false;
    bool plain = true;
};

// One object of the tree; node 0 is the archive's root folder.
struct Node : EntryProperties {
    std::string name;
    // Links between nodes are indexes, since pointers would break when the vector grows. The
    // root's parent is 0 too, so an upward walk must stop at index 0 itself.
    uint32_t parent = 0;
    std::vector<uint32_t> children;
    std::vector<uint32_t> sources;  // into Tree::sources
};

struct Tree {
    std::vector<Node> nodes;
    std::vector<SourceEntry> sources;
    bool zip = false;
    std::string path;            // the archive file
};

// ---------------------------------------------------------------------------
// Building the tree

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        // Empty parts and "." vanish but ".." stays: "/a//./b/" gives a, b, while "a/../b" keeps
        // three parts. Code that writes to disk has to refuse ".." itself.
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

// The tree of a listing, built entry by entry. It stops growing, and the
// listing is refused, as soon as it passes the limits: an archive whose few
// entries imply millions of folders costs no more than what could be accepted.
class TreeBuilder {
public:
    explicit TreeBuilder(Tree& tree) : tree_(tree) {
        tree_.nodes.assign(1, Node());
        tree_.nodes[0].isFolder = true;
        ++sNodesMade;
    }

    // The folder at these components, made (with its parents) when missing;
    // false when that would pass the limit of objects.
    bool Folder(const std::vector<std::string>& parts, size_t count, uint32_t& at) {
        at = 0;
        for (size_t i = 0; i < count; ++i) {
            // Keyed by parent index and name, so equal names under different parents stay apart
            // and no full path has to be rebuilt for each level.
            auto key = std::make_pair(at, parts[i]);
            auto it = folders_.find(key);
            if (it != folders_.end()) {
                at = it->second;
                continue;
            }
            uint32_t made;
            // Folders already made for the earlier parts stay in the tree. Nothing is rolled back,
            // because a false answer makes the listers fail and OpenArchive then drops the whole
            // tree.
            if (!NewChild(at, parts[i], made)) return false;
            tree_.nodes[made].isFolder = true;
            folders_[key] = made;
            at = made;
        }
        return true;
    }

    // The node an entry names: folders merge with their implied selves, files
    // are always new (an archive may hold one name twice). kArchiveDamaged
    // when the entry passes the limits; nothing of it is then made.
    OSErr Add(const ListedEntry& e) {
        std::vector<std::string> parts = SplitPath(e.path);
        // A path such as "./" names the root, which exists already.
        if (parts.empty()) return noErr;
        // This limit also bounds the recursion of CollectSources, which goes one call deeper for
        // each level of the tree.
        if (parts.size() > kArchiveMaxDepth) return kArchiveDamaged;
        uint32_t at = 0;
        if (!Folder(parts, e.isFolder ? parts.size() : parts.size() - 1, at)) return kArchiveDamaged;
        // The parent goes in by value and the new index comes back in the same variable, so from
        // here on `at` is the file itself.
        if (!e.isFolder && !NewChild(at, parts.back(), at)) return kArchiveDamaged;
        // Taken only after Folder and NewChild have run, since both may reallocate the nodes.
        // AddSource below grows just a node's own list and the sources, which leaves this
        // reference valid.
        Node& n = tree_.nodes[at];
        // Folders merge, so an entry overrides only what it carries: a second listing of a folder
        // without a date keeps the first one's date.
        if (e.hasCreated) n.hasCreated = true, n.created = e.created;
        if (e.hasModified) n.hasModified = true, n.modified = e.modified;
        if (e.hasLocked) n.hasLocked = true, n.locked = e.locked;
        if (e.hasFinderInfo) n.hasFinderInfo = true, std::memcpy(n.finderInfo, e.finderInfo, 16);
        n.compressedSize += e.compressedSize;
        // Keyed by the path exactly as listed, so a sidecar or fork must spell it the same way.
        // When a path comes twice, the later file takes over the key, and forks and sidecars go to
        // it.
        if (!e.isFolder) files_[e.path] = at;
        AddSource(at, e, "");
        return noErr;
    }

    // Another entry written with a node: its resource fork or sidecar.
    void AddSource(uint32_t node, const ListedEntry& e, const std::string& writeAs) {
        if (e.index < 0) return;
        tree_.nodes[node].sources.push_back(uint32_t(tree_.sources.size()));
        tree_.sources.push_back(SourceEntry{e.index, e.path, writeAs, e.size, e.isFolder, e.plain});
    }

    // The last file listed under this path, or 0.
    uint32_t FindFile(const std::string& path) const {
        auto it = files_.find(path);
        // 0 can mean "none" because node 0 is the root folder, which is not in files_.
        return it == files_.end() ? 0 : it->second;
    }

private:
    bool NewChild(uint32_t parent, const std::string& name, uint32_t& index) {
        // The vector also holds the root: with a limit of 3, a size of 3 still lets one more in,
        // and at size 4 the test 4 > 3 refuses.
        if (tree_.nodes.size() > size_t(kArchiveMaxEntries)) return false;  // the root and the limit are there
        index = uint32_t(tree_.nodes.size());
        tree_.nodes.emplace_back();
        ++sNodesMade;
        tree_.nodes.back().name = name;
        tree_.nodes.back().parent = parent;
        tree_.nodes[parent].children.push_back(index);
        return true;
    }

    Tree& tree_;
    std::map<std::pair<uint32_t, std::string>, uint32_t> folders_;
    std::map<std::string, uint32_t> files_;
};

// Finder information from AppleDouble bytes into an entry.
void TakeAppleDouble(const std::vector<uint8_t>& image, Node& node) {
    NodeMetadata md;
    // An image that cannot be parsed, or that has no Finder information, leaves the node as it
    // was.
    if (!ParseAppleDouble(image.data(), image.size(), md) || !md.hasFinderInfo) return;
    uint8_t flat[32];
    FlattenFinderInfo(md.finderInfo, flat);
    std::memcpy(node.finderInfo, flat, 16);
    node.hasFinderInfo = true;
}

// ---------------------------------------------------------------------------
// Zip through libzip

constexpr char kMacOSXFolder[] = "__MACOSX/";
// Sidecars larger than this carry a big resource fork; their Finder
// information is not worth inflating that much.
constexpr uint64_t kMaxSidecarBytes = 1 << 20;

bool HasZipSignature(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses a
    // link as the last component. A file shorter than four bytes fails the n == 4 test below.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    uint8_t head[4] = {};
    ssize_t n = pread(fd, head, 4, 0);
    close(fd);
    // The 5, 6 form admits an archive without entries, which has no local file header to start
    // with.
    return n == 4 && head[0] == 'P' && head[1] == 'K' &&
           ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8));
}

// The path of the file a "__MACOSX/dir/._name" entry describes, or "".
std::string SidecarTarget(const std::string& path) {
    if (path.compare(0, sizeof(kMacOSXFolder) - 1, kMacOSXFolder) != 0) return "";
    std::string rest = path.substr(sizeof(kMacOSXFolder) - 1);
    size_t slash = rest.rfind('/');
    std::string dir = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // "__MACOSX/dir/._a.txt" gives "dir/a.txt". A name of just "._" is refused, as nothing would
    // be left for the file's name.
    if (name.size() <= 2 || name.compare(0, 2, "._") != 0) return "";
    return dir + name.substr(2);
}

// Only Unix attributes can make an entry a link or a device.
bool ZipPlain(zip_uint8_t opsys, zip_uint32_t attributes) {
    if (opsys != ZIP_OPSYS_UNIX) return true;
    // The upper 16 bits hold the Unix mode. 0xA1FF0000 gives mode 0120777, whose type is a link,
    // so the entry is not plain; a mode without type bits is taken as plain.
    const uint32_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

bool ReadZipEntry(zip_t* za, zip_uint64_t index, uint64_t size, std::vector<uint8_t>& out) {
    if (size > kMaxSidecarBytes) return false;
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) return false;
    // The declared size sets the buffer, and the read cannot go past it. A stream that ends sooner
    // shrinks the result to what arrived, and a size of 0 gives an empty image without a read.
    out.resize(size_t(size));
    zip_int64_t n = size ? zip_fread(f, out.data(), size) : 0;
    zip_fclose(f);
    if (n < 0) return false;
    out.resize(size_t(n));
    return true;
}

// Locked when nobody may write: the Unix mode's write bits, or DOS's read-only bit.
bool ZipLocked(zip_uint8_t opsys, zip_uint32_t attributes, bool& known) {
    known = true;
    // Mode 0444 & 0222 is 0, so locked; 0644 & 0222 is 0200, so not. A Unix entry with a zero mode
    // falls through to "unknown", since it would otherwise look locked.
    if (opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) return ((attributes >> 16) & 0222) == 0;
    if (opsys == ZIP_OPSYS_DOS) return (attributes & 1) != 0;
    known = false;
    return false;
}

OSErr ListZip(const std::string& path, Tree& tree) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // Bytes that begin like a Zip but hold no Zip archive count as another format; other failures
    // to open count as damage.
    if (!za) return error == ZIP_ER_NOZIP ? kArchiveUnsupported : kArchiveDamaged;
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || uint64_t(count) > kArchiveMaxEntries) {
        zip_discard(za);
        return kArchiveDamaged;
    }
    TreeBuilder builder(tree);
    // Held back until the loop has added the files, because a sidecar may stand before its file in
    // the archive.
    std::vector<std::pair<std::string, zip_uint64_t>> sidecars;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
            zip_discard(za);
            return kArchiveDamaged;
        }
        ListedEntry e;
        e.path = st.name;
        e.index = int64_t(i);
        if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
        // Whatever lies below this folder stays out of the tree, also entries that are no
        // sidecars.
        if (e.path.compare(0, sizeof(kMacOSXFolder) - 1, kMacOSXFolder) == 0) {
            if (!SidecarTarget(e.path).empty()) sidecars.emplace_back(e.path, i);
            continue;
        }
        // Zip marks a folder by a trailing slash in its name; SplitPath drops that slash when the
        // node is made.
        e.isFolder = !e.path.empty() && e.path.back() == '/';
        if (st.valid & ZIP_STAT_MTIME) {
            e.hasModified = true;
            e.modified = UTCToLocalSecs(UTCDateTime{int64_t(st.mtime), true});
        }
        if (!e.isFolder && (st.valid & ZIP_STAT_COMP_SIZE)) e.compressedSize = st.comp_size;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0) {
            // hasLocked receives the "known" answer, so attributes from other systems leave the
            // property absent.
            e.locked = ZipLocked(opsys, attributes, e.hasLocked);
            e.plain = ZipPlain(opsys, attributes);
        }
        if (builder.Add(e) != noErr) {
            zip_discard(za);
            return kArchiveDamaged;
        }
    }
    for (auto& [sidecarPath, index] : sidecars) {
        uint32_t target = builder.FindFile(SidecarTarget(sidecarPath));
        // FindFile knows files only, so the sidecar of a folder ends here, as does one whose file
        // is not in the archive.
        if (target == 0) continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) != 0) continue;
        if (st.valid & ZIP_STAT_COMP_SIZE) tree.nodes[target].compressedSize += st.comp_size;
        ListedEntry sidecar;
        sidecar.path = sidecarPath;
        sidecar.index = int64_t(index);
        if (st.valid & ZIP_STAT_SIZE) sidecar.size = st.size;
        // Expanded, "__MACOSX/dir/._name" is the sidecar "dir/._name".
        builder.AddSource(target, sidecar, sidecarPath.substr(sizeof(kMacOSXFolder) - 1));
        std::vector<uint8_t> image;
        // A sidecar above kMaxSidecarBytes has already been counted and added as a source, so it
        // is still expanded; it merely gives the node no Finder information.
        if ((st.valid & ZIP_STAT_SIZE) && ReadZipEntry(za, index, st.size, image))
            TakeAppleDouble(image, tree.nodes[target]);
    }
    zip_discard(za);
    tree.zip = true;
    return noErr;
}

// ---------------------------------------------------------------------------
// Everything else through lsar

bool StartsWith(const uint8_t* head, size_t length, const char* text) {
    const size_t n = std::strlen(text);
    return length >= n && std::memcmp(head, text, n) == 0;
}

// The first bytes of the file, as many as it has up to kArchiveSignatureBytes.
size_t ReadSignature(const std::string& path, uint8_t (&head)[kArchiveSignatureBytes]) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return 0;
    ssize_t n = pread(fd, head, sizeof head, 0);
    close(fd);
    // An error and an empty file both come back as 0, which ArchiveListerReads does not accept for
    // any format.
    return n > 0 ? size_t(n) : 0;
}

// Runs lsar on the file and collects its standard output, within the limits.
OSErr RunLister(const std::string& lister, const std::string& path, std::string& out) {
    // The arguments go to the program directly, without a shell, so spaces and quotes in the path
    // need no escaping.
    const char* argv[] = {lister.c_str(), "-j", "-nr", path.c_str(), nullptr};
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_set_stdin_file_path(launcher, "/dev/null");
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
    g_object_unref(launcher);
    if (!process) return kArchiveUnsupported;

    GInputStream* stream = g_subprocess_get_stdout_pipe(process);
    int fd = G_IS_UNIX_INPUT_STREAM(stream) ? g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(stream)) : -1;
    // One deadline for the whole run, on the monotonic clock, so steady output does not extend it
    // and setting the system time does not move it.
    const gint64 deadline = g_get_monotonic_time() + gint64(kArchiveListingSeconds) * G_USEC_PER_SEC;
    bool withinLimits = fd >= 0;
    char chunk[65536];
    while (withinLimits) {
        gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) {
            withinLimits = false;
            break;
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        // The wait lasts at most a second, after which the deadline is looked at again. The + 1
        // avoids a busy loop near the end: 500 microseconds left give 0 + 1 = 1 ms.
        int ready = poll(&pfd, 1, int(std::min<gint64>(left / 1000 + 1, 1000)));
        if (ready < 0 && errno != EINTR) withinLimits = false;
        if (ready <= 0) continue;
        ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 is the normal end of the output. A read error also leaves the loop here, and the exit
        // status then decides.
        if (n <= 0) break;
        if (out.size() + size_t(n) > kArchiveMaxListingBytes) withinLimits = false;
        else out.append(chunk, size_t(n));
    }
    // Must come before the wait: with reading stopped, a lister blocked on a full pipe would not
    // end by itself.
    if (!withinLimits) g_subprocess_force_exit(process);
    g_subprocess_wait(process, nullptr, nullptr);
    // A process killed by a signal has no exit status to ask for, so the normal exit is tested
    // first.
    bool ok = withinLimits && g_subprocess_get_if_exited(process) && g_subprocess_get_exit_status(process) == 0;
    g_object_unref(process);
    return ok ? OSErr(noErr) : OSErr(kArchiveDamaged);
}

// On false `value` keeps what it held, often the number of an earlier member, so callers must test
// the result before they use it.
bool MemberInt(JsonObject* o, const char* name, int64_t& value) {
    JsonNode* n = json_object_get_member(o, name);
    if (!n || JSON_NODE_TYPE(n) != JSON_NODE_VALUE) return false;
    GType t = json_node_get_value_type(n);
    if (t == G_TYPE_INT64) value = json_node_get_int(n);
    else if (t == G_TYPE_BOOLEAN) value = json_node_get_boolean(n) ? 1 : 0;
    else if (t == G_TYPE_DOUBLE) value = int64_t(json_node_get_double(n));
    else return false;
    return true;
}

bool MemberString(JsonObject* o, const char* name, std::string& value) {
    JsonNode* n = json_object_get_member(o, name);
    if (!n || JSON_NODE_TYPE(n) != JSON_NODE_VALUE || json_node_get_value_type(n) != G_TYPE_STRING) return false;
    value = json_node_get_string(n);
    return true;
}

// lsar's dates read "2024-05-01 12:30:00 +0200".
bool ParseListerDate(const std::string& text, uint32_t& secs) {
    int y, mo, d, h, mi, s;
    char sign;
    int zone;
    // The %c takes the sign and the %d the digits, so "+0200" gives '+' and 200. Fewer than eight
    // fields means another format or a cut text.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d %c%d", &y, &mo, &d, &h, &mi, &s, &sign, &zone) != 8) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || (sign != '+' && sign != '-'))
        return false;
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    int64_t unix = int64_t(timegm(&tm));
    // For "+0200" the zone is 200: 200 / 100 = 2 hours and 200 % 100 = 0 minutes, 7200 seconds. A
    // plus lies ahead of UTC and is taken off, so 12:30 +0200 becomes 10:30 UTC.
    int64_t offset = int64_t(zone / 100) * 3600 + int64_t(zone % 100) * 60;
    unix -= sign == '+' ? offset : -offset;
    secs = UTCToLocalSecs(UTCDateTime{unix, true});
    return true;
}

bool ListedEntryFromJson(JsonObject* o, ListedEntry& e) {
    // The name is the one member an entry must have; a false here makes ListWithLister refuse the
    // whole listing. Other missing members leave their defaults.
    if (!MemberString(o, "XADFileName", e.path)) return false;
    int64_t v = 0;
    e.isFolder = MemberInt(o, "XADIsDirectory", v) && v != 0;
    e.isResourceFork = MemberInt(o, "XADIsResourceFork", v) && v != 0;
    if (!e.isFolder && MemberInt(o, "XADCompressedSize", v) && v > 0) e.compressedSize = uint64_t(v);
    if (MemberInt(o, "XADIndex", v) && v >= 0) e.index = v;
    if (MemberInt(o, "XADFileSize", v) && v > 0) e.size = uint64_t(v);
    if (MemberInt(o, "XADIsLink", v) && v != 0) e.plain = false;
    std::string date;
    // A date that cannot be read leaves the property absent and does not spoil the entry.
    if (MemberString(o, "XADLastModificationDate", date)) e.hasModified = ParseListerDate(date, e.modified);
    if (MemberString(o, "XADCreationDate", date)) e.hasCreated = ParseListerDate(date, e.created);
    if (MemberInt(o, "XADPosixPermissions", v)) {
        e.hasLocked = true;
        e.locked = (v & 0222) == 0;
    }
    int64_t type = 0, creator = 0, flags = 0;
    bool any = MemberInt(o, "XADFileType", type);
    // The call stands left of the ||, so it runs even when an earlier member was found; the other
    // way round, a found type would skip the creator.
    any = MemberInt(o, "XADFileCreator", creator) || any;
    any = MemberInt(o, "XADFinderFlags", flags) || any;
    if (any) {
        // One of the three is enough. Those not listed are stored as 0, and the getters then
        // report them as present.
        e.hasFinderInfo = true;
        PutBE32(e.finderInfo, uint32_t(type));
        PutBE32(e.finderInfo + 4, uint32_t(creator));
        PutBE16(e.finderInfo + 8, uint16_t(flags));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Listing ahead
//
// A walk meets the archives of a folder one after another, and every lister
// run is a process start. When the walk asks for an archive that needs the
// lister, the next ones of its folder are listed ahead on a few worker
// threads, in name order, and their outputs wait for the walk. What the walk
// gets is what it would get running the lister itself: an output serves only
// the file it was made from, unchanged since.

// What tells a file's contents have not changed since a listing.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // The change time moves on even when a program sets the modification time back, and the inode
    // gives away a file replaced by a rename.
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

bool IdentityOf(const std::string& path, FileIdentity& id) {
    struct stat st;
    // A link, folder or device has no identity here, so no output made ahead is used for it.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/x/a.sit" gives "/x", "/a.sit" gives "/" and "a.sit" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Counted with lock_ held but read by ArchiveEngineListingsTakenAhead without it, hence atomic.
std::atomic<uint64_t> sListingsTakenAhead{0};

// lock_ guards the jobs, the queue, the byte count and a job's state and results; a job's path and
// lister are set before it is queued and may be read without it. folders_ and uses_ are used
// outside the lock by ScheduleAfter, so calls of ScheduleAfter must not overlap.
class ListingAhead {
public:
    static ListingAhead& Get() {
        // Never destroyed: workers may still be listing when the program ends.
        static ListingAhead* instance = new ListingAhead;
        return *instance;
    }

    // Queues the archives that follow `path` in its folder, as many as the
    // workers keep ahead; what the walk has passed is let go.
    void ScheduleAfter(const std::string& path, const std::string& lister) {
        const std::string folder = FolderOf(path);
        // Done before the lock is taken: a first visit reads the start of the folder's files, and
        // the workers need the lock to store results meanwhile.
        const std::vector<std::string>& candidates = CandidatesOf(folder);
        std::lock_guard<std::mutex> hold(lock_);
        // Must come before the queueing loop, since MostAhead is 0 while there are no workers.
        StartWorkers();
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            // The equal case keeps the job for `path` itself, which Take is about to fetch.
            if (FolderOf(it->first) == folder && it->first >= path) {
                ++it;
                continue;
            }
            Drop(it->second);
            it = jobs_.erase(it);
        }
        // Works because ListedFormatFiles sorts with the same comparison. `path` need not be among
        // the candidates; the first name after it is found all the same.
        auto next = std::upper_bound(candidates.begin(), candidates.end(), path);
        // With 4 workers at most 8 jobs are kept, one for `path` included. The byte count covers
        // finished outputs only, so jobs still running can carry it past the limit.
        for (; next != candidates.end() && jobs_.size() < MostAhead() && bytesHeld_ < kMostBytesAhead; ++next) {
            if (jobs_.count(*next)) continue;
            auto job = std::make_shared<Job>();
            job->path = *next;
            job->lister = lister;
            jobs_.emplace(*next, job);
            queue_.push_back(job);
        }
        more_.notify_all();
    }

    // The output listed ahead for `path`: true with it, false when the
    // caller lists the file itself.
    bool Take(const std::string& path, std::string& text, OSErr& err) {
        std::unique_lock<std::mutex> hold(lock_);
        auto it = jobs_.find(path);
        if (it == jobs_.end()) return false;
        // A copy of the pointer, so the job outlives its removal from the map on the next line.
        std::shared_ptr<Job> job = it->second;
        jobs_.erase(it);
        // No worker has begun it, so the caller runs the lister at once instead of waiting behind
        // other queued jobs.
        if (job->state == Job::kPending) {
            Drop(job);
            return false;
        }
        // The wait gives up the lock, which the worker needs to store its result and set kDone.
        finished_.wait(hold, [&] { return job->state == Job::kDone; });
        // The job was not dropped, so the worker added its text to the count. It comes off here
        // whether or not the text can be used, else the budget would shrink with each stale
        // output.
        bytesHeld_ -= job->text.size();
        FileIdentity now;
        // Compared once more at the time of use: the file may have changed after the worker
        // finished. A false answer makes the caller list the file as it is now.
        if (!job->valid || !IdentityOf(path, now) || !(now == job->identity)) return false;
        text = std::move(job->text);
        err = job->err;
        ++sListingsTakenAhead;
        return true;
    }

private:
    struct Job {
        // A pending job is in queue_; a running or done one has left it. Drop relies on this to
        // know where to remove a job from.
        enum State { kPending, kRunning, kDone };
        State state = kPending;
        // Nobody will fetch the result any more; a worker that finishes the job throws the text
        // away.
        bool dropped = false;
        bool valid = false;  // the file did not change while it was listed
        std::string path, lister, text;
        OSErr err = noErr;
        FileIdentity identity;
    };
    struct Folder {
        std::vector<std::string> candidates;  // files of a listed format, by name
        int64_t modified = 0;                 // the folder's, when they were read
        // The value of uses_ at the last visit; the smallest marks the folder to forget when room
        // is needed.
        uint64_t used = 0;
    };

    static constexpr size_t kMostBytesAhead = size_t(64) << 20;
    static constexpr size_t kFoldersKept = 8;
    static constexpr unsigned kMostWorkers = 8;

    size_t MostAhead() const { return 2 * workers_.size(); }

    void StartWorkers() {
        if (!workers_.empty()) return;
        const unsigned n = WorkerThreadsForThisMachine(kMostWorkers);
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
    }

    // The caller holds lock_ and takes the job out of jobs_ itself. A lister already running is
    // not stopped: it ends in its own time, and the flag tells the worker to discard the output.
    void Drop(const std::shared_ptr<Job>& job) {
        if (job->state == Job::kPending) {
            queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
        } else if (job->state == Job::kDone) {
            bytesHeld_ -= job->text.size();
            job->text.clear();
        }
        job->dropped = true;
    }

    // The files of the folder whose first bytes are a listed format, read
    // once for the last few folders a walk met.
    const std::vector<std::string>& CandidatesOf(const std::string& folder) {
        struct stat st;
        const int64_t modified =
            stat(folder.c_str(), &st) == 0 ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
        auto it = folders_.find(folder);
        // A folder's modification time moves when names are added, removed or renamed, and that
        // makes the list stale. A changed file content does not show here; FileIdentity covers
        // that for single files.
        if (it != folders_.end() && it->second.modified != modified) {
            folders_.erase(it);
            it = folders_.end();
        }
        if (it == folders_.end()) {
            if (folders_.size() >= kFoldersKept) {
                auto oldest = std::min_element(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
                    return a.second.used < b.second.used;
                });
                folders_.erase(oldest);
            }
            it = folders_.emplace(folder, Folder{ListedFormatFiles(folder), modified, 0}).first;
        }
        // Set on every visit, so a folder just read has the highest number and is not the next to
        // go.
        it->second.used = ++uses_;
        return it->second.candidates;
    }

    static std::vector<std::string> ListedFormatFiles(const std::string& folder) {
        std::vector<std::string> files;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return files;
        while (dirent* d = readdir(dir)) {
            // Some file systems do not report a type. Such names go on to ReadSignature, where a
            // folder fails to read and so matches no format.
            if (d->d_type != DT_REG && d->d_type != DT_UNKNOWN) continue;
            // Jobs are found by comparing paths as text, so the root must give "/name" and not
            // "//name".
            const std::string path = (folder == "/" ? "" : folder) + "/" + d->d_name;
            uint8_t head[kArchiveSignatureBytes];
            if (ArchiveListerReads(head, ReadSignature(path, head))) files.push_back(path);
        }
        closedir(dir);
        std::sort(files.begin(), files.end());
        return files;
    }

    void Work() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            // The condition is tested under the lock, so a wake-up without work, or one where
            // another worker was faster, just waits on.
            more_.wait(hold, [&] { return !queue_.empty(); });
            std::shared_ptr<Job> job = queue_.front();
            queue_.pop_front();
            // Set before the lock is released: from here Take waits for the result instead of
            // treating the job as untouched.
            job->state = Job::kRunning;
            hold.unlock();
            FileIdentity before, after;
            std::string text;
            const bool known = IdentityOf(job->path, before);
            const OSErr err = known ? RunLister(job->lister, job->path, text) : OSErr(kArchiveDamaged);
            // The file must look the same before and after the run; otherwise the output may
            // describe a mixture of two states.
            const bool valid = known && IdentityOf(job->path, after) && before == after;
            hold.lock();
            job->err = err;
            job->valid = valid;
            job->identity = before;
            // Drop took nothing off the byte count for a running job, so nothing may be added for
            // it here.
            if (!job->dropped) {
                job->text = std::move(text);
                bytesHeld_ += job->text.size();
            }
            job->state = Job::kDone;
            finished_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable more_, finished_;
    std::map<std::string, std::shared_ptr<Job>> jobs_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::map<std::string, Folder> folders_;
    uint64_t uses_ = 0;
    size_t bytesHeld_ = 0;
    std::vector<std::thread> workers_;
};

OSErr ListWithLister(const std::string& path, Tree& tree) {
    // A process start costs far more than a look at the first bytes: a file
    // that only has an archive's name is refused at once.
    uint8_t head[kArchiveSignatureBytes];
    if (!ArchiveListerReads(head, ReadSignature(path, head))) return kArchiveUnsupported;
    gchar* found = g_find_program_in_path("lsar");
    if (!found) return kArchiveUnsupported;
    std::string lister = found;
    g_free(found);
    std::string text;
    ListingAhead& ahead = ListingAhead::Get();
    // Comes before Take so that the workers start on the following archives while this thread
    // waits for this one or lists it.
    ahead.ScheduleAfter(path, lister);
    OSErr listed = noErr;
    if (!ahead.Take(path, text, listed)) listed = RunLister(lister, path, text);
    if (listed != noErr) return listed;

    JsonParser* parser = json_parser_new();
    // Starts as damaged, so text that is no JSON or has no lsarContents array needs no branch of
    // its own.
    OSErr result = kArchiveDamaged;
    if (json_parser_load_from_data(parser, text.data(), gssize(text.size()), nullptr)) {
        JsonNode* root = json_parser_get_root(parser);
        JsonObject* top = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
        JsonNode* contents = top ? json_object_get_member(top, "lsarContents") : nullptr;
        if (contents && JSON_NODE_HOLDS_ARRAY(contents)) {
            JsonArray* entries = json_node_get_array(contents);
            guint count = json_array_get_length(entries);
            result = count > kArchiveMaxEntries ? OSErr(kArchiveDamaged) : OSErr(noErr);
            TreeBuilder builder(tree);
            // Held back until the files are in the tree, because a fork may be listed ahead of the
            // file it belongs to.
            std::vector<ListedEntry> forks;
            for (guint i = 0; i < count && result == noErr; ++i) {
                JsonNode* n = json_array_get_element(entries, i);
                ListedEntry e;
                if (!n || !JSON_NODE_HOLDS_OBJECT(n) || !ListedEntryFromJson(json_node_get_object(n), e)) {
                    result = kArchiveDamaged;
                    break;
                }
                if (e.isResourceFork && !e.isFolder) forks.push_back(std::move(e));
                else result = builder.Add(e);
            }
            // A resource fork adds its stored size to its file; a file that has
            // only a resource fork is listed by it.
            for (size_t i = 0; i < forks.size() && result == noErr; ++i) {
                uint32_t target = builder.FindFile(forks[i].path);
                if (target == 0) {
                    // Add also registers the path, so a further fork of the same path joins this
                    // node.
                    result = builder.Add(forks[i]);
                } else {
                    tree.nodes[target].compressedSize += forks[i].compressedSize;
                    builder.AddSource(target, forks[i], "");
                }
            }
        }
    }
    g_object_unref(parser);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine's objects

struct ArchiveEngine {
    // Borrowed: closing the engine does not release it, so the caller removes the notification
    // before disposing of the callback.
    ArchiveNotificationCallback* progress = nullptr;
};
struct ArchiveFSObject {
    std::string path;
    bool isFolder = false;
};
struct ArchiveRef {
    std::string path;
    // Null until OpenArchive succeeds and again after CloseArchive; AcquireRootArchiveObject
    // answers paramErr then.
    std::shared_ptr<Tree> tree;
};
struct ArchiveObject {
    std::shared_ptr<Tree> tree;
    uint32_t node = 0;
};
struct ArchiveIterator {
    std::shared_ptr<Tree> tree;
    uint32_t folder = 0;
    size_t position = 0;
};

// Brace initialization fills the fields in declaration order, so reordering a struct's fields
// changes its NewReference calls too. What is made here is given back through ReleaseReference, or
// the live count drifts. The count is a plain integer, so handles are made and released on one
// thread.
template <typename T, typename... Args>
static T* NewReference(Args&&... args) {
    ++sLiveReferences;
    return new T{std::forward<Args>(args)...};
}
template <typename T>
static void ReleaseReference(T* p) {
    if (!p) return;
    --sLiveReferences;
    delete p;
}

bool ArchiveListerReads(const uint8_t* head, size_t length) {
    if (StartsWith(head, length, "StuffIt!") || StartsWith(head, length, "StuffIt (c)1997-")) return true;
    // The classic StuffIt family: a magic of its own at 0, "rLau" at 10.
    static const char* const kClassic[] = {"SIT!", "ST46", "ST50", "ST60", "ST65", "STin", "STi2", "STi3", "STi4"};
    // 14 is the ten bytes before the mark plus its four, so neither comparison reads past what was
    // loaded.
    if (length >= 14 && std::memcmp(head + 10, "rLau", 4) == 0)
        for (const char* magic : kClassic)
            if (std::memcmp(head, magic, 4) == 0) return true;
    // A StuffIt archive in MacBinary: a zero byte, a name of 1 to 63
    // characters, the zero bytes at 74 and 82, and a StuffIt type or creator.
    if (length >= 83 && head[0] == 0 && head[1] >= 1 && head[1] <= 63 && head[74] == 0 && head[82] == 0) {
        static const char* const kTypes[] = {"SIT!", "SITD", "SIT5", "SITX"};
        for (const char* type : kTypes)
            if (std::memcmp(head + 65, type, 4) == 0) return true;
        if (std::memcmp(head + 69, "SIT!", 4) == 0) return true;
    }
    return false;
}

uint32_t ArchiveEngineLiveReferences() { return sLiveReferences; }
uint64_t ArchiveEngineNodesMade() { return sNodesMade; }
uint64_t ArchiveEngineListingsTakenAhead() { return sListingsTakenAhead; }

OSErr OpenStuffItEngine(ArchiveEngine*& engine) {
    engine = NewReference<ArchiveEngine>();
    return noErr;
}
void CloseStuffItEngine(ArchiveEngine* engine) { ReleaseReference(engine); }

OSErr NewFSObjectFromFSRef(const FSRef& ref, uint32_t flags, ArchiveFSObject*& object) {
    (void)flags;
    object = nullptr;
    if (!ref.IsValid() || ref.path[0] != '/') return paramErr;
    // The listers open what a path names: links, FIFOs and devices are not
    // archives. A folder is a destination to expand into.
    struct stat st;
    if (lstat(ref.path.c_str(), &st) != 0) return OSErrFromErrno(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return paramErr;
    object = NewReference<ArchiveFSObject>(ref.path, S_ISDIR(st.st_mode));
    return noErr;
}
void DisposeFSObject(ArchiveFSObject* object) { ReleaseReference(object); }

OSErr AcquireArchive(ArchiveEngine* engine, ArchiveFSObject* file, ArchiveRef*& archive) {
    archive = nullptr;
    if (!engine || !file || file->isFolder) return paramErr;
    // Only the path is copied and nothing is read yet, so the file object may be disposed of at
    // once. A missing or damaged archive shows up in OpenArchive.
    archive = NewReference<ArchiveRef>(file->path, nullptr);
    return noErr;
}
void ReleaseArchive(ArchiveRef* archive) { ReleaseReference(archive); }

OSErr OpenArchive(ArchiveEngine* engine, ArchiveRef* archive, uint32_t mode) {
    (void)mode;
    if (!engine || !archive) return paramErr;
    // Built apart from the archive and attached at the end: when opening again fails, the archive
    // keeps the tree it had.
    auto tree = std::make_shared<Tree>();
    OSErr err = HasZipSignature(archive->path) ? ListZip(archive->path, *tree) : ListWithLister(archive->path, *tree);
    if (err != noErr) return err;
    tree->path = archive->path;
    archive->tree = std::move(tree);
    return noErr;
}
OSErr CloseArchive(ArchiveRef* archive) {
    if (!archive) return paramErr;
    archive->tree.reset();
    return noErr;
}

OSErr AcquireRootArchiveObject(ArchiveRef* archive, ArchiveObject*& object) {
    object = nullptr;
    if (!archive || !archive->tree) return paramErr;
    object = NewReference<ArchiveObject>(archive->tree, 0u);
    return noErr;
}
// Makes a second handle on the same node, and each of the two needs its own release.
OSErr AcquireArchiveObject(ArchiveObject* object, ArchiveObject*& another) {
    another = nullptr;
    if (!object) return paramErr;
    another = NewReference<ArchiveObject>(object->tree, object->node);
    return noErr;
}
void ReleaseArchiveObject(ArchiveObject* object) { ReleaseReference(object); }

OSErr NewArchiveIterator(ArchiveObject* folder, ArchiveIterator*& iterator) {
    iterator = nullptr;
    if (!folder || !folder->tree->nodes[folder->node].isFolder) return paramErr;
    iterator = NewReference<ArchiveIterator>(folder->tree, folder->node, size_t(0));
    return noErr;
}
void DisposeArchiveIterator(ArchiveIterator* iterator) { ReleaseReference(iterator); }

// The object answered is a new handle that the caller releases. The end is a position equal to the
// number of children, so an empty folder is at its end from the start.
static OSErr IteratorObject(ArchiveIterator* iterator, ArchiveObject*& object) {
    object = nullptr;
    if (!iterator) return paramErr;
    const Node& folder = iterator->tree->nodes[iterator->folder];
    if (iterator->position >= folder.children.size()) return kArchiveNoMoreObjects;
    object = NewReference<ArchiveObject>(iterator->tree, folder.children[iterator->position]);
    return noErr;
}
OSErr AcquireCurrentArchiveObject(ArchiveIterator* iterator, ArchiveObject*& object) {
    return IteratorObject(iterator, object);
}
OSErr AcquireNextArchiveObject(ArchiveIterator* iterator, ArchiveObject*& object) {
    // Moves first and reads after, so a walk asks once for the current object and then for the
    // next ones; beginning with this call would skip the first child.
    if (iterator) iterator->position++;
    return IteratorObject(iterator, object);
}

OSErr GetArchiveObjectBooleanProperty(ArchiveObject* object, const char* property, uint8_t& value) {
    value = 0;
    if (!object || !property) return paramErr;
    const Node& n = object->tree->nodes[object->node];
    // The test for "locked" includes its has-flag, so a lock state the listing did not give ends
    // in the last branch, like an unknown name.
    if (std::strcmp(property, "folder") == 0) value = n.isFolder;
    else if (std::strcmp(property, "locked") == 0 && n.hasLocked) value = n.locked;
    else return kArchivePropertyAbsent;
    return noErr;
}

OSErr GetArchiveObjectIntegerProperty(ArchiveObject* object, const char* property, int32_t& value) {
    value = 0;
    if (!object || !property) return paramErr;
    const Node& n = object->tree->nodes[object->node];
    uint32_t v;
    if (std::strcmp(property, "creationDate") == 0 && n.hasCreated) v = n.created;
    else if (std::strcmp(property, "modificationDate") == 0 && n.hasModified) v = n.modified;
    else if (std::strcmp(property, "compressedSize") == 0 && !n.isFolder)
        v = uint32_t(std::min<uint64_t>(n.compressedSize, 0xFFFFFFFFu));
    else if (std::strcmp(property, "fileType") == 0 && n.hasFinderInfo) v = GetBE32(n.finderInfo);
    else if (std::strcmp(property, "fileCreator") == 0 && n.hasFinderInfo) v = GetBE32(n.finderInfo + 4);
    else return kArchivePropertyAbsent;
    // Dates, codes and sizes are unsigned 32-bit values carried in a signed one. A compressed size
    // of 5 GB is cut to 0xFFFFFFFF and arrives as -1, so callers convert back to uint32_t.
    value = int32_t(v);
    return noErr;
}

OSErr AcquireArchiveObjectStringProperty(ArchiveObject* object, const char* property, ArchiveStringRef& value) {
    value.text.clear();
    if (!object || !property) return paramErr;
    const Node& n = object->tree->nodes[object->node];
    // The root has no name of its own; asking for it gives "absent" and not an empty string.
    if (std::strcmp(property, "name") != 0 || object->node == 0) return kArchivePropertyAbsent;
    value.text = n.name;
    return noErr;
}

// The pointer lasts only as long as `value` exists and its text is not changed.
const char* GetCStringFromStringRef(const ArchiveStringRef& value) { return value.text.c_str(); }

OSErr GetArchiveObjectFinderInfo(ArchiveObject* object, uint8_t info[16]) {
    std::memset(info, 0, 16);
    if (!object) return paramErr;
    const Node& n = object->tree->nodes[object->node];
    if (!n.hasFinderInfo) return kArchivePropertyAbsent;
    std::memcpy(info, n.finderInfo, 16);
    return noErr;
}


// ---------------------------------------------------------------------------
// Expansion

struct ArchiveObjectList {
    // Owned handles, made by AddToArchiveObjectList and released with the list.
    std::vector<ArchiveObject*> objects;
};
struct ArchiveNotificationCallback {
    ArchiveNotificationProc procedure;
};
struct ArchiveNotificationContext {
    uint64_t done = 0, total = 0;
};

OSErr NewArchiveObjectList(ArchiveEngine* engine, ArchiveObjectList*& list) {
    list = nullptr;
    if (!engine) return paramErr;
    list = NewReference<ArchiveObjectList>();
    return noErr;
}

OSErr AddToArchiveObjectList(ArchiveObjectList* list, ArchiveObject* object) {
    if (!list || !object) return paramErr;
    // The list takes its own handle, so the caller may release the one passed in right away and
    // still has to release it.
    ArchiveObject* own = nullptr;
    OSErr err = AcquireArchiveObject(object, own);
    if (err == noErr) list->objects.push_back(own);
    return err;
}

void DisposeArchiveObjectList(ArchiveObjectList* list) {
    if (!list) return;
    // The list's handles go first; ReleaseReference below deletes the list and knows nothing of
    // them.
    for (ArchiveObject* o : list->objects) ReleaseArchiveObject(o);
    ReleaseReference(list);
}

ArchiveNotificationCallback* NewNotificationCallback(ArchiveNotificationProc procedure) {
    // A null procedure gives a null callback, which InstallNotification then refuses.
    return procedure ? NewReference<ArchiveNotificationCallback>(procedure) : nullptr;
}
void DisposeNotificationCallback(ArchiveNotificationCallback* callback) { ReleaseReference(callback); }

OSErr InstallNotification(ArchiveEngine* engine, uint32_t kind, uint32_t level, ArchiveNotificationCallback* callback,
                          void* reserved) {
    (void)level, (void)reserved;
    if (!engine || !callback || kind != kArchiveProgressNotification) return paramErr;
    // There is one slot: a second callback replaces the first, which stays with its caller to
    // dispose of.
    engine->progress = callback;
    return noErr;
}

OSErr RemoveNotification(ArchiveEngine* engine, uint32_t kind, uint32_t level) {
    (void)level;
    if (!engine || kind != kArchiveProgressNotification) return paramErr;
    engine->progress = nullptr;
    return noErr;
}

OSErr GetDataFromContext(ArchiveNotificationContext* context, uint32_t key, void* buffer, size_t size) {
    // Both values are 64-bit, so a buffer of another size is refused and not filled in part.
    if (!context || !buffer || size != sizeof(uint64_t)) return paramErr;
    uint64_t value;
    if (key == kArchiveProgressDone) value = context->done;
    else if (key == kArchiveProgressTotal) value = context->total;
    else return kArchivePropertyAbsent;
    std::memcpy(buffer, &value, sizeof value);
    return noErr;
}

namespace {

// Owns one descriptor and closes it when the scope ends; -1 stands for none. Copying is barred
// because two holders would close the same number, which by then may belong to another file.
class FdHolder {
public:
    explicit FdHolder(int fd = -1) : fd_(fd) {}
    ~FdHolder() {
        if (fd_ >= 0) close(fd_);
    }
    FdHolder(const FdHolder&) = delete;
    FdHolder& operator=(const FdHolder&) = delete;
    int get() const { return fd_; }
    // The argument is evaluated before the old descriptor is closed, so a walk can open a child
    // relative to the very parent this call replaces.
    void Reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Tells the installed callback how far the work is; false when it asks to stop.
class ExpansionProgress {
public:
    ExpansionProgress(ArchiveEngine* engine, uint64_t total) : engine_(engine) { context_.total = total; }
    void SetTotal(uint64_t total) { context_.total = total; }
    bool Report(uint64_t done) {
        // Cut to the total, so the callback does not see more than the whole when an estimate
        // falls short.
        context_.done = std::min(done, context_.total);
        // Without a callback the answer is "go on". The engine is asked anew at each report, so a
        // notification removed midway is no longer called.
        if (!engine_->progress || !engine_->progress->procedure) return true;
        return engine_->progress->procedure(kArchiveProgressNotification, nullptr, &context_) != 2;
    }

private:
    ArchiveEngine* engine_;
    ArchiveNotificationContext context_;
};

// An entry name that points outside the folder it is expanded into.
bool EscapingPath(const std::string& raw) {
    if (!raw.empty() && (raw[0] == '/' || raw[0] == '\\')) return true;
    // Whole parts are compared: "a..b" passes. "a/../b" is refused even though it would end up
    // inside.
    for (const std::string& part : SplitPath(raw))
        if (part == "..") return true;
    return false;
}

std::string JoinedPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::vector<std::string> NodePath(const Tree& tree, uint32_t node) {
    std::vector<std::string> parts;
    // Climbs from the node to the root and is turned round afterwards. The root itself gives an
    // empty list, which MoveIntoDestination could not use.
    for (; node != 0; node = tree.nodes[node].parent) parts.push_back(tree.nodes[node].name);
    std::reverse(parts.begin(), parts.end());
    return parts;
}

void CollectSources(const Tree& tree, uint32_t node, std::vector<uint32_t>& out) {
    const Node& n = tree.nodes[node];
    // The node's own entries come first, then those of everything below it, so choosing a folder
    // brings its whole subtree.
    out.insert(out.end(), n.sources.begin(), n.sources.end());
    for (uint32_t child : n.children) CollectSources(tree, child, out);
}

uint64_t FreeBytes(int folderFD) {
    struct statvfs v;
    // A file system that gives no answer counts as having room; the write itself then reports a
    // full disk.
    if (fstatvfs(folderFD, &v) != 0) return UINT64_MAX;
    // f_bavail is what an ordinary user may still fill, without the blocks kept for the superuser.
    return uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
}

OSErr DiskWriterError(struct archive* disk) {
    const int e = archive_errno(disk);
    // A used-up quota is told to the user as a full disk. An error for which libarchive has no
    // system number becomes ioErr below.
    if (e == ENOSPC || e == EDQUOT) return dskFulErr;
    return e > 0 ? OSErrFromErrno(e) : OSErr(ioErr);
}

// Writes the chosen Zip entries below the current folder (the private one):
// libarchive's disk writer with every path kept inside, no link followed and
// nothing overwritten; data from libzip, never more than an entry declares.
OSErr WriteZipEntries(const Tree& tree, std::vector<uint32_t> chosen, int folderFD, ExpansionProgress& progress) {
    int zerr = 0;
    zip_t* za = zip_open(tree.path.c_str(), ZIP_RDONLY, &zerr);
    if (!za) return kArchiveDataDamaged;
    // Archive order, so that of two entries with one name the earlier in the archive is the one
    // that stays.
    std::sort(chosen.begin(), chosen.end(),
              [&](uint32_t a, uint32_t b) { return tree.sources[a].index < tree.sources[b].index; });
    struct archive* disk = archive_write_disk_new();
    archive_write_disk_set_options(disk, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                             ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_NO_OVERWRITE |
                                             ARCHIVE_EXTRACT_TIME);
    uint64_t done = 0;
    OSErr err = noErr;
    std::vector<char> chunk(size_t(1) << 16);
    for (uint32_t id : chosen) {
        const SourceEntry& src = tree.sources[id];
        // Links and devices inside a chosen folder are left out quietly; one chosen by itself was
        // refused before this call.
        if (!src.plain) continue;
        // Splitting and joining again tidies the path: "a//./b/" becomes "a/b". For a sidecar,
        // writeAs puts "dir/._name" beside its file and not below __MACOSX.
        const std::string rel = JoinedPath(SplitPath(src.writeAs.empty() ? src.rawPath : src.writeAs));
        if (rel.empty()) continue;
        zip_stat_t st;
        zip_stat_init(&st);
        // Without a declared size there would be no bound for the data loop below, so the entry is
        // treated as damaged.
        if (zip_stat_index(za, zip_uint64_t(src.index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            err = kArchiveDataDamaged;
            break;
        }
        // Asked again for each file, since the earlier ones have used up space.
        if (!src.isFolder && st.size > FreeBytes(folderFD)) {
            err = dskFulErr;
            break;
        }
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, rel.c_str());
        archive_entry_set_filetype(entry, src.isFolder ? AE_IFDIR : AE_IFREG);
        // The archive's own modes are not carried over. These are lowered by the umask, as for a
        // file a program makes anew.
        archive_entry_set_perm(entry, src.isFolder ? 0777 : 0666);
        if (!src.isFolder) archive_entry_set_size(entry, la_int64_t(st.size));
        if (st.valid & ZIP_STAT_MTIME) archive_entry_set_mtime(entry, st.mtime, 0);
        const int header = archive_write_header(disk, entry);
        archive_entry_free(entry);
        if (header != ARCHIVE_OK) {
            // The same name twice in one archive: the first one stays.
            if (archive_errno(disk) == EEXIST) continue;
            // A positive number comes from the system. Without one the writer turned the path down
            // by its own rules, which is reported as an unsafe entry.
            err = archive_errno(disk) > 0 ? DiskWriterError(disk) : OSErr(kArchiveUnsafeEntry);
            break;
        }
        if (!src.isFolder) {
            zip_file_t* f = zip_fopen_index(za, zip_uint64_t(src.index), 0);
            if (!f) err = kArchiveDataDamaged;
            uint64_t written = 0;
            while (f && err == noErr) {
                const zip_int64_t n = zip_fread(f, chunk.data(), chunk.size());
                if (n < 0) err = kArchiveDataDamaged;
                if (n <= 0) break;
                written += uint64_t(n);
                // Tested before the write: an entry declared as 100 bytes that yields a 65536-byte
                // chunk fails without writing any of that chunk.
                if (written > st.size) err = kArchiveDataDamaged;
                else if (archive_write_data(disk, chunk.data(), size_t(n)) != la_ssize_t(n)) err = DiskWriterError(disk);
                else if (!progress.Report(done + written)) err = kArchiveExpansionStopped;
            }
            if (f) zip_fclose(f);
            // Moves on by the declared size even if the stream ended early, which keeps the sum in
            // step with the total the caller added up.
            done += st.size;
        }
        if (err == noErr && archive_write_finish_entry(disk) != ARCHIVE_OK) err = DiskWriterError(disk);
        if (err != noErr) break;
        if (!progress.Report(done)) {
            err = kArchiveExpansionStopped;
            break;
        }
    }
    archive_write_close(disk);  // folder dates are set here, after their contents
    archive_write_free(disk);
    zip_discard(za);
    return err;
}

// Runs unar for the chosen entries into the private folder, counting the
// entries it reports for progress; bounded in output and in time without news.
OSErr RunExpander(const Tree& tree, const std::vector<uint32_t>& chosen, const std::string& folder, int folderFD,
                  ExpansionProgress& progress) {
    gchar* found = g_find_program_in_path("unar");
    if (!found) return kArchiveUnsupported;
    const std::string expander = found;
    g_free(found);
    std::vector<int64_t> indexes;
    uint64_t declared = 0;
    for (uint32_t id : chosen) {
        indexes.push_back(tree.sources[id].index);
        declared += tree.sources[id].size;
    }
    std::sort(indexes.begin(), indexes.end());
    // Different sources may carry one lister number; unar is asked for it once. The declared sizes
    // were added up before this, so the space check errs on the high side.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty()) return noErr;
    if (declared > FreeBytes(folderFD)) return dskFulErr;
    // Progress counts entries here, while for Zip it counts bytes; unar's output has a line per
    // entry and no byte position.
    progress.SetTotal(indexes.size());

    std::vector<std::string> args = {expander, "-o", folder, "-s", "-D", "-nr", "-k", "hidden", "-i", tree.path};
    for (int64_t i : indexes) args.push_back(std::to_string(i));
    std::vector<const char*> argv;
    // The pointers lead into the strings of `args`, which must not change from here until the
    // process has been started.
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_set_stdin_file_path(launcher, "/dev/null");
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
    g_object_unref(launcher);
    if (!process) return kArchiveUnsupported;

    GInputStream* stream = g_subprocess_get_stdout_pipe(process);
    const int fd = G_IS_UNIX_INPUT_STREAM(stream) ? g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(stream)) : -1;
    OSErr err = fd >= 0 ? OSErr(noErr) : OSErr(kArchiveDataDamaged);
    // News is a line from unar or a change of the free space: a large entry
    // being written prints nothing until it is done.
    gint64 lastNews = g_get_monotonic_time();
    uint64_t lastFree = FreeBytes(folderFD);
    size_t outputBytes = 0;
    uint64_t entriesDone = 0;
    // Kept outside the read loop, because a line may be split between two reads.
    bool atLineStart = true, entryLine = false;
    size_t lineColumn = 0;
    char chunk[16384];
    while (err == noErr) {
        if (!progress.Report(entriesDone)) {
            err = kArchiveExpansionStopped;
            break;
        }
        const uint64_t free = FreeBytes(folderFD);
        // Free space belongs to the whole file system, so writing by another program also counts
        // as news and puts off the stall limit.
        if (free != lastFree) lastFree = free, lastNews = g_get_monotonic_time();
        if (g_get_monotonic_time() - lastNews > gint64(kArchiveExpansionStallSeconds) * G_USEC_PER_SEC) {
            err = kArchiveDataDamaged;
            break;
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        // A short wait lets Report run about ten times a second, so a request to stop is noticed
        // while unar prints nothing.
        const int ready = poll(&pfd, 1, 100);
        if (ready < 0 && errno != EINTR) err = kArchiveDataDamaged;
        if (ready <= 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        outputBytes += size_t(n);
        if (outputBytes > kArchiveMaxListingBytes) err = kArchiveDataDamaged;
        // Each entry it writes is a line "  name  (size)... OK.".
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                // Counted at the end of the line, when the entry has been finished.
                if (entryLine) ++entriesDone, lastNews = g_get_monotonic_time();
                atLineStart = true, entryLine = false, lineColumn = 0;
                continue;
            }
            // Two leading spaces mark an entry: "  a.txt" counts, while " a" and "Done" lose
            // atLineStart at their first other character and do not.
            if (atLineStart && lineColumn < 2) {
                if (c != ' ') atLineStart = false;
                else if (++lineColumn == 2) entryLine = true, atLineStart = false;
            }
        }
    }
    // As in RunLister, the process is ended before the wait, since nobody reads its output any
    // more.
    if (err != noErr) g_subprocess_force_exit(process);
    g_subprocess_wait(process, nullptr, nullptr);
    if (err == noErr && !(g_subprocess_get_if_exited(process) && g_subprocess_get_exit_status(process) == 0))
        err = kArchiveDataDamaged;
    g_object_unref(process);
    // Brings the progress to its full total even if fewer lines were recognized. The answer is
    // ignored: the entries are written, and there is nothing left to stop.
    if (err == noErr) progress.Report(uint64_t(indexes.size()));
    return err;
}

// Removes everything below the folder that is not a plain file or folder.
void DropOddNodes(int folderFD, uint32_t depth) {
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // open for the calls below.
    DIR* dir = fdopendir(dup(folderFD));
    if (!dir) return;
    std::vector<std::string> odd, folders;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (fstatat(folderFD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) folders.push_back(name);
        else if (!S_ISREG(st.st_mode)) odd.push_back(name);
    }
    closedir(dir);
    // Names are removed only after the listing is complete, so the folder does not change while it
    // is being read.
    for (const std::string& name : odd) unlinkat(folderFD, name.c_str(), 0);
    if (depth >= kArchiveMaxDepth) return;
    for (const std::string& name : folders) {
        // Opened relative to the parent and without following links, so the descent stays below
        // the folder it began with.
        FdHolder sub(openat(folderFD, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0) DropOddNodes(sub.get(), depth + 1);
    }
}

// Moves one expanded object (and its "._" sidecar) from the private folder
// into the destination, never over an existing item.
OSErr MoveIntoDestination(int privateFD, const std::vector<std::string>& parts, int destinationFD) {
    // For a/b/c.txt this opens a, then b, and moves c.txt; it lands directly in the destination
    // without its enclosing folders.
    FdHolder parent(dup(privateFD));
    for (size_t i = 0; i + 1 < parts.size() && parent.get() >= 0; ++i)
        parent.Reset(openat(parent.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (parent.get() < 0) return kArchiveDataDamaged;
    const std::string& name = parts.back();
    struct stat st;
    // The expander reported success but the object is not there, so the archive's data is held to
    // be at fault.
    if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kArchiveDataDamaged;
    if (S_ISDIR(st.st_mode)) {
        FdHolder folder(openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) return OSErrFromErrno(errno);
        // Done before the rename, so links and devices do not appear in the destination even for a
        // moment.
        DropOddNodes(folder.get(), 1);
    } else if (!S_ISREG(st.st_mode)) {
        return kArchiveUnsafeEntry;
    }
    // Testing for an existing item and moving are one step here, which leaves no gap in which
    // another program could put a file under that name.
    if (renameat2(parent.get(), name.c_str(), destinationFD, name.c_str(), RENAME_NOREPLACE) != 0)
        return errno == EEXIST ? OSErr(dupFNErr) : OSErrFromErrno(errno);
    const std::string sidecar = "._" + name;
    // The sidecar goes along where it can. If its name is taken, the one in the destination stays
    // and the call still succeeds, since the file itself has moved.
    if (fstatat(parent.get(), sidecar.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        renameat2(parent.get(), sidecar.c_str(), destinationFD, sidecar.c_str(), RENAME_NOREPLACE);
    return noErr;
}

}  // namespace

OSErr ExpandArchiveObjects(ArchiveEngine* engine, ArchiveObjectList* list, ArchiveFSObject* destination,
                           uint32_t reserved1, uint32_t reserved2) {
    (void)reserved1, (void)reserved2;
    if (!engine || !list || !destination || !destination->isFolder || list->objects.empty()) return paramErr;
    const std::shared_ptr<Tree> tree = list->objects.front()->tree;
    std::vector<uint32_t> chosen;
    std::vector<std::vector<std::string>> paths;
    for (ArchiveObject* o : list->objects) {
        // One call serves one archive, because entry numbers mean nothing in another tree. The
        // root is refused as it has no name to move. These checks in the loop come before anything
        // is made on disk.
        if (o->tree != tree || o->node == 0) return paramErr;
        std::vector<std::string> parts = NodePath(*tree, o->node);
        for (const std::string& p : parts)
            if (p == "..") return kArchiveUnsafeEntry;
        const Node& n = tree->nodes[o->node];
        // Applies to the chosen object's own entries; links deeper inside a chosen folder do not
        // stop the expansion and are left out later.
        for (uint32_t id : n.sources)
            if (!tree->sources[id].plain) return kArchiveUnsafeEntry;
        const size_t first = chosen.size();
        CollectSources(*tree, o->node, chosen);
        // Looks only at the entries this object added. Raw paths are checked for them all, as a
        // file below a harmless folder may carry a leading slash in its own entry.
        for (size_t i = first; i < chosen.size(); ++i)
            if (EscapingPath(tree->sources[chosen[i]].rawPath)) return kArchiveUnsafeEntry;
        paths.push_back(std::move(parts));
    }
    // A folder chosen together with a file inside it names the same source twice; it may be
    // written, and counted in the total, just once.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    FdHolder destinationFD(open(destination->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (destinationFD.get() < 0) return OSErrFromErrno(errno);
    // The private folder lies in the destination, so that moving the results
    // in is a rename on one file system; mkdtemp makes it 0700.
    std::string privatePath = destination->path + "/.expanding-XXXXXX";
    if (!mkdtemp(privatePath.data())) return OSErrFromErrno(errno);
    OSErr err = noErr;
    {
        // Closed at the end of this block, before the private folder is deleted.
        FdHolder privateFD(open(privatePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (privateFD.get() < 0) err = OSErrFromErrno(errno);
        if (err == noErr) {
            uint64_t total = 0;
            for (uint32_t id : chosen) total += tree->sources[id].size;
            if (tree->zip) {
                ExpansionProgress progress(engine, total);
                // The disk writer refuses absolute paths, so it works relative
                // to the private folder; the program's folder is put back after.
                FdHolder before(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                // The way back is opened first, and without it the folder is not changed. The
                // current folder belongs to the whole process, so other threads must not use
                // relative paths meanwhile.
                if (before.get() < 0 || fchdir(privateFD.get()) != 0) err = ioErr;
                if (err == noErr) err = WriteZipEntries(*tree, chosen, privateFD.get(), progress);
                // Runs after a failed expansion too. An earlier error is kept, since it tells more
                // than this one.
                if (before.get() >= 0 && fchdir(before.get()) != 0 && err == noErr) err = ioErr;
            } else {
                // The total is not known yet; RunExpander sets it once it has counted the entries.
                ExpansionProgress progress(engine, 0);
                err = RunExpander(*tree, chosen, privatePath, privateFD.get(), progress);
            }
        }
        // Stops at the first object that cannot be moved. Objects moved before it stay in the
        // destination.
        for (size_t i = 0; i < paths.size() && err == noErr; ++i)
            err = MoveIntoDestination(privateFD.get(), paths[i], destinationFD.get());
    }
    // Reached after success and failure alike, so partial results go away with the private folder.
    // Trouble in deleting it does not change the answer.
    FSRef privateRef;
    FSNodeAt privateNode;
    if (FSPathMakeRef(privatePath, privateRef) == noErr && FSMakeNodeAt(privateRef, privateNode) == noErr)
        FSDeleteTreeAt(privateNode);
    return err;
}

}  // namespace tb
