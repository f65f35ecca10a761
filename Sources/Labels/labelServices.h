// What the application core calls of disk labels: closing the label editor
// and the label preview (with the window it belongs to, lpParent), and the
// name of the label sheet layout in use. The label editor comes with its
// own window; until then none is ever open, and its call answers for that.
#pragma once

#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Menus.h"

// The label sheet layout in use, by name (at most 31 characters).
extern tb::Str31 currentLabelSheetLayoutName;

// Closes the label editor, asking about an unsaved template; a Cancel clears gQuit.
void LECloseWindow();
