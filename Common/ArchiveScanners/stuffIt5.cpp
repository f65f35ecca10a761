// The StuffIt 5 reader: the archive's entry headers, each naming the next
// entry of its level and, for a folder, its first entry, read from the data
// fork without decompressing anything. Names are UTF-8.
#include <algorithm>
#include <cstring>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Toolbox/Endian.h"

namespace {

constexpr size_t kArchiveHeaderSize = 114;
constexpr size_t kEntryHeaderSize = 48;
constexpr size_t kFileInfoSize = 44;
constexpr uint32_t kEntrySignature = 0xA5A5A5A5;
constexpr uint8_t kEntryLocked = 0x80;
constexpr uint8_t kEntryFolder = 0x40;
constexpr uint8_t kEntryHasBlock = 0x08;
constexpr size_t kMaxNameBytes = 255;

struct StuffIt5Cursor {
    uint32_t next;              // offset of the next entry header, 0 for none
    uint32_t left;              // entries left in this level
    uint8_t header[kEntryHeaderSize];
    uint64_t namePosition;      // where the current entry's name begins
};

OSErr StuffIt5FileOpen(ArchiveScanner& s, ArchiveDirCursor& cursor, const tb::FSRef& fileRef,
                       const tb::FSCatalogInfo&, const unsigned char*) {
    if (!OpenArchiveFile(fileRef, s.file)) return kArchiveReaderError;
    uint8_t h[kArchiveHeaderSize];
    // The length field must match the file, so archives of 4 GB or more are not read.
    if (!ReadArchiveBytes(s.file, 0, h, sizeof(h)) || h[0] != 'S' || h[4] != 'f' ||
        tb::GetBE32(h + 84) != s.file.size) {
        CloseArchiveFile(s.file);
        return kArchiveReaderError;
    }
    StuffIt5Cursor& c = CursorState<StuffIt5Cursor>(cursor);
    c.left = tb::GetBE16(h + 92);
    c.next = c.left == 0 ? 0 : tb::GetBE32(h + 88);
    return tb::noErr;
}

OSErr StuffIt5FileClose(ArchiveScanner& s) { return CloseArchiveFile(s.file); }

OSErr StuffIt5NextItem(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemKind& kind) {
    StuffIt5Cursor& c = CursorState<StuffIt5Cursor>(cursor);
    if (c.next == 0 || c.left == 0) {
        kind = kArchiveNoMoreItems;
        return tb::noErr;
    }
    c.left--;
    const uint32_t at = c.next;
    // An offset that points back, at itself or at an ancestor would loop.
    if (!s.guard.FirstVisit(at) || !ReadArchiveBytes(s.file, at, c.header, kEntryHeaderSize) ||
        tb::GetBE32(c.header) != kEntrySignature)
        return kArchiveReaderError;
    kind = (c.header[9] & kEntryFolder) ? kArchiveFolder : kArchiveFile;
    c.namePosition = uint64_t(at) + kEntryHeaderSize;
    c.next = tb::GetBE32(c.header + 22);
    return tb::noErr;
}

// Name, dates and the locked bit, which folders and files share.
bool TakeCommon(ArchiveScanner& s, const StuffIt5Cursor& c, ArchiveItemAttributes& a) {
    uint8_t bytes[kMaxNameBytes];
    const size_t count = std::min<size_t>(tb::GetBE16(c.header + 30), kMaxNameBytes);
    if (!ReadArchiveBytes(s.file, c.namePosition, bytes, count)) return false;
    ArchiveNamesFromUTF8(bytes, count, kArchiveNameLength, a);
    a.created = tb::GetBE32(c.header + 10);
    a.modified = tb::GetBE32(c.header + 14);
    return true;
}

OSErr StuffIt5DirectoryScan(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveDirCursor& childCursor,
                            ArchiveItemAttributes& a) {
    const StuffIt5Cursor& c = CursorState<StuffIt5Cursor>(cursor);
    if (!TakeCommon(s, c, a)) return kArchiveReaderError;
    StuffIt5Cursor& child = CursorState<StuffIt5Cursor>(childCursor);
    child.left = tb::GetBE16(c.header + 46);
    child.next = child.left == 0 ? 0 : tb::GetBE32(c.header + 34);
    return tb::noErr;
}

OSErr StuffIt5FileScan(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemAttributes& a) {
    const StuffIt5Cursor& c = CursorState<StuffIt5Cursor>(cursor);
    if (!TakeCommon(s, c, a)) return kArchiveReaderError;
    uint64_t info = c.namePosition + tb::GetBE16(c.header + 30);
    if (c.header[9] & kEntryHasBlock) {
        uint8_t length[2];
        if (!ReadArchiveBytes(s.file, info, length, 2)) return kArchiveReaderError;
        info += 2 + uint64_t(tb::GetBE16(length)) + 2;
    }
    uint8_t fi[kFileInfoSize];
    if (!ReadArchiveBytes(s.file, info, fi, sizeof(fi))) return kArchiveReaderError;
    a.label = ArchiveLabelFromFinderFlags(tb::GetBE16(fi + 12));
    a.locked = (c.header[9] & kEntryLocked) ? 1 : 0;
    a.type = tb::GetBE32(fi + 4);
    a.creator = tb::GetBE32(fi + 8);
    uint64_t size = tb::GetBE32(c.header + 38);
    if (tb::GetBE16(fi) & 1) size += tb::GetBE32(fi + 40);
    a.size = uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu));
    return tb::noErr;
}

}  // namespace

void QVASStuffIt5FilterName(const uint8_t* bytes, size_t count, Str255 name) {
    ArchiveNameFromUTF8(bytes, std::min(count, kMaxNameBytes), kArchiveNameLength, name);
}

OSErr QVASSetupStuffIt5Scanner(ArchiveScanner* scanner) {
    scanner->FileOpen = StuffIt5FileOpen;
    scanner->FileClose = StuffIt5FileClose;
    scanner->NextItem = StuffIt5NextItem;
    scanner->DirectoryScan = StuffIt5DirectoryScan;
    scanner->ExitDirectory = nullptr;
    scanner->FileScan = StuffIt5FileScan;
    return tb::noErr;
}
