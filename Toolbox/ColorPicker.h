// The desktop's colour chooser, run modal in front of our front window.
#pragma once

#include <functional>
#include <string>

#include "Toolbox/Drawing.h"

namespace tb {

// Asks for a colour, starting from `colour`, with `prompt` as the title.
// True with the chosen colour in `colour` (each channel round(x × 65535));
// false, with `colour` untouched, when the user cancels.
bool GetColor(const std::string& prompt, RGBColor& colour);

// Test seam: the hook runs once the chooser is shown; from it
// ColorPickerTestRespond chooses a colour (or cancels) as a user would.
void SetColorPickerHookForTests(std::function<void()> hook);
void ColorPickerTestRespond(bool ok, const RGBColor& colour = RGBColor{});
// The title and the first colour of the chooser shown (for tests).
std::string ColorPickerTestTitle();
RGBColor ColorPickerTestStartColour();

}  // namespace tb
