// The application's own dialogs: the About box, the columns of a catalog
// window, the scan options, automatic scan, item notes and starting serial
// dialogs, and the closing of the windows that depend on a catalog.
// Calls the dialog toolkit, the catalog model and the catalog windows.
#pragma once

#include <functional>

#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

void DoAboutDialog(CatalogWindowInfo* record, WindowRef window);
void DoListViewsDialog(CatalogWindowInfo* record, WindowRef window);
// Shows the kinds whose boxes are checked and hides the others; a column
// shown again goes to the slot of its kind number when it can, else last.
void AdjustListViews(CatalogWindowInfo* record, WindowRef window, tb::DialogRef dialog);
void DoScanOptionsDialog(CatalogWindowInfo* record, WindowRef window);
void DoAutoScanSettingsDialog(CatalogWindowInfo* record, WindowRef window);
void DoItemNotesDialog(CatalogWindowInfo* record, WindowRef window);
void DoSetStartingSerialDialog(CatalogWindowInfo* record, WindowRef window);
// Closes the catalog's search report, its Get Info window, its label
// preview and its label list before the catalog changes under them.
void DisposeLinkedWindows(CatalogWindowInfo* record, WindowRef window);

// Test seam: called with the dialog before each round of its modal loop,
// as a user would act on it (round counts from 0).
using DialogScript = std::function<void(tb::DialogRef dialog, int round)>;
void SetDialogScriptForTests(DialogScript script);
