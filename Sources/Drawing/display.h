// The catalog list: the 18 column kinds and the shown columns in display
// order, the hierarchy levels, the cached rows of each pane, the line metrics
// and the rebuild of the row caches.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/MacTypes.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}

// ColumnKind: the 18 kinds of column; a column's header number is kind + 1.
enum ColumnKind : int16_t {
    kColumnName = 0,
    kColumnSize,
    kColumnKind,
    kColumnType,
    kColumnCreator,
    kColumnCreated,
    kColumnModified,
    kColumnFree,
    kColumnScanDate,
    kColumnItems,
    kColumnSerial,
    kColumnLocked,
    kColumnPath,
    kColumnLabel,
    kColumnDiskLabel,
    kColumnItemNotes,
    kColumnVersion,
    kColumnComment,
};
constexpr int kColumnCount = 18;

#pragma pack(push, 2)
// One shown column.
struct ColumnHeader {
    uint8_t inUse;
    uint8_t spare1;
    uint16_t spare2;
    int16_t headerNumber;
    int16_t kind;
    uint16_t width;
    tb::Rect frame;  // in list coordinates before horizontal scrolling
};
#pragma pack(pop)
static_assert(sizeof(ColumnHeader) == 18, "a column header is 18 bytes");

// Lays out the frames of the shown columns: top 1, bottom 16, the first left
// at 5, each right = left + width and the next left 10 further on.
void LayOutColumnFrames(ColumnHeader columns[kColumnCount]);

// One level below All Disks: the container whose contents the window shows.
struct HierarchyLevel {
    DataPtr spec;
    uint32_t depth = 0;  // the container's depth, 0 for a volume root
    int32_t line = 0;    // its line in the view of the level outside this one
    HierarchyLevel* outer = nullptr;
};

// One cached line of a pane. A new row is all zeros before its fields are set.
struct OffscreenEntry {
    DataPtr spec;
    FileDirInfo record;  // copy taken when the row was cached, patched in place
    OffscreenEntry* next;
    OffscreenEntry* prev;
    void* icon;          // the item's icon, fetched on first drawing; 0 = none yet
    tb::Str255 kindText; // the Kind cell's text, built on first drawing; empty = not yet
};

// Line metrics of the list font and of the printed list.
extern int16_t gLineHeight;
extern int16_t gFontAscent;
extern int16_t gFontDescent;
extern int16_t gCatalogPrintingLineHeight;
extern int16_t gPrintingFontAscent;
extern int16_t gPrintingFontDescent;

// Ascent and descent of text in a font and size, as the font reports them.
void ListTextMetrics(int16_t font, uint16_t size, int16_t& ascent, int16_t& descent);

void CalculateLineDimensions(tb::Window* window);
// The printed list's metrics, in the printing context `port`.
void CalculatePrintingLineDimensions(void* port);

// Recomputes page sizes and scroll ranges and rebuilds the row caches.
void SetUpList(CatalogWindowInfo* cInfo, tb::Window* window, bool doPane1, bool doPane2);
void DisposeList1(CatalogWindowInfo* cInfo);
void DisposeList2(CatalogWindowInfo* cInfo);

// ---------------------------------------------------------------------------
// Painting the list area

#include "Toolbox/Drawing.h"

// Pane backgrounds.
extern const tb::RGBColor paneBkgnd;
extern const tb::RGBColor paneBkgndSorted;

// Transient overlays the mouse and drag code raise while they run.
extern tb::Window* g_cDragFocusWindow;     // a drag is over this window
extern int16_t g_cDragFocusPane2;          // ... over this pane
extern tb::Rect g_cColumnDraggingQDRect;   // a column being moved or resized
extern bool linesDrawn;                    // ... and its lines are shown
extern tb::Rect g_cSelectionQDRect;        // the rubber band
extern int16_t g_cPane2Selected;           // ... in this pane
extern uint16_t g_cWindowSplitPosition;    // the split bar being dragged; 0xFFFF none

// Paints the header row, both panes with their rows, and the overlays.
void DrawListInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window);
// One pane's background with its column tints.
void DErasePaneInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane);
// The fill colour of the background band of the column in `slot`.
void DSetPaneBackgroundColorForColumn(tb::CGContextRef c, CatalogWindowInfo* cInfo, int16_t slot);
