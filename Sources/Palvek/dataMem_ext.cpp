// Extension data: the per-item blocks of numbered entries in a volume's ext
// area (in memory or in the window's ext scratch file), the growth of the area,
// the name setters that keep long names whole, and the catalog's 'extd' table.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_internal.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Endian.h"

namespace {

constexpr uint32_t kBlockHeaderSize = sizeof(ExtDataBlock);
constexpr uint32_t kEntryHeaderSize = sizeof(ExtDataEntry);
constexpr uint32_t kMaxBlockLength = 0xFFFF;

bool ExtAreaSpilled(VolumeHandle volume) { return (volume->volumeState & kVolExtSpilled) != 0; }

uint32_t ExtAreaLength(VolumeHandle volume) {
    return ExtAreaSpilled(volume) ? volume->extLength : uint32_t(tb::GetHandleSize(volume->extData));
}

// Reads bytes of the ext area wherever it lives; false when the range lies
// outside the area (a damaged offset is then taken as no data).
bool ReadExtArea(VolumeHandle volume, tb::FSIORefNum extRef, uint32_t offset, void* out, size_t count) {
    if (uint64_t(offset) + count > ExtAreaLength(volume)) return false;
    if (!ExtAreaSpilled(volume)) {
        std::memcpy(out, volume->extData->bytes + offset, count);
        return true;
    }
    size_t actual = 0;
    OSErr err = tb::FSReadFork(extRef, uint64_t(volume->extScratchPos) + offset, out, count, &actual);
    if (err != tb::noErr || actual != count) DeathAlert(1);
    return true;
}

void WriteExtArea(VolumeHandle volume, tb::FSIORefNum extRef, uint32_t offset, const void* bytes, size_t count) {
    DM_ASSERT(uint64_t(offset) + count <= ExtAreaLength(volume));
    if (!ExtAreaSpilled(volume)) {
        std::memcpy(volume->extData->bytes + offset, bytes, count);
        return;
    }
    if (tb::FSWriteFork(extRef, uint64_t(volume->extScratchPos) + offset, bytes, count) != tb::noErr)
        DeathAlert(1);
}

// An item's block and, when it has one, its entry of the id looked for.
struct ExtBlockLookup {
    ExtDataBlock header{};
    bool found = false;
    uint32_t entryPos = 0;   // from the start of the block
    uint16_t oldLength = 0;  // the found entry's dataLength
};

// Walks the block at `extOffset`. False when the block is damaged (its header
// or an entry runs past the block or the area); it then counts as none.
bool LookUpExtEntry(VolumeHandle volume, uint32_t extOffset, int16_t id, tb::FSIORefNum extRef,
                    ExtBlockLookup& lookup) {
    if (!ReadExtArea(volume, extRef, extOffset, &lookup.header, kBlockHeaderSize)) return false;
    const uint32_t blockLength = lookup.header.blockLength;
    if (blockLength < kBlockHeaderSize || uint64_t(extOffset) + blockLength > ExtAreaLength(volume)) return false;
    uint32_t pos = kBlockHeaderSize;
    for (uint16_t i = 0; i < lookup.header.entryCount; ++i) {
        ExtDataEntry entry;
        if (pos + kEntryHeaderSize > blockLength) return false;
        ReadExtArea(volume, extRef, extOffset + pos, &entry, kEntryHeaderSize);
        if (pos + kEntryHeaderSize + entry.dataLength > blockLength) return false;
        // Stored ids are unsigned; compared with the sign-extended id, -1 never matches.
        if (int32_t(entry.extID) == int32_t(id)) {
            lookup.found = true;
            lookup.entryPos = pos;
            lookup.oldLength = entry.dataLength;
            return true;
        }
        pos += kEntryHeaderSize + entry.dataLength;
    }
    return true;
}

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}

// The block after the change: the header, the other entries in their order,
// the changed (or new) entry last.
std::vector<uint8_t> ComposeBlock(const std::vector<uint8_t>& oldBlock, const ExtBlockLookup& lookup, bool hasBlock,
                                  const void* data, int16_t id, uint16_t length) {
    std::vector<uint8_t> out;
    ExtDataBlock header{};
    header.entryCount = uint16_t(hasBlock ? lookup.header.entryCount + (lookup.found ? 0 : 1) : 1);
    AppendBytes(out, &header, kBlockHeaderSize);
    if (hasBlock) {
        const uint32_t blockLength = lookup.header.blockLength;
        const uint32_t entryEnd = lookup.found ? lookup.entryPos + kEntryHeaderSize + lookup.oldLength : blockLength;
        const uint32_t entryStart = lookup.found ? lookup.entryPos : blockLength;
        out.insert(out.end(), oldBlock.begin() + kBlockHeaderSize, oldBlock.begin() + entryStart);
        out.insert(out.end(), oldBlock.begin() + entryEnd, oldBlock.begin() + blockLength);
    }
    ExtDataEntry entry{length, uint16_t(id)};
    AppendBytes(out, &entry, kEntryHeaderSize);
    if (data) AppendBytes(out, data, length);
    else out.insert(out.end(), length, 0);
    header.blockLength = uint16_t(out.size());
    std::memcpy(out.data(), &header, kBlockHeaderSize);
    return out;
}

