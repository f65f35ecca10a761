// Catalog document images from the format's tables, written field by field.
#include "tests/support/DocumentBuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvtest {
namespace {

// Builds catalog images in memory by appending every field to one Bytes buffer, front to back.
// Build wraps each disk and tag in a padded block, while BuildOld writes the disks straight after
// the header. Links and lengths that depend on later data are first written as zero and patched
// once the position is known, so the order of the writes is the format itself. A DocLayout, when
// given, collects the offsets of field groups, items, disks and tags along the way. Several fields
// hold junk on purpose, to show that readers don't rely on them.
struct Bytes {
    std::vector<uint8_t> v;
    // Affects host16 and host32 only; the other multi-byte fields are big-endian in either case.
    bool bigHost = true;
    uint32_t pos() const { return uint32_t(v.size()); }
    void u8(uint8_t x) { v.push_back(x); }
    void be16(uint16_t x) { u8(uint8_t(x >> 8)); u8(uint8_t(x)); }
    void be32(uint32_t x) { be16(uint16_t(x >> 16)); be16(uint16_t(x)); }
    void be64(uint64_t x) { be32(uint32_t(x >> 32)); be32(uint32_t(x)); }
    void host16(uint16_t x) { if (bigHost) be16(x); else { u8(uint8_t(x)); u8(uint8_t(x >> 8)); } }
    void host32(uint32_t x) {
        if (bigHost) be32(x);
        else for (int i = 0; i < 4; ++i) u8(uint8_t(x >> (8 * i)));
    }
    void fill(size_t n, uint8_t x) { v.insert(v.end(), n, x); }
    void text(const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }
    // A length-prefixed string in a field of `width` bytes; the rest is junk, as on old machines.
    void pstr(const std::string& s, size_t width) {
        // One byte goes to the length, so a width of 32 holds at most 31 characters and longer
        // text is cut. The field takes exactly `width` bytes whatever the text, which the fixed
        // offsets after it depend on.
        size_t len = s.size() < width ? s.size() : width - 1;
        u8(uint8_t(len));
        v.insert(v.end(), s.begin(), s.begin() + long(len));
        fill(width - 1 - len, 0xEE);
    }
    // Overwrites four bytes already written, always big-endian; it never extends the buffer.
    void patch32(uint32_t at, uint32_t x) {
        v[at] = uint8_t(x >> 24); v[at + 1] = uint8_t(x >> 16); v[at + 2] = uint8_t(x >> 8); v[at + 3] = uint8_t(x);
    }
};

// Counts the items and everything below them, but not their parent: a folder of two files beside a
// single file gives 4.
uint32_t CountRecords(const std::vector<DocItem>& items) {
    uint32_t n = 0;
    for (const DocItem& it : items) n += 1 + CountRecords(it.children);
    return n;
}

void Mark(DocLayout* layout, const Bytes& b) {
    if (layout) layout->boundaries.push_back(b.pos());
}

// Each slot takes 18 bytes, used or not. The left edges run on with a gap of 10: 5, then 5 + 240 +
// 10 = 255, then 315 and 455.
void PutColumns(Bytes& b, int slots) {
    // Name, Size, Kind and Modified shown, in that order.
    const int16_t kinds[4] = {0, 1, 2, 6};
    const uint16_t widths[4] = {240, 50, 130, 100};
    int16_t left = 5;
    for (int s = 0; s < slots; ++s) {
        bool used = s < 4;
        b.u8(used);
        b.u8(0);
        b.host16(0x5A5A);
        b.be16(used ? uint16_t(kinds[s] + 1) : 0);
        b.be16(used ? uint16_t(kinds[s]) : 0);
        b.be16(used ? widths[s] : 0);
        b.be16(used ? 1 : 0);
        b.be16(used ? uint16_t(left) : 0);
        b.be16(used ? 16 : 0);
        b.be16(used ? uint16_t(left + widths[s]) : 0);
        if (used) left = int16_t(left + widths[s] + 10);
    }
}

// Writes one of two tables indexed by column kind: the widths, or the slot that shows each kind.
// The slots must agree with the kinds in PutColumns, so kind 6 is in slot 3 and a kind not shown
// gets -1, stored as 0xFFFF.
void PutWidthsAndSlots(Bytes& b, int kinds, bool slots) {
    for (int k = 0; k < kinds; ++k) {
        if (!slots) {
            b.be16(uint16_t(60 + k));
            continue;
        }
        int slot = k == 0 ? 0 : k == 1 ? 1 : k == 2 ? 2 : k == 6 ? 3 : -1;
        b.be16(uint16_t(slot));
    }
}

void PutExtBlock(Bytes& b, const std::vector<DocExt>& ext) {
    // The length counts its own four-byte head and four bytes per entry: a single entry of 6 bytes
    // gives 4 + 4 + 6 = 14. It is stored in 16 bits, so the whole block must stay under 65536
    // bytes.
    uint32_t length = 4;
    for (const DocExt& e : ext) length += 4 + uint32_t(e.data.size());
    b.be16(uint16_t(length));
    b.be16(uint16_t(ext.size()));
    for (const DocExt& e : ext) {
        b.be16(uint16_t(e.data.size()));
        b.be16(e.id);
        b.text(e.data);
    }
}

// Offsets 0..9 of an item in both formats: flags, type or archive type and
// sort key, creator or first child (junk: readers rebuild it).
void PutFlagsTypeAndCreator(Bytes& b, const DocItem& it) {
    b.be16(uint16_t(it.flags | (it.container ? 0x8000 : 0)));
    // Both branches write four bytes, so the fields after them keep their offsets.
    if (it.container) {
        b.be16(it.archiveType);
        b.be16(0x1234);  // a sort key from the old session
    } else {
        b.be32(it.type);
    }
    b.be32(it.container ? 0xCAFE0000 : it.creator);
}

// The dates, depth and counts that end an item's fixed part in both formats.
void PutDatesAndCounts(Bytes& b, const DocItem& it, uint16_t depth, DocLayout* layout) {
    b.be32(it.created);
    b.be32(it.modified);
    b.be16(depth);
    // Direct children first, then all descendants.
    b.be32(uint32_t(it.children.size()));
    b.be32(CountRecords(it.children));
    Mark(layout, b);
}

// Writes an item, then its subtree depth-first. `parentCustom` tells whether the parent's flags
// have bit 0x0010, which decides if a container's length word is filled in.
void PutItem(Bytes& b, const DocItem& it, uint16_t depth, bool parentCustom, DocLayout* layout) {
    if (layout) layout->itemStart.push_back(b.pos());
    uint16_t flags = uint16_t(it.flags | (it.container ? 0x8000 : 0));
    PutFlagsTypeAndCreator(b, it);
    b.be64(it.size);
    b.be32(0x0BADF00D);  // parent: rebuilt by readers
    PutDatesAndCounts(b, it, depth, layout);
    size_t len = it.name.size();
    // A negated length announces an extension block after the name: 5 becomes 0xFB. The sign is
    // clear only for names of 1 to 127 bytes.
    b.u8(it.ext.empty() ? uint8_t(len) : uint8_t(-int(len)));
    b.text(it.name);
    Mark(layout, b);
    uint32_t wordPos = b.pos();
    if (it.container) {
        b.be32(0);
        Mark(layout, b);
    }
    if (!it.ext.empty()) {
        PutExtBlock(b, it.ext);
        Mark(layout, b);
    }
    for (const DocItem& child : it.children) PutItem(b, child, uint16_t(depth + 1), flags & 0x0010, layout);
    // The word counts the bytes after itself, the container's own extension block and its whole
    // subtree: a word at 100 and an end at 350 give 246. Otherwise it stays 0. Files have no such
    // word, so patching one would overwrite other data.
    if (it.container && parentCustom) b.patch32(wordPos, b.pos() - wordPos - 4);
}

// Block header and data placeholder; returns the block start.
uint32_t BeginBlock(Bytes& b) {
    uint32_t start = b.pos();
    b.fill(14, 0);
    return start;
}

void EndBlock(Bytes& b, uint32_t start, const DocumentBuilder& d) {
    uint32_t used = b.pos() - start - 14;
    // The 14-byte header and the 6-byte trailer make up the 20, so the whole block fills a
    // multiple of 1024 bytes. With 1000 bytes used, one unit allocates 1004 and pads 4; with 1005
    // used, two units allocate 2028.
    uint32_t units = (used + 20 + 1023) / 1024;
    uint32_t allocated = units * 1024 - 20;
    b.fill(allocated - used, d.paddingFill);
    b.v[start] = 0;
    b.v[start + 1] = 1;
    b.patch32(start + 2, allocated);
    b.patch32(start + 6, used);
    b.patch32(start + 10, 0xFFFFFFFF);
    b.be16(1);
    // The trailer points back to the start of the data, not of the header.
    b.be32(start + 14);
}

void PutDisk(Bytes& b, const DocDisk& disk, DocLayout* layout) {
    b.be32(disk.serial);
    b.be32(disk.scanDate);
    b.be32(disk.labelDate);
    b.be64(disk.freeBytes);
    b.be32(disk.storedSize);
    b.be32(disk.extStoredSize);
    b.pstr(disk.labelTemplate, 32);
    b.be16(disk.labelCopies);
    b.pstr(disk.userName, 28);
    b.be32(disk.onLabelList ? 0x80000000 : 0);
    // This link lies 94 bytes into the disk's data, and Build patches it by that number; a field
    // added or resized above must change it too.
    b.be32(0);  // next block, patched
    Mark(layout, b);
    b.be16(uint16_t(disk.rootFlags | 0x8000));
    b.be16(0xFFFF);
    b.be16(0x7777);
    b.be32(0xCAFE0001);
    b.be64(disk.capacity);
    b.be32(disk.diskType);
    b.be32(disk.created);
    b.be32(disk.modified);
    b.be16(0);
    b.be32(uint32_t(disk.items.size()));
    b.be32(CountRecords(disk.items));
    // Unlike an item's name, the root's fills a fixed 31 bytes. It is written by hand rather than
    // with pstr because its length byte may be negated.
    size_t len = disk.name.size() > 31 ? 31 : disk.name.size();
    b.u8(disk.rootExt.empty() ? uint8_t(len) : uint8_t(-int(len)));
    b.text(disk.name.substr(0, len));
    b.fill(31 - len, 0xEE);
    b.host32(0x11111111);
    b.host32(0x22222222);
    Mark(layout, b);
    if (!disk.rootExt.empty()) {
        PutExtBlock(b, disk.rootExt);
        Mark(layout, b);
    }
    for (const DocItem& it : disk.items) PutItem(b, it, 1, disk.rootFlags & 0x0010, layout);
}

// Both headers end alike: window bounds, the two window values, the legacy print record, 'bryl'.
void PutHeaderTail(Bytes& b) {
    for (uint16_t v : {44, 10, 600, 700, 46, 10}) b.be16(v);
    b.fill(120, 0x66);
    b.text("bryl");
}

void PutHeader(Bytes& b, const DocumentBuilder& d) {
    b.text("diskvorn");
    b.be32(0x01020304);  // not interpreted
    b.be16(0);
    b.be16(d.formatWord);
    // At offset 16, where Build starts its chain of links.
    b.be32(0);           // first block, patched
    b.be32(0x0A0B0C0D);  // not interpreted
    for (int16_t id : d.catalogID) b.be16(uint16_t(id));
    b.be32(0x12345678);  // reset by readers
    PutColumns(b, 18);
    PutWidthsAndSlots(b, 18, false);
    b.be32(999);  // totals that lie: readers recount
    b.be32(888);
    b.be32(777);
    PutWidthsAndSlots(b, 18, true);
    b.fill(8, 0x33);
    b.be16(30);
    b.be16(16);
    b.u8(1);
    b.u8(0x44);
    b.text("1.00");
    b.be16(d.fileSortMethod);
    b.be16(d.volumeSortMethod);
    b.u8(d.fileSortDescending);
    b.u8(d.volumeSortDescending);
    b.be16(d.startingSerial);
    b.host32(1234);
    b.host32(56);
    b.host32(78);
    b.host16(40);
    b.host16(41);
    PutHeaderTail(b);
    // Follows the shared tail, and only in this format.
    b.be32(d.viewFlags);
}

}  // namespace

