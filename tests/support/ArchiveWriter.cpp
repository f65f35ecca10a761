// Archive images for tests, built field by field from the formats' layouts.
#include "tests/support/ArchiveWriter.h"

#include <cstring>

namespace qvtest {

namespace {

void Put8(Bytes& b, uint8_t v) { b.push_back(v); }
// High byte first: 0x1234 is appended as 12 34. Put32 builds on this, so it is big-endian as well.
void Put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, uint16_t(v >> 16)); Put16(b, uint16_t(v)); }
void PutBytes(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void Zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// Counts entries at every depth. Children of an entry that is not a folder are left out, because
// the writers below do not descend into them either.
uint32_t CountAll(const std::vector<ArchiveEntrySpec>& level) {
    uint32_t n = 0;
    for (const auto& e : level) n += 1 + (e.folder ? CountAll(e.children) : 0);
    return n;
}

// CRC-16 as the StuffIt format stores it (reflected polynomial 0xA001).
uint16_t Crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The low bit goes first. The single byte 0x01 gives 0xC0C1, and a run of zero bytes
        // leaves the sum at 0.
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// ---- Compact Pro

void CompactProLevel(const std::vector<ArchiveEntrySpec>& level, Bytes& b, std::vector<size_t>& entries) {
    for (const auto& e : level) {
        entries.push_back(b.size());
        // The top bit marks a folder and the low seven bits hold the name's length, so a folder
        // "Docs" starts with 0x84.
        Put8(b, uint8_t((e.folder ? 0x80 : 0) | (e.name.size() & 0x7F)));
        PutBytes(b, e.name.substr(0, 0x7F));
        if (e.folder) {
            // The count covers the whole subtree, not just the direct children: a folder holding a
            // file and a sub-folder with one file gets 3. No end marker follows, so this number
            // alone tells where the folder ends.
            Put16(b, uint16_t(CountAll(e.children)));
            CompactProLevel(e.children, b, entries);
            continue;
        }
        Put8(b, 0);                  // volume
        // Each file names offset 8, the first byte after the image's header (1 + 1 + 2 + 4 bytes).
        Put32(b, 8);                 // where the data would start
        Put32(b, e.type);
        Put32(b, e.creator);
        Put32(b, e.created);
        Put32(b, e.modified);
        Put16(b, e.finderFlags);
        Put32(b, 0);                 // data CRC
        Put16(b, 0);                 // flags
        Put32(b, e.rsrcLength);
        Put32(b, e.dataLength);
        Put32(b, e.storedRsrc);
        Put32(b, e.storedData);
    }
}

// ---- classic StuffIt

constexpr size_t kSitHeader = 22;
constexpr size_t kSitEntry = 112;

// Appends a zeroed entry and fills it by offset, so fields not named here, the links among them,
// stay 0. The method goes in for both forks: 0x20 opens a folder, 0x21 closes one and 0 marks a
// file.
void SitEntryHeader(const ArchiveEntrySpec& e, uint8_t method, Bytes& b) {
    const size_t at = b.size();
    Zeros(b, kSitEntry);
    b[at] = method;
    b[at + 1] = method;
    // The name has 63 bytes, from offset 3 up to the type at 66, so a longer one is cut.
    const size_t n = e.name.size() < 63 ? e.name.size() : 63;
    b[at + 2] = uint8_t(n);
    std::memcpy(&b[at + 3], e.name.data(), n);
    PutBE32At(b, at + 66, e.type);
    PutBE32At(b, at + 70, e.creator);
    PutBE16At(b, at + 74, e.finderFlags);
    PutBE32At(b, at + 76, e.created);
    PutBE32At(b, at + 80, e.modified);
    PutBE32At(b, at + 84, e.rsrcLength);
    PutBE32At(b, at + 88, e.dataLength);
    PutBE32At(b, at + 92, e.folder ? 0 : e.storedRsrc);
    PutBE32At(b, at + 96, e.folder ? 0 : e.storedData);
    // The sum covers bytes 0 to 109 and fills the last two, so it comes after the other fields set
    // here.
    PutBE16At(b, at + 110, Crc16(&b[at], 110));
}

// Nesting is shown by order alone: a folder's entry, its contents, then a closing entry. The
// closing entry is not recorded in `entries`, which therefore keeps one offset for each spec. A
// folder with one file of 10 stored bytes takes 112 + 112 + 10 + 112 = 346 bytes.
void SitSequential(const std::vector<ArchiveEntrySpec>& level, Bytes& b, std::vector<size_t>& entries) {
    for (const auto& e : level) {
        entries.push_back(b.size());
        SitEntryHeader(e, e.folder ? 0x20 : 0x00, b);
        if (e.folder) {
            SitSequential(e.children, b, entries);
            ArchiveEntrySpec end;
            SitEntryHeader(end, 0x21, b);
        } else {
            Zeros(b, size_t(e.storedRsrc) + e.storedData);
        }
    }
}

// Writes a level's entries, each followed by its own subtree; returns the
// offset of the level's first entry (0 when empty).
uint32_t SitLinked(const std::vector<ArchiveEntrySpec>& level, Bytes& b, std::vector<size_t>& entries) {
    // Holds this level's offsets only, since the links join siblings, while `entries` collects
    // those of all levels.
    std::vector<size_t> mine;
    for (const auto& e : level) {
        mine.push_back(b.size());
        entries.push_back(b.size());
        SitEntryHeader(e, e.folder ? 0x20 : 0x00, b);
        if (e.folder) {
            // An offset stays valid while the recursion below makes the vector grow; a pointer to
            // the entry might not.
            const size_t self = mine.back();
            uint32_t first = SitLinked(e.children, b, entries);
            PutBE32At(b, self + kStuffItFirstChildAt, first);
        } else {
            Zeros(b, size_t(e.storedRsrc) + e.storedData);
        }
    }
    // The next sibling's offset is known only once this entry's subtree is written, so the links
    // are set at the end. Two empty files at 22 and 134 get previous 0 and next 134, then previous
    // 22 and next 0. Zero can mean "none" because the archive header lies there.
    for (size_t i = 0; i < mine.size(); ++i) {
        PutBE32At(b, mine[i] + 50, i > 0 ? uint32_t(mine[i - 1]) : 0);
        PutBE32At(b, mine[i] + kStuffItNextLinkAt, i + 1 < mine.size() ? uint32_t(mine[i + 1]) : 0);
    }
    return mine.empty() ? 0 : uint32_t(mine.front());
}

// ---- StuffIt 5

constexpr size_t kSit5Header = 114;
constexpr size_t kSit5Entry = 48;

// Writes a level like SitLinked, but each entry also stores the offset of its parent, 0 at the top
// level.
uint32_t Sit5Level(const std::vector<ArchiveEntrySpec>& level, uint32_t parent, Bytes& b,
                   std::vector<size_t>& entries) {
    std::vector<size_t> mine;
    for (const auto& e : level) {
        const size_t at = b.size();
        mine.push_back(at);
        entries.push_back(at);
        Zeros(b, kSit5Entry);
        PutBE32At(b, at, 0xA5A5A5A5);
        b[at + 4] = 1;
        // The header's length includes the name: 48 + 5 = 53 for "Alpha".
        PutBE16At(b, at + 6, uint16_t(kSit5Entry + e.name.size()));
        // Bit 0x08 announces the extra block. The test is >= 0 because a block of length 0 is
        // still written; only a negative value means none.
        b[at + 9] = uint8_t((e.locked ? 0x80 : 0) | (e.folder ? 0x40 : 0) | (e.extraBlock >= 0 ? 0x08 : 0));
        PutBE32At(b, at + 10, e.created);
        PutBE32At(b, at + 14, e.modified);
        PutBE32At(b, at + 26, parent);
        PutBE16At(b, at + 30, uint16_t(e.name.size()));
        PutBytes(b, e.name);
        if (e.folder) {
            // A folder counts its direct children only. It uses offset 34 for its first child,
            // where a file keeps its data length, so the two kinds must part here; a folder has no
            // information block or fork bytes either.
            PutBE16At(b, at + kStuffIt5ChildCountAt, uint16_t(e.children.size()));
            uint32_t first = Sit5Level(e.children, uint32_t(at), b, entries);
            PutBE32At(b, at + kStuffIt5FirstChildAt, first);
            continue;
        }
        PutBE32At(b, at + 34, e.dataLength);
        PutBE32At(b, at + 38, e.storedData);
        if (e.extraBlock >= 0) {
            // The block takes its two length bytes plus L + 2 more: 10 bytes for L = 6, and 4 for
            // L = 0.
            Put16(b, uint16_t(e.extraBlock));
            Zeros(b, size_t(e.extraBlock) + 2);
        }
        const size_t info = b.size();
        Zeros(b, 44);
        // Set to 1 when either resource length is non-zero, so a test can describe a fork with
        // only one of them.
        PutBE16At(b, info, e.rsrcLength || e.storedRsrc ? 1 : 0);
        PutBE32At(b, info + 4, e.type);
        PutBE32At(b, info + 8, e.creator);
        PutBE16At(b, info + 12, e.finderFlags);
        PutBE32At(b, info + 36, e.rsrcLength);
        PutBE32At(b, info + 40, e.storedRsrc);
        Zeros(b, size_t(e.storedRsrc) + e.storedData);
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        PutBE32At(b, mine[i] + 18, i > 0 ? uint32_t(mine[i - 1]) : 0);
        PutBE32At(b, mine[i] + kStuffIt5NextAt, i + 1 < mine.size() ? uint32_t(mine[i + 1]) : 0);
    }
    return mine.empty() ? 0 : uint32_t(mine.front());
}

}  // namespace

