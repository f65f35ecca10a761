// Scans one folder as a volume into a catalog and deletes at once, as
// Items > Delete does (the confirmation answered by the benchmark), and
// prints the time the deletion took:
//   delete_bench DIR            every folder directly in DIR, selected in the catalog
//   delete_bench --report DIR   every file, listed in a search report and all its rows selected
//   -> last line "items=N seconds=T cpu=C system=S"
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ProcessorTime.h"
#include "tests/support/ScanHarness.h"

namespace {

// The children of a container, in chain order.
std::vector<DataPtr> Children(CatalogWindowInfo* info, const DataPtr& container) {
    std::vector<DataPtr> children;
    FileDirInfo record;
    GetFileData(container, record, info->scratchRefNum);
    for (DataPtr child{container.volume, record.firstChild}; child.offset != 0; child.offset = record.nextSibling) {
        GetFileData(child, record, info->scratchRefNum);
        children.push_back(child);
    }
    return children;
}

bool IsFolder(CatalogWindowInfo* info, const DataPtr& p) {
    FileDirInfo record;
    GetFileData(p, record, info->scratchRefNum);
    return (record.flags & kFDContainer) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool report = argc == 3 && std::string(argv[1]) == "--report";
    if (argc != 2 && !report) {
        std::fprintf(stderr, "usage: delete_bench [--report] DIR\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    qvtest::StartApplicationForTests();
    const tb::FSVolumeRefNum volume = qvtest::MountFolderAsVolume(dir);
    if (volume == 0) {
        std::fprintf(stderr, "delete_bench: %s does not stand as a volume\n", dir);
        return 1;
    }
    qvtest::CatalogBuilder scanned;
    qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(scanned.info(), volume);
    if (!out.volume) {
        std::fprintf(stderr, "delete_bench: the scan stopped with error %d\n", out.error);
        return 1;
    }
    InsertDiskIntoList(scanned.info(), out.volume, false);
    // The catalog in a window of its own, as the user has it.
    const std::string document = std::string(dir) + ".qvc";
    WindowRef catalogWindow = qvtest::OpenBuiltCatalog(scanned, document);
    std::remove(document.c_str());
    CatalogWindowInfo* info = qvtest::Catalog(catalogWindow);
    if (!info || !info->volumeListHead) return 1;
    const DataPtr root{info->volumeListHead, kRootOffset};
    SetAlertAnswerer([](const AlertRequest& r) { return int16_t(r.number == 76 ? 1 : r.flags & 0x0F); });

    WindowInfoHeader* target = HeaderOf(info);
    WindowRef targetWindow = catalogWindow;
    uint32_t items = 0;
    if (!report) {
        int32_t row = 1;
        for (const DataPtr& child : Children(info, root)) {
            if (!IsFolder(info, child)) continue;
            FileDirInfo record;
            GetFileData(child, record, info->scratchRefNum);
            AddASelection(info, catalogWindow, child, record, row++, true, 0, false);
            items += 1 + record.descendantCount;
        }
    } else {
        std::vector<ReportItem> hits;
        for (const DataPtr& folder : Children(info, root))
            if (IsFolder(info, folder))
                for (const DataPtr& file : Children(info, folder)) hits.push_back(ReportItem{file, 0});
        tb::Handle list = tb::NewHandleClear(hits.size() * sizeof(ReportItem));
        std::copy(hits.begin(), hits.end(), reinterpret_cast<ReportItem*>(list->bytes));
        if (!SetupSearchResultWindow(info, catalogWindow, list, int32_t(hits.size()))) return 1;
        targetWindow = gSearchResultWindow;
        target = GetWindowRecord(targetWindow);
        RDoSelectAll(ReportRecord(target), targetWindow);
        items = uint32_t(hits.size());
    }

    double cpu0, system0, cpu1, system1;
    qvtest::ProcessorSeconds(cpu0, system0);
    const auto start = std::chrono::steady_clock::now();
    DoDelete(target, targetWindow, kUndoDelete, false, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qvtest::ProcessorSeconds(cpu1, system1);
    std::printf("items=%u seconds=%.3f cpu=%.3f system=%.3f\n", items, seconds, cpu1 - cpu0, system1 - system0);
    return info->totalFiles == 0 ? 0 : 1;
}
