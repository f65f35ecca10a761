// Files and folders: references, catalog information, flat folder iteration,
// forks, creation, deletion and renaming. Built on openat/getdents64/statx and
// pread/pwrite; errno is mapped to the platform's result codes.
// The walk never follows symbolic links, never crosses into another mount and
// never opens FIFOs or devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Toolbox/Clock.h"
#include "Toolbox/MacTypes.h"

namespace tb {

using FSVolumeRefNum = int16_t;
enum : FSVolumeRefNum { kFSInvalidVolumeRefNum = 0 };

// A reference to an existing file or folder: its absolute path (file-system
// bytes) and the volume it lies on.
struct FSRef {
    std::string path;
    FSVolumeRefNum volume = kFSInvalidVolumeRefNum;
    bool IsValid() const { return !path.empty(); }
};
bool FSCompareFSRefs(const FSRef& a, const FSRef& b);  // true when the same node
// The reference of `name` inside the folder `parent` (no check that it exists).
FSRef FSRefChild(const FSRef& parent, const std::string& name);
// The file name (last path component), in file-system bytes.
std::string FSRefName(const FSRef& ref);
OSErr FSPathMakeRef(const std::string& path, FSRef& out);

// Finder information of a file or folder (16 bytes, big-endian on disk).
struct FinderInfo {
    OSType fdType = 0;
    OSType fdCreator = 0;
    uint16_t fdFlags = 0;
    Point fdLocation;
    uint16_t fdFldr = 0;
};
// Finder flag bits.
enum : uint16_t {
    kIsAlias = 0x8000,
    kIsInvisible = 0x4000,
    kHasCustomIcon = 0x0400,
    kColorMask = 0x000E,
};

// Node flags.
enum : uint16_t {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

struct FSCatalogInfo {
    uint16_t nodeFlags = 0;
    FSVolumeRefNum volume = kFSInvalidVolumeRefNum;
    uint64_t parentDirID = 0;     // inode of the parent folder (2 = the volume's root folder)
    uint64_t nodeID = 0;          // inode
    UTCDateTime createDate;       // birth time when the file system gives one
    UTCDateTime contentModDate;
    FinderInfo finderInfo;
    uint32_t valence = 0;         // folders: entries inside (sidecars excluded); see below
    uint64_t dataLogicalSize = 0;
    uint64_t dataPhysicalSize = 0;
    uint64_t rsrcLogicalSize = 0;
    uint64_t rsrcPhysicalSize = 0;
};

// Counting a folder's entries means listing it, so the iteration counts them
// only where the walk reads the count: folders directly in the volume's root
// folder and folders with the custom-icon Finder flag. Other folders listed
// by the iteration carry kFSValenceNotCounted (FSGetValence counts any folder
// on demand; FSGetCatalogInfo always counts). A folder that is the mount point
// of another file system is listed with valence 0 and cannot be entered.
enum : uint32_t { kFSValenceNotCounted = 0xFFFFFFFF };
OSErr FSGetValence(const FSRef& folder, uint32_t& valence);

// One entry of a folder listing.
struct FSCatalogEntry {
    FSRef ref;
    FSCatalogInfo info;
    Str255 name;                  // Mac Roman, as Text's FileNameToPStr gives it
    std::string unicodeName;      // the whole name where `name` lost characters (FileNameToCatalogNames), else empty
};

// Flat iteration over a folder. The names are read at open, AppleDouble
// "._name" sidecars are taken as metadata of their files (never listed), and
// the rest are listed in order of their names (case-insensitive comparison of
// the Mac Roman names, ties by the raw bytes), so listings repeat run to run.
// Each entry is examined when it is fetched; one removed since the folder was
// read is skipped. Symbolic links are listed as files of their own size (never
// followed); FIFOs, sockets and devices as empty files (never opened); a folder
// on another device than its volume's root folder lists as empty.
// The iterator keeps its folder open until it is closed.
struct FSIterator;
OSErr FSOpenIterator(const FSRef& folder, FSIterator*& iterator);
// The same for the first folder of a walk that goes on through
// FSOpenSubIterator: the folders the walk will open next are read ahead, in
// its order, on a few worker threads of this layer, and handed to the calling
// thread as it opens them. The walk sees exactly what it would see reading
// every folder itself. The workers are one fewer than the processors the
// process may run on, at least 1 and at most 8; QUORVANE_WALK_THREADS sets
// their number (0: none, every folder is read by the walk's own thread).
OSErr FSOpenWalkIterator(const FSRef& folder, FSIterator*& iterator);
// Turns reading ahead off or back on for the walks opened afterwards (tests
// and benchmarks compare the two).
void FSSetWalkReadAhead(bool on);
// Opens the folder that `parent` fetched last, through the parent's open
// folder, so that no path has to be spelled out: folders list however deep
// they lie. paramErr when the parent has fetched nothing yet.
OSErr FSOpenSubIterator(FSIterator* parent, FSIterator*& iterator);
// The next entry; errFSNoMoreItems after the last. An entry whose information
// cannot be read yields that error (the walk decides whether it is quiet).
OSErr FSGetCatalogInfoBulk(FSIterator* iterator, FSCatalogEntry& entry);
void FSCloseIterator(FSIterator* iterator);

// Catalog information of one node.
OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo& info);

// Forks. A fork reference number (1, 2, ...) names an open data fork of this
// process; only regular files open as forks (links, FIFOs and devices answer
// paramErr, folders afpAccessDenied). Reads that reach the end answer eofErr
// with `actual` set to what was read.
using FSIORefNum = int16_t;
enum ForkPermission : uint8_t { fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
OSErr FSOpenFork(const FSRef& ref, ForkPermission perm, FSIORefNum& refNum);
OSErr FSReadFork(FSIORefNum refNum, uint64_t position, void* buffer, size_t count, size_t* actual = nullptr);
OSErr FSWriteFork(FSIORefNum refNum, uint64_t position, const void* buffer, size_t count);
OSErr FSGetForkSize(FSIORefNum refNum, uint64_t& size);
OSErr FSSetForkSize(FSIORefNum refNum, uint64_t size);
// Reserves `size` bytes for the file without moving its end (all or nothing:
// dskFulErr when they are not there, and nothing is taken then).
OSErr FSAllocateFork(FSIORefNum refNum, uint64_t size);
OSErr FSFlushFork(FSIORefNum refNum);
OSErr FSCloseFork(FSIORefNum refNum);
// Takes an exclusive lock on a fork open for writing (an open-file-description
// write lock over the whole file, held until the fork closes), so that no
// other program or window writes the same document; opWrErr when another
// holds it. A file system without such locks leaves the fork unlocked.
OSErr FSLockForkExclusive(FSIORefNum refNum);
// For the Toolbox's own use: takes an open descriptor of a regular file as a
// fork (the fork owns it from then on; on an error it is closed).
OSErr FSAdoptFork(int fd, FSIORefNum& refNum);

// Creation, deletion, renaming. Names are one component ("", ".", "..", and
// names with '/' answer paramErr); files are made 0644 and never replace an
// existing node (dupFNErr). Deleting a folder that is not empty answers fBsyErr.
OSErr FSCreateFile(const FSRef& parent, const std::string& name, FSRef& out);
OSErr FSCreateDirectory(const FSRef& parent, const std::string& name, FSRef& out);
OSErr FSDeleteObject(const FSRef& ref);
// Renames `from` over `to` in one step (the old `to`, if any, is replaced).
OSErr FSReplaceObject(const FSRef& from, const FSRef& to);
// Gives an item a new name in its folder, never over an existing node
// (dupFNErr), whether or not the caller knows of that node. `newName` is
// the file-system name: "", ".", "..", a name holding '/' or a NUL, and one
// of more than 255 bytes answer bdNamErr. `out` names the renamed item.
OSErr FSRenameNoReplace(const FSRef& ref, const std::string& newName, FSRef& out);
// Test seam: renames go the way of a file system that refuses the no-replace
// flag (as some network and older file systems do).
void FSRenameTestRefuseNoReplace(bool refuse);

// The modification date of an item itself (a link's own, never its
// target's); the access date stays.
OSErr FSSetModificationDate(const FSRef& ref, int64_t unixSeconds);
// Locking takes every write bit away; unlocking gives back those the umask
// allows. A link answers its error: it has no mode of its own.
OSErr FSSetLocked(const FSRef& ref, bool locked);

// Deletion through open folders. A node is named by its open parent folder
// and its name, so nothing is looked up by path once a deletion has begun: a
// folder swapped for a symbolic link is never followed, a link is removed
// itself and never its target, and a folder that is the mount point of
// another file system is never entered.
struct FSFolderAt;  // an open folder, kept open while any node inside it is held
struct FSNodeAt {
    std::shared_ptr<FSFolderAt> parent;
    std::string name;
};
struct FSNodeAtInfo {
    bool isDirectory = false;
    bool isLink = false;
    // Unlinking ignores a file's own mode, so "locked" is judged here: an
    // immutable or append-only node, or one with no write bit at all.
    bool locked = false;
    bool immutable = false;  // locked in a way a change of mode cannot undo
};
// The node of an existing item: its parent folder opened; fnfErr when gone.
OSErr FSMakeNodeAt(const FSRef& ref, FSNodeAt& node);
OSErr FSGetNodeAtInfo(const FSNodeAt& node, FSNodeAtInfo& info);
// Opens a folder node (never through a link) and lists what it holds, in no
// particular order. fBsyErr for a mount point; dirNFErr when the node is no
// longer a folder.
OSErr FSOpenFolderAt(const FSNodeAt& folder, std::vector<FSNodeAt>& children, std::string* message = nullptr);
// Removes a file, link or empty folder. A locked node is left alone and
// answers fLckdErr; a folder that is not empty or a mount point answers
// fBsyErr. `message`, when given, receives the system's own words for a
// failure; `known`, when given, is the node's information just read.
OSErr FSDeleteObjectAt(const FSNodeAt& node, std::string* message = nullptr, const FSNodeAtInfo* known = nullptr);
// Gives the owner write permission (never through a link); an immutable node
// keeps its lock and answers fLckdErr.
OSErr FSClearLockedAt(const FSNodeAt& node, std::string* message = nullptr);
// Deletes a node with everything below it, stopping at nothing it can skip:
// locked nodes are unlocked first, mount points are left in place. The first
// failure is answered (and described in `message`); the rest goes on.
OSErr FSDeleteTreeAt(const FSNodeAt& node, std::string* message = nullptr);

// Maps an errno value to the platform result code.
OSErr OSErrFromErrno(int err);

}  // namespace tb
