// The catalog list's layout: column frames, line metrics, the row caches
// of the two panes that SetUpList rebuilds from the display-order walkers,
// renumbering the selection on the way, and the painting of the list area.
#include "Sources/Drawing/display.h"

#include <algorithm>
#include <new>

#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"

// Turns the catalog's display order into cached screen rows and paints them. SetUpList computes
// the line metrics first, because the page size, and from it the scroll range and the number of
// cached rows, depend on gLineHeight. The row lists it leaves in the window record are what
// DrawListInContext later walks. Screen and printing metrics are kept apart so that printing does
// not disturb the list on screen. The starting values agree with the formula: a 16-pixel icon plus
// 2 gives 18, more than 9 + 3 + 2.
int16_t gLineHeight = 18;
int16_t gFontAscent = 9;
int16_t gFontDescent = 3;
int16_t gCatalogPrintingLineHeight = 18;
int16_t gPrintingFontAscent = 9;
int16_t gPrintingFontDescent = 3;

void LayOutColumnFrames(ColumnHeader columns[kColumnCount]) {
    // Frames run from 5 with gaps of 10: widths 100 and 50 give 5 to 105 and 115 to 165. The loop
    // ends at the first unused slot, so used columns must stand together at the front.
    int16_t left = 5;
    for (int slot = 0; slot < kColumnCount && columns[slot].inUse; ++slot) {
        ColumnHeader& h = columns[slot];
        h.frame = {1, left, 16, int16_t(left + h.width)};
        left = int16_t(h.frame.right + 10);
    }
}

// ---------------------------------------------------------------------------
// Line metrics

void ListTextMetrics(int16_t font, uint16_t size, int16_t& ascent, int16_t& descent) {
    tb::GetFontMetrics({font, int16_t(size), 0}, ascent, descent);
}

// Any other size falls back to 16, so 24 becomes 16. The callers store the result, and later code
// sees only a usable size.
static uint16_t UsableIconSize(uint16_t size) { return size == 12 || size == 16 || size == 32 ? size : 16; }

static int16_t LineHeightFor(uint16_t iconSize, int16_t ascent, int16_t descent) {
    // The taller of icon and text decides, each with 2 pixels to spare. Icon 32 with ascent 9 and
    // descent 3 gives 34; icon 12 with ascent 12 and descent 4 gives 18 from the text.
    return int16_t(std::max<int>(iconSize + 2, ascent + descent + 2));
}

void CalculateLineDimensions(tb::Window*) {
    ListTextMetrics(gCurrentFont, gFontSize, gFontAscent, gFontDescent);
    gIconSize = UsableIconSize(gIconSize);
    gLineHeight = LineHeightFor(gIconSize, gFontAscent, gFontDescent);
}

void CalculatePrintingLineDimensions(void*) {
    // Same steps as for the screen, but on the printing globals alone. Metrics and icon size must
    // be settled before the height is taken from them.
    ListTextMetrics(gPrintingCurrentFont, gPrintingFontSize, gPrintingFontAscent, gPrintingFontDescent);
    gNewPrintingIconSize = UsableIconSize(gNewPrintingIconSize);
    gCatalogPrintingLineHeight = LineHeightFor(gNewPrintingIconSize, gPrintingFontAscent, gPrintingFontDescent);
}

// ---------------------------------------------------------------------------
// Row caches

