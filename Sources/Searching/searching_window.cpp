// The catalog window and core operations the searches call, each doing what
// the searches rely on until the operation it stands for is on hand: then
// the body here becomes a call of it. The list flags (kFDListed,
// kFDExpanded, kFDSelected), lineCount and the selection totals are kept
// exactly as the catalog window keeps them.
#include "Sources/Searching/searching_window.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

static inline void ReadItem(CatalogWindowInfo* cInfo, const DataPtr& ref, FileDirInfo& record) {
    GetFileData(ref, record, cInfo->scratchRefNum);
}

static inline void WriteItem(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record) {
    PutFileData(ref, record, cInfo->scratchRefNum);
}

static inline bool ShowsHidden(const CatalogWindowInfo* cInfo) { return (cInfo->viewFlags & kViewShowHidden) != 0; }

// ---------------------------------------------------------------------------
// Selection

bool SWIsAncestorSelected(CatalogWindowInfo* cInfo, const DataPtr& spec) { return SIsAncestorSelected(cInfo, spec); }

// ---------------------------------------------------------------------------
// Lines and levels

bool SWIsLine(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record) {
    if ((record.flags & kFDHidden) && !ShowsHidden(cInfo)) return false;
    if (spec.offset == kRootOffset) return cInfo->levelStack == nullptr;
    return (record.flags & kFDListed) != 0;
}

void SWOpenHierarchy(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record) {
    OpenHierarchy(cInfo, spec, record);
}

void SWCloseHierarchy(CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec) {
    FileDirInfo record;
    ReadItem(cInfo, spec, record);
    CloseHierarchy(cInfo, window, spec, record);
}

void SWRecountLines(CatalogWindowInfo* cInfo) { RecountShownLines(cInfo); }

void SWGoUpInHierarchy(CatalogWindowInfo* cInfo, tb::Window* window) { GoUpInHierarchy(cInfo, window); }

// ---------------------------------------------------------------------------
// Scrolling and drawing

static bool ScrollPaneTo(CatalogWindowInfo* cInfo, tb::Window* window, LongScrollBar& bar, int32_t top,
                         int16_t pageLines, int32_t line, bool pane1) {
    const int32_t fullLines = std::max<int32_t>(1, pageLines - 1);
    if (line >= top && line < top + fullLines) return false;
    bar.value = line + 1;
    SetUpList(cInfo, window, pane1, !pane1);
    SWDrawWindow(cInfo, window);
    return true;
}

bool SWSetupOffscreenEntry1(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line) {
    return ScrollPaneTo(cInfo, window, cInfo->pane1ScrollBar, cInfo->pane1TopLine, cInfo->pane1PageLines, line,
                        true);
}

bool SWSetupOffscreenEntry2(CatalogWindowInfo* cInfo, tb::Window* window, int32_t line) {
    if (cInfo->splitY == 0) return false;
    return ScrollPaneTo(cInfo, window, cInfo->pane2ScrollBar, cInfo->pane2TopLine, cInfo->pane2PageLines, line,
                        false);
}

void SWDoShowHiddenItems(CatalogWindowInfo* cInfo, tb::Window* window) {
    cInfo->viewFlags ^= kViewShowHidden;
    SWRecountLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    cInfo->recountSelection = 1;
    SWDrawWindow(cInfo, window);
}

// A record without a window (a search run from the command line) has no
// title to set and nothing to draw.
void SWSetUpWindowTitle(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (window) SetUpWindowTitle(cInfo, window);
}

void SWDrawWindow(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!window) return;
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
}

void SWDrawSelectionSize(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (window) DrawSelectionSize(cInfo, window);
}

// ---------------------------------------------------------------------------
// Core services

static uint32_t sBeeps = 0;

void SWDoBeep() {
    ++sBeeps;
    tb::SysBeep();
}
uint32_t SWBeepCount() { return sBeeps; }
