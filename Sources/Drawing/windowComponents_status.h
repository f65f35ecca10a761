// A catalog window's furniture around its list: the status bar (catalog
// counts, the free space of the document's disk, the hierarchy popup and the
// up button), the column header row with the split box and split bar, and
// the selection-size placard. The ...InContext operations draw while the
// window is drawn; the others ask for the piece to be drawn again.
#pragma once

#include <cstdint>
#include <vector>

#include "Sources/Windows/windows.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Icons.h"

// The five status bar texts, where they go, and whether the window's width
// leaves room for them. x is the left edge for the left-aligned texts, the
// right edge for right-aligned ones, the centre for the centred one; `bottom`
// is the bottom of the text's box.
enum StatusText { kStatusLines, kStatusVolumes, kStatusFiles, kStatusArchives, kStatusFree, kStatusTextCount };
struct StatusBarText {
    tb::Str255 text;
    bool shown;
    int16_t justification;  // 0 left, 1 centre, 2 right
    int x, bottom;
};
// False without the status bar.
bool WCLayOutStatusBar(CatalogWindowInfo* cInfo, WindowRef window, StatusBarText texts[kStatusTextCount]);

void DrawAStatusBarInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window);
void DrawAStatusBar(CatalogWindowInfo* cInfo, WindowRef window);
// The status bars of every catalog window (after a preference change).
void DrawStatusBar();

// The icon of the All Disks level, in the popup button and the hierarchy
// menu; shared, not to be released.
tb::IconRef AllDisksIcon();

// The up button and the hierarchy popup button; empty without the status bar.
void WCCalcUpButtonRect(const CatalogWindowInfo* cInfo, WindowRef window, tb::Rect& rect);
void WCCalcHierMenuRect(const CatalogWindowInfo* cInfo, WindowRef window, tb::Rect& rect);
void DrawUpButtonInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window, bool pressed);
void DrawUpButton(CatalogWindowInfo* cInfo, WindowRef window, bool pressed);
void DrawHierarchyLevelInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window, bool pressed);
void DrawHierarchyLevel(CatalogWindowInfo* cInfo, WindowRef window, bool pressed);

// A press at `where`: on the popup button the hierarchy menu pops up below
// it and a choice goes up to that level; false when the point is elsewhere.
bool WCPressHierarchyPopup(CatalogWindowInfo* cInfo, WindowRef window, tb::Point where);
bool WCInUpButton(const CatalogWindowInfo* cInfo, WindowRef window, tb::Point where);
// Press, tracking and release of the up button: below All Disks it tracks
// as a button, and a release on it goes up one level.
void MDnInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point where);
void MStillDnInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point pt);
void MUpInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point pt);

// One column header button as the header row draws it: state 0 inactive,
// 1 active, 2 pressed; value 1 for the sorted column, whose adornment is
// kSortUpAdornment when the sort ascends.
constexpr uint16_t kSortUpAdornment = 0x0100;
struct ColumnHeaderButton {
    int16_t kind;
    tb::Rect rect;
    tb::Str255 title;
    int16_t state;
    uint16_t value;
    uint16_t adornment;
    int16_t justification;
};
// The header buttons of the shown columns that meet the header band, in kind
// order, and the empty filler header after the last of them.
void WCLayOutColumnHeaders(CatalogWindowInfo* cInfo, WindowRef window, std::vector<ColumnHeaderButton>& buttons,
                           tb::Rect& filler);

// The header row: split box, split bar when split, the column headers.
void DrawColumnHeadersInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window);

// The placard at the bottom left: the selection's size and item count.
void WCSelectionSizeText(CatalogWindowInfo* cInfo, tb::Str255 text);
void DrawSelectionSizeInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window);
void DrawSelectionSize(CatalogWindowInfo* cInfo, WindowRef window);
