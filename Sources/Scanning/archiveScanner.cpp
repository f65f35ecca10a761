// The archive framework: detection, the choice of reader, and the records of
// an archive and of its contents, laid out as a folder's are, so the rest of
// the program opens an archive like a folder. An archive that cannot be read
// leaves nothing behind and is catalogued as a plain file.
#include "Sources/Scanning/archiveScanner.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/updater_customList.h"
#include "Toolbox/ArchiveEngine.h"
#include "Toolbox/Endian.h"

using tb::FourCC;
using tb::noErr;

// The engine refuses what no catalog could hold.
static_assert(tb::kArchiveMaxDepth == kMaxFolderDepth);

namespace {

// Bytes of the file's start that tell StuffIt formats and Zip apart.
constexpr size_t kSignatureBytes = 114;
static_assert(kSignatureBytes >= tb::kArchiveSignatureBytes);
constexpr OSType kUnknownCode = FourCC("????");
constexpr uint32_t kBlankFileType = FourCC("    ");
constexpr uint32_t kStoredItemSize = 37;
constexpr uint16_t kFinderInvisible = 0x4000;
constexpr uint16_t kFinderLabelMask = 0x000E;

bool HasEnding(const unsigned char* name, const char* ending) {
    Str255 ext;
    ext[0] = uint8_t(std::strlen(ending));
    std::memcpy(ext + 1, ending, ext[0]);
    return UStringExtensionCompare(name, ext);
}

// The reader the first bytes of a StuffIt or Zip file call for. Only regular
// files open as forks: a link or a device named like an archive is not read.
ArchiveScannerType ReaderBySignature(const tb::FSRef& fileRef) {
    ArchiveFile file;
    if (!OpenArchiveFile(fileRef, file)) return kNoArchiveScanner;
    uint8_t head[kSignatureBytes] = {};
    const size_t n = size_t(std::min<uint64_t>(file.size, kSignatureBytes));
    const bool read = ReadArchiveBytes(file, 0, head, n);
    const uint64_t fileSize = file.size;
    CloseArchiveFile(file);
    if (!read) return kNoArchiveScanner;
    if (n >= 14 && tb::GetBE32(head) == FourCC("SIT!") && tb::GetBE32(head + 10) == FourCC("rLau"))
        return kStuffItScanner;
    if (n == kSignatureBytes && head[0] == 'S' && head[4] == 'f' && tb::GetBE32(head + 84) == fileSize)
        return kStuffIt5Scanner;
    if (n >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8)))
        return kStuffItEngineZipScanner;
    // The engine's lister is a process of its own: only a format that it
    // alone reads goes there. Anything else with an archive's name is a
    // plain file at once.
    return tb::ArchiveListerReads(head, n) ? kStuffItEngineScanner : kNoArchiveScanner;
}

OSErr SetupReader(ArchiveScannerType type, ArchiveScanner& scanner, CatalogWindowInfo* winInfo,
                  const DataPtr& oldItem) {
    switch (type) {
    case kArchiveCopier: return QVASSetupArchiveCopier(&scanner, winInfo, oldItem);
    case kStuffItScanner: return QVASSetupStuffItScanner(&scanner);
    case kCompactProScanner: return QVASSetupCompactProScanner(&scanner);
    case kStuffItEngineScanner:
    case kStuffItEngineZipScanner: return QVASSetupStuffItEngineScanner(&scanner);
    case kStuffIt5Scanner: return QVASSetupStuffIt5Scanner(&scanner);
    default: return kArchiveReaderError;
    }
}

// Releases a level's references; readers that hold none have no ExitDirectory.
void ExitLevel(ArchiveScanner& scanner, ArchiveDirCursor& cursor) {
    if (!scanner.ExitDirectory) return;
    for (int tries = 0; tries < 8 && scanner.ExitDirectory(scanner, cursor) != noErr; ++tries) {
    }
}