// Overwrites four bytes that must already exist; the vector is neither checked nor grown.
// PutBE16At does the same with two.
void PutBE32At(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24); b[at + 1] = uint8_t(v >> 16); b[at + 2] = uint8_t(v >> 8); b[at + 3] = uint8_t(v);
}
void PutBE16At(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8); b[at + 1] = uint8_t(v);
}

// The image is an 8-byte header, the stored fork bytes, then the directory. With 100 stored bytes
// the directory starts at 108, and that offset is patched into the header.
ArchiveImage CompactProImage(const std::vector<ArchiveEntrySpec>& top) {
    ArchiveImage image;
    Bytes& b = image.bytes;
    Put8(b, 1);
    Put8(b, 0);
    Put16(b, 0);
    Put32(b, 0);  // the directory's offset, set below
    // The forks' stored bytes come first, as an archiver writes them.
    uint64_t stored = 0;
    // Adds up the stored lengths of all files with a stack of levels. The visiting order does not
    // matter for a sum, and the pointers hold because the caller's tree is not changed.
    std::vector<const std::vector<ArchiveEntrySpec>*> stack{&top};
    while (!stack.empty()) {
        const auto* level = stack.back();
        stack.pop_back();
        for (const auto& e : *level) {
            if (e.folder) stack.push_back(&e.children);
            else stored += uint64_t(e.storedRsrc) + e.storedData;
        }
    }
    Zeros(b, size_t(stored));
    PutBE32At(b, kCompactProDirectoryOffsetAt, uint32_t(b.size()));
    Put32(b, 0);  // CRC
    Put16(b, uint16_t(CountAll(top)));
    Put8(b, 0);   // no comment
    CompactProLevel(top, b, image.entries);
    return image;
}

