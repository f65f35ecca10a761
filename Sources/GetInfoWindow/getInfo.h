// The Get Info window: one window for the whole application showing, read
// only, one or two of the selected items of its parent window side by side,
// stepping through the parent's selection with a scroll bar under each pane.
// Calls the window list, the selection list, the menus and the catalog model.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

struct SelectionEntry;

// The window's state. giParentInfo is the record whose selection is shown
// (none while closed); per pane: the kind last drawn (0 none yet, 1 volume
// root, 2 file, archive or other item, 3 plain folder), the item shown, its
// selection entry (catalog parents) or report index (report parents), and
// the scroll value it stands at (its 1-based place among the selected items).
extern WindowRef getInfoWindow;
extern WindowRef giParent;
extern WindowInfoHeader* giParentInfo;
extern const tb::Point giWindowPos;
extern int16_t currWindowMode;  // 0 one pane, 1 two panes
extern int16_t dataMode[2];
extern DataPtr giCurrentData[2];
extern SelectionEntry* giCCurrentSelection[2];
extern int32_t giRCurrentSelection[2];
extern int32_t giCurrentScrollBarValue[2];

// Pane geometry: a pane is 300 wide, pane 2 draws 301 to the right of pane 1.
constexpr int16_t kGIPaneWidth = 300;
constexpr int16_t kGIPaneOffset = 301;
constexpr int16_t kGIWindowHeight = 350;

// Opens the window for the selection of a catalog window (closing any open one first).
void DoGetInfo(WindowInfoHeader* record, WindowRef window);
// Closes the window if it is open.
void GICloseWindow();
// Items > Get Info of Two Items with the window in front: toggles the
// preference and, unless one item is shown, the number of panes.
void GIHandleModeChange();
// The menus while the Get Info window is in front.
void GIAdjustMenusForGetInfoWindow();
// A pane's scroll bar now stands at `value`: the pane shows that selected item.
void GIGetInfoScrollBarChangedTo(int16_t pane, int32_t value);
// The wheel over the window: one item per unit of delta in the pane under
// `where` (global). False when the window is not the Get Info window.
bool GIHandleScrollWheel(WindowRef window, tb::Point where, int16_t axis, int32_t delta);

// ---------------------------------------------------------------------------
// The fields of a pane

// Asks for the window's panes to be drawn again.
void GIDrawWindow(WindowRef window);
// Draws the panes into `c` (the window's content, or a bitmap of its size).
void GIDrawWindowInContext(tb::CGContextRef c, WindowRef window);

// The labelled fields, in the order of their table.
enum GIField : int16_t {
    kGIKind,
    kGISize,
    kGICapacity,
    kGIFree,
    kGIVersion,
    kGIUsed,
    kGIPath,
    kGISerial,
    kGIDiskLabel,
    kGILabel,
    kGICreated,
    kGIModified,
    kGIItemNotes,
    kGIComment,
    kGIScanned,
    kGIType,
    kGILabeled,
    kGICreator,
    kGILocked,
    kGIInvisible,
    kGIFieldCount,
};
// A field's prompt: the localized text of its key, or the built-in text
// when the table lacks the key.
void GIGetPromptString(GIField field, tb::Str255 prompt);
// A field's value for an item, as its pane shows it; empty for the Locked
// and Invisible boxes.
void GIGetFieldText(GIField field, CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record,
                    tb::Str255 text);
// The same as UTF-8, as the pane draws it: the path with names whole.
std::string GIGetFieldTextUTF8(GIField field, CatalogWindowInfo* cInfo, const DataPtr& spec,
                               const FileDirInfo& record);
