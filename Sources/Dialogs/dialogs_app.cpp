// The application's own dialogs, each run through the toolkit's modal loop.
// Calls the dialog toolkit, the catalog model, the sorting, the windows, the
// scan driver, the identification files and the integrity check.
#include "Sources/Dialogs/dialogs_app.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Initialization/initialization.h"
#include "Sources/Interface/selection.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_check.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Sources/Scanning/updater.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Text.h"

namespace {

// Runs the application's own dialogs, most of them described by a ModalSpec that RunModalDialog
// carries out. It sets the dialog up, calls HandleMModal until OK or Cancel, passes other hits to
// the spec, and lets onOK write the result back before the dialog is disposed of. Changes to the
// catalog or to gScanFlags therefore wait for OK. The About box runs its own shorter loop, and the
// volume chooser goes through the system's navigation dialog inside the modal bracket. The script
// kept here is called at the start of each round so that tests can act on an open dialog.
DialogScript sScript;

enum : int16_t { kOK = 1, kCancel = 2 };
// Stored in the int16_t slot table as -1, so a comparison has to cast the entry back to uint16_t,
// as KindShown does.
constexpr uint16_t kNoSlot = 0xFFFF;

// A group box whose title stands over its top edge, all inside the item
// (the item is drawn in the dialog's coordinates).
void GroupBoxProc(tb::DialogRef dialog, int16_t, void* context, const tb::Rect& rect, void* refCon) {
    // refCon is the localization key given to InstallGroupBoxes. The text is looked up at each
    // drawing, so the key must stay valid as long as the dialog; string literals do.
    Str255 title;
    UGetLocalizedPString(static_cast<const char*>(refCon), title);
    // The 7 pixels above the box make room for the upper half of the title, which is centred on
    // the box's top edge.
    const tb::Rect box{int16_t(rect.top + 7), int16_t(rect.left + 1), int16_t(rect.bottom - 1), int16_t(rect.right - 1)};
    DDrawFrameBorderWithText(static_cast<tb::CGContextRef>(context), dialog, box, title);
}

void ExplanationProc(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void* refCon) {
    const tb::Rect box{int16_t(rect.top + 1), int16_t(rect.left + 1), int16_t(rect.bottom - 1), int16_t(rect.right - 1)};
    UDrawMultiLineStringInContext(static_cast<tb::CGContextRef>(context), nullptr,
                                  DLocalizedText(static_cast<const char*>(refCon)), box, true);
}

}  // namespace

std::string DLocalizedText(const char* key) {
    Str255 text;
    UGetLocalizedPString(key, text);
    return tb::MacRomanToUTF8(text + 1, text[0]);
}

void InstallGroupBoxes(tb::DialogRef dialog, const std::vector<GroupBox>& boxes) {
    for (const GroupBox& box : boxes)
        tb::SetDialogUserItemProc(dialog, box.item, GroupBoxProc, const_cast<char*>(box.key));
}

void InstallExplanation(tb::DialogRef dialog, int16_t item, const char* key) {
    tb::SetDialogUserItemProc(dialog, item, ExplanationProc, const_cast<char*>(key));
}

