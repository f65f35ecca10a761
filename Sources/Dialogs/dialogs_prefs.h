// The preferences dialogs: the general preferences, the defaults of new
// catalogs with the two copy buttons, the list fonts and icon sizes with
// their live samples, and the small dialog that asks for another size or
// other indentation characters. Each applies its settings on OK, saves the
// preferences file and makes the open windows show the change.
// Calls the dialog frame, the preference globals and file, the folder and
// volume popups, the font registry, sorting and the catalog windows.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"

// The working values of the fonts and icons dialog while it is up: copies of
// the preference globals that follow every popup choice.
extern int16_t gFISCTextFont;
extern uint16_t gFISCTextSize;
extern uint16_t gFISCIconSize;
extern int16_t gFISPTextFont;
extern uint16_t gFISPTextSize;
extern uint16_t gFISPIconSize;

void DoPreferencesDialog(WindowInfoHeader* record, WindowRef window);
// `record` is the front window's record or null; the copy buttons act on it
// when it is a catalog's, and are disabled otherwise.
void DoDefaultsPreferencesDialog(WindowInfoHeader* record, WindowRef window);
void DoFontIconSettingsDialog(WindowInfoHeader* record, WindowRef window);

// Asks for a point size of up to three digits, from 1; the new size on OK,
// `size` on Cancel.
int16_t DoOtherTextSizeDialog(int16_t size);
// Asks for 1 to 4 indentation characters (Mac Roman), starting from `chars`;
// true with `chars` replaced on OK.
bool DoOtherIndentDialog(tb::Str4 chars);

// The samples: the folder icon at `iconSize` and the sample text in a font
// and size, each on the window-component grey of the item.
void FISDrawSampleIconInContext(void* context, const tb::Rect& item, int16_t iconSize);
void FISDrawSampleTextInContext(void* context, const tb::Rect& item, int16_t font, int16_t size);
