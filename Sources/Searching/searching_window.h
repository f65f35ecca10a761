// What the search modes ask of the catalog window and of the application
// core beyond the selection list and the memory manager: listing and closing
// folders, leaving levels, scrolling a line into view, showing hidden items,
// the title and the beep. Each function stands for the
// operation named beside it until that operation is on hand; the searches
// call only these.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Memory.h"

struct CatalogWindowInfo;
struct SelectionEntry;
namespace tb {
struct Window;
}

// SIsAncestorSelected: whether a container above the item, up to its disk, is selected.
bool SWIsAncestorSelected(CatalogWindowInfo* cInfo, const DataPtr& spec);
// OpenHierarchy: the children of an open container become lines (the caller
// has set and stored kFDExpanded).
void SWOpenHierarchy(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record);
// CloseHierarchy: the descendants of a container stop being lines and are deselected.
void SWCloseHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec);
// GoUpInHierarchy: leaves the innermost level and selects the folder it left.
void SWGoUpInHierarchy(CatalogWindowInfo* cInfo, tb::Window* window);
// SetupOffscreenEntry1 and 2 with mode 2: scrolls the pane so that the line
// is in view (as its top line when it was off the page); true when it scrolled.
bool SWSetupOffscreenEntry1(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line);
bool SWSetupOffscreenEntry2(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line);
// SetEntriesToVisible of the current level, or SetRootEntriesToVisible: kFDListed
// set afresh and lineCount recounted.
void SWRecountLines(CatalogWindowInfo* cInfo);
// DoShowHiddenItems: toggles showing hidden items and recounts the lines.
void SWDoShowHiddenItems(CatalogWindowInfo* cInfo, tb::Window* window);
// Whether the item is a line of the window: a disk root at the top level, or
// an item carrying kFDListed; hidden ones only while hidden items are shown.
bool SWIsLine(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record);
// SetUpWindowTitle, CDrawWindow and DrawSelectionSize.
void SWSetUpWindowTitle(CatalogWindowInfo* cInfo, tb::Window* window);
void SWDrawWindow(CatalogWindowInfo* cInfo, tb::Window* window);
void SWDrawSelectionSize(CatalogWindowInfo* cInfo, tb::Window* window);
// DoBeep: the desktop's alert sound. The number of beeps so far lets tests hear them.
void SWDoBeep();
uint32_t SWBeepCount();
