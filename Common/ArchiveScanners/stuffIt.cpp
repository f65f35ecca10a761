// The classic StuffIt reader: the archive's 112-byte entry headers, read one
// after another or followed along their links, from the data fork. Nothing is
// decompressed; sizes are the stored (compressed) sizes of both forks.
#include <cstring>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Toolbox/Endian.h"

namespace {

constexpr size_t kHeaderSize = 22;
constexpr size_t kEntrySize = 112;
constexpr uint32_t kSignature = tb::FourCC("SIT!");
constexpr uint32_t kSecondSignature = tb::FourCC("rLau");
constexpr uint8_t kKindMask = 0x21;
constexpr uint8_t kFolderStart = 0x20;
constexpr uint8_t kFolderEnd = 0x21;
constexpr uint16_t kFinderAlias = 0x8000;

struct StuffItCursor {
    uint64_t next;        // position of the next entry, 0 for none
    uint32_t left;        // entries the level may still hold
    uint8_t sequential;   // entries follow one another rather than links
    uint8_t entry[kEntrySize];
};

OSErr StuffItFileOpen(ArchiveScanner& s, ArchiveDirCursor& cursor, const tb::FSRef& fileRef,
                      const tb::FSCatalogInfo&, const unsigned char*) {
    if (!OpenArchiveFile(fileRef, s.file)) return kArchiveReaderError;
    uint8_t h[kHeaderSize];
    const bool accepted = ReadArchiveBytes(s.file, 0, h, sizeof(h)) && tb::GetBE32(h) == kSignature &&
                          tb::GetBE32(h + 6) == s.file.size && tb::GetBE32(h + 10) == kSecondSignature &&
                          (h[14] == 1 || h[14] == 2);
    if (!accepted) {
        CloseArchiveFile(s.file);
        return kArchiveReaderError;
    }
    StuffItCursor& c = CursorState<StuffItCursor>(cursor);
    const uint16_t entries = tb::GetBE16(h + 4);
    const uint32_t linkedStart = tb::GetBE32(h + 16);
    c.sequential = h[14] == 1 && linkedStart == 0;
    c.left = entries;
    c.next = entries == 0 ? 0 : c.sequential ? kHeaderSize : linkedStart;
    return tb::noErr;
}

OSErr StuffItFileClose(ArchiveScanner& s) { return CloseArchiveFile(s.file); }

OSErr StuffItNextItem(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemKind& kind) {
    StuffItCursor& c = CursorState<StuffItCursor>(cursor);
    kind = kArchiveNoMoreItems;
    if (c.next == 0 || c.left == 0) return tb::noErr;
    const uint64_t at = c.next;
    // A link that points back at an entry already read would loop for ever.
    if (!s.guard.FirstVisit(at) || !ReadArchiveBytes(s.file, at, c.entry, kEntrySize)) return kArchiveReaderError;
    const uint8_t method = c.entry[0] & kKindMask;
    if (method == kFolderEnd) {
        c.next = 0;
        return tb::noErr;
    }
    if (c.sequential) {
        c.next = at + kEntrySize + tb::GetBE32(c.entry + 92) + tb::GetBE32(c.entry + 96) + c.entry[104] +
                 c.entry[105];
        c.left--;
    } else {
        const uint32_t link = tb::GetBE32(c.entry + 54);
        c.next = link == tb::GetBE32(c.entry + 50) ? 0 : link;
    }
    kind = method == kFolderStart ? kArchiveFolder : kArchiveFile;
    return tb::noErr;
}

// Name, dates and label, which folders and files share; false for a name
// longer than a catalog name.
bool TakeCommon(const uint8_t* e, ArchiveItemAttributes& a) {
    if (e[2] > kArchiveNameLength) return false;
    a.name[0] = e[2];
    std::memcpy(a.name + 1, e + 3, e[2]);
    a.created = tb::GetBE32(e + 76);
    a.modified = tb::GetBE32(e + 80);
    a.label = ArchiveLabelFromFinderFlags(tb::GetBE16(e + 74));
    return true;
}

OSErr StuffItDirectoryScan(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveDirCursor& childCursor,
                           ArchiveItemAttributes& a) {
    const StuffItCursor& c = CursorState<StuffItCursor>(cursor);
    if (!TakeCommon(c.entry, a)) return kArchiveReaderError;
    StuffItCursor& child = CursorState<StuffItCursor>(childCursor);
    child.sequential = c.sequential;
    child.left = UINT32_MAX;
    child.next = tb::GetBE32(c.entry + 62);
    return tb::noErr;
}

OSErr StuffItFileScan(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveItemAttributes& a) {
    const StuffItCursor& c = CursorState<StuffItCursor>(cursor);
    if (!TakeCommon(c.entry, a)) return kArchiveReaderError;
    a.type = tb::GetBE32(c.entry + 66);
    a.creator = tb::GetBE32(c.entry + 70);
    a.alias = (tb::GetBE16(c.entry + 74) & kFinderAlias) ? 1 : 0;
    const uint64_t size = uint64_t(tb::GetBE32(c.entry + 92)) + tb::GetBE32(c.entry + 96);
    a.size = uint32_t(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    return tb::noErr;
}

}  // namespace

OSErr QVASSetupStuffItScanner(ArchiveScanner* scanner) {
    scanner->FileOpen = StuffItFileOpen;
    scanner->FileClose = StuffItFileClose;
    scanner->NextItem = StuffItNextItem;
    scanner->DirectoryScan = StuffItDirectoryScan;
    scanner->ExitDirectory = nullptr;
    scanner->FileScan = StuffItFileScan;
    return tb::noErr;
}
