// The label services the application core calls, as far as they reach
// without the label editor's window: no editor is open before it exists.
#include "Sources/Labels/labelServices.h"

tb::Str31 currentLabelSheetLayoutName = {0};

void LECloseWindow() {
    // The label editor, once it exists, asks about its template here.
}
