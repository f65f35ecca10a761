// Document aliases on paths and file-system UUIDs. Calls Files, Volumes and
// the big-endian helpers.
#include "Toolbox/Aliases.h"

#include <string>
#include <sys/stat.h>

#include "Toolbox/Endian.h"
#include "Toolbox/Volumes.h"

namespace tb {

namespace {

// Turns a regular file's path into a self-describing byte record and turns such a record back into
// a file. Writing stores volume UUID, path below the mount point and absolute path in that order,
// and reading takes them in the same order, so both sides and the version number change together.
// Resolving tries the absolute path first and goes through the volumes only when that is no longer
// a regular file. Nothing is kept between calls.
constexpr uint16_t kDocumentAliasVersion = 1;

// A NUL inside the string is refused, because the path calls take C strings and would see only the
// part before it.
bool GetBytes16(BEReader& r, std::string& out) {
    uint16_t n = r.U16();
    const uint8_t* p = r.Take(n);
    if (!r.ok() || !p) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return out.find('\0') == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path below a mount point: relative, and never climbing out of the volume.
bool IsContainedPath(const std::string& rel) {
    if (rel.empty() || rel[0] == '/') return false;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        // Only a whole component counts: "a/../b" is refused, "a/..b" passes. A trailing slash
        // gives one last empty piece and then ends the loop.
        if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

OSErr FSNewAliasMinimal(const FSRef& target, std::vector<uint8_t>& alias) {
    alias.clear();
    if (!target.IsValid() || target.path[0] != '/') return paramErr;
    if (!IsRegularFile(target.path)) return fnfErr;
    std::string uuid, relative;
    FSVolumeRefNum volume = target.volume;
    if (volume == kFSInvalidVolumeRefNum) FSGetVolumeForPath(target.path, volume);
    FSVolumeInfo info;
    if (volume != kFSInvalidVolumeRefNum && FSGetVolumeInfo(volume, info) == noErr && !info.uuid.empty()) {
        std::string mount = info.mountPoint;
        if (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        // The slash is part of the prefix, so a volume at /mnt/a does not claim /mnt/ab/file.
        const std::string prefix = mount == "/" ? "/" : mount + "/";
        if (target.path.compare(0, prefix.size(), prefix) == 0) {
            uuid = info.uuid;
            relative = target.path.substr(prefix.size());
        }
    }
    // The 6 is three two-byte lengths. Keeping the total within 16 bits also keeps each string
    // within its own length field.
    const size_t size = kAliasHeaderSize + 6 + uuid.size() + relative.size() + target.path.size();
    if (size > 0xFFFF) return paramErr;
    BEWriter w(alias);
    w.U32(kDocumentAliasTag);
    w.U16(uint16_t(size));
    w.U16(kDocumentAliasVersion);
    const std::string* const fields[] = {&uuid, &relative, &target.path};
    for (const std::string* s : fields) {
        w.U16(uint16_t(s->size()));
        w.Bytes(s->data(), s->size());
    }
    return noErr;
}

uint16_t GetAliasSize(const uint8_t* alias, size_t len) {
    return alias && len >= kAliasHeaderSize ? GetBE16(alias + 4) : 0;
}

OSErr FSResolveAlias(const uint8_t* alias, size_t len, FSRef& out) {
    out = FSRef();
    const uint16_t size = GetAliasSize(alias, len);
    if (size < kAliasHeaderSize || size > len) return paramErr;
    // The record's own size bounds the reader, so bytes after the record are ignored.
    BEReader r(alias, size);
    if (r.U32() != kDocumentAliasTag) return paramErr;
    r.U16();
    if (r.U16() != kDocumentAliasVersion) return paramErr;
    std::string uuid, relative, absolute;
    if (!GetBytes16(r, uuid) || !GetBytes16(r, relative) || !GetBytes16(r, absolute)) return paramErr;

    if (!absolute.empty() && absolute[0] == '/' && IsRegularFile(absolute)) return FSPathMakeRef(absolute, out);
    if (uuid.empty() || !IsContainedPath(relative)) return fnfErr;
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    for (int n = 1; FSGetVolumeInfoByIndex(n, volume, info) == noErr; ++n) {
        if (info.uuid != uuid) continue;
        std::string mount = info.mountPoint;
        if (mount.empty() || mount.back() != '/') mount += '/';
        const std::string path = mount + relative;
        // A volume with the right UUID but without the file does not end the search; another may
        // report the same UUID.
        if (IsRegularFile(path)) return FSPathMakeRef(path, out);
    }
    return fnfErr;
}

}  // namespace tb
