// The memory reserve and the scratch files as the record and ext-data code
// sees them: moving an area to the end of its scratch file and copying bytes
// between files work now; spilling lands with the memory reserve.
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_internal.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Windows/windows.h"

tb::Handle mainBuffer = nullptr;
tb::Handle emergencyBuffer = nullptr;

// Spilling lands with the memory reserve. Until then there are no reserves to
// re-establish, no scratch file can be created, and no area can be spilled:
// a growth that memory cannot give reports -108 and leaves the volume as it was.
void ReallocateBuffer() {}

OSErr NewTempFile(CatalogWindowInfo*) { return tb::memFullErr; }

OSErr NewExtTempFile(CatalogWindowInfo*) { return tb::memFullErr; }

bool MoveVolumeToScratch(CatalogWindowInfo*, VolumeHandle) { return false; }

bool MoveExtDataToScratch(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (!cInfo) return false;
    // Nothing to spill counts as done.
    return (volume->volumeState & kVolExtSpilled) || !volume->extData;
}

// The areas that lay above a range that moved away shift down by its length.
static void ShiftAreasAbove(VolumeHandle first, VolumeHandle moved, int32_t VolumeHeader::*posField, int32_t pos,
                            int32_t length) {
    for (VolumeHandle other = first; other; other = other->nextVolume)
        if (other != moved && other->*posField > pos) other->*posField -= length;
}

// Moves one volume's range of a scratch file to the end of the file and closes
// the gap it leaves, so the file never holds holes between areas. Positions
// are compared as signed numbers: volumes without space (-1) never shift.
static void MoveAreaToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume, tb::FSIORefNum refNum,
                                int32_t VolumeHeader::*posField, uint32_t VolumeHeader::*lengthField) {
    const int32_t pos = volume->*posField;
    if (pos < 0 || refNum == 0) return;
    uint64_t end = 0;
    if (tb::FSGetForkSize(refNum, end) != tb::noErr) DeathAlert(1);
    const uint64_t p = uint64_t(pos);
    const uint64_t length = volume->*lengthField;
    if (p + length >= end) return;  // it already ends the file
    if (tb::FSSetForkSize(refNum, end + length) != tb::noErr) DeathAlert(1);
    DiskBlockMove(p, refNum, end, refNum, length);
    DiskBlockMove(p + length, refNum, p, refNum, end - p);
    if (tb::FSSetForkSize(refNum, end) != tb::noErr) DeathAlert(1);
    volume->*posField = int32_t(end - length);
    ShiftAreasAbove(cInfo->volumeListHead, volume, posField, pos, int32_t(length));
    // The undo window's files also hold the areas of the volumes on the undo stack.
    if (cInfo == gUndoWinInfo) ShiftAreasAbove(gUndoStack, volume, posField, pos, int32_t(length));
}

void MoveVolumeToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    MoveAreaToEndOfFile(cInfo, volume, cInfo->scratchRefNum, &VolumeHeader::scratchPos, &VolumeHeader::areaLength);
}

void MoveExtDataToEndOfFile(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    MoveAreaToEndOfFile(cInfo, volume, cInfo->extScratchRefNum, &VolumeHeader::extScratchPos,
                        &VolumeHeader::extLength);
}

// A work buffer as large as memory gives, up to 1,024,000 bytes in steps of
// 10,240; none at all is fatal.
static tb::Handle NewWorkBuffer() {
    for (int64_t size = 1024000; size > 0; size -= 10240)
        if (tb::Handle buffer = tb::NewHandleClear(size_t(size))) return buffer;
    DeathAlert(2);
}

void DiskBlockMove(uint64_t sourcePos, tb::FSIORefNum sourceFile, uint64_t destPos, tb::FSIORefNum destFile,
                   uint64_t count) {
    if (count == 0) return;
    tb::Handle buffer = NewWorkBuffer();
    if (buffer->size <= 16) DeathAlert(2);
    const uint64_t chunk = buffer->size - 16;
    // From the lowest position upwards: right for a destination beyond the
    // source range and for one below the source within one file.
    while (count > 0) {
        const size_t n = size_t(count < chunk ? count : chunk);
        size_t actual = 0;
        if (tb::FSReadFork(sourceFile, sourcePos, buffer->bytes, n, &actual) != tb::noErr || actual != n)
            DeathAlert(1);
        if (tb::FSWriteFork(destFile, destPos, buffer->bytes, n) != tb::noErr) DeathAlert(1);
        sourcePos += n;
        destPos += n;
        count -= n;
    }
    tb::DisposeHandle(buffer);
}
