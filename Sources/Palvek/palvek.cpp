// The main event loop and its dispatcher, the application's own handlers and
// idle timer, and the handlers of the required Apple events.
#include "Sources/Palvek/palvek.h"

#include <cstdio>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragActions.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner_batch.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/VolumeEvents.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Volumes.h"
#include "Sources/Windows/printing.h"
#include "Toolbox/Windows.h"

// Runs the application: each pass of the loop waits for one event, hands it to a handler by its
// kind and then acts on a pending quit. theFrontWindow and winInfo are the shared state; a pass
// refreshes them before it waits, and the handlers read them to know which window they work on.
// Apple events come through the same loop, and a quit event only raises a flag that the loop acts
// on later. Volume, menu and idle-timer handlers are installed separately and are called by the
// Toolbox. While no other window is open, a small extra window keeps the menu bar.
WindowRef theFrontWindow = nullptr;
WindowInfoHeader* winInfo = nullptr;
bool gQuit = false;
bool gQuitEvent = false;
bool gShowWindowInFront = false;
bool gJustBecameActive = false;
uint8_t gInBackground = 0;
bool gMac = true;
uint32_t gMacOSVersion = 0;
bool gIsOSXArchitecture = true;
bool gHasScriptableFinder = false;
int16_t gMyResFile = 0;
tb::MenuRef hierarchyMenu = nullptr;
tb::MenuRef contextMenu = nullptr;
WindowRef splashWindow = nullptr;
uint32_t splashScreenStart = 0;
bool mouseStillDown = false;
bool gDragOccurred = false;

// ---------------------------------------------------------------------------
// The window that keeps the menus while no other window is open

namespace {

WindowRef sMenuBarWindow = nullptr;
constexpr int16_t kMenuBarWindowKind = 20;  // not an application window: it has no record

tb::OSStatus MenuBarWindowClosed(tb::EventHandlerCallRef, tb::EventRef, void*) {
    tb::AppleEvent quit;
    quit.eventID = tb::kAEQuitApplication;
    tb::AESendToSelf(quit);  // closing the last window quits
    // noErr reports the close as handled. The window is not disposed of here, and sMenuBarWindow
    // goes on being used.
    return tb::noErr;
}

void MakeMenuBarWindow() {
    tb::Rect b;
    tb::GetAvailableWindowPositioningBounds(b);
    // The window is 480 wide (520 - 40) and 40 high (100 - 60), set in from the top left corner of
    // the usable screen area.
    const tb::Rect r{int16_t(b.top + 60), int16_t(b.left + 40), int16_t(b.top + 100), int16_t(b.left + 520)};
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute | tb::kWindowMenuBarAttribute, r,
                            &sMenuBarWindow) != tb::noErr)
        return;
    tb::SetWindowKind(sMenuBarWindow, kMenuBarWindowKind);
    tb::Str255 title;
    UGetLocalizedPString("menu title application", title);
    tb::SetWTitle(sMenuBarWindow, title);
    const tb::EventTypeSpec close{tb::kEventClassWindow, tb::kEventWindowClose};
    tb::InstallEventHandler(tb::GetWindowEventTarget(sMenuBarWindow), MenuBarWindowClosed, 1, &close, nullptr, nullptr);
}

}  // namespace

WindowRef MenuBarWindow() { return sMenuBarWindow; }

void UpdateMenuBarWindow() {
    tb::EventRecord pending;
    // A waiting event, such as a request to open documents at launch, may bring a window of its
    // own, so the decision is then left to a later pass. EventAvail only looks and leaves the
    // event in the queue for WaitNextEvent.
    const bool needed = !gFirstWindow && !splashWindow && !gQuit && !tb::EventAvail(tb::everyEvent, pending);
    if (needed && !sMenuBarWindow) MakeMenuBarWindow();
    if (!sMenuBarWindow) return;
    if (needed && !tb::IsWindowVisible(sMenuBarWindow)) tb::ShowWindow(sMenuBarWindow);
    // Hiding depends on gFirstWindow alone: a pending event makes needed false but leaves a
    // visible window as it is, so it does not vanish and return with each event.
    if (gFirstWindow && tb::IsWindowVisible(sMenuBarWindow)) tb::HideWindow(sMenuBarWindow);
}

