// Test catalogs: a new catalog's window record and volume records built from
// a tree of item descriptions, through the same record and name calls a scan uses.
#include "tests/support/CatalogBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Text.h"

namespace qvtest {

ItemSpec File(std::string name, uint64_t size) {
    ItemSpec spec;
    spec.name = std::move(name);
    spec.size = size;
    return spec;
}

ItemSpec Folder(std::string name, std::vector<ItemSpec> children) {
    ItemSpec spec;
    spec.name = std::move(name);
    spec.folder = true;
    spec.type = 0;
    spec.creator = 0;
    spec.children = std::move(children);
    return spec;
}

// Stores the name twice: as Mac bytes in `name`, without the length byte, and as the Unicode name
// that WriteItem saves when it is not empty.
ItemSpec NamedUTF8(ItemSpec spec, const std::string& utf8) {
    Str255 mac;
    tb::UTF8ToCatalogNames(utf8, mac, spec.unicodeName);
    spec.name.assign(reinterpret_cast<const char*>(mac + 1), mac[0]);
    return spec;
}

namespace {

// An archive counts as a container even with `folder` false and no children.
bool IsContainer(const ItemSpec& spec) { return spec.folder || spec.archiveType != 0; }

// Records of the items and everything below them.
uint32_t CountRecords(const std::vector<ItemSpec>& items) {
    uint32_t n = 0;
    for (const ItemSpec& item : items) n += 1 + CountRecords(item.children);
    return n;
}

// A container's own size is ignored: an archive given 500 with files of 10 and 20 inside answers
// 30.
uint64_t TreeSize(const ItemSpec& spec) {
    if (!IsContainer(spec)) return spec.size;
    uint64_t sum = 0;
    for (const ItemSpec& child : spec.children) sum += TreeSize(child);
    return sum;
}

// A name as a length-prefixed string; an empty name is stored as one blank.
void ToPString(const std::string& text, unsigned char* out) {
    // The length byte allows 255 bytes at most, so `out` needs room for 256.
    std::string s = text.empty() ? std::string(" ") : text.substr(0, 255);
    out[0] = uint8_t(s.size());
    std::memcpy(out + 1, s.data(), s.size());
}

// Lays the records of one disk out depth-first, each directly followed by its subtree, at offsets
// worked out from the record counts. The volume must already have room for the root and all items.
// The two counters are complete once WriteRoot returns.
class DiskLayout {
public:
    DiskLayout(CatalogWindowInfo* cInfo, VolumeHandle volume) : cInfo_(cInfo), volume_(volume) {}

    void WriteRoot(const DiskSpec& disk) {
        DataPtr ptr{volume_, kRootOffset};
        FileDirInfo rec{};
        rec.flags = kFDContainer;
        rec.archiveType = kVolumeRootType;
        rec.sortKey = kNeverSorted;
        rec.firstChild = disk.items.empty() ? 0 : kFirstItemOffset;
        // The root carries the disk's capacity, where other containers carry the sum of their
        // contents.
        rec.size = disk.capacity;
        rec.diskType = disk.diskType;
        rec.created = disk.created;
        rec.modified = disk.modified;
        rec.childCount = uint32_t(disk.items.size());
        rec.descendantCount = CountRecords(disk.items);
        rec.extOffset = kNoExtData;
        Str255 name;
        ToPString(disk.name, name);
        SetRealVolumeName(cInfo_, ptr, rec, name);
        if (!disk.userName.empty()) {
            ToPString(disk.userName, name);
            SetUserVolumeName(cInfo_, ptr, rec, name);
        }
        // Stored after the name calls, which are handed `rec`, so that what they set in it is
        // kept.
        PutFileData(ptr, rec, cInfo_->scratchRefNum);
        WriteChildren(disk.items, kRootOffset, 1, false);
    }

    uint32_t files = 0;
    uint32_t archives = 0;

private:
    void WriteChildren(const std::vector<ItemSpec>& items, uint32_t parent, uint16_t depth, bool inArchive) {
        uint32_t offset = parent + kRecordSize;
        uint32_t prev = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            // The span covers the item and all below it, which gives the next sibling's offset
            // before the subtree is written. A folder with two files spans three records: if it
            // starts at record 1, its sibling starts at record 4. The last sibling gets 0.
            const uint32_t span = kRecordSize * (1 + CountRecords(items[i].children));
            const uint32_t next = i + 1 < items.size() ? offset + span : 0;
            WriteItem(items[i], offset, parent, depth, prev, next, inArchive);
            prev = offset;
            offset += span;
        }
    }

