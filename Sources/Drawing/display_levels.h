// A catalog window's hierarchy levels and open folders: which items are
// lines (kFDListed) and how many (lineCount), opening and closing containers,
// going down into a container and back up, and the hierarchy menu that
// mirrors the front catalog window's levels.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"

// The children of a container the caller has just opened (kFDExpanded set and
// stored) become lines; the caller stores `record` again afterwards.
void OpenHierarchy(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record);
// The descendants of an open container stop being lines; selected ones are
// deselected. The caller clears kFDExpanded afterwards.
void CloseHierarchy(CatalogWindowInfo* cInfo, WindowRef window, const DataPtr& spec, const FileDirInfo& record);
// kFDListed recomputed below a container; answers the number of lines.
// hiddenAbove: the container is hidden or lies below a hidden item.
uint32_t SetEntriesToVisible(CatalogWindowInfo* cInfo, const DataPtr& spec, bool hiddenAbove);
// kFDListed and kFDSelected cleared below a container (the selection list is the caller's).
void SetEntriesToInvisible(CatalogWindowInfo* cInfo, const DataPtr& spec);
// The number of lines of the All Disks level.
uint32_t SetRootEntriesToVisible(CatalogWindowInfo* cInfo);
// lineCount for the level the window shows.
void RecountShownLines(CatalogWindowInfo* cInfo);

// The container `spec`, shown at absolute `line`, becomes the shown level,
// with a level for every container between the current level and it. The
// spec is a copy: the selection, which may hold it, is cleared first.
void GoDownInHierarchy(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line);
// Leaves the innermost level and selects the container left; no redraw.
void GoUpInHierarchy(CatalogWindowInfo* cInfo, WindowRef window);
// Up to All Disks, with the window's title renewed.
void DisplayAllDisks(CatalogWindowInfo* cInfo, WindowRef window);

// The hierarchy menu from a window's levels, innermost first, All Disks last.
void SetupPopupMenu(CatalogWindowInfo* cInfo);
// A choice in the hierarchy menu: up to the chosen level.
void HandleHierarchyMenuItem(CatalogWindowInfo* cInfo, WindowRef window, uint16_t item);