// ---------------------------------------------------------------------------
// The main loop

static void RefreshFront() {
    // winInfo can be null while theFrontWindow is not, for a window without a record such as the
    // menu bar window. Code that needs the record must test winInfo.
    theFrontWindow = tb::FrontWindow();
    winInfo = theFrontWindow ? GetWindowRecord(theFrontWindow) : nullptr;
}

bool MainEventLoopPass(uint32_t sleepTicks) {
    // Comes before RefreshFront because showing or hiding this window can change which window is
    // in front.
    UpdateMenuBarWindow();
    RefreshFront();
    ResetLongOperation();
    tb::EventRecord event;
    const bool got = tb::WaitNextEvent(tb::everyEvent, event, sleepTicks);
    if (got) HandleEvent(event);
    // Whatever the event did to a selection, an open rename box stays only
    // while its entry is the one selected entry.
    RICheckEditBoxSelection();
    // Runs after HandleEvent has returned, so the quit is never carried out from inside the Apple
    // event handler that asked for it.
    if (gQuitEvent) DoQuit();
    return got;
}

void MainEventLoop() {
    SetupVolumeStack();  // the volumes mounted at start are known, not new
    while (!gQuit) MainEventLoopPass(0x7FFFFFFF);
    // Reached only once gQuit is set. gQuitEvent alone does not end the loop, so a quit that
    // leaves gQuit false keeps the program running.
    DisposeVolumeStack();
}

void HandleEvent(const tb::EventRecord& event) {
    switch (event.what) {
        case tb::mouseDown: HandleMouseDown(event); break;
        case tb::keyDown:
        case tb::autoKey: HandleKeyPress(event); break;
        case tb::updateEvt: HandleUpdate(event); break;
        case tb::activateEvt: HandleActivate(event); break;
        case tb::osEvt: HandleOSEvent(event); break;
        case tb::menuChoiceEvt:
            // The menus were adjusted when the menu opened.
            HandleMenuCommand(int32_t(event.message), event.modifiers & tb::shiftKey, event.modifiers & tb::optionKey,
                              event.modifiers & tb::cmdKey);
            break;
        case tb::kHighLevelEvent:
            // Set before the dispatch because HandleODOC and HandlePDOC, which run inside
            // AEProcessAppleEvent, pass it on to OpenFileRef.
            gShowWindowInFront = true;
            tb::AEProcessAppleEvent(event);
            break;
        default: break;
    }
}

void HandleMouseDown(const tb::EventRecord& event) {
    WindowRef window = nullptr;
    const int16_t part = tb::FindWindow(event, &window);
    if (!tb::Button()) mouseStillDown = false;
    RIEndEditBox(true, false);  // an open rename box ends, keeping the item's name
    switch (part) {
        case tb::inContent:
            gDragOccurred = false;
            if (window != theFrontWindow) USelectWindow(window);
            break;
        case tb::inDrag:
            if (window != theFrontWindow) USelectWindow(window);  // the window manager drags it
            break;
        case tb::inGoAway: CloseAnyWindow(window); break;
        default: break;
    }
}

void HandleKeyPress(const tb::EventRecord& event) {
    // The front window and the item states must be current before MenuEvent, since the key is
    // matched against the items as they are enabled at that moment.
    RefreshFront();
    MAdjustMenus();
    // MenuEvent gives 0 when the key matches no command. Otherwise the menu is in the high half
    // and the item in the low half: item 1 of the File menu, 401, arrives as 401 << 16 | 1 =
    // 26279937.
    if (const int32_t result = tb::MenuEvent(event))
        HandleMenuCommand(result, event.modifiers & tb::shiftKey, event.modifiers & tb::optionKey,
                          event.modifiers & tb::cmdKey);
    ResetLongOperation();
}

