// The archive copier: replays an unchanged archive's entries from the disk's
// old catalogued copy instead of opening the archive. Calls dataMem's item access.
#include <cstring>
#include <string>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Sources/Windows/windows.h"

namespace {

struct CopierCursor {
    uint32_t next;        // offset of the next old record of this level
    uint32_t left;        // records left in this level
    FileDirInfo current;  // the old record last reported
    uint32_t currentOffset;
};

void StartLevel(CopierCursor& c, const FileDirInfo& container) {
    c.next = container.firstChild;
    c.left = container.childCount;
}

// The attributes both kinds of entry share, from the old record. The name is
// taken whole: a long name and a UTF-8 name come along with the record's.
void CopyCommonAttributes(ArchiveScanner& s, const CopierCursor& c, ArchiveItemAttributes& a) {
    const FileDirInfo& r = c.current;
    const DataPtr item{s.oldItem.volume, c.currentOffset};
    GetItemName(s.winInfo, item, r, a.name);
    std::string unicode;
    if (GetUnicodeName(s.winInfo, item, r, unicode) && unicode.size() <= sizeof a.unicodeName) {
        a.unicodeLength = uint16_t(unicode.size());
        std::memcpy(a.unicodeName, unicode.data(), unicode.size());
    }
    a.created = r.created;
    a.modified = r.modified;
    a.label = uint8_t((r.flags & kFDLabelMask) >> 2);
    a.locked = (r.flags & kFDLocked) ? 1 : 0;
    a.invisible = (r.flags & kFDInvisible) ? 1 : 0;
}

OSErr CopierFileOpen(ArchiveScanner& s, ArchiveDirCursor& cursor, const tb::FSRef&, const tb::FSCatalogInfo&,
                     const unsigned char*) {
    FileDirInfo archive;
    GetFileData(s.oldItem, archive, s.winInfo->scratchRefNum);
    StartLevel(CursorState<CopierCursor>(cursor), archive);
    return tb::noErr;
}

OSErr CopierFileClose(ArchiveScanner&) { return tb::noErr; }

OSErr CopierNextItem(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemKind& kind) {
    CopierCursor& c = CursorState<CopierCursor>(cursor);
    if (c.left == 0 || c.next == 0) {
        kind = kArchiveNoMoreItems;
        return tb::noErr;
    }
    c.left--;
    c.currentOffset = c.next;
    GetFileData(DataPtr{s.oldItem.volume, c.next}, c.current, s.winInfo->scratchRefNum);
    kind = (c.current.flags & kFDContainer) ? kArchiveFolder : kArchiveFile;
    c.next = c.current.nextSibling;
    return tb::noErr;
}

OSErr CopierDirectoryScan(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveDirCursor& childCursor,
                          ArchiveItemAttributes& a) {
    const FileDirInfo& r = CursorState<CopierCursor>(cursor).current;
    CopyCommonAttributes(s, CursorState<CopierCursor>(cursor), a);
    StartLevel(CursorState<CopierCursor>(childCursor), r);
    return tb::noErr;
}

OSErr CopierFileScan(ArchiveScanner& s, ArchiveDirCursor& cursor, ArchiveItemAttributes& a) {
    const FileDirInfo& r = CursorState<CopierCursor>(cursor).current;
    CopyCommonAttributes(s, CursorState<CopierCursor>(cursor), a);
    a.size = uint32_t(r.size);
    a.type = r.fileType;
    a.creator = r.fileCreator;
    a.alias = (r.flags & kFDAlias) ? 1 : 0;
    return tb::noErr;
}

}  // namespace

OSErr QVASSetupArchiveCopier(ArchiveScanner* scanner, CatalogWindowInfo* winInfo, const DataPtr& oldItem) {
    scanner->FileOpen = CopierFileOpen;
    scanner->FileClose = CopierFileClose;
    scanner->NextItem = CopierNextItem;
    scanner->DirectoryScan = CopierDirectoryScan;
    scanner->ExitDirectory = nullptr;
    scanner->FileScan = CopierFileScan;
    scanner->oldItem = oldItem;
    scanner->winInfo = winInfo;
    return tb::noErr;
}