// Makes the volume's ext area the last range of the ext scratch file, so that
// it can grow at the end; a volume with no area there yet starts one at the end.
OSErr PlaceExtAreaAtEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (cInfo->extScratchRefNum == 0) {
        OSErr err = NewExtTempFile(cInfo);
        if (err != tb::noErr) return err;
    }
    if (ExtAreaSpilled(volume) && volume->extScratchPos >= 0) {
        MoveExtDataToEndOfFile(cInfo, volume);
        return tb::noErr;
    }
    uint64_t end = 0;
    OSErr err = tb::FSGetForkSize(cInfo->extScratchRefNum, end);
    if (err != tb::noErr) return err;
    if (end > uint64_t(INT32_MAX)) return tb::dskFulErr;
    DeallocateEntry(volume->extData);
    volume->extData = nullptr;
    volume->extScratchPos = int32_t(end);
    volume->extLength = 0;
    volume->volumeState |= kVolExtSpilled;
    return tb::noErr;
}

// Extends the spilled ext area by `count` bytes at the end of the file.
OSErr GrowSpilledExtArea(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t count) {
    OSErr err = PlaceExtAreaAtEndOfFile(cInfo, volume);
    if (err != tb::noErr) return err;
    err = ExtendScratchFile(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos) + volume->extLength + count);
    if (err != tb::noErr) return err;
    volume->extLength += count;
    return tb::noErr;
}

// Appends a block at the end of the ext area and returns its offset there.
// When memory cannot hold the grown area, the area is spilled and the block
// goes to the end of the ext scratch file; a failure there is fatal.
uint32_t AppendExtBlock(CatalogWindowInfo* cInfo, VolumeHandle volume, const std::vector<uint8_t>& block) {
    if (!ExtAreaSpilled(volume)) {
        const size_t oldSize = tb::GetHandleSize(volume->extData);
        bool grown;
        if (!volume->extData) {
            volume->extData = tb::NewHandleClear(block.size());
            grown = volume->extData != nullptr;
        } else {
            grown = tb::SetHandleSize(volume->extData, oldSize + block.size()) == tb::noErr;
        }
        if (grown) {
            std::memcpy(volume->extData->bytes + oldSize, block.data(), block.size());
            return uint32_t(oldSize);
        }
        if (!MoveExtDataToScratch(cInfo, volume)) DeathAlert(1);
    }
    if (GrowSpilledExtArea(cInfo, volume, uint32_t(block.size())) != tb::noErr) DeathAlert(1);
    const uint32_t at = volume->extLength - uint32_t(block.size());
    WriteExtArea(volume, cInfo->extScratchRefNum, at, block.data(), block.size());
    return at;
}

}  // namespace

uint8_t GetExtData(const DataPtr& ptr, const FileDirInfo& record, void* data, int16_t id, int16_t& length,
                   tb::FSIORefNum extScratchRef) {
    if (record.extOffset == kNoExtData) return 0;
    VolumeHandle volume = ptr.volume;
    DM_ASSERT(volume != nullptr);
    ExtBlockLookup lookup;
    if (!LookUpExtEntry(volume, record.extOffset, id, extScratchRef, lookup) || !lookup.found) return 0;
    const size_t room = length > 0 ? size_t(length) : 0;
    const size_t count = std::min<size_t>(room, lookup.oldLength);
    if (data && count)
        ReadExtArea(volume, extScratchRef, record.extOffset + lookup.entryPos + kEntryHeaderSize, data, count);
    length = int16_t(lookup.oldLength);
    return 1;
}

bool GetExtDataBlock(const DataPtr& ptr, const FileDirInfo& record, tb::FSIORefNum extScratchRef,
                     std::vector<uint8_t>& block) {
    block.clear();
    if (record.extOffset == kNoExtData) return true;
    ExtBlockLookup lookup;
    // Looking up an id no entry has checks every entry's bounds on the way.
    if (!LookUpExtEntry(ptr.volume, record.extOffset, int16_t(-1), extScratchRef, lookup)) return false;
    block.resize(lookup.header.blockLength);
    return ReadExtArea(ptr.volume, extScratchRef, record.extOffset, block.data(), block.size());
}

