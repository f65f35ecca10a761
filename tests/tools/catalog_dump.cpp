// catalog_dump FILE: reads a catalog document and prints its header, tagged
// blocks, disks and items in storage order; exits non-zero with the error
// when the document cannot be read.
#include <cstdio>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "tests/support/CatalogDump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalog_dump FILE\n");
        return 2;
    }
    SetDefaultPreferences();
    // Alerts are reported and answered with their default button.
    SetAlertAnswerer([](const AlertRequest& a) -> int16_t {
        std::fprintf(stderr, "alert %d\n", a.number);
        return 1;
    });
    tb::FSRef ref;
    tb::FSIORefNum refNum = 0;
    OSErr err = tb::FSPathMakeRef(argv[1], ref);
    if (err == tb::noErr) err = tb::FSOpenFork(ref, tb::fsRdPerm, refNum);
    CatalogWindowInfo* record = nullptr;
    bool imported = false;
    if (err == tb::noErr) {
        record = NewCatalogWindowRecord(nullptr, tb::Rect{});
        err = record ? ReadInFile(nullptr, record, refNum, reinterpret_cast<const unsigned char*>("\0"), imported)
                     : OSErr(tb::memFullErr);
        tb::FSCloseFork(refNum);
    }
    if (err != tb::noErr) {
        std::fprintf(stderr, "catalog_dump: cannot read %s: error %d\n", argv[1], err);
        DisposeCatalogWindowRecord(record);
        return 1;
    }
    std::fputs(qvtest::DumpCatalog(record).c_str(), stdout);
    if (imported) std::puts("imported old format");
    DisposeCatalogWindowRecord(record);
    return 0;
}