// The file's size as the walk counts it.
uint64_t ArchiveFileSize(const tb::FSCatalogInfo& info) {
    if (gScanFlags & kScanLogicalSizes) return info.dataLogicalSize + info.rsrcLogicalSize;
    return info.dataPhysicalSize + info.rsrcPhysicalSize;
}

// An archive that has not changed since its last scan is not opened: its old
// entries are replayed from the catalogued copy. Only an old archive has
// entries to replay; the same file catalogued as a plain file has none.
bool Replayable(const FileDirInfo* oldRecord, uint64_t fileSize, const tb::FSCatalogInfo& info) {
    return oldRecord && (oldRecord->flags & kFDContainer) && oldRecord->archiveType != kPlainFolderType &&
           oldRecord->archiveType != kVolumeRootType && fileSize == oldRecord->size &&
           UUTCDateTimeToSecs(info.contentModDate) == oldRecord->modified;
}

// Invisible and dot names, shared by the archive and its entries.
uint16_t VisibilityFlags(bool invisible, const unsigned char* name) {
    uint16_t flags = 0;
    if (invisible) {
        flags |= kFDInvisible;
        if (gScanFlags & kScanInvisibleAreHidden) flags |= kFDHidden;
    }
    if (name[0] > 0 && name[1] == '.') flags |= kFDHidden;
    return flags;
}

// Flags of an entry from what its reader reported.
uint16_t EntryFlags(const ArchiveItemAttributes& a) {
    uint16_t flags = VisibilityFlags(a.invisible != 0, a.name);
    if (a.locked) flags |= kFDLocked;
    flags |= uint16_t((a.label & 0xE0) << 2);
    return flags;
}

void PresetAttributes(ArchiveItemAttributes& a) {
    std::memset(&a, 0, sizeof(a));
    static const char kNoName[] = "<no name>";
    a.name[0] = uint8_t(sizeof(kNoName) - 1);
    std::memcpy(a.name + 1, kNoName, a.name[0]);
    a.type = kUnknownCode;
    a.creator = kUnknownCode;
}

// Takes the next record slot for an entry, growing the volume record while
// the slots run short.
OSErr TakeEntrySlot(CatalogWindowInfo* winInfo) {
    markSpec.offset += sizeOfData;
    totalFiles++;
    while (totalFiles >= memoryAllocated) {
        if (OSErr err = AllocateMoreMem(winInfo, allocationSize, currentData); err != noErr) return err;
        memoryAllocated += allocationSize;
    }
    return noErr;
}

// What one level keeps while it reads an entry; on the heap, so that deep
// archives do not run the stack out.
struct LevelState {
    ArchiveItemAttributes attributes;
    FileDirInfo record;
    FileDirInfo previous;  // the level's record before this one, as written
    ArchiveDirCursor child;
    DataPtr foundItem;
    FileDirInfo foundRecord;
};

// Builds the record of an entry the reader has just described.
void BuildEntryRecord(CatalogWindowInfo* winInfo, ArchiveItemKind kind, const ArchiveItemAttributes& a,
                      uint16_t depth, uint32_t parentOffset, FileDirInfo& r) {
    std::memset(&r, 0, sizeof(r));
    r.extOffset = kNoExtData;
    r.flags = EntryFlags(a);
    if (kind == kArchiveFolder) {
        r.flags |= kFDContainer | kFDCustom;
        r.archiveType = kPlainFolderType;
        r.sortKey = kNeverSorted;
    } else {
        if (a.alias) r.flags |= kFDAlias;
        r.fileType = a.type;
        const uint16_t typeHigh = uint16_t(r.fileType >> 16);
        if (typeHigh == 0x0000 || typeHigh == 0xFFFF) r.fileType = kBlankFileType;
        r.fileCreator = a.creator;
        r.size = a.size;
    }
    ScanItemName(winInfo, markSpec, r, a.name, std::string_view(a.unicodeName, a.unicodeLength));
    r.created = a.created;
    r.modified = a.modified;
    r.depth = depth;
    r.parent = parentOffset;
}

}  // namespace