int16_t RunModalDialog(WindowInfoHeader* record, WindowRef window, const ModalSpec& spec) {
    // DLoadDialog overwrites these globals, so the outer dialog's reference and letters are saved
    // here for the nested case below.
    tb::DialogRef outer = dDLOGKeysDialog;
    Str255 outerKeys;
    tb::PStrCopy(outerKeys, dDLOGKeysKeys, sizeof outerKeys);
    // A nested dialog skips this because the dialog beneath it has already disabled the menus.
    // Enabling them when the inner one closes would free them too early.
    if (!spec.nested) {
        ClearUndoStack();
        tb::SetApplicationCursor(tb::kArrowCursor);
        tb::HiliteMenu(0);
        DisableAllMenus();
    }
    Str255 keys;
    tb::DialogRef dialog = DLoadDialog(spec.number, keys);
    if (!dialog) {
        // A dialog that cannot be loaded counts as cancelled: no callback runs, and only the menus
        // need to be put back.
        if (!spec.nested) EnableAllMenus();
        return kCancel;
    }
    tb::SetDialogDefaultItem(dialog, kOK);
    if (spec.setUp) spec.setUp(dialog);
    tb::ShowDialog(dialog);
    tb::EventRecord event;
    int16_t item = 0;
    // With editFocused the edit item follows the keyboard focus from round to round; otherwise it
    // is the fixed editItem, where 0 means no edit field.
    int16_t focus = spec.editFocused ? tb::GetDialogKeyboardFocusItem(dialog) : spec.editItem;
    for (int round = 0;; ++round) {
        if (sScript) sScript(dialog, round);
        if (spec.editFocused) {
            const int16_t now = tb::GetDialogKeyboardFocusItem(dialog);
            // Tab or a click may have moved the focus during the last round, so the field just
            // left gets its call here. The field still focused when OK is chosen gets none, so
            // acceptOK or onOK has to read it.
            if (now != focus && focus > 0 && spec.focusLeft) spec.focusLeft(dialog, focus);
            focus = now;
        }
        const int16_t editItem = spec.editFocused ? focus : spec.editItem;
        // The limits are asked for again in each round, because with a moving focus the next field
        // may have another length or another rule for Return.
        const int16_t maxChars = spec.maxCharsOf ? spec.maxCharsOf(editItem) : spec.maxChars;
        const bool returnIsDefault = spec.returnIsDefaultIn ? spec.returnIsDefaultIn(editItem) : spec.returnIsDefault;
        item = HandleMModal(record, window, dialog, event, returnIsDefault, editItem > 0, editItem, maxChars, keys);
        if (item == kCancel) break;
        if (item == kOK) {
            // A refused OK keeps the dialog open with its contents as they stand; the spec's
            // acceptOK tells the user why.
            if (!spec.acceptOK || spec.acceptOK(dialog)) break;
            continue;
        }
        if (item > 0 && spec.hit) spec.hit(dialog, item);
    }
    // Runs before the disposal because the callbacks read their values from the dialog's items.
    if (item == kOK && spec.onOK) spec.onOK(dialog);
    DDisposeDialog(dialog);
    if (spec.nested) {
        // The dialog below takes its key letters back.
        dDLOGKeysDialog = outer;
        tb::PStrCopy(dDLOGKeysKeys, outerKeys, sizeof dDLOGKeysKeys);
    } else {
        EnableAllMenus();
    }
    // HandleMModal may have left the I-beam on screen if the mouse was over the field at the end.
    if (spec.editItem || spec.editFocused) tb::SetApplicationCursor(tb::kArrowCursor);
    return item;
}

void DToggleItem(tb::DialogRef dialog, int16_t item) {
    tb::SetDialogItemValue(dialog, item, tb::GetDialogItemValue(dialog, item) ? 0 : 1);
}

void ShowFlagBoxes(tb::DialogRef dialog, const FlagBox* boxes, size_t count, uint32_t flags) {
    for (size_t i = 0; i < count; ++i)
        tb::SetDialogItemValue(dialog, boxes[i].item, ((flags & boxes[i].bit) != 0) != boxes[i].inverted);
}

void StoreFlagBoxes(tb::DialogRef dialog, const FlagBox* boxes, size_t count, uint32_t& flags) {
    for (size_t i = 0; i < count; ++i) {
        // The same exclusive or turns the box back into its bit. Only bits named in the table
        // change; the others in flags are kept.
        const bool set = (tb::GetDialogItemValue(dialog, boxes[i].item) != 0) != boxes[i].inverted;
        flags = set ? (flags | boxes[i].bit) : (flags & ~boxes[i].bit);
    }
}

