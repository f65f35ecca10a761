// Catalog window records (a new catalog's record with its defaults and
// tagged blocks, its column index, its release), the window list, catalog
// windows, closing and quitting.
#include "Sources/Windows/windows.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "Sources/DragAndDrop/dragCatalog.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Printing.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/DragAndDrop/dragActions.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/selection.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

// Builds the reverse index from a column kind to its slot: if slot 2 holds kind 5, entry 5 becomes
// 2. Kinds without a column in use stay -1, and if two slots share a kind the later one wins. It
// must run again whenever the columns change, or lookups by kind go to the wrong slot.
void SetupHeaderPtrs(CatalogWindowInfo* record) {
    for (int k = 0; k < kColumnCount; ++k) record->columnSlotOfKind[k] = -1;
    for (int s = 0; s < kColumnCount; ++s) {
        const ColumnHeader& c = record->columns[s];
        if (c.inUse && c.kind >= 0 && c.kind < kColumnCount) record->columnSlotOfKind[c.kind] = int16_t(s);
    }
}

static int16_t RandomCatalogIDValue() {
    // Seeded once per run and then kept. The remainder lies between 0 and 32766, so it fits a
    // signed 16-bit value and is never negative.
    static std::mt19937 sGenerator{std::random_device{}()};
    return int16_t(sGenerator() % 32767);
}

static void SetUpStoredPart(CatalogWindowInfo* r, const tb::Rect& windowBounds) {
    r->signature1 = kCatSignature1;
    r->signature2 = kCatSignature2;
    r->signature3 = kCatSignature3;
    r->signature4 = kCatSignature4;
    r->windowType = catalogType;
    for (int16_t& id : r->catalogID) id = RandomCatalogIDValue();
    r->notUsed30 = 0xFFFFFFFF;
    r->windowBounds = windowBounds;
    r->windowValueA = 46;
    r->windowValueB = 10;
    r->fileFormat = kCurrentFileFormat;
    r->headerTop = gRulerHeight;
    r->listTop = gStatusHeight;
    r->showStatusBar = gShowRuler;
    r->fileSortDescending = gFSortDescending;
    r->volumeSortDescending = gVSortDescending;
    r->fileSortMethod = gFileSortNum;
    r->volumeSortMethod = gVolumeSortNum;
    // The sizes are those of the record's arrays, so the default tables must be at least as large.
    // SetupHeaderPtrs reads the columns and therefore has to come after this copy.
    std::memcpy(r->columns, gDefaultCHeaders, sizeof r->columns);
    std::memcpy(r->columnWidths, defaultHeaderWidth, sizeof r->columnWidths);
    r->viewFlags = 0;
    r->startingSerial = 1;
    SetupHeaderPtrs(r);
}

// A failure here is not reported: a print object that is still null is created later by
// ReadyPrintObjects, when the user prints or opens the page setup.
static void SetUpPrintObjects(CatalogWindowInfo* r) {
    tb::PMBegin();
    if (tb::PMNewPageFormat(r->pageFormat) == tb::kPMNoError) tb::PMDefaultPageFormat(r->pageFormat);
    if (tb::PMNewPrintSettings(r->printSettings) == tb::kPMNoError) {
        tb::PMDefaultPrintSettings(r->printSettings);
        std::memset(r->legacyPrintRecord, 0, sizeof r->legacyPrintRecord);
    }
    tb::PMEnd();
}

// Takes over `data` in every case: the new block owns it on success, and it is disposed of here
// when no block can be made. Callers must not free it afterwards.
static bool PushTaggedBlock(CatalogWindowInfo* r, OSType tag, tb::Handle data) {
    TaggedBlock* block = new (std::nothrow) TaggedBlock;
    if (!block) {
        tb::DisposeHandle(data);
        return false;
    }
    block->tag = tag;
    block->data = data;
    // Blocks go on the front, so the list reads in the reverse of the order they were pushed.
    block->next = r->taggedBlocks;
    r->taggedBlocks = block;
    return true;
}

// Pushed in this order, the list reads 'ptst', 'pgft', 'extd', 'cver'.
static void SetUpTaggedBlocks(CatalogWindowInfo* r) {
    tb::Handle version = tb::NewHandleClear(8);
    if (!version) return;
    // Both numbers are written big-endian whatever the processor: bytes 0 to 3 hold the version,
    // bytes 4 to 7 the date and time.
    tb::PutBE32(version->bytes, kCatalogCreatorVersion);
    tb::PutBE32(version->bytes + 4, UGetDateTime());
    if (!PushTaggedBlock(r, kTagCreatorVersion, version)) return;
    tb::Handle table = NewExtDataIDTable();
    if (!table || !PushTaggedBlock(r, kTagExtDataIDs, table)) return;
    tb::Handle flat = nullptr;
    tb::PMFlattenPageFormat(r->pageFormat, flat);
    if (!PushTaggedBlock(r, kTagPageFormat, flat)) return;
    flat = nullptr;
    tb::PMFlattenPrintSettings(r->printSettings, flat);
    PushTaggedBlock(r, kTagPrintSettings, flat);
}

