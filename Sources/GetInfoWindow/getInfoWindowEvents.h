// The Carbon event handlers of the Get Info window: the wheel, drawing,
// activation and the close box.
#pragma once

#include "Sources/Windows/windows.h"

// Installs the four handlers on the window; the callbacks are made once.
void GIWEAddEventHandlersForGetInfoWindow(WindowRef window);
