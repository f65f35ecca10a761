// The label editor window and its template commands. Whatever keeps the
// editor open (Cancel, a save that failed, a Save As given up) also calls a
// quit in progress off: the quit would otherwise close the window anyway and
// the template's changes would be lost.
#include "Sources/LabelEditorWindow/labelEditorWindow.h"

#include "Sources/LabelEditorWindow/labelEditorTools.h"

#include <new>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorClipboard.h"
#include "Sources/LabelEditorWindow/labelEditorDialogs.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Toolbox/Clipboard.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Windows.h"

// Holds the label editor's shared state, opens and closes its single window and carries out the
// template commands. Opening builds the window and its controls, then loads the last used template
// by the same route as a choice in the popup. The commands work on one item list, one set of
// current attributes and dimensions, a template name and a saved flag; New, opening another
// template and closing ask before unsaved changes are dropped. Rebuilding the template popup can
// renumber its items, so leSelectedName is read from the control again afterwards. Control clicks
// enter through LEHandleControlCommandId, which refreshes the controls once the command has run.
WindowRef leWindow = nullptr;
// (-1, -1) stands for no remembered position: LELabelEditor then works one out from the screen
// bounds. LECloseWindow stores the real corner here.
tb::Point leWindowPos{-1, -1};
int16_t leWindowWidth = kLEMinimumWidth, leWindowHeight = kLEMinimumHeight;
// An empty name means an untitled template; this decides the popup's contents and sends Save to
// Save As.
tb::Str31 leCurrentTemplateName = {0};
tb::Str31 leLastTemplateUsed = {0};
// The popup item, counted from 1, of the template being shown. LEDoOpenLabel compares the popup
// with it to detect a new choice and restores it when the change is given up.
uint16_t leSelectedName = 1;
// Zero means there are unsaved changes. Save, Revert and the question before closing all depend on
// it, so code that alters the template must clear it.
uint8_t leTemplateHasBeenSaved = 1;
uint8_t leLabelSavedAsVersion1 = 0;
// The attributes for new items; its itemKind also records the tool in use, where button n is kind
// n + 1.
LabelTemplateItem leCurrentState;
LabelTemplateDimensions leCurrentDim;
FileListPrefs leFileListPrefs;
// The items form a list linked through nextItem. They are released together by DisposeAllItems,
// which also resets the selection.
LabelItemHandle leItemListStart = nullptr, leItemListEnd = nullptr;
uint16_t leSelectionCount = 0;
LabelItemHandle leSelectedItem = nullptr;
uint8_t areaPatternSelected = 1;
// What the current mouse gesture is doing. All of these are zeroed on opening and on closing, so
// that no gesture carries over to another window.
uint8_t leMouseStillDown = 0, leDraggingObject = 0, leDraggingMultipleObjects = 0, leResizeObject = 0,
        leSelectingWithBox = 0;
tb::ControlRef leInfoFieldMenu = nullptr, leFileListPrefBtn = nullptr, leTemplateNameMenu = nullptr,
               leNewTemplateBtn = nullptr, leSaveTemplateBtn = nullptr, leSaveAsTemplateBtn = nullptr,
               leRevertTemplateBtn = nullptr, leDeleteTemplateBtn = nullptr, leTemplateDimBtn = nullptr;
tb::MenuRef leTemplateNameMenuHandle = nullptr;
tb::MenuRef leFontMenu = nullptr, leArrangementMenu = nullptr;

