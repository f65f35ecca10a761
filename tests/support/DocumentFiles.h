// Reading and writing catalog documents through files, for tests and benchmarks.
#pragma once

#include <string>
#include <vector>

#include "Sources/Windows/windows.h"

namespace qvtest {

// Writes `bytes` to `path` and reads it as a document into a new record
// (`record` is null when the read failed; the provisional record is released).
tb::OSErr ReadDocument(const std::string& path, const std::vector<uint8_t>& bytes, CatalogWindowInfo*& record,
                       bool* imported = nullptr);
// Reads the document at `path`.
tb::OSErr ReadDocumentFile(const std::string& path, CatalogWindowInfo*& record, bool* imported = nullptr);
// Writes the catalog to `path` and returns the file's bytes.
tb::OSErr WriteDocument(CatalogWindowInfo* record, const std::string& path, bool oldFormat,
                        std::vector<uint8_t>* bytes = nullptr);

// Writes to `path`, and answers, a document of one disk of 3,672 items whose
// item and ext areas are larger than the work buffers a small memory leaves:
// long names, comments, and three ext blocks of 60,000 bytes. Empty when the
// write failed.
std::vector<uint8_t> SpillableCatalogDocument(const std::string& path);

}  // namespace qvtest
