// Lists an archive through one reader, the way the scan walks it, without a
// catalog: for the archive_list tool and for tests that compare readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/ArchiveScanners/archiveReader.h"

namespace qvtest {

struct ListedItem {
    uint16_t depth = 0;   // 1 for the archive's top level
    bool folder = false;
    std::string name;     // UTF-8
    uint32_t type = 0;
    uint32_t creator = 0;
    uint32_t size = 0;
    uint32_t created = 0;
    uint32_t modified = 0;
};

// False, with `why`, when the reader does not accept the file or fails inside it.
bool ListArchive(ArchiveScannerType reader, const std::string& path, std::vector<ListedItem>& items, std::string& why);
// One line: depth, kind, name, type, creator and (for files) size.
std::string FormatListedItem(const ListedItem& item);
const char* ArchiveReaderName(ArchiveScannerType reader);
// A four-character code as text, '.' for bytes that do not print.
std::string FourCCText(uint32_t code);

}  // namespace qvtest