namespace {

// The file alerts: a template that cannot be read, or written.
constexpr int16_t kFileReadAlert = 8;
constexpr int16_t kFileWriteAlert = 9;
constexpr int16_t kFileDeleteAlert = 12;

void PCopy(unsigned char* to, const unsigned char* from, size_t size) { tb::PStrCopy(to, from, size); }

// The controls' text: the application font at 9 points.
constexpr tb::TextStyle kLEControlFont{1, 9, 0};

void CallOffQuit() { gQuit = gQuitEvent = false; }

// The text of a template popup item.
void PopupItemText(uint16_t item, tb::Str255 text) {
    // Emptied first, so a missing menu or an item number out of range gives an empty name.
    text[0] = 0;
    if (leTemplateNameMenuHandle && item >= 1 && item <= tb::CountMenuItems(leTemplateNameMenuHandle))
        tb::GetMenuItemText(leTemplateNameMenuHandle, item, text);
}

// Alert 67 about the template shown: 1 Save, 2 Cancel, 3 Don't Save.
int16_t AskAboutUnsavedTemplate() {
    tb::Str255 name;
    PopupItemText(leSelectedName, name);
    tb::SetApplicationCursor(tb::kArrowCursor);
    // Starts as Cancel: should the alert leave it unset, the template and its changes are kept.
    int16_t item = 2;
    DStandardAlert(kAlertCaution, 67, name, nullptr, nullptr, nullptr, kAlertDefault1Cancel2, &item);
    return item;
}

// The selection is reset together with the list, as leSelectedItem would otherwise name an item
// that is no longer in it.
void DisposeAllItems() {
    LEClearItemList(&leItemListStart, &leItemListEnd);
    leSelectionCount = 0;
    leSelectedItem = nullptr;
}

void Invalidate() {
    if (leWindow) tb::InvalWindowContent(leWindow);
}

bool TemplateUntitled() { return leCurrentTemplateName[0] == 0; }

// The editor's first popup items, in the menu's item-list syntax: entries
// separated by ';' (or a return), "-" a separator line, a leading '(' for a
// disabled entry. Only this text is read so; template names stay plain.
void AppendItemList(tb::MenuRef menu, const unsigned char* list) {
    std::string entry;
    // Ends one entry. The text "(A;-;B" gives a disabled A, a separator and an enabled B. The
    // entry is cleared before the early returns, or a separator's dash would run into the next
    // entry.
    auto flush = [&]() {
        bool disabled = false;
        std::string text = entry;
        entry.clear();
        if (!text.empty() && text[0] == '(') {
            disabled = true;
            text.erase(0, 1);
        }
        if (text == "-") {
            tb::AppendMenuSeparator(menu);
            return;
        }
        // Two separators in a row, or one at the end, add no item.
        if (text.empty()) return;
        tb::Str255 p;
        p[0] = uint8_t(std::min<size_t>(text.size(), 255));
        std::copy(text.begin(), text.begin() + p[0], p + 1);
        const unsigned char placeholder[] = "\x01?";
        // The item is added under a placeholder, then found as the last one by the count and given
        // its real text, so that text never goes through the append call.
        tb::AppendMenuItemText(menu, placeholder);
        const uint16_t added = tb::CountMenuItems(menu);
        tb::SetMenuItemText(menu, added, p);
        if (disabled) tb::DisableMenuItem(menu, added);
    };
    for (int i = 1; i <= list[0]; ++i) {
        if (list[i] == ';' || list[i] == '\r') flush();
        else entry += char(list[i]);
    }
    // The last entry has no separator after it and would be lost without this call.
    flush();
}

// Reads the template `name` into the editor; on failure (alert 8 with the
// reader's error) the template becomes untitled and empty.
bool ReadTemplate(const unsigned char* name) {
    // The attributes, dimensions and list settings are read into copies, so a failed read leaves
    // the editor's own untouched. The item list is passed directly: callers empty it first, and
    // the failure path empties it again in case some items were already read.
    bool version1 = false;
    tb::OSErr err = tb::noErr;
    LabelTemplateItem state = leCurrentState;
    LabelTemplateDimensions dim = leCurrentDim;
    FileListPrefs prefs = leFileListPrefs;
    if (ReadLabelTemplateFromDisk(&state, &leItemListStart, &leItemListEnd, &dim, &prefs, name, &version1, &err)) {
        leCurrentState = state;
        leCurrentDim = dim;
        leFileListPrefs = prefs;
        leLabelSavedAsVersion1 = version1 ? 1 : 0;
        PCopy(leCurrentTemplateName, name, sizeof leCurrentTemplateName);
        return true;
    }
    // A reader that failed without giving an error is reported as file not found.
    FileError(kFileReadAlert, err != tb::noErr ? err : tb::OSErr(tb::fnfErr));
    DisposeAllItems();
    // With the name empty, the caller's LEUpdateTemplateNameMenu shows the untitled entries again.
    leCurrentTemplateName[0] = 0;
    return false;
}

// Writes the template under `name`; on failure alert 9 with the writer's
// error (alert 10 for a full disk) and the template keeps its changes.
bool WriteTemplate(const unsigned char* name) {
    const bool version1 = leLabelSavedAsVersion1 != 0;
    tb::OSErr err = tb::noErr;
    bool written = false;
    if (version1) {
        // The old format's bounds go to the writer's copies: the editor's items never move.
        std::vector<tb::Handle> copies;
        bool room = true;
        // Copies the list item by item and stops at the first failed allocation; the file is then
        // not written at all and the error is memFullErr.
        for (LabelItemHandle h = leItemListStart; h && room; h = LItem(h).nextItem) {
            tb::Handle copy = tb::NewHandleClear(sizeof(LabelTemplateItem));
            room = copy != nullptr;
            if (!room) break;
            // Constructed in place as a full copy, so its nextItem still points into the editor's
            // list until it is cleared below.
            LabelTemplateItem& item = *new (copy->bytes) LabelTemplateItem(LItem(h));
            UOffsetQDRect(&item.itemBounds, kVersion1BoundsOffset, kVersion1BoundsOffset);
            item.nextItem = nullptr;
            // Links the previous copy to this one, which keeps the items' order in the chain given
            // to the writer.
            if (!copies.empty()) LItem(copies.back()).nextItem = copy;
            copies.push_back(copy);
        }
        if (room) {
            written = WriteLabelTemplateToDisk(leCurrentState, copies.empty() ? nullptr : copies.front(), leCurrentDim,
                                               leFileListPrefs, name, true, true, &err);
        } else {
            err = tb::memFullErr;
        }
        // The copies share the items' data blocks, which stay the items'.
        for (tb::Handle copy : copies) tb::DisposeHandle(copy);
    } else {
        written = WriteLabelTemplateToDisk(leCurrentState, leItemListStart, leCurrentDim, leFileListPrefs, name, true,
                                           false, &err);
    }
    if (!written) {
        FileError(kFileWriteAlert, err != tb::noErr ? err : tb::OSErr(tb::ioErr));
        return false;
    }
    // The name is set before the popup is rebuilt, because LEUpdateTemplateNameMenu selects the
    // item by that name. After Save As it may be a new one.
    PCopy(leCurrentTemplateName, name, sizeof leCurrentTemplateName);
    LEUpdateTemplateNameMenu();
    leSelectedName = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    // Reached only after a successful write, so a failed one still counts as unsaved.
    leTemplateHasBeenSaved = 1;
    return true;
}

// Returns null when the button cannot be created; code that uses the controls tests for that. The
// command is the number DoControlCommand later switches on.
tb::ControlRef PushButton(WindowRef window, const tb::Rect& r, const char* key, uint32_t command) {
    tb::Str255 title;
    UGetLocalizedPString(key, title);
    tb::ControlRef c = nullptr;
    if (tb::CreatePushButtonControl(window, r, title, nullptr, &c) == tb::noErr) {
        tb::SetControlCommandID(c, command);
        tb::SetControlFontStyle(c, kLEControlFont);
    }
    return c;
}

tb::ControlRef Popup(WindowRef window, const tb::Rect& r, const char* key, tb::MenuRef menu, uint32_t command) {
    tb::Str255 title;
    UGetLocalizedPString(key, title);
    tb::ControlRef c = nullptr;
    if (tb::CreatePopupButtonControl(window, r, title, menu, nullptr, &c) == tb::noErr) {
        tb::SetControlCommandID(c, command);
        tb::SetControlFontStyle(c, kLEControlFont);
        // The maximum follows the menu's length but is at least 1, so a popup with an empty or
        // missing menu still has a valid value.
        tb::SetControlMaximum(c, int16_t(std::max<int>(1, menu ? tb::CountMenuItems(menu) : 1)));
    }
    return c;
}

void InsertSubmenu(int16_t id) {
    // A submenu that is already installed is skipped, since the editor can be opened several times
    // in one run.
    if (tb::MenuRef m = tb::GetMenu(id); m && !tb::IsMenuInBar(id)) tb::InsertMenu(m, tb::kInsertHierarchicalMenu);
}

void FillFontMenu() {
    tb::MenuRef fonts = tb::GetMenu(kLEFontNameMenuID);
    if (!fonts) return;
    // Emptied before filling, or each opening of the editor would add every family again.
    ClearMenu(fonts, 1);
    const unsigned char placeholder[] = "\x01?";
    for (const std::string& family : tb::ListFontFamilies()) {
        tb::AppendMenuItemText(fonts, placeholder);
        tb::SetMenuItemTextUTF8(fonts, tb::CountMenuItems(fonts), family);
    }
}

// Other functions test these for null before using them, so they must not keep controls that went
// with the window.
void ForgetControls() {
    leInfoFieldMenu = leFileListPrefBtn = leTemplateNameMenu = leNewTemplateBtn = leSaveTemplateBtn = nullptr;
    leSaveAsTemplateBtn = leRevertTemplateBtn = leDeleteTemplateBtn = leTemplateDimBtn = nullptr;
    sg_lewcViewHScrollBar = sg_lewcViewVScrollBar = nullptr;
    leTemplateNameMenuHandle = nullptr;
}

}  // namespace

