// The in-memory catalog: volume records of item records, item access by
// value, names, extension data and the catalog's list of volumes.
// Calls the Toolbox's memory blocks and forks, the alerts and the sorting comparators.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

using tb::OSErr;
using tb::OSType;
using tb::Str255;
using tb::Str27;
using tb::Str31;

struct CatalogWindowInfo;
struct VolumeRecord;
using VolumeHandle = VolumeRecord*;

// Containers keep archiveType and sortKey in the four bytes of fileType, with
// archiveType as the high half; the record is laid out for a little-endian host.
static_assert(std::endian::native == std::endian::little, "item records assume a little-endian host");

// Offsets of the item area: records lie 84 bytes apart so a volume can be
// copied, spilled and read back byte for byte without touching its links.
constexpr uint32_t kRootOffset = 136;
constexpr uint32_t kFirstItemOffset = 220;
constexpr uint32_t kRecordSize = 84;
constexpr uint32_t kNoExtData = 0xFFFFFFFF;
constexpr uint32_t kNoScratchPos = 0xFFFFFFFF;
constexpr uint16_t kVolumeRootType = 0xFFFF;
constexpr int16_t kNeverSorted = int16_t(0xFFFF);
constexpr uint32_t kOnLabelListFlag = 0x80000000;
constexpr int64_t minFreeRAM = 51200;

// FileDirInfoFlags
enum : uint16_t {
    kFDContainer = 0x8000,
    kFDExpanded = 0x4000,
    kFDListed = 0x2000,
    kFDAlias = 0x1000,
    kFDLocked = 0x0800,
    kFDSelected = 0x0400,
    kFDLabelMask = 0x0380,
    kFDInvisible = 0x0040,
    kFDFlagged = 0x0020,
    kFDCustom = 0x0010,
    kFDHidden = 0x0008,
    kFDDeleted = 0x0004,
    kFDRemovedFromReport = 0x0002,
};

// VolumeStateFlags
enum : uint16_t {
    kVolItemsSpilled = 0x8000,
    kVolBusy = 0x4000,
    kVolJustAdded = 0x2000,
    kVolRestored = 0x1000,
    kVolExtSpilled = 0x0800,
};

#pragma pack(push, 2)
// One item: volume root, folder, archive, file or archived item.
struct FileDirInfo {
    uint16_t flags;
    union {
        uint32_t fileType;
        struct {
            int16_t sortKey;
            uint16_t archiveType;
        };
    };
    union {
        uint32_t fileCreator;
        uint32_t firstChild;
    };
    uint64_t size;
    union {
        uint32_t parent;
        uint32_t diskType;
    };
    uint32_t created;
    uint32_t modified;
    uint16_t depth;
    uint32_t childCount;
    uint32_t descendantCount;
    Str31 name;
    uint32_t prevSibling;
    uint32_t nextSibling;
    uint32_t extOffset;
};
#pragma pack(pop)
static_assert(sizeof(FileDirInfo) == 84, "an item record is 84 bytes");
static_assert(offsetof(FileDirInfo, name) == 40 && offsetof(FileDirInfo, extOffset) == 80);

// The reference to one item: its volume record and the record's offset.
struct DataPtr {
    VolumeHandle volume = nullptr;
    uint32_t offset = 0;
};
bool DataEqual(const DataPtr& a, const DataPtr& b);

// What the disk and catalog counts go by, the same for the scan, a document
// read and the integrity check: files and archives count as files, archives
// also as archives; folders, inside an archive or not, and roots as neither.
bool IsArchiveRecord(const FileDirInfo& r);
inline bool CountsAsFile(const FileDirInfo& r) { return !(r.flags & kFDContainer) || IsArchiveRecord(r); }

// The head of a volume record. The first ten fields are stored in catalog
// documents; the rest is run-time state.
struct VolumeHeader {
    uint32_t serial = 0;
    uint32_t scanDate = 0;
    uint32_t labelDate = 0;
    uint64_t freeBytes = 0;
    uint32_t storedSize = 0;
    uint32_t extStoredSize = 0;
    Str31 labelTemplateName = {};
    uint16_t labelCopies = 1;
    Str27 userVolumeName = {};
    uint32_t volumeFlags = 0;

    VolumeHandle nextVolume = nullptr;
    VolumeHandle prevVolume = nullptr;
    tb::Handle extData = nullptr;      // the ext area in memory
    uint32_t freeSlotList = 0;
    uint16_t volumeState = 0;
    int32_t scratchPos = int32_t(kNoScratchPos);
    uint32_t areaLength = 0;
    int32_t extScratchPos = int32_t(kNoScratchPos);
    uint32_t extLength = 0;
    uint32_t fileCount = 0;
    uint32_t archiveCount = 0;
    uint16_t busyCount = 0;            // nested holders of kVolBusy
};