// Returns null only when the record itself cannot be allocated; a print object or tagged block
// that fails leaves a usable record. The tagged blocks hold flattened copies of the print objects,
// so those must be set up first.
CatalogWindowInfo* NewCatalogWindowRecord(WindowRef window, const tb::Rect& windowBounds) {
    CatalogWindowInfo* r = new (std::nothrow) CatalogWindowInfo;
    if (!r) return nullptr;
    SetUpStoredPart(r, windowBounds);
    // The run-time part starts from the record's own defaults: saved, no
    // volumes, one pane, the default extension ids, a 192-pixel placard.
    r->window = window;
    r->savedState = 1;
    SetUpPrintObjects(r);
    SetUpTaggedBlocks(r);
    AddCatalogToMemoryManager(r);
    return r;
}

void DisposeCatalogWindowRecord(CatalogWindowInfo* record) {
    if (!record) return;
    // The two memory calls still need the record, so they come before anything in it is torn down.
    ForgetCatalogMemory(record);
    DeallocateMem(record);
    for (TaggedBlock* b = record->taggedBlocks; b;) {
        // The link is read before the block that holds it is deleted.
        TaggedBlock* next = b->next;
        tb::DisposeHandle(b->data);
        delete b;
        b = next;
    }
    record->taggedBlocks = nullptr;
    tb::DisposeHandle(record->labelList);
    record->labelList = nullptr;
    tb::PMRelease(record->pageFormat);
    tb::PMRelease(record->printSettings);
    // Row caches, the selection and the hierarchy levels are released by
    // their own code before the record goes.
    delete record;
}

// ===========================================================================
// The window list, catalog windows, closing and quitting.


WindowRef gFirstWindow = nullptr;
uint16_t gNumberOfWindows = 0;
// The running number of the window being visited, valid inside a ForEachWindowDo callback.
// gNumberOfWindows holds the total counted beforehand.
uint16_t gWindowNumber = 0;
uint16_t gMenuItem = 0;
WindowRef gTargetWindow = nullptr;
WindowRef gFoundWindow = nullptr;
bool gDoneCounting = false;
// Grows with each new catalog window and does not go down when one closes, so an untitled number
// is not handed out twice in a run. gWindowPos does go down again, so places on the screen are
// reused.
uint16_t gUntitledWindowNumber = 0;
uint16_t gWindowPos = 0;
bool g_wDrawEventDisabled = false;
WindowRef gSearchResultWindow = nullptr;

static const unsigned char kNoText[1] = {0};

// ---- Records ----

WindowInfoHeader* GetWindowRecord(WindowRef window) {
    // Null until SetWRefCon has stored the record, and null again while DoCloseWindow disposes of
    // the window. Records of different kinds come back under the same pointer type, so windowType
    // has to be checked before any field of one kind is used.
    return static_cast<WindowInfoHeader*>(tb::GetWRefCon(window));
}

CatalogWindowInfo* CatalogRecord(WindowInfoHeader* record) {
    return record && record->windowType == catalogType ? reinterpret_cast<CatalogWindowInfo*>(record) : nullptr;
}

// The record belongs to the window from here on; DoCloseWindow deletes it when it is neither a
// catalog's nor a report's.
WindowInfoHeader* NewWindowInfoHeader(uint16_t windowType, WindowRef window) {
    auto* h = new (std::nothrow) WindowInfoHeader{};
    if (!h) return nullptr;
    h->windowType = windowType;
    h->window = window;
    return h;
}

// The run-time links live in different places for catalog records and the rest.
static WindowRef& NextWindowOf(WindowInfoHeader* record) {
    // Returns a reference so that callers can both read and set the link. The record must not be
    // null: CatalogRecord accepts null, but the fallback line reads through it.
    if (CatalogWindowInfo* c = CatalogRecord(record)) return c->nextWindow;
    return record->nextWindow;
}

static WindowRef NextInList(WindowRef window) {
    WindowInfoHeader* r = GetWindowRecord(window);
    return r ? NextWindowOf(r) : nullptr;
}

// ---- Window helpers ----

bool IsAppWindow(WindowRef window) {
    // The order of the tests matters: the window kind is only asked for once the pointer is known
    // to be a valid window.
    return window && tb::IsValidWindowPtr(window) && tb::GetWindowKind(window) == tb::kApplicationWindowKind;
}