void PutExtData(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const void* data, int16_t id,
                uint16_t length) {
    VolumeHandle volume = ptr.volume;
    DM_ASSERT(volume != nullptr && cInfo != nullptr);
    const tb::FSIORefNum extRef = cInfo->extScratchRefNum;

    ExtBlockLookup lookup;
    const bool hasBlock =
        record.extOffset != kNoExtData && LookUpExtEntry(volume, record.extOffset, id, extRef, lookup);
    std::vector<uint8_t> oldBlock;
    if (hasBlock) {
        oldBlock.resize(lookup.header.blockLength);
        ReadExtArea(volume, extRef, record.extOffset, oldBlock.data(), oldBlock.size());
    }
    uint64_t newLength = hasBlock ? uint64_t(lookup.header.blockLength) + length - lookup.oldLength +
                                        (lookup.found ? 0 : kEntryHeaderSize)
                                  : uint64_t(length) + kBlockHeaderSize + kEntryHeaderSize;
    // A block is addressed by a 16-bit length: an entry that would not fit is
    // not stored, and the item keeps what it had.
    if (newLength > kMaxBlockLength) return;
    std::vector<uint8_t> block = ComposeBlock(oldBlock, lookup, hasBlock, data, id, length);

    uint32_t growth;
    if (hasBlock && lookup.found && length < lookup.oldLength) {
        // Shrinking rebuilds the block in place; its tail becomes dead space.
        WriteExtArea(volume, extRef, record.extOffset, block.data(), block.size());
        growth = uint32_t(length) - lookup.oldLength;
    } else {
        record.extOffset = AppendExtBlock(cInfo, volume, block);
        growth = !hasBlock       ? kBlockHeaderSize + kEntryHeaderSize + length
                 : lookup.found ? uint32_t(length) - lookup.oldLength
                                : kEntryHeaderSize + length;
    }
    if (ptr.offset == kRootOffset && id == cInfo->noteExtID) volume->storedSize += growth;
    else volume->extStoredSize += growth;
}

OSErr AllocateExtMem(CatalogWindowInfo* cInfo, uint32_t length, VolumeHandle volume) {
    DM_ASSERT(volume != nullptr);
    DeallocateEntry(volume->extData);
    ReallocateBuffer();
    volume->extData = tb::NewHandleClear(length);
    ReallocateBuffer();
    if (volume->extData) return tb::noErr;

    if (!cInfo) return tb::memFullErr;
    if (cInfo->extScratchRefNum == 0) {
        OSErr err = NewExtTempFile(cInfo);
        if (err != tb::noErr) return err;
    }
    OSErr err = ReserveAtEndOfScratchFile(cInfo->extScratchRefNum, length, volume->extScratchPos);
    if (err != tb::noErr) return err;
    volume->volumeState |= kVolExtSpilled;
    volume->extLength = length;
    return 1;
}

// Tries to grow the ext area in memory; false (the area as it was) when the
// growth fails or leaves memory short.
static bool GrowExtAreaInMemory(uint32_t n, VolumeHandle volume) {
    if (tb::FreeMem() <= minFreeRAM) return false;
    const size_t oldSize = tb::GetHandleSize(volume->extData);
    const bool hadBlock = volume->extData != nullptr;
    SetVolumeBusy(volume);
    ReallocateBuffer();
    OSErr err;
    if (hadBlock) {
        err = tb::SetHandleSize(volume->extData, oldSize + n);
    } else {
        volume->extData = tb::NewHandleClear(n);
        err = volume->extData ? tb::noErr : tb::memFullErr;
    }
    ReallocateBuffer();
    ClearVolumeBusy(volume);
    if (err == tb::noErr && tb::GetHandleSize(volume->extData) != oldSize && MemoryStaysHealthy()) return true;
    if (hadBlock) {
        tb::SetHandleSize(volume->extData, oldSize);
    } else {
        DeallocateEntry(volume->extData);
        volume->extData = nullptr;
    }
    return false;
}

OSErr AllocateMoreExtMem(CatalogWindowInfo* cInfo, uint32_t n, VolumeHandle volume) {
    DM_ASSERT(volume != nullptr);
    if (n == 0) return tb::noErr;
    if (!ExtAreaSpilled(volume)) {
        if (GrowExtAreaInMemory(n, volume)) return tb::noErr;
        if (!MoveExtDataToScratch(cInfo, volume)) return tb::memFullErr;
    }
    return GrowSpilledExtArea(cInfo, volume, n);
}

// ---------------------------------------------------------------------------
// Names kept whole in ext data

static const uint8_t kBlankedName[2] = {0, 0};

