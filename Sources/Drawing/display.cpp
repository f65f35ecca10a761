// The catalog list's layout: column frames, line metrics, and the row caches
// of the two panes that SetUpList rebuilds from the display-order walkers,
// renumbering the selection on the way. Painting is done by the cell drawing.
#include "Sources/Drawing/display.h"

#include <algorithm>
#include <new>

#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"

int16_t gLineHeight = 18;
int16_t gFontAscent = 9;
int16_t gFontDescent = 3;
int16_t gCatalogPrintingLineHeight = 18;
int16_t gPrintingFontAscent = 9;
int16_t gPrintingFontDescent = 3;

void LayOutColumnFrames(ColumnHeader columns[kColumnCount]) {
    int16_t left = 5;
    for (int slot = 0; slot < kColumnCount && columns[slot].inUse; ++slot) {
        ColumnHeader& h = columns[slot];
        h.frame = {1, left, 16, int16_t(left + h.width)};
        left = int16_t(h.frame.right + 10);
    }
}

// ---------------------------------------------------------------------------
// Line metrics

void ListTextMetrics(int16_t, uint16_t size, int16_t& ascent, int16_t& descent) {
    // The list font's ascent is about its size, its descent a quarter of it.
    ascent = int16_t(size);
    descent = int16_t((size + 3) / 4);
}

static uint16_t UsableIconSize(uint16_t size) { return size == 12 || size == 16 || size == 32 ? size : 16; }

static int16_t LineHeightFor(uint16_t iconSize, int16_t ascent, int16_t descent) {
    return int16_t(std::max<int>(iconSize + 2, ascent + descent + 2));
}

void CalculateLineDimensions(tb::Window*) {
    ListTextMetrics(gCurrentFont, gFontSize, gFontAscent, gFontDescent);
    gIconSize = UsableIconSize(gIconSize);
    gLineHeight = LineHeightFor(gIconSize, gFontAscent, gFontDescent);
}

void CalculatePrintingLineDimensions(void*) {
    ListTextMetrics(gPrintingCurrentFont, gPrintingFontSize, gPrintingFontAscent, gPrintingFontDescent);
    gNewPrintingIconSize = UsableIconSize(gNewPrintingIconSize);
    gCatalogPrintingLineHeight = LineHeightFor(gNewPrintingIconSize, gPrintingFontAscent, gPrintingFontDescent);
}

// ---------------------------------------------------------------------------
// Row caches

