// catalog_scan DIR OUT.qvc: scans a folder as a mounted volume into a new
// catalog with the scan driver, archives included, and saves the catalog as
// a document (no identification file is left in the folder). Exits non-zero
// with the error when the scan or the save fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ScanHarness.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalog_scan DIR OUT.qvc\n");
        return 2;
    }
    char* real = realpath(argv[1], nullptr);
    if (!real) {
        std::fprintf(stderr, "catalog_scan: no folder %s\n", argv[1]);
        return 2;
    }
    const std::string dir = real;
    std::free(real);
    SetDefaultPreferences();
    gScanFlags |= kScanNoIdentFiles;
    SetAlertAnswerer([](const AlertRequest& a) -> int16_t {
        std::fprintf(stderr, "alert %d\n", a.number);
        return 1;
    });
    tb::FSVolumeRefNum vRefNum = qvtest::MountFolderAsVolume(dir);
    if (vRefNum == 0) {
        std::fprintf(stderr, "catalog_scan: %s does not show as a volume\n", dir.c_str());
        return 1;
    }
    CatalogWindowInfo* catalog = NewCatalogWindowRecord(nullptr, tb::Rect{});
    catalog->startingSerial = 1;
    OSErr err = ScanDrive(catalog, nullptr, vRefNum, true, false);
    if (err == tb::noErr && !catalog->volumeListHead) err = tb::userCanceledErr;
    if (err == tb::noErr) err = qvtest::WriteDocument(catalog, argv[2], false);
    ClearUndoStack();
    if (err != tb::noErr) std::fprintf(stderr, "catalog_scan: error %d\n", err);
    else std::printf("%u items, %u archives\n", catalog->totalFiles, catalog->totalArchives);
    DisposeCatalogWindowRecord(catalog);
    return err == tb::noErr ? 0 : 1;
}
