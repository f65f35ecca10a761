// The engine reader: StuffIt X, StuffIt and Zip archives through the archive
// engine's objects and properties. Each level holds references to engine
// objects, which ExitDirectory gives back. Calls the Toolbox's ArchiveEngine.
#include <cstring>

#include "Common/ArchiveScanners/archiveReader.h"
#include "Toolbox/Endian.h"

namespace {

// Opening acquires the engine, the archive and its root object in turn, then leaves the root
// cursor with an iterator over that object. NextItem moves the iterator and holds one entry at a
// time, and the scan calls read their properties from that held entry, so each scan has to follow
// a NextItem that reported an entry. DirectoryScan sets up a child cursor that is walked the same
// way. The scanner keeps the engine and archive while the cursors keep the objects, so levels are
// released before the archive.
constexpr uint32_t kOpenForListing = 7;
constexpr uint16_t kFinderAlias = 0x8000;
constexpr uint16_t kFinderInvisible = 0x4000;

// Each pointer counts as a reference to give back only while its flag is set; a failed acquire
// leaves the flag false, whatever the pointer holds.
struct EngineCursor {
    tb::ArchiveObject* folder;
    bool folderHeld;
    tb::ArchiveIterator* iterator;
    bool iteratorHeld;
    tb::ArchiveObject* current;
    bool currentHeld;
};

// References go back in the reverse of the order they were taken. Clearing the cursor afterwards
// makes a second call on the same level do nothing.
void ReleaseLevel(EngineCursor& c) {
    if (c.currentHeld) tb::ReleaseArchiveObject(c.current);
    if (c.iteratorHeld) tb::DisposeArchiveIterator(c.iterator);
    if (c.folderHeld) tb::ReleaseArchiveObject(c.folder);
    c = EngineCursor{};
}

// The flags let this undo an open that stopped at any step: an archive that was acquired but not
// opened is released without being closed.
void ReleaseArchive(ArchiveScanner& s) {
    if (s.archiveOpen) tb::CloseArchive(s.archive);
    if (s.archiveHeld) tb::ReleaseArchive(s.archive);
    if (s.engineHeld) tb::CloseStuffItEngine(s.engine);
    s.archiveOpen = s.archiveHeld = s.engineHeld = false;
    s.archive = nullptr;
    s.engine = nullptr;
}

// Starts a level on a folder object the cursor now holds.
bool StartLevel(EngineCursor& c) {
    if (tb::NewArchiveIterator(c.folder, c.iterator) != tb::noErr) return false;
    c.iteratorHeld = true;
    return true;
}

OSErr EngineFileOpen(ArchiveScanner& s, ArchiveDirCursor& cursor, const tb::FSRef& fileRef, const tb::FSCatalogInfo&,
                     const unsigned char*) {
    EngineCursor& c = CursorState<EngineCursor>(cursor);
    // The cursor is raw storage, so its flags mean nothing until they are cleared here; the
    // failure path below reads them.
    c = EngineCursor{};
    if (tb::OpenStuffItEngine(s.engine) != tb::noErr) return kArchiveReaderError;
    s.engineHeld = true;
    tb::ArchiveFSObject* file = nullptr;
    bool ok = tb::NewFSObjectFromFSRef(fileRef, 0, file) == tb::noErr;
    if (ok) {
        ok = tb::AcquireArchive(s.engine, file, s.archive) == tb::noErr;
        // The file object is needed only to acquire the archive, so it is disposed of whether or
        // not that succeeded.
        tb::DisposeFSObject(file);
    }
    if (ok) {
        s.archiveHeld = true;
        ok = tb::OpenArchive(s.engine, s.archive, kOpenForListing) == tb::noErr;
    }
    if (ok) {
        s.archiveOpen = true;
        ok = tb::AcquireRootArchiveObject(s.archive, c.folder) == tb::noErr;
    }
    if (ok) {
        c.folderHeld = true;
        ok = StartLevel(c);
    }
    if (!ok) {
        // The root level holds objects of the archive and therefore goes first.
        ReleaseLevel(c);
        ReleaseArchive(s);
        return kArchiveReaderError;
    }
    return tb::noErr;
}

// Gives back only what the scanner holds; the root level's references stay in its cursor until
// ExitDirectory is called for it.
OSErr EngineFileClose(ArchiveScanner& s) {
    ReleaseArchive(s);
    return tb::noErr;
}

OSErr EngineNextItem(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveItemKind& kind) {
    EngineCursor& c = CursorState<EngineCursor>(cursor);
    OSErr err;
    // With no entry held, as on the first call, the iterator's current object is taken; otherwise
    // the held one is released and the iterator advances.
    if (c.currentHeld) {
        tb::ReleaseArchiveObject(c.current);
        c.currentHeld = false;
        err = tb::AcquireNextArchiveObject(c.iterator, c.current);
    } else {
        err = tb::AcquireCurrentArchiveObject(c.iterator, c.current);
    }
    if (err == tb::kArchiveNoMoreObjects) {
        kind = kArchiveNoMoreItems;
        return tb::noErr;
    }
    if (err != tb::noErr) return kArchiveReaderError;
    c.currentHeld = true;
    // An object that cannot say whether it is a folder leaves the listing
    // in doubt; ending the folder there would drop the rest silently.
    uint8_t folder = 0;
    if (tb::GetArchiveObjectBooleanProperty(c.current, "folder", folder) != tb::noErr) return kArchiveReaderError;
    kind = folder ? kArchiveFolder : kArchiveFile;
    return tb::noErr;
}

// A property that may be absent: 0 then; false for any other failure.
bool Optional(OSErr err) { return err == tb::noErr || err == tb::kArchivePropertyAbsent; }

// The attributes folders and files share; `nameRequired` makes a missing name a failure.
bool TakeCommon(tb::ArchiveObject* object, bool nameRequired, ArchiveItemAttributes& a, uint16_t& finderFlags) {
    tb::ArchiveStringRef name;
    OSErr err = tb::AcquireArchiveObjectStringProperty(object, "name", name);
    if (err == tb::noErr) {
        const char* text = tb::GetCStringFromStringRef(name);
        ArchiveNamesFromUTF8(reinterpret_cast<const uint8_t*>(text), std::strlen(text), 255, a);
    } else if (nameRequired || err != tb::kArchivePropertyAbsent) {
        // A folder without a name passes and keeps the name already in the attributes; a file
        // without one fails.
        return false;
    }
    int32_t created = 0, modified = 0;
    if (!Optional(tb::GetArchiveObjectIntegerProperty(object, "creationDate", created)) ||
        !Optional(tb::GetArchiveObjectIntegerProperty(object, "modificationDate", modified)))
        return false;
    // The engine's integers are signed, and the cast restores the unsigned value: 3,000,000,000
    // seconds arrives as -1294967296.
    a.created = uint32_t(created);
    a.modified = uint32_t(modified);
    uint8_t info[16];
    if (!Optional(tb::GetArchiveObjectFinderInfo(object, info))) return false;
    // The flags follow the four-byte type and creator in the Finder info.
    finderFlags = tb::GetBE16(info + 8);
    a.label = ArchiveLabelFromFinderFlags(finderFlags);
    uint8_t locked = 0;
    if (!Optional(tb::GetArchiveObjectBooleanProperty(object, "locked", locked))) return false;
    a.locked = locked ? 1 : 0;
    return true;
}

OSErr EngineDirectoryScan(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveDirCursor& childCursor,
                          ArchiveItemAttributes& a) {
    EngineCursor& c = CursorState<EngineCursor>(cursor);
    EngineCursor& child = CursorState<EngineCursor>(childCursor);
    child = EngineCursor{};
    // The child takes its own reference to the folder, because the parent's next NextItem releases
    // the current one.
    if (tb::AcquireArchiveObject(c.current, child.folder) != tb::noErr) return kArchiveReaderError;
    child.folderHeld = true;
    uint16_t finderFlags = 0;
    // On failure the child is emptied here, leaving no references in it for ExitDirectory.
    if (!StartLevel(child) || !TakeCommon(c.current, false, a, finderFlags)) {
        ReleaseLevel(child);
        return kArchiveReaderError;
    }
    a.invisible = 0;
    return tb::noErr;
}

OSErr EngineExitDirectory(ArchiveScanner&, ArchiveDirCursor& cursor) {
    ReleaseLevel(CursorState<EngineCursor>(cursor));
    return tb::noErr;
}

OSErr EngineFileScan(ArchiveScanner&, ArchiveDirCursor& cursor, ArchiveItemAttributes& a) {
    tb::ArchiveObject* object = CursorState<EngineCursor>(cursor).current;
    uint16_t finderFlags = 0;
    if (!TakeCommon(object, true, a, finderFlags)) return kArchiveReaderError;
    a.alias = (finderFlags & kFinderAlias) ? 1 : 0;
    a.invisible = (finderFlags & kFinderInvisible) ? 1 : 0;
    int32_t size = 0, type = 0, creator = 0;
    if (!Optional(tb::GetArchiveObjectIntegerProperty(object, "compressedSize", size)) ||
        !Optional(tb::GetArchiveObjectIntegerProperty(object, "fileType", type)) ||
        !Optional(tb::GetArchiveObjectIntegerProperty(object, "fileCreator", creator)))
        return kArchiveReaderError;
    // This is the stored size, not the expanded one; an absent property reports 0.
    a.size = uint32_t(size);
    a.type = uint32_t(type);
    a.creator = uint32_t(creator);
    return tb::noErr;
}

}  // namespace

OSErr QVASSetupStuffItEngineScanner(ArchiveScanner* scanner) {
    scanner->FileOpen = EngineFileOpen;
    scanner->FileClose = EngineFileClose;
    scanner->NextItem = EngineNextItem;
    scanner->DirectoryScan = EngineDirectoryScan;
    // The other readers leave this operation null, since their cursors hold only plain values.
    scanner->ExitDirectory = EngineExitDirectory;
    scanner->FileScan = EngineFileScan;
    return tb::noErr;
}