    // Fills one record, attaches its names and extra data, stores it and then writes its children.
    // The extra data must come before the final store because those calls work on `rec`.
    void WriteItem(const ItemSpec& spec, uint32_t offset, uint32_t parent, uint16_t depth, uint32_t prev,
                   uint32_t next, bool inArchive) {
        DataPtr ptr{volume_, offset};
        const bool container = IsContainer(spec);
        const bool archive = spec.archiveType != 0;
        FileDirInfo rec{};
        rec.flags = spec.flags;
        if (container) {
            rec.flags |= kFDContainer;
            rec.archiveType = spec.archiveType;
            rec.sortKey = kNeverSorted;
            rec.firstChild = spec.children.empty() ? 0 : offset + kRecordSize;
            rec.childCount = uint32_t(spec.children.size());
            rec.descendantCount = CountRecords(spec.children);
        } else {
            rec.fileType = spec.type;
            rec.fileCreator = spec.creator;
        }
        // Archives and everything inside them always count as custom.
        if (archive || inArchive) rec.flags |= kFDCustom;
        // An archive counts both as a file and as an archive; a plain folder counts as neither.
        if (!container || archive) ++files;
        if (archive) ++archives;
        rec.size = TreeSize(spec);
        rec.parent = parent;
        rec.created = spec.created;
        rec.modified = spec.modified;
        rec.depth = depth;
        rec.prevSibling = prev;
        rec.nextSibling = next;
        rec.extOffset = kNoExtData;

        Str255 fullName;
        ToPString(spec.name, fullName);
        Str31 shortName = {};
        // The short name is a copy of the full one, limited by the size of its buffer.
        tb::PStrCopy(shortName, fullName, sizeof shortName);
        SetItemName(cInfo_, ptr, rec, shortName, fullName);
        if (!spec.unicodeName.empty()) SetUnicodeName(cInfo_, ptr, rec, spec.unicodeName);
        // An empty comment adds no extra data. The length is passed in 16 bits, so the text may
        // have 65,535 bytes at most.
        if (!spec.comment.empty())
            PutExtData(cInfo_, ptr, rec, spec.comment.data(), cInfo_->commentExtID, uint16_t(spec.comment.size()));
        if (spec.version != 0) {
            uint8_t version[4];
            // The version is stored high byte first: 0x01020304 becomes 01 02 03 04.
            tb::PutBE32(version, spec.version);
            PutExtData(cInfo_, ptr, rec, version, cInfo_->versionExtID, sizeof version);
        }
        if (!spec.note.empty())
            PutExtData(cInfo_, ptr, rec, spec.note.data(), cInfo_->noteExtID, uint16_t(spec.note.size()));
        PutFileData(ptr, rec, cInfo_->scratchRefNum);
        // The record with its note is stored before the custom bits are updated, and once more
        // afterwards so that changes to `rec` reach the volume.
        if (!spec.note.empty()) {
            UpdateCustomBits(cInfo_, ptr, rec);
            PutFileData(ptr, rec, cInfo_->scratchRefNum);
        }
        // Once inside an archive the mark is passed down to every depth, so a file in a folder in
        // an archive is custom too.
        WriteChildren(spec.children, offset, uint16_t(depth + 1), inArchive || archive);
    }

    CatalogWindowInfo* cInfo_;
    VolumeHandle volume_;
};

}  // namespace

// Makes the record of a new, empty catalog window with the default columns. The disks come later
// through AddDisk.
CatalogBuilder::CatalogBuilder() : info_(new CatalogWindowInfo()) {
    CatalogWindowInfo& c = *info_;
    c.signature1 = tb::FourCC("disk");
    c.signature2 = tb::FourCC("vorn");
    c.signature3 = tb::FourCC("1.00");
    c.signature4 = tb::FourCC("bryl");
    c.windowType = catalogType;
    c.fileFormat = 2;
    c.notUsed30 = 0xFFFFFFFF;
    c.startingSerial = 1;
    c.fileSortMethod = 1;
    c.volumeSortMethod = 1;
    std::memcpy(c.columns, gDefaultCHeaders, sizeof c.columns);
    std::memcpy(c.columnWidths, defaultHeaderWidth, sizeof c.columnWidths);
    // Inverts the column table: kind 5 in slot 2 makes entry 5 hold 2. Kinds not on show keep -1,
    // the loop stops at the first slot not in use, and the range test protects the index.
    for (int16_t& slot : c.columnSlotOfKind) slot = -1;
    for (int s = 0; s < kColumnCount && c.columns[s].inUse; ++s)
        if (c.columns[s].kind >= 0 && c.columns[s].kind < kColumnCount) c.columnSlotOfKind[c.columns[s].kind] = int16_t(s);
}

