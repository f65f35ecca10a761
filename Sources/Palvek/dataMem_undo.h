// The undo state: one level of undo for whole disks. A disk taken out of a
// catalog waits on the undo stack, its records intact, until the state clears.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

// UndoMode: the last undoable operation. Even modes other than 8 removed
// disks, odd modes other than 9 added them; 8 and 9 swap a rescanned disk's
// old and new copies.
enum UndoMode : uint16_t {
    kUndoNothing = 0,
    kUndoClear = 2,
    kUndoUndoneClear = 3,
    kUndoCut = 4,
    kUndoUndoneCut = 5,
    kUndoUndonePaste = 6,
    kUndoPaste = 7,
    kUndoUndoneRescan = 8,
    kUndoRescan = 9,
    kUndoDelete = 10,
    kUndoUndoneDelete = 11,
    kUndoMoveToTrash = 12,
    kUndoUndoneMoveToTrash = 13,
};

extern uint16_t gUndoMode;
extern VolumeHandle gUndoStack;          // the most recently removed volume; linked through nextVolume
extern CatalogWindowInfo* gUndoWinInfo;  // the catalog window whose operation can be undone
extern WindowRef gUndoWindow;

// Takes a listed volume out of the catalog onto the undo stack. The caller
// sets gUndoMode, gUndoWinInfo and gUndoWindow.
void RemoveVolumeFromList(CatalogWindowInfo* cInfo, VolumeHandle volume);
// Releases the stacked volumes and ends the undo state: the mode becomes 0
// and no window is the undo window any more.
void ClearUndoStack();
// Clears kVolJustAdded on the catalog's volumes. Every undoable operation does
// this first, so that its Undo acts on the disks it added alone.
void ForgetJustAdded(CatalogWindowInfo* cInfo);
// The lines the window lists now, counted along display order.
uint32_t CountListedLines(CatalogWindowInfo* cInfo);
// Edit > Undo: undoes or redoes the last undoable operation in the undo
// window, whatever window is in front.
void DoUndo();
// The text of the Edit menu's Undo item for the current mode; true when the
// item is to be enabled.
bool GetUndoItemText(Str255 text);
// What the undo state and the memory manager hold of a catalog whose record
// goes away: the undo state when it is the undo window, its place among the
// catalogs that may be spilled, its scratch files.
void ForgetCatalogMemory(CatalogWindowInfo* cInfo);
// Takes the most recently stacked volume off the stack; none when it is empty.
VolumeHandle PopUndoStack();
