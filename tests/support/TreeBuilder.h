// Builds real file trees for tests: folders, files of a given size, raw-byte
// names, symbolic links, FIFOs, Finder info xattrs, AppleDouble sidecars,
// sparse and preallocated files, and set dates. Also byte builders for
// resource forks (with a 'vers' resource) and AppleDouble images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// The 16 bytes of Finder info that matter, in the form the xattr and the
// AppleDouble entry hold (32 bytes on disk, the last 16 zero).
struct FinderInfoSpec {
    uint32_t type = 0;       // four-character codes, e.g. FourCC("TEXT")
    uint32_t creator = 0;
    uint16_t flags = 0;      // 0x8000 alias, 0x4000 invisible, 0x0400 custom icon, 0x000E label
};
constexpr uint32_t FourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
// The 32-byte on-disk form.
Bytes FinderInfoBytes(const FinderInfoSpec& fi);

// A resource fork image built from (type, id, data) resources.
class ResourceForkBuilder {
public:
    ResourceForkBuilder& Add(uint32_t type, int16_t id, const Bytes& data);
    Bytes Build() const;

private:
    struct Res { uint32_t type; int16_t id; Bytes data; };
    std::vector<Res> res_;
};
// The body of a 'vers' resource: NumVersion (major, minor/bugfix nibbles,
// stage, non-release), region 0, then short and long version strings.
Bytes VersResource(uint8_t major, uint8_t minorBugfix, uint8_t stage, uint8_t nonRelease,
                   const std::string& shortVersion);
// A resource fork holding just 'vers' 1 with the given body.
Bytes ResourceForkWithVers(const Bytes& versBody);

// An AppleDouble v2 image: a FinderInfo entry (when `fi` is given) and a
// resource fork entry (when `rsrc` is not empty), in that order.
Bytes AppleDoubleImage(const FinderInfoSpec* fi, const Bytes& rsrc);

// True when the folder's file system keeps user.* extended attributes.
bool XattrsSupported(const std::string& folder);

// Every path argument is relative to the builder's root; missing parent
// folders are made on the way. Names are raw bytes (any byte but '/' and NUL),
// so invalid UTF-8 names are possible. Each call answers the absolute path
// and fails the current test (ADD_FAILURE) when the system call fails.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string root);
    const std::string& root() const { return root_; }
    std::string Path(const std::string& rel) const;

    std::string Folder(const std::string& rel);
    // A file of `size` bytes of `fill`.
    std::string File(const std::string& rel, uint64_t size = 0, char fill = 'x');
    std::string FileWithBytes(const std::string& rel, const Bytes& content);
    std::string Symlink(const std::string& rel, const std::string& target);
    std::string Fifo(const std::string& rel);
    // Logical size `size` with no blocks behind it (one big hole).
    std::string SparseFile(const std::string& rel, uint64_t size);
    // `size` data bytes with `reserved` bytes allocated (reserved > size).
    std::string PreallocatedFile(const std::string& rel, uint64_t size, uint64_t reserved);

    // Makes the folders `names`, each inside the one before, below the folder
    // `rel` (which must exist), however long their paths grow; folders that
    // exist are kept. Answers the deepest one, open (the caller closes it), -1
    // on failure.
    int Nest(const std::string& rel, const std::vector<std::string>& names);

    // Extended attributes (false when the file system refuses them).
    bool SetXattr(const std::string& rel, const std::string& name, const Bytes& value);
    bool SetFinderInfo(const std::string& rel, const FinderInfoSpec& fi);
    bool SetResourceForkXattr(const std::string& rel, const Bytes& fork);

    // Writes the "._name" sidecar beside `rel`; answers the sidecar's path.
    std::string AppleDouble(const std::string& rel, const FinderInfoSpec* fi, const Bytes& rsrc = {});

    // Sets the modification and access times (seconds since 1970, UTC).
    void SetTimes(const std::string& rel, int64_t mtime, int64_t atime);

private:
    void MakeParents(const std::string& rel);
    std::string root_;
};

}  // namespace qvtest