void HandleUpdate(const tb::EventRecord& event) {
    // Dialogs and progress windows draw through their own draw handlers; an
    // update asks for that drawing.
    if (IsAppWindow(event.window) && tb::GetWRefCon(event.window)) tb::InvalWindowContent(event.window);
}

void HandleActivate(const tb::EventRecord& event) {
    // One event kind serves both directions: activeFlag set means the window became active, clear
    // means it stopped being so.
    if (IsAppWindow(event.window)) DoActivateWindow(event.window, (event.modifiers & tb::activeFlag) != 0);
}

void HandleOSEvent(const tb::EventRecord& event) {
    // The kind of an osEvt is in the top byte of its message; kinds other than suspend and resume
    // are dropped.
    if (((event.message >> 24) & 0xFF) != tb::suspendResumeMessage) return;
    const bool resume = (event.message & tb::resumeFlag) != 0;
    RIEndEditBox(true, false);
    gInBackground = !resume;
    gJustBecameActive = resume;
    // On suspend the globals stay as they were, so the window that was in front is the one
    // deactivated below.
    if (resume) RefreshFront();
    ReloadLabelTemplateMenu();
    if (theFrontWindow && winInfo && winInfo->windowType != getInfoType && winInfo->windowType != labelEditorType &&
        winInfo->windowType != labelPreviewType)
        DoActivateWindow(theFrontWindow, !gInBackground);
}

// ---------------------------------------------------------------------------
// The application's handlers and idle timer

// Both volume events let automatic and batch scanning look at what is
// mounted now; they may come inside the scanner's own event check.
static tb::OSStatus VolumeChangedHandler(tb::EventHandlerCallRef, tb::EventRef, void*) {
    // The window in front as the main loop last saw it: a batch command's own
    // waiting window never counts.
    tb::FSRefreshVolumes();
    RefreshVolumeStack(CatalogRecord(winInfo), theFrontWindow);
    return tb::noErr;
}

// A menu of the bar is about to open: its items follow the front window now,
// as they do before a command key is matched.
static tb::OSStatus MenuOpeningHandler(tb::EventHandlerCallRef, tb::EventRef, void*) {
    MAdjustMenus();
    return tb::noErr;
}

static void DragActionIdleTimer(tb::EventLoopTimerRef, void*) {
    // An error is only printed and the timer keeps running, so one failed action does not stop
    // later ones.
    const tb::OSErr err = DAHandlePendingDragAction();
    if (err != tb::noErr) std::printf("DAHandlePendingDragAction error = %ld\n", long(err));
}