// Sets the record's flag and the window's modified mark together; changing savedState alone would
// let the two disagree.
void USetFileSavedState(CatalogWindowInfo* record, WindowRef window, bool saved) {
    record->savedState = saved ? 1 : 0;
    tb::SetWindowModified(window, !saved);
}

bool UIsTopWindowEmpty() {
    CatalogWindowInfo* c = CatalogRecordOf(tb::FrontWindow());
    // True only for a front catalog window with no document open, no unsaved changes and no lines
    // in its first pane.
    return c && c->documentRefNum == 0 && c->savedState && c->pane1PageLines == 0;
}

void USelectWindow(WindowRef window) {
    if (tb::IsWindowCollapsed(window)) tb::CollapseWindow(window, false);
    tb::SelectWindow(window);
}

tb::Rect GetWindowStructureRect(WindowRef window) {
    tb::Rect r;
    tb::GetWindowBounds(window, tb::kWindowStructureRgn, r);
    return r;
}

// ---- Creating a catalog window ----

static tb::Rect NewCatalogWindowBounds() {
    tb::Rect b;
    tb::GetAvailableWindowPositioningBounds(b);
    // DoNewCatalogWindow raises gWindowPos before this is called, so the first window gets step 0.
    // Each step moves 20 down and 2 right, and the sixth window starts again at the first place.
    const int k = (gWindowPos - 1) % 5;
    tb::Rect r;
    r.top = int16_t(b.top + 20 * k + 23);
    r.left = int16_t(b.left + 2 * k);
    // The size starts from 200 by 325 and adds half of the spare room times the preference. With a
    // top of 43, a screen bottom of 1000 and a preference of 1, half of 757 is 378, so the bottom
    // is 621.
    r.bottom = int16_t(r.top + 200 + int16_t((b.bottom - r.top - 200) / 2 * defaultWindowSize[0]));
    r.right = int16_t(r.left + 325 + int16_t((b.right - r.left - 325) / 2 * defaultWindowSize[1]));
    // No wider than the default columns need.
    int last = 0;
    while (last + 1 < kColumnCount && gDefaultCHeaders[last + 1].inUse) ++last;
    const int columnsRight = gDefaultCHeaders[last].frame.right;
    // 16 is taken off for the scroll bar and 6 is left as a margin. With columns ending at 500, a
    // wider window is cut to 522, which leaves 506 for the list.
    if (r.right - r.left - 16 > columnsRight + 6) r.right = int16_t(r.left + columnsRight + 22);
    return r;
}

static void NewScrollBar(WindowRef window, LongScrollBar& bar, const tb::Rect& rect, tb::ControlActionProcPtr action) {
    bar = LongScrollBar{};
    UNewLongScrollBar(&bar, window, &rect, 1, 1, 1, action);
}

// Creates the controls at rough places; ResetScrollbars then moves them to their final ones.
// placardWidth must be set before this, because the horizontal bar starts to the right of the
// placard.
static void MakeScrollBars(CatalogWindowInfo* record, WindowRef window) {
    tb::Rect r;
    tb::GetWindowPortBounds(window, r);
    NewScrollBar(window, record->pane1ScrollBar,
                 tb::Rect{r.top, int16_t(r.right - 15), int16_t(r.bottom - 14), int16_t(r.right + 1)},
                 ScrollProc1);
    // Top and bottom are equal, so the second pane's bar has no height until the window is split.
    NewScrollBar(window, record->pane2ScrollBar, tb::Rect{r.top, int16_t(r.right - 15), r.top, int16_t(r.right + 1)},
                 ScrollProc2);
    NewScrollBar(window, record->hScrollBar,
                 tb::Rect{int16_t(r.bottom - 15), int16_t(r.left + record->placardWidth), int16_t(r.bottom + 1),
                          int16_t(r.right - 14)},
                 HScrollProc);
}

// Creates the window, then its record, and only then ties them together. Until SetWRefCon runs,
// GetWindowRecord cannot find the record, so the setup steps are handed it directly.
bool DoNewCatalogWindow() {
    ReallocateBuffer();
    gUntitledWindowNumber += 1;
    gWindowPos += 1;
    const tb::Rect bounds = NewCatalogWindowBounds();
    WindowRef window = nullptr;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, kDocumentWindowAttributes, bounds, &window) != tb::noErr)
        return false;
    CWEAddEventHandlersForCatalogWindow(window);
    ReallocateBuffer();
    CatalogWindowInfo* record = NewCatalogWindowRecord(window, bounds);
    if (record) DDCInstallHandlers(window);
    if (!record) {
        // No window goes on without its record.
        tb::DisposeWindow(window);
        // Gives the screen place back, so the next window does not skip a step.
        gWindowPos -= 1;
        return false;
    }
    ReallocateBuffer();
    // The former record is kept before winInfo changes, because ResetTheMenus compares the old
    // window with the new one.
    WindowInfoHeader* previous = winInfo;
    winInfo = HeaderOf(record);
    USetFileSavedState(record, window, true);
    record->untitledNumber = gUntitledWindowNumber;
    SetUpControlPanelDimensions(record, window);
    MakeScrollBars(record, window);
    ResetScrollbars(record, window);
    ResetHorizontalScroll(record, window);
    tb::SetWRefCon(window, record);
    // Drop handlers for the window are installed by drag and drop once it exists.
    if (tb::FrontWindow() && previous) ResetTheMenus(previous, winInfo);
    SetSortingMethod(record, int16_t(record->fileSortMethod), int16_t(record->volumeSortMethod), true);
    SetSortingMethod(record, int16_t(15 + record->fileSortDescending), int16_t(16 + record->volumeSortDescending),
                     true);
    // The title is built from untitledNumber and the read-only flag, so it comes after the record
    // is filled in.
    SetUpWindowTitle(record, window);
    theFrontWindow = window;
    return true;
}