WindowInfoHeader* LEWindowRecord() { return leWindow ? GetWindowRecord(leWindow) : nullptr; }

// Tells whether the width and the total height both lie under the old format's limit. In inches
// 3.2 still passes and 3.25 does not; in centimetres 8.128 passes. The save commands drop the old
// format when this is false.
bool LEVersion1Allowed(const LabelTemplateDimensions& dim) {
    // Single-precision lengths against a double limit, as the format was always checked.
    const double limit = (dim.dimFlags & kLTDCentimetres) ? 8.129 : 3.201;
    const float height = dim.bottomHeight + dim.middleHeight + dim.topHeight;
    return dim.templateWidth < limit && height < limit;
}

// Resets the attributes, dimensions and list settings but neither the items nor the name; callers
// clear those themselves.
void LESetUpNewTemplate() {
    LabelTemplateItem s;
    s.itemKind = kLabelArrow;
    s.itemBounds = tb::Rect{0, 0, 0, 0};
    s.lineWidth = 1;
    s.linePattern = 1;
    s.fillPattern = 1;
    s.lineBackColor = s.fillBackColor = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    s.lineForeColor = s.fillForeColor = tb::RGBColor{0, 0, 0};
    s.infoFieldKind = kInfoFileList;
    s.textFont = 1;
    s.textSize = 9;
    s.textStyle = 0;
    s.textJustification = 1;
    s.textDirection = 1;
    s.itemData = nullptr;
    leCurrentState = s;
    leCurrentDim = LabelTemplateDimensions{2.75f, 2.125f, 0.125f, 0.5f, 0};
    leFileListPrefs = FileListPrefs{};
    leFileListPrefs.listFlags = kFLIndentByDepth | kFLUnderlineFolders;
    leFileListPrefs.listColumns = 1;
    leFileListPrefs.useFilter = 0;
    leFileListPrefs.filterName[0] = 0;
    leLabelSavedAsVersion1 = 0;
    areaPatternSelected = 1;
    // A fresh template has nothing to lose, so closing it or opening another asks no question.
    leTemplateHasBeenSaved = 1;
}

