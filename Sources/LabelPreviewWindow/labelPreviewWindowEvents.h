// The label preview's handlers: drawing and laying out the content, the
// wheel, activation with the menus, the close box and the smallest size.
#pragma once

#include "Sources/Windows/windows.h"

void LPWEAddEventHandlersForLabelPreviewWindow(WindowRef window);