ArchiveType QVASFindArchiveType(const tb::FSCatalogInfo& catalogInfo, const unsigned char* name) {
    const OSType type = catalogInfo.finderInfo.fdType;
    const OSType creator = catalogInfo.finderInfo.fdCreator;
    if (type == FourCC("SIT5")) return kStuffIt5ArchiveType;
    if (type == FourCC("PACT")) return kCompactProArchiveType;
    if (creator == FourCC("EXTR") && type == FourCC("APPL")) return kCompactProSEAArchiveType;
    if (creator == FourCC("SIT!") || type == FourCC("SITX")) return kStuffItXArchiveType;
    // Files on Linux rarely carry a type, so the name's ending speaks for them.
    if (HasEnding(name, ".sit") || HasEnding(name, ".sitx") || HasEnding(name, ".sea")) return kStuffItXArchiveType;
    if (HasEnding(name, ".zip")) return kZipArchiveType;
    if (HasEnding(name, ".cpt")) return kCompactProArchiveType;
    return kNotAnArchiveType;
}

OSErr QVASFindArchiveScannerType(const tb::FSRef& fileRef, const tb::FSCatalogInfo& catalogInfo,
                                 const unsigned char* name, ArchiveScannerType& scannerType,
                                 const FileDirInfo* oldRecord) {
    scannerType = kNoArchiveScanner;
    // An unchanged archive is replayed, so its first bytes need not be read.
    const bool replay = Replayable(oldRecord, ArchiveFileSize(catalogInfo), catalogInfo);
    const bool stuffItZip = (gScanFlags & kScanStuffItZipArchives) != 0;
    switch (QVASFindArchiveType(catalogInfo, name)) {
    case kStuffItArchiveType:
    case kStuffItSITDArchiveType:
    case kStuffItSEAArchiveType:
        if (stuffItZip) scannerType = kStuffItScanner;
        break;
    case kCompactProArchiveType:
    case kCompactProSEAArchiveType:
        if (gScanFlags & kScanCompactProArchives) scannerType = kCompactProScanner;
        break;
    case kStuffItXArchiveType:
    case kStuffItSEA2ArchiveType:
    case kZipArchiveType:
        if (stuffItZip) scannerType = replay ? ArchiveScannerType(kArchiveCopier) : ReaderBySignature(fileRef);
        break;
    case kStuffIt5ArchiveType:
    case kStuffIt5SEAArchiveType:
        if (stuffItZip) scannerType = kStuffIt5Scanner;
        break;
    default: break;
    }
    return noErr;
}

void QVASCopyExtData(CatalogWindowInfo* winInfo, VolumeHandle volume, FileDirInfo& newRecord, const DataPtr& oldItem,
                     const FileDirInfo& oldRecord) {
    (void)volume;  // the record being built lives in the scan's volume
    if (oldRecord.flags & kFDHidden) newRecord.flags |= kFDHidden;
    if (CarryItemNote(winInfo, oldItem, oldRecord, newRecord)) newRecord.flags |= kFDCustom;
}