// ---- Titles ----

// Cuts a name longer than 32 characters to 31 and the ellipsis.
static void AppendKey(tb::Str255 s, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    CatenatePStrings(s, text);
}

tb::OSErr GetWindowFileName(WindowInfoHeader* record, tb::Str255 name) {
    // Emptied first, so that a caller who ignores an error finds an empty name and not old bytes.
    name[0] = 0;
    CatalogWindowInfo* c = CatalogRecord(record);
    if (!c) {
        // A report is named by its catalog; other windows by their title.
        if (ReportWindowInfo* r = ReportRecord(record)) return GetWindowFileName(HeaderOf(r->sourceInfo), name);
        if (record) tb::GetWTitle(record->window, name);
        return tb::noErr;
    }
    if (c->documentRefNum != 0 || (c->readOnly && !c->importedOldFormat)) {
        tb::FSCatalogInfo info;
        tb::OSErr err = tb::FSGetCatalogInfo(c->documentRef, info);
        if (err != tb::noErr) return err;
        const std::string fileName = tb::FSRefName(c->documentRef);
        tb::FileNameToPStr(fileName.data(), fileName.size(), name);
        return tb::noErr;
    }
    UGetLocalizedPString("misc string untitled title", name);
    // The first untitled catalog carries no number. The third gets the untitled text, a space, "3"
    // and then the extension.
    if (c->untitledNumber != 1) {
        tb::Str255 number;
        UNumToString(c->untitledNumber, number);
        // A Pascal string: the length byte 1, then the space.
        const unsigned char space[2] = {1, ' '};
        CatenatePStrings(name, space);
        CatenatePStrings(name, number);
    }
    AppendKey(name, "misc string untitled extension");
    return tb::noErr;
}

// A localized text as UTF-8.
static std::string KeyText(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return tb::PStrToUTF8(text);
}

// A name of more than 32 characters keeps 31 and an ellipsis.
static std::string CutForTitleUTF8(std::string name) {
    if (tb::UTF8CharCount(name) <= 32) return name;
    // The cut is made at the byte where the 31st character ends, so a character of several bytes
    // is not split.
    name.resize(tb::UTF8PrefixBytes(name, 31));
    return name + KeyText("character string ellipsis");
}

// The UTF-8 counterpart of GetWindowFileName. A file's name is returned as it is, without the
// 255-byte limit of a Pascal string; only untitled names go through one. If the file cannot be
// read, the result is empty.
std::string GetWindowFileNameUTF8(WindowInfoHeader* record) {
    CatalogWindowInfo* c = CatalogRecord(record);
    if (!c) {
        if (ReportWindowInfo* r = ReportRecord(record)) return GetWindowFileNameUTF8(HeaderOf(r->sourceInfo));
        return record ? tb::GetWTitleUTF8(record->window) : std::string();
    }
    // A document's name is its file's, as the file manager shows it.
    if (c->documentRefNum != 0 || (c->readOnly && !c->importedOldFormat)) {
        tb::FSCatalogInfo info;
        if (tb::FSGetCatalogInfo(c->documentRef, info) != tb::noErr) return std::string();
        return tb::FSRefName(c->documentRef);
    }
    tb::Str255 name;
    GetWindowFileName(record, name);
    return tb::PStrToUTF8(name);
}

