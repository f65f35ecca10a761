// Scans one folder as a volume into a volume record with full catalog
// information and prints the time the walk took and the system time the
// process spent in it (all threads):
//   scan_bench DIR             ->   last line "items=N seconds=T processor=P system=S waited=W"
//   scan_bench --dump FILE DIR     the same, and writes the volume's records
//                                  and extension area to FILE, to compare walks
// or scans it end to end into a new catalog as the Scan command does
// (recognition, the walk, the volume joining the catalog; no identification file):
//   scan_bench --drive DIR     ->   the same last line
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "tests/support/ScanHarness.h"
#include "Toolbox/Events.h"

// Wall-clock, processor (user and system, all threads) and system seconds
// since the mark was made, and the seconds the walk's event checks spent
// waiting for events rather than working.
struct Mark {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double processor = ProcessorSeconds(), system = SystemSeconds();
    uint64_t waited = tb::WaitNextEventMicrosecondsWaited();
    static double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }
    static double SystemSeconds() {
        struct rusage u;
        getrusage(RUSAGE_SELF, &u);
        return Seconds(u.ru_stime);
    }
    static double ProcessorSeconds() {
        struct rusage u;
        getrusage(RUSAGE_SELF, &u);
        return Seconds(u.ru_utime) + Seconds(u.ru_stime);
    }
    void Print(uint32_t items) const {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::printf("items=%u seconds=%.3f processor=%.3f system=%.3f waited=%.3f\n", items, seconds,
                    ProcessorSeconds() - processor, SystemSeconds() - system,
                    double(tb::WaitNextEventMicrosecondsWaited() - waited) / 1e6);
    }
};

// The volume's records and extension area, as the walk left them.
static bool Dump(VolumeHandle volume, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const uint32_t count = VolumeRecordCount(volume);
    for (uint32_t i = 0; i < count; ++i) {
        FileDirInfo r;
        GetFileData(DataPtr{volume, kRootOffset + i * kRecordSize}, r, 0);
        std::fwrite(&r, sizeof r, 1, f);
    }
    if (volume->extData) std::fwrite(volume->extData->bytes, 1, tb::GetHandleSize(volume->extData), f);
    return std::fclose(f) == 0;
}

// ScanDrive into an empty catalog; the tree is read-only to the benchmark,
// so no identification file is written.
static int ScanWithDriver(tb::FSVolumeRefNum vRefNum) {
    gScanFlags |= kScanNoIdentFiles;
    CatalogWindowInfo winInfo;
    winInfo.windowType = catalogType;
    winInfo.startingSerial = 1;
    Mark mark;
    tb::OSErr err = ScanDrive(&winInfo, nullptr, vRefNum, true, false);
    VolumeHandle volume = winInfo.volumeListHead;
    if (err != tb::noErr || !volume) {
        std::fprintf(stderr, "scan_bench: the scan stopped with error %d\n", err);
        return 1;
    }
    FileDirInfo root;
    GetFileData(DataPtr{volume, kRootOffset}, root, winInfo.scratchRefNum);
    std::printf("folders=%u files=%u\n", root.descendantCount - volume->fileCount, volume->fileCount);
    mark.Print(root.descendantCount);
    ClearUndoStack();
    DeallocateMem(&winInfo);
    return 0;
}

int main(int argc, char** argv) {
    const bool drive = argc == 3 && std::string(argv[1]) == "--drive";
    const char* dumpTo = argc == 4 && std::string(argv[1]) == "--dump" ? argv[2] : nullptr;
    if (argc != 2 && !drive && !dumpTo) {
        std::fprintf(stderr, "usage: scan_bench [--drive | --dump FILE] DIR\n");
        return 2;
    }
    char* real = realpath(argv[argc - 1], nullptr);
    if (!real) {
        std::fprintf(stderr, "scan_bench: no folder %s\n", argv[argc - 1]);
        return 2;
    }
    std::string dir = real;
    std::free(real);

    gScanFlags = kDefaultScanFlags;
    tb::FSVolumeRefNum vRefNum = qvtest::MountFolderAsVolume(dir);
    if (vRefNum == 0) {
        std::fprintf(stderr, "scan_bench: %s does not show as a volume\n", dir.c_str());
        return 1;
    }
    if (drive) return ScanWithDriver(vRefNum);
    CatalogWindowInfo winInfo;
    Mark mark;
    qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(&winInfo, vRefNum);
    if (!out.volume) {
        std::fprintf(stderr, "scan_bench: the scan stopped with error %d\n", out.error);
        return 1;
    }
    std::printf("folders=%u files=%u\n", out.records - out.volume->fileCount, out.volume->fileCount);
    mark.Print(out.records);
    const bool dumped = !dumpTo || Dump(out.volume, dumpTo);
    DisposeVolume(out.volume);
    return dumped ? 0 : 1;
}
