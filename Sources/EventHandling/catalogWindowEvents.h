// The Carbon event handlers of catalog windows.
#pragma once

#include "Sources/Windows/windows.h"

// Installs the catalog window's handlers; called once when the window is made.
void CWEAddEventHandlersForCatalogWindow(WindowRef window);