// Joins the shortened document name, then either the opened level's item in quotes or the text for
// all disks, then the read-only suffix. Name and item are cut separately, so a long one does not
// push out the other.
void SetUpWindowTitle(CatalogWindowInfo* record, WindowRef window) {
    std::string title = CutForTitleUTF8(GetWindowFileNameUTF8(HeaderOf(record)));
    if (record->levelStack) {
        FileDirInfo item;
        GetFileData(record->levelStack->spec, item, record->scratchRefNum);
        title += KeyText("misc string window title separator") + KeyText("character string left double quote") +
                 CutForTitleUTF8(GetItemNameUTF8(record, record->levelStack->spec, item)) +
                 KeyText("character string right double quote");
    } else {
        title += KeyText("misc string all disks window title suffix");
    }
    if (record->readOnly) title += KeyText("misc string read only window title suffix");
    // An unchanged title is not set again, so this can be called freely after any change that
    // might affect it.
    if (tb::GetWTitleUTF8(window) != title) tb::SetWTitleUTF8(window, title);
}

// ---- Drawing requests and the window's furniture ----

void CMarkWindowContentAsDirty(CatalogWindowInfo* record) { record->needsSetUpList = 1; }
void CMarkWindowAsNeedingReorderSelections(CatalogWindowInfo* record) { record->needsSelectionReorder = 1; }

void CDrawWindow(WindowRef window) {
    // Only a catalog record may be read as one: the records of other kinds are shorter.
    CatalogWindowInfo* c = CatalogRecordOf(window);
    // The caches are rebuilt here only while draw events are disabled; otherwise this function
    // just invalidates the content.
    if (g_wDrawEventDisabled && c) {
        if (c->needsSetUpList) {
            SetUpList(c, window, true, true);
            // A reorder mark is looked at only together with a pending rebuild, and after it, so
            // the selection is put in the order of the new list. Set alone, the mark waits for the
            // next rebuild.
            if (c->needsSelectionReorder) {
                ReorderSelectionList(c);
                c->needsSelectionReorder = 0;
            }
            c->needsSetUpList = 0;
        }
        ResetScrollbars(c, window);
        tb::DrawControls(window);
    }
    // The window's draw handler paints the list from its caches.
    tb::InvalWindowContent(window);
}

static void PlaceScrollBar(LongScrollBar& bar, int left, int top, int width, int height) {
    auto* control = static_cast<tb::ControlRef>(bar.control);
    // A bar whose control was not created is passed over, so callers need not check. Sizes below 0
    // become 0, which keeps the rectangle valid in a very small window.
    if (!control) return;
    tb::SetControlBounds(control, tb::Rect{int16_t(top), int16_t(left), int16_t(top + std::max(0, height)),
                                           int16_t(left + std::max(0, width))});
    UUpdateLongScrollBar(&bar);
}

// In a window 400 high with a headerTop of 40 and no split, the bar runs from 48 to 387. Split at
// 200, the first runs from 39 to 197 and the second from 206 to 387. The gap from 197 to 206 is
// the split box of WCalcSplitBoxRect, so the offsets in both functions must change together.
void ResetScrollbars(CatalogWindowInfo* record, WindowRef window) {
    tb::Rect r;
    tb::GetWindowPortBounds(window, r);
    const int headerTop = record->headerTop;
    if (record->splitY == 0) {
        PlaceScrollBar(record->pane1ScrollBar, r.right - 15, headerTop + 8, 16, r.bottom - r.top - headerTop - 21);
        PlaceScrollBar(record->pane2ScrollBar, r.right - 15, r.top, 16, 0);  // hidden with one pane
    } else {
        PlaceScrollBar(record->pane1ScrollBar, r.right - 15, headerTop - 1, 16,
                       record->splitY - r.top - headerTop - 2);
        PlaceScrollBar(record->pane2ScrollBar, r.right - 15, record->splitY + 6, 16, r.bottom - record->splitY - 19);
    }
    // Has to come before the horizontal bar is placed, because that bar's left edge and width both
    // depend on placardWidth.
    SetUpControlPanelDimensions(record, window);
    PlaceScrollBar(record->hScrollBar, r.left + record->placardWidth - 1, r.bottom - 15,
                   r.right - r.left - record->placardWidth - 13, 16);
}

void SetUpControlPanelDimensions(CatalogWindowInfo* record, WindowRef) { record->placardWidth = 192; }

tb::Rect WCalcSplitBoxRect(CatalogWindowInfo* record, WindowRef window) {
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // With a split at 200 the box spans 197 to 206, between the two bars. Without one it sits at
    // the header: for a headerTop of 40 it spans 39 to 48, just above the single bar.
    const int y0 = record->splitY != 0 ? record->splitY - 2 : 0;
    tb::Rect box{int16_t(y0 - 1), int16_t(content.right - 15), int16_t(y0 + 8), content.right};
    if (record->splitY == 0) {
        box.top = int16_t(box.top + record->headerTop);
        box.bottom = int16_t(box.bottom + record->headerTop);
    }
    return box;
}

// ---- The window list ----

static void CountWindow(WindowRef) { ++gNumberOfWindows; }

