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
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Alerts.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "Toolbox/Text.h"

// Shows numbered alerts and runs the event loop behind modal dialogs. The alert calls convert
// their parameters and meet in RunAlert, which puts the button letters into shared globals, holds
// drops back while the alert is up and empties the globals afterwards. Dialogs go from DLoadDialog
// through repeated HandleMModal calls to DDisposeDialog, which must follow each successful load
// because it releases the hold on drops. Inside HandleMModal keys, item hits and window events are
// told apart, while undoString and the sKnown values carry the edit field's state between calls.
// Drawing procedures for group boxes close the toolkit.
tb::Str255 dAlertDLOGKeys = {0};
int16_t dAlertKeysCount = 0;
uint16_t dAlertCancelItem = 0xFFFF;
DialogRef dDLOGKeysDialog = nullptr;
tb::Str255 dDLOGKeysKeys = {0};
tb::Str255 undoString = {0};
uint16_t undoStringField = 0;

namespace {

// Nested loops take every event but the high-level ones, which wait for the main loop.
constexpr uint16_t kNestedLoopMask = 0xFBFF;
// A tick is a sixtieth of a second, so an idle pass of HandleMModal waits about 83 ms before its
// caller gets another turn.
constexpr uint32_t kModalSleepTicks = 5;
constexpr uint32_t kFlashTicks = 7;

}  // namespace

