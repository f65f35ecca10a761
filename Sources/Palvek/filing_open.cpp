// Opening catalog documents into catalog windows, and the documents reopened
// at start-up.
#include <algorithm>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"
#include "Toolbox/Windows.h"

WindowInfoHeader* oldWinInfo = nullptr;
WindowRef oldFrontWindow = nullptr;

namespace {

constexpr tb::OSErr kOpenRefused = -49;  // the document is open elsewhere or cannot be changed

// Only catalogs open: by type or by the ".qvc" ending; Finder aliases and folders never.
bool IsCatalogDocument(const tb::FSCatalogInfo& info, const unsigned char* name) {
    if (info.nodeFlags & tb::kFSNodeIsDirectoryMask) return false;
    if (info.finderInfo.fdFlags & tb::kIsAlias) return false;
    const tb::OSType type = info.finderInfo.fdType;
    static const unsigned char kExtension[] = "\x04.qvc";
    return type == kCatalogFileType || type == kOldCatalogFileType || UStringExtensionCompare(name, kExtension);
}

// The read-write open, refused (kOpenRefused or the open's -5000) when the
// document cannot really be changed there.
tb::OSErr OpenForChanges(const tb::FSRef& ref, tb::FSIORefNum& refNum) {
    tb::OSErr err = tb::FSOpenFork(ref, tb::fsRdWrPerm, refNum);
    if (err != tb::noErr) return err;
    // A document another program or window holds for writing is in use.
    if (tb::FSLockForkExclusive(refNum) != tb::noErr) {
        tb::FSCloseFork(refNum);
        refNum = 0;
        return kOpenRefused;
    }
    tb::FSVolumeInfo volume;
    if (tb::FSGetVolumeInfo(ref.volume, volume) == tb::noErr &&
        (volume.flags & (tb::kFSVolFlagHardwareLockedMask | tb::kFSVolFlagSoftwareLockedMask))) {
        tb::FSCloseFork(refNum);
        refNum = 0;
        return kOpenRefused;
    }
    return tb::noErr;
}

bool IsRefusal(tb::OSErr err) {
    return err == kOpenRefused || err == tb::afpAccessDenied || err == tb::wPrErr || err == tb::vLckdErr ||
           err == tb::fLckdErr;
}

// The last column in use of the default columns, as the placement caps widths by it.
int16_t LastDefaultColumnRight() {
    int last = 0;
    while (last + 1 < kColumnCount && gDefaultCHeaders[last + 1].inUse) ++last;
    return gDefaultCHeaders[last].frame.right;
}

bool Intersects(const tb::Rect& a, const tb::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The document's window takes its remembered place when the preference asks
// for it and the place is still on the screen, else the cascade place.
void PlaceDocumentWindow(CatalogWindowInfo* record, WindowRef window) {
    tb::Rect b;
    tb::GetAvailableWindowPositioningBounds(b);
    const tb::Rect& stored = record->windowBounds;
    if (rememberWindowPositions && stored.right - stored.left > 324 && stored.bottom - stored.top > 198) {
        const tb::Rect shrunk{int16_t(stored.top + 20), int16_t(stored.left + 20), int16_t(stored.bottom - 20),
                              int16_t(stored.right - 20)};
        if (Intersects(shrunk, b)) {
            tb::SetWindowBounds(window, tb::kWindowContentRgn, stored);
            ResetScrollbars(record, window);
            return;
        }
    }
    const int k = (gWindowPos - 1) % 5;
    const int16_t l = int16_t(-(b.left + 2 * k));
    const int16_t t = int16_t(0 - b.top - 20 * k);  // the menu bar is inside the window here
    int16_t r = int16_t(l + 325 + int16_t((b.right - 6 - l - 325) / 2 * defaultWindowSize[1]));
    const int16_t bottom = int16_t(t + 200 + int16_t((b.bottom - 5 - t - 200) / 2 * defaultWindowSize[0]));
    const int16_t columnsRight = LastDefaultColumnRight();
    if (r - l > columnsRight + 22) r = int16_t(l + columnsRight + 22);
    if (r < 0) r = 1000;
    const int16_t left = int16_t(2 - l), top = int16_t(2 - t);
    tb::SetWindowBounds(window, tb::kWindowStructureRgn,
                        tb::Rect{top, left, int16_t(top + bottom - t), int16_t(left + r - l)});
    ResetScrollbars(record, window);
}

void GoBackToOldWindow() {
    if (IsAppWindow(oldFrontWindow)) {
        theFrontWindow = oldFrontWindow;
        winInfo = oldWinInfo;
    } else {
        theFrontWindow = nullptr;
        winInfo = nullptr;
    }
}

// The window of a document that failed to read goes, with its catalog.
void DisposeFailedWindow(CatalogWindowInfo* record, WindowRef window) {
    tb::SetWRefCon(window, nullptr);
    tb::DisposeWindow(window);
    DisposeCatalogWindowRecord(record);
    gWindowPos = uint16_t(gWindowPos > 0 ? gWindowPos - 1 : 0);
    GoBackToOldWindow();
}

// Opens the document; true when a new window shows it.
bool OpenDocument(const tb::FSRef& ref, bool keepFront, bool readOnly) {
    tb::FSCatalogInfo info;
    if (tb::FSGetCatalogInfo(ref, info) != tb::noErr) return false;
    tb::Str255 name;
    const std::string fileName = tb::FSRefName(ref);
    tb::FileNameToPStr(fileName.data(), fileName.size(), name);
    if (!IsCatalogDocument(info, name)) return false;

    for (WindowRef w = gFirstWindow; w;) {
        CatalogWindowInfo* c = CatalogRecordOf(w);
        if (c && !c->importedOldFormat && c->documentRef.IsValid() && tb::FSCompareFSRefs(c->documentRef, ref)) {
            USelectWindow(w);
            return false;
        }
        WindowInfoHeader* r = GetWindowRecord(w);
        w = c ? c->nextWindow : r ? r->nextWindow : nullptr;
    }
    oldWinInfo = winInfo;
    oldFrontWindow = theFrontWindow;

    tb::FSIORefNum fork = 0;
    bool openedReadOnly = readOnly;
    if (!readOnly) {
        const tb::OSErr err = OpenForChanges(ref, fork);
        if (err != tb::noErr && !IsRefusal(err)) return false;
        if (err != tb::noErr) {
            openedReadOnly = true;
            if (tb::FSOpenFork(ref, tb::fsRdPerm, fork) != tb::noErr) return false;
            tb::Str255 number;
            UNumToString(err, number);
            DStandardAlert(kAlertNote, 48, name, number, nullptr, nullptr, kAlertDefault1, nullptr);
        }
    } else if (tb::FSOpenFork(ref, tb::fsRdPerm, fork) != tb::noErr) {
        return false;
    }

    ClearTheMenus();
    if (!DoNewCatalogWindow()) {
        FileError(8, 1);
        tb::FSCloseFork(fork);
        return false;
    }
    WindowRef window = theFrontWindow;
    CatalogWindowInfo* record = CatalogRecord(winInfo);
    gReadingInFile = true;
    bool imported = false;
    const tb::OSErr err = ReadInFile(window, record, fork, name, imported);
    gReadingInFile = false;
    if (err != tb::noErr) {
        if (err == -2) FileError(14, err);
        else if (err != 1) FileError(8, err);
        DisposeFailedWindow(record, window);
        tb::FSCloseFork(fork);
        return false;
    }
    record->readOnly = openedReadOnly ? 1 : 0;
    // The scroll bar controls belong to the new record's bars now.
    for (LongScrollBar* bar : {&record->pane1ScrollBar, &record->pane2ScrollBar, &record->hScrollBar})
        tb::SetControlReference(UGetLongScrollBarControlH(bar), bar);
    ResetHorizontalScroll(record, window);
    record->window = window;
    tb::SetWRefCon(window, record);
    winInfo = HeaderOf(record);
    theFrontWindow = window;
    SetSortingMethod(record, int16_t(record->fileSortMethod), int16_t(record->volumeSortMethod), false);
    SetSortingMethod(record, int16_t(15 + record->fileSortDescending), int16_t(16 + record->volumeSortDescending),
                     true);
    record->splitY = 0;
    // A document read only in part is not bound to its file: saving it there
    // would drop the disks that were never read.
    const bool unbound = openedReadOnly || imported || gDocumentReadInPart;
    record->documentRefNum = unbound ? 0 : fork;
    record->documentRef = imported ? tb::FSRef{} : ref;
    PlaceDocumentWindow(record, window);
    SetUpWindowTitle(record, window);
    AddWindowToMenu(window);
    tb::ShowWindow(window);
    tb::DrawControls(window);
    CMarkWindowContentAsDirty(record);
    CDrawWindow(window);
    if (!keepFront) GoBackToOldWindow();
    if (unbound) tb::FSCloseFork(fork);
    return true;
}

}  // namespace

void OpenFileRef(const tb::FSRef& ref, bool keepFront, bool readOnly) { OpenDocument(ref, keepFront, readOnly); }

bool OpenLastFiles() {
    const std::vector<ReopenDocument> documents = CollectLastFiles();
    bool opened = false;
    // From the last entry to the first: the window in front at the quit ends in front.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        opened = OpenDocument(it->ref, true, it->readOnly) || opened;
    return opened;
}
