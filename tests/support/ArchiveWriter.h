// Byte builders for archive images the scanner reads itself: Compact Pro,
// classic StuffIt (one entry after another, or linked) and StuffIt 5, written
// from the formats' published layouts. Fork contents are zeros: the readers
// never look at them. Each image tells where its entry headers lie, so tests
// can damage them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TreeBuilder.h"

namespace qvtest {

struct ArchiveEntrySpec {
    std::string name;              // raw bytes (Mac Roman, or UTF-8 for StuffIt 5)
    bool folder = false;
    uint32_t type = 0;
    uint32_t creator = 0;
    uint16_t finderFlags = 0;
    uint32_t created = 0;          // seconds since 1904
    uint32_t modified = 0;
    uint32_t dataLength = 0;       // uncompressed fork lengths
    uint32_t rsrcLength = 0;
    uint32_t storedData = 0;       // stored (compressed) fork lengths
    uint32_t storedRsrc = 0;
    bool locked = false;           // StuffIt 5 only
    int32_t extraBlock = -1;       // StuffIt 5: the length L of a block before the file information, -1 none
    std::vector<ArchiveEntrySpec> children;
};

struct ArchiveImage {
    Bytes bytes;
    std::vector<size_t> entries;   // where each entry header lies, depth-first
};

ArchiveImage CompactProImage(const std::vector<ArchiveEntrySpec>& top);
// `linked` false: entries one after another (version 1); true: entries
// chained by their link fields (version 2), folders naming their first entry.
ArchiveImage StuffItImage(const std::vector<ArchiveEntrySpec>& top, bool linked);
ArchiveImage StuffIt5Image(const std::vector<ArchiveEntrySpec>& top);

// Field offsets within entry headers, for tests that damage them.
constexpr size_t kCompactProDirectoryOffsetAt = 4;
constexpr size_t kStuffItNextLinkAt = 54;
constexpr size_t kStuffItFirstChildAt = 62;
constexpr size_t kStuffIt5NextAt = 22;
constexpr size_t kStuffIt5FirstChildAt = 34;
constexpr size_t kStuffIt5ChildCountAt = 46;

void PutBE32At(Bytes& b, size_t at, uint32_t v);
void PutBE16At(Bytes& b, size_t at, uint16_t v);

}  // namespace qvtest