ArchiveImage StuffItImage(const std::vector<ArchiveEntrySpec>& top, bool linked) {
    ArchiveImage image;
    Bytes& b = image.bytes;
    Zeros(b, kSitHeader);
    PutBE32At(b, 0, 0x53495421);  // 'SIT!'
    PutBE16At(b, 4, uint16_t(top.size()));
    PutBE32At(b, 10, 0x724C6175);  // 'rLau'
    b[14] = linked ? 2 : 1;
    // The argument is evaluated before the patch is made, so the entries are in place by then. The
    // field receives 22, the offset of the first entry, or 0 for an empty archive.
    if (linked) PutBE32At(b, 16, SitLinked(top, b, image.entries));
    else SitSequential(top, b, image.entries);
    // The total length can be set only after the last entry is written.
    PutBE32At(b, 6, uint32_t(b.size()));
    return image;
}

ArchiveImage StuffIt5Image(const std::vector<ArchiveEntrySpec>& top) {
    ArchiveImage image;
    Bytes& b = image.bytes;
    std::string text = "StuffIt 5 archive written by the test fixtures";
    text.resize(80, ' ');
    PutBytes(b, text);
    // Fills up from the 80 bytes of text to the 114 of the header. The fields set below, from 82
    // on, lie in this zeroed part.
    Zeros(b, kSit5Header - b.size());
    b[82] = 5;
    PutBE16At(b, 92, uint16_t(top.size()));
    PutBE32At(b, 88, Sit5Level(top, 0, b, image.entries));
    PutBE32At(b, 84, uint32_t(b.size()));
    return image;
}

}  // namespace qvtest
