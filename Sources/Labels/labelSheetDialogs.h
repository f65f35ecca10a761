// The dialogs of label sheet layouts (a new layout's name, a layout's
// settings, editing the current one) and the choice of the start label.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

// The layout dialog on the caller's copy: true on OK with the ten values
// and the unit in `layout`.
bool DoLabelSheetSetupDialog(WindowInfoHeader* record, WindowRef window, LabelSheetLayout& layout);
// The name of a new layout: true on OK with the name (Mac Roman, ":" made "-").
bool DoNewLabelSheetDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name);
// Labels > Edit Sheet Layout: on OK the edited layout becomes current and,
// when it has a name, is written over its file. True when it was written.
bool LDoEditLabelSheetLayout(WindowInfoHeader* record, WindowRef window);
// Labels > New Sheet Layout: a named layout written to the layouts folder,
// made current and ticked in the layouts menu.
void LDoNewSheetLayout(WindowInfoHeader* record, WindowRef window);
// Labels > Start Label: the user picks startLabel on a miniature sheet.
void LStartPrintingFromDialog(WindowInfoHeader* record, WindowRef window);

// Brings startLabel inside the layout's rows and columns.
void LClampStartLabel(const LabelSheetLayout& layout);
// The miniature sheet's cell of row r and column k inside `box` (the
// user item's rectangle inset by 15), inset by `inset`.
tb::Rect LSPCellRect(const tb::Rect& box, const LabelSheetLayout& layout, int r, int k, int inset);
// The user item procedure of the miniature sheet.
void LSPDrawLabelSelector(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
// The page size a layout needs, from its values (single precision).
void LPSPageSize(const LabelSheetLayout& layout, float& width, float& height);
