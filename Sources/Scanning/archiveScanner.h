// The archive framework: which files are archives, which reader reads each,
// and the records of an archive and its contents written into the volume
// record during the walk. Calls the readers of Common/ArchiveScanners, the
// walk's record writers and the update's custom lists.
#pragma once

#include <cstdint>
#include <string_view>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Files.h"

struct CatalogWindowInfo;

// The format of an archive, kept in a container record's archiveType.
using ArchiveType = uint16_t;
enum : ArchiveType {
    kPlainFolderType = 0,
    kStuffItArchiveType = 1,
    kStuffItSITDArchiveType = 2,
    kStuffItSEAArchiveType = 3,
    kCompactProArchiveType = 4,
    kCompactProSEAArchiveType = 5,
    kNotAnArchiveType = 6,
    kStuffItXArchiveType = 7,
    kStuffItSEA2ArchiveType = 8,
    kZipArchiveType = 9,
    kStuffIt5ArchiveType = 10,
    kStuffIt5SEAArchiveType = 11,
};

// The archive type of a file from its Finder info and name.
ArchiveType QVASFindArchiveType(const tb::FSCatalogInfo& catalogInfo, const unsigned char* name);
// Always 0; scannerType = the reader for the file, 0 when none (not an
// archive, or its scan option is clear). StuffIt and Zip files are told
// apart by their first bytes. Given the file's record in the disk's old copy,
// an archive that has not changed gets the copier without being opened.
OSErr QVASFindArchiveScannerType(const tb::FSRef& fileRef, const tb::FSCatalogInfo& catalogInfo,
                                 const unsigned char* name, ArchiveScannerType& scannerType,
                                 const FileDirInfo* oldRecord = nullptr);

// Writes the archive's record and its contents at the next record slot.
// prevSibling (offset 0: none) becomes the archive's own on success. oldItem
// and oldRecord (null: none) are the archive's entry in the disk's old copy.
// count = the records written inside the archive, or -1 when it cannot be
// read (none of its records remain and the walk catalogues a plain file).
// Always 0.
OSErr QVASScanArchive(CatalogWindowInfo* winInfo, const tb::FSRef& fileRef, const tb::FSCatalogInfo& catalogInfo,
                      const unsigned char* name, DataPtr& prevSibling, const DataPtr& oldItem,
                      const FileDirInfo* oldRecord, ArchiveScannerType scannerType, uint64_t size, uint16_t depth,
                      int32_t& count, uint32_t parentOffset, uint64_t& archiveSize,
                      std::string_view unicodeName = {});
// Writes one folder level of an archive and, recursively, its subfolders;
// the items get depth + 1. 0 or the first error.
OSErr QVASScanDirectoryItems(CatalogWindowInfo* winInfo, ArchiveScanner& scanner, ArchiveDirCursor& cursor,
                             uint32_t parentOffset, uint16_t depth, const DataPtr& oldItem,
                             const FileDirInfo* oldRecord, uint32_t& childCount, uint32_t& descendantCount,
                             uint64_t& totalSize);
// Carries the user's data (hidden state, note, catalog comment) from an old
// archive item to its new record.
void QVASCopyExtData(CatalogWindowInfo* winInfo, VolumeHandle volume, FileDirInfo& newRecord, const DataPtr& oldItem,
                     const FileDirInfo& oldRecord);
