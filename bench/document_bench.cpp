// Writes and reads back a catalog document of 1,000,000 items over 20 disks
// and prints the items per second of each.
//   document_bench [FOLDER]   (the document is written in FOLDER, default /tmp)
#include <chrono>
#include <cstdio>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"

namespace {

// 20 disks x 1,000 folders x (1 folder + 49 files) gives the 1,000,000 items.
constexpr int kDisks = 20;
constexpr int kFoldersPerDisk = 1000;
constexpr int kFilesPerFolder = 49;  // 50,000 items per disk

qvtest::DiskSpec MakeDisk(int d) {
    qvtest::DiskSpec disk;
    disk.name = "Volume " + std::to_string(d);
    disk.serial = uint32_t(d + 1);
    disk.capacity = 2'000'000'000'000ull;
    for (int f = 0; f < kFoldersPerDisk; ++f) {
        qvtest::ItemSpec folder = qvtest::Folder("Folder " + std::to_string(f));
        folder.children.reserve(kFilesPerFolder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // The factor 100 exceeds the 49 files of a folder, so no two files of a disk share a
            // name: folder 3, file 7 becomes document_307.txt.
            qvtest::ItemSpec file = qvtest::File("document_" + std::to_string(f * 100 + i) + ".txt", 1000 + i);
            // 3,000,000,000 is past the signed 32-bit range, so the sum stays unsigned.
            file.created = 3'000'000'000u + uint32_t(i);
            file.modified = file.created + 60;
            // Files 0 and 25 of each folder get a comment, 40,000 in the whole catalog.
            if (i % 25 == 0) file.comment = "reviewed";
            folder.children.push_back(std::move(file));
        }
        disk.items.push_back(std::move(folder));
    }
    return disk;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::string path = folder + "/document_bench.qvc";
    SetDefaultPreferences();
    // Alerts are answered with 1 and their number goes to stderr, which keeps them out of the
    // figures on stdout.
    SetAlertAnswerer([](const AlertRequest& a) -> int16_t {
        std::fprintf(stderr, "alert %d\n", a.number);
        return 1;
    });
    qvtest::CatalogBuilder builder;
    for (int d = 0; d < kDisks; ++d) builder.AddDisk(MakeDisk(d));
    // Counts folders and files but not the disks themselves; the cast makes the whole product
    // floating point.
    const double items = double(kDisks) * kFoldersPerDisk * (1 + kFilesPerFolder);

    // Start values far above a real run, so the first run replaces them.
    double bestWrite = 1e9, bestRead = 1e9;
    size_t bytes = 0;
    // The fastest write and the fastest read are kept separately and may come from different runs.
    for (int run = 0; run < 3; ++run) {
        std::vector<uint8_t> image;
        auto start = std::chrono::steady_clock::now();
        if (qvtest::WriteDocument(builder.info(), path, false) != tb::noErr) {
            std::fprintf(stderr, "document_bench: the write failed\n");
            return 1;
        }
        bestWrite = std::min(bestWrite, Seconds(start));
        start = std::chrono::steady_clock::now();
        CatalogWindowInfo* record = nullptr;
        // The record is looked at only after a read without error; the disk count then guards
        // against timing an incomplete catalog.
        if (qvtest::ReadDocumentFile(path, record) != tb::noErr || record->volumeCount != kDisks) {
            std::fprintf(stderr, "document_bench: the read failed\n");
            return 1;
        }
        bestRead = std::min(bestRead, Seconds(start));
        // Released after the read time is taken, so disposal does not count and the next run
        // starts without this record.
        DisposeCatalogWindowRecord(record);
        ReleaseFilingBuffers();
    }
    for (TaggedBlock* b = builder.info()->taggedBlocks; b;) {
        // The link is saved first because the block is deleted before the loop moves on.
        TaggedBlock* next = b->next;
        tb::DisposeHandle(b->data);
        delete b;
        b = next;
    }
    // Keeps the builder's record from pointing at the deleted blocks.
    builder.info()->taggedBlocks = nullptr;
    // Sizes the file left by the last run; it must come before the removal, and bytes stays 0 if
    // the file does not open.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        bytes = size_t(std::ftell(f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    std::printf("document: %.0f items over %d disks, %zu bytes\n", items, kDisks, bytes);
    std::printf("write: %.3f s, %.2f million items per second\n", bestWrite, items / bestWrite / 1e6);
    std::printf("read:  %.3f s, %.2f million items per second\n", bestRead, items / bestRead / 1e6);
    return 0;
}
