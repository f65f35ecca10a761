// The application's own dialogs: the About box, the columns of a catalog
// window, the scan options, automatic scan, item notes and starting serial
// dialogs, the choose-volume dialog, the closing of the windows that depend on
// a catalog, and the alert of a failed save.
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
// Scan volume (stripID and show false), Strip ID (stripID) and Show volume
// (show): a list of the mounted volumes, the first selected; each one chosen
// is scanned into the catalog, has its identification file removed, or is
// looked for among the catalog's disks.
tb::OSErr DoScanOnlineVolumeDialog(CatalogWindowInfo* record, WindowRef window, bool stripID, bool show);
// The save-catalog dialog, for Save As.
struct CatalogSaveReply;
tb::OSErr GetFileSaveName(const unsigned char* defaultName, CatalogSaveReply& reply, bool& oldFormat);
// A failed save: the alert (10 for a full disk); its second button asks for
// the catalog's integrity check.
void SaveFileError(CatalogWindowInfo* cInfo, int16_t number, tb::OSErr error);
// Closes the catalog's search report, its Get Info window, its label
// preview and its label list before the catalog changes under them.
void DisposeLinkedWindows(CatalogWindowInfo* record, WindowRef window);

// Test seam: called with the dialog before each round of its modal loop,
// as a user would act on it (round counts from 0).
using DialogScript = std::function<void(tb::DialogRef dialog, int round)>;
void SetDialogScriptForTests(DialogScript script);
// Modal loops of their own call the script through this each round.
void DRunDialogScript(tb::DialogRef dialog, int round);
