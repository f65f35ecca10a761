// What the application core calls of disk labels: closing the label editor
// and the label preview (with the window it belongs to, lpParent), and the
// name of the label sheet layout in use.
#pragma once

#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Menus.h"

// The label sheet layout in use, by name (at most 31 characters).
extern tb::Str31 currentLabelSheetLayoutName;

// Closes the label editor, asking about an unsaved template; whenever the
// editor stays open a quit in progress is called off (labelEditorWindow).
void LECloseWindow();
