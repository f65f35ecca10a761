// The rectangles of a catalog window's list area, the drawing of one cached
// row cell by cell, and the column header row. The vertical scroll bars take
// the 15 pixels at the right, the horizontal one and the placard the 15 at
// the bottom; the three rows below splitY are the split bar.
#include "Sources/Drawing/windowComponents.h"

#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"

// Indexed by column kind, not by slot. The range check in the lookup below uses kColumnCount, so a
// new kind needs its own entry here.
const int32_t ColumnJustifications[18] = {3, 2, 0, 0, 0, 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0};

int32_t WCJustificationForColumn(int16_t kind) {
    // A kind outside the table gets the same value as entry 0 rather than reading past the array.
    if (kind < 0 || kind >= kColumnCount) return 3;
    return ColumnJustifications[kind];
}

void WCGetContentQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect) {
    if (window) {
        UGetWindowLocalContentRect(window, &rect);
        return;
    }
    // Without a window the size comes from the stored bounds, moved to a 0,0 origin. Bounds of top
    // 50, left 100, bottom 450, right 700 give 400 high and 600 wide; inverted bounds give 0.
    const tb::Rect& b = cInfo->windowBounds;
    rect = {0, 0, int16_t(b.bottom > b.top ? b.bottom - b.top : 0), int16_t(b.right > b.left ? b.right - b.left : 0)};
}

// With content 0 to 400 high, listTop 40 and splitY 200, pane 0 runs from 40 to 200 and the other
// pane from 203 to 385. A splitY of 0 means no split, and pane 0 then reaches 385.
void WCPaneQDRectInContent(const CatalogWindowInfo* cInfo, const tb::Rect& w, int16_t pane, tb::Rect& rect) {
    rect.left = w.left;
    rect.right = int16_t(w.right - 15);
    if (pane == 0) {
        rect.top = int16_t(w.top + cInfo->listTop);
        rect.bottom = cInfo->splitY != 0 ? cInfo->splitY : int16_t(w.bottom - 15);
    } else {
        rect.top = int16_t(cInfo->splitY + 3);
        rect.bottom = int16_t(w.bottom - 15);
    }
}

void WCGetPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, int16_t pane, tb::Rect& rect) {
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    WCPaneQDRectInContent(cInfo, content, pane, rect);
}

void WCGetBothPaneQDRect(const CatalogWindowInfo* cInfo, tb::Window* window, tb::Rect& rect) {
    tb::Rect content;
    WCGetContentQDRect(cInfo, window, content);
    rect = {int16_t(content.top + cInfo->listTop), content.left, int16_t(content.bottom - 15),
            int16_t(content.right - 15)};
}

// Takes a slot, the position in columns, not a kind. Frames are stored unscrolled, so a frame from
// 300 to 380 with a scroll of 250 is tested at 50 to 130. Top and bottom stay as stored.
bool WCIsColumnVisible(const CatalogWindowInfo* cInfo, const tb::Rect& rect, int16_t slot) {
    if (slot < 0 || slot >= kColumnCount) return false;
    tb::Rect frame = cInfo->columns[slot].frame;
    const int32_t scroll = UGetLongScrollBarValue(&cInfo->hScrollBar);
    frame.left = int16_t(frame.left - scroll);
    frame.right = int16_t(frame.right - scroll);
    return USectQDRect(&frame, &rect, nullptr);
}

void DrawADataRowInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry,
                           int16_t row, bool suppressHighlight, int16_t pane, bool nameOnly) {
    if (!entry) return;
    tb::CGContextSaveGState(c);
    tb::Rect paneRect;
    WCGetPaneQDRect(cInfo, window, pane, paneRect);
    // Keeps a partly scrolled row from painting over the header, the split bar or the other pane.
    tb::CGContextClipToRect(c, UCGRectOf(paneRect));
    tb::CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    const DataPtr& spec = entry->spec;
    const FileDirInfo& record = entry->record;
    tb::Rect visible;
    WCGetContentQDRect(cInfo, window, visible);
    visible.right = int16_t(visible.right - 15);
    // Maps kind to slot first; a slot out of range counts as hidden.
    auto shown = [&](int16_t kind) { return WCIsColumnVisible(cInfo, visible, cInfo->columnSlotOfKind[kind]); };
    if (shown(kColumnName)) DrawName(c, cInfo, window, entry, spec, record, row, suppressHighlight, pane, nameOnly);
    if (!nameOnly) {
        for (int16_t kind = kColumnSize; kind < kColumnCount; ++kind) {
            if (!shown(kind)) continue;
            if (kind == kColumnKind) DrawKind(c, cInfo, window, entry, row, pane);
            else if (kind == kColumnLocked) DrawLocked(c, cInfo, window, record, row, pane);
            else DrawTextCell(c, cInfo, window, kind, spec, record, row, pane);
        }
        DDDrawRowGrid(c, cInfo, window, row, pane);
    }
    // Drops the clip and fill colour set above; the null entry return comes before the save, so
    // the two stay paired.
    tb::CGContextRestoreGState(c);
}
