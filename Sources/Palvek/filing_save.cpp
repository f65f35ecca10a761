// Saving catalogs to their documents (in place, under a new name, in the old
// format), reverting to the saved document, and File > Open. Every save
// writes a new file beside the old one and renames it over, so a failed save
// leaves the previous document as it was.
#include "Sources/Palvek/filing_save.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

namespace {

constexpr tb::MenuID kViewMenuID = 406;

void ShowErrorNumber(int16_t alert, tb::OSErr err) {
    tb::Str255 number;
    UNumToString(err, number);
    DStandardAlert(kAlertStop, alert, number, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

void KeepWindowBounds(CatalogWindowInfo* record, WindowRef window) {
    tb::Rect bounds;
    if (window && tb::GetWindowBounds(window, tb::kWindowContentRgn, bounds) == tb::noErr) record->windowBounds = bounds;
}

// The window list's entries for the catalog and its label report follow the new name.
void RenameWindowEntries(CatalogWindowInfo* record, WindowRef window, const unsigned char* name) {
    tb::MenuRef view = tb::GetMenuHandle(kViewMenuID);
    if (!view) return;
    if (uint16_t item = GetMenuItemForWindow(window)) tb::SetMenuItemText(view, item, name);
    if (record->labelListWindow) {
        if (uint16_t item = GetMenuItemForWindow(record->labelListWindow)) {
            tb::Str255 title;
            UGetLocalizedPString("misc string disks to be labeled title", title);
            CatenatePStrings(title, name);
            tb::SetMenuItemText(view, item, title);
        }
    }
}

}  // namespace

void DoOpen(bool shift) {
    bool readOnly = ((gPrefFlags & kPrefOpenReadOnly) != 0) != shift;
    ReallocateBuffer();
    tb::OSErr err = QVNDoOpenFile(readOnly);
    if (err != tb::noErr) ShowErrorNumber(55, err);
}

void OpenChosenCatalog(const tb::FSRef& ref, bool readOnly) {
    if (theFrontWindow && UIsTopWindowEmpty()) CloseAnyWindow(theFrontWindow);
    OpenFileRef(ref, true, readOnly);
    ReallocateBuffer();
}

bool DoSave(CatalogWindowInfo* record, WindowRef window) {
    // A read-only catalog keeps its document as it is; changes made to it
    // can only go to a new document.
    if (record->readOnly) return record->savedState ? true : DoSaveAs(record, window);
    KeepWindowBounds(record, window);
    if (record->documentRefNum == 0) return DoSaveAs(record, window);
    if (record->savedState) return false;
    tb::FSIORefNum newRefNum = 0;
    tb::OSErr err = WriteDocumentReplacing(record, record->documentRef, false, newRefNum);
    if (err != tb::noErr) {
        SaveFileError(record, 15, err);
        return false;
    }
    // The old fork names the file that was replaced; the new one is held as the document was.
    tb::FSCloseFork(record->documentRefNum);
    tb::FSLockForkExclusive(newRefNum);
    record->documentRefNum = newRefNum;
    USetFileSavedState(record, window, true);
    return true;
}

bool DoSaveAs(CatalogWindowInfo* record, WindowRef window) {
    KeepWindowBounds(record, window);
    tb::Str255 defaultName;
    GetWindowFileName(HeaderOf(record), defaultName);
    bool oldFormat = false;
    CatalogSaveReply reply;
    if (GetFileSaveName(defaultName, reply, oldFormat) != tb::noErr || !reply.validRecord) return false;
    if (!reply.folder.IsValid() || reply.fileName.empty()) return false;
    const tb::FSRef target = tb::FSRefChild(reply.folder, reply.fileName);

    if (record->documentRefNum != 0) {
        tb::OSErr err = tb::FSCloseFork(record->documentRefNum);
        record->documentRefNum = 0;
        if (err != tb::noErr) SaveFileError(record, 16, err);
    }
    tb::FSIORefNum newRefNum = 0;
    tb::OSErr err = WriteDocumentReplacing(record, target, oldFormat, newRefNum);
    if (err != tb::noErr) {
        // Only the file written beside the target is removed; a document of
        // that name, if any, stays as it was.
        SaveFileError(record, 15, err);
        return false;
    }
    if (oldFormat) {
        // An export: the window stays unsaved and bound to no document.
        tb::FSCloseFork(newRefNum);
        return true;
    }
    tb::FSPathMakeRef(target.path, record->documentRef);
    tb::FSLockForkExclusive(newRefNum);
    record->documentRefNum = newRefNum;
    record->readOnly = 0;
    record->importedOldFormat = 0;
    RenameWindowEntries(record, window, reply.name);
    SetUpWindowTitle(record, window);
    CDrawWindow(window);
    USetFileSavedState(record, window, true);
    return true;
}

void DoRevert(CatalogWindowInfo* record, WindowRef window) {
    if (record->savedState || record->documentRefNum == 0) return;
    ClearUndoStack();
    int16_t item = 2;
    DStandardAlertUTF8(kAlertCaution, 87, {GetWindowFileNameUTF8(HeaderOf(record)), "", "", ""}, kAlertDefault1Cancel2,
                       &item);
    if (item == 2) return;
    const tb::FSRef document = record->documentRef;
    const bool readOnly = record->readOnly != 0;
    tb::FSCloseFork(record->documentRefNum);
    record->documentRefNum = 0;
    DeleteTempFile(record);
    DeleteExtTempFile(record);
    DoCloseWindow(window);
    OpenFileRef(document, true, readOnly);
}
