// Presses in a catalog window's content: the click zones, double clicks, the
// row under the pointer, the disclosure triangles, the split of the list
// into two panes, the column headers (sorting by a click, moving by a drag,
// resizing by the gap after a header) and the cursor over the list.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/Events.h"

struct OffscreenEntry;

// ClickMode: what the press being tracked is.
enum ClickMode : int16_t {
    kClickNone = 0,
    kClickTriangle = 1,
    kClickHeader = 2,
    kClickResize = 3,
    kClickSplit = 4,
    kClickSweep = 5,
    kClickUpButton = 6,
};

// The press in pane 2 of a split window; cleared at every release.
extern uint8_t pane2Selected;
// The last press selected a row (a next press may be a double click), and
// hit an item that was selected already.
extern bool g_tLastWasSelectionClick;
extern bool g_tLastWasRenameClick;
// Pane-relative row of the pressed row.
extern int16_t theClickedEntryNum;
// The header drawn highlighted while a column is moved or resized; -1 none.
extern int16_t g_cColumnDraggingHilitedColumn;
// The pressed disclosure triangle; empty otherwise.
extern tb::Rect g_cClickedDisclosureQDRect;

// A mouse-down in a catalog window; `where` is local. stillDownOut (may be
// null) receives whether the press must be tracked.
void CHandleMDown(CatalogWindowInfo* cInfo, WindowRef window, const tb::EventRecord& event, tb::Point where,
                  bool shift, bool cmd, bool option, bool control, bool* stillDownOut);
// One tracking step of the current press at the pointer `pt` (local to the
// pressed window), and its release there.
void DoContentMStillDn(tb::Point pt);
void DoContentMUp(tb::Point pt);
// The pointer last seen during the press, local to the pressed window.
tb::Point CTrackedPointer();

// The row of a pane under a window-local y and its cached entry; a press
// below the last row hits the last row; -1 and null for an empty pane.
int16_t CalculateClickedEntryNum(CatalogWindowInfo* cInfo, bool inPane2, int16_t y, OffscreenEntry** entryOut);

// Keeps the other pane of a split window on the same items after a
// container at the pressed row was opened or closed.
void HandleOtherPane(CatalogWindowInfo* cInfo, WindowRef window, uint32_t oldLineCount, uint32_t newLineCount);

// The cursor for a local point of a catalog window.
void ResetCursor(tb::Point pt, WindowRef window);