static void DisposeRows(OffscreenEntry*& head, OffscreenEntry*& tail) {
    while (head) {
        // The link is read before the row is deleted. Each row owns its icon reference, which is
        // released with it. As head is a reference, the window's own pointer ends up null.
        OffscreenEntry* next = head->next;
        tb::ReleaseIconRef(static_cast<tb::IconRef>(head->icon));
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
    // References into the window record, so building a pane writes straight to its fields. They
    // are filled by position, and head and tail share a type: swapping them in an initializer
    // would still compile.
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
    // Counting down lets the walk stop as soon as the last selected entry has its new line number,
    // instead of running to the end of the catalog.
    if (cur.toRenumber > 0 && (cur.record.flags & kFDSelected)) {
        ResortASelection(cInfo, cur.spec, cur.line);
        --cur.toRenumber;
    }
}

static bool StepDown(CatalogWindowInfo* cInfo, Cursor& cur) {
    // The line number moves only when an entry was found, so after a failed step the cursor still
    // describes the last valid line.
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
    // The extra line covers a partly visible one at the bottom: 200 pixels at height 18 give 11 +
    // 1 = 12. A negative height counts as zero, so the result is at least 1, and the lower bound
    // on the line height prevents division by zero.
    return int16_t(std::max(0, bottom - top) / std::max<int>(gLineHeight, 1) + 1);
}

// Sets the scroll range of a pane of P lines and answers its top line.
static int32_t SetPaneScrollRange(const CatalogWindowInfo* cInfo, LongScrollBar& bar, int16_t pageLines) {
    const int64_t maximum = std::max<int64_t>(1, int64_t(cInfo->lineCount) - pageLines + 2);
    bar.maximum = int32_t(std::min<int64_t>(maximum, INT32_MAX));
    bar.viewSize = pageLines;
    // The upper bound is raised to the minimum if needed, because std::clamp requires its bounds
    // in order.
    bar.value = std::clamp(bar.value, bar.minimum, std::max(bar.minimum, bar.maximum));
    return bar.value - 1;
}

// The line the rows are built from: line 0 for a rebuild, else the cached
// head row; false when there is nothing to list.
static bool FindPaneAnchor(CatalogWindowInfo* cInfo, PaneFields& pane, Cursor& cur) {
    if (pane.rebuild) {
        const bool found = GetFirstEntry(cInfo, cur.spec, cur.record);
        // With an empty catalog the lower pane keeps its request and tries again at the next
        // layout.
        if (found || pane.clearRebuildAlways) pane.rebuild = 0;
        if (!found) return false;
        cur.line = 0;
        Renumber(cInfo, cur);
        return true;
    }
    if (!pane.head) return false;
    cur.spec = pane.head->spec;
    // The record is read again from the catalog, so flags changed since the row was cached are
    // seen.
    GetFileData(cur.spec, cur.record, cInfo->scratchRefNum);
    // Relies on topLine being the line number of the cached head row, which BuildPaneRows
    // establishes at its end.
    cur.line = pane.topLine;
    return true;
}

// Rebuilds the row cache of one pane whose first row is line `top`.
static void BuildPaneRows(CatalogWindowInfo* cInfo, PaneFields& pane, int16_t pageLines, int32_t top,
                          int32_t toRenumber) {
    Cursor cur;
    cur.toRenumber = toRenumber;
    // The anchor may come from the cached head row, so it is copied into the cursor before the
    // rows are disposed of below.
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
    // Stored even when nothing was listed; the pane then has no rows, and head is null.
    pane.topLine = top;
    pane.pageLines = pageLines;
}

void SetUpList(CatalogWindowInfo* cInfo, tb::Window* window, bool doPane1, bool doPane2) {
    tb::Rect w;
    WCGetContentQDRect(cInfo, window, w);
    // Leaving here for an empty content area keeps the recount and rebuild requests for a later
    // call.
    if (w.bottom <= w.top || w.right <= w.left) return;
    ReallocateBuffer();  // the memory reserve stands again before rows are allocated
    CalculateLineDimensions(window);
    // Counted before any row is built, because the number tells the upper pane's walk when it may
    // stop.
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
        // Without a split no lower rows are built; that pane's top line just follows the upper
        // one.
        if (cInfo->splitY == 0) {
            cInfo->pane2TopLine = cInfo->pane1TopLine;
            return;
        }
        PaneFields pane{cInfo->pane2ScrollBar, cInfo->rebuildPane2, cInfo->pane2RowsHead, cInfo->pane2RowsTail,
                        cInfo->pane2TopLine,   cInfo->pane2PageLines, false};
        const int16_t pageLines = PageLinesBetween(w.top + cInfo->splitY + 2, w.bottom - 15);
        const int32_t top = SetPaneScrollRange(cInfo, pane.scrollBar, pageLines);
        // Zero here because the renumbering belongs to the upper pane's walk; a second pass would
        // repeat it.
        BuildPaneRows(cInfo, pane, pageLines, top, 0);
    }
}

// ---------------------------------------------------------------------------
// Painting

const tb::RGBColor paneBkgnd{0xEEEE, 0xEEEE, 0xEEEE};
const tb::RGBColor paneBkgndSorted{0xDDDD, 0xDDDD, 0xDDDD};

// This and the variables below describe temporary marks that DrawListInContext paints over the
// rows. A null window, an empty rectangle or 0xFFFF for the split position means there is nothing
// to show, so whoever sets one has to reset it.
tb::Window* g_cDragFocusWindow = nullptr;
int16_t g_cDragFocusPane2 = 0;
tb::Rect g_cColumnDraggingQDRect{};
bool linesDrawn = false;
tb::Rect g_cSelectionQDRect{};
int16_t g_cPane2Selected = 0;
uint16_t g_cWindowSplitPosition = 0xFFFF;

void DSetPaneBackgroundColorForColumn(tb::CGContextRef c, CatalogWindowInfo* cInfo, int16_t slot) {
    // fileSortColumn holds the column kind plus one, not the slot: kind 3 is the sorted column
    // when it is 4, wherever that column stands. A slot out of range gets the plain grey.
    const bool sorted = slot >= 0 && slot < kColumnCount && cInfo->fileSortColumn == cInfo->columns[slot].kind + 1;
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(sorted ? paneBkgndSorted : paneBkgnd));
}

void DErasePaneInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane) {
    tb::Rect r;
    WCGetPaneQDRect(cInfo, window, pane, r);
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, UCGRectOf(r));
    // The plain preference fills the pane white and skips the column bands, so the saved graphics
    // state must be restored before this early return.
    if (gPrefFlags & kPrefPlainListBackground) {
        tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        tb::CGContextFillRect(c, UCGRectOf(r));
        tb::CGContextRestoreGState(c);
        return;
    }
    const int32_t scroll = UGetLongScrollBarValue(&cInfo->hScrollBar);
    int x = r.left;
    for (int16_t slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) {
        const tb::Rect& f = cInfo->columns[slot].frame;
        if (f.left - scroll > r.right) continue;
        // Bands reach 4 pixels left and 7 right of their frames. Frames 5 to 105 and 115 to 165,
        // unscrolled, give bands from 1 to 112 and from 111 to 172: the one-pixel overlap leaves
        // no gap.
        const int left = f.left - 4 - scroll, right = f.right + 7 - scroll;
        DSetPaneBackgroundColorForColumn(c, cInfo, slot);
        tb::CGContextFillRect(c, tb::CGRectMake(left, r.top, right - left, r.bottom - r.top));
        x = right - 1;
    }
    // The space right of the last band gets the plain grey. Without columns x is still the pane's
    // left edge, and the whole pane is filled.
    if (x < r.right) {
        tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(paneBkgnd));
        tb::CGContextFillRect(c, tb::CGRectMake(x, r.top, r.right - x, r.bottom - r.top));
    }
    tb::CGContextRestoreGState(c);
}

static void DrawPaneRows(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane) {
    // Erasing comes first because the rows are drawn on top of the column bands.
    DErasePaneInContext(c, cInfo, window, pane);
    // Rows are numbered from 1 by their place on the page, not by their line in the catalog.
    int16_t n = 1;
    for (OffscreenEntry* e = pane == 0 ? cInfo->pane1RowsHead : cInfo->pane2RowsHead; e; e = e->next, ++n)
        DrawADataRowInContext(c, cInfo, window, e, n, false, pane, false);
}

// The translucent grey of column drags and the rubber band, within one pane.
static void ShadeInPane(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane,
                        const tb::Rect& r) {
    tb::Rect paneRect;
    WCGetPaneQDRect(cInfo, window, pane, paneRect);
    tb::CGContextSaveGState(c);
    // The shaded rectangle may reach beyond the pane, so the clip keeps the grey off the headers
    // and the other pane.
    tb::CGContextClipToRect(c, UCGRectOf(paneRect));
    tb::CGContextSetRGBFillColor(c, 0.11, 0.11, 0.11, 0.11);
    tb::CGContextFillRect(c, UCGRectOf(r));
    tb::CGContextRestoreGState(c);
}

void DrawListInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window) {
    // Order matters: each pane's background and rows come first, then the marks, which would
    // otherwise be painted over.
    DrawColumnHeadersInContext(c, cInfo, window);
    DrawPaneRows(c, cInfo, window, 0);
    const bool split = cInfo->splitY != 0;
    if (split) DrawPaneRows(c, cInfo, window, 1);

    // Drawing without a window must not match the null that means no focus, hence the first test.
    if (window && window == g_cDragFocusWindow) {
        tb::Rect r;
        WCGetPaneQDRect(cInfo, window, g_cDragFocusPane2, r);
        tb::CGContextSaveGState(c);
        // The clip is the full pane, set before the inset, so the ring has 2 pixels of room around
        // its rectangle and cannot spill into the neighbouring pane.
        tb::CGContextClipToRect(c, UCGRectOf(r));
        UInsetQDRect(&r, 2, 2);
        tb::DrawThemeFocusRect(c, UCGRectOf(r), true);
        tb::CGContextRestoreGState(c);
    }
    // linesDrawn can hold the shading back while the rectangle is set. A column runs through both
    // panes, so both are shaded, unlike the rubber band, which stays in the pane where it was
    // drawn.
    if (!UEmptyQDRect(&g_cColumnDraggingQDRect) && linesDrawn) {
        ShadeInPane(c, cInfo, window, 0, g_cColumnDraggingQDRect);
        if (split) ShadeInPane(c, cInfo, window, 1, g_cColumnDraggingQDRect);
    }
    if (!UEmptyQDRect(&g_cSelectionQDRect)) ShadeInPane(c, cInfo, window, g_cPane2Selected, g_cSelectionQDRect);
    if (g_cWindowSplitPosition != 0xFFFF) {
        tb::Rect both;
        WCGetBothPaneQDRect(cInfo, window, both);
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, UCGRectOf(both));
        const int y = g_cWindowSplitPosition;
        const double greys[3] = {0, 0.875, 0};
        // The bar grows upward from its position: at 200 it paints black at 200, light grey at 199
        // and black at 198.
        for (int k = 0; k < 3; ++k) {
            tb::CGContextSetRGBFillColor(c, greys[k], greys[k], greys[k], 1);
            tb::CGContextFillRect(c, tb::CGRectMake(both.left, y - k, both.right - both.left, 1));
        }
        tb::CGContextRestoreGState(c);
    }
}