// ---------------------------------------------------------------------------
// Opening and closing

void LELabelEditor() {
    // There is one editor at most: a second call brings the window forward and leaves its template
    // alone.
    if (leWindow) {
        USelectWindow(leWindow);
        return;
    }
    ReallocateBuffer();
    tb::SetApplicationCursor(tb::kArrowCursor);
    leCurrentTemplateName[0] = 0;
    DisposeAllItems();
    leMouseStillDown = leDraggingObject = leDraggingMultipleObjects = leResizeObject = leSelectingWithBox = 0;
    tb::HiliteMenu(0);
    LESetUpNewTemplate();

    tb::Point topLeft = leWindowPos;
    // Without a stored corner, h is half the bounds' width less half the window's, and v likewise
    // plus 20. Bounds of 1440 by 900 and a window of 600 by 500 give h = 420 and v = 220.
    if (topLeft.h == -1 && topLeft.v == -1) {
        const tb::Rect b = UGetWindowPositioningBounds();
        topLeft.h = int16_t((b.right - b.left) / 2 - leWindowWidth / 2);
        topLeft.v = int16_t((b.bottom - b.top) / 2 - leWindowHeight / 2 + 20);
    }
    const tb::Rect bounds{topLeft.v, topLeft.h, int16_t(topLeft.v + leWindowHeight),
                          int16_t(topLeft.h + leWindowWidth)};
    WindowRef window = nullptr;
    // leWindow is not set yet, so after a failure the editor still counts as closed and can be
    // opened again.
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, kDocumentWindowAttributes, bounds, &window) != tb::noErr ||
        !window)
        return;
    tb::Str255 title;
    UGetLocalizedPString("misc string template editor title", title);
    tb::SetWTitle(window, title);
    LEWEAddEventHandlersForLabelEditorWindow(window);
    auto* record = new WindowInfoHeader{};
    record->windowType = labelEditorType;
    record->window = window;
    tb::SetWRefCon(window, record);
    // Set before the controls are made, because LEMoveAllControls and others return at once
    // without a window.
    leWindow = window;
    AddWindowToMenu(window);

    leFontMenu = tb::GetMenu(kLEFontMenuID);
    // Installs the font menu and its submenus by running through their numbers, which must be
    // consecutive.
    for (int16_t id = kLEFontMenuID; id <= kLEDirectionMenuID; ++id) InsertSubmenu(id);
    FillFontMenu();
    leArrangementMenu = tb::GetMenu(kLEArrangementMenuID);
    InsertSubmenu(kLEArrangementMenuID);

    tb::SetThemeWindowBackground(window, tb::kThemeBrushDialogBackgroundActive);
    // The control rectangles used below are worked out here, so this has to come before any
    // control is created.
    LECalculateAreaRects(window);
    if (!LEWCSetUpControlsForWindow(window)) {
        // Cleared before the window is closed, so LEWindowClosing would ignore this half-built
        // window.
        leWindow = nullptr;
        DoCloseWindow(window);
        return;
    }
    leInfoFieldMenu = Popup(window, leInfoFieldRect, "label editor string info fields title",
                            tb::GetMenu(kLEInfoFieldMenuID), kLabelEditorWindowControlCommandIdInfoFieldMenu);
    leFileListPrefBtn = PushButton(window, leFileListPrefRect, "label editor string file list preferences title",
                                   kLabelEditorWindowControlCommandIdFileListPrefsButton);
    leTemplateNameMenu = Popup(window, leTemplateNameMenuRect, "label editor string label templates title",
                               tb::GetMenu(kLETemplateNameMenuID), kLabelEditorWindowControlCommandIdTemplateNameMenu);
    leNewTemplateBtn = PushButton(window, leNewTemplateRect, "label editor string new template title",
                                  kLabelEditorWindowControlCommandIdNewTemplateButton);
    leSaveTemplateBtn = PushButton(window, leSaveTemplateRect, "label editor string save title",
                                   kLabelEditorWindowControlCommandIdSaveTemplateButton);
    leSaveAsTemplateBtn = PushButton(window, leSaveAsTemplateRect, "label editor string save as title",
                                     kLabelEditorWindowControlCommandIdSaveAsTemplateButton);
    leRevertTemplateBtn = PushButton(window, leRevertTemplateRect, "label editor string revert title",
                                     kLabelEditorWindowControlCommandIdRevertTemplateButton);
    leDeleteTemplateBtn = PushButton(window, leDeleteTemplateRect, "label editor string delete title",
                                     kLabelEditorWindowControlCommandIdDeleteTemplateButton);
    leTemplateDimBtn = PushButton(window, leTemplateDimRect, "label editor string template dimensions title",
                                  kLabelEditorWindowControlCommandIdTemplateDimensionsButton);
    // LEUpdateTemplateNameMenu fills the popup through this handle and does nothing while it is
    // null.
    leTemplateNameMenuHandle = tb::GetControlPopupMenu(leTemplateNameMenu);
    LEUpdateTemplateNameMenu();
    // Records the starting item; without it LEDoOpenLabel could not tell below that the last used
    // template is a new choice.
    leSelectedName = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    LEMoveAllControls();

    // Selects the last template as a user would and opens it. The new template counts as saved, so
    // no question appears; a name no longer in the popup leaves the editor untitled.
    if (leLastTemplateUsed[0] && leTemplateNameMenuHandle) {
        const int16_t item = FindInMenu(leTemplateNameMenuHandle, 1, leLastTemplateUsed);
        if (item > 0) {
            tb::SetControlValue(leTemplateNameMenu, item);
            LEDoOpenLabel();
        }
    }
    LECheckMenuItems(leCurrentState, leCurrentState);
    // Shown only when the controls and the template are in place.
    tb::ShowWindow(window);
    tb::DrawControls(window);
}

