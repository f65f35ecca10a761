// The Compact Pro reader: walks the archive's directory in the data fork, a
// depth-first list of entries in which each folder gives the number of
// entries below it. Nothing is decompressed. Sizes are uncompressed.
#include <cstring>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Toolbox/Endian.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kDirectoryHeaderSize = 7;
constexpr size_t kFolderTail = 2;
constexpr size_t kFileTail = 45;
constexpr uint8_t kFolderBit = 0x80;

struct CompactProCursor {
    uint16_t left;          // entries left in this level
    uint8_t nameLength;
    uint8_t isFolder;
    uint8_t name[127];
    uint8_t tail[kFileTail];  // what follows the name
};

OSErr Fail(ArchiveScanner& s) {
    CloseArchiveFile(s.file);
    return kArchiveReaderError;
}

OSErr CompactProFileOpen(ArchiveScanner& s, ArchiveDirCursor& cursor, const tb::FSRef& fileRef,
                         const tb::FSCatalogInfo& catalogInfo, const unsigned char*) {
    if (!OpenArchiveFile(fileRef, s.file)) return kArchiveReaderError;
    uint8_t header[kHeaderSize];
    if (!ReadArchiveBytes(s.file, 0, header, sizeof(header)) || header[0] != 1) return Fail(s);
    const uint32_t directory = tb::GetBE32(header + 4);
    uint8_t dir[kDirectoryHeaderSize];
    if (directory == 0 || !ReadArchiveBytes(s.file, directory, dir, sizeof(dir))) return Fail(s);
    s.position = uint64_t(directory) + kDirectoryHeaderSize + dir[6];
    if (s.position > s.file.size) return Fail(s);
    CompactProCursor& c = CursorState<CompactProCursor>(cursor);
    c.left = tb::GetBE16(dir + 4);
    s.archiveCreated = tb::UTCToLocalSecs(catalogInfo.createDate);
    s.archiveModified = tb::UTCToLocalSecs(catalogInfo.contentModDate);
    return tb::noErr;
}

OSErr CompactProFileClose(ArchiveScanner& s) { return CloseArchiveFile(s.file); }

OSErr CompactProNextItem(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemKind& kind) {
    CompactProCursor& c = CursorState<CompactProCursor>(cursor);
    if (c.left == 0) {
        kind = kArchiveNoMoreItems;
        return tb::noErr;
    }
    uint8_t first;
    if (!ReadArchiveBytes(s.file, s.position, &first, 1)) return kArchiveReaderError;
    c.nameLength = first & 0x7F;
    c.isFolder = (first & kFolderBit) ? 1 : 0;
    const size_t tail = c.isFolder ? kFolderTail : kFileTail;
    if (!ReadArchiveBytes(s.file, s.position + 1, c.name, c.nameLength) ||
        !ReadArchiveBytes(s.file, s.position + 1 + c.nameLength, c.tail, tail))
        return kArchiveReaderError;
    s.position += 1 + c.nameLength + tail;
    c.left--;
    if (c.isFolder) {
        // The folder's entries belong to its own level; a folder that claims
        // more than this level has left would wrap the count.
        const uint16_t inside = tb::GetBE16(c.tail);
        if (inside > c.left) return kArchiveReaderError;
        c.left = uint16_t(c.left - inside);
    }
    kind = c.isFolder ? kArchiveFolder : kArchiveFile;
    return tb::noErr;
}

// The entry's name; false when it is longer than a catalog name.
bool TakeName(const CompactProCursor& c, ArchiveItemAttributes& a) {
    if (c.nameLength > kArchiveNameLength) return false;
    a.name[0] = c.nameLength;
    std::memcpy(a.name + 1, c.name, c.nameLength);
    return true;
}

OSErr CompactProDirectoryScan(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveDirCursor& childCursor,
                              ArchiveItemAttributes& a) {
    const CompactProCursor& c = CursorState<CompactProCursor>(cursor);
    if (!TakeName(c, a)) return kArchiveReaderError;
    CursorState<CompactProCursor>(childCursor).left = tb::GetBE16(c.tail);
    // Compact Pro keeps no dates for folders: they carry the archive's.
    a.created = s.archiveCreated;
    a.modified = s.archiveModified;
    return tb::noErr;
}

OSErr CompactProFileScan(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveItemAttributes& a) {
    const CompactProCursor& c = CursorState<CompactProCursor>(cursor);
    if (!TakeName(c, a)) return kArchiveReaderError;
    a.type = tb::GetBE32(c.tail + 5);
    a.creator = tb::GetBE32(c.tail + 9);
    a.created = tb::GetBE32(c.tail + 13);
    a.modified = tb::GetBE32(c.tail + 17);
    const uint64_t size = uint64_t(tb::GetBE32(c.tail + 29)) + tb::GetBE32(c.tail + 33);
    a.size = uint32_t(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    return tb::noErr;
}

}  // namespace

OSErr QVASSetupCompactProScanner(ArchiveScanner* scanner) {
    scanner->FileOpen = CompactProFileOpen;
    scanner->FileClose = CompactProFileClose;
    scanner->NextItem = CompactProNextItem;
    scanner->DirectoryScan = CompactProDirectoryScan;
    scanner->ExitDirectory = nullptr;
    scanner->FileScan = CompactProFileScan;
    return tb::noErr;
}
