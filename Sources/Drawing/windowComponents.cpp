// The rectangles of a catalog window's list area. The vertical scroll bars
// take the 15 pixels at the right, the horizontal one and the placard the 15
// at the bottom; the three rows below splitY are the split bar.
#include "Sources/Drawing/windowComponents.h"

#include "Sources/Windows/windows.h"

const int32_t ColumnJustifications[18] = {3, 2, 0, 0, 0, 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0};

int32_t WCJustificationForColumn(int16_t kind) {
    if (kind < 0 || kind >= kColumnCount) return 3;
    return ColumnJustifications[kind];
}

void WCGetContentQDRect(const CatalogWindowInfo* cInfo, tb::Window*, tb::Rect& rect) {
    const tb::Rect& b = cInfo->windowBounds;
    rect = {0, 0, int16_t(b.bottom > b.top ? b.bottom - b.top : 0), int16_t(b.right > b.left ? b.right - b.left : 0)};
}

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
