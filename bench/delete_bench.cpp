// Scans one folder as a volume into a catalog, selects every folder directly
// in it and deletes them at once, as Items > Delete does (the confirmation
// answered by the benchmark), and prints the time the deletion took:
//   delete_bench DIR   ->   last line "items=N seconds=T cpu=C system=S"
// The folder is gone afterwards.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ScanHarness.h"

namespace {

// Processor seconds (user and system) and system seconds of the process.
void ProcessorSeconds(double& cpu, double& system) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    system = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
    cpu = system + double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: delete_bench DIR\n");
        return 2;
    }
    qvtest::StartApplicationForTests();
    const tb::FSVolumeRefNum volume = qvtest::MountFolderAsVolume(argv[1]);
    if (volume == 0) {
        std::fprintf(stderr, "delete_bench: %s does not stand as a volume\n", argv[1]);
        return 1;
    }
    qvtest::CatalogBuilder catalog;
    CatalogWindowInfo* info = catalog.info();
    qvtest::ScanOutcome scanned = qvtest::ScanVolumeForTest(info, volume);
    if (!scanned.volume) {
        std::fprintf(stderr, "delete_bench: the scan stopped with error %d\n", scanned.error);
        return 1;
    }
    InsertDiskIntoList(info, scanned.volume, false);
    RecountShownLines(info);
    FileDirInfo root;
    GetFileData(DataPtr{scanned.volume, kRootOffset}, root, info->scratchRefNum);
    const uint32_t items = root.descendantCount;
    int32_t row = 1;
    for (DataPtr child{scanned.volume, root.firstChild}; child.offset != 0;) {
        FileDirInfo record;
        GetFileData(child, record, info->scratchRefNum);
        if (record.flags & kFDContainer) AddASelection(info, nullptr, child, record, row++, true, 0, false);
        child.offset = record.nextSibling;
    }
    SetAlertAnswerer([](const AlertRequest& r) { return int16_t(r.number == 76 ? 1 : r.flags & 0x0F); });

    double cpu0, system0, cpu1, system1;
    ProcessorSeconds(cpu0, system0);
    const auto start = std::chrono::steady_clock::now();
    DoDelete(HeaderOf(info), nullptr, kUndoDelete, false, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ProcessorSeconds(cpu1, system1);
    std::printf("items=%u seconds=%.3f cpu=%.3f system=%.3f\n", items, seconds, cpu1 - cpu0, system1 - system0);
    return info->totalFiles == 0 ? 0 : 1;
}