namespace {

// While this is empty it tests false and ShowAlert opens the real alert.
AlertAnswerer sAnswerer;

std::string TextOf(const unsigned char* p) { return tb::PStrToUTF8(p); }

// The alert's main text or explanation with ^0..^3 filled in by UTF-8
// texts, so that a name Mac Roman cannot hold shows whole.
std::string AlertText(const char* keyFormat, int16_t number, const std::string* params) {
    // The template is scanned as Mac Roman bytes, and plain characters gather in run. A parameter
    // first flushes run into UTF-8 and is then appended as it is, so the two encodings never share
    // a conversion. With "Delete ^0?" and "Photos", "Delete " is flushed, "Photos" appended, and
    // "?" goes out with the last flush.
    tb::Str255 tmpl;
    UGetLocalizedPStringForIndex(keyFormat, number, tmpl);
    std::string text, run;
    const auto flush = [&] {
        text += tb::MacRomanToUTF8(reinterpret_cast<const unsigned char*>(run.data()), run.size());
        run.clear();
    };
    for (size_t i = 1; i <= tmpl[0]; ++i) {
        const unsigned char c = tmpl[i];
        // Past the last character next is 0, so a lone backslash or caret at the end is kept as
        // plain text.
        const unsigned char next = i < tmpl[0] ? tmpl[i + 1] : 0;
        if (c == '\\' && (next == 'r' || next == 'n')) {
            run += char(13);
            ++i;
        } else if (c == '^' && next >= '0' && next <= '3') {
            flush();
            // Inserted text is not scanned again, so a name that itself contains ^1 shows just as
            // it is.
            text += params[next - '0'];
            ++i;
        } else {
            run += char(c);
        }
    }
    flush();
    return text;
}

// Button texts: one button, a cancel button with two or more keys, an other
// button with three or more. Empty texts take the desktop's own.
std::vector<std::string> AlertButtons(int16_t number, int16_t keysCount) {
    static const char* const kKeys[3] = {"alert button 1 text %ld", "alert button 2 text %ld",
                                         "alert button 3 text %ld"};
    // The length of the key string decides the number of buttons, held between 1 and 3: an empty
    // string still gives one button, five letters give three. The limit also keeps the index into
    // kKeys in range.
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
    // The count is tested first because byte 2 of the Pascal string holds a letter only when the
    // string has two or more; byte 0 is the length.
    if (dAlertKeysCount >= 2 && dAlertDLOGKeys[2] == '.') return 2;
    return cancelButton;
}

int16_t ShowAlert(int16_t type, int16_t number, const unsigned char* const params[4], const std::string texts[4],
                  uint16_t flags) {
    // Flags of 0x201 split into default button 1 and cancel button 2; plain 1 gives cancel button
    // 0, meaning none.
    int16_t defaultButton = int16_t(flags & 0xF);
    int16_t cancelButton = int16_t(flags >> 8);
    std::string message = AlertText("alert main text %ld", number, texts);
    std::string explanation = AlertText("alert sub text %ld", number, texts);
    if (sAnswerer) {
        // The request borrows the caller's parameter pointers, which for UTF-8 alerts lead into a
        // local array, so an answerer that wants them later has to copy the strings.
        AlertRequest request{type, number, {params[0], params[1], params[2], params[3]}, flags, message,
                             explanation};
        return sAnswerer(request);
    }
    std::vector<std::string> buttons = AlertButtons(number, dAlertKeysCount);
    std::string hotKeys(reinterpret_cast<const char*>(dAlertDLOGKeys + 1), dAlertDLOGKeys[0]);
    return tb::RunStandardAlert(type, message, explanation, buttons, defaultButton, EscapeButton(cancelButton),
                                hotKeys);
}

// The globals are filled before ShowAlert because it and EscapeButton read them, and emptied
// afterwards so that no letters outlast the alert. Drops are held back for the whole time and
// released in the reverse order.
int16_t RunAlert(int16_t type, int16_t number, const unsigned char* const params[4], const std::string texts[4],
                 uint16_t flags) {
    DADisablePendingDragActions();
    DDDisableDragAndDrop();
    UGetLocalizedPStringForIndex("alert hot keys %ld", number, dAlertDLOGKeys);
    dAlertKeysCount = dAlertDLOGKeys[0];
    dAlertCancelItem = uint16_t(flags >> 8);
    const int16_t item = ShowAlert(type, number, params, texts, flags);
    dAlertDLOGKeys[0] = 0;
    dAlertKeysCount = 0;
    dAlertCancelItem = 0xFFFF;
    DDEnableDragAndDrop();
    DAEnablePendingDragActions();
    return item;
}

// The error number becomes ^0 of the alert. The button chosen is dropped, since itemOut is null;
// SaveFileError calls DStandardAlert itself because it needs the answer.
void ErrorAlert(int16_t number, tb::OSErr error) {
    tb::Str255 text;
    UNumToString(error, text);
    DStandardAlert(kAlertStop, number, text, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
}

}  // namespace

tb::OSErr DStandardAlert(int16_t type, int16_t number, const unsigned char* p0, const unsigned char* p1,
                         const unsigned char* p2, const unsigned char* p3, uint16_t flags, int16_t* itemOut) {
    const unsigned char* params[4] = {p0, p1, p2, p3};
    // A null parameter leaves its text empty, so its ^n simply vanishes from the message. The raw
    // pointers travel along as well, which lets an answerer tell null from an empty string.
    std::string texts[4];
    for (int i = 0; i < 4; ++i)
        if (params[i]) texts[i] = TextOf(params[i]);
    const int16_t item = RunAlert(type, number, params, texts, flags);
    if (itemOut) *itemOut = item;
    return tb::noErr;
}

tb::OSErr DStandardAlertUTF8(int16_t type, int16_t number, const std::array<std::string, 4>& texts, uint16_t flags,
                             int16_t* itemOut) {
    // The answerer of tests still sees each text in Mac Roman.
    tb::Str255 macRoman[4];
    const unsigned char* params[4];
    for (int i = 0; i < 4; ++i) {
        tb::UTF8ToPStr(texts[size_t(i)], macRoman[i], sizeof macRoman[i]);
        params[i] = macRoman[i];
    }
    // The message is built from the UTF-8 originals, so whatever the Mac Roman copies lose in
    // conversion or to their 255-character limit is still shown.
    const int16_t item = RunAlert(type, number, params, texts.data(), flags);
    if (itemOut) *itemOut = item;
    return tb::noErr;
}

DialogRef DLoadDialog(int16_t dialogID, tb::Str255 keys) {
    // Key strings are numbered from 1 and dialogs from 128: dialog 128 reads string 1, dialog 137
    // string 10.
    UGetLocalizedPStringForIndex("DLOG keys string %ld", dialogID - 127, keys);
    DialogRef dialog = nullptr;
    // On failure drag and drop has not been disabled and the globals still describe the previous
    // dialog, so the caller has nothing to undo. Only keys has been overwritten by then.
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
    // The letters are cleared only if they still belong to this dialog; when another one was
    // loaded since, its letters stay. After disposal the reference is only compared, never
    // followed.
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

// The position in the key string is the item number. A hilite of 255 marks a disabled item, which
// is passed over, so when two items share a letter the first enabled one answers. Typing '~'
// matches nothing, because that character marks items without a letter.
int16_t DCheckForDLOGKey(DialogRef dialog, const unsigned char* keys, uint32_t character) {
    if (!keys || character == 0 || character >= 0x80) return -1;
    char c = FoldKey(char(character));
    for (int i = 1; i <= keys[0]; ++i) {
        char k = char(keys[i]);
        if (k != '~' && FoldKey(k) == c && tb::GetDialogItemHilite(dialog, int16_t(i)) != 255) return int16_t(i);
    }
    return -1;
}

namespace {

// The menus of the bar, as wholes.
void SetAllMenusEnabled(bool enabled) {
    // Item 0 stands for the menu itself, so the menu's single items keep their own enabled states.
    // The bar is redrawn once, after the last menu.
    for (tb::MenuID id = 400; id <= 407; ++id) {
        tb::MenuRef menu = tb::GetMenuHandle(id);
        if (!menu) continue;
        if (enabled) tb::EnableMenuItem(menu, 0);
        else tb::DisableMenuItem(menu, 0);
    }
    tb::DrawMenuBar();
}

}  // namespace

void DisableAllMenus() {
    // Emptying the undo text keeps Ctrl-Z in the next dialog from bringing back text of an earlier
    // one.
    undoString[0] = 0;
    SetAllMenusEnabled(false);
}

void EnableAllMenus() { SetAllMenusEnabled(true); }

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

void DHandleOSEvt(const tb::EventRecord& event) {
    // The top byte of message tells the kind of OS event. Anything but suspend or resume is
    // ignored, and resumeFlag then separates the two.
    if ((event.message >> 24) != tb::suspendResumeMessage) return;
    bool resume = (event.message & tb::resumeFlag) != 0;
    gInBackground = resume ? 0 : 1;
    gJustBecameActive = resume;
    DSetCursor(kCursorArrow);
}

void DServeNestedEvents(uint32_t sleepTicks) {
    tb::EventRecord event;
    // One call takes one event at most, so a long operation has to call this again and again for
    // its windows to stay drawn.
    if (!tb::WaitNextEvent(kNestedLoopMask, event, sleepTicks)) return;
    switch (event.what) {
        case tb::updateEvt: HandleUpdate(event); break;
        case tb::osEvt: DHandleOSEvt(event); break;
        default: break;  // input to other windows waits until the operation is over
    }
}

// ---- The modal loop ----

namespace {

// What the edit field held after the last event the loop handled.
DialogRef sKnownDialog = nullptr;
int16_t sKnownItem = 0;
// The baseline that AfterFieldChange measures an edit against. HandleMModal reloads it when the
// dialog or the field changes.
std::string sKnownText;

std::string FieldText(DialogRef dialog, int16_t item) { return tb::GetDialogItemText(dialog, item); }

tb::Str255& UTF8ToUndo(const std::string& text, tb::Str255& out) {
    tb::UTF8ToPStr(text, out, sizeof out);
    return out;
}

int16_t Flash(DialogRef dialog, int16_t item) {
    tb::FlashDialogItem(dialog, item, kFlashTicks);
    return item;
}

// After the field changed: a change of more than one character (a paste or
// a cut) can be undone; the text never stays longer than maxChars.
void AfterFieldChange(DialogRef dialog, int16_t editItem, int16_t maxChars) {
    std::string after = FieldText(dialog, editItem);
    tb::Str255 before, now;
    UTF8ToUndo(sKnownText, before);
    UTF8ToUndo(after, now);
    // The length bytes are promoted to int, so neither difference wraps. Going from 10 to 11
    // characters counts as typing and records nothing; going from 10 to 14 stores the old text for
    // Ctrl-Z.
    if (now[0] - before[0] > 1 || before[0] - now[0] > 1) {
        tb::PStrCopy(undoString, before, sizeof undoString);
        undoStringField = uint16_t(editItem);
    }
    // A limit of 0 means no limit. With a limit of 20, a paste that makes 30 characters is cut to
    // the first 20 and the caret goes to the end. The cast cannot overflow, since maxChars is at
    // most now[0] here.
    if (maxChars > 0 && now[0] >= maxChars) {
        now[0] = uint8_t(maxChars);
        after = tb::PStrToUTF8(now);
        tb::SetDialogItemText(dialog, editItem, after);
        tb::SelectDialogItemText(dialog, editItem, maxChars, maxChars);
    }
    sKnownText = after;
}

// Ctrl with a letter in a dialog with an edit field.
int16_t EditCommandKey(DialogRef dialog, int16_t editItem, const unsigned char* keys, uint32_t c) {
    switch (c >= 'a' && c <= 'z' ? c - 32 : c) {
        case 'V':
            // Stored before the paste, because AfterFieldChange does not record a paste that
            // changes the length by one character or none.
            UTF8ToUndo(FieldText(dialog, editItem), undoString);
            undoStringField = uint16_t(editItem);
            tb::DialogPaste(dialog);
            return 0;
        case 'C': tb::DialogCopy(dialog); return 0;
        case 'X': tb::DialogCut(dialog); return 0;
        case 'Z': {
            if (undoString[0] == 0) return 0;
            std::string current = FieldText(dialog, editItem);
            std::string restored = tb::PStrToUTF8(undoString);
            // The text to restore was copied out first, so the current text can take its place in
            // undoString and the next Ctrl-Z swaps them back.
            UTF8ToUndo(current, undoString);
            tb::SetDialogItemText(dialog, editItem, restored);
            tb::SelectDialogItemText(dialog, editItem, 0, -1);
            // The baseline moves along with the swap; otherwise the next field hit would be
            // measured against the text from before it and could overwrite the undo text.
            sKnownText = restored;
            return 0;
        }
        default: {
            int16_t item = DCheckForDLOGKey(dialog, keys, c);
            // An unmatched Ctrl key answers 0 and is used up, so it never reaches the field as a
            // typed letter.
            return item > 0 ? Flash(dialog, item) : 0;
        }
    }
}

// A key pressed in the dialog; -1 when it goes on to the field as typing.
int16_t DialogKeyDown(DialogRef dialog, const tb::DialogKey& key, bool returnIsDefault, bool hasEditText,
                      int16_t editItem, const unsigned char* keys) {
    if (key.command) {
        if (hasEditText) return EditCommandKey(dialog, editItem, keys, key.character);
        int16_t item = DCheckForDLOGKey(dialog, keys, key.character);
        return item > 0 ? Flash(dialog, item) : 0;
    }
    // Enter chooses item 1 whatever returnIsDefault says, which leaves a key for OK in dialogs
    // where Return goes to the field.
    if (key.enterKey) return Flash(dialog, 1);
    if (key.returnKey) {
        if (returnIsDefault) return Flash(dialog, 1);
        return hasEditText ? -1 : 0;
    }
    if (key.escapeKey) return Flash(dialog, 2);
    // Every other key is the dialog's own: typing in the field, Tab moving
    // the focus, Space ticking the focused box or pressing the focused button.
    return -1;
}

// The next item hit of the dialog; the edit field's rules apply to its changes.
int16_t NextHit(DialogRef dialog, bool hasEditText, int16_t editItem, int16_t maxChars) {
    int16_t item = tb::DialogNextHit(dialog);
    if (item && hasEditText && item == editItem) AfterFieldChange(dialog, editItem, maxChars);
    return item;
}

}  // namespace

int16_t HandleMModal(WindowInfoHeader*, tb::WindowRef, DialogRef dialog, tb::EventRecord& event, bool returnIsDefault,
                     bool hasEditText, int16_t editItem, int16_t maxChars, const unsigned char* keys) {
    // A pending quit answers like Cancel before the dialog is touched, so dialogs stacked on each
    // other close one after another.
    if (gQuitEvent) return 2;
    if (hasEditText) {
        // The undo text belongs to one edit item. Moving to another empties it, so that Ctrl-Z
        // cannot put one field's text into another.
        if (undoStringField != uint16_t(editItem)) undoString[0] = 0;
        if (sKnownDialog != dialog || sKnownItem != editItem) {
            sKnownDialog = dialog;
            sKnownItem = editItem;
            sKnownText = FieldText(dialog, editItem);
        }
    }
    for (;;) {
        // The dialog's own input first: its keys, then its item hits.
        tb::DialogKey key;
        if (tb::DialogNextKey(dialog, key)) {
            int16_t item = DialogKeyDown(dialog, key, returnIsDefault, hasEditText, editItem, keys);
            if (item >= 0) return item;
            // The key was left to the dialog, so it is handed on and the hit it may cause is
            // collected at once, with the undo and length rules applied.
            tb::DialogTypeKey(dialog);
            return NextHit(dialog, hasEditText, editItem, maxChars);
        }
        if (int16_t item = NextHit(dialog, hasEditText, editItem, maxChars)) return item;
        if (hasEditText) {
            bool overField = false;
            tb::Rect r = tb::GetDialogItemRect(dialog, editItem);
            tb::Point where;
            if (tb::GetDialogMouse(dialog, where))
                overField = where.v >= r.top && where.v < r.bottom && where.h >= r.left && where.h < r.right;
            DSetCursor(overField ? kCursorIBeam : kCursorArrow);
        }
        ReallocateBuffer();
        if (!tb::WaitNextEvent(kNestedLoopMask, event, kModalSleepTicks)) {
            // A hit may have arrived during the wait; another pass fetches it. Otherwise 0 goes
            // back on each idle wait, which gives the caller its regular turn.
            if (tb::DialogHasPendingHit(dialog)) continue;
            return 0;
        }
        switch (event.what) {
            case tb::mouseDown: {
                tb::WindowRef clicked = nullptr;
                // Clicks that FindWindow places on a window beep and are dropped, which is what
                // makes the dialog modal. Clicks in the menu bar or on no window are dropped
                // silently.
                if (tb::FindWindow(event, &clicked) != tb::inMenuBar && clicked) tb::SysBeep();
                return 0;
            }
            case tb::updateEvt: HandleUpdate(event); continue;
            case tb::osEvt: DHandleOSEvt(event); return 0;
            default: continue;
        }
    }
}

void DSetCursor(DCursorKind kind) {
    // Indexed by DCursorKind, so the entries must keep the order of that enum.
    static const tb::CursorKind kKinds[] = {tb::kArrowCursor, tb::kIBeamCursor, tb::kWatchCursor,
                                            tb::kSpinningCursor};
    tb::SetApplicationCursor(kKinds[kind]);
}

void DeathAlert(int16_t number) {
    DStandardAlert(kAlertStop, number, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    // std::exit runs exit handlers and static destructors but does not unwind the stack, so local
    // objects of the callers are not destroyed.
    std::exit(1);
}

void SimpleDeathAlert(int16_t number) { DeathAlert(number); }

// A full disk always shows alert 10 in place of the caller's number.
void FileError(int16_t number, tb::OSErr error) { ErrorAlert(error == tb::dskFulErr ? 10 : number, error); }

void MemoryError(int16_t number, tb::OSErr error) { ErrorAlert(number, error); }

void ShowNoMoreRAMBox(int16_t number) { ErrorAlert(number, tb::memFullErr); }

void SetAlertAnswerer(AlertAnswerer answerer) { sAnswerer = std::move(answerer); }

// ---------------------------------------------------------------------------
// User items

void LineDrawProc(DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    auto c = static_cast<tb::CGContextRef>(context);
    if (rect.bottom - rect.top < 15) {
        // Dark on the item's top row, light on the next.
        UDrawGrooveLineInContext(c, nullptr, int16_t(rect.left + 1), int16_t(rect.top + 2), int16_t(rect.right + 1),
                                 int16_t(rect.top + 2));
    } else {
        UDrawGrooveBoxInContext(c, nullptr, &rect);
    }
}

namespace {

// The title cut in the middle, with an ellipsis, until it fits `maxWidth`.
std::string FitTitle(const unsigned char* title, double maxWidth, tb::TextExtent& extent) {
    std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
    const auto measure = [&](const std::string& t) {
        return tb::MeasureThemeText(reinterpret_cast<const unsigned char*>(t.data()), t.size(), tb::kSmallSystemFont, 0);
    };
    extent = measure(text);
    if (extent.width <= maxWidth) return text;
    std::string kept = text;
    std::string cut;
    // Each pass drops the middle byte, and Mac Roman has one byte per character, so any cut is
    // clean. "ABCDEF" becomes "ABC…EF", then "AB…EF". The last try is the ellipsis alone; if even
    // that is too wide, the result is empty and the caller draws no title.
    while (!kept.empty()) {
        kept.erase(kept.size() / 2, 1);
        cut = kept.substr(0, (kept.size() + 1) / 2) + '\xC9' + kept.substr((kept.size() + 1) / 2);  // Mac Roman ellipsis
        extent = measure(cut);
        if (extent.width <= maxWidth) return cut;
    }
    extent = tb::TextExtent{};
    return std::string();
}

}  // namespace

void DDrawFrameBorderWithText(tb::CGContextRef c, DialogRef, const tb::Rect& rect, const unsigned char* title) {
    tb::Rect box = rect;
    box.top = int16_t(box.top + 1);
    UDrawGrooveBoxInContext(c, nullptr, &box);
    if (!title || title[0] == 0) return;
    tb::TextExtent extent;
    // The 10 pixels taken off the width leave 5 free on each side of the title.
    const std::string text = FitTitle(title, rect.right - rect.left - 10, extent);
    if (text.empty()) return;
    const tb::CGRect titleBox = tb::CGRectMake(rect.left + 5, box.top - extent.height / 2, extent.width, extent.height);
    // The groove is already drawn, so the title's rectangle is painted light grey over it first;
    // without that the line would run through the letters.
    tb::CGContextSetRGBFillColor(c, 0xEEEE / 65535.0, 0xEEEE / 65535.0, 0xEEEE / 65535.0, 1);
    tb::CGContextFillRect(c, titleBox);
    tb::DrawThemeText(c, reinterpret_cast<const unsigned char*>(text.data()), text.size(), tb::kSmallSystemFont, titleBox,
                      0, tb::CGColor{0, 0, 0, 1});
}