OSErr QVASScanDirectoryItems(CatalogWindowInfo* winInfo, ArchiveScanner& scanner, ArchiveDirCursor& cursor,
                             uint32_t parentOffset, uint16_t depth, const DataPtr& oldItem,
                             const FileDirInfo* oldRecord, uint32_t& childCount, uint32_t& descendantCount,
                             uint64_t& totalSize) {
    CustomList customList = oldRecord ? UpdBuildCustomList(winInfo, oldItem, *oldRecord) : nullptr;
    childCount = 0;
    descendantCount = 0;
    totalSize = 0;
    auto level = std::make_unique<LevelState>();
    ArchiveItemAttributes& a = level->attributes;
    FileDirInfo& r = level->record;
    const uint16_t itemDepth = uint16_t(depth + 1);
    uint32_t prevOffset = 0;
    OSErr err = noErr;
    for (;;) {
        // Only the busy cursor moves: no window opens and no events are
        // served while an archive is read.
        StepLongOperation(kOSDontActivateProgressWindow);
        ArchiveItemKind kind = kArchiveNoMoreItems;
        if ((err = scanner.NextItem(scanner, cursor, kind)) != noErr || kind == kArchiveNoMoreItems) break;
        if (!scanner.guard.CountEntry()) {
            err = kArchiveReaderError;
            break;
        }
        if ((err = TakeEntrySlot(winInfo)) != noErr) break;
        const uint32_t offset = markSpec.offset;
        PresetAttributes(a);
        if (kind == kArchiveFolder) {
            // Folders deeper than a catalog document holds would make it unreadable.
            if (itemDepth >= kMaxFolderDepth) {
                err = kArchiveReaderError;
                break;
            }
            std::memset(&level->child, 0, sizeof(level->child));
            if ((err = scanner.DirectoryScan(scanner, cursor, level->child, a)) != noErr) break;
        } else {
            if ((err = scanner.FileScan(scanner, cursor, a)) != noErr) break;
        }
        const bool found = customList != nullptr && UpdFindInCustomList(customList, a.created, a.name, winInfo,
                                                                         level->foundItem, level->foundRecord);
        BuildEntryRecord(winInfo, kind, a, itemDepth, parentOffset, r);
        if (found) QVASCopyExtData(winInfo, markSpec.volume, r, level->foundItem, level->foundRecord);
        r.prevSibling = prevOffset;
        r.nextSibling = 0;
        if (prevOffset != 0) {
            level->previous.nextSibling = offset;
            PutFileDataInScanBuffer(winInfo, markSpec.volume, prevOffset, level->previous, true);
        }
        // A folder's record goes out before its contents, as the walk's do,
        // and is completed once they are read.
        PutFileDataInScanBuffer(winInfo, markSpec.volume, offset, r, false);
        if (kind == kArchiveFolder) {
            uint32_t children = 0, below = 0;
            uint64_t size = 0;
            err = QVASScanDirectoryItems(winInfo, scanner, level->child, offset, itemDepth, level->foundItem,
                                         found ? &level->foundRecord : nullptr, children, below, size);
            ExitLevel(scanner, level->child);
            if (err != noErr) break;
            r.childCount = children;
            r.descendantCount = below;
            r.size = size;
            r.firstChild = children > 0 ? offset + sizeOfData : 0;
            PutFileDataInScanBuffer(winInfo, markSpec.volume, offset, r, true);
            childCount++;
            descendantCount += below + 1;
            totalSize += size;
        } else {
            childCount++;
            descendantCount++;
            totalSize += r.size;
        }
        markSpec.volume->storedSize += kStoredItemSize + r.name[0];
        // A folder inside an archive is a folder: the disk's file count, and
        // the one a document read recounts, leave it out.
        if (kind != kArchiveFolder) howManyFiles++;
        level->previous = r;
        prevOffset = offset;
    }
    UpdCleanUpCustomList(customList);
    return err;
}

