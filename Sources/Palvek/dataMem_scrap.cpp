// The disk scrap. Each disk is stored as: the byte length of its volume image,
// the image (the volume header, then the item area from the root on), the
// byte length of its ext image and the ext area, all in host order. The scrap
// lives in a block until the block cannot grow, then in a file of its own in
// the private scratch folder until it is emptied.
#include "Sources/Palvek/dataMem_scrap.h"

#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem_internal.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/Memory.h"

uint8_t scrapInUse = 0;

namespace {

constexpr int16_t kAlertNoMemory = 20;
constexpr int16_t kAlertScratchFile = 1;
constexpr const char* kScrapFileNameKey = "file name str scratch file name";

tb::Handle theScrapBuffer = nullptr;
tb::FSRef g_scrapFileRef;
tb::FSIORefNum g_scrapForkRefNum = 0;

// The user's scrap while a disk goes between catalogs: the temporary scrap
// gets a block and a file of its own.
tb::Handle saved_theScrapBuffer = nullptr;
uint8_t saved_scrapInUse = 0;
tb::FSRef g_saved_scrapFileRef;
tb::FSIORefNum g_saved_scrapForkRefNum = 0;

OSErr ReadExactly(tb::FSIORefNum refNum, uint64_t position, void* out, uint32_t count) {
    if (count == 0) return tb::noErr;
    size_t actual = 0;
    OSErr err = tb::FSReadFork(refNum, position, out, count, &actual);
    return err == tb::noErr && actual != count ? OSErr(tb::eofErr) : err;
}

OSErr WriteExactly(tb::FSIORefNum refNum, uint64_t position, const void* data, uint32_t count) {
    return count == 0 ? OSErr(tb::noErr) : tb::FSWriteFork(refNum, position, data, count);
}

// A write to the scrap file whose space is already reserved; failing, the
// scrap can no longer be trusted.
void WriteToScrapFile(uint64_t position, const void* data, uint32_t count) {
    if (WriteExactly(g_scrapForkRefNum, position, data, count) != tb::noErr) DeathAlert(kAlertScratchFile);
}

uint32_t ExtAreaLength(VolumeHandle volume) {
    if (volume->extData) return uint32_t(tb::GetHandleSize(volume->extData));
    return (volume->volumeState & kVolExtSpilled) ? volume->extLength : 0;
}

// Copies the item area (root included) into `out`: the root comes from
// memory, which holds the current one also when the rest is spilled.
OSErr CopyItemArea(CatalogWindowInfo* cInfo, VolumeHandle volume, uint8_t* out, uint32_t length) {
    if (!(volume->volumeState & kVolItemsSpilled)) {
        std::memcpy(out, volume->items->bytes, length);
        return tb::noErr;
    }
    OSErr err = ReadExactly(cInfo->scratchRefNum, uint64_t(volume->scratchPos), out, length);
    if (err == tb::noErr) std::memcpy(out, volume->items->bytes, kRecordSize);
    return err;
}

OSErr CopyExtArea(CatalogWindowInfo* cInfo, VolumeHandle volume, uint8_t* out, uint32_t length) {
    if (volume->extData) {
        std::memcpy(out, volume->extData->bytes, length);
        return tb::noErr;
    }
    return ReadExactly(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos), out, length);
}

// The scrap in its block: one disk more at its end. False when the block
// cannot grow (it keeps the disks it had).
bool AppendDiskToBlock(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t n, uint32_t m, bool& added) {
    ReallocateBuffer();
    const size_t start = tb::GetHandleSize(theScrapBuffer);
    const size_t size = start + 4 + n + 4 + m;
    bool grown;
    if (!theScrapBuffer) {
        theScrapBuffer = tb::NewHandleClear(size);
        grown = theScrapBuffer != nullptr;
    } else {
        grown = tb::SetHandleSize(theScrapBuffer, size) == tb::noErr;
    }
    ReallocateBuffer();
    if (!grown) return false;
    uint8_t* p = theScrapBuffer->bytes + start;
    std::memcpy(p, &n, 4);
    std::memcpy(p + 4, static_cast<const VolumeHeader*>(volume), sizeof(VolumeHeader));
    std::memcpy(p + 4 + n, &m, 4);
    OSErr err = CopyItemArea(cInfo, volume, p + 4 + sizeof(VolumeHeader), n - uint32_t(sizeof(VolumeHeader)));
    if (err == tb::noErr && m) err = CopyExtArea(cInfo, volume, p + 8 + n, m);
    if (err != tb::noErr) {
        // An image that cannot be read whole leaves the scrap as it was.
        tb::SetHandleSize(theScrapBuffer, start);
        if (start == 0) {
            tb::DisposeHandle(theScrapBuffer);
            theScrapBuffer = nullptr;
        }
        FileError(kAlertNoMemory, err);
        added = false;
        return true;
    }
    ReallocateBuffer();
    added = true;
    return true;
}