namespace {

// ---- Columns ----

constexpr int16_t kColumnKinds = 18;
// Kind k has its check box at item 4 + k, so items 4 to 21 are the column boxes.
constexpr int16_t kFirstColumnBox = 4;

// Columns in use fill the slots from 0 without a gap, and the walk stops at the first free one.
// Slot 0 starts at 5; with a width of 100 it ends at 105 and slot 1 starts at 115. The
// kind-to-slot table is rewritten on the way, so it follows columns that were shifted.
void LayOutSlotsFrom(CatalogWindowInfo* record, int16_t first) {
    for (int16_t s = first; s < kColumnKinds && record->columns[s].inUse; ++s) {
        ColumnHeader& col = record->columns[s];
        col.frame.left = int16_t(s == 0 ? 5 : record->columns[s - 1].frame.right + 10);
        col.frame.right = int16_t(col.frame.left + col.width);
        record->columnSlotOfKind[col.kind] = s;
    }
}

int16_t FirstFreeSlot(CatalogWindowInfo* record, int16_t from) {
    for (int16_t s = from; s < kColumnKinds; ++s)
        if (!record->columns[s].inUse) return s;
    return -1;
}

// A column goes to the slot with its kind's number if that is taken, pushing the others right,
// else to the first free slot so that no gap appears. With slots 0 to 4 in use, kind 2 moves slots
// 2 to 4 up by one and takes slot 2; kind 9 takes slot 5.
void ShowColumnKind(CatalogWindowInfo* record, int16_t kind) {
    int16_t slot = kind;
    if (record->columns[kind].inUse) {
        const int16_t freeSlot = FirstFreeSlot(record, kind);
        if (freeSlot < 0) return;
        // Copied from the top down, so that no column is overwritten before it has moved.
        for (int16_t s = freeSlot; s > kind; --s) record->columns[s] = record->columns[s - 1];
    } else {
        slot = FirstFreeSlot(record, 0);
    }
    ColumnHeader& col = record->columns[slot];
    col = ColumnHeader{};
    col.inUse = 1;
    col.kind = kind;
    col.headerNumber = int16_t(kind + 1);
    col.width = record->columnWidths[kind];
    col.frame.top = 1;
    col.frame.bottom = 16;
    LayOutSlotsFrom(record, slot);
}

// The kind must be shown, since its table entry is used as an index; AdjustListViews checks that
// first. The columns to the right close the gap, the last slot is cleared, and the new layout
// begins at the slot that was freed.
void HideColumnKind(CatalogWindowInfo* record, int16_t kind) {
    const int16_t slot = record->columnSlotOfKind[kind];
    record->columnSlotOfKind[kind] = int16_t(kNoSlot);
    for (int16_t s = slot; s + 1 < kColumnKinds; ++s) record->columns[s] = record->columns[s + 1];
    record->columns[kColumnKinds - 1] = ColumnHeader{};
    LayOutSlotsFrom(record, slot);
}

bool KindShown(CatalogWindowInfo* record, int16_t kind) { return uint16_t(record->columnSlotOfKind[kind]) != kNoSlot; }

int16_t CheckedBoxes(tb::DialogRef dialog) {
    int16_t n = 0;
    for (int16_t k = 0; k < kColumnKinds; ++k) n += tb::GetDialogItemValue(dialog, int16_t(kFirstColumnBox + k)) ? 1 : 0;
    return n;
}

// ---- Scan options ----

constexpr FlagBox kScanOptionBoxes[] = {
    {4, kScanStuffItZipArchives, false},  {5, kScanCompactProArchives, false},   {6, kScanAliases, false},
    {7, kScanDesktopDatabaseFiles, false}, {8, kScanDesktopFolder, false},        {9, kScanTrash, false},
    {10, kScanInvisibleItems, false},     {11, kScanUpdateWithoutAsking, true},   {12, kScanMatchByName, false},
    {13, kScanMatchByCreationDate, false}, {14, kScanNoIdentFiles, false},        {15, kScanInvisibleAreHidden, false},
    {16, kScanVersions, false},           {17, kScanOption11, false},            {18, kScanBlankCustomIconItems, false},
};
// Only these four bits are touched on OK, so the options kept in the same gScanFlags by the scan
// options dialog survive.
constexpr FlagBox kAutoScanBoxes[] = {
    {4, kScanAutoNewInFront, false},
    {5, kScanAutoKnownInFront, false},
    {6, kScanAutoNewInBackground, false},
    {7, kScanAutoKnownInBackground, false},
};

// The scan settings dialogs: their boxes show bits of gScanFlags, a click
// toggles a box, OK writes the bits back.
template <size_t N>
ModalSpec ScanFlagsSpec(int16_t number, const FlagBox (&boxes)[N], std::vector<GroupBox> groups) {
    ModalSpec spec;
    spec.number = number;
    // The box table is captured by reference and must outlive the dialog, which the constant
    // tables do. The groups are copied, since that parameter is gone when this function returns.
    spec.setUp = [&boxes, groups](tb::DialogRef d) {
        ShowFlagBoxes(d, boxes, gScanFlags);
        InstallGroupBoxes(d, groups);
    };
    spec.hit = [&boxes](tb::DialogRef d, int16_t item) { ToggleFlagBox(d, boxes, item); };
    spec.onOK = [&boxes](tb::DialogRef d) { StoreFlagBoxes(d, boxes, gScanFlags); };
    return spec;
}

// Runs `extra` after what `first` does.
template <typename F, typename... A>
std::function<void(A...)> Then(std::function<void(A...)> first, F extra) {
    // Both functions are captured by value, so the result can be assigned back to the spec member
    // it was built from. first must hold a function: calling an empty std::function throws.
    return [first, extra](A... args) {
        first(args...);
        extra(args...);
    };
}

void EnableHiddenBox(tb::DialogRef dialog) {
    // Box 15 can be used only while box 10 is checked; a hilite of 255 disables it. Its check mark
    // is left alone, so it is still stored on OK.
    tb::HiliteDialogItem(dialog, 15, tb::GetDialogItemValue(dialog, 10) ? 0 : 255);
}

void AboutGraphicProc(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    DrawSplashInContext(static_cast<tb::CGContextRef>(context), rect);
}

// A starting serial is decimal digits only, 1 to 32767.
bool ParseStartingSerial(const std::string& text, uint16_t& value) {
    // Five digits at most keep n at 99999 or below, so the sum cannot overflow before the range
    // check. "00012" passes as 12, while "0", "40000" and "-5" are refused, and value is written
    // only on success.
    if (text.empty() || text.size() > 5) return false;
    uint32_t n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + uint32_t(ch - '0');
    }
    if (n < 1 || n > 32767) return false;
    value = uint16_t(n);
    return true;
}

