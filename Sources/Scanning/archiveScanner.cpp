// The archive framework as the walk sees it. No archive reader is installed
// yet, so every file is catalogued as a plain file.
#include "Sources/Scanning/archiveScanner.h"

OSErr QVASFindArchiveScannerType(const tb::FSCatalogInfo& catalogInfo, const unsigned char* name,
                                 ArchiveScannerType& scannerType) {
    (void)catalogInfo;
    (void)name;
    scannerType = 0;
    return tb::noErr;
}
