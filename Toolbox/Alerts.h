// Standard alerts: a modal message with up to three buttons, numbered from 1
// (the default). Stands in for StandardAlert; shown as a GtkMessageDialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Toolbox/Windows.h"

namespace tb {

// Alert types: 0 stop, 1 note, 2 caution.
enum : int16_t { kAlertStopType = 0, kAlertNoteType = 1, kAlertCautionType = 2 };

// Shows a modal alert and returns the 1-based button chosen. `title` is the
// main message, `message` the explanation. An empty button text takes the
// desktop's own text (OK, Cancel). `cancelButton` (0 = none) is what Escape
// chooses. `hotKeys`: character i is the Ctrl-key letter of button i + 1
// ('~' for none). The alert stands over the modal window being run, else the
// front window; when neither is shown, alone. An alert that cannot be shown
// (no display) is printed to stderr and answers its cancel button where it
// has one, else its default button; so does an alert closed by anything but
// the user.
int16_t RunStandardAlert(int16_t type, const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons, int16_t defaultButton, int16_t cancelButton,
                         const std::string& hotKeys = std::string());

// The button a key press chooses in an alert (0 = none): Escape the cancel
// button; Ctrl with an ASCII character the button whose hot key it is, in
// either case. `ch` is the key's character (0 when it has none).
int16_t AlertButtonForKey(uint32_t ch, bool escape, bool ctrl, const std::string& hotKeys, size_t buttonCount,
                          int16_t cancelButton);

// Test seams: `hook` runs once each alert is on the screen; the text, the
// window it stands over (null when alone) and a key pressed into it.
void AlertSetShownHookForTests(std::function<void()> hook);
bool AlertTestIsShown();
std::string AlertTestText();
WindowRef AlertTestParent();
void AlertTestPressKey(uint32_t keyval, bool ctrl);  // a GDK key value

}  // namespace tb