// Calls itself once with CountWindow, so the total is known before `start` runs; the test on
// `each` keeps that inner pass from recursing again. With no windows at all, neither `start` nor
// `end` is called.
void ForEachWindowDo(WindowListProc start, WindowEachProc each, WindowListProc end) {
    if (each != CountWindow) {
        gNumberOfWindows = 0;
        ForEachWindowDo(nullptr, CountWindow, nullptr);
        if (gNumberOfWindows == 0) return;
    }
    // The counting pass has raised this number too, so it is reset before the real pass.
    gWindowNumber = 0;
    if (start) start();
    for (WindowRef w = gFirstWindow; w;) {
        // The link is read before the callback, so `each` may close the window it is given. It
        // must not close the one after it, which is visited next.
        WindowRef next = NextInList(w);
        if (IsAppWindow(w)) {
            ++gWindowNumber;
            each(w);
        }
        w = next;
    }
    if (end) end();
}

void AddWindowToMenu(WindowRef window) {
    WindowInfoHeader* record = GetWindowRecord(window);
    if (!record) return;
    // The link is cleared first, so the new window ends the list. Its record must already be
    // attached, otherwise the function returns without adding it.
    NextWindowOf(record) = nullptr;
    if (!gFirstWindow) {
        gFirstWindow = window;
    } else {
        WindowRef last = gFirstWindow;
        while (NextInList(last)) last = NextInList(last);
        // When the window is already the last one it is not linked to itself, which would make
        // every walk of the list endless.
        if (last != window) NextWindowOf(GetWindowRecord(last)) = window;
    }
    ResetViewMenu();
}

// Needs the record to be still attached to the window, because the links live in the records. A
// window that is not in the list changes nothing, though the menu is still rebuilt.
void RemoveWindowFromMenu(WindowRef window) {
    if (tb::GetWindowKind(window) != tb::kApplicationWindowKind) return;
    WindowInfoHeader* record = GetWindowRecord(window);
    if (!record) return;
    if (gFirstWindow == window) {
        gFirstWindow = NextWindowOf(record);
    } else {
        for (WindowRef w = gFirstWindow; w; w = NextInList(w)) {
            if (NextInList(w) != window) continue;
            NextWindowOf(GetWindowRecord(w)) = NextWindowOf(record);
            break;
        }
    }
    // Cleared only now, after its value has been handed to the list head or to the window before
    // it.
    NextWindowOf(record) = nullptr;
    ResetViewMenu();
}

static void AppendWindowItem(WindowRef window) {
    tb::MenuRef view = tb::GetMenuHandle(kViewMenuID);
    WindowInfoHeader* record = GetWindowRecord(window);
    std::string name = record ? GetWindowFileNameUTF8(record) : std::string();
    if (record && record->windowType == searchReportType) name += KeyText("menu item view menu search results");
    if (record && record->windowType == labelReportType) name += KeyText("menu item view menu disks to be labeled");
    // The text is set as it is: a name is never read as menu metacharacters.
    tb::AppendMenuItemText(view, kNoText);
    // The item was just appended at the end, so the number of items is also its position.
    const uint16_t item = tb::CountMenuItems(view);
    tb::SetMenuItemTextUTF8(view, item, name);
    // Only the first nine windows get a command key, since the key is a single digit: '0' + 3
    // gives '3'.
    if (gWindowNumber <= 9) tb::SetItemCmd(view, item, uint8_t('0' + gWindowNumber));
    if (window == theFrontWindow && tb::IsWindowActive(window)) tb::CheckMenuItem(view, item, true);
}

// Deletes every item from kFirstWindowItem on and appends the windows afresh; the + 1 makes the
// count include both ends. The fixed items above stay as they are.
void ResetViewMenu() {
    tb::MenuRef view = tb::GetMenuHandle(kViewMenuID);
    if (!view) return;
    const uint16_t count = tb::CountMenuItems(view);
    if (count >= kFirstWindowItem) tb::DeleteMenuItems(view, kFirstWindowItem, uint16_t(count - kFirstWindowItem + 1));
    ForEachWindowDo(nullptr, AppendWindowItem, nullptr);
}

// Counts only the windows that pass IsAppWindow, as ForEachWindowDo does when the menu is built;
// the two must skip the same windows or the positions shift. 0 means the window is not in the
// menu.
uint16_t GetMenuItemForWindow(WindowRef window) {
    uint16_t position = 0;
    for (WindowRef w = gFirstWindow; w; w = NextInList(w)) {
        if (!IsAppWindow(w)) continue;
        ++position;
        if (w == window) return uint16_t(kFirstWindowItem - 1 + position);
    }
    return 0;
}

void DoSelectFromWindowsMenu(uint16_t item) {
    uint16_t position = 0;
    for (WindowRef w = gFirstWindow; w; w = NextInList(w)) {
        if (!IsAppWindow(w)) continue;
        // The inverse of GetMenuItemForWindow: kFirstWindowItem stands for position 1. An item
        // beyond the last window selects nothing.
        if (++position == item - (kFirstWindowItem - 1)) {
            USelectWindow(w);
            return;
        }
    }
}