// Clears up when the window goes, whichever way it was closed. Any other window is ignored.
void LEWindowClosing(WindowRef window) {
    if (!window || window != leWindow) return;
    // Stopped before the items are disposed of, so that no further drag step works on them.
    LEWEStopMouseStillDownTimer();
    DisposeAllItems();
    tb::SetApplicationCursor(tb::kArrowCursor);
    tb::DeleteMenu(kLEFontMenuID);
    leMouseStillDown = leDraggingObject = leDraggingMultipleObjects = leResizeObject = leSelectingWithBox = 0;
    leWindow = nullptr;
    // The window takes its controls with it.
    ForgetControls();
}

void LECloseWindow() {
    if (!leWindow) return;
    tb::Rect content;
    // The position is taken before any question, so it is remembered even if closing is then
    // cancelled.
    if (tb::GetWindowBounds(leWindow, tb::kWindowContentRgn, content) == tb::noErr)
        leWindowPos = tb::Point{content.top, content.left};
    tb::Str255 name;
    PopupItemText(leSelectedName, name);
    if (!leTemplateHasBeenSaved) {
        switch (AskAboutUnsavedTemplate()) {
            case 1:
                // A save can fail or its Save As dialog can be cancelled; either way the window
                // stays open with its changes.
                if (!LEDoSave()) {
                    CallOffQuit();
                    return;
                }
                // The save may have renamed the template: the popup now shows it.
                PopupItemText(leSelectedName, name);
                break;
            case 3: break;
            default:
                CallOffQuit();
                return;
        }
    }
    // Kept for the next opening. An untitled template stores the text of popup item 1, which is
    // already selected then, so nothing is loaded.
    PCopy(leLastTemplateUsed, name, sizeof leLastTemplateUsed);
    DoCloseWindow(leWindow);
    ReloadLabelTemplateMenu();
    ClearUndoStack();
}

// ---------------------------------------------------------------------------
// The template popup, controls and scroll ranges

void LEUpdateTemplateNameMenu() {
    // Rebuilds the popup in one of two forms: a named template gets only the template list, an
    // untitled one gets the fixed first entries ahead of it. With three such entries the first
    // template moves from item 1 to item 4, which is why callers read leSelectedName afresh.
    ReloadLabelTemplateMenu();
    tb::MenuRef menu = leTemplateNameMenuHandle;
    if (!menu) return;
    tb::FSRef folder;
    const bool hasFolder = UFindLabelTemplateFolder(false, folder) == tb::noErr;
    ULoadLabelTemplateMenu(menu, hasFolder ? &folder : nullptr, 1);
    // A name that is not in the reloaded list, for instance because its file was deleted, is
    // dropped and the template becomes untitled.
    if (!TemplateUntitled() && FindInMenu(menu, 1, leCurrentTemplateName) == 0) leCurrentTemplateName[0] = 0;
    if (TemplateUntitled()) {
        ClearMenu(menu, 1);
        tb::Str255 first;
        UGetLocalizedPString("label editor string first pop up menu items", first);
        AppendItemList(menu, first);
        // Starts right behind the fixed entries, so loading the templates leaves those in place.
        ULoadLabelTemplateMenu(menu, hasFolder ? &folder : nullptr, int16_t(tb::CountMenuItems(menu) + 1));
    }
    // The maximum goes before the value, as a value above the old maximum would not hold.
    tb::SetControlMaximum(leTemplateNameMenu, int16_t(std::max<int>(1, tb::CountMenuItems(menu))));
    const int16_t item = TemplateUntitled() ? int16_t(1) : FindInMenu(menu, 1, leCurrentTemplateName);
    tb::SetControlValue(leTemplateNameMenu, std::max<int16_t>(1, item));
    if (leWindow) tb::DrawControls(leWindow);
}

// Gives the scroll range on each axis, running from minus to plus the maximum with the template
// centred at 0. A template 300 wide grows to 400 with its margins; in an area 250 wide that makes
// 200 - 125 = 75, rounded down to the even 74. If the area is larger than the template, the result
// is 0.
void LECalculateScrollMax(tb::Point& maximum, tb::Point& viewSize) {
    tb::Rect r = LDCalculateTemplateRect(leCurrentDim);
    UInsetQDRect(&r, -50, -50);
    const tb::Rect& a = leDrawingAreaRect;
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    const int32_t aw = a.right - a.left, ah = a.bottom - a.top;
    const auto even = [](int32_t v) { return v > 0 ? v / 2 * 2 : 0; };
    maximum.h = int16_t(even(rw / 2 - aw / 2));
    maximum.v = int16_t(even(rh / 2 - ah / 2));
    viewSize.h = int16_t(aw);
    viewSize.v = int16_t(ah);
}

