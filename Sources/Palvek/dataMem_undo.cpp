// The undo stack: taking a volume out of a catalog onto the stack, and
// releasing the stacked volumes when the undo state ends.
// Calls dataMem's records and scratch files, the label list and tb:: forks.
#include "Sources/Palvek/dataMem_undo.h"

#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Memory.h"

uint16_t gUndoMode = kUndoNothing;
VolumeHandle gUndoStack = nullptr;
CatalogWindowInfo* gUndoWinInfo = nullptr;
WindowRef gUndoWindow = nullptr;

namespace {

// Takes a disk off the catalog's label list.
void TakeOffLabelList(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    volume->volumeFlags &= ~kOnLabelListFlag;
    if (cInfo->labelListCount < 2) {
        tb::DisposeHandle(cInfo->labelList);
        cInfo->labelList = nullptr;
        cInfo->labelListCount = 0;
        cInfo->labelTotal = 0;
        return;
    }
    int32_t index = LRFindInList(cInfo, volume);
    if (index < 0) return;
    auto* entries = reinterpret_cast<ReportItem*>(cInfo->labelList->bytes);
    std::memmove(&entries[index], &entries[index + 1],
                 (size_t(cInfo->labelListCount) - size_t(index) - 1) * sizeof(ReportItem));
    cInfo->labelListCount -= 1;
    tb::SetHandleSize(cInfo->labelList, size_t(cInfo->labelListCount) * sizeof(ReportItem));
    cInfo->labelTotal = uint16_t(cInfo->labelTotal - volume->labelCopies);
}

void UnlinkVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (volume->prevVolume) volume->prevVolume->nextVolume = volume->nextVolume;
    else cInfo->volumeListHead = volume->nextVolume;
    if (volume->nextVolume) volume->nextVolume->prevVolume = volume->prevVolume;
    else cInfo->volumeListTail = volume->prevVolume;
    volume->nextVolume = volume->prevVolume = nullptr;
}

// Drops the selection entries that name items of the volume, with their
// share of the selection's counts; their records lose the selected and open marks.
void DeselectVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    for (SelectionEntry* e = cInfo->selectionHead; e;) {
        SelectionEntry* next = e->next;
        if (e->spec.volume == volume) {
            FileDirInfo record;
            GetFileData(e->spec, record, cInfo->scratchRefNum);
            record.flags &= uint16_t(~(kFDExpanded | kFDSelected));
            PutFileData(e->spec, record, cInfo->scratchRefNum);
            const bool isRoot = e->spec.offset == kRootOffset;
            if (!isRoot) cInfo->selectedItems -= 1;
            if (record.flags & kFDHidden) cInfo->selectedHidden -= 1;
            cInfo->selectedBytes -= isRoot ? record.size - volume->freeBytes : record.size;
            if (e->prev) e->prev->next = e->next;
            else cInfo->selectionHead = e->next;
            if (e->next) e->next->prev = e->prev;
            else cInfo->selectionTail = e->prev;
            delete e;
        }
        e = next;
    }
}

// Cuts a scratch file back to `pos` when it is longer; a failure is fatal.
void CutScratchFile(tb::FSIORefNum refNum, int32_t pos) {
    if (refNum == 0 || pos < 0) return;
    uint64_t length = 0;
    if (tb::FSGetForkSize(refNum, length) != tb::noErr) DeathAlert(1);
    if (uint64_t(pos) < length && tb::FSSetForkSize(refNum, uint64_t(pos)) != tb::noErr) DeathAlert(1);
}

// Releases one stacked volume and the scratch space it holds at the end of
// the window's scratch files.
void ReleaseStackedVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    if (volume->scratchPos != int32_t(kNoScratchPos)) {
        MoveVolumeToEndOfFile(cInfo, volume);
        CutScratchFile(cInfo->scratchRefNum, volume->scratchPos);
    }
    if (volume->extScratchPos != int32_t(kNoScratchPos)) {
        MoveExtDataToEndOfFile(cInfo, volume);
        CutScratchFile(cInfo->extScratchRefNum, volume->extScratchPos);
    }
    DisposeVolume(volume);
}

}  // namespace

void RemoveVolumeFromList(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    cInfo->volumeRemoved = 1;
    cInfo->volumeCount -= 1;
    DataPtr rootPtr{volume, kRootOffset};
    FileDirInfo root;
    GetFileData(rootPtr, root, cInfo->scratchRefNum);
    cInfo->totalFiles -= volume->fileCount;
    cInfo->totalArchives -= volume->archiveCount;

    if (volume->volumeFlags & kOnLabelListFlag) TakeOffLabelList(cInfo, volume);

    root.flags |= kFDDeleted;
    PutFileData(rootPtr, root, cInfo->scratchRefNum);
    UnlinkVolume(cInfo, volume);

    // The stacked volume's areas follow those of the listed volumes.
    MoveVolumeToEndOfFile(cInfo, volume);
    MoveVolumeToScratch(cInfo, volume);
    MoveExtDataToEndOfFile(cInfo, volume);
    MoveExtDataToScratch(cInfo, volume);

    volume->nextVolume = gUndoStack;
    gUndoStack = volume;
    DeselectVolume(cInfo, volume);
}

VolumeHandle PopUndoStack() {
    VolumeHandle volume = gUndoStack;
    if (volume) {
        gUndoStack = volume->nextVolume;
        volume->nextVolume = nullptr;
    }
    return volume;
}

void ClearUndoStack() {
    if (!gUndoWinInfo || gUndoWinInfo->windowType != catalogType) return;
    if (gUndoMode >= kUndoClear && gUndoMode <= kUndoUndoneMoveToTrash) {
        while (VolumeHandle volume = PopUndoStack()) ReleaseStackedVolume(gUndoWinInfo, volume);
        for (VolumeHandle v = gUndoWinInfo->volumeListHead; v; v = v->nextVolume) v->volumeState &= ~kVolJustAdded;
    }
    gUndoMode = kUndoNothing;
}
