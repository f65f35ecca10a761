// The rename box, new folders and colour labels.
//
// The box is an edit field laid over the name cell of the one selected
// entry. Only Return and Enter apply what was typed; every other way out
// (Esc, Tab, a click elsewhere, a scroll, a menu command, the selection
// changing under it) leaves the name as it was.
#include "Sources/ItemManipulation/renameItems.h"

#include <cstdio>
#include <cstdlib>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/archiveItems.h"
#include "Sources/ItemManipulation/copyItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/ItemManipulation/itemAttributes.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

// Lets one catalog entry be renamed through a text control, and adds new folders and label colours
// to the catalog. A rename click arms an idle timer, whose firing opens the box through
// RIStartEditBox; RIEndEditBox then reads the text, checks it, has the item renamed and writes the
// catalog. The box's state lives in the globals below, and riEditBoxControl being null means that
// no box is open. Windows can close while a timer or an alert is waiting, so stored window
// pointers are checked against a serial before use. DoNewFolder ends by selecting the entry it
// made and opening the same box on it.
tb::ControlRef riEditBoxControl = nullptr;
CatalogWindowInfo* riParentInfo = nullptr;
WindowRef riParentWindow = nullptr;
DataPtr riEntrySpec;
FileDirInfo riEntry;
int16_t riItemNumber = 0;
uint8_t riSecondPane = 0;