// Moves the scrap from its block into the scrap file; false (no file left
// open, the block kept) when the file cannot take it.
bool MoveScrapToFile() {
    if (NewScrapFile() != tb::noErr) return false;
    const uint32_t size = uint32_t(tb::GetHandleSize(theScrapBuffer));
    if (size) {
        if (ExtendScratchFile(g_scrapForkRefNum, size) != tb::noErr ||
            WriteExactly(g_scrapForkRefNum, 0, theScrapBuffer->bytes, size) != tb::noErr) {
            KillScrapFile();
            return false;
        }
    }
    if (theScrapBuffer) {
        tb::DisposeHandle(theScrapBuffer);
        theScrapBuffer = nullptr;
        ReallocateBuffer();
    }
    return true;
}

// The scrap in its file: one disk more at its end, its spilled areas copied
// file to file. The file always ends after a whole disk: when the ext image
// cannot follow, the volume image goes again.
bool AppendDiskToFile(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t n, uint32_t m) {
    uint64_t end = 0;
    if (tb::FSGetForkSize(g_scrapForkRefNum, end) != tb::noErr) DeathAlert(kAlertScratchFile);
    if (ExtendScratchFile(g_scrapForkRefNum, end + 4 + n) != tb::noErr) {
        tb::FSSetForkSize(g_scrapForkRefNum, end);
        ShowNoMoreRAMBox(kAlertNoMemory);
        return false;
    }
    // Copying through a work buffer may spill other areas, never this disk's.
    SetVolumeBusy(volume);
    const uint32_t area = n - uint32_t(sizeof(VolumeHeader));
    const uint64_t image = end + 4, items = image + sizeof(VolumeHeader);
    WriteToScrapFile(end, &n, 4);
    WriteToScrapFile(image, static_cast<const VolumeHeader*>(volume), sizeof(VolumeHeader));
    if (volume->volumeState & kVolItemsSpilled)
        DiskBlockMove(uint64_t(volume->scratchPos), cInfo->scratchRefNum, items, g_scrapForkRefNum, area);
    WriteToScrapFile(items, volume->items->bytes, (volume->volumeState & kVolItemsSpilled) ? kRecordSize : area);
    const uint64_t extAt = image + n;
    if (ExtendScratchFile(g_scrapForkRefNum, extAt + 4 + m) != tb::noErr) {
        if (tb::FSSetForkSize(g_scrapForkRefNum, end) != tb::noErr) DeathAlert(kAlertScratchFile);
        ClearVolumeBusy(volume);
        ShowNoMoreRAMBox(kAlertNoMemory);
        return false;
    }
    WriteToScrapFile(extAt, &m, 4);
    if (volume->extData) WriteToScrapFile(extAt + 4, volume->extData->bytes, m);
    else if (m) DiskBlockMove(uint64_t(volume->extScratchPos), cInfo->extScratchRefNum, extAt + 4, g_scrapForkRefNum, m);
    ClearVolumeBusy(volume);
    ReallocateBuffer();
    return true;
}

// Where the scrap's bytes are read from: its block or its file.
class ScrapSource {
public:
    uint64_t Length() const {
        if (!g_scrapForkRefNum) return tb::GetHandleSize(theScrapBuffer);
        uint64_t size = 0;
        return tb::FSGetForkSize(g_scrapForkRefNum, size) == tb::noErr ? size : 0;
    }
    OSErr Read(uint64_t position, void* out, uint32_t count) const {
        if (g_scrapForkRefNum) return ReadExactly(g_scrapForkRefNum, position, out, count);
        std::memcpy(out, theScrapBuffer->bytes + position, count);
        return tb::noErr;
    }
    // Copies `count` bytes at `position` into an open file.
    OSErr CopyToFile(uint64_t position, uint32_t count, tb::FSIORefNum dest, uint64_t destPos) const {
        if (!g_scrapForkRefNum) return WriteExactly(dest, destPos, theScrapBuffer->bytes + position, count);
        DiskBlockMove(position, g_scrapForkRefNum, destPos, dest, count);
        return tb::noErr;
    }
};

// One disk of the scrap: its header and where its item area (root on) and
// ext area lie.
struct ScrapDisk {
    VolumeHeader header;
    uint64_t areaPos;
    uint32_t areaLength;
    uint64_t extPos;
    uint32_t extLength;
};

// Walks the disks of the scrap until the callback answers false.
template <typename F>
void ForEachScrapDisk(F&& f) {
    if (!scrapInUse) return;
    const ScrapSource source;
    const uint64_t length = source.Length();
    uint64_t p = 0;
    while (length - p >= 8 + sizeof(VolumeHeader)) {
        uint32_t n = 0, m = 0;
        ScrapDisk disk;
        if (source.Read(p, &n, 4) != tb::noErr || n < sizeof(VolumeHeader) + kRecordSize ||
            length - p - 8 < n || source.Read(p + 4, &disk.header, sizeof disk.header) != tb::noErr ||
            source.Read(p + 4 + n, &m, 4) != tb::noErr || length - p - 8 - n < m)
            return;
        disk.areaPos = p + 4 + sizeof(VolumeHeader);
        disk.areaLength = n - uint32_t(sizeof(VolumeHeader));
        disk.extPos = p + 8 + n;
        disk.extLength = m;
        p = disk.extPos + m;
        if (!f(source, disk)) return;
    }
}

