// Finder metadata kept beside files on Linux: the FinderInfo and resource fork
// extended attributes (hfsplus, user.*, netatalk, Samba), AppleDouble "._name"
// sidecars, Finder comments, and the 'vers' resource of a resource fork.
// Every byte read from these places is bounds-checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Files.h"

namespace tb {

// What metadata a node carries. `hasFinderInfo` and `hasResourceFork` tell
// which of the fields were found.
struct NodeMetadata {
    bool hasFinderInfo = false;
    FinderInfo finderInfo;
    bool hasResourceFork = false;
    uint64_t rsrcLogicalSize = 0;
    uint64_t rsrcPhysicalSize = 0;
};

// Parses the 32-byte FinderInfo form (files and folders share the first 16 bytes).
bool ParseFinderInfo(const uint8_t* bytes, size_t len, FinderInfo& out);
void FlattenFinderInfo(const FinderInfo& info, uint8_t out[32]);

// Parses an AppleDouble (or AppleSingle) file image: its FinderInfo entry and
// the length of its resource fork entry. False when the image is not one.
bool ParseAppleDouble(const uint8_t* bytes, size_t len, NodeMetadata& out,
                      uint64_t* rsrcOffset = nullptr);

// Reads the node's metadata from its extended attributes. `noXattrs` is set
// when the file system answers that it keeps none, so callers can stop asking.
OSErr ReadNodeMetadata(const std::string& path, NodeMetadata& out, bool& noXattrs);
// Reads a sidecar "._name" file's metadata.
OSErr ReadAppleDoubleFile(const std::string& sidecarPath, NodeMetadata& out);

// The folder iteration's probe of one node `name` inside the open folder
// `dirFD` (whose path is `folderPath`): Finder info from the xattrs (unless
// `xattrsOK` is false; it is cleared when the file system keeps none), then
// the "._name" sidecar when `sidecarName` is given; the resource fork from
// "name/rsrc" on hfsplus, the ResourceFork xattr or the sidecar. Forks held
// outside the data fork get a physical size rounded up to `blockSize`.
struct MetadataProbe {
    int dirFD = -1;
    const std::string* folderPath = nullptr;
    const char* name = nullptr;
    const char* sidecarName = nullptr;
    bool isFile = false;
    bool hfsPlus = false;
    uint32_t blockSize = 4096;
};
void ProbeNodeMetadata(const MetadataProbe& probe, bool& xattrsOK, NodeMetadata& out);
// Whether the file system holding `path` keeps user extended attributes.
// Asked once per volume: listing a node's attributes cannot tell, since a file
// system without them answers that the node has none.
bool FileSystemKeepsXattrs(const std::string& path);

// The bytes of a node's resource fork, from the first place that holds one.
OSErr ReadResourceFork(const FSRef& ref, std::vector<uint8_t>& out);
// Resource (type, id) of a resource fork image: false when absent or damaged.
bool GetResourceFromFork(const uint8_t* fork, size_t len, OSType type, int16_t id,
                         std::vector<uint8_t>& out);

// Writes Finder info to the first writable place (xattr, else a sidecar).
OSErr WriteFinderInfo(const FSRef& ref, const FinderInfo& info);
// The node's Finder info from the places WriteFinderInfo writes (xattr, else
// the "._name" sidecar); `found` false, and `out` all zeros, when it has none.
OSErr ReadFinderInfo(const FSRef& ref, FinderInfo& out, bool& found);

// Finder comments (user.xdg.comment).
OSErr ReadFinderComment(const FSRef& ref, std::string& utf8);
OSErr WriteFinderComment(const FSRef& ref, const std::string& utf8);

}  // namespace tb