// Puts the controls at their current rectangles and sets the scroll bars anew. It is needed after
// any change to the dimensions, since the scroll range comes from them.
void LEMoveAllControls() {
    if (!leWindow) return;
    const std::pair<tb::ControlRef, const tb::Rect*> placed[] = {
        {leInfoFieldMenu, &leInfoFieldRect},         {leFileListPrefBtn, &leFileListPrefRect},
        {leTemplateNameMenu, &leTemplateNameMenuRect}, {leNewTemplateBtn, &leNewTemplateRect},
        {leSaveTemplateBtn, &leSaveTemplateRect},    {leSaveAsTemplateBtn, &leSaveAsTemplateRect},
        {leRevertTemplateBtn, &leRevertTemplateRect}, {leDeleteTemplateBtn, &leDeleteTemplateRect},
        {leTemplateDimBtn, &leTemplateDimRect},
    };
    // Controls that could not be created are skipped.
    for (const auto& [control, rect] : placed)
        if (control) tb::SetControlBounds(control, *rect);
    tb::Point maximum, view;
    LECalculateScrollMax(maximum, view);
    LEWCSetViewHScrollBarRect(leHScrollBarRect);
    LEWCSetViewVScrollBarRect(leVScrollBarRect);
    // The maximum first: a minimum above the old maximum would be pulled down to it.
    LEWCSetViewHScrollBarMaximumValue(maximum.h);
    LEWCSetViewHScrollBarMinimumValue(-maximum.h);
    LEWCSetViewHScrollBarViewSize(view.h);
    LEWCSetViewVScrollBarMaximumValue(maximum.v);
    LEWCSetViewVScrollBarMinimumValue(-maximum.v);
    LEWCSetViewVScrollBarViewSize(view.v);
}

// Delete needs a name, Revert a name and changes, Save only changes, since an untitled template
// goes on to Save As. In an inactive window everything is disabled.
void LECheckControls() {
    if (!leWindow) return;
    const bool active = UIsActiveWindow(leWindow);
    const bool named = !TemplateUntitled();
    const bool changed = leTemplateHasBeenSaved == 0;
    const auto set = [](tb::ControlRef c, bool on) {
        if (c) tb::HiliteControl(c, on ? 0 : tb::kControlInactivePart);
    };
    set(leDeleteTemplateBtn, named && active);
    set(leRevertTemplateBtn, named && changed && active);
    set(leSaveTemplateBtn, changed && active);
    for (tb::ControlRef c : {leSaveAsTemplateBtn, leNewTemplateBtn, leTemplateDimBtn, leTemplateNameMenu}) set(c, active);
    // The info field popup and the file list button follow the selection too.
    if (active) LECheckMenuItems(LEShownAttributes(), LEShownAttributes());
    else {
        set(leInfoFieldMenu, false);
        set(leFileListPrefBtn, false);
    }
    LEWCEnableControls(active);
}

// ---------------------------------------------------------------------------
// Template commands

void LEDoNew() {
    // Cancel, or a save that did not succeed, returns before anything has been touched.
    if (!leTemplateHasBeenSaved) {
        switch (AskAboutUnsavedTemplate()) {
            case 1:
                if (!LEDoSave()) return;
                break;
            case 3: break;
            default: return;
        }
    }
    // The name must be empty before the popup is rebuilt, because only an untitled template gets
    // the fixed first entries.
    leCurrentTemplateName[0] = 0;
    leSelectedName = 1;
    LEUpdateTemplateNameMenu();
    DisposeAllItems();
    LESetUpNewTemplate();
    // The dimensions are back at their defaults, so the scroll ranges have to follow.
    LEMoveAllControls();
    LECheckMenuItems(leCurrentState, leCurrentState);
    Invalidate();
}

void LEDoOpenLabel() {
    if (!leTemplateNameMenu) return;
    const uint16_t v = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    // Choosing the template already shown does nothing, so its unsaved edits are not replaced by
    // the file.
    if (v == leSelectedName) return;
    // For an untitled template item 1 is one of the fixed entries and names no file.
    if (v == 1 && TemplateUntitled()) return;
    const int16_t tool = int16_t(leCurrentState.itemKind - 1);
    const LabelTemplateItem before = leCurrentState;
    tb::Str255 newName;
    // Read before the save below, which can renumber the popup; item v might then be another
    // template.
    PopupItemText(v, newName);
    if (!leTemplateHasBeenSaved) {
        switch (AskAboutUnsavedTemplate()) {
            case 1:
                if (!LEDoSave()) {
                    // The popup already shows the new choice, so it is set back to the template
                    // that stays open.
                    tb::SetControlValue(leTemplateNameMenu, int16_t(leSelectedName));
                    return;
                }
                // A save may have rebuilt the popup: the chosen name still names the template.
                break;
            case 3: break;
            default: tb::SetControlValue(leTemplateNameMenu, int16_t(leSelectedName)); return;
        }
    }
    // The reader is handed the list itself, so the old items have to go first.
    DisposeAllItems();
    if (ReadTemplate(newName)) {
        // The attributes read from the file replaced itemKind as well, so the arrow is set again.
        // The old button's index was saved in tool before the read, for this redraw.
        leCurrentState.itemKind = kLabelArrow;
        LESelectToolButton(tool);
        LESelectToolButton(0);
        LECheckMenuItems(before, leCurrentState);
    } else {
        LECheckMenuItems(before, leCurrentState);
    }
    // Going from untitled to named removes the fixed entries, and a failed read brings them back,
    // so the popup is rebuilt in both cases.
    LEUpdateTemplateNameMenu();
    LEMoveAllControls();
    leSelectedName = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    leTemplateHasBeenSaved = 1;
    Invalidate();
}

