// Copies a folder of N catalog entries (folders of 1,000 files) to another
// disk of the same catalog, as a drop onto another disk's folder does for the
// catalog, and prints the time the copy took:
//   copy_bench N   -> last line "items=N seconds=T cpu=C system=S"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/ItemManipulation/copyItems.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ProcessorTime.h"

int main(int argc, char** argv) {
    const long n = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (n < 1000) {
        std::fprintf(stderr, "usage: copy_bench N (N >= 1000)\n");
        return 2;
    }
    qvtest::StartApplicationForTests();
    qvtest::CatalogBuilder catalog;
    qvtest::DiskSpec from;
    from.name = "From";
    from.serial = 1;
    qvtest::ItemSpec top = qvtest::Folder("Top");
    long made = 1;
    for (long f = 0; made < n; ++f) {
        qvtest::ItemSpec folder = qvtest::Folder("Folder " + std::to_string(f));
        ++made;
        for (long i = 0; i < 999 && made < n; ++i, ++made)
            folder.children.push_back(qvtest::File("file " + std::to_string(i), uint64_t(i)));
        top.children.push_back(std::move(folder));
    }
    from.items = {std::move(top)};
    VolumeHandle source = catalog.AddDisk(from);
    qvtest::DiskSpec to;
    to.name = "To";
    to.serial = 2;
    to.items = {qvtest::Folder("Inbox")};
    VolumeHandle target = catalog.AddDisk(to);
    CatalogWindowInfo* info = catalog.info();

    double cpu0, system0, cpu1, system1;
    qvtest::ProcessorSeconds(cpu0, system0);
    const auto start = std::chrono::steady_clock::now();
    const OSErr err = CICopyBetweenVolumes(info, nullptr, qvtest::FindItem(info, source, "Top"), info, nullptr,
                                           qvtest::FindItem(info, target, "Inbox"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qvtest::ProcessorSeconds(cpu1, system1);
    ResetLongOperation();
    std::printf("items=%ld seconds=%.3f cpu=%.3f system=%.3f\n", made, seconds, cpu1 - cpu0, system1 - system0);
    return err == tb::noErr && target->fileCount == source->fileCount ? 0 : 1;
}
