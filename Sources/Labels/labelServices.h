// What the application core calls of disk labels: closing the label editor
// and the label preview, the preview's catalog, and the name of the label
// sheet layout in use. The label windows themselves come with disk labels;
// until then none is ever open, and these answer for that state.
#pragma once

#include "Sources/Windows/windows.h"
#include "Toolbox/Menus.h"

// The catalog window the label preview belongs to (0 = none).
extern WindowRef lpParent;
// The label sheet layout in use, by name (at most 31 characters).
extern tb::Str31 currentLabelSheetLayoutName;

// Closes the label preview when it is open.
void LPCloseWindow();
// Closes the label editor, asking about an unsaved template; a Cancel clears gQuit.
void LECloseWindow();