// A name that fits its record again blanks the entry that held the long one.
static void BlankNameEntry(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, int16_t id) {
    int16_t length = 0;
    if (GetExtData(ptr, record, nullptr, id, length, cInfo->extScratchRefNum))
        PutExtData(cInfo, ptr, record, kBlankedName, id, sizeof kBlankedName);
}

// Stores `name` in a field that holds `maxChars` characters, and the whole of a
// longer name as the ext data entry `id`.
static void StoreName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, unsigned char* field,
                      size_t maxChars, const unsigned char* shortName, const unsigned char* fullName, int16_t id) {
    DM_ASSERT(cInfo != nullptr);
    if (fullName[0] > maxChars) {
        std::memcpy(field, shortName, maxChars + 1);
        field[0] = uint8_t(maxChars);
        PutExtData(cInfo, ptr, record, fullName, id, uint16_t(fullName[0] + 1));
        return;
    }
    std::memcpy(field, shortName, maxChars + 1);
    if (field[0] > maxChars) field[0] = uint8_t(maxChars);
    BlankNameEntry(cInfo, ptr, record, id);
}

OSErr SetItemName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* shortName,
                  const unsigned char* fullName) {
    if (record.archiveType == kVolumeRootType) return 1;
    StoreName(cInfo, ptr, record, record.name, 31, shortName, fullName, cInfo->nameExtID);
    return tb::noErr;
}

void SetUnicodeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const std::string& utf8) {
    DM_ASSERT(cInfo != nullptr);
    // Under id -1 nothing is ever found, so nothing is stored either.
    if (cInfo->unicodeNameExtID < 0) return;
    if (utf8.empty()) {
        BlankNameEntry(cInfo, ptr, record, cInfo->unicodeNameExtID);
        return;
    }
    if (utf8.size() > kMaxUnicodeNameBytes) return;
    PutExtData(cInfo, ptr, record, utf8.data(), cInfo->unicodeNameExtID, uint16_t(utf8.size()));
}

OSErr SetUserVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* name) {
    if (!ptr.volume || ptr.offset != kRootOffset) return 1;
    // Copy through a full-size buffer: the header field holds 28 bytes.
    Str255 whole = {};
    std::memcpy(whole, name, size_t(name[0]) + 1);
    StoreName(cInfo, ptr, record, ptr.volume->userVolumeName, 27, whole, whole, cInfo->userVolumeExtID);
    return tb::noErr;
}

OSErr SetRealVolumeName(CatalogWindowInfo* cInfo, const DataPtr& ptr, FileDirInfo& record, const unsigned char* name) {
    if (ptr.offset != kRootOffset || record.archiveType != kVolumeRootType) return 1;
    Str255 whole = {};
    std::memcpy(whole, name, size_t(name[0]) + 1);
    // A volume root keeps 27 characters of its real name in the record.
    std::memset(record.name, 0, sizeof record.name);
    StoreName(cInfo, ptr, record, record.name, 27, whole, whole, cInfo->nameExtID);
    return tb::noErr;
}

// ---------------------------------------------------------------------------
// The 'extd' table of a new catalog

tb::Handle NewExtDataIDTable() {
    struct Kind {
        int16_t id;
        OSType kind;
        const char* key;
    };
    static const Kind kKinds[kExtDataKindCount] = {
        {kDefaultCommentExtID, kExtComment, "comment ext data name"},
        {kDefaultVersionExtID, kExtVersion, "version ext data name"},
        {kDefaultNoteExtID, kExtItemNote, "item note ext data name"},
        {kDefaultAliasExtID, kExtVolumeAlias, "volume alias ext data name"},
        {kDefaultNameExtID, kExtLongName, "long name ext data name"},
        {kDefaultUserVolumeExtID, kExtUserVolumeName, "user volume ext data name"},
        {kDefaultPathExtID, kExtVolumePath, "volume path ext data name"},
        {kDefaultUnicodeNameExtID, kExtUnicodeName, "unicode name ext data name"},
    };
    tb::Handle table = tb::NewHandleClear(6 + kExtDataKindCount * kExtDataIDEntrySize);
    if (!table) return nullptr;
    uint8_t* p = table->bytes;
    tb::PutBE16(p, kExtDataKindCount);
    tb::PutBE32(p + 2, kExtDataIDEntrySize);
    p += 6;
    for (const Kind& k : kKinds) {
        tb::PutBE16(p, uint16_t(k.id));
        tb::PutBE32(p + 2, k.kind);
        tb::PutBE16(p + 6, 0);
        Str255 display;
        UGetLocalizedPString(k.key, display);
        tb::PStrCopy(p + 8, display, sizeof(Str31));
        p += kExtDataIDEntrySize;
    }
    return table;
}