std::vector<uint8_t> DocumentBuilder::Build(DocLayout* layout) const {
    Bytes b;
    b.bigHost = bigEndianHost;
    PutHeader(b, *this);
    Mark(layout, b);
    // Holds the offset of the link still waiting for a target. Each block patches the one before
    // it, disks first and then tags in one chain, and the last link stays 0 to end it.
    uint32_t nextField = 16;
    for (const DocDisk& disk : disks) {
        uint32_t start = BeginBlock(b);
        // Must come after BeginBlock, because links lead to a block's data, past its 14-byte
        // header.
        b.patch32(nextField, b.pos());
        if (layout) layout->diskData.push_back(b.pos());
        nextField = b.pos() + 94;
        PutDisk(b, disk, layout);
        EndBlock(b, start, *this);
        Mark(layout, b);
    }
    for (const auto& [tag, data] : tags) {
        uint32_t start = BeginBlock(b);
        b.patch32(nextField, b.pos());
        if (layout) layout->tagData.push_back(b.pos());
        // The tag's own link comes after three 32-bit fields.
        nextField = b.pos() + 12;
        // Stands where a disk has its serial number.
        b.be32(0xFFFFFFFF);
        b.be32(tag);
        b.be32(uint32_t(data.size()));
        b.be32(0);
        b.text(data);
        EndBlock(b, start, *this);
        Mark(layout, b);
    }
    return b.v;
}

