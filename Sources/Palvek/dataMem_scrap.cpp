// The disk scrap. Each disk is stored as: the byte length of its volume image,
// the image (the volume header, then the item area from the root on), the
// byte length of its ext image and the ext area, all in host order.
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

tb::Handle theScrapBuffer = nullptr;
tb::Handle saved_theScrapBuffer = nullptr;
uint8_t saved_scrapInUse = 0;

OSErr ReadExactly(tb::FSIORefNum refNum, uint64_t position, void* out, uint32_t count) {
    if (count == 0) return tb::noErr;
    size_t actual = 0;
    OSErr err = tb::FSReadFork(refNum, position, out, count, &actual);
    return err == tb::noErr && actual != count ? OSErr(tb::eofErr) : err;
}

OSErr WriteExactly(tb::FSIORefNum refNum, uint64_t position, const void* data, uint32_t count) {
    return count == 0 ? OSErr(tb::noErr) : tb::FSWriteFork(refNum, position, data, count);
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

// Walks the disks of the scrap: the callback gets each volume's header, item
// area and ext area.
template <typename F>
void ForEachScrapDisk(F&& f) {
    if (!scrapInUse || !theScrapBuffer) return;
    const uint8_t* p = theScrapBuffer->bytes;
    const uint8_t* end = p + tb::GetHandleSize(theScrapBuffer);
    while (end - p >= 4) {
        uint32_t n, m;
        std::memcpy(&n, p, 4);
        const uint8_t* image = p + 4;
        std::memcpy(&m, image + n, 4);
        const uint8_t* ext = image + n + 4;
        p = ext + m;
        VolumeHeader header;
        std::memcpy(&header, image, sizeof header);
        if (!f(header, image + sizeof header, n - uint32_t(sizeof header), ext, m)) return;
    }
}

}  // namespace

bool AddDiskToMyScrap(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    const uint32_t area = ItemAreaLength(volume);
    const uint32_t n = uint32_t(sizeof(VolumeHeader)) + area;
    const uint32_t m = ExtAreaLength(volume);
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
    if (!grown) {
        ShowNoMoreRAMBox(kAlertNoMemory);
        return false;
    }
    uint8_t* p = theScrapBuffer->bytes + start;
    std::memcpy(p, &n, 4);
    std::memcpy(p + 4, static_cast<const VolumeHeader*>(volume), sizeof(VolumeHeader));
    std::memcpy(p + 4 + n, &m, 4);
    OSErr err = CopyItemArea(cInfo, volume, p + 4 + sizeof(VolumeHeader), area);
    if (err == tb::noErr && m) err = CopyExtArea(cInfo, volume, p + 8 + n, m);
    if (err != tb::noErr) {
        // An image that cannot be read whole leaves the scrap as it was.
        tb::SetHandleSize(theScrapBuffer, start);
        FileError(kAlertNoMemory, err);
        return false;
    }
    scrapInUse = 1;
    return true;
}

// Makes one pasted volume from its images; null (alert 20 shown) when it
// cannot be made.
static VolumeHandle MakeVolumeFromImage(CatalogWindowInfo* cInfo, const VolumeHeader& header, const uint8_t* area,
                                        uint32_t areaLength, const uint8_t* ext, uint32_t extLength) {
    VolumeHandle volume = nullptr;
    OSErr err = AllocateMem(cInfo, kRootOffset + areaLength, volume);
    if (err < 0 || !volume) {
        ShowNoMoreRAMBox(kAlertNoMemory);
        return nullptr;
    }
    if (volume->volumeState & kVolItemsSpilled) {
        std::memcpy(volume->items->bytes, area, kRecordSize);
        err = WriteExactly(cInfo->scratchRefNum, uint64_t(volume->scratchPos), area, areaLength);
    } else {
        std::memcpy(volume->items->bytes, area, areaLength);
        err = tb::noErr;
    }
    // The stored header and the counts come from the image; the links and the
    // memory state are the new record's own.
    volume->serial = header.serial;
    volume->scanDate = header.scanDate;
    volume->labelDate = header.labelDate;
    volume->freeBytes = header.freeBytes;
    volume->storedSize = header.storedSize;
    volume->extStoredSize = header.extStoredSize;
    std::memcpy(volume->labelTemplateName, header.labelTemplateName, sizeof header.labelTemplateName);
    volume->labelCopies = header.labelCopies;
    std::memcpy(volume->userVolumeName, header.userVolumeName, sizeof header.userVolumeName);
    volume->volumeFlags = header.volumeFlags;
    volume->fileCount = header.fileCount;
    volume->archiveCount = header.archiveCount;
    if (err == tb::noErr && extLength) {
        err = AllocateExtMem(cInfo, extLength, volume);
        if (err == tb::noErr && volume->extData) std::memcpy(volume->extData->bytes, ext, extLength);
        else if (err == tb::noErr) err = WriteExactly(cInfo->extScratchRefNum, uint64_t(volume->extScratchPos), ext, extLength);
    }
    if (err != tb::noErr) {
        DisposeVolume(volume);
        ShowNoMoreRAMBox(kAlertNoMemory);
        return nullptr;
    }
    return volume;
}

void AddMyScrapToList(CatalogWindowInfo* cInfo) {
    ForEachScrapDisk([&](const VolumeHeader& header, const uint8_t* area, uint32_t areaLength, const uint8_t* ext,
                         uint32_t extLength) {
        VolumeHandle volume = MakeVolumeFromImage(cInfo, header, area, areaLength, ext, extLength);
        if (!volume) return false;
        return InsertDiskIntoList(cInfo, volume, true) != 0;
    });
}

uint32_t CountScrapDisks() {
    uint32_t count = 0;
    ForEachScrapDisk([&](const VolumeHeader&, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {
        ++count;
        return true;
    });
    return count;
}

OSErr ResetMyScrap() {
    scrapInUse = 0;
    if (theScrapBuffer) {
        tb::DisposeHandle(theScrapBuffer);
        theScrapBuffer = nullptr;
        ReallocateBuffer();
    }
    return tb::noErr;
}

void SaveScrapInfo() {
    saved_theScrapBuffer = theScrapBuffer;
    saved_scrapInUse = scrapInUse;
    theScrapBuffer = nullptr;
    scrapInUse = 0;
}

void RestoreScrapInfo() {
    ResetMyScrap();
    theScrapBuffer = saved_theScrapBuffer;
    scrapInUse = saved_scrapInUse;
    saved_theScrapBuffer = nullptr;
    saved_scrapInUse = 0;
}
