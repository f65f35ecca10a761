// The label editor's tool palette: which tool draws the next item.
#pragma once

#include <cstdint>

// A click at height v (window coordinates) in the tool palette chooses the
// tool of that button; leaving the arrow clears the selection.
void LEHandleToolPaletteClick(int16_t v);