// Returns true when the template is stored or had no changes, false when the user gave up or
// writing failed. Callers take false as the sign to stop what they were about to do.
bool LEDoSave() {
    // Once the dimensions have outgrown the old format, the template goes over to the current one.
    if (!LEVersion1Allowed(leCurrentDim)) leLabelSavedAsVersion1 = 0;
    if (TemplateUntitled()) return LEDoSaveAs();
    if (leTemplateHasBeenSaved) return true;
    // A copy, because WriteTemplate sets leCurrentTemplateName from its argument and the popup
    // rebuild can clear it.
    tb::Str31 name;
    PCopy(name, leCurrentTemplateName, sizeof name);
    return WriteTemplate(name);
}

bool LEDoSaveAs() {
    const bool allowed = LEVersion1Allowed(leCurrentDim);
    if (!allowed) leLabelSavedAsVersion1 = 0;
    // The dialog edits this copy, so cancelling leaves the template's own name as it was.
    tb::Str31 name;
    PCopy(name, leCurrentTemplateName, sizeof name);
    bool version1 = leLabelSavedAsVersion1 != 0;
    if (!DoSaveLabelTemplateAsDialog(winInfo, theFrontWindow, name, allowed, version1)) return false;
    const uint8_t oldFormat = leLabelSavedAsVersion1;
    // WriteTemplate takes the format from this global, so it is set before the call and put back
    // if the write fails.
    leLabelSavedAsVersion1 = version1 && allowed ? 1 : 0;
    if (WriteTemplate(name)) return true;
    leLabelSavedAsVersion1 = oldFormat;
    return false;
}

// Throws the edits away and reads the file again, after a question whose default is to keep them.
void LEDoRevert() {
    tb::Str255 name;
    PopupItemText(leSelectedName, name);
    int16_t item = 2;
    DStandardAlert(kAlertCaution, 87, name, nullptr, nullptr, nullptr, kAlertDefault2, &item);
    if (item == 2) return;
    const int16_t tool = int16_t(leCurrentState.itemKind - 1);
    DisposeAllItems();
    // ReadTemplate clears leCurrentTemplateName when it fails and writes it when it succeeds, so
    // it is given a separate copy.
    tb::Str31 current;
    PCopy(current, leCurrentTemplateName, sizeof current);
    if (ReadTemplate(current)) {
        leCurrentState.itemKind = kLabelArrow;
        LESelectToolButton(tool);
        LESelectToolButton(0);
    }
    LEUpdateTemplateNameMenu();
    LEMoveAllControls();
    leSelectedName = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    Invalidate();
    // The read does not set this flag; without it the reverted template would still count as
    // changed.
    leTemplateHasBeenSaved = 1;
}

void LEDoDelete() {
    tb::Str255 name;
    PopupItemText(leSelectedName, name);
    tb::Str255 what;
    UGetLocalizedPString("error message part the label template", what);
    // Only an explicit 1 deletes: an alert that sets nothing leaves 2 and the file stays.
    int16_t item = 2;
    DStandardAlert(kAlertCaution, 66, what, name, nullptr, nullptr, kAlertDefault2, &item);
    if (item != 1) return;
    tb::FSRef folder;
    // Each step runs only if the one before succeeded, so err keeps the first failure. A name that
    // cannot be made into a file name ends as bdNamErr and nothing is deleted.
    tb::OSErr err = UFindLabelTemplateFolder(false, folder);
    std::string fileName;
    if (err == tb::noErr && !LabelFileName(name, fileName)) err = tb::bdNamErr;
    if (err == tb::noErr) err = tb::FSDeleteObject(tb::FSRefChild(folder, fileName));
    if (err != tb::noErr) {
        FileError(kFileDeleteAlert, err);
        return;
    }
    // May still ask about unsaved changes: saving writes the file again, and Cancel keeps the
    // items open although their file is gone.
    LEDoNew();
    // A template that was not saved again keeps its name only while its file exists.
    if (!TemplateUntitled()) {
        LEUpdateTemplateNameMenu();
        leSelectedName = uint16_t(tb::GetControlValue(leTemplateNameMenu));
    }
}

