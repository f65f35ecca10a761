// Catalog documents through real files: the reader and writer on open forks.
#include "tests/support/DocumentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "Sources/Palvek/filing.h"
#include "tests/support/DocumentBuilder.h"

namespace qvtest {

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
    static const unsigned char kTitle[] = {4, 't', 'e', 's', 't'};
    err = ReadInFile(nullptr, r, refNum, kTitle, wasImported);
    tb::FSCloseFork(refNum);
    if (imported) *imported = wasImported;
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
    if (bytes) *bytes = ReadFileBytes(path);
    return err;
}

}  // namespace qvtest