namespace {

constexpr int16_t kAlertCannotRename = 24;
constexpr int16_t kAlertCannotMakeFolder = 43;
constexpr int16_t kAlertNameUsed = 56;
constexpr int16_t kAlertBadName = 91;
constexpr int kPendingSlop = 4;
constexpr tb::OSErr kUnimplementedErr = -4;  // pixels the pointer may move before the box opens

// True from arming until the timer routine runs or the open is cancelled. RIEditBoxPendingTimer
// returns at once when it is false, so a call after a cancel opens nothing.
bool riPending = false;
CatalogWindowInfo* riPendingCInfo = nullptr;
WindowRef riPendingCWindow = nullptr;
uint64_t riPendingSerial = 0;
tb::Point riPendingWhere{};
tb::EventLoopTimerRef sg_riEditBoxPendingTimer = nullptr;
uint64_t riParentSerial = 0;
double sPendingDelay = kRenameBoxDelaySeconds;  // the box's window, told apart from any later one at its address

// The window of the box or of a pending open, only while it is still open.
bool WindowStillOpen(WindowRef window, uint64_t serial) {
    // The serial has to lead back to the very same pointer, and the pointer itself is not read
    // here, so one left over from a closed window can be passed in. ForgetBox and the cancel
    // routine store 0, which fails the test without a lookup.
    return window && serial != 0 && tb::WindowFromSerial(serial) == window;
}

// Checks that the catalog record still belongs to the window, since callers hold the two as
// separate pointers. Either one being null answers false.
bool IsCatalogWindowOf(CatalogWindowInfo* info, WindowRef window) {
    return info && window && CatalogRecordOf(window) == info;
}

bool OneEntrySelected(const CatalogWindowInfo* info) {
    // The list has exactly one entry when its head is also its tail. With nothing selected the
    // head is null and the answer is false, so callers may use selectionHead once this is true.
    return info->selectionHead && info->selectionHead == info->selectionTail;
}

FileDirInfo Read(CatalogWindowInfo* info, const DataPtr& spec) {
    FileDirInfo record;
    GetFileData(spec, record, info->scratchRefNum);
    return record;
}

void PString(const std::string& utf8, tb::Str255 out) { tb::UTF8ToPStr(utf8, out, sizeof(tb::Str255)); }

void NumberAlert(int16_t type, int16_t number, tb::OSErr err) {
    tb::Str255 text;
    UNumToString(err, text);
    DStandardAlert(type, number, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

void NameUsedAlert(const std::string& name) {
    tb::Str255 text;
    PString(name, text);
    DStandardAlert(kAlertStop, kAlertNameUsed, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

// Folds both names completely before comparing them, so "Read Me" and "READ ME" are the same name.
// Lengths are not limited here: two long names that differ only near the end stay different.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    std::string fa, fb;
    tb::CaseFoldUTF8(a, fa);
    tb::CaseFoldUTF8(b, fb);
    return fa == fb;
}

// Whether a child of the container other than `except` has the name.
bool ChildNamed(CatalogWindowInfo* info, const DataPtr& container, const FileDirInfo& containerRecord,
                const std::string& utf8Name, const DataPtr* except) {
    tb::Str31 shortForm{};
    tb::Str255 exact;
    // The 31 characters a record keeps can only be compared with a name
    // Mac Roman holds whole; any other name would meet every '?' form.
    const bool macRoman = tb::UTF8ToMacRomanExact(utf8Name, exact, sizeof exact);
    if (macRoman) tb::PStrCopy(shortForm, exact, sizeof shortForm);
    uint32_t guard = 0;
    // Walks the sibling chain from the first child; offset 0 ends it. The guard stops a chain that
    // loops back on itself: with a childCount of 3 at most five records are read, and the search
    // then answers false.
    for (uint32_t at = containerRecord.firstChild; at != 0 && guard <= containerRecord.childCount + 1; ++guard) {
        const DataPtr child{container.volume, at};
        const FileDirInfo record = Read(info, child);
        // The next offset is taken before the tests below, because their `continue` would
        // otherwise read the same child again until the guard ran out.
        at = record.nextSibling;
        // Leaves out the entry being renamed, which would otherwise clash with its own present
        // name.
        if (except && DataEqual(child, *except)) continue;
        if (record.flags & kFDDeleted) continue;
        if (SameNameIgnoringCase(GetItemNameUTF8(info, child, record), utf8Name)) return true;
        if (macRoman) {
            tb::Str255 stored;
            GetItemShortName(info, child, record, stored);
            if (UCompareString(stored, exact) == 0) return true;
        }
    }
    return false;
}

void PendingTimerFired(tb::EventLoopTimerRef, void*) {
    // The timer fires once: a later idle spell must not open a box again.
    if (sg_riEditBoxPendingTimer) tb::RemoveEventLoopTimer(sg_riEditBoxPendingTimer);
    sg_riEditBoxPendingTimer = nullptr;
    RIEditBoxPendingTimer();
}

void ForgetBox() {
    riEditBoxControl = nullptr;
    riParentInfo = nullptr;
    riParentWindow = nullptr;
    riParentSerial = 0;
    riItemNumber = 0;
    riSecondPane = 0;
}

// Closes the box without applying anything and shows the name again.
void AbandonBox() {
    // Copied first, because ForgetBox clears the globals and the redraw still needs the record and
    // the window. The control is disposed of only while its window is open, since a closed window
    // has already released it.
    CatalogWindowInfo* info = riParentInfo;
    WindowRef window = riParentWindow;
    const bool open = WindowStillOpen(window, riParentSerial);
    if (open) tb::DisposeControl(riEditBoxControl);
    ForgetBox();
    if (open) {
        CMarkWindowAsNeedingReorderSelections(info);
        CMarkWindowContentAsDirty(info);
        CDrawWindow(window);
    }
}

// The row of the entry in a pane's row cache, from 1; 0 when not cached.
int16_t RowInCache(const OffscreenEntry* head, const DataPtr& spec) {
    int16_t row = 1;
    // The bound keeps the counter inside int16_t on a very long cache. An entry in the third
    // cached row gives 3, which leaves 0 free to mean that it was not found.
    for (const OffscreenEntry* e = head; e && row < 0x7FFF; e = e->next, ++row)
        if (DataEqual(e->spec, spec)) return row;
    return 0;
}

// Replaces the record in the rows that show the entry, so a redraw needs no new list. `changed` is
// set but not cleared here, which lets a caller gather the result over several entries and both
// panes.
void PatchCachedRows(OffscreenEntry* head, const DataPtr& spec, const FileDirInfo& record, bool& changed) {
    for (OffscreenEntry* e = head; e; e = e->next) {
        if (!DataEqual(e->spec, spec)) continue;
        e->record = record;
        changed = true;
    }
}

}  // namespace

// ---- The pending open ----

void RIEditBoxPending(CatalogWindowInfo* info, WindowRef window) {
    if (!g_tLastWasRenameClick) return;
    // Drops an earlier pending open first, so that one timer at most is outstanding and the fields
    // below describe the latest click.
    RICancelPendingEditBox();
    riPendingCInfo = info;
    riPendingCWindow = window;
    riPendingSerial = tb::GetWindowSerial(window);
    // The position is in the window's own coordinates, the same as those read when the timer
    // fires, so the two can be compared directly.
    tb::GetMouse(window, riPendingWhere);
    riPending = true;
    if (tb::InstallEventLoopIdleTimer(tb::GetMainEventLoop(), sPendingDelay, 0, PendingTimerFired, nullptr,
                                      &sg_riEditBoxPendingTimer) != tb::noErr) {
        std::printf("fail schedule edit box pending timer\n");
        sg_riEditBoxPendingTimer = nullptr;
    }
}

void RIEditBoxPendingTimer() {
    if (sg_riEditBoxPendingTimer) tb::RemoveEventLoopTimer(sg_riEditBoxPendingTimer);
    sg_riEditBoxPendingTimer = nullptr;
    if (!riPending) return;
    CatalogWindowInfo* info = riPendingCInfo;
    WindowRef window = riPendingCWindow;
    // Worked out while the pending fields still hold their values. They are cleared before the box
    // is opened, so nothing remains armed whichever way the routine ends.
    const bool open = WindowStillOpen(window, riPendingSerial) && IsCatalogWindowOf(info, window);
    riPending = false;
    riPendingCInfo = nullptr;
    riPendingCWindow = nullptr;
    riPendingSerial = 0;
    if (!open) return;
    tb::Point now;
    tb::GetMouse(window, now);
    // Each axis is tested alone: a pointer 4 pixels right and 4 down still opens the box, while 5
    // in either direction gives up the rename.
    if (std::abs(now.h - riPendingWhere.h) > kPendingSlop || std::abs(now.v - riPendingWhere.v) > kPendingSlop) return;
    RIStartEditBox(info, window);
    // Menu items depend on whether a box is open, so the menus are brought up to date after the
    // attempt.
    MAdjustMenus();
}

bool RIIsEditBoxPending() { return riPending; }

void RISetPendingDelayForTests(double seconds) { sPendingDelay = seconds; }

// May be called with nothing armed: the timer is removed only if there is one, and clearing the
// fields again does no harm.
void RICancelPendingEditBox() {
    if (sg_riEditBoxPendingTimer && tb::RemoveEventLoopTimer(sg_riEditBoxPendingTimer) != tb::noErr)
        std::printf("fail remove edit box pending timer\n");
    sg_riEditBoxPendingTimer = nullptr;
    riPending = false;
    riPendingCInfo = nullptr;
    riPendingCWindow = nullptr;
    riPendingSerial = 0;
}

// ---- Opening and closing the box ----

void RIStartEditBox(CatalogWindowInfo* info, WindowRef window) {
    RICancelPendingEditBox();
    // Clears away a box that no longer matches its selection before the test below. A box that is
    // still valid stays, and the request to open another is then ignored.
    RICheckEditBoxSelection();
    if (riEditBoxControl || !IsCatalogWindowOf(info, window) || !OneEntrySelected(info)) return;
    const SelectionEntry* selected = info->selectionHead;
    // Brings the selected entry into view before its row is looked up, because the row number and
    // the rectangles below depend on the scroll position.
    SetupOffscreenEntry1(info, window, selected->spec, selected->line, 2);
    // Scrolling may rebuild the rows; they are what the box is placed by.
    if (info->rebuildPane1 || info->rebuildPane2) SetUpList(info, window, info->rebuildPane1, info->rebuildPane2);
    riEntrySpec = selected->spec;
    riEntry = Read(info, riEntrySpec);
    riSecondPane = 0;
    // The first pane is searched before the second, and the second only when the window is split.
    // An entry visible in both panes therefore gets its box in the first.
    riItemNumber = RowInCache(info->pane1RowsHead, riEntrySpec);
    if (riItemNumber == 0 && info->splitY != 0) {
        riItemNumber = RowInCache(info->pane2RowsHead, riEntrySpec);
        riSecondPane = riItemNumber != 0;
    }
    const std::string text = GetColumnTextUTF8(info, kColumnName, riEntrySpec, riEntry, false);

    // An empty rectangle outside the window. An entry without a cached row still gets a control
    // with the keyboard focus, so it can be renamed although its box cannot be seen.
    tb::Rect frame{-10, -10, -10, -10};
    if (riItemNumber != 0) {
        const int16_t pane = riSecondPane ? 1 : 0;
        tb::Rect cell, name;
        DDGetColumnQDRectForRow(info, window, riItemNumber, kColumnName + 1, pane, cell);
        DDGetNameQDRectsForRow(info, window, riEntry, riItemNumber, pane, nullptr, nullptr, &name, nullptr);
        // Trims the name rectangle to the height of the text. A rectangle 20 high with an ascent
        // and descent of 14 in all leaves 6 over, so 3 come off the top and 3 off the bottom.
        const int extra = (name.bottom - name.top) - (gFontAscent + gFontDescent);
        name.top = int16_t(name.top + extra / 2);
        name.bottom = int16_t(name.bottom - extra / 2);
        // Widens a very narrow box to the left, but no further than 30 pixels from the cell's
        // edge. With cell.left at 0, a name from 50 to 70 is only 20 wide, so its left side moves
        // to 30 and the box becomes 40 wide.
        if (name.right - name.left < 30 && cell.left + 30 < name.left) name.left = int16_t(cell.left + 30);
        frame = name;
    }
    tb::TextStyle style{gCurrentFont, int16_t(gFontSize), 0};
    // Matches the style of the name in the list, so that the text keeps its look while it is
    // edited: bold for a disk, italic for an alias.
    if (riEntrySpec.offset == kRootOffset) style.face |= tb::kFaceBold;
    if (riEntry.flags & kFDAlias) style.face |= tb::kFaceItalic;
    tb::ControlRef control = nullptr;
    if (tb::CreateEditUnicodeTextControl(window, frame, text, style, &control) != tb::noErr || !control) return;
    tb::SetKeyboardFocusToEditText(control);
    // The globals are filled only once the control exists. When creating it fails the routine has
    // already returned, and riEditBoxControl still says that no box is open.
    riEditBoxControl = control;
    riParentInfo = info;
    riParentWindow = window;
    riParentSerial = tb::GetWindowSerial(window);
    CMarkWindowContentAsDirty(info);
    CDrawWindow(window);
}

// Works in three stages: find out whether the box still belongs to a live window and selection,
// decide in `apply` whether the name is to be used, then close the box and write the catalog.
// Refusing a name that is taken may return early with the box open, so callers must not assume
// that it is gone afterwards.
void RIEndEditBox(bool cancel, bool force) {
    if (!riEditBoxControl || !riParentInfo || !riParentWindow) return;
    RICancelPendingEditBox();
    if (!WindowStillOpen(riParentWindow, riParentSerial) || !IsCatalogWindowOf(riParentInfo, riParentWindow)) {
        ForgetBox();  // the window took its controls with it
        return;
    }
    CatalogWindowInfo* info = riParentInfo;
    WindowRef window = riParentWindow;
    // A box whose entry is no longer the one selected entry could never be
    // closed by the rules below: it is abandoned.
    if (!OneEntrySelected(info) || !DataEqual(info->selectionHead->spec, riEntrySpec)) {
        AbandonBox();
        return;
    }
    DSetCursor(kCursorArrow);
    // Not cut: a name too long for the file system is refused as such.
    const std::string name = tb::GetEditTextUTF8(riEditBoxControl);
    const DataPtr spec = riEntrySpec;
    // Read afresh instead of using riEntry, which is the record as it was when the box opened.
    FileDirInfo entry = Read(info, spec);
    const bool isRoot = spec.offset == kRootOffset;
    bool apply = !cancel;
    // An empty name means no change for a file or folder. For a disk it goes on, because there the
    // text is only a name kept in the catalog.
    if (apply && name.empty() && !isRoot) apply = false;
    if (apply && RICheckForSameName(info, spec, entry, name)) {
        NameUsedAlert(name);
        if (!force) {
            // The alert took the keyboard, so the focus is given back for another try. The control
            // is tested again because the box may have been closed while the alert was up.
            if (riEditBoxControl) tb::SetKeyboardFocusToEditText(riEditBoxControl);
            return;
        }
        apply = false;
    }
    // A name that differs from the present one only in case counts as unchanged: "Notes" typed as
    // "notes" closes the box without a rename.
    if (apply && SameNameIgnoringCase(GetItemNameUTF8(info, spec, entry), name)) apply = false;
    // The real item is renamed before the catalog is touched, so a failure here leaves the catalog
    // with the old name. Disks skip this step: their typed name is stored in the catalog alone.
    if (apply && !isRoot) {
        tb::Str31 outName;
        uint8_t clash = 0;
        const int16_t result = DoSetItemName(info, window, spec, entry, name, outName, clash, true);
        if (result != tb::noErr) {
            apply = false;
            if (clash) {
                // The catalog search above found no such name, yet the setter reports a clash. The
                // box stays open so that the user can type another name.
                NameUsedAlert(name);
                if (riEditBoxControl) tb::SetKeyboardFocusToEditText(riEditBoxControl);
                return;
            }
            const bool longName = tb::UTF8CharCount(name) > 31;
            // Sorts failures into two alerts. A parameter error is blamed on the name only when it
            // has more than 31 characters; with a shorter name it is reported as a failed rename.
            // kSetterNothingDone gets no alert, but the name is still not applied.
            if (result == tb::bdNamErr || result == kUnimplementedErr || (result == tb::paramErr && longName))
                NumberAlert(kAlertStop, kAlertBadName, result);
            else if (result != kSetterNothingDone)
                NumberAlert(kAlertCaution, kAlertCannotRename, result);
        }
    }
    // An alert may have run the event loop, and the window with it.
    if (!WindowStillOpen(window, riParentSerial)) {
        // Also reached when the box was closed during an alert: riParentSerial is then 0, the
        // window test fails, and the code below does not dispose of a null control.
        ForgetBox();
        return;
    }
    tb::DisposeControl(riEditBoxControl);
    ForgetBox();
    if (apply) {
        DisposeLinkedWindows(info, window);
        USetFileSavedState(info, window, false);
        // Read again because the calls since the first read may have changed the stored record;
        // writing the older copy back would undo that.
        entry = Read(info, spec);
        if (!isRoot) {
            SetCatalogItemName(info, spec, entry, name);
            if (info->fileSortMethod == 1) ForceContainerResort(info, spec, entry);
        } else {
            tb::Str255 typed, real;
            PString(name, typed);
            GetRealVolumeName(info, spec, entry, real);
            const tb::Str255 none = {0};
            // Typing the disk's real name stores an empty user name instead of a second copy of
            // it. The comparison uses the Pascal string forms of both names.
            SetUserVolumeName(info, spec, entry, tb::PStrEqual(typed, real) ? none : typed);
            PutFileData(spec, entry, info->scratchRefNum);
            if (info->volumeSortMethod == 1) SetSortingMethod(info, -1, 1, true);
        }
    }
    // Runs for a cancelled or refused name too, since the closed box leaves its place in the
    // window to be drawn again.
    CMarkWindowAsNeedingReorderSelections(info);
    CMarkWindowContentAsDirty(info);
    CDrawWindow(window);
}

void RIToggleEditBox(CatalogWindowInfo* info, WindowRef window) {
    // Neither cancelled nor forced, so a name already in use leaves the box open for correction.
    if (riEditBoxControl) RIEndEditBox(false, false);
    else RIStartEditBox(info, window);
}

void RICheckEditBoxSelection() {
    if (!riEditBoxControl) return;
    if (!WindowStillOpen(riParentWindow, riParentSerial) || !IsCatalogWindowOf(riParentInfo, riParentWindow)) {
        ForgetBox();
        return;
    }
    CatalogWindowInfo* info = riParentInfo;
    if (!OneEntrySelected(info) || !DataEqual(info->selectionHead->spec, riEntrySpec)) AbandonBox();
}

// Checks the selection first, so asking can itself close a stale box and redraw its window.
bool RIIsEditBoxActive(CatalogWindowInfo* info, WindowRef window) {
    RICheckEditBoxSelection();
    return riEditBoxControl && riParentInfo == info && riParentWindow == window;
}

bool RIHandleCursorInRenameItemBox(WindowRef window, tb::Point point) {
    if (!riEditBoxControl || window != riParentWindow || !WindowStillOpen(window, riParentSerial)) return false;
    tb::Rect bounds;
    tb::GetControlBounds(riEditBoxControl, bounds);
    // The right and bottom edges are outside: a box from 100 to 160 covers 100 through 159 across.
    if (point.v < bounds.top || point.v >= bounds.bottom || point.h < bounds.left || point.h >= bounds.right)
        return false;
    tb::SetApplicationCursor(tb::kIBeamCursor);
    return true;
}

void RIAdjustEditMenu(tb::MenuRef edit) {
    if (!riEditBoxControl || !edit) return;
    int start = 0, end = 0;
    tb::GetEditTextSelection(riEditBoxControl, start, end);
    // Equal start and end are just an insertion point, which leaves nothing to cut, copy or clear.
    const bool selection = start != end;
    // The item numbers used here must stay the same as those in RIDoEditCommand, which acts on the
    // number alone. The titles are set again because the menu may be showing other wording from
    // before the box opened.
    SetItemTextKey(edit, 1, "undo string default");
    SetItemTextKey(edit, 3, "menu item cut");
    SetItemTextKey(edit, 4, "menu item copy");
    SetItemTextKey(edit, 5, "menu item paste");
    SetItemTextKey(edit, 6, "menu item clear");
    const auto set = [edit](uint16_t item, bool on) {
        if (on) tb::EnableMenuItem(edit, item);
        else tb::DisableMenuItem(edit, item);
    };
    set(1, tb::EditTextCanUndo(riEditBoxControl));
    set(3, selection);
    set(4, selection);
    set(5, true);
    set(6, selection);
    set(10, !tb::GetEditTextUTF8(riEditBoxControl).empty());
}

void RIDoEditCommand(uint16_t item) {
    if (!riEditBoxControl) return;
    switch (item) {
        case 1: tb::EditTextUndo(riEditBoxControl); break;
        case 3: tb::EditTextCut(riEditBoxControl); break;
        case 4: tb::EditTextCopy(riEditBoxControl); break;
        case 5: tb::EditTextPaste(riEditBoxControl); break;
        case 6: tb::EditTextClear(riEditBoxControl); break;
        case 10: tb::EditTextSelectAll(riEditBoxControl); break;
        default: break;
    }
}

// ---- Names ----

bool RICheckForSameName(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& entry,
                        const std::string& utf8Name) {
    // Disks and entries without a parent have no folder to search. Otherwise the parent is read
    // afresh and the entry itself is left out.
    if (spec.offset == kRootOffset || entry.parent == 0) return false;
    const DataPtr parent{spec.volume, entry.parent};
    return ChildNamed(info, parent, Read(info, parent), utf8Name, &spec);
}

bool RICheckForExistingName(CatalogWindowInfo* info, const DataPtr& containerSpec, const FileDirInfo& containerRecord,
                            const std::string& utf8Name) {
    return ChildNamed(info, containerSpec, containerRecord, utf8Name, nullptr);
}

tb::OSErr RIRename(const tb::FSRef& spec, const std::string& utf8Name, tb::Str31 outName, tb::FSRef& renamed) {
    // Both results are emptied first, so a caller that ignores the error finds no stale name or
    // item in them.
    outName[0] = 0;
    renamed = tb::FSRef();
    if (utf8Name.empty() || utf8Name.find('\0') != std::string::npos) return tb::bdNamErr;
    const std::string fileName = tb::UnicodeNameToFileName(utf8Name);
    // Tested after the conversion, because the limit applies to the bytes of the file name and not
    // to its characters: 128 letters of two bytes each make 256 and are refused.
    if (fileName == "." || fileName == ".." || fileName.size() > 255) return tb::bdNamErr;
    const tb::OSErr err = tb::FSRenameNoReplace(spec, fileName, renamed);
    if (err != tb::noErr) return err;
    tb::Str255 stored;
    tb::FileNameToPStr(fileName.data(), fileName.size(), stored);
    tb::PStrCopy(outName, stored, sizeof(tb::Str31));
    return tb::noErr;
}

// ---- New folder ----

void DoNewFolder(WindowInfoHeader* header, WindowRef window) {
    CatalogWindowInfo* info = CatalogRecord(header);
    if (!info || !info->levelStack) return;
    const DataPtr container = info->levelStack->spec;
    // The box opens only for a single selected entry, so the old selection has to go before the
    // new folder is added to it.
    ClearSelectionList(info, window, false);
    std::string base = UCopyLocalizedCFString("misc string new folder default name").value_or("untitled folder");
    base.resize(tb::UTF8PrefixBytes(base, 31));
    FileDirInfo containerRecord = Read(info, container);
    DataPtr archive = container;
    const bool inArchive = IsArchiveRecord(containerRecord) || FindParentArchive(info, containerRecord, archive);
    tb::FSRef real, made;
    uint8_t cancelAll = 0;
    std::string name = base;
    if (inArchive) {
        // The archive part makes the folder inside the archive and names it.
        tb::FSRef archiveFile;
        if (GetFSpec(info, window, archive.volume, archive.offset, archiveFile, cancelAll)) {
            tb::Str255 madeName;
            if (ACICreateNewEmptyFolderInArchive(info, archiveFile, archive, container, containerRecord, madeName) !=
                tb::noErr)
                return;  // it has told the user
            name = tb::PStrToUTF8(madeName);
        }
    }
    // A name neither the folder on disk nor the catalog has yet.
    const bool found = !inArchive && GetFSpec(info, window, container.volume, container.offset, real, cancelAll) != 0;
    // The first pass tries the plain name, later ones add a number: "untitled folder", then
    // "untitled folder 1", then "untitled folder 2". A name free in the catalog but taken on disk
    // gives dupFNErr and moves on to the next number; other errors end the command. Without a
    // folder on disk, a name free in the catalog is enough.
    for (uint32_t n = 1; n < 100000 && !inArchive; ++n) {
        if (!RICheckForExistingName(info, container, containerRecord, name)) {
            if (!found) break;
            const tb::OSErr err = tb::FSCreateDirectory(real, tb::UnicodeNameToFileName(name), made);
            if (err == tb::noErr) break;
            if (err != tb::dupFNErr) {
                NumberAlert(kAlertStop, kAlertCannotMakeFolder, err);
                return;
            }
        }
        name = base + " " + std::to_string(n);
    }
    // All the numbers were taken, so no folder was made and the catalog is left alone.
    if (found && !made.IsValid()) return;

    const uint32_t slot = CIGetNextItemSlot(info, container.volume);
    if (slot == 0) {
        if (made.IsValid()) tb::FSDeleteObject(made);  // the catalog could not take it: nothing is left half made
        NumberAlert(kAlertStop, kAlertCannotMakeFolder, tb::memFullErr);
        return;
    }
    // The copy read at the start is not relied on after the archive and slot calls, since it is
    // about to be changed and written back.
    containerRecord = Read(info, container);
    const DataPtr entry{container.volume, slot};
    FileDirInfo record{};
    record.flags = kFDContainer;
    record.sortKey = 0;
    record.archiveType = 0;
    record.firstChild = 0;
    record.size = 0;
    record.parent = container.offset;
    record.created = record.modified = tb::GetDateTime();
    record.depth = uint16_t(containerRecord.depth + 1);
    record.childCount = record.descendantCount = 0;
    record.prevSibling = 0;
    // The new entry goes in at the head of the container's chain: it points to the old first
    // child, that child points back to it, and the container then names it as first. The sort
    // below puts it in its place.
    record.nextSibling = containerRecord.firstChild;
    record.extOffset = kNoExtData;
    PutFileData(entry, record, info->scratchRefNum);
    SetCatalogItemName(info, entry, record, name);
    if (containerRecord.firstChild) {
        const DataPtr oldFirst{container.volume, containerRecord.firstChild};
        FileDirInfo first = Read(info, oldFirst);
        first.prevSibling = slot;
        PutFileData(oldFirst, first, info->scratchRefNum);
    }
    containerRecord.firstChild = slot;
    PutFileData(container, containerRecord, info->scratchRefNum);
    CIAdjustParentCountSize(info, container, 1, 1, 0, false);
    // The count adjustment works on the stored container, so it is read again; writing back the
    // older copy would lose the new totals.
    containerRecord = Read(info, container);
    // Marks the present order as out of date before SortDirectory is called, since the child was
    // linked at the head without regard to order.
    containerRecord.sortKey = kNeverSorted;
    containerRecord.flags |= kFDExpanded;  // sorted as if open; it stays stored closed
    SortDirectory(info, container, containerRecord);
    containerRecord.flags &= uint16_t(~kFDExpanded);
    PutFileData(container, containerRecord, info->scratchRefNum);

    info->lineCount = SetEntriesToVisible(info, container, false);
    info->rebuildPane1 = info->rebuildPane2 = 1;
    info->recountSelection = 1;
    SortVolumeList(info);
    SetUpList(info, window, true, true);
    CMarkWindowContentAsDirty(info);
    CDrawWindow(window);

    DataPtr at;
    FileDirInfo atRecord;
    int32_t line = 0;
    for (bool have = GetFirstEntry(info, at, atRecord); have; have = GetNextEntry(info, at, true, at, atRecord), ++line) {
        if (!DataEqual(at, entry)) continue;
        if (AddASelection(info, window, at, atRecord, line - info->pane1TopLine, false, 0, false)) {
            RIStartEditBox(info, window);
        }
        break;
    }
    DrawSelectionSize(info, window);
    USetFileSavedState(info, window, false);
}

// ---- Colour labels ----

void DoSetFinderLabel(WindowInfoHeader* header, WindowRef window, int16_t choice) {
    CatalogWindowInfo* info = CatalogRecord(header);
    if (!info || choice < 0 || choice > 7) return;
    // The menu's choice and the colour number kept in the record are different numberings. The
    // catalog uses the converted value, while the item itself is given the choice.
    const int16_t colour = ColourIndexOfLabel(choice);
    // The entries first: a dialog the resolution raises may run the event loop.
    std::vector<DataPtr> entries;
    for (const SelectionEntry* s = info->selectionHead; s; s = s->next) entries.push_back(s->spec);
    bool changed = false, changedAny = false;
    ResolutionScope scope;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DataPtr& spec = entries[i];
        FileDirInfo record = Read(info, spec);
        // Entries that already have the colour are left alone, on disk and in the catalog.
        if (((record.flags & kFDLabelMask) >> 7) == colour) continue;
        // The item is changed before its record, and a failure ends the loop. Entries already done
        // keep their new colour and are still drawn and marked unsaved below.
        if (DoSetItemLabelIndex(info, window, spec, record, choice, i + 1 == entries.size()) != tb::noErr) break;
        // Clears the old colour bits and puts the new number in from bit 7 up, leaving the other
        // flags as they were: colour 3 becomes 0x180.
        record.flags = uint16_t((record.flags & ~kFDLabelMask) | (colour << 7));
        PutFileData(spec, record, info->scratchRefNum);
        changedAny = true;
        PatchCachedRows(info->pane1RowsHead, spec, record, changed);
        if (info->splitY != 0) PatchCachedRows(info->pane2RowsHead, spec, record, changed);
    }
    // Only rows in a pane's cache need drawing. Entries scrolled out of view count in changedAny
    // alone, which still marks the catalog as unsaved.
    if (changed) {
        CMarkWindowContentAsDirty(info);
        CDrawWindow(window);
    }
    if (changedAny) USetFileSavedState(info, window, false);
}