// ---- Activation ----

void DoActivateWindow(WindowRef window, bool activate) {
    WindowInfoHeader* record = GetWindowRecord(window);
    if (!IsAppWindow(window) || !record) return;
    const uint16_t item = GetMenuItemForWindow(window);
    if (item) tb::CheckMenuItem(tb::GetMenuHandle(kViewMenuID), item, activate);
    // Deactivating only removes the check mark. theFrontWindow and winInfo keep their values until
    // another window is activated or this one closes.
    if (!activate) return;
    theFrontWindow = window;
    winInfo = record;
    gJustBecameActive = false;
}

void WHandleActiviatedWindow(WindowRef window) { DoActivateWindow(window, true); }
void WHandleDeactivatedWindow(WindowRef window) { DoActivateWindow(window, false); }

// ---- Closing ----

// Asks about unsaved changes: 3 when the window may close (saved, Don't Save,
// or a save that worked), 2 when it stays (Cancel, or a failed save).
static int16_t AskAboutChanges(CatalogWindowInfo* record, WindowRef window, int16_t mode) {
    if (record->savedState) return 3;
    // Starts as Cancel, so the window stays open if the dialog leaves the answer untouched.
    int16_t answer = 2;
    QVNAskSaveChanges(GetWindowFileNameUTF8(HeaderOf(record)), mode, answer);  // 1 Save, 2 Cancel, 3 Don't Save
    if (answer == 1) answer = DoSave(record, window) ? 3 : 2;
    return answer == 3 ? 3 : 2;
}

