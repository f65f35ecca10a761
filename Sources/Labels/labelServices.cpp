// The label services the application core calls, as far as they reach
// without the label windows: no preview or editor is open before those exist.
#include "Sources/Labels/labelServices.h"

WindowRef lpParent = nullptr;
tb::Str31 currentLabelSheetLayoutName = {0};

void LPCloseWindow() {
    // The preview window, once it exists, remembers its place and goes here.
    lpParent = nullptr;
}

void LECloseWindow() {
    // The label editor, once it exists, asks about its template here.
}
