// The record every archive reader fills in: its operations, the cursor storage
// of one folder level, the attributes it reports for an entry, and the one
// guard all readers use against archives that lie about offsets and counts.
// Calls the Toolbox's forks and the catalog's records.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_set>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/ArchiveEngine.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// The result every reader answers for any failure.
constexpr OSErr kArchiveReaderError = 10;
// Entries one archive may hold.
constexpr uint32_t kMaxArchiveEntries = tb::kArchiveMaxEntries;
// Characters of a name the readers of their own formats keep.
constexpr uint8_t kArchiveNameLength = 31;

using ArchiveScannerType = int16_t;
enum : ArchiveScannerType {
    kNoArchiveScanner = 0,
    kStuffItScanner = 1,
    kCompactProScanner = 2,
    kStuffItEngineScanner = 3,
    kStuffItEngineZipScanner = 4,
    kStuffIt5Scanner = 5,
    kArchiveCopier = -1,
};

using ArchiveItemKind = int16_t;
enum : ArchiveItemKind { kArchiveFolder = 0, kArchiveFile = 1, kArchiveNoMoreItems = 2 };

// The iteration state of one folder level; its layout belongs to the reader.
struct ArchiveDirCursor {
    alignas(8) uint8_t storage[256];
};
template <typename T>
T& CursorState(ArchiveDirCursor& cursor) {
    static_assert(sizeof(T) <= sizeof(cursor.storage) && std::is_trivially_copyable_v<T>);
    return *reinterpret_cast<T*>(cursor.storage);
}

// What a reader reports of one entry. The framework presets the name to
// "<no name>", the dates and flags to 0 and the type and creator to '????'.
struct ArchiveItemAttributes {
    Str255 name;
    // The whole name as UTF-8 where `name` lost characters (unicodeLength 0: none).
    uint16_t unicodeLength;
    char unicodeName[kMaxUnicodeNameBytes];
    uint32_t created;      // seconds since 1904, 0 when none
    uint32_t modified;
    uint8_t label;         // bits 7, 6, 5: the record's label bits 0x0200, 0x0100, 0x0080
    uint8_t locked;
    uint8_t invisible;
    uint8_t alias;
    uint32_t size;
    OSType type;
    OSType creator;
};

// An archive's data fork, every read checked against its size first.
struct ArchiveFile {
    tb::FSIORefNum refNum = 0;
    uint64_t size = 0;
};
// Opens the data fork read-only; false (nothing held) when it cannot be.
bool OpenArchiveFile(const tb::FSRef& ref, ArchiveFile& file);
// Reads `count` bytes at `offset`; false when they do not lie inside the file.
bool ReadArchiveBytes(const ArchiveFile& file, uint64_t offset, void* out, size_t count);
// 0, or 10 when the close fails.
OSErr CloseArchiveFile(ArchiveFile& file);

// Bounds of one archive: each entry header is read once, so links that point
// back or at an ancestor cannot loop, and an archive holds a bounded number
// of entries.
struct ArchiveGuard {
    std::unordered_set<uint64_t> visited;
    uint32_t entries = 0;
    // False when the header at this offset was read before.
    bool FirstVisit(uint64_t offset) { return visited.insert(offset).second; }
    // False once the archive holds more entries than any archive may.
    bool CountEntry() { return ++entries <= kMaxArchiveEntries; }
};

struct CatalogWindowInfo;
struct ArchiveScanner;
using ArchiveFileOpenProc = OSErr (*)(ArchiveScanner& scanner, ArchiveDirCursor& cursor, const tb::FSRef& fileRef,
                                      const tb::FSCatalogInfo& catalogInfo, const unsigned char* name);
using ArchiveFileCloseProc = OSErr (*)(ArchiveScanner& scanner);
using ArchiveNextItemProc = OSErr (*)(ArchiveScanner& scanner, ArchiveDirCursor& cursor, ArchiveItemKind& kind);
using ArchiveDirectoryScanProc = OSErr (*)(ArchiveScanner& scanner, ArchiveDirCursor& cursor,
                                           ArchiveDirCursor& childCursor, ArchiveItemAttributes& attributes);
using ArchiveExitDirectoryProc = OSErr (*)(ArchiveScanner& scanner, ArchiveDirCursor& cursor);
using ArchiveFileScanProc = OSErr (*)(ArchiveScanner& scanner, ArchiveDirCursor& cursor,
                                      ArchiveItemAttributes& attributes);

// A reader: its six operations (ExitDirectory only for readers that hold
// references per level), then the state the readers keep.
struct ArchiveScanner {
    ArchiveFileOpenProc FileOpen = nullptr;
    ArchiveFileCloseProc FileClose = nullptr;
    ArchiveNextItemProc NextItem = nullptr;
    ArchiveDirectoryScanProc DirectoryScan = nullptr;
    ArchiveExitDirectoryProc ExitDirectory = nullptr;
    ArchiveFileScanProc FileScan = nullptr;

    // Readers of their own formats: the data fork and the archive's own dates.
    ArchiveFile file;
    uint32_t archiveCreated = 0;
    uint32_t archiveModified = 0;
    uint64_t position = 0;
    // The engine reader: the engine and the archive, each with whether it is held.
    tb::ArchiveEngine* engine = nullptr;
    bool engineHeld = false;
    tb::ArchiveRef* archive = nullptr;
    bool archiveHeld = false;
    bool archiveOpen = false;
    // The copier: the old archive item and the catalog it lives in.
    DataPtr oldItem;
    CatalogWindowInfo* winInfo = nullptr;

    ArchiveGuard guard;
};

OSErr QVASSetupArchiveCopier(ArchiveScanner* scanner, CatalogWindowInfo* winInfo, const DataPtr& oldItem);
OSErr QVASSetupStuffItScanner(ArchiveScanner* scanner);
OSErr QVASSetupCompactProScanner(ArchiveScanner* scanner);
OSErr QVASSetupStuffIt5Scanner(ArchiveScanner* scanner);
OSErr QVASSetupStuffItEngineScanner(ArchiveScanner* scanner);

// Label byte from Finder flags 0x0008, 0x0004, 0x0002 (bits 7, 6, 5).
inline uint8_t ArchiveLabelFromFinderFlags(uint16_t finderFlags) { return uint8_t((finderFlags & 0x000E) << 4); }
// A name of at most `limit` characters from UTF-8 bytes: composed, ':' and '/'
// swapped, '?' where Mac Roman lacks a character; a sequence cut off at the
// end is dropped. Bytes that are not UTF-8 are kept as Mac Roman bytes.
void ArchiveNameFromUTF8(const uint8_t* bytes, size_t count, size_t limit, Str255 name);
// The same into an entry's attributes, keeping the UTF-8 name beside a Mac
// Roman name that lost characters.
void ArchiveNamesFromUTF8(const uint8_t* bytes, size_t count, size_t limit, ArchiveItemAttributes& a);
// A StuffIt 5 entry name (UTF-8, `count` bytes) as a catalog name of at most 31 characters.
void QVASStuffIt5FilterName(const uint8_t* bytes, size_t count, Str255 name);