static void ReportNumbered(int16_t alert, tb::OSErr err) {
    tb::Str255 number;
    UNumToString(err, number);
    DStandardAlert(kAlertStop, alert, number, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

// Closes the document's fork and deletes the scratch files; the window closes
// whatever the outcome.
static void ReleaseCatalogFiles(CatalogWindowInfo* record) {
    if (record->documentRefNum != 0) {
        tb::OSErr err = tb::FSCloseFork(record->documentRefNum);
        // Zeroed even when closing failed, so that the same number is not closed a second time.
        record->documentRefNum = 0;
        if (err != tb::noErr) ReportNumbered(13, err);
    }
    // The memory reserve's scratch files, when the catalog had to spill.
    struct Scratch {
        // References, not copies: setting refNum to 0 in the loop below has to reach the record
        // itself.
        tb::FSIORefNum& refNum;
        tb::FSRef& ref;
    };
    for (Scratch s : {Scratch{record->scratchRefNum, record->scratchFileRef},
                      Scratch{record->extScratchRefNum, record->extScratchFileRef}}) {
        if (s.refNum == 0) continue;
        tb::OSErr err = tb::FSCloseFork(s.refNum);
        s.refNum = 0;
        // The scratch file is deleted only after its fork closed without error; the first error of
        // the two steps is the one reported.
        if (err == tb::noErr) err = tb::FSDeleteObject(s.ref);
        if (err != tb::noErr) ReportNumbered(11, err);
    }
}

// Frees what hangs off the record before the record itself, which DisposeCatalogWindowRecord
// deletes last. The pointer must not be used after this returns.
static void DisposeCatalogWindowState(CatalogWindowInfo* record) {
    if (record == gUndoWinInfo) ClearUndoStack();  // the undo state never outlives its catalog
    DisposeList1(record);
    DisposeList2(record);
    DisposeSelectionList(record);
    for (HierarchyLevel* l = record->levelStack; l;) {
        HierarchyLevel* outer = l->outer;
        delete l;
        l = outer;
    }
    record->levelStack = nullptr;
    DisposeCatalogWindowRecord(record);
}

void DisposeLinkedSearchWindow(WindowRef catalogWindow) {
    ReportWindowInfo* report = gSearchResultWindow ? ReportRecordOf(gSearchResultWindow) : nullptr;
    // Its rows point into that catalog's volume records.
    if (report && report->sourceWindow == catalogWindow) HideSearchResultWindow();
}

// The common way out for windows of every kind. It asks nothing and does not close the document's
// files; CloseAnyWindow and DoQuit do both before they call it for a catalog.
void DoCloseWindow(WindowRef window) {
    if (!tb::IsValidWindowPtr(window)) return;
    // The Get Info window's globals go with it, whoever closes it.
    if (window == getInfoWindow) {
        GICloseWindow();
        return;
    }
    // So are the preview's, and its place is kept for the next one.
    if (window == previewWindow) {
        LPCloseWindow();
        return;
    }
    // Must come while the record is still attached, because the list link is stored in it.
    RemoveWindowFromMenu(window);
    if (window == leWindow) LEWindowClosing(window);
    DAForgetWindow(window);  // queued drops onto it or from it go with it
    // The preview and Get Info windows close along with the window they were opened for, while its
    // record still exists.
    if (lpParent && lpParent == window) LPCloseWindow();
    if (giParent && giParent == window) GICloseWindow();
    WindowInfoHeader* record = GetWindowRecord(window);
    CatalogWindowInfo* catalog = CatalogRecord(record);
    if (catalog) {
        DDCRemoveHandlers(window);
        gWindowPos = uint16_t(gWindowPos > 0 ? gWindowPos - 1 : 0);
        // Windows that depend on this catalog go first, through a nested call, while the catalog's
        // data is still there.
        if (catalog->labelListWindow) DoCloseWindow(catalog->labelListWindow);
        DisposeLinkedSearchWindow(window);
    }
    ReportWindowInfo* report = ReportRecord(record);
    if (report) RDisposeReportRecord(report);
    // Detached before the window is disposed of, so that code running during the disposal finds no
    // record. The catalog's record is freed only after the window is gone.
    tb::SetWRefCon(window, nullptr);
    tb::DisposeWindow(window);
    if (catalog) DisposeCatalogWindowState(catalog);
    else if (!report) delete record;
    if (winInfo == record) winInfo = nullptr;
    if (theFrontWindow == window) theFrontWindow = nullptr;
    // The window now in front takes over as the current one; without an application window in
    // front both globals become null, so neither points at what was just freed.
    WindowRef front = tb::FrontWindow();
    if (IsAppWindow(front)) {
        theFrontWindow = front;
        winInfo = GetWindowRecord(front);
    } else {
        theFrontWindow = nullptr;
        winInfo = nullptr;
    }
    if (front) CDrawWindow(front);
}

// The close command with its checks. Dialog windows are only hidden, so they can be shown again.
void CloseAnyWindow(WindowRef window) {
    if (!tb::IsValidWindowPtr(window)) return;
    if (tb::GetWindowKind(window) == tb::kDialogWindowKind) {
        tb::HideWindow(window);
        return;
    }
    if (!IsAppWindow(window)) return;
    WindowInfoHeader* record = GetWindowRecord(window);
    if (!record) return;
    switch (record->windowType) {
        case catalogType: {
            CatalogWindowInfo* c = CatalogRecord(record);
            if (AskAboutChanges(c, window, 1) != 3) return;
            // The files are released before DoCloseWindow, because that call deletes the record
            // holding their numbers.
            ClearUndoStack();
            ReleaseCatalogFiles(c);
            DoCloseWindow(window);
            break;
        }
        case searchReportType:
            // Cleared before closing, so that nothing that runs during the close takes the window
            // for an open result list.
            gSearchResultWindow = nullptr;
            DoCloseWindow(window);
            break;
        case getInfoType: GICloseWindow(); break;
        case labelEditorType: LECloseWindow(); break;
        case labelPreviewType: LPCloseWindow(); break;
        default: DoCloseWindow(window); break;
    }
}

// ---- Quitting ----

void DoQuit() {
    // The search results go first, since their rows point into a catalog that the loop below may
    // close.
    if (gSearchResultWindow) {
        DoCloseWindow(gSearchResultWindow);
        gSearchResultWindow = nullptr;
    }
    // Preferences are written before any question is asked, so they are saved even if the quit is
    // then cancelled.
    SavePreferencesFile();
    gQuit = true;
    // The front window is fetched anew on each round, as closing one brings up another. The loop
    // ends when no application window is in front or a cancel has cleared gQuit.
    for (WindowRef front = tb::FrontWindow(); gQuit && IsAppWindow(front); front = tb::FrontWindow()) {
        WindowInfoHeader* record = GetWindowRecord(front);
        CatalogWindowInfo* c = CatalogRecord(record);
        if (c) {
            if (AskAboutChanges(c, front, 2) != 3) {
                // Cancelling one catalog stops the whole quit; windows closed in earlier rounds
                // stay closed.
                gQuit = false;
                gQuitEvent = false;
                break;
            }
            ClearUndoStack();
            ReleaseCatalogFiles(c);
            // Comes before DoCloseWindow because it still needs the record and the window.
            RecordWindowFile(c, front);
            DoCloseWindow(front);
        } else if (record && record->windowType == getInfoType) {
            GICloseWindow();
        } else if (record && record->windowType == labelEditorType) {
            LECloseWindow();
        } else if (record && record->windowType == labelPreviewType) {
            LPCloseWindow();
        } else {
            DoCloseWindow(front);
        }
        // A window that did not go would hold the quit for ever.
        if (gQuit && tb::FrontWindow() == front) DoCloseWindow(front);
    }
}
