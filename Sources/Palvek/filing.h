// Catalog documents: the byte layout of both formats ('CTL2' current, 'CTLG'
// old) with the record codecs, the writer and the reader.
// Calls dataMem for records, the alerts, the label list and the Toolbox's forks.
#pragma once

#include <cstdint>
#include <functional>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

// ---- The format ----

constexpr OSType kCatalogFileType = tb::FourCC("CTL2");
constexpr OSType kOldCatalogFileType = tb::FourCC("CTLG");
constexpr OSType kCatalogCreator = tb::FourCC("qVoR");
constexpr uint16_t kCurrentFileFormat = 2;
constexpr uint16_t kOldFileFormat = 1;

constexpr OSType kCatSignature1 = tb::FourCC("disk");
constexpr OSType kCatSignature2 = tb::FourCC("vorn");
constexpr OSType kCatSignature3 = tb::FourCC("1.00");
constexpr OSType kCatSignature4 = tb::FourCC("bryl");

constexpr OSType kTagCreatorVersion = tb::FourCC("cver");
constexpr OSType kTagExtDataIDs = tb::FourCC("extd");
constexpr OSType kTagPageFormat = tb::FourCC("pgft");
constexpr OSType kTagPrintSettings = tb::FourCC("ptst");
constexpr uint32_t kCatalogCreatorVersion = 0x02428001;

constexpr uint32_t kCatHeaderSize = 624;
constexpr uint32_t kOldCatHeaderSize = 586;
constexpr uint32_t kFileBlockHeaderSize = 14;
constexpr uint32_t kFileBlockTerminatorSize = 6;
constexpr uint32_t kBlockUnit = 1024;
constexpr uint32_t kVolumeStoredSize = 94;       // the stored part of a VolumeHeader
constexpr uint32_t kVolumeBlockHeadSize = 98;    // ... and the next block's position
constexpr uint32_t kRootStoredSize = 80;         // FileDirInfo bytes 0..79
constexpr uint32_t kItemFixedSize = 40;          // FileDirInfo bytes 0..39
constexpr uint32_t kTaggedHeaderSize = 16;
constexpr uint32_t kTaggedBlockMark = 0xFFFFFFFF;
constexpr uint32_t kNoContinuation = 0xFFFFFFFF;
constexpr uint16_t kFileBlockKind = 1;
constexpr uint32_t kOldVolumeHeaderSize = 308;
constexpr uint32_t kOldRootSize = 76;
constexpr uint32_t kOldItemHeaderSize = 36;
constexpr uint32_t kOldNoteMax = 225;
constexpr int kOldColumnCount = 16;
constexpr uint32_t kExtDataIDTableHead = 6;      // count and entry size

// Old root flag bits: facts of the disk in place of their current meanings.
enum : uint16_t {
    kOldRootOnLabelList = 0x0010,
    kOldRootHasUserName = 0x0008,
    kOldRootSeveralCopies = 0x0004,
};

// The head and foot of every block of a current document.
struct FileBlockHeader {
    uint16_t kind = kFileBlockKind;
    uint32_t allocated = 0;
    uint32_t used = 0;
    uint32_t continuation = kNoContinuation;
};
struct FileBlockTerminator {
    uint16_t kind = kFileBlockKind;
    uint32_t dataPosition = 0;
};

// The 36-byte old item header in host order, with the name field behind it.
// For the root, `parentOrDiskType` is the disk type and `freeBytes` its free space.
struct OldFileDirInfo {
    uint16_t flags = 0;
    uint32_t fileType = 0;           // containers: archiveType (high half) and sortKey
    uint32_t fileCreator = 0;        // containers: firstChild
    uint32_t size = 0;
    uint32_t parentOrDiskType = 0;   // items: distance from the container's record
    uint32_t created = 0;
    uint32_t modified = 0;
    uint16_t depth = 0;
    uint32_t childCount = 0;
    uint32_t descendantCount = 0;
    Str31 name = {};
    uint32_t freeBytes = 0;          // root record only (offset 64)
};

// The 586-byte old header in host order.
struct OldCatFileData {
    uint32_t signature1 = 0, signature2 = 0;
    uint16_t windowType = 0, fileFormat = 0;
    int16_t catalogID[3] = {};
    ColumnHeader columns[kOldColumnCount] = {};
    uint16_t columnWidths[kOldColumnCount] = {};
    uint32_t totalFiles = 0, totalArchives = 0, volumeCount = 0;
    int16_t columnSlotOfKind[kOldColumnCount] = {};
    int16_t headerTop = 0, listTop = 0;
    uint8_t showStatusBar = 0;
    uint32_t signature3 = 0;
    uint16_t fileSortMethod = 0, volumeSortMethod = 0;
    uint8_t fileSortDescending = 0, volumeSortDescending = 0;
    int16_t paneSplit = 0;
    uint32_t lineCount = 0;
    int32_t pane1TopLine = 0, pane2TopLine = 0;
    int16_t pane1PageLines = 0, pane2PageLines = 0;
    tb::Rect windowBounds;
    uint16_t windowValueA = 0, windowValueB = 0;
    uint8_t legacyPrintRecord[120] = {};
    uint32_t signature4 = 0;
};

