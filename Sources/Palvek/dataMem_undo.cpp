// The undo stack: taking a volume out of a catalog onto the stack, releasing
// the stacked volumes when the undo state ends, and the Undo command.
// Calls dataMem's records and scratch files, the label list, the selection,
// the display order and tb:: forks.
#include "Sources/Palvek/dataMem_undo.h"

#include <algorithm>
#include <cstring>

#include "Sources/Drawing/display_levels.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Memory.h"

uint16_t gUndoMode = kUndoNothing;
VolumeHandle gUndoStack = nullptr;
CatalogWindowInfo* gUndoWinInfo = nullptr;
WindowRef gUndoWindow = nullptr;

namespace {

// Takes a disk off the catalog's label list; an open label report follows,
// since it shows the list's own block.
void TakeOffLabelList(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    // The preview counts the labels of the list it opened with.
    if (lpParentInfo == cInfo) LPCloseWindow();
    volume->volumeFlags &= ~kOnLabelListFlag;
    if (cInfo->labelListCount < 2) {
        tb::DisposeHandle(cInfo->labelList);
        cInfo->labelList = nullptr;
        cInfo->labelListCount = 0;
        cInfo->labelTotal = 0;
        RLabelListChanged(cInfo);
        return;
    }
    int32_t index = LRFindInList(cInfo, volume);
    if (index < 0) return;
    auto* entries = reinterpret_cast<ReportItem*>(cInfo->labelList->bytes);
    std::memmove(&entries[index], &entries[index + 1],
                 (size_t(cInfo->labelListCount) - size_t(index) - 1) * sizeof(ReportItem));
    cInfo->labelListCount -= 1;
    tb::SetHandleSize(cInfo->labelList, size_t(cInfo->labelListCount) * sizeof(ReportItem));
    cInfo->labelTotal -= std::min(cInfo->labelTotal, LRLabelsOfDisk(volume));
    RLabelListChanged(cInfo);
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
    // The Get Info window may show an entry that goes.
    if (giParentInfo == HeaderOf(cInfo))
        for (const SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
            if (e->spec.volume == volume) {
                GICloseWindow();
                break;
            }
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
            UnlinkSelectionEntry(cInfo, e);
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
    // The mode is looked at first: with nothing to undo the undo window may
    // be gone already, and its record is never read then.
    if (gUndoMode >= kUndoClear && gUndoMode <= kUndoUndoneMoveToTrash) {
        if (gUndoWinInfo && gUndoWinInfo->windowType == catalogType) {
            while (VolumeHandle volume = PopUndoStack()) ReleaseStackedVolume(gUndoWinInfo, volume);
            ForgetJustAdded(gUndoWinInfo);
        }
        // Stacked volumes whose window is unknown still go; their scratch
        // space went with that window's files.
        while (VolumeHandle volume = PopUndoStack()) DisposeVolume(volume);
    }
    gUndoMode = kUndoNothing;
    gUndoWinInfo = nullptr;
    gUndoWindow = nullptr;
}

void ForgetJustAdded(CatalogWindowInfo* cInfo) {
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) v->volumeState &= uint16_t(~kVolJustAdded);
}

void ForgetCatalogMemory(CatalogWindowInfo* cInfo) {
    if (cInfo == gUndoWinInfo) ClearUndoStack();
    RemoveCatalogFromMemoryManager(cInfo);
    DeleteTempFile(cInfo);
    DeleteExtTempFile(cInfo);
}

// ---------------------------------------------------------------------------
// Undo

namespace {

bool ReinsertsDisks(uint16_t mode) {
    return mode == kUndoClear || mode == kUndoCut || mode == kUndoUndonePaste || mode == kUndoDelete ||
           mode == kUndoMoveToTrash;
}

bool RemovesDisks(uint16_t mode) {
    return mode == kUndoUndoneClear || mode == kUndoUndoneCut || mode == kUndoPaste || mode == kUndoUndoneDelete ||
           mode == kUndoUndoneMoveToTrash;
}

// Nothing stays selected, and the window shows all disks.
void ShowAllDisksUnselected(CatalogWindowInfo* cInfo, WindowRef window) {
    while (cInfo->levelStack) GoUpInHierarchy(cInfo, window);
    ClearSelectionList(cInfo, window, true);
}

// Puts a stacked volume back into the catalog: its items back in memory when
// memory allows, its root no longer marked deleted.
void PutBackStackedVolume(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    MoveVolumeToMemory(cInfo, volume);
    InsertDiskIntoList(cInfo, volume, false);
    DataPtr root{volume, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, cInfo->scratchRefNum);
    record.flags &= uint16_t(~kFDDeleted);
    // The disk's row comes back into the search report it left.
    const bool rowBack = CRUndoRemoveFromSRW(cInfo->window, root, record);
    PutFileData(root, record, cInfo->scratchRefNum);
    if (rowBack) CRDeleteRedrawSRW(cInfo->window);
}

// Selects the root of every volume the Undo put back, in display order.
void SelectJustAdded(CatalogWindowInfo* cInfo, WindowRef window) {
    DataPtr spec;
    FileDirInfo record;
    int32_t line = 0;
    for (bool more = GetFirstEntry(cInfo, spec, record); more; more = GetNextEntry(cInfo, spec, true, spec, record)) {
        if (spec.offset == kRootOffset && (spec.volume->volumeState & kVolJustAdded))
            AddASelection(cInfo, window, spec, record, line - cInfo->pane1TopLine, true, 0, false);
        ++line;
    }
}

// Takes out every volume the last operation added, closing the catalog's
// search report first. Each successor is taken first: the volume taken out
// is linked onto the undo stack.
void RemoveJustAdded(CatalogWindowInfo* cInfo, WindowRef window) {
    for (VolumeHandle v = cInfo->volumeListHead; v;) {
        VolumeHandle next = v->nextVolume;
        if (v->volumeState & kVolJustAdded) {
            DisposeLinkedSearchWindow(window);
            RemoveVolumeFromList(cInfo, v);
        }
        v = next;
    }
}

// A rescanned disk's copies change places: the stacked one comes back, the
// listed one that the last Undo or scan added goes onto the stack.
void SwapCopies(CatalogWindowInfo* cInfo) {
    while (VolumeHandle volume = PopUndoStack()) {
        PutBackStackedVolume(cInfo, volume);
        volume->volumeState = uint16_t((volume->volumeState | kVolRestored) & ~kVolJustAdded);
    }
    for (VolumeHandle v = cInfo->volumeListHead; v;) {
        VolumeHandle next = v->nextVolume;
        if (v->volumeState & kVolJustAdded) {
            // The search report's rows may point into the copy that goes.
            DisposeLinkedSearchWindow(cInfo->window);
            RemoveVolumeFromList(cInfo, v);
        } else if (v->volumeState & kVolRestored) {
            v->volumeState = uint16_t((v->volumeState | kVolJustAdded) & ~kVolRestored);
        }
        v = next;
    }
}

// What every Undo ends with: the lines recounted, the panes and the
// selection rebuilt, the window redrawn and titled, the catalog unsaved.
void FinishUndo(CatalogWindowInfo* cInfo, WindowRef window) {
    cInfo->lineCount = CountListedLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    SetUpWindowTitle(cInfo, window);
    USetFileSavedState(cInfo, window, false);
}

}  // namespace

uint32_t CountListedLines(CatalogWindowInfo* cInfo) {
    DataPtr spec;
    FileDirInfo record;
    uint32_t lines = 0;
    for (bool more = GetFirstEntry(cInfo, spec, record); more; more = GetNextEntry(cInfo, spec, true, spec, record))
        ++lines;
    return lines;
}

void DoUndo() {
    ReallocateBuffer();
    if (CheckForOutOfMem()) return;
    CatalogWindowInfo* cInfo = gUndoWinInfo;
    WindowRef window = gUndoWindow;
    const uint16_t mode = gUndoMode;
    if (!cInfo || mode < kUndoClear || mode > kUndoUndoneMoveToTrash) return;
    ShowAllDisksUnselected(cInfo, window);
    if (ReinsertsDisks(mode)) {
        // The disks put back are the only ones the next Undo takes out again.
        ForgetJustAdded(cInfo);
        while (VolumeHandle volume = PopUndoStack()) PutBackStackedVolume(cInfo, volume);
        SelectJustAdded(cInfo, window);
        SortVolumeList(cInfo);
        gUndoMode = uint16_t(mode + 1);
    } else if (RemovesDisks(mode)) {
        RemoveJustAdded(cInfo, window);
        SortVolumeList(cInfo);
        gUndoMode = uint16_t(mode - 1);
    } else {
        SwapCopies(cInfo);
        gUndoMode = mode == kUndoUndoneRescan ? kUndoRescan : kUndoUndoneRescan;
    }
    FinishUndo(cInfo, window);
}

bool GetUndoItemText(Str255 text) {
    if (gUndoMode == kUndoNothing) {
        UGetLocalizedPString("undo string default", text);
        return false;
    }
    UGetLocalizedPStringForIndex("undo string %ld", gUndoMode, text);
    return true;
}
