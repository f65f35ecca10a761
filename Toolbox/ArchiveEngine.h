// The archive engine: an archive's tree of objects, iterators over a folder's
// direct contents and each object's properties. Zip is listed by libzip
// (nothing inflated), any other format by `lsar -j` of Debian's unar when it
// is installed; a format nothing lists answers kArchiveUnsupported. The
// lister's next archives of a folder are listed ahead on worker threads.
#pragma once

#include <cstdint>
#include <string>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// Results the engine's callers rely on; any other non-zero result is a failure.
enum : OSErr {
    kArchiveNoMoreObjects = 17509,    // the iterator has no further object
    kArchivePropertyAbsent = 17513,   // the object has no such property
    kArchiveUnsupported = 17500,      // nothing here lists the archive's format
    kArchiveDamaged = 17501,          // the listing is damaged, too large or took too long
    kArchiveExpansionStopped = 17501, // an expansion's notification answered 2
    kArchiveDataDamaged = 17502,      // an entry's data could not be expanded
    kArchiveUnsafeEntry = 17503,      // an entry would leave the destination, or is a link or device
};

// Limits of one listing: entries, lsar's output bytes and its run time. A
// listing is refused as soon as its tree would pass kArchiveMaxEntries objects
// besides the root or a path passes kArchiveMaxDepth components (the deepest
// folder a catalog holds), so that no archive takes more memory than what
// could be accepted.
constexpr uint32_t kArchiveMaxEntries = 1000000;
constexpr uint32_t kArchiveMaxDepth = 2048;
constexpr size_t kArchiveMaxListingBytes = size_t(64) << 20;
constexpr uint32_t kArchiveListingSeconds = 10;

// Bytes of a file's start that ArchiveListerReads looks at.
constexpr size_t kArchiveSignatureBytes = 84;
// Whether a file starting with these bytes is of a format the lister is
// used for (StuffIt X, the StuffIt family, StuffIt archives in MacBinary).
// Any other file that is no Zip is refused without starting a process.
bool ArchiveListerReads(const uint8_t* head, size_t length);

struct ArchiveEngine;
struct ArchiveFSObject;
struct ArchiveRef;
struct ArchiveObject;
struct ArchiveIterator;
// A string property's value (UTF-8).
struct ArchiveStringRef {
    std::string text;
};

// Starts the engine (always available: its listers are found at open).
OSErr OpenStuffItEngine(ArchiveEngine*& engine);
void CloseStuffItEngine(ArchiveEngine* engine);
// A file object for an archive file; `flags` is passed unchanged.
OSErr NewFSObjectFromFSRef(const FSRef& ref, uint32_t flags, ArchiveFSObject*& object);
void DisposeFSObject(ArchiveFSObject* object);
// An archive for a file object; the file object may be disposed of afterwards.
OSErr AcquireArchive(ArchiveEngine* engine, ArchiveFSObject* file, ArchiveRef*& archive);
void ReleaseArchive(ArchiveRef* archive);
// Lists the archive and builds its tree; `mode` is passed unchanged.
OSErr OpenArchive(ArchiveEngine* engine, ArchiveRef* archive, uint32_t mode);
OSErr CloseArchive(ArchiveRef* archive);

OSErr AcquireRootArchiveObject(ArchiveRef* archive, ArchiveObject*& object);
OSErr AcquireArchiveObject(ArchiveObject* object, ArchiveObject*& another);
void ReleaseArchiveObject(ArchiveObject* object);
OSErr NewArchiveIterator(ArchiveObject* folder, ArchiveIterator*& iterator);
void DisposeArchiveIterator(ArchiveIterator* iterator);
// The iterator's current object (its first until stepped), or kArchiveNoMoreObjects.
OSErr AcquireCurrentArchiveObject(ArchiveIterator* iterator, ArchiveObject*& object);
// Steps the iterator and answers the object it reaches, or kArchiveNoMoreObjects.
OSErr AcquireNextArchiveObject(ArchiveIterator* iterator, ArchiveObject*& object);