// The padding rule: the data and padding between a block's header and terminator.
uint32_t FileBlockAllocatedLength(uint32_t used);

// Record codecs: memory (host order) to file bytes (big-endian) and back.
void ByteSwapFileDirInfoForWrite(const FileDirInfo& record, uint8_t out[kItemFixedSize]);
void ByteSwapFileDirInfoForRead(const uint8_t in[kItemFixedSize], FileDirInfo& record);
void ByteSwapOldFileDirInfoForWrite(const OldFileDirInfo& record, uint8_t out[kOldItemHeaderSize]);
void ByteSwapOldFileDirInfoForRead(const uint8_t in[kOldItemHeaderSize], OldFileDirInfo& record);
void ByteSwapColumnHeaderForWrite(const ColumnHeader& header, uint8_t out[18]);
void ByteSwapColumnHeaderForRead(const uint8_t in[18], ColumnHeader& header);
// A big-endian copy of an ext block of `length` bytes, made with new[]; null
// when memory runs out or the block's entries do not fit its length.
void ByteSwapExtDataForWrite(const uint8_t* block, uint32_t length, uint8_t*& copy);
void ByteSwapFileBlockHeaderForWrite(const FileBlockHeader& header, uint8_t out[kFileBlockHeaderSize]);
void ByteSwapFileBlockHeaderForRead(const uint8_t in[kFileBlockHeaderSize], FileBlockHeader& header);
void ByteSwapFileBlockTerminatorForWrite(const FileBlockTerminator& terminator, uint8_t out[kFileBlockTerminatorSize]);
void NewToOldFileDirInfo(const FileDirInfo& record, OldFileDirInfo& old);
void OldToNewFileDirInfo(const OldFileDirInfo& old, FileDirInfo& record);

// The stored header.
void ByteSwapCatFileDataForWrite(const CatFileData& header, uint8_t out[kCatHeaderSize]);
void ByteSwapCatFileDataForRead(const uint8_t in[kCatHeaderSize], CatFileData& header);
void NewToOldCatFileData(const CatFileData& header, uint8_t out[kOldCatHeaderSize]);
void ByteSwapOldCatFileDataForRead(const uint8_t in[kOldCatHeaderSize], OldCatFileData& old);
void OldToNewCatFileData(const OldCatFileData& old, CatalogWindowInfo& record);
// True when the stored header's column kinds, slots and sort methods are in range.
bool CatFileDataIsSound(const CatFileData& header);
// The parts of that check the preferences share: every column in use has a
// kind and the header number kind + 1; a sort code is a method or a direction.
bool ColumnSlotsAreSound(const ColumnHeader columns[kColumnCount]);
bool FileSortMethodIsSound(uint16_t method);
bool VolumeSortMethodIsSound(uint16_t method);

// Length-prefixed strings in fixed fields of `capacity` bytes: written as the
// text and zeros (cut to the field), read with the length clamped to the field.
void PutPStrField(uint8_t* out, const unsigned char* s, size_t capacity);
void GetPStrField(const uint8_t* in, unsigned char* s, size_t capacity);

// The stored part of a VolumeHeader (94 bytes) and the old volume header.
void ByteSwapVolumeHeaderForWrite(const VolumeHeader& header, uint8_t out[kVolumeStoredSize]);
void ByteSwapVolumeHeaderForRead(const uint8_t in[kVolumeStoredSize], VolumeHeader& header);
void NewToOldVolumeHeader(const VolumeHeader& header, const uint8_t* note, uint32_t noteLength,
                          uint8_t out[kOldVolumeHeaderSize]);
// Reads an old volume header; the note is set aside as a length-prefixed string.
void OldToNewVolumeHeader(const uint8_t in[kOldVolumeHeaderSize], VolumeHeader& header, uint8_t note[kOldNoteMax + 1],
                          uint32_t& nextPosition);

// The tagged block header: the mark, the tag, the data length, the next block's position.
void PutTaggedHeader(uint8_t out[kTaggedHeaderSize], OSType tag, uint32_t length, uint32_t next);

// ---- Shared state of the writer and the reader (one save or open at a time) ----

