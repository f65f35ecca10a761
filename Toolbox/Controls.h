// Controls: scroll bars, push buttons and edit text fields placed at absolute rectangles in a
// window's content. Stands in for the Control Manager; built on GtkScrollbar
// and GtkButton.
//
// How callers use it:
// - Values are 16-bit as the Control Manager's are (callers that need more
//   map their range onto it). A scroll bar's thumb shows viewSize against
//   the range minimum..maximum; it is vertical when its rectangle is taller
//   than wide. A rectangle with no width or height hides the control.
// - A click is reported to the control's action routine with the part hit:
//   arrows (kControlUpButtonPart, kControlDownButtonPart), the track above
//   or below the thumb (page parts), or kControlIndicatorPart after the
//   thumb was dragged, the new value already set. For a scroll bar the action
//   decides every value change itself (GTK never moves the thumb on its own);
//   a push button's action gets kControlButtonPart.
// - A popup button shows its title and the text of the item its value names
//   (1 = the first item of its menu); a click opens the menu under it
//   (PopUpMenuSelect), and a choice sets the value and reaches the action as
//   kControlMenuPart. Its maximum is the caller's: set it to the item count.
// - A push button or popup button with a command ID (SetControlCommandID)
//   also sends {kEventClassCommand, kEventCommandProcess} with that ID
//   (event->commandID) to its window's target after each click or choice.
// - HiliteControl(c, 255) makes a control inactive, 0 active again.
// - Tests press a part with TrackControlPart, which runs what a click does.
#pragma once

#include <cstdint>
#include <string>

#include "Toolbox/Drawing.h"
#include "Toolbox/Events.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Menus.h"

namespace tb {

struct Control;
using ControlRef = Control*;
using ControlPartCode = int16_t;
using ControlActionProcPtr = void (*)(ControlRef control, ControlPartCode part);

enum : ControlPartCode {
    kControlNoPart = 0,
    kControlMenuPart = 2,
    kControlButtonPart = 10,
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
    kControlInactivePart = 255,
};

OSStatus CreateScrollBarControl(WindowRef window, const Rect& bounds, int16_t value, int16_t minimum, int16_t maximum,
                                int16_t viewSize, ControlActionProcPtr action, ControlRef* outControl);
// `title`: a Mac Roman length-prefixed string, shown as plain text.
OSStatus CreatePushButtonControl(WindowRef window, const Rect& bounds, const unsigned char* title,
                                 ControlActionProcPtr action, ControlRef* outControl);
// `title`: Mac Roman, plain text, may be empty. The menu stays the caller's.
OSStatus CreatePopupButtonControl(WindowRef window, const Rect& bounds, const unsigned char* title, MenuRef menu,
                                  ControlActionProcPtr action, ControlRef* outControl);
MenuRef GetControlPopupMenu(ControlRef control);
// Test seam: what choosing item `item` of the popup's menu does.
void PopupButtonTestChoose(ControlRef control, uint16_t item);
void SetControlCommandID(ControlRef control, uint32_t commandID);
// SetControlFontStyle: a push button's or popup button's text in the
// style's size (points as the drawing layer counts them), its padding made
// small so that the button keeps to a short rectangle.
void SetControlFontStyle(ControlRef control, const TextStyle& style);
uint32_t GetControlCommandID(ControlRef control);
// A progress bar shows value against minimum..maximum; an indeterminate one
// pulses each time its value is set or it is made indeterminate again.
OSStatus CreateProgressBarControl(WindowRef window, const Rect& bounds, int16_t value, int16_t minimum,
                                  int16_t maximum, bool indeterminate, ControlRef* outControl);
void SetControlIndeterminate(ControlRef control, bool indeterminate);
bool IsControlIndeterminate(ControlRef control);
// A push button's or popup button's title (Mac Roman, length-prefixed).
void SetControlTitle(ControlRef control, const unsigned char* title);
void GetControlTitle(ControlRef control, unsigned char* title);
void DisposeControl(ControlRef control);

// A one-line field of Unicode text (UTF-8) over the content, in the font
// number, size and face of `style`, without a frame of its own. The keys the
// window's handlers pass on reach it while it has the keyboard focus. It
// keeps one level of undo: the text before the last change (a key or one of
// the editing commands below), which EditTextUndo swaps with the text.
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect& bounds, const std::string& utf8,
                                      const TextStyle& style, ControlRef* outControl);
std::string GetEditTextUTF8(ControlRef control);
void SetEditTextUTF8(ControlRef control, const std::string& utf8);  // also forgets the undo text
// Gives the field the keyboard focus, its whole text selected.
void SetKeyboardFocusToEditText(ControlRef control);
bool EditTextHasFocus(ControlRef control);
// The selection as character offsets (start == end: the insertion point).
void GetEditTextSelection(ControlRef control, int& start, int& end);
// The editing commands: through the desktop clipboard for cut, copy and paste.
void EditTextCut(ControlRef control);
void EditTextCopy(ControlRef control);
void EditTextPaste(ControlRef control);
void EditTextClear(ControlRef control);
void EditTextSelectAll(ControlRef control);
void EditTextUndo(ControlRef control);
bool EditTextCanUndo(ControlRef control);

int16_t GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, int16_t value);  // clamped to the range
int16_t GetControlMinimum(ControlRef control);
void SetControlMinimum(ControlRef control, int16_t minimum);
int16_t GetControlMaximum(ControlRef control);
void SetControlMaximum(ControlRef control, int16_t maximum);
int16_t GetControlViewSize(ControlRef control);
void SetControlViewSize(ControlRef control, int16_t viewSize);

void SetControlReference(ControlRef control, void* refCon);
void* GetControlReference(ControlRef control);
void SetControlAction(ControlRef control, ControlActionProcPtr action);
WindowRef GetControlOwner(ControlRef control);

// Content-local rectangles.
void GetControlBounds(ControlRef control, Rect& bounds);
void SetControlBounds(ControlRef control, const Rect& bounds);
void MoveControl(ControlRef control, int16_t left, int16_t top);
void SizeControl(ControlRef control, int16_t width, int16_t height);

void ShowControl(ControlRef control);
void HideControl(ControlRef control);
bool IsControlVisible(ControlRef control);
void HiliteControl(ControlRef control, ControlPartCode part);
ControlPartCode GetControlHilite(ControlRef control);

// Redraws the window's controls.
void DrawControls(WindowRef window);

// Runs what a click on `part` of the control does (its action routine).
void TrackControlPart(ControlRef control, ControlPartCode part);

// The thumb as GTK draws it: where it starts and how long it is, each a
// fraction of the scroll bar's track.
void GetScrollBarThumb(ControlRef control, double& start, double& length);
// Test seam: the user drags the thumb so that it starts `fraction` of the
// way along its travel (0 the top or left, 1 the end), as GTK reports it.
void ScrollBarTestDragThumb(ControlRef control, double fraction);

}  // namespace tb
