// Catalog documents through real files: the reader and writer on open forks.
#include "tests/support/DocumentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "Sources/Palvek/filing.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentBuilder.h"

namespace qvtest {

// Sets `record` to null first and fills it only at the end, so after a failed read the caller has
// nothing to release. After a successful one the caller owns the record.
tb::OSErr ReadDocumentFile(const std::string& path, CatalogWindowInfo*& record, bool* imported) {
    record = nullptr;
    tb::FSRef ref;
    tb::FSIORefNum refNum = 0;
    tb::OSErr err = tb::FSPathMakeRef(path, ref);
    if (err == tb::noErr) err = tb::FSOpenFork(ref, tb::fsRdPerm, refNum);
    if (err != tb::noErr) return err;
    CatalogWindowInfo* provisional = NewCatalogWindowRecord(nullptr, tb::Rect{});
    CatalogWindowInfo* r = provisional;
    bool wasImported = false;
    // A Pascal string: the first byte is the length, 4, and no zero byte ends it.
    static const unsigned char kTitle[] = {4, 't', 'e', 's', 't'};
    err = ReadInFile(nullptr, r, refNum, kTitle, wasImported);
    // Closed before the result is looked at, so the failing and the succeeding path both release
    // the fork.
    tb::FSCloseFork(refNum);
    if (imported) *imported = wasImported;
    // A result of 1 counts as a usable read: the record is kept and handed over, and 1 still goes
    // back to the caller. Only other nonzero results dispose of the record.
    if (err != tb::noErr && err != 1) {
        DisposeCatalogWindowRecord(r);
        return err;
    }
    record = r;
    return err;
}

tb::OSErr ReadDocument(const std::string& path, const std::vector<uint8_t>& bytes, CatalogWindowInfo*& record,
                       bool* imported) {
    WriteFileBytes(path, bytes);
    return ReadDocumentFile(path, record, imported);
}

tb::OSErr WriteDocument(CatalogWindowInfo* record, const std::string& path, bool oldFormat,
                        std::vector<uint8_t>* bytes) {
    // Creates the file, or empties an existing one, so that the path names a real file before the
    // fork is opened and no bytes of a longer old document remain behind the new one.
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return tb::ioErr;
    ::close(fd);
    tb::FSRef ref;
    tb::FSIORefNum refNum = 0;
    tb::OSErr err = tb::FSPathMakeRef(path, ref);
    if (err == tb::noErr) err = tb::FSOpenFork(ref, tb::fsRdWrPerm, refNum);
    if (err != tb::noErr) return err;
    static const unsigned char kTitle[] = {4, 't', 'e', 's', 't'};
    err = WriteOutFile(record, refNum, kTitle, oldFormat);
    tb::FSCloseFork(refNum);
    // Read back after the fork is closed, and also when WriteOutFile failed, so `bytes` means
    // something only together with the result. The earlier returns leave it untouched.
    if (bytes) *bytes = ReadFileBytes(path);
    return err;
}

// The ext blocks of 60,000 bytes are longer than the windows the writer and
// the reader get when memory is short.
std::vector<uint8_t> SpillableCatalogDocument(const std::string& path) {
    CatalogBuilder builder;
    DiskSpec disk{"Big", 3, 1'000'000'000, 1000, 0, 0, 0, 1, "", {}};
    // 36 folders, each with 101 files, make 36 x (1 + 101) = 3,672 items.
    for (int f = 0; f < 36; ++f) {
        ItemSpec folder = Folder("folder " + std::to_string(f));
        for (int i = 0; i < 101; ++i) {
            ItemSpec file =
                File("a file with a name longer than the record keeps " + std::to_string(i), uint64_t(f * 1000 + i));
            // Files 0, 4, ... 100 get a comment, 26 in each folder. The numbers can repeat: file
            // 100 of folder 0 and file 0 of folder 1 both say "comment 100".
            if (i % 4 == 0) file.comment = "comment " + std::to_string(f * 100 + i);
            folder.children.push_back(file);
        }
        disk.items.push_back(folder);
    }
    VolumeHandle v = builder.AddDisk(disk);
    // 60,000 still fits the 16-bit length passed to PutItemExtData, whose limit is 65,535.
    const std::string large(60000, 'n');
    for (const char* item : {"folder 3/a file with a name longer than the record keeps 7", "folder 30",
                             "folder 35/a file with a name longer than the record keeps 100"}) {
        DataPtr at = FindItem(builder.info(), v, item);
        if (at.volume)
            PutItemExtData(builder.info(), at, builder.info()->noteExtID, large.data(), uint16_t(large.size()));
    }
    std::vector<uint8_t> bytes;
    if (WriteDocument(builder.info(), path, false, &bytes) != tb::noErr) bytes.clear();
    return bytes;
}

}  // namespace qvtest