namespace {

// `distance` is how far the item lies from its parent if every record took 76 bytes, not its
// distance in this image, where names vary in length. Extension entries are not written in this
// format.
void PutOldItem(Bytes& b, const DocItem& it, uint16_t depth, uint32_t distance, DocLayout* layout) {
    if (layout) layout->itemStart.push_back(b.pos());
    PutFlagsTypeAndCreator(b, it);
    // The field has 32 bits, so a size of 4 GB or more is stored as the largest value.
    b.be32(it.size >> 32 ? 0xFFFFFFFF : uint32_t(it.size));
    b.be32(distance);
    PutDatesAndCounts(b, it, depth, layout);
    b.u8(uint8_t(it.name.size()));
    b.text(it.name);
    Mark(layout, b);
    uint32_t d = 0;
    for (const DocItem& child : it.children) {
        d += 76;
        PutOldItem(b, child, uint16_t(depth + 1), d, layout);
        // Skips the child's subtree: after a folder of two files at 76, the next sibling is at 76
        // + 152 + 76 = 304.
        d += 76 * CountRecords(child.children);
    }
}

}  // namespace

std::vector<uint8_t> DocumentBuilder::BuildOld(DocLayout* layout) const {
    // The host order keeps its default, so this format is big-endian throughout, whatever
    // bigEndianHost says.
    Bytes b;
    b.text("diskvorn");
    b.be32(0);
    b.be16(0);
    // Format 2 becomes 1 here; other values pass through, so a test can still ask for an odd one.
    b.be16(formatWord == 2 ? 1 : formatWord);
    b.fill(8, 0x77);
    for (int16_t id : catalogID) b.be16(uint16_t(id));
    PutColumns(b, 16);
    PutWidthsAndSlots(b, 16, false);
    b.be32(0x55555555);
    b.be32(999);
    b.be32(888);
    b.be32(777);
    PutWidthsAndSlots(b, 16, true);
    b.fill(10, 0x88);
    b.fill(6, 1);
    b.be16(0x9999);
    b.be16(30);
    b.be16(16);
    b.u8(1);
    b.u8(0);
    b.text("1.00");
    b.be16(fileSortMethod);
    b.be16(volumeSortMethod);
    b.u8(fileSortDescending);
    b.u8(volumeSortDescending);
    b.be16(123);  // the pane split
    b.be32(1234);
    b.be32(56);
    b.be32(78);
    b.be16(40);
    b.be16(41);
    PutHeaderTail(b);
    Mark(layout, b);
    uint32_t nextField = 0;
    for (const DocDisk& disk : disks) {
        // The first disk has no link leading to it, as it directly follows the header.
        if (nextField) b.patch32(nextField, b.pos());
        if (layout) layout->diskData.push_back(b.pos());
        b.be32(disk.serial);
        b.be32(disk.scanDate);
        b.be32(disk.labelDate);
        b.be32(disk.storedSize);
        b.pstr(disk.labelTemplate, 32);
        b.pstr(disk.note, 226);
        b.be16(disk.labelCopies);
        b.pstr(disk.userName, 28);
        nextField = b.pos();
        b.be32(0);
        Mark(layout, b);
        // These root flags repeat what the disk's own fields say. The three bits are cleared from
        // rootFlags first, so they can't contradict: a listed disk with a user name and one copy
        // gets 0x8018.
        uint16_t facts = uint16_t((disk.onLabelList ? 0x0010 : 0) | (disk.userName.empty() ? 0 : 0x0008) |
                                  (disk.labelCopies >= 2 ? 0x0004 : 0));
        b.be16(uint16_t((disk.rootFlags & ~0x001C) | 0x8000 | facts));
        b.be16(0xFFFF);
        b.be16(0x7777);
        b.be32(0xCAFE0001);
        b.be32(disk.capacity >> 32 ? 0xFFFFFFFF : uint32_t(disk.capacity));
        b.be32(disk.diskType);
        b.be32(disk.created);
        b.be32(disk.modified);
        b.be16(0);
        b.be32(uint32_t(disk.items.size()));
        b.be32(CountRecords(disk.items));
        b.pstr(disk.name, 28);
        // Free space ends the root record here, cut to 32 bits like the capacity.
        b.be32(disk.freeBytes >> 32 ? 0xFFFFFFFF : uint32_t(disk.freeBytes));
        b.fill(8, 0x99);
        Mark(layout, b);
        uint32_t d = 0;
        for (const DocItem& it : disk.items) {
            d += 76;
            PutOldItem(b, it, 1, d, layout);
            d += 76 * CountRecords(it.children);
        }
    }
    return b.v;
}

DocItem DocFile(std::string name, uint64_t size) {
    DocItem it;
    it.name = std::move(name);
    it.size = size;
    return it;
}

DocItem DocFolder(std::string name, std::vector<DocItem> children, uint16_t flags) {
    DocItem it;
    it.name = std::move(name);
    // Set even without children, so an empty folder is still written as a container.
    it.container = true;
    it.flags = flags;
    it.children = std::move(children);
    return it;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream failed too, so this one test covers both the open and the
    // write.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that can't be opened gives an empty vector, not an exception.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qvtest