OSErr QVASScanArchive(CatalogWindowInfo* winInfo, const tb::FSRef& fileRef, const tb::FSCatalogInfo& catalogInfo,
                      const unsigned char* name, DataPtr& prevSibling, const DataPtr& oldItem,
                      const FileDirInfo* oldRecord, ArchiveScannerType scannerType, uint64_t size, uint16_t depth,
                      int32_t& count, uint32_t parentOffset, uint64_t& archiveSize, std::string_view unicodeName) {
    count = -1;
    archiveSize = 0;
    const uint64_t fileSize = size != 0 ? size : ArchiveFileSize(catalogInfo);
    const uint32_t modified = UUTCDateTimeToSecs(catalogInfo.contentModDate);
    if (Replayable(oldRecord, fileSize, catalogInfo)) scannerType = kArchiveCopier;

    const DataPtr savedMark = markSpec;
    const uint32_t savedTotalFiles = totalFiles, savedFiles = howManyFiles, savedArchives = howManyArchives;
    VolumeHandle volume = markSpec.volume;
    const uint32_t savedStoredSize = volume->storedSize, savedExtStoredSize = volume->extStoredSize;

    auto scanner = std::make_unique<ArchiveScanner>();
    auto top = std::make_unique<ArchiveDirCursor>();
    std::memset(top.get(), 0, sizeof(*top));
    OSErr err = SetupReader(scannerType, *scanner, winInfo, oldItem);
    // An archive is a container: one deeper than a document holds is read as a plain file.
    if (err == noErr && depth >= kMaxFolderDepth) err = kArchiveReaderError;
    if (err == noErr) err = scanner->FileOpen(*scanner, *top, fileRef, catalogInfo, name);
    const bool opened = err == noErr;

    uint32_t offset = 0;
    FileDirInfo r;
    if (opened) {
        markSpec.offset += sizeOfData;
        offset = markSpec.offset;
        std::memset(&r, 0, sizeof(r));
        r.extOffset = kNoExtData;
        const uint16_t fdFlags = catalogInfo.finderInfo.fdFlags;
        r.flags = kFDContainer | kFDCustom | VisibilityFlags((fdFlags & kFinderInvisible) != 0, name);
        if (catalogInfo.nodeFlags & tb::kFSNodeLockedMask) r.flags |= kFDLocked;
        r.flags |= uint16_t((fdFlags & kFinderLabelMask) << 6);
        ScanItemName(winInfo, markSpec, r, name, unicodeName);
        r.archiveType = QVASFindArchiveType(catalogInfo, name);
        // The archive's order is its own, not a sort the list could skip.
        r.sortKey = kNeverSorted;
        r.firstChild = offset + sizeOfData;
        r.size = archiveSize = fileSize;
        r.parent = parentOffset;
        r.created = UUTCDateTimeToSecs(catalogInfo.createDate);
        r.modified = modified;
        r.depth = depth;
        LinkAfterPreviousSibling(winInfo, prevSibling, offset, r);
        if (oldRecord) {
            if (oldRecord->flags & kFDHidden) r.flags |= kFDHidden;
            CarryItemNote(winInfo, oldItem, *oldRecord, r);
        }
        // An archive keeps its version whatever the options say about versions.
        r.extOffset = ScanVersionNumber(winInfo, fileRef, catalogInfo, volume, r);
        if (totalFiles >= memoryAllocated) {
            err = AllocateMoreMem(winInfo, allocationSize, currentData);
            if (err == noErr) memoryAllocated += allocationSize;
        }
    }
    if (opened && err == noErr) {
        PutFileDataInScanBuffer(winInfo, volume, offset, r, false);
        volume->storedSize += kStoredItemSize + r.name[0];
        howManyFiles++;
        howManyArchives++;
        uint32_t children = 0, descendants = 0;
        uint64_t contentsSize = 0;
        err = QVASScanDirectoryItems(winInfo, *scanner, *top, offset, depth, oldItem, oldRecord, children, descendants,
                                     contentsSize);
        if (err == noErr) {
            GetFileDataFromScanBuffer(winInfo, volume, offset, r);
            r.childCount = children;
            r.descendantCount = descendants;
            if (children == 0) r.firstChild = 0;
            PutFileDataInScanBuffer(winInfo, volume, offset, r, true);
            count = int32_t(descendants);
            prevSibling = DataPtr{volume, offset};
        }
    }
    if (opened) {
        ExitLevel(*scanner, *top);
        scanner->FileClose(*scanner);
        DSetCursor(kCursorArrow);
    }
    if (count < 0) {
        // Nothing of the archive stays; the walk reuses its slots for the plain file.
        markSpec = savedMark;
        totalFiles = savedTotalFiles;
        howManyFiles = savedFiles;
        howManyArchives = savedArchives;
        volume->storedSize = savedStoredSize;
        volume->extStoredSize = savedExtStoredSize;
        archiveSize = 0;
    }
    return noErr;
}
