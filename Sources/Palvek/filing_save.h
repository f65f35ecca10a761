// File > Open, Save, Save As and Revert of catalog windows.
// Calls the writer, the file dialogs, the alerts and the window list.
#pragma once

#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// File > Open: read-only when the preference differs from Shift held.
void DoOpen(bool shift);
// One document chosen in the open dialog: an empty untitled front window gives way to it.
void OpenChosenCatalog(const tb::FSRef& ref, bool readOnly);
// Saves to the bound document (Save As for a catalog without one): true when
// the caller may go on (closing, quitting), false when it should not.
bool DoSave(CatalogWindowInfo* record, WindowRef window);
// Saves under a name the user chooses, in either format: true when saved.
bool DoSaveAs(CatalogWindowInfo* record, WindowRef window);
// Throws unsaved changes away: the document opens again in a new window.
void DoRevert(CatalogWindowInfo* record, WindowRef window);
