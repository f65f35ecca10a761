// Renaming an entry in place through an edit box laid over its name, new
// folders, and the colour labels of the Items menu.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Files.h"
#include "Toolbox/Menus.h"

// The open rename box (one at a time in the whole program): its control
// (none when no box is open), its catalog window, the entry being renamed
// with a copy of its record as it was when the box opened, and where the
// entry's row is (riItemNumber counts from 1 in its pane's row cache; 0 when
// the row was not on screen).
extern tb::ControlRef riEditBoxControl;
extern CatalogWindowInfo* riParentInfo;
extern WindowRef riParentWindow;
extern DataPtr riEntrySpec;
extern FileDirInfo riEntry;
extern int16_t riItemNumber;
extern uint8_t riSecondPane;

// The delay after a click on a selected entry's name before its box opens.
constexpr double kRenameBoxDelaySeconds = 0.75;

// Mouse-up after a click on a name: when the click hit the name of an entry
// that was already selected, arms a one-shot idle timer that opens the box
// if the pointer is still within 4 pixels of where it was.
void RIEditBoxPending(CatalogWindowInfo* info, WindowRef window);
// What the timer does when it fires (tests fire it themselves).
void RIEditBoxPendingTimer();
// Whether a pending open is armed.
bool RIIsEditBoxPending();
// Test seam: the delay of the pending open's timer (tests make it too long to
// fire by itself and fire it with RIEditBoxPendingTimer).
void RISetPendingDelayForTests(double seconds);
void RICancelPendingEditBox();

// Opens the box over the one selected entry of a catalog window.
void RIStartEditBox(CatalogWindowInfo* info, WindowRef window);
// Closes the box. Unless `cancel`, the typed name is applied first; a name
// another entry of its folder has keeps the box open, unless `force`.
void RIEndEditBox(bool cancel, bool force);
// Return and Enter: applies and closes an open box, else opens one.
void RIToggleEditBox(CatalogWindowInfo* info, WindowRef window);
// A box is open in this window. A box whose entry is no longer the one
// selected entry (the selection changed under it) is abandoned here first.
bool RIIsEditBoxActive(CatalogWindowInfo* info, WindowRef window);
// Abandons an open box whose entry stopped being the one selected entry of
// its window, or whose window is gone.
void RICheckEditBoxSelection();
// The I-beam over an open box of `window` at a window-local point: true
// when it was set.
bool RIHandleCursorInRenameItemBox(WindowRef window, tb::Point point);
// The Edit menu while a box is open: its editing items act on the box.
void RIAdjustEditMenu(tb::MenuRef editMenu);
// Runs an item of the Edit menu (Undo, Cut, Copy, Paste, Clear, Select All)
// on the open box's text.
void RIDoEditCommand(uint16_t item);

// Another entry of the entry's folder is named `utf8Name`, ignoring case
// (its whole name, or the 31 characters its record keeps). Disks never clash.
bool RICheckForSameName(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& entry,
                        const std::string& utf8Name);
// A child of the container is named so (no entry excluded).
bool RICheckForExistingName(CatalogWindowInfo* info, const DataPtr& containerSpec, const FileDirInfo& containerRecord,
                            const std::string& utf8Name);

// Renames a real item to the catalog-form name `utf8Name` (':' and '/'
// swapped back for the file system), never over an existing name
// (dupFNErr). "", ".", "..", a NUL and names of more than 255 bytes answer
// bdNamErr. outName: the new name as the record keeps it (31 characters);
// renamed: the item under its new name.
tb::OSErr RIRename(const tb::FSRef& spec, const std::string& utf8Name, tb::Str31 outName, tb::FSRef& renamed);

// Items > New Folder: a real folder in the container the window shows as its
// level, its entry selected with its rename box open.
void DoNewFolder(WindowInfoHeader* info, WindowRef window);
// The Finder label menu: choice 0 none, 1..7 the colours in menu order.
void DoSetFinderLabel(WindowInfoHeader* info, WindowRef window, int16_t choice);