static void DisposeRows(OffscreenEntry*& head, OffscreenEntry*& tail) {
    // Rows hold no icon until the cell drawing fetches one, and it releases
    // what it fetched; the row blocks are ours.
    while (head) {
        OffscreenEntry* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
}

void DisposeList1(CatalogWindowInfo* cInfo) { DisposeRows(cInfo->pane1RowsHead, cInfo->pane1RowsTail); }
void DisposeList2(CatalogWindowInfo* cInfo) { DisposeRows(cInfo->pane2RowsHead, cInfo->pane2RowsTail); }

namespace {
// What SetUpList needs of one pane.
struct PaneFields {
    LongScrollBar& scrollBar;
    uint8_t& rebuild;
    OffscreenEntry*& head;
    OffscreenEntry*& tail;
    int32_t& topLine;
    int16_t& pageLines;
    bool clearRebuildAlways;  // the upper pane clears its request even with no lines
};

// The line a walk has reached, and the selected entries still to renumber.
struct Cursor {
    DataPtr spec;
    FileDirInfo record;
    int32_t line = 0;
    int32_t toRenumber = 0;
};
}  // namespace

static void Renumber(CatalogWindowInfo* cInfo, Cursor& cur) {
    if (cur.toRenumber > 0 && (cur.record.flags & kFDSelected)) {
        ResortASelection(cInfo, cur.spec, cur.line);
        --cur.toRenumber;
    }
}

static bool StepDown(CatalogWindowInfo* cInfo, Cursor& cur) {
    if (!GetNextEntry(cInfo, cur.spec, true, cur.spec, cur.record)) return false;
    ++cur.line;
    Renumber(cInfo, cur);
    return true;
}

static bool StepUp(CatalogWindowInfo* cInfo, Cursor& cur) {
    if (!GetPrevEntry(cInfo, cur.spec, cur.spec, cur.record)) return false;
    --cur.line;
    return true;
}

// The page lines of a pane between two y coordinates.
static int16_t PageLinesBetween(int top, int bottom) {
    return int16_t(std::max(0, bottom - top) / std::max<int>(gLineHeight, 1) + 1);
}

// Sets the scroll range of a pane of P lines and answers its top line.
static int32_t SetPaneScrollRange(const CatalogWindowInfo* cInfo, LongScrollBar& bar, int16_t pageLines) {
    const int64_t maximum = std::max<int64_t>(1, int64_t(cInfo->lineCount) - pageLines + 2);
    bar.maximum = int32_t(std::min<int64_t>(maximum, INT32_MAX));
    bar.viewSize = pageLines;
    bar.value = std::clamp(bar.value, bar.minimum, std::max(bar.minimum, bar.maximum));
    return bar.value - 1;
}

// The line the rows are built from: line 0 for a rebuild, else the cached
// head row; false when there is nothing to list.
static bool FindPaneAnchor(CatalogWindowInfo* cInfo, PaneFields& pane, Cursor& cur) {
    if (pane.rebuild) {
        const bool found = GetFirstEntry(cInfo, cur.spec, cur.record);
        if (found || pane.clearRebuildAlways) pane.rebuild = 0;
        if (!found) return false;
        cur.line = 0;
        Renumber(cInfo, cur);
        return true;
    }
    if (!pane.head) return false;
    cur.spec = pane.head->spec;
    GetFileData(cur.spec, cur.record, cInfo->scratchRefNum);
    cur.line = pane.topLine;
    return true;
}

// Rebuilds the row cache of one pane whose first row is line `top`.
static void BuildPaneRows(CatalogWindowInfo* cInfo, PaneFields& pane, int16_t pageLines, int32_t top,
                          int32_t toRenumber) {
    Cursor cur;
    cur.toRenumber = toRenumber;
    const bool listed = FindPaneAnchor(cInfo, pane, cur);
    if (listed) {
        // Walk the distance from the anchor to the new top line. Should the
        // lines end first, the pane starts at the last one there is.
        while (cur.line < top && StepDown(cInfo, cur)) {}
        while (cur.line > top && StepUp(cInfo, cur)) {}
        if (cur.line != top) pane.scrollBar.value = cur.line + 1;
        top = cur.line;
    }
    DisposeRows(pane.head, pane.tail);
    if (listed) {
        OffscreenEntry* prev = nullptr;
        for (int32_t k = 0; k < pageLines; ++k) {
            auto* row = new (std::nothrow) OffscreenEntry();
            if (!row) break;  // no memory for more rows: the page shows what was built
            row->spec = cur.spec;
            row->record = cur.record;
            row->prev = prev;
            if (prev) prev->next = row;
            else pane.head = row;
            pane.tail = row;
            prev = row;
            if (!StepDown(cInfo, cur)) break;
        }
        // Renumber the selected lines below the page as well.
        while (cur.toRenumber > 0 && StepDown(cInfo, cur)) {}
    }
    pane.topLine = top;
    pane.pageLines = pageLines;
}

void SetUpList(CatalogWindowInfo* cInfo, tb::Window* window, bool doPane1, bool doPane2) {
    tb::Rect w;
    WCGetContentQDRect(cInfo, window, w);
    if (w.bottom <= w.top || w.right <= w.left) return;
    ReallocateBuffer();  // the memory reserve stands again before rows are allocated
    CalculateLineDimensions(window);
    const int32_t toRenumber = cInfo->recountSelection ? CountSelections(cInfo) : 0;
    cInfo->recountSelection = 0;

    if (doPane1) {
        PaneFields pane{cInfo->pane1ScrollBar, cInfo->rebuildPane1, cInfo->pane1RowsHead, cInfo->pane1RowsTail,
                        cInfo->pane1TopLine,   cInfo->pane1PageLines, true};
        const int bottom = cInfo->splitY != 0 ? cInfo->splitY - 1 : w.bottom - 15;
        const int16_t pageLines = PageLinesBetween(w.top + cInfo->listTop, bottom);
        const int32_t top = SetPaneScrollRange(cInfo, pane.scrollBar, pageLines);
        BuildPaneRows(cInfo, pane, pageLines, top, toRenumber);
    }
    if (doPane2) {
        if (cInfo->splitY == 0) {
            cInfo->pane2TopLine = cInfo->pane1TopLine;
            return;
        }
        PaneFields pane{cInfo->pane2ScrollBar, cInfo->rebuildPane2, cInfo->pane2RowsHead, cInfo->pane2RowsTail,
                        cInfo->pane2TopLine,   cInfo->pane2PageLines, false};
        const int16_t pageLines = PageLinesBetween(w.top + cInfo->splitY + 2, w.bottom - 15);
        const int32_t top = SetPaneScrollRange(cInfo, pane.scrollBar, pageLines);
        BuildPaneRows(cInfo, pane, pageLines, top, 0);
    }
}