// Copies the ten stored fields of a volume header; the run-time state of
// `to` is left as it is.
void CopyStoredVolumeHeader(VolumeHeader& to, const VolumeHeader& from);

// A volume record: a heap object that never moves. `items` holds the records
// from offset 136 on (the root first); when the item area is spilled it holds
// the root alone.
struct VolumeRecord : VolumeHeader {
    tb::Handle items = nullptr;
};

// The byte length of a volume record of n records, the root included.
constexpr uint32_t VolumeLengthForRecords(uint32_t n) { return kRootOffset + kRecordSize * n; }
// The number of item slots a volume record holds (the root included).
uint32_t VolumeRecordCount(VolumeHandle volume);

// Extension data: one block per item in the volume's ext area (host order).
#pragma pack(push, 2)
struct ExtDataBlock {
    uint16_t blockLength;  // the whole block, these 4 bytes included
    uint16_t entryCount;
};
struct ExtDataEntry {
    uint16_t dataLength;   // data bytes that follow
    uint16_t extID;
};
#pragma pack(pop)
static_assert(sizeof(ExtDataBlock) == 4 && sizeof(ExtDataEntry) == 4);

// The kinds of extension data and their default ids.
enum : OSType {
    kExtVersion = tb::FourCC("vern"),
    kExtComment = tb::FourCC("fcmt"),
    kExtItemNote = tb::FourCC("inot"),
    kExtVolumeAlias = tb::FourCC("vlas"),
    kExtLongName = tb::FourCC("name"),
    kExtUserVolumeName = tb::FourCC("uvol"),
    kExtVolumePath = tb::FourCC("vl9p"),
    // The whole name as UTF-8, for names the Mac Roman forms cannot hold.
    kExtUnicodeName = tb::FourCC("utf8"),
};
enum : int16_t {
    kDefaultVersionExtID = 0,
    kDefaultCommentExtID = 1,
    kDefaultNoteExtID = 2,
    kDefaultAliasExtID = 3,
    kDefaultNameExtID = 4,
    kDefaultUserVolumeExtID = 5,
    kDefaultPathExtID = 6,
    kDefaultUnicodeNameExtID = 7,
};
constexpr int kExtDataKindCount = 8;
constexpr uint32_t kExtDataIDEntrySize = 40;

// Builds the 'extd' table of a new catalog (326 bytes, big-endian):
// count 8, entry size 40, entries 'fcmt' 1, 'vern' 0, 'inot' 2, 'vlas' 3,
// 'name' 4, 'uvol' 5, 'vl9p' 6, 'utf8' 7 with their localized display names.
tb::Handle NewExtDataIDTable();

// Item access by value.
void GetFileData(const DataPtr& ptr, FileDirInfo& record, tb::FSIORefNum scratchRef);
void PutFileData(const DataPtr& ptr, const FileDirInfo& record, tb::FSIORefNum scratchRef);
void UpdateCustomBits(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record);

// Names.
OSErr GetItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name);
OSErr GetItemShortName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name);
OSErr GetUserVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, unsigned char* name);
OSErr GetRealVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, Str255 name);

// Names as UTF-8. A name whose Mac Roman form lost characters is kept whole a
// second time, as UTF-8 in the catalog's form (Toolbox/Text.h), in the item's
// 'utf8' entry; its record and long name keep the Mac Roman form. Whatever
// shows, copies, exports, searches or finds a real file by an item's name
// goes through these; sorting and type-to-select stay on the Mac Roman form.
constexpr size_t kMaxUnicodeNameBytes = 1020;  // 255 characters of up to 4 bytes

// The item's stored UTF-8 name; false when it has none (or a blanked or
// damaged one), and `utf8` is then left as it was.
bool GetUnicodeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record, std::string& utf8);
// The name to show for the item, as UTF-8: its stored UTF-8 name where it has
// one, else the Mac Roman name that GetItemName gives. A volume root shows its
// user volume name when it has one, else its real name (UTF-8 where kept).
std::string GetItemNameUTF8(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record);
// The item's name as the file system spells it, for building a real path: the
// UTF-8 name where kept, else the Mac Roman name, with ':' and '/' swapped back.
// A volume root gives its real volume name as the volume names itself.
std::string GetItemFileName(CatalogWindowInfo* cInfo, const DataPtr& ptr, const FileDirInfo& record);
// Stores `utf8` as the item's UTF-8 name; an empty `utf8` blanks the entry
// the item has (two zero bytes), as a rename to a name Mac Roman holds must.
// Changes `record`'s extOffset; the caller writes `record` back. Nothing is
// stored when the catalog has no id for the kind or the name is too long.
void SetUnicodeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const std::string& utf8);

