// The label services the application core calls, as far as they reach
// without the label windows: no preview or editor is open before those exist.
#include "Sources/Labels/labelServices.h"

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"

WindowRef lpParent = nullptr;
tb::Str31 currentLabelSheetLayoutName = {0};

void LPCloseWindow() {
    // The preview window, once it exists, remembers its place and goes here.
    lpParent = nullptr;
}

void LECloseWindow() {
    // The label editor, once it exists, asks about its template here.
}

void SetupDefaultLabelSheet(tb::MenuRef menu) {
    const uint16_t count = tb::CountMenuItems(menu);
    for (uint16_t i = 1; i <= count; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(menu, i, text);
        if (defaultLabelSheetLayout[0] == 0 || !tb::PStrEqual(text, defaultLabelSheetLayout)) continue;
        tb::CheckMenuItem(menu, i, true);
        tb::PStrCopy(currentLabelSheetLayoutName, text, sizeof currentLabelSheetLayoutName);
        return;
    }
    defaultLabelSheetLayout[0] = 0;
    if (count == 0) return;
    tb::Str255 first;
    tb::GetMenuItemText(menu, 1, first);
    tb::PStrCopy(currentLabelSheetLayoutName, first, sizeof currentLabelSheetLayoutName);
}