// The record goes with the builder, so a test must keep the builder alive while it uses the window
// info.
CatalogBuilder::~CatalogBuilder() { DisposeCatalogWindowRecord(info_); }

// Builds a disk without linking it into the catalog; AddDisk does that. The extra record is the
// root, and a failed allocation throws instead of answering null.
VolumeHandle CatalogBuilder::BuildDisk(const DiskSpec& disk) {
    VolumeHandle volume = nullptr;
    OSErr err = AllocateMem(info_, VolumeLengthForRecords(1 + CountRecords(disk.items)), volume);
    if (!volume) throw std::runtime_error("BuildDisk: AllocateMem failed with " + std::to_string(err));
    volume->serial = disk.serial;
    volume->scanDate = disk.scanDate;
    volume->freeBytes = disk.freeBytes;
    DiskLayout layout(info_, volume);
    layout.WriteRoot(disk);
    volume->fileCount = layout.files;
    volume->archiveCount = layout.archives;
    return volume;
}

// Appends at the tail, so disks keep the order in which they were added. The first disk becomes
// both head and tail, and the catalog's totals grow by the disk's counts.
VolumeHandle CatalogBuilder::AddDisk(const DiskSpec& disk) {
    VolumeHandle volume = BuildDisk(disk);
    volume->prevVolume = info_->volumeListTail;
    volume->nextVolume = nullptr;
    if (info_->volumeListTail) info_->volumeListTail->nextVolume = volume;
    else info_->volumeListHead = volume;
    info_->volumeListTail = volume;
    info_->volumeCount += 1;
    info_->totalFiles += volume->fileCount;
    info_->totalArchives += volume->archiveCount;
    return volume;
}

// Answers the name's bytes as stored, without the length byte; ItemNameUTF8 gives the same item's
// name as UTF-8.
std::string ItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr) {
    FileDirInfo rec;
    GetFileData(ptr, rec, cInfo->scratchRefNum);
    Str255 name;
    GetItemName(cInfo, ptr, rec, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string ItemNameUTF8(CatalogWindowInfo* cInfo, const DataPtr& ptr) {
    FileDirInfo rec;
    GetFileData(ptr, rec, cInfo->scratchRefNum);
    return GetItemNameUTF8(cInfo, ptr, rec);
}

// Goes down from the disk's root one path component at a time, as in "Folder/notes". An empty path
// answers the root, a trailing slash makes no difference, and an empty DataPtr means not found,
// also when a component would lie below a plain file.
DataPtr FindItem(CatalogWindowInfo* cInfo, VolumeHandle volume, const std::string& slashPath) {
    DataPtr current{volume, kRootOffset};
    size_t start = 0;
    while (start < slashPath.size()) {
        size_t slash = slashPath.find('/', start);
        if (slash == std::string::npos) slash = slashPath.size();
        const std::string component = slashPath.substr(start, slash - start);
        start = slash + 1;
        FileDirInfo rec;
        GetFileData(current, rec, cInfo->scratchRefNum);
        if (!(rec.flags & kFDContainer)) return {};
        DataPtr child{volume, rec.firstChild};
        // No chain of siblings can be longer than the volume's record count, so the search ends
        // even if the links form a loop.
        uint32_t bound = VolumeRecordCount(volume);
        // A component may be written in the stored bytes or in UTF-8, and the first sibling that
        // matches wins.
        while (child.offset != 0 && bound-- > 0 && ItemName(cInfo, child) != component &&
               ItemNameUTF8(cInfo, child) != component) {
            FileDirInfo childRec;
            GetFileData(child, childRec, cInfo->scratchRefNum);
            child.offset = childRec.nextSibling;
        }
        // When the bound is used up, the test `bound-- > 0` sees 0 and wraps it to UINT32_MAX,
        // which marks a search that ran out of steps.
        if (child.offset == 0 || bound == UINT32_MAX) return {};
        current = child;
    }
    return current;
}

// Reads the record, attaches the data and stores the record again; without the last step, changes
// the call made in `rec` would be lost.
void PutItemExtData(CatalogWindowInfo* cInfo, const DataPtr& ptr, int16_t id, const void* data, uint16_t length) {
    FileDirInfo rec;
    GetFileData(ptr, rec, cInfo->scratchRefNum);
    PutExtData(cInfo, ptr, rec, data, id, length);
    PutFileData(ptr, rec, cInfo->scratchRefNum);
}

}  // namespace qvtest
