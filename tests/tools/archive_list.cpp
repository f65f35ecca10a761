// archive_list FILE: prints an archive's tree as a scan would catalogue it,
// one line per entry (depth, kind, name as UTF-8, type, creator, size by the
// reader's rule), or "cannot read" and why, with a non-zero exit.
#include <cstdio>
#include <string>
#include <vector>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/archiveScanner.h"
#include "Toolbox/Text.h"
#include "tests/support/ArchiveListing.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_list FILE\n");
        return 2;
    }
    SetDefaultPreferences();
    gScanFlags |= kScanStuffItZipArchives | kScanCompactProArchives;
    tb::FSRef ref;
    tb::FSCatalogInfo info;
    if (tb::FSPathMakeRef(argv[1], ref) != tb::noErr || tb::FSGetCatalogInfo(ref, info) != tb::noErr) {
        std::printf("cannot read: the file cannot be found\n");
        return 1;
    }
    Str255 name;
    const std::string leaf = tb::FSRefName(ref);
    tb::FileNameToPStr(leaf.data(), leaf.size(), name);
    ArchiveScannerType reader = kNoArchiveScanner;
    QVASFindArchiveScannerType(ref, info, name, reader);
    if (reader == kNoArchiveScanner) {
        std::printf("cannot read: not an archive by its type, creator or name\n");
        return 1;
    }
    std::vector<qvtest::ListedItem> items;
    std::string why;
    if (!qvtest::ListArchive(reader, argv[1], items, why)) {
        std::printf("cannot read: %s\n", why.c_str());
        return 1;
    }
    std::printf("reader: %s\n", qvtest::ArchiveReaderName(reader));
    for (const auto& item : items) std::printf("%s\n", qvtest::FormatListedItem(item).c_str());
    return 0;
}
