// The label preview: one window for the whole application that shows, one
// at a time, every label printing would make for a catalog's label list,
// drawn at full size with its disk's template, beside a miniature sheet
// with the label's place filled in. Calls the label list, the label
// templates and drawing, the label places on the sheets and the window list.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Searching/searching.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

// The preview window (none while closed), the window it belongs to (a
// catalog window or that catalog's label report) and the catalog whose list
// it shows.
extern WindowRef previewWindow;
extern WindowRef lpParent;
extern CatalogWindowInfo* lpParentInfo;
// The index in the label list of the disk whose label is shown; 32 bits, as
// the list and the label numbers are.
extern int32_t lpCurrentDiskLabelItem;
// The labels shown: the catalog's labelTotal when the preview opened.
extern int32_t sg_lpDiskLabelCount;

// The template in hand: its name (empty: none loaded), items, dimensions,
// file-list settings and file-list filter.
extern tb::Str31 currentLabelTemplate;
extern LabelItemHandle lpCurrentListStart;
extern LabelItemHandle lpCurrentListEnd;
extern LabelTemplateDimensions lpCurrentTemplateDimensions;
extern FileListPrefs lpCurrentFLPrefs;
extern ParmHandle lpCurrentItemFilter;

// Areas of the content (local): the miniature sheet, the label area and
// the three scroll bars. lpWindowRect is the last content rectangle, whose
// size the next preview takes; lpWindowPos the content's top-left corner on
// the screen when the preview last closed, (-1, -1) to centre the next one.
// Both last for the run.
extern tb::Rect lpPageRect;
extern tb::Rect lpPreviewRect;
extern tb::Rect lpLabelScrollBarRect;
extern tb::Rect lpViewHScrollBarRect;
extern tb::Rect lpViewVScrollBarRect;
extern tb::Rect lpWindowRect;
extern tb::Point lpWindowPos;
// The miniature sheet's size (v height, h width).
extern const tb::Point lpPageRectSize;

// The smallest content the window can be sized to.
constexpr int16_t kLPMinimumWidth = 400;
constexpr int16_t kLPMinimumHeight = 275;

// Opens the preview for the catalog of a catalog window or a label report.
void DoLabelPreview(WindowInfoHeader* record, WindowRef window);
// Labels > Label Preview: brings the open preview to the front when it
// belongs to the front window, else opens one for the front window (closing
// any other first).
void LPLabelPreviewCommand(WindowInfoHeader* record, WindowRef window);
// Closes the preview when it is open, keeping its place and size for the next.
void LPCloseWindow();

// Asks for the whole content to be drawn again.
void LPDrawWindow(WindowRef window);
// Draws the content into `c` (the window's, or a picture of its size).
void LPDrawWindowInContext(tb::CGContextRef c, WindowRef window);
// Lays out the areas for the window's content size, and places the bars there.
void LPCalculateAreaRects(WindowRef window);
void LPMoveAllControls();
// The view bars' ranges for the template in hand and the label area.
void LPSetScrollBarVals();

// A scroll bar now stands at `value`.
void LPLabelScrollBarChangedTo(int32_t value);
void LPViewHScrollBarChangedTo(int32_t value);
void LPViewVScrollBarChangedTo(int32_t value);
// The wheel over the window: back one label per unit toward the top; the
// axis does not matter. False when `window` is not the preview.
bool LPHandleScrollWheel(WindowRef window, tb::Point where, int16_t axis, int32_t delta);

// The menus while the preview is in front, and back for other windows.
void LPDisableTheMenus();
void LPEnableTheMenus();