void TAddEventHandlersForApplication() {
    static bool sInstalled = false;
    // Without this guard a second call would install the handlers again, and each mount would be
    // handled twice.
    if (sInstalled) return;
    sInstalled = true;
    const tb::EventTypeSpec mounted{tb::kEventClassVolume, tb::kEventVolumeMounted};
    const tb::EventTypeSpec unmounted{tb::kEventClassVolume, tb::kEventVolumeUnmounted};
    tb::InstallEventHandler(tb::GetApplicationEventTarget(), VolumeChangedHandler, 1, &mounted, nullptr, nullptr);
    tb::InstallEventHandler(tb::GetApplicationEventTarget(), VolumeChangedHandler, 1, &unmounted, nullptr, nullptr);
    // Started after both volume handlers are in place, so that a disk mounted right away is not
    // missed.
    tb::StartVolumeMonitor();
    const tb::EventTypeSpec menuOpening{tb::kEventClassMenu, tb::kEventMenuOpening};
    tb::InstallEventHandler(tb::GetApplicationEventTarget(), MenuOpeningHandler, 1, &menuOpening, nullptr, nullptr);
    // Fires after one second without user activity and then every second while the pause lasts, so
    // pending drag actions do not run while the user is busy.
    tb::InstallEventLoopIdleTimer(tb::GetMainEventLoop(), 1.0, 1.0, DragActionIdleTimer, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Apple events

tb::OSErr AERequiredCheck(const tb::AppleEvent* event) {
    // Asks for a required parameter that has not been read yet. Finding none is the good case;
    // finding one means the sender wants something the handler did not understand, so the event is
    // refused. Handlers must read their parameters first, as HandleODOC does with AECountItems, or
    // the document list itself would count as missed.
    const tb::OSErr err = tb::AEGetMissedKeywordAttribute(event);
    if (err == tb::errAEDescNotFound) return tb::noErr;
    if (err == tb::noErr) return tb::errAEEventNotHandled;
    return err;
}

bool OpenNewUntitledWindow() {
    if (!DoNewCatalogWindow()) return false;
    // The record is taken from winInfo, so DoNewCatalogWindow must have left winInfo pointing at
    // the new window.
    CatalogWindowInfo* record = CatalogRecord(winInfo);
    SetupHeaderPtrs(record);
    tb::ShowWindow(record->window);
    tb::DrawControls(record->window);
    AddWindowToMenu(record->window);
    CMarkWindowContentAsDirty(record);
    CDrawWindow(record->window);
    return true;
}

tb::OSErr HandleOAPP(const tb::AppleEvent* event, tb::AppleEvent*, intptr_t) {
    if (tb::OSErr err = AERequiredCheck(event)) return err;
    if (gQuitEvent) return tb::noErr;
    // The untitled window is made only when the last files are not wanted or OpenLastFiles returns
    // false. Error 100 means that no window could be made.
    if (openLastUsedFiles && OpenLastFiles()) return tb::noErr;
    return OpenNewUntitledWindow() ? tb::OSErr(tb::noErr) : tb::OSErr(100);
}

tb::OSErr HandleRAPP(const tb::AppleEvent* event, tb::AppleEvent*, intptr_t) {
    if (tb::OSErr err = AERequiredCheck(event)) return err;
    if (gQuitEvent || winInfo) return tb::noErr;
    return OpenNewUntitledWindow() ? tb::OSErr(tb::noErr) : tb::OSErr(100);
}

// The mounted volume whose root folder `ref` is.
static bool IsVolumeRoot(const tb::FSRef& ref, tb::FSVolumeRefNum& volume) {
    tb::FSVolumeInfo info;
    // Volumes are numbered from 1 until the call fails. Each step writes volume, so after a false
    // result it holds a leftover and must not be used.
    for (int n = 1; tb::FSGetVolumeInfoByIndex(n, volume, info) == tb::noErr; ++n)
        if (tb::FSCompareFSRefs(info.root, ref)) return true;
    return false;
}

// Another program's request to scan a disk: the scan writes an identification
// file onto the disk, so the user says yes first.
static bool UserAgreesToScan(tb::FSVolumeRefNum volume) {
    tb::FSVolumeInfo info;
    if (tb::FSGetVolumeInfo(volume, info) != tb::noErr) return false;
    tb::Str255 name;
    tb::UTF8ToPStr(info.name, name, sizeof name);
    // Starts as the cancel item, so an alert that sets nothing counts as a refusal.
    int16_t item = 2;
    DStandardAlert(kAlertCaution, 101, name, nullptr, nullptr, nullptr, kAlertDefault1Cancel2, &item);
    return item == 1;
}


// The catalog window now in front that shows this document, if any.
static WindowRef WindowOfDocument(const tb::FSRef& ref) {
    // Follows the window list and returns the first match, which need not be the front window.
    // Windows that are not catalogs are stepped over through their general record; a window with
    // neither record ends the walk.
    for (WindowRef w = gFirstWindow; w;) {
        CatalogWindowInfo* c = CatalogRecordOf(w);
        if (c && c->documentRef.IsValid() && tb::FSCompareFSRefs(c->documentRef, ref)) return w;
        WindowInfoHeader* r = GetWindowRecord(w);
        w = c ? c->nextWindow : r ? r->nextWindow : nullptr;
    }
    return nullptr;
}

tb::OSErr HandleODOC(const tb::AppleEvent* event, tb::AppleEvent*, intptr_t) {
    long count = 0;
    if (tb::OSErr err = tb::AECountItems(event, &count)) return err;
    if (tb::OSErr err = AERequiredCheck(event)) return err;
    if (gQuitEvent) return tb::noErr;
    if (CatalogRecordOf(tb::FrontWindow()) && UIsTopWindowEmpty()) CloseAnyWindow(tb::FrontWindow());
    const bool readOnly = (gPrefFlags & kPrefOpenReadOnly) != 0;
    // Documents are opened in this round and disks scanned in the next, so that a disk goes into a
    // catalog that is already open. Given one catalog file and one disk, this round opens the file
    // and skips the disk, and the second does the reverse.
    for (long i = 1; i <= count; ++i) {
        tb::FSRef ref;
        if (tb::OSErr err = tb::AEGetNthDocument(event, i, ref)) return err;
        tb::FSVolumeRefNum volume = 0;
        if (!IsVolumeRoot(ref, volume)) OpenFileRef(ref, gShowWindowInFront, readOnly);
    }
    // A request with disks alone, or one whose files left no catalog in front, gets an untitled
    // catalog to work in.
    if (!CatalogRecord(winInfo)) {
        if (!OpenNewUntitledWindow()) return 100;
    }
    for (long i = 1; i <= count; ++i) {
        tb::FSRef ref;
        if (tb::OSErr err = tb::AEGetNthDocument(event, i, ref)) return err;
        tb::FSVolumeRefNum volume = 0;
        if (!IsVolumeRoot(ref, volume) || !UserAgreesToScan(volume)) continue;
        // Read afresh for each disk, since the alert or the previous scan may have changed the
        // front window.
        CatalogWindowInfo* record = CatalogRecord(winInfo);
        if (!record) break;
        ClearUndoStack();
        const tb::OSErr err = ScanDrive(record, theFrontWindow, volume, true, false);
        // Comes before the error check so that the progress window also goes away after a failed
        // scan. Such an error ends the request, and the remaining disks are not scanned.
        CloseScanProgressWindow();
        if (err != tb::noErr) return err;
        record->rebuildPane1 = record->rebuildPane2 = record->recountSelection = 1;
        CMarkWindowContentAsDirty(record);
        CDrawWindow(theFrontWindow);
    }
    return tb::noErr;
}

tb::OSErr HandlePDOC(const tb::AppleEvent* event, tb::AppleEvent*, intptr_t) {
    long count = 0;
    if (tb::OSErr err = tb::AECountItems(event, &count)) return err;
    if (tb::OSErr err = AERequiredCheck(event)) return err;
    for (long i = 1; i <= count; ++i) {
        tb::FSRef ref;
        if (tb::OSErr err = tb::AEGetNthDocument(event, i, ref)) return err;
        // A window the user had open stays open after printing.
        const bool wasOpen = WindowOfDocument(ref) != nullptr;
        OpenFileRef(ref, gShowWindowInFront, true);
        WindowRef window = WindowOfDocument(ref);
        // If the document did not open, or is not in front, it is not printed and the next one
        // follows.
        if (!window || window != theFrontWindow) continue;
        DoPrint(GetWindowRecord(window), window);
        if (!wasOpen) CloseAnyWindow(window);
    }
    return tb::noErr;
}

tb::OSErr HandleQUIT(const tb::AppleEvent* event, tb::AppleEvent*, intptr_t) {
    if (tb::OSErr err = AERequiredCheck(event)) return err;
    gQuitEvent = true;
    return tb::noErr;
}

void InstallAEHandlers() {
    // The final false puts each handler in the application's own table instead of the system-wide
    // one.
    tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEOpenDocuments, HandleODOC, 0, false);
    tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEQuitApplication, HandleQUIT, 0, false);
    tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEPrintDocuments, HandlePDOC, 0, false);
    tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEOpenApplication, HandleOAPP, 0, false);
    tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEReopenApplication, HandleRAPP, 0, false);
}