constexpr int16_t kMaxNoteChars = 225;
// Larger than the typing limit, so a stored note of up to 250 bytes can still be read and shown.
constexpr int16_t kNoteBufferBytes = 250;

}  // namespace

void SetDialogScriptForTests(DialogScript script) { sScript = std::move(script); }

void DRunDialogScript(tb::DialogRef dialog, int round) {
    // Lets dialogs that run a loop of their own take part in the test script.
    if (sScript) sScript(dialog, round);
}

void DoAboutDialog(CatalogWindowInfo*, WindowRef) {
    Str255 keys;
    tb::DialogRef dialog = DLoadDialog(128, keys);
    if (!dialog) return;
    tb::PStrCopy(dAlertDLOGKeys, keys, sizeof dAlertDLOGKeys);
    dAlertKeysCount = keys[0];
    dAlertCancelItem = 1;
    tb::SetDialogDefaultItem(dialog, 1);
    // The last item of the dialog is taken for the picture, so items added later must go before
    // it.
    tb::SetDialogUserItemProc(dialog, tb::CountDITL(dialog), AboutGraphicProc, nullptr);
    tb::ShowDialog(dialog);
    tb::EventRecord event;
    for (int round = 0;; ++round) {
        if (sScript) sScript(dialog, round);
        // Any choice closes the box: OK, its key letter, Escape, or the 2 that a pending quit
        // answers.
        if (HandleMModal(nullptr, nullptr, dialog, event, true, false, 0, 0, keys) != 0) break;
    }
    DDisposeDialog(dialog);
    dAlertCancelItem = 0xFFFF;
}

// Compares each check box with the window's present columns and changes only those that differ, so
// columns that stay keep their order. The scroll range and the drawing follow once at the end, and
// are left out when there is no window.
void AdjustListViews(CatalogWindowInfo* record, WindowRef window, tb::DialogRef dialog) {
    for (int16_t kind = 0; kind < kColumnKinds; ++kind) {
        const bool checked = tb::GetDialogItemValue(dialog, int16_t(kFirstColumnBox + kind)) != 0;
        if (checked && !KindShown(record, kind)) ShowColumnKind(record, kind);
        else if (!checked && KindShown(record, kind)) HideColumnKind(record, kind);
    }
    if (window) {
        ResetHorizontalScroll(record, window);
        CDrawWindow(window);
    }
}

