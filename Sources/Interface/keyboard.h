// Selecting from the keyboard in a catalog window: the arrows (Shift
// extends), Tab and Shift-Tab by name, type-to-select and Select All; and
// going into and out of folders (Ctrl-Down, Ctrl-Up).
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"

void DoDownArrow(CatalogWindowInfo* cInfo, WindowRef window, bool shift);
void DoUpArrow(CatalogWindowInfo* cInfo, WindowRef window, bool shift);
void DoTab(CatalogWindowInfo* cInfo, WindowRef window);
void DoShiftTab(CatalogWindowInfo* cInfo, WindowRef window);
// A printable character typed at tick `when`: selects the line whose name
// best matches what was typed in the last three quarters of a second.
void SelectString(CatalogWindowInfo* cInfo, WindowRef window, uint8_t character, uint32_t when);
// Selects every listed line; stops where memory runs out.
void DoSelectAll(CatalogWindowInfo* cInfo, WindowRef window);

// Leaves the current hierarchy level.
void DoCmdUpArrow(CatalogWindowInfo* cInfo, WindowRef window);
// Goes down into the one selected folder, else opens the selection.
void DoCmdDownArrow(CatalogWindowInfo* cInfo, WindowRef window);
