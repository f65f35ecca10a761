// The dialog toolkit: numbered dialogs with their Ctrl-key letters, the
// modal loop with its key rules and one-level undo in an edit field, the menu
// bracket of modal work, the standard alerts and the error wrappers. Every
// alert of the system goes through DStandardAlert; tests install an answerer
// in place of the window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "Toolbox/Dialogs.h"
#include "Toolbox/Events.h"
#include "Toolbox/MacTypes.h"

enum AlertType : int16_t { kAlertStop = 0, kAlertNote = 1, kAlertCaution = 2 };

// AlertFlags: low 4 bits the default button, high byte the cancel button.
constexpr uint16_t kAlertDefault1 = 1;
constexpr uint16_t kAlertDefault2 = 2;
constexpr uint16_t kAlertDefault1Cancel2 = 0x201;

// The key string of the alert being shown (character i: the Ctrl-key letter
// of button i, '~' none), its length, and its cancel button (0xFFFF none).
extern tb::Str255 dAlertDLOGKeys;
extern int16_t dAlertKeysCount;
extern uint16_t dAlertCancelItem;

// Shows alert `number` with ^0..^3 replaced by p0..p3 (each may be null) and
// stores the button chosen into itemOut when given.
tb::OSErr DStandardAlert(int16_t type, int16_t number, const unsigned char* p0, const unsigned char* p1,
                         const unsigned char* p2, const unsigned char* p3, uint16_t flags, int16_t* itemOut);

// The same with UTF-8 texts for ^0..^3: names that Mac Roman cannot hold
// show whole.
tb::OSErr DStandardAlertUTF8(int16_t type, int16_t number, const std::array<std::string, 4>& texts, uint16_t flags,
                             int16_t* itemOut);

// A stop alert after which the program ends at once.
[[noreturn]] void DeathAlert(int16_t number);
[[noreturn]] void SimpleDeathAlert(int16_t number);

// Error wrappers: a stop alert with ^0 = the error number as text.
void FileError(int16_t number, tb::OSErr error);
void MemoryError(int16_t number, tb::OSErr error);
void ShowNoMoreRAMBox(int16_t number);

// What an alert was asked to show, for the answerer.
struct AlertRequest {
    int16_t type;
    int16_t number;
    const unsigned char* params[4];
    uint16_t flags;
    std::string message;      // the main text and the explanation, in UTF-8,
    std::string explanation;  // with the parameters filled in
};
// The answerer stands in for the user: it returns the button chosen. While
// none is installed, alerts are shown in a window (or, with no display, the
// default button is taken and the alert printed to stderr).
using AlertAnswerer = std::function<int16_t(const AlertRequest&)>;
void SetAlertAnswerer(AlertAnswerer answerer);

// ---- Dialogs ----

using DialogRef = tb::DialogRef;
// The dialog loaded last and its key string (character i: the Ctrl-key
// letter of item i, '~' none).
extern DialogRef dDLOGKeysDialog;
extern tb::Str255 dDLOGKeysKeys;
// The modal undo text and the edit item it belongs to.
extern tb::Str255 undoString;
extern uint16_t undoStringField;

// Loads dialog `dialogID` (invisible) with its key string into `keys`, and
// holds drops back until DDisposeDialog; null when it cannot be loaded.
DialogRef DLoadDialog(int16_t dialogID, tb::Str255 keys);
void DDisposeDialog(DialogRef dialog);
// The first enabled item whose key is `character` (ASCII letters in either case); -1 none.
int16_t DCheckForDLOGKey(DialogRef dialog, const unsigned char* keys, uint32_t character);

// The bracket of every modal dialog: the menus as wholes, and the modal undo text.
void DisableAllMenus();
void EnableAllMenus();
// The bracket of a file dialog: menus (when asked), drag and drop and queued drops.
void DBeginModalBracket(bool disableMenus);
void DEndModalBracket(bool enableMenus);

// One round of event service for a nested loop (progress windows): waits at
// most `sleepTicks`; redraws are served, input to other windows dropped.
void DServeNestedEvents(uint32_t sleepTicks);

// The cursors the toolkit and long operations show.
enum DCursorKind { kCursorArrow, kCursorIBeam, kCursorWatch, kCursorSpinning };
void DSetCursor(DCursorKind kind);

// The modal loop: waits for and handles events until one chooses an item.
// Answers the item, 0 when an event was handled without a choice (call
// again), 2 at once while a quit is pending. With an edit field, Ctrl-V, C
// and X work on the clipboard, Ctrl-Z swaps the field with the undo text,
// and the text never grows past maxChars.
struct WindowInfoHeader;
int16_t HandleMModal(WindowInfoHeader* record, tb::WindowRef window, DialogRef dialog, tb::EventRecord& event,
                     bool returnIsDefault, bool hasEditText, int16_t editItem, int16_t maxChars,
                     const unsigned char* keys);
// Suspend and resume for nested loops.
void DHandleOSEvt(const tb::EventRecord& event);

// User items, drawn in the dialog's coordinates. LineDrawProc (a user item
// procedure): an item under 15 pixels high is a groove line along its top
// edge, a taller one a groove box.
void LineDrawProc(DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
// A titled group box around `rect` (in the context's coordinates): the title
// (Mac Roman, small system font, cut in the middle to fit) stands on the
// box's top edge, 5 pixels in from its left.
void DDrawFrameBorderWithText(tb::CGContextRef context, DialogRef dialog, const tb::Rect& rect,
                              const unsigned char* title);
