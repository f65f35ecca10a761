// Numbered dialogs and their items, and the progress window of long
// operations. Stands in for the Dialog Manager: a dialog is the GtkBuilder
// file Resources/dialogs/NNN.ui, a GtkFixed whose children item1..itemN are
// the items. GTK never changes an item's value by itself: a click, a chosen
// popup entry or a key typed into a field is an item hit, and the caller
// sets values. Built on GTK 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/MacTypes.h"

namespace tb {

struct Dialog;
using DialogRef = Dialog*;

// Item kinds, by the widget that stands for the item.
enum DialogItemKind : int16_t {
    kDialogOtherItem = 0,
    kDialogButtonItem,
    kDialogCheckBoxItem,
    kDialogRadioButtonItem,
    kDialogPopupItem,
    kDialogEditTextItem,     // GtkEntry, or GtkTextView for a field of several lines
    kDialogStaticTextItem,
    kDialogUserItem,         // GtkDrawingArea
    kDialogListItem,         // GtkScrolledWindow holding a GtkTreeView
};

// Loads dialog `dialogID` from the bundle, invisible, titled by its file.
OSErr NewDialogFromResource(int16_t dialogID, DialogRef& out);
// The same from GtkBuilder text (a layout the bundle does not carry).
OSErr NewDialogFromBuilderText(const std::string& xml, DialogRef& out);
void DisposeDialog(DialogRef dialog);
void ShowDialog(DialogRef dialog);
// Brings the dialog in front of every window of the application.
void SelectDialog(DialogRef dialog);
// True while the dialog is the active window.
bool IsDialogActive(DialogRef dialog);

int16_t CountDITL(DialogRef dialog);
DialogItemKind GetDialogItemKind(DialogRef dialog, int16_t item);
// The item's rectangle in the dialog's coordinates.
Rect GetDialogItemRect(DialogRef dialog, int16_t item);

// Check boxes and radio buttons 0 or 1; popups the 1-based entry; buttons 0.
int16_t GetDialogItemValue(DialogRef dialog, int16_t item);
void SetDialogItemValue(DialogRef dialog, int16_t item, int16_t value);
// Control highlight: 0 active, 255 disabled, any other value shown pressed.
int16_t GetDialogItemHilite(DialogRef dialog, int16_t item);
void HiliteDialogItem(DialogRef dialog, int16_t item, int16_t hilite);
void SetDialogItemTitle(DialogRef dialog, int16_t item, const std::string& utf8);
void ShowDialogItem(DialogRef dialog, int16_t item, bool shown);

// The entries of a popup item, UTF-8, replacing the ones it had; the value
// becomes 1 (0 when there are none). An entry "-" is a separator line.
void SetDialogPopupItems(DialogRef dialog, int16_t item, const std::vector<std::string>& utf8);
int16_t CountDialogPopupItems(DialogRef dialog, int16_t item);
// The text of entry `entry` (from 1) of a popup item; empty past the last.
std::string GetDialogPopupItemText(DialogRef dialog, int16_t item, int16_t entry);

// Text of an edit or static text item, UTF-8.
std::string GetDialogItemText(DialogRef dialog, int16_t item);
void SetDialogItemText(DialogRef dialog, int16_t item, const std::string& utf8);
// Selects characters start..end of an edit item (end -1: to the end) and
// gives it the keyboard focus.
void SelectDialogItemText(DialogRef dialog, int16_t item, int start, int end);
// The edit item that has the keyboard focus; 0 when none.
int16_t GetDialogKeyboardFocusItem(DialogRef dialog);
// The item of any kind that has the keyboard focus; 0 when none.
int16_t GetDialogFocusedItem(DialogRef dialog);
// The clipboard commands on the focused edit item.
void DialogCut(DialogRef dialog);
void DialogCopy(DialogRef dialog);
void DialogPaste(DialogRef dialog);

// Which button Return chooses, framed as the default.
void SetDialogDefaultItem(DialogRef dialog, int16_t item);
// Shows a button pressed for `ticks`, the screen updated meanwhile.
void FlashDialogItem(DialogRef dialog, int16_t item, uint32_t ticks);
// Draws user items: the routine is called with the item's Cairo context
// (opaque here) and rectangle whenever GTK draws the item.
using UserItemProc = void (*)(DialogRef dialog, int16_t item, void* context, const Rect& rect, void* refCon);
void SetDialogUserItemProc(DialogRef dialog, int16_t item, UserItemProc proc, void* refCon);
// Asks for the item to be drawn again.
void InvalDialogItem(DialogRef dialog, int16_t item);

// Item hits. Each click on a button, check box, radio button or popup entry,
// and each change of an edit item's text, is queued in order. A key press in
// the dialog is held back for the caller: it answers whether the key is
// handed on to the focused field as typing.
bool DialogHasPendingHit(DialogRef dialog);
int16_t DialogNextHit(DialogRef dialog);          // 0 when none
struct DialogKey {
    uint32_t character = 0;   // Unicode, 0 for none
    bool command = false;     // the Ctrl key
    bool returnKey = false, enterKey = false, escapeKey = false;
};
bool DialogNextKey(DialogRef dialog, DialogKey& key);
// Hands the last key DialogNextKey answered to the focused field.
void DialogTypeKey(DialogRef dialog);

// Where the pointer is, in the dialog's coordinates; false when it is not over the dialog.
bool GetDialogMouse(DialogRef dialog, Point& where);
// The desktop's alert sound.
void SysBeep();
// The beeps sounded so far in the run (tests count them).
uint32_t SysBeepCount();

// Runs pending work of the main loop once, waiting at most `ticks` for some;
// true when something was served.
bool DialogServeEvents(uint32_t ticks);

// Test seam: acts on a dialog as a user would.
void DialogTestClickItem(DialogRef dialog, int16_t item);
// Chooses entry `entry` (from 1) of a popup item, which is a hit even when it
// was the one shown.
void DialogTestChoosePopupItem(DialogRef dialog, int16_t item, int16_t entry);
// A key pressed and released (a GDK key value), as the keyboard sends it.
void DialogTestPressKey(DialogRef dialog, uint32_t keyval, bool ctrl);
// A click of the primary button at a point of the dialog (its coordinates),
// delivered to the window found there as the window system finds it, so
// that whatever lies on top at that point gets it.
bool DialogTestClickAt(DialogRef dialog, Point where);
void DialogTestSetClipboardText(const std::string& utf8);
std::string DialogTestClipboardText();

// The pointer over every window of the application.
// The list's cursors: up-down and left-right resize, open and closed hand;
// the cross of drawing tools.
enum CursorKind {
    kArrowCursor,
    kIBeamCursor,
    kWatchCursor,
    kSpinningCursor,
    kRowResizeCursor,
    kColResizeCursor,
    kGrabCursor,
    kGrabbingCursor,
    kCrossCursor,
};
void SetApplicationCursor(CursorKind kind);
// The kind last set.
CursorKind ApplicationCursor();

// ---- The progress window of long operations ----
// A small window with a line of text, an optional second line, a progress
// bar and an optional Stop button. While it is up, other windows of the
// application are redrawn but take no input. Esc, Ctrl+period and the Stop
// button ask the operation to stop.
struct ProgressWindowSpec {
    std::string title, text, auxText;
    bool hasAuxText = false;
    bool abortable = false;
    Point position{-1, -1};   // top left on the screen; -1, -1 for the default place
};
bool OpenProgressWindow(const ProgressWindowSpec& spec);
void CloseProgressWindow();
bool ProgressWindowIsOpen();
// The bar: value of maximum; a maximum of 0 shows an indeterminate bar that moves.
void SetProgressBar(int32_t value, int32_t maximum);
void SetProgressTexts(const std::string& text, const std::string& auxText);
// Stop requests since the last call (Esc, Ctrl+period or the button).
bool TakeProgressStopRequest();
void SetProgressStopEnabled(bool enabled);
bool ProgressStopEnabled();
// Shows the Stop button pressed for `ticks`.
void FlashProgressStop(uint32_t ticks);
// Where the user has dragged the window; -1, -1 when it was not moved.
Point ProgressWindowPosition();
// Test seam: what a user would do to the progress window.
void ProgressTestPressKey(uint32_t keyval, bool ctrl);
void ProgressTestClickStop();
void ProgressTestState(std::string& title, int32_t& value, int32_t& maximum, bool& stopShown);

// ---- Growing and changing a dialog's items ----
// Dialogs whose rows come and go. A fragment is Resources/dialogs/NNN.ui
// holding a GtkFixed "items" whose children item1..itemN are its items.

// Appends the fragment's items as items n+1.., each at its place in the
// fragment plus the top left of item `relativeTo` (0: the dialog's origin).
OSErr AppendDITL(DialogRef dialog, int16_t fragmentID, int16_t relativeTo);
// The same from GtkBuilder text.
OSErr AppendDITLFromBuilderText(DialogRef dialog, const std::string& xml, int16_t relativeTo);
// Removes the last `count` items (hits still queued for them are dropped).
void ShortenDITL(DialogRef dialog, int16_t count);
// Moves an item so that its top left is (left, top), or moves and sizes it.
void MoveDialogItem(DialogRef dialog, int16_t item, int16_t left, int16_t top);
void SetDialogItemRect(DialogRef dialog, int16_t item, const Rect& rect);
// The size of the dialog's content, and a new one (the window follows).
void GetDialogSize(DialogRef dialog, int16_t& width, int16_t& height);
void SizeDialog(DialogRef dialog, int16_t width, int16_t height);
// Whether an item is shown.
bool IsDialogItemShown(DialogRef dialog, int16_t item);

// A user item that takes clicks: each press of the primary button on it is a
// hit, and where it was (dialog coordinates) is kept for the caller.
void SetDialogUserItemClickable(DialogRef dialog, int16_t item);
Point GetDialogItemClickPoint(DialogRef dialog, int16_t item);
void DialogTestClickUserItem(DialogRef dialog, int16_t item, Point where);

// Little arrows: a user item turned into a pair of small up and down
// buttons; a click on either is a hit on the item, and the part clicked is
// kept until the next click.
enum LittleArrowsPart : int16_t { kLittleArrowsNoPart = 0, kLittleArrowsUpPart = 20, kLittleArrowsDownPart = 21 };
void MakeDialogLittleArrows(DialogRef dialog, int16_t item);
int16_t GetDialogLittleArrowsPart(DialogRef dialog, int16_t item);
void DialogTestClickLittleArrows(DialogRef dialog, int16_t item, bool up);

// Colour swatches before the entries of a popup item, one per entry from 1
// (an entry without `shown` has a blank place); the texts stay plain.
struct PopupSwatch {
    bool shown = false;
    uint16_t red = 0, green = 0, blue = 0;
};
void SetDialogPopupSwatches(DialogRef dialog, int16_t item, const std::vector<PopupSwatch>& swatches);
// The swatch shown before entry `entry`; shown false when none.
PopupSwatch GetDialogPopupSwatch(DialogRef dialog, int16_t item, int16_t entry);

// ---- Lists ----
// A list item is a GtkScrolledWindow holding a GtkTreeView in the layout:
// one column of text rows, 13 pixels high, in the application font at 9
// points, on a white ground. Several rows can be selected: a click selects
// its row alone, Shift extends the selection from the row clicked last,
// Ctrl adds or removes one row. Ctrl+A selects every row; Up and Down select
// the row above the first or below the last selected one (the last or the
// first row when none is), with Shift added to the selection; these keys are
// the list's before anything else of the dialog sees them. Every click, such
// key and other change of the selection is a hit on the item. Rows count
// from 0.
void SetDialogListRows(DialogRef dialog, int16_t item, const std::vector<std::string>& utf8);
int32_t CountDialogListRows(DialogRef dialog, int16_t item);
std::string GetDialogListRowText(DialogRef dialog, int16_t item, int32_t row);
void SetDialogListRowText(DialogRef dialog, int16_t item, int32_t row, const std::string& utf8);
// Inserts a row before `row`; at or past the end it is appended. Not selected.
void InsertDialogListRow(DialogRef dialog, int16_t item, int32_t row, const std::string& utf8);
void DeleteDialogListRows(DialogRef dialog, int16_t item, int32_t row, int32_t count);
bool IsDialogListRowSelected(DialogRef dialog, int16_t item, int32_t row);
// The selected rows in order.
std::vector<int32_t> GetDialogListSelection(DialogRef dialog, int16_t item);
void SelectDialogListRow(DialogRef dialog, int16_t item, int32_t row, bool selected);
void ClearDialogListSelection(DialogRef dialog, int16_t item);
// True once after the second click of a double click on the list (the
// hits of both clicks may be waiting: only one of them acts on it).
bool DialogListTakeDoubleClick(DialogRef dialog, int16_t item);
// A row's rectangle in the dialog's coordinates (empty when it is not laid out).
Rect GetDialogListRowRect(DialogRef dialog, int16_t item, int32_t row);
// Test seam: a click on a row as the mouse gives it, with the modifier keys
// held (a double click is two clicks, the second reported as such), and a
// key pressed with Shift and Ctrl as given.
void DialogTestClickListRow(DialogRef dialog, int16_t item, int32_t row, bool shift, bool ctrl, bool doubleClick);
void DialogTestPressKeyWithShift(DialogRef dialog, uint32_t keyval, bool shift, bool ctrl);

}  // namespace tb