void LEDoDimensions() {
    // The dialog works on a copy, so cancelling changes nothing.
    LabelTemplateDimensions copy = leCurrentDim;
    if (!LDoLabelTemplateDimensionsDialog(LEWindowRecord(), leWindow, copy)) return;
    leCurrentDim = copy;
    // The area rectangles are recalculated before the controls are moved, because
    // LEMoveAllControls places them and sets the scroll range from those rectangles.
    if (leWindow) LECalculateAreaRects(leWindow);
    LEMoveAllControls();
    Invalidate();
    leTemplateHasBeenSaved = 0;
}

namespace {

// Runs the command of a control. The return value says whether it was handled; the file list
// button returns false even though its dialog has run.
bool DoControlCommand(uint32_t commandID) {
    switch (commandID) {
        case kLabelEditorWindowControlCommandIdInfoFieldMenu:
            LEHandleInfoFieldMenu();
            return true;
        case kLabelEditorWindowControlCommandIdFileListPrefsButton:
            // One button with two uses: for a selected item of another kind it edits the text put
            // before the field, otherwise the file list's settings.
            if (leSelectedItem && leSelectionCount > 0 && LItem(leSelectedItem).infoFieldKind != kInfoFileList) {
                Str255 prompt;
                UGetLocalizedPString("dialog box string preceed LTE field with prompt", prompt);
                if (DoLETextDialog(leSelectedItem, prompt)) {
                    leTemplateHasBeenSaved = 0;
                    LEDrawRefreshWindowContent();
                }
            } else if (DoLEFileListPrefDialog()) {
                leTemplateHasBeenSaved = 0;
            }
            // The window is redrawn whether the dialog was confirmed or cancelled.
            Invalidate();
            return false;
        case kLabelEditorWindowControlCommandIdTemplateNameMenu: LEDoOpenLabel(); return true;
        case kLabelEditorWindowControlCommandIdNewTemplateButton: LEDoNew(); return true;
        case kLabelEditorWindowControlCommandIdSaveTemplateButton: LEDoSave(); return true;
        case kLabelEditorWindowControlCommandIdSaveAsTemplateButton: LEDoSaveAs(); return true;
        case kLabelEditorWindowControlCommandIdRevertTemplateButton: LEDoRevert(); return true;
        case kLabelEditorWindowControlCommandIdDeleteTemplateButton: LEDoDelete(); return true;
        case kLabelEditorWindowControlCommandIdTemplateDimensionsButton: LEDoDimensions(); return true;
        default: return false;
    }
}

}  // namespace

// Commands such as the dimensions dialog clear the saved flag without touching the buttons, so the
// refresh after every command is what enables Save.
bool LEHandleControlCommandId(WindowRef, uint32_t commandID) {
    const bool handled = DoControlCommand(commandID);
    // The click went to the control, not through the window's mouse handler.
    LECheckControls();
    return handled;
}

// ---------------------------------------------------------------------------
// Menus

void LEAdjustMenusForLabelEditorWindow() {
    const auto menu = [](int16_t id) { return tb::GetMenuHandle(id); };
    // Item 0 stands for the whole menu, here and below.
    if (tb::MenuRef m = menu(kApplicationMenuID)) tb::DisableMenuItem(m, 0);
    if (tb::MenuRef file = menu(kFileMenuID)) {
        tb::EnableMenuItem(file, 0);
        // Works from a fixed list, so items left enabled for another window are switched off here;
        // item 4 alone is then enabled by name.
        for (uint16_t i : {1, 2, 5, 6, 7, 9, 11, 12, 14}) tb::DisableMenuItem(file, i);
        tb::EnableMenuItem(file, 4);
    }
    if (tb::MenuRef edit = menu(kEditMenuID)) {
        tb::EnableMenuItem(edit, 0);
        // Item 1 gets its default text back and is disabled, so it does not go on offering an undo
        // from another window.
        SetItemTextKey(edit, 1, "undo string default");
        tb::DisableMenuItem(edit, 1);
        for (uint16_t i : {3, 4, 6}) {
            // Items 3, 4 and 6 act on the selection and need at least one item, while item 5
            // depends only on LECanPaste.
            if (leSelectionCount != 0) tb::EnableMenuItem(edit, i);
            else tb::DisableMenuItem(edit, i);
        }
        if (LECanPaste()) tb::EnableMenuItem(edit, 5);
        else tb::DisableMenuItem(edit, 5);
        tb::DisableMenuItem(edit, 8);
        // Needs at least one item in the template and the arrow tool, as choosing another tool
        // clears the selection.
        if (leItemListStart && leCurrentState.itemKind == kLabelArrow) tb::EnableMenuItem(edit, 10);
        else tb::DisableMenuItem(edit, 10);
    }
    for (int16_t id : {kPreferencesMenuID, kItemsMenuID, kSearchMenuID, kDisksMenuID, kLabelsMenuID})
        if (tb::MenuRef m = menu(id)) tb::DisableMenuItem(m, 0);
    if (tb::MenuRef view = menu(kViewMenuID)) {
        tb::EnableMenuItem(view, 0);
        for (uint16_t i : {1, 3, 5}) tb::DisableMenuItem(view, i);
        tb::EnableMenuItem(view, 7);
    }
    // Whole menus were switched on or off above, and their titles show it only once the bar is
    // drawn again.
    tb::DrawMenuBar();
}