extern bool gReadingInFile;
extern int16_t filingError;
extern tb::Handle dataReadBuffer;
extern tb::Handle extDataReadBuffer;
extern tb::Handle dataWriteBuffer;
extern tb::Handle extDataWriteBuffer;
extern uint32_t rbBufferInUse, rbStartOff, rbEndOff, scratchStart;
extern uint32_t rbExtBufferInUse, rbExtStartOff, rbExtEndOff, extScratchStart;
extern uint32_t wbBufferInUse, wbStartOff, wbEndOff;
extern uint32_t wbExtBufferInUse, wbExtStartOff, wbExtEndOff;

// Releases every buffer of the writer and the reader.
void ReleaseFilingBuffers();

// Arms the progress window of a save or an open, titled with the document's
// name and stepped once per file or archive of the catalog's `files`.
void StartFilingProgress(const unsigned char* docName, const char* textKey, uint32_t files, bool abortable);

// ---- The writer ----

OSErr WriteOutFile(CatalogWindowInfo* cInfo, tb::FSIORefNum refNum, const unsigned char* docName, bool oldFormat);
OSErr WriteOutDirectory(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& container,
                        tb::FSIORefNum refNum, bool oldFormat, uint16_t expectedDepth);
void SetUpWriteFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume);
OSErr PutDataInWriteBuffer(tb::FSIORefNum refNum, int32_t count, const void* data);
void GetWriteBufferPos(tb::FSIORefNum refNum, uint64_t& position);
void GetFileDataFromReadBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, FileDirInfo& record);
void GetExtDataFromReadBuffer(CatalogWindowInfo* cInfo, const DataPtr& item, const FileDirInfo& record,
                              const uint8_t*& block, uint16_t& length);
uint64_t CalcFileSize(CatalogWindowInfo* cInfo, bool oldFormat);

// Replaces `target` without putting the previous file at risk: `write` fills
// a new file made beside it, which is flushed, renamed over `target` and given
// the type (creator 'qVoR'). With `keepOpen` the new file's fork is handed
// back open, else it is closed. On failure `target` is as it was.
OSErr WriteFileReplacing(const tb::FSRef& target, OSType fileType, const std::function<OSErr(tb::FSIORefNum)>& write,
                         tb::FSIORefNum* keepOpen);
// Saves a catalog without putting the previous document at risk: writes a new
// file beside `target` in its folder, flushes it, renames it over `target` and
// hands back the new file's open fork (the document's fork from then on).
OSErr WriteDocumentReplacing(CatalogWindowInfo* cInfo, const tb::FSRef& target, bool oldFormat,
                             tb::FSIORefNum& newRefNum);

// ---- The reader ----

// 0 read (possibly without some disks), 1 stopped by the user, -1 wrong
// signatures or an unsound header, -2 an unknown format word, or the header's read error.
// Set by ReadInFile when some disks of the document were left unread (skipped or after damage).
extern bool gDocumentReadInPart;
OSErr ReadInFile(WindowRef window, CatalogWindowInfo*& record, tb::FSIORefNum refNum, const unsigned char* docName,
                 bool& imported);
OSErr ReadInVolume(CatalogWindowInfo* cInfo, uint32_t& position, tb::FSIORefNum refNum, uint16_t format);
OSErr ReadInDirectory(CatalogWindowInfo* cInfo, const DataPtr& container, const FileDirInfo& containerInfo,
                      tb::FSIORefNum refNum, uint16_t format);
OSErr GetDataFromReadBuffer(tb::FSIORefNum refNum, uint32_t count, void* destination);
OSErr CopyExtDataToBuffer(tb::FSIORefNum refNum, uint16_t& length);
int16_t FLookUpExtDataID(tb::Handle table, OSType kind);
void PutFileDataInWriteBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& record);
void PutExtDataInWriteBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, FileDirInfo& record,
                             const void* data, uint32_t length);
void ClearReadFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, bool flush);
void ClearExtReadFileBuffer(CatalogWindowInfo* cInfo, VolumeHandle volume, bool flush);

// Deepest folder nesting a document may hold.
constexpr uint16_t kMaxFolderDepth = 2048;

// Reader positions: the fork position after the last fill, and the block being read.
extern uint64_t readFilePos;
extern uint32_t rbCurrentBlockPosition;
extern uint32_t rbCurrentBlockLength;

// ---- Opening documents into catalog windows ----

struct WindowInfoHeader;
// The current window while a document is being opened.
extern WindowInfoHeader* oldWinInfo;
extern WindowRef oldFrontWindow;

// Opens a catalog document into a new catalog window, or brings the window
// that shows it already to the front. Files that are not catalog documents
// are ignored. Without `keepFront` the running command keeps its current window.
void OpenFileRef(const tb::FSRef& ref, bool keepFront, bool readOnly);
// Saves the catalog to its document: true when the caller may go on (closing,
// quitting), false when it should not.
bool DoSave(CatalogWindowInfo* record, WindowRef window);