// Volume records.
OSErr AllocateMem(CatalogWindowInfo* cInfo, uint32_t length, VolumeHandle& volume);
OSErr AllocateMoreMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume);
OSErr DeallocateUnusedMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume);
void DeallocateEntry(tb::Handle block);
// Releases one volume record with its ext area.
void DisposeVolume(VolumeHandle volume);
// The lowest serial at or above the catalog's startingSerial that no listed
// volume uses.
uint32_t GetNextSerialNumber(CatalogWindowInfo* cInfo);
uint8_t InsertDiskIntoList(CatalogWindowInfo* cInfo, VolumeHandle volume, bool checkSerials);
uint8_t HandleIdenticalSerials(CatalogWindowInfo* cInfo, VolumeHandle listedVolume, VolumeHandle newVolume,
                               uint8_t& continueFlag);
void DeallocateMem(CatalogWindowInfo* cInfo);

// Extension data.
uint8_t GetExtData(const DataPtr& ptr, const FileDirInfo& record, void* data, int16_t id, int16_t& length,
                   tb::FSIORefNum extScratchRef);
void PutExtData(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const void* data, int16_t id,
                uint16_t length);
// The item's whole block (header and entries, host order); empty when it has
// none. False when the block is damaged (it is then left empty).
bool GetExtDataBlock(const DataPtr& ptr, const FileDirInfo& record, tb::FSIORefNum extScratchRef,
                     std::vector<uint8_t>& block);

OSErr AllocateExtMem(CatalogWindowInfo* cInfo, uint32_t length, VolumeHandle volume);
OSErr AllocateMoreExtMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume);
OSErr SetItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* shortName,
                  const unsigned char* fullName);
OSErr SetUserVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* name);
OSErr SetRealVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* name);

// ---------------------------------------------------------------------------
// The memory reserve and the scratch files.

// The main reserve (normally 1,024,000 bytes; its size is the measure of
// memory health) and the emergency reserve of 10,000 bytes. Both are none
// until AllocateBuffer runs at start-up.
extern tb::Handle mainBuffer;
extern tb::Handle emergencyBuffer;
extern uint8_t gMemLow;      // the low-memory alert has been shown (once a run)
extern uint8_t gOutOfRAM;    // result of the last out-of-memory test
extern int32_t scratchNumber; // the number of the next scratch file name tried

void AllocateBuffer();
void ReallocateBuffer();
void CheckForLowMem();
uint8_t CheckForOutOfMem();
bool IsMemoryLow();
void TryToIncreaseFreeMemory();
// A work buffer of 1,024,000 bytes or less, in steps of 10,240 bytes: as
// large as memory gives after spilling what can be spilled. Null when not
// even the smallest step can be had; never a block of 0 bytes.
tb::Handle NewMemoryBuffer();

// The catalogs the memory manager may spill, in the order their records were
// made, which is the order of the window list (a document being read comes
// last). Releasing a record removes it.
void AddCatalogToMemoryManager(CatalogWindowInfo* cInfo);
void RemoveCatalogFromMemoryManager(CatalogWindowInfo* cInfo);
// Something may have become spillable that was not (the memory manager
// otherwise answers "nothing to move" at once while nothing changes).
void NoteSpillCandidate();

// kVolBusy is held while a volume's area moves or is read or written in
// bulk; holders nest, and the flag stays until the last one lets go.
void SetVolumeBusy(VolumeHandle volume);
void ClearVolumeBusy(VolumeHandle volume);

bool MoveLargestVolumeToDisk();
bool MoveVolumeToScratch(CatalogWindowInfo* cInfo, VolumeHandle volume);
bool MoveExtDataToScratch(CatalogWindowInfo* cInfo, VolumeHandle volume);
void MoveVolumeToMemory(CatalogWindowInfo* cInfo, VolumeHandle volume);
void MoveExtDataToMemory(CatalogWindowInfo* cInfo, VolumeHandle volume);
// Brings a spilled volume back into memory when memory allows.
void TryToFreeRAM(CatalogWindowInfo* cInfo, VolumeHandle volume);
void MoveVolumeToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume);
void MoveExtDataToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume);
void DiskBlockMove(uint64_t sourcePos, tb::FSIORefNum sourceFile, uint64_t destPos, tb::FSIORefNum destFile,
                   uint64_t count);

OSErr NewTempFile(CatalogWindowInfo* cInfo);
OSErr NewExtTempFile(CatalogWindowInfo* cInfo);
// Close the fork, then delete the file; the first error is the result.
OSErr DeleteTempFile(CatalogWindowInfo* cInfo);
OSErr DeleteExtTempFile(CatalogWindowInfo* cInfo);
// Removes the scratch files a run that did not end cleanly left behind.
void RemoveLeftoverScratchFiles();
