// The attribute dialogs of a file, a folder and a disk: what the catalog
// records about one entry and, through the attribute setters, the real item
// behind it. Each change is made on the real item first and recorded in the
// catalog once it succeeded.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

// The dialog state while one of the dialogs is open.
extern CatalogWindowInfo* adCInfo;
extern DataPtr adEntrySpec;
extern FileDirInfo adOriginalEntry;
// The working copy: the date popups, the type and creator fields and the
// disk type popup change it; the icon and the dates draw from it.
extern FileDirInfo adEntry;

enum : int16_t {
    kADFileDialog = 190,
    kADFolderDialog = 191,
    kADVolumeDialog = 192,
};

// Items > Attributes…: the dialog of the one selected entry; afterwards a
// change of the hidden box shows or hides the entry, and the catalog's
// search report closes.
void ADDoAttributeDialog(CatalogWindowInfo* info, WindowRef window);

// True when the dialog ended with OK (also when a change failed and ended
// it), false on Cancel. `record` is updated in place.
bool ADDoFileAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, FileDirInfo& record);
bool ADDoFolderAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, FileDirInfo& record);
bool ADDoVolumeAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, FileDirInfo& record);

// Reads the type and creator fields into adEntry, each padded with spaces
// to four characters (the padded text written back when it was shorter),
// and redraws the icon when either changed. True when neither changed.
bool ADFAProcessTypeCreator(tb::DialogRef dialog);
// A choice in a date popup: 3 the other date, 4 now, 5 the date and time
// dialog; the popup then shows the new date as its first entry again.
void ADProcessCrDateMenu(CatalogWindowInfo* info, WindowRef window, tb::DialogRef dialog, int16_t popup);
void ADProcessMdDateMenu(CatalogWindowInfo* info, WindowRef window, tb::DialogRef dialog, int16_t popup);

void ADFrameProc(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
void ADIconProc(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
void ADDateProc(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
