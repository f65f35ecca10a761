// Lists an archive through a reader's operations, level by level.
#include "tests/support/ArchiveListing.h"

#include <cstring>
#include <memory>

#include "Sources/Palvek/filing.h"
#include "Toolbox/Text.h"

namespace qvtest {

namespace {

void Preset(ArchiveItemAttributes& a) {
    std::memset(&a, 0, sizeof(a));
    std::memcpy(a.name, "\x09<no name>", 10);
    a.type = a.creator = tb::FourCC("????");
}

// Walks one level until the reader reports no more items. A folder is pushed before its contents
// are listed, so `items` comes out depth-first. On failure `why` is set and the items gathered so
// far stay in the list.
bool ListLevel(ArchiveScanner& s, ArchiveDirCursor& cursor, uint16_t depth, std::vector<ListedItem>& items,
               std::string& why) {
    for (;;) {
        ArchiveItemKind kind = kArchiveNoMoreItems;
        if (s.NextItem(s, cursor, kind) != tb::noErr) return why = "an entry header is damaged", false;
        if (kind == kArchiveNoMoreItems) return true;
        // The guard belongs to the scanner, so all levels count against the same one.
        if (!s.guard.CountEntry()) return why = "more entries than an archive may hold", false;
        ArchiveItemAttributes a;
        Preset(a);
        ListedItem item;
        item.depth = depth;
        item.folder = kind == kArchiveFolder;
        if (item.folder) {
            // The top level has depth 1, so a folder found at depth kMaxFolderDepth is refused
            // even if it is empty. This also bounds the recursion.
            if (depth >= kMaxFolderDepth) return why = "folders nested deeper than a catalog holds", false;
            auto child = std::make_unique<ArchiveDirCursor>();
            std::memset(child.get(), 0, sizeof(*child));
            if (s.DirectoryScan(s, cursor, *child, a) != tb::noErr) return why = "a folder entry is damaged", false;
            item.name = tb::PStrToUTF8(a.name);
            item.created = a.created;
            item.modified = a.modified;
            items.push_back(item);
            bool ok = ListLevel(s, *child, uint16_t(depth + 1), items, why);
            // The child directory is left even when its listing failed, before the failure goes
            // up, so nested directories are left innermost first. The operation is optional, hence
            // the test.
            if (s.ExitDirectory) s.ExitDirectory(s, *child);
            if (!ok) return false;
        } else {
            if (s.FileScan(s, cursor, a) != tb::noErr) return why = "a file entry is damaged", false;
            item.name = tb::PStrToUTF8(a.name);
            item.type = a.type;
            item.creator = a.creator;
            item.size = a.size;
            item.created = a.created;
            item.modified = a.modified;
            items.push_back(item);
        }
    }
}

}  // namespace

// Takes the bytes from the highest to the lowest: 0x54455854 gives "TEXT", and 0 gives "....".
std::string FourCCText(uint32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = uint8_t(code >> shift);
        s += (b >= 0x20 && b < 0x7F) ? char(b) : '.';
    }
    return s;
}

const char* ArchiveReaderName(ArchiveScannerType reader) {
    switch (reader) {
    case kStuffItScanner: return "StuffIt";
    case kCompactProScanner: return "Compact Pro";
    case kStuffItEngineScanner: return "engine";
    case kStuffItEngineZipScanner: return "engine (Zip)";
    case kStuffIt5Scanner: return "StuffIt 5";
    default: return "none";
    }
}

// Opens the file through the chosen reader's operations, lists it from the top level and closes
// it. `items` is emptied first; `why` is written only on failure, so it keeps its old text after a
// success.
bool ListArchive(ArchiveScannerType reader, const std::string& path, std::vector<ListedItem>& items, std::string& why) {
    items.clear();
    tb::FSRef ref;
    tb::FSCatalogInfo info;
    if (tb::FSPathMakeRef(path, ref) != tb::noErr || tb::FSGetCatalogInfo(ref, info) != tb::noErr) {
        why = "the file cannot be found";
        return false;
    }
    auto s = std::make_unique<ArchiveScanner>();
    // The setup call fills in the operations used below. Both engine kinds share one setup and
    // differ here only in the name that messages show.
    switch (reader) {
    case kStuffItScanner: QVASSetupStuffItScanner(s.get()); break;
    case kCompactProScanner: QVASSetupCompactProScanner(s.get()); break;
    case kStuffIt5Scanner: QVASSetupStuffIt5Scanner(s.get()); break;
    case kStuffItEngineScanner:
    case kStuffItEngineZipScanner: QVASSetupStuffItEngineScanner(s.get()); break;
    default: why = "no reader reads it"; return false;
    }
    auto top = std::make_unique<ArchiveDirCursor>();
    std::memset(top.get(), 0, sizeof(*top));
    Str255 name;
    const std::string leaf = tb::FSRefName(ref);
    tb::FileNameToPStr(leaf.data(), leaf.size(), name);
    // ExitDirectory and FileClose run only after a successful open; a refused file returns at
    // once.
    if (s->FileOpen(*s, *top, ref, info, name) != tb::noErr) {
        why = std::string("the ") + ArchiveReaderName(reader) + " reader does not accept the file";
        if (reader == kStuffItEngineScanner) why += " (is unar's lsar installed?)";
        return false;
    }
    // The result is held back until the directory is left and the file closed, so a damaged
    // archive is closed too.
    bool ok = ListLevel(*s, *top, 1, items, why);
    if (s->ExitDirectory) s->ExitDirectory(*s, *top);
    s->FileClose(*s);
    return ok;
}

// A file reads like "2 file notes TEXT ttxt 120"; a folder stops after its name, as in "1 folder
// Docs".
std::string FormatListedItem(const ListedItem& item) {
    std::string line = std::to_string(item.depth) + (item.folder ? " folder " : " file ") + item.name;
    if (!item.folder)
        line += " " + FourCCText(item.type) + " " + FourCCText(item.creator) + " " + std::to_string(item.size);
    return line;
}

}  // namespace qvtest