void DoListViewsDialog(CatalogWindowInfo* record, WindowRef window) {
    ModalSpec spec;
    spec.number = 130;
    spec.setUp = [record](tb::DialogRef d) {
        for (int16_t k = 0; k < kColumnKinds; ++k) tb::SetDialogItemValue(d, int16_t(kFirstColumnBox + k), KindShown(record, k));
        InstallGroupBoxes(d, {{22, "dialog group string sLVBorder"}});
    };
    spec.hit = [](tb::DialogRef d, int16_t item) {
        if (item < kFirstColumnBox || item >= kFirstColumnBox + kColumnKinds) return;
        // The last checked box stays checked: a window shows one column at least.
        if (tb::GetDialogItemValue(d, item) && CheckedBoxes(d) <= 1) return;
        DToggleItem(d, item);
    };
    spec.onOK = [record, window](tb::DialogRef d) {
        USetFileSavedState(record, window, false);
        AdjustListViews(record, window, d);
    };
    RunModalDialog(HeaderOf(record), window, spec);
}

void DoScanOptionsDialog(CatalogWindowInfo* record, WindowRef window) {
    ModalSpec spec = ScanFlagsSpec(137, kScanOptionBoxes,
                                   {{21, "dialog group string sScanOptLimitationBorder"},
                                    {22, "dialog group string sScanOptArchiveBorder"},
                                    {23, "dialog group string sScanOptScanExtBorder"},
                                    {24, "dialog group string sScanOptSizeBorder"},
                                    {25, "dialog group string sScanOptMatchBorder"}});
    // The size choice is a pair of radio buttons on one bit, which the flag box table cannot
    // express, so it is added behind the common steps.
    spec.setUp = Then(spec.setUp, [](tb::DialogRef d) {
        tb::SetDialogItemValue(d, 19, (gScanFlags & kScanLogicalSizes) ? 0 : 1);
        tb::SetDialogItemValue(d, 20, (gScanFlags & kScanLogicalSizes) ? 1 : 0);
        EnableHiddenBox(d);
    });
    spec.hit = Then(spec.hit, [](tb::DialogRef d, int16_t item) {
        if (item == 10) EnableHiddenBox(d);
        // Only a click on the button that is off does anything; it is switched on and its partner
        // off, so exactly one of the two stays set.
        if ((item == 19 || item == 20) && !tb::GetDialogItemValue(d, item)) {
            tb::SetDialogItemValue(d, item, 1);
            tb::SetDialogItemValue(d, int16_t(item == 19 ? 20 : 19), 0);
        }
    });
    spec.onOK = Then(spec.onOK, [](tb::DialogRef d) {
        // Button 20 alone decides the bit, as 19 is always its opposite.
        gScanFlags = tb::GetDialogItemValue(d, 20) ? (gScanFlags | kScanLogicalSizes) : (gScanFlags & ~kScanLogicalSizes);
    });
    RunModalDialog(HeaderOf(record), window, spec);
}

void DoAutoScanSettingsDialog(CatalogWindowInfo* record, WindowRef window) {
    ModalSpec spec = ScanFlagsSpec(180, kAutoScanBoxes,
                                   {{8, "dialog group string sASAppInForegroundBorder"},
                                    {9, "dialog group string sASAppInBackgroundBorder"},
                                    {10, "dialog group string sASAutoScanBorder"}});
    spec.setUp = Then(spec.setUp, [](tb::DialogRef d) {
        InstallExplanation(d, 11, "dialog box string auto scan dialog explanation");
    });
    RunModalDialog(HeaderOf(record), window, spec);
}

