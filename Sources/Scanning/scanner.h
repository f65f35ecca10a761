// The volume walk: one folder, file or archive record per catalog entry,
// laid out depth-first, the volume root, and the scan state the driver and
// the archive readers share. Calls the Toolbox's folder iteration and dataMem.
#pragma once

#include <cstdint>
#include <string_view>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

// The scan state. One scan runs at a time; the driver sets it up before the
// walk and reads it afterwards.
extern VolumeHandle currentData;     // the volume record being built
extern DataPtr markSpec;             // the record being built (advanced by 84 before each)
extern uint32_t sizeOfData;          // record size, 84
extern uint32_t totalFiles;          // record slots used, the root included
extern uint32_t memoryAllocated;     // record slots allocated
extern uint16_t allocationSize;      // records added per growth
extern uint32_t filesOnDisk;         // progress total: the volume's files + folders
extern uint32_t filesScanned;        // catalog entries returned so far
extern uint32_t howManyFiles;        // items counted as files
extern uint32_t howManyArchives;
extern uint8_t diskScanAborted;      // user stop, error or memory: every builder stops
extern int16_t scanningError;        // the error that stopped the scan, 0 none
// The first folder of the scan that lies at the deepest level a catalog
// holds: it is catalogued without its contents. Empty when none; cleared as
// the walk of a volume's root folder begins.
extern Str255 gTooDeepFolder;
// A catalog document stores folders down to one level above its deepest
// items, so a folder at this depth is the deepest one it can save: the walk
// catalogues such a folder without what is inside it.
constexpr uint16_t kDeepestFolderLevel = kMaxFolderDepth - 1;

// Write-behind buffers for a volume whose item or extension area lives in the
// scratch files: runs of records [sbStartOff, sbEndOff) and the extension
// area from ebStartOff up to ebBufferInUse, the area's current end.
extern tb::Handle scanBuffer;
extern uint32_t sbStartOff;
extern uint32_t sbEndOff;
extern uint32_t sbBufferInUse;
extern tb::Handle extBuffer;
extern uint32_t ebStartOff;
extern uint32_t ebBufferInUse;
// Writes what both buffers hold for the volume being scanned (currentData)
// to the scratch files and releases them; a failed write stops the scan.
void FlushScanBuffers(CatalogWindowInfo* winInfo);

// A custom-icon file with a blank name (spaces, non-breaking spaces, tabs,
// returns, or nothing) and at most this many bytes in both forks holds only
// a folder's icon; it is left out unless the scan options ask for it.
constexpr uint64_t kMaxBlankIconFileSize = 102399;

// Walks one folder. `depth` is the depth of its children (1 for the root).
// With `useCustom`, oldItem/oldRecord are the folder in the catalogued copy
// of the disk whose children's user data is carried over. Returns the number
// of records written for the subtree; childCount = records directly below,
// totalSize = their sizes; customBelow is set (never cleared) when a record
// below carries kFDCustom.
uint32_t ScanDirectory(CatalogWindowInfo* winInfo, WindowRef window, const tb::FSRef& folderRef, uint16_t depth,
                       bool useCustom, const DataPtr& oldItem, const FileDirInfo& oldRecord, uint32_t& childCount,
                       uint64_t& totalSize, bool& customBelow);

// Builds a file record at the next slot; returns the file's size (0 when the
// scan is stopped). `distance` = the record's offset minus its parent's.
uint64_t FillFileInfo(CatalogWindowInfo* winInfo, WindowRef window, const tb::FSRef& fileRef,
                      const tb::FSCatalogInfo& catalogInfo, const unsigned char* name, uint64_t size,
                      uint16_t depth, uint32_t distance, const DataPtr& prevSibling, bool found,
                      const DataPtr& oldItem, const FileDirInfo& oldRecord, bool& customFlag,
                      std::string_view unicodeName = {});
// The same for a folder (its counts and size are set by the walk afterwards).
void FillDirInfo(CatalogWindowInfo* winInfo, WindowRef window, const tb::FSCatalogInfo& catalogInfo,
                 const unsigned char* name, uint16_t depth, uint32_t distance, const DataPtr& prevSibling,
                 bool found, const DataPtr& oldItem, const FileDirInfo& oldRecord, bool& customFlag,
                 std::string_view unicodeName = {});
// Writes the volume root at offset 136. diskTypeOverride -1 computes the disk
// type, any other value is kept as it is.
void FillVolInfo(CatalogWindowInfo* winInfo, WindowRef window, tb::FSVolumeRefNum vRefNum, uint32_t childCount,
                 uint32_t descendantCount, bool customBelow, int32_t diskTypeOverride);

// Names the record being built: 31 characters in the record, a longer name
// whole in extension data, and `unicodeName` (the whole name as UTF-8, given
// only where the Mac Roman `name` lost characters) as its UTF-8 name. 1 for a
// volume root (nothing done), else 0.
int16_t ScanItemName(CatalogWindowInfo* winInfo, const DataPtr& spec, FileDirInfo& record, const unsigned char* name,
                     std::string_view unicodeName = {});
// Records the file's 'vers' 1 as extension data; returns the record's extOffset.
uint32_t ScanVersionNumber(CatalogWindowInfo* winInfo, const tb::FSRef& fileRef, const tb::FSCatalogInfo& catalogInfo,
                           VolumeHandle volume, FileDirInfo& record);

// Copies the old item's note, and the Finder comment given to it in the
// catalog, into the record's extension data. True when it had either.
bool CarryItemNote(CatalogWindowInfo* winInfo, const DataPtr& oldItem, const FileDirInfo& oldRecord,
                   FileDirInfo& record);

// Every record and extension write of a scan, archives included, goes
// through these three.
void PutFileDataInScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset,
                             const FileDirInfo& record, bool isUpdate);
void GetFileDataFromScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t offset, FileDirInfo& record);
// Links the record about to be written at offset after its previous sibling
// (none when prevSibling's offset is 0), both ways.
void LinkAfterPreviousSibling(CatalogWindowInfo* winInfo, const DataPtr& prevSibling, uint32_t offset,
                              FileDirInfo& record);
// Appends the entry to the item's block (a new block when extOffset is
// kNoExtData); returns the block's offset, or -1 after a write failure.
int64_t PutExtDataInScanBuffer(CatalogWindowInfo* winInfo, VolumeHandle volume, uint32_t extOffset, const void* data,
                               uint16_t length, int16_t extID);

// Scan progress and the scanner's own event check (scanner_progress.h): the
// walk calls UpdateScanProgressWindow once per catalog entry; the record
// builders call CheckForScannerEvents once per record and then test
// diskScanAborted.