// Makes one pasted volume from its images; null (alert 20 shown) when it
// cannot be made.
VolumeHandle MakeVolumeFromImage(CatalogWindowInfo* cInfo, const ScrapSource& source, const ScrapDisk& disk) {
    VolumeHandle volume = nullptr;
    OSErr err = AllocateMem(cInfo, kRootOffset + disk.areaLength, volume);
    if (err < 0 || !volume) {
        ShowNoMoreRAMBox(kAlertNoMemory);
        return nullptr;
    }
    SetVolumeBusy(volume);
    if (volume->volumeState & kVolItemsSpilled) {
        err = source.Read(disk.areaPos, volume->items->bytes, kRecordSize);
        if (err == tb::noErr)
            err = source.CopyToFile(disk.areaPos, disk.areaLength, cInfo->scratchRefNum, uint64_t(volume->scratchPos));
    } else {
        err = source.Read(disk.areaPos, volume->items->bytes, disk.areaLength);
    }
    // The stored header and the counts come from the image; the links and the
    // memory state are the new record's own.
    CopyStoredVolumeHeader(*volume, disk.header);
    volume->fileCount = disk.header.fileCount;
    volume->archiveCount = disk.header.archiveCount;
    if (err == tb::noErr && disk.extLength) {
        err = AllocateExtMem(cInfo, disk.extLength, volume);
        if (err == tb::noErr && volume->extData)
            err = source.Read(disk.extPos, volume->extData->bytes, disk.extLength);
        else if (err == tb::noErr)
            err = source.CopyToFile(disk.extPos, disk.extLength, cInfo->extScratchRefNum,
                                    uint64_t(volume->extScratchPos));
    }
    ClearVolumeBusy(volume);
    if (err != tb::noErr) {
        DisposeVolume(volume);
        ShowNoMoreRAMBox(kAlertNoMemory);
        return nullptr;
    }
    return volume;
}

}  // namespace

bool AddDiskToMyScrap(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    const uint32_t n = uint32_t(sizeof(VolumeHeader)) + ItemAreaLength(volume);
    const uint32_t m = ExtAreaLength(volume);
    if (!g_scrapForkRefNum) {
        bool added = false;
        if (AppendDiskToBlock(cInfo, volume, n, m, added)) {
            if (added) scrapInUse = 1;
            return added;
        }
        // The block cannot grow: from now on the scrap lives in its file.
        if (!MoveScrapToFile()) {
            ShowNoMoreRAMBox(kAlertNoMemory);
            return false;
        }
    }
    if (!AppendDiskToFile(cInfo, volume, n, m)) return false;
    scrapInUse = 1;
    return true;
}

void AddMyScrapToList(CatalogWindowInfo* cInfo) {
    ForEachScrapDisk([&](const ScrapSource& source, const ScrapDisk& disk) {
        VolumeHandle volume = MakeVolumeFromImage(cInfo, source, disk);
        if (!volume) return false;
        return InsertDiskIntoList(cInfo, volume, true) != 0;
    });
}

uint32_t CountScrapDisks() {
    uint32_t count = 0;
    ForEachScrapDisk([&](const ScrapSource&, const ScrapDisk&) {
        ++count;
        return true;
    });
    return count;
}

bool ScrapIsInFile() { return g_scrapForkRefNum != 0; }

OSErr ResetMyScrap() {
    scrapInUse = 0;
    if (theScrapBuffer) {
        tb::DisposeHandle(theScrapBuffer);
        theScrapBuffer = nullptr;
        ReallocateBuffer();
    }
    return g_scrapForkRefNum ? KillScrapFile() : OSErr(tb::noErr);
}

OSErr NewScrapFile() {
    if (g_scrapForkRefNum) return tb::noErr;
    OSErr err = CreateScratchFile(kScrapFileNameKey, g_scrapFileRef, g_scrapForkRefNum);
    if (err != tb::noErr) {
        g_scrapFileRef = tb::FSRef();
        g_scrapForkRefNum = 0;
    }
    return err;
}

OSErr KillScrapFile() { return DeleteScratchFile(g_scrapFileRef, g_scrapForkRefNum); }

void SaveScrapInfo() {
    saved_theScrapBuffer = theScrapBuffer;
    saved_scrapInUse = scrapInUse;
    g_saved_scrapFileRef = g_scrapFileRef;
    g_saved_scrapForkRefNum = g_scrapForkRefNum;
    theScrapBuffer = nullptr;
    scrapInUse = 0;
    g_scrapFileRef = tb::FSRef();
    g_scrapForkRefNum = 0;
}

void RestoreScrapInfo() {
    ResetMyScrap();
    theScrapBuffer = saved_theScrapBuffer;
    scrapInUse = saved_scrapInUse;
    g_scrapFileRef = g_saved_scrapFileRef;
    g_scrapForkRefNum = g_saved_scrapForkRefNum;
    saved_theScrapBuffer = nullptr;
    saved_scrapInUse = 0;
    g_saved_scrapFileRef = tb::FSRef();
    g_saved_scrapForkRefNum = 0;
}