// Properties: "folder", "locked" (booleans); "creationDate", "modificationDate"
// (local seconds since 1904), "compressedSize", "fileType", "fileCreator"
// (integers); "name" (string). kArchivePropertyAbsent when the object has none.
OSErr GetArchiveObjectBooleanProperty(ArchiveObject* object, const char* property, uint8_t& value);
OSErr GetArchiveObjectIntegerProperty(ArchiveObject* object, const char* property, int32_t& value);
OSErr AcquireArchiveObjectStringProperty(ArchiveObject* object, const char* property, ArchiveStringRef& value);
const char* GetCStringFromStringRef(const ArchiveStringRef& value);
// The object's 16 bytes of Finder information, big-endian as stored.
OSErr GetArchiveObjectFinderInfo(ArchiveObject* object, uint8_t info[16]);

// Expansion. A list holds its own references to the objects added to it.
struct ArchiveObjectList;
OSErr NewArchiveObjectList(ArchiveEngine* engine, ArchiveObjectList*& list);
OSErr AddToArchiveObjectList(ArchiveObjectList* list, ArchiveObject* object);
void DisposeArchiveObjectList(ArchiveObjectList* list);

// Progress of an expansion: the engine calls an installed callback with kind
// kArchiveProgressNotification now and then; GetDataFromContext reads the
// total (kArchiveProgressTotal) and the amount done (kArchiveProgressDone),
// each a uint64_t, from the context it passes. The callback answers 2 to
// stop the work (the expansion then answers kArchiveExpansionStopped).
enum : uint32_t {
    kArchiveProgressNotification = 100,
    kArchiveProgressDone = 7,
    kArchiveProgressTotal = 8,
};
struct ArchiveNotificationContext;
using ArchiveNotificationProc = int (*)(uint32_t kind, void* reserved, ArchiveNotificationContext* context);
struct ArchiveNotificationCallback;
ArchiveNotificationCallback* NewNotificationCallback(ArchiveNotificationProc procedure);
void DisposeNotificationCallback(ArchiveNotificationCallback* callback);
OSErr InstallNotification(ArchiveEngine* engine, uint32_t kind, uint32_t level, ArchiveNotificationCallback* callback,
                          void* reserved);
OSErr RemoveNotification(ArchiveEngine* engine, uint32_t kind, uint32_t level);
OSErr GetDataFromContext(ArchiveNotificationContext* context, uint32_t key, void* buffer, size_t size);

// Expands the listed objects (each with everything below it) into the
// folder `destination`. Zip is written by libarchive's disk writer from
// libzip's data, with no entry allowed outside its folder, no link followed,
// nothing overwritten, modes under the umask and the entries' dates; a file
// passing its declared size or the free space stops the work. The other
// formats go to `unar` (kArchiveUnsupported when it is not installed), with
// resource forks as "._name" sidecars. Either way the work happens in a
// private folder on the destination's file system; links, devices and pipes
// are dropped there, and each object (with its sidecar) is then renamed into
// the destination, never over an existing item (dupFNErr). An entry named
// with "..", an absolute path, or an object that is a link answers
// kArchiveUnsafeEntry before anything is written. Objects renamed in before
// a failure stay.
OSErr ExpandArchiveObjects(ArchiveEngine* engine, ArchiveObjectList* list, ArchiveFSObject* destination,
                           uint32_t reserved1, uint32_t reserved2);
// The most time `unar` may go without reporting an entry or writing anything
// before it is stopped.
constexpr uint32_t kArchiveExpansionStallSeconds = 120;

// Engines, archives, objects and iterators alive now (tests check that a
// reader gave back everything it took).
uint32_t ArchiveEngineLiveReferences();
// Tree objects made by every listing so far, the refused ones included
// (tests check that a refusal came before the tree grew past the limit).
uint64_t ArchiveEngineNodesMade();
// Lister outputs made ahead, on the engine's workers, and taken by an open
// (tests check that a folder of such archives costs its walk no process each).
uint64_t ArchiveEngineListingsTakenAhead();

}  // namespace tb