void DoItemNotesDialog(CatalogWindowInfo* record, WindowRef window) {
    if (!record || !record->selectionHead) return;
    // Only the first item of the selection is edited, even when more are selected.
    const DataPtr item = record->selectionHead->spec;
    FileDirInfo info;
    GetFileData(item, info, record->scratchRefNum);
    Str255 name;
    name[0] = 0;
    GetItemName(record, item, info, name);
    char note[kNoteBufferBytes + 1] = {};
    int16_t length = kNoteBufferBytes;
    // length goes in as the buffer's size and comes back as the note's. When nothing can be read,
    // or the size is out of range, the dialog opens with an empty note.
    if (!GetExtData(item, info, note, record->noteExtID, length, record->extScratchRefNum) || length < 0 ||
        length > kNoteBufferBytes)
        length = 0;
    const int16_t previousLength = length;
    ModalSpec spec;
    spec.number = 135;
    // Return goes to the field as typing in this dialog, so Enter, the button or its key letter
    // accepts the note.
    spec.returnIsDefault = false;
    spec.editItem = 4;
    spec.maxChars = kMaxNoteChars;
    // Capturing by reference works because RunModalDialog returns only after the dialog is closed,
    // while name, note and info still exist.
    spec.setUp = [&](tb::DialogRef d) {
        Str255 prompt;
        const std::string tmpl = tb::GetDialogItemText(d, 3);
        Str255 t;
        tb::PStrSet(t, tmpl.data(), tmpl.size(), sizeof t);
        // Item 3 holds a template from the dialog resource, whose ^0 is replaced by the item's
        // name.
        UReplaceParamText(t, name, nullptr, nullptr, nullptr, prompt);
        tb::SetDialogItemText(d, 3, std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
        tb::SetDialogItemText(d, 4, std::string(note, size_t(length)));
        tb::SelectDialogItemText(d, 4, 0, -1);
    };
    spec.onOK = [&](tb::DialogRef d) {
        DisposeLinkedWindows(record, window);
        USetFileSavedState(record, window, false);
        std::string text = tb::GetDialogItemText(d, 4);
        if (text.size() > size_t(kNoteBufferBytes)) text.resize(kNoteBufferBytes);
        (void)previousLength;
        PutExtData(record, item, info, text.data(), record->noteExtID, uint16_t(text.size()));
        UpdateCustomBits(record, item, info);
        // Comes after the calls that take info, so that whatever they leave in it is what gets
        // stored.
        PutFileData(item, info, record->scratchRefNum);
        SetSortingMethod(record, -1, int16_t(record->volumeSortMethod), true);
        CMarkWindowAsNeedingReorderSelections(record);
        CMarkWindowContentAsDirty(record);
        if (window) CDrawWindow(window);
    };
    RunModalDialog(HeaderOf(record), window, spec);
}

void DoSetStartingSerialDialog(CatalogWindowInfo* record, WindowRef window) {
    // acceptOK fills this local and onOK copies it into the record, so a refused or cancelled
    // entry leaves the catalog's serial as it was.
    uint16_t value = record->startingSerial;
    ModalSpec spec;
    spec.number = 201;
    spec.editItem = 4;
    spec.maxChars = 5;
    spec.setUp = [record](tb::DialogRef d) {
        tb::SetDialogItemText(d, 4, std::to_string(record->startingSerial));
        tb::SelectDialogItemText(d, 4, 0, -1);
    };
    spec.acceptOK = [&value](tb::DialogRef d) {
        if (ParseStartingSerial(tb::GetDialogItemText(d, 4), value)) return true;
        // A bad entry beeps and is selected whole, so that the next typing replaces it.
        tb::SysBeep();
        tb::SelectDialogItemText(d, 4, 0, -1);
        return false;
    };
    spec.onOK = [&](tb::DialogRef) {
        USetFileSavedState(record, window, false);
        record->startingSerial = value;
    };
    RunModalDialog(HeaderOf(record), window, spec);
}

void DisposeLinkedWindows(CatalogWindowInfo* record, WindowRef window) {
    if (!record) return;
    DisposeLinkedSearchWindow(window);
    // The info window is shared, so it is closed only when it belongs to this catalog.
    if (giParentInfo == HeaderOf(record)) GICloseWindow();
    // The null test matters when window is null too: two null references would otherwise count as
    // a match.
    if (lpParent && lpParent == window) LPCloseWindow();
    if (record->labelListWindow) CloseAnyWindow(record->labelListWindow);
}

// ---- The choose-volume dialog ----

namespace {

struct VolumeDialogTexts {
    const char* title;
    const char* message;
    const char* button;
};

// Indexed by the mode DoScanOnlineVolumeDialog works out: 0 scans, 1 strips the ID, 2 shows the
// volume.
constexpr VolumeDialogTexts kVolumeDialogTexts[3] = {
    {"dialog box string scan online volume title", "dialog box string scan volume prompt",
     "dialog box string scan online volume button"},
    {"dialog box string strip ID title", "dialog box string string ID prompt", "dialog box string strip ID button"},
    {"dialog box string show volume title", "dialog box string show volume prompt",
     "dialog box string show volume button"},
};

std::string LocalizedUTF8(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return tb::PStrToUTF8(text);
}

}  // namespace

tb::OSErr DoScanOnlineVolumeDialog(CatalogWindowInfo* record, tb::WindowRef window, bool stripID, bool show) {
    // show wins over stripID when both are set, here as in the loop below.
    const VolumeDialogTexts& texts = kVolumeDialogTexts[show ? 2 : stripID ? 1 : 0];
    tb::NavDialogOptions options;
    options.windowTitle = LocalizedUTF8(texts.title);
    options.message = LocalizedUTF8(texts.message);
    options.actionButtonLabel = LocalizedUTF8(texts.button);
    options.cancelButtonLabel = LocalizedUTF8("navigation services string cancel button");
    options.allowMultipleFiles = true;
    tb::NavReplyRecord reply;
    tb::OSErr err;
    DBeginModalBracket(true);
    err = tb::NavChooseVolumes(options, QVNShowVolumesOnlyFilterProc, nullptr, reply);
    // The bracket ends before any volume is handled, so menus and drops are already back when the
    // scanning starts.
    DEndModalBracket(true);
    // Cancelling and a failure of the chooser both end here, and both are reported as noErr.
    if (err != tb::noErr || !reply.validRecord) return tb::noErr;

    ClearUndoStack();
    ParmHandle parameters = nullptr;
    for (const tb::FSRef& root : reply.selection) {
        tb::FSVolumeRefNum volume;
        // The first volume that cannot be resolved ends the loop. Volumes handled before it keep
        // their results, and the closing step below still runs.
        if (tb::FSGetVolumeForPath(root.path, volume) != tb::noErr) break;
        if (show) {
            AddDiskToParmList(record, volume, parameters);
        } else if (stripID) {
            KillIDFile(volume);
        } else {
            ScanDrive(record, window, volume, true, false);
            // The window is refreshed after each volume, so the result of one scan is on screen
            // while the next one runs.
            record->rebuildPane1 = record->rebuildPane2 = record->recountSelection = 1;
            record->needsSetUpList = 1;
            CMarkWindowContentAsDirty(record);
            CDrawWindow(window);
        }
    }
    // For showing, the loop only collects the volumes and one call handles them all. After scans,
    // the progress window is closed once at the end, not between volumes.
    if (show) LocateAVolume(record, window, parameters);
    else if (!reply.selection.empty() && scanProgressWindow) CloseScanProgressWindow();
    return tb::noErr;
}

tb::OSErr GetFileSaveName(const unsigned char* defaultName, CatalogSaveReply& reply, bool& oldFormat) {
    return QVNDoSaveCatalog(defaultName, reply, oldFormat);
}

// ---- The alert of a failed save ----

void SaveFileError(CatalogWindowInfo* cInfo, int16_t number, tb::OSErr error) {
    tb::Str255 text;
    UNumToString(error, text);
    int16_t item = 0;
    // The same choice of number as in FileError: a full disk shows alert 10. Here the button
    // chosen is needed, so item is passed along.
    DStandardAlert(kAlertStop, error == tb::dskFulErr ? 10 : number, text, nullptr, nullptr, nullptr, kAlertDefault1,
                   &item);
    // Button 2 asks for the integrity check of the catalog; any other answer just closes the
    // alert. The button appears only if the alert's key string has at least two characters.
    if (item != 2) return;
    ResetLongOperation();
    VerifyDataIntegrity(cInfo);
}
