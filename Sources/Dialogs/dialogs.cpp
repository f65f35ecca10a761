// The dialog toolkit: loading and disposing of numbered dialogs, their key
// letters, the modal bracket, and the standard alert with its fatal and
// error-number variants. An alert's texts, buttons and Ctrl-key letters are
// localized keys of its number.
#include "Sources/Dialogs/dialogs.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Alerts.h"
#include "Toolbox/Text.h"

tb::Str255 dAlertDLOGKeys = {0};
int16_t dAlertKeysCount = 0;
uint16_t dAlertCancelItem = 0xFFFF;
DialogRef dDLOGKeysDialog = nullptr;
tb::Str255 dDLOGKeysKeys = {0};
tb::Str255 undoString = {0};
uint16_t undoStringField = 0;

namespace {

AlertAnswerer sAnswerer;

std::string TextOf(const unsigned char* p) { return tb::PStrToUTF8(p); }

// The alert's main text or explanation with ^0..^3 filled in.
std::string AlertText(const char* keyFormat, int16_t number, const unsigned char* const params[4]) {
    tb::Str255 tmpl, text;
    UGetLocalizedPStringForIndex(keyFormat, number, tmpl);
    UReplaceParamText(tmpl, params[0], params[1], params[2], params[3], text);
    return TextOf(text);
}

// Button texts: one button, a cancel button with two or more keys, an other
// button with three or more. Empty texts take the desktop's own.
std::vector<std::string> AlertButtons(int16_t number, int16_t keysCount) {
    static const char* const kKeys[3] = {"alert button 1 text %ld", "alert button 2 text %ld",
                                         "alert button 3 text %ld"};
    int count = keysCount < 1 ? 1 : (keysCount > 3 ? 3 : keysCount);
    std::vector<std::string> buttons;
    for (int i = 0; i < count; ++i) {
        tb::Str255 text;
        UGetLocalizedPStringForIndex(kKeys[i], number, text);
        buttons.push_back(TextOf(text));
    }
    return buttons;
}

// Escape chooses button 2 when the key string marks it with a full stop,
// else the cancel button of the flags, if any.
int16_t EscapeButton(int16_t cancelButton) {
    if (dAlertKeysCount >= 2 && dAlertDLOGKeys[2] == '.') return 2;
    return cancelButton;
}

int16_t ShowAlert(int16_t type, int16_t number, const unsigned char* const params[4], uint16_t flags) {
    int16_t defaultButton = int16_t(flags & 0xF);
    int16_t cancelButton = int16_t(flags >> 8);
    std::string message = AlertText("alert main text %ld", number, params);
    std::string explanation = AlertText("alert sub text %ld", number, params);
    if (sAnswerer) {
        AlertRequest request{type, number, {params[0], params[1], params[2], params[3]}, flags, message,
                             explanation};
        return sAnswerer(request);
    }
    std::vector<std::string> buttons = AlertButtons(number, dAlertKeysCount);
    std::string hotKeys(reinterpret_cast<const char*>(dAlertDLOGKeys + 1), dAlertDLOGKeys[0]);
    return tb::RunStandardAlert(type, message, explanation, buttons, defaultButton, EscapeButton(cancelButton),
                                hotKeys);
}

void ErrorAlert(int16_t number, tb::OSErr error) {
    tb::Str255 text;
    UNumToString(error, text);
    DStandardAlert(kAlertStop, number, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

}  // namespace

tb::OSErr DStandardAlert(int16_t type, int16_t number, const unsigned char* p0, const unsigned char* p1,
                         const unsigned char* p2, const unsigned char* p3, uint16_t flags, int16_t* itemOut) {
    DADisablePendingDragActions();
    DDDisableDragAndDrop();
    UGetLocalizedPStringForIndex("alert hot keys %ld", number, dAlertDLOGKeys);
    dAlertKeysCount = dAlertDLOGKeys[0];
    dAlertCancelItem = uint16_t(flags >> 8);
    const unsigned char* params[4] = {p0, p1, p2, p3};
    int16_t item = ShowAlert(type, number, params, flags);
    if (itemOut) *itemOut = item;
    dAlertDLOGKeys[0] = 0;
    dAlertKeysCount = 0;
    dAlertCancelItem = 0xFFFF;
    DDEnableDragAndDrop();
    DAEnablePendingDragActions();
    return tb::noErr;
}

DialogRef DLoadDialog(int16_t dialogID, tb::Str255 keys) {
    UGetLocalizedPStringForIndex("DLOG keys string %ld", dialogID - 127, keys);
    DialogRef dialog = nullptr;
    if (tb::NewDialogFromResource(dialogID, dialog) != tb::noErr) return nullptr;
    dDLOGKeysDialog = dialog;
    tb::PStrCopy(dDLOGKeysKeys, keys, sizeof dDLOGKeysKeys);
    DADisablePendingDragActions();
    DDDisableDragAndDrop();
    return dialog;
}

void DDisposeDialog(DialogRef dialog) {
    if (!dialog) return;
    tb::DisposeDialog(dialog);
    if (dDLOGKeysDialog == dialog) {
        dDLOGKeysDialog = nullptr;
        dDLOGKeysKeys[0] = 0;
    }
    DDEnableDragAndDrop();
    DAEnablePendingDragActions();
}

namespace {

char FoldKey(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

}  // namespace

int16_t DCheckForDLOGKey(DialogRef dialog, const unsigned char* keys, uint32_t character) {
    if (!keys || character == 0 || character >= 0x80) return -1;
    char c = FoldKey(char(character));
    for (int i = 1; i <= keys[0]; ++i) {
        char k = char(keys[i]);
        if (k != '~' && FoldKey(k) == c && tb::GetDialogItemHilite(dialog, int16_t(i)) != 255) return int16_t(i);
    }
    return -1;
}

void DisableAllMenus() {
    undoString[0] = 0;
    // Menu seam: menus 400 to 407 are disabled as wholes once the menu bar exists.
}

void EnableAllMenus() {
    // Menu seam: menus 400 to 407 are enabled as wholes once the menu bar exists.
}

void DBeginModalBracket(bool disableMenus) {
    if (disableMenus) DisableAllMenus();
    DDDisableDragAndDrop();
    DADisablePendingDragActions();
}

void DEndModalBracket(bool enableMenus) {
    DAEnablePendingDragActions();
    DDEnableDragAndDrop();
    if (enableMenus) EnableAllMenus();
}

void DServeNestedEvents(uint32_t sleepTicks) { tb::DialogServeEvents(sleepTicks); }

void DSetCursor(DCursorKind kind) {
    static const tb::CursorKind kKinds[] = {tb::kArrowCursor, tb::kIBeamCursor, tb::kWatchCursor,
                                            tb::kSpinningCursor};
    tb::SetApplicationCursor(kKinds[kind]);
}

void DeathAlert(int16_t number) {
    DStandardAlert(kAlertStop, number, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    std::exit(1);
}

void SimpleDeathAlert(int16_t number) { DeathAlert(number); }

void FileError(int16_t number, tb::OSErr error) { ErrorAlert(error == tb::dskFulErr ? 10 : number, error); }

void SaveFileError(CatalogWindowInfo* cInfo, int16_t number, tb::OSErr error) {
    (void)cInfo;
    tb::Str255 text;
    UNumToString(error, text);
    int16_t item = 0;
    DStandardAlert(kAlertStop, error == tb::dskFulErr ? 10 : number, text, nullptr, nullptr, nullptr, kAlertDefault1,
                   &item);
    // Integrity seam: button 2 ends the long operation and runs the catalog's
    // integrity check once both exist.
}

void MemoryError(int16_t number, tb::OSErr error) { ErrorAlert(number, error); }

void ShowNoMoreRAMBox(int16_t number) { ErrorAlert(number, tb::memFullErr); }

void SetAlertAnswerer(AlertAnswerer answerer) { sAnswerer = std::move(answerer); }
