// Drawing a report window: the info section, the header row with its
// column-set box, and the list with its column tints, rows, marquee and drop
// focus; the drag image of the selected rows.
// Calls the report layout, the cell texts and the theme drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Icons.h"

// The switch icon of the column-set box, loaded on first use.
extern tb::IconRef g_modeSwitchIcon;
// The header drawn pressed (-1 none) and whether the box is, while held.
extern int16_t g_rPressedHeader;
extern bool g_rSwitchBoxPressed;

enum : int16_t { k_rDrawForWindowImage = 0, k_rDrawForDragImage = 1 };

// Asks for the report to be drawn again.
void RDrawWindow(WindowRef window);
// The whole report into `c` (the window's content, or a bitmap of its size).
void RDrawWindowContentInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window);
void RDrawInfoSectionInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window);
void RDrawColumnHeadersInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window, int16_t pressedKey);
void RDrawModeSwitchBoxInContext(tb::CGContextRef c, WindowRef window, bool pressed);
void RDrawWinDataInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window);
void RDrawARowInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window, int32_t row, int32_t index,
                        int16_t mode);
void RDrawColumnGrid(tb::CGContextRef c, ReportWindowInfo* r, const tb::Rect& area, int16_t key, int16_t left,
                     int16_t width);
void RDrawDragImageInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window);
// One text of the info section: x to x + width (right aligned: x - width
// to x), baseline - 12 to baseline + 6, one line cut with an ellipsis.
void RDrawInfoSectionString(tb::CGContextRef c, WindowRef window, const unsigned char* text, int16_t x,
                            int16_t baseline, int16_t width, bool active, const tb::TextStyle& font,
                            int16_t justification);

// The texts of the info section with their places: the details of the one
// selected row (true), or the three summary lines (false; also when the
// selected item has no icon, which leaves the section without texts).
struct RInfoText {
    unsigned char text[256];
    std::string utf8;  // when set, shown instead of `text`
    int16_t x, baseline, width;
    bool emphasized;
    int16_t justification;
};
bool RInfoSectionTexts(ReportWindowInfo* r, WindowRef window, std::vector<RInfoText>& out);

// The cells of a row (the shown set, the name, the icon), as drawing and the
// hit test use them: each with its text, place, font face and alignment.
struct RCell {
    tb::Rect box;
    unsigned char text[256];
    std::string utf8;  // the name cell: the whole name, as the catalog keeps it
    int16_t face;
    int16_t justification;
};
// The icon box of a row and, when the item lies in an archive, the archive
// icon's box in the kind cell (else empty).
void RRowIconRects(ReportWindowInfo* r, WindowRef window, const tb::Rect& rowRect, tb::Rect& icon,
                   tb::Rect& archiveIcon, const DataPtr& spec, const FileDirInfo& record);
// The text cells of a row: the name first, then the shown set's; answers how many.
int RRowCells(ReportWindowInfo* r, WindowRef window, const tb::Rect& rowRect, const DataPtr& spec,
              const FileDirInfo& record, RCell cells[5]);
