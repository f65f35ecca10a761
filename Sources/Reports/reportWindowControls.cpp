// The report scroll bar: a long scroll bar whose value is the 1-based number
// of the first row in view, so a million rows scroll on the 16-bit control.
#include "Sources/Reports/reportWindowControls.h"

#include <algorithm>

#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Reports/reportDrawing.h"
#include "Toolbox/Windows.h"

// One flag for all report windows, not a field of the record, so it can't tell which window the
// drag is over.
bool g_rIsDragFocus = false;

// Makes the bar inside the record itself. The action handler later compares the bar's address with
// this field, so the record must stay where it is in memory while the bar exists.
bool RWCSetUpControlsForWindow(WindowRef window, ReportWindowInfo* record) {
    const tb::Rect empty{};
    record->vScrollBar = LongScrollBar{};
    if (UNewLongScrollBar(&record->vScrollBar, window, &empty, 0, 0, 0, ReportVScrollBarActionHandler) != tb::noErr)
        return false;
    // The creation call takes value, minimum and maximum but no view size, so that is set once the
    // bar exists.
    USetLongScrollBarView(&record->vScrollBar, 1);
    return true;
}

void RWCDisposeControls(ReportWindowInfo* record) { UDisposeLongScrollBar(&record->vScrollBar); }

// Does nothing while the bar has no control behind it.
void RWCSetVScrollBarRect(ReportWindowInfo* r, const tb::Rect& bounds) {
    if (tb::ControlRef c = UGetLongScrollBarControlH(&r->vScrollBar)) tb::SetControlBounds(c, bounds);
}
int32_t RWCGetVScrollBarViewSize(ReportWindowInfo* r) { return UGetLongScrollBarView(&r->vScrollBar); }
void RWCSetVScrollBarViewSize(ReportWindowInfo* r, int32_t v) { USetLongScrollBarView(&r->vScrollBar, v); }
int32_t RWCGetVScrollBarCurrentValue(ReportWindowInfo* r) { return UGetLongScrollBarValue(&r->vScrollBar); }
void RWCSetVScrollBarCurrentValue(ReportWindowInfo* r, int32_t v) { USetLongScrollBarValue(&r->vScrollBar, v); }
int32_t RWCGetVScrollBarMinimumValue(ReportWindowInfo* r) { return UGetLongScrollBarMinimum(&r->vScrollBar); }
void RWCSetVScrollBarMinimumValue(ReportWindowInfo* r, int32_t v) { USetLongScrollBarMinimum(&r->vScrollBar, v); }
int32_t RWCGetVScrollBarMaximumValue(ReportWindowInfo* r) { return UGetLongScrollBarMaximum(&r->vScrollBar); }
void RWCSetVScrollBarMaximumValue(ReportWindowInfo* r, int32_t v) { USetLongScrollBarMaximum(&r->vScrollBar, v); }

// Leaves one row of the old page in sight: a view of 20 rows steps 19. A view of 1 or 0 would give
// 0 or -1, which max raises to 1.
int32_t RPageStep(ReportWindowInfo* r) {
    // With a big list font only one row, or none, may fit: a page still moves.
    return std::max<int32_t>(1, RWCGetVScrollBarViewSize(r) - 1);
}

// There is no range test here: at row 1 this asks for 0 and relies on the bar to hold the value at
// its minimum.
void RScrollUp(ReportWindowInfo* r) { RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarCurrentValue(r) - 1); }
void RScrollDown(ReportWindowInfo* r) { RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarCurrentValue(r) + 1); }
void RPageUp(ReportWindowInfo* r) { RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarCurrentValue(r) - RPageStep(r)); }
void RPageDown(ReportWindowInfo* r) {
    RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarCurrentValue(r) + RPageStep(r));
}
// Asks the bar for its minimum instead of assuming row 1, because a new bar has range 0.
void RScrollToTop(ReportWindowInfo* r) { RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarMinimumValue(r)); }
void RScrollToBottom(ReportWindowInfo* r) { RWCSetVScrollBarCurrentValue(r, RWCGetVScrollBarMaximumValue(r)); }

void ReportVScrollBarActionHandler(tb::ControlRef control, tb::ControlPartCode part) {
    LongScrollBar* bar = UGetLongScrollBarOfControl(control);
    ReportWindowInfo* r = ReportRecordOf(tb::GetControlOwner(control));
    // Goes on only when the control belongs to a report window and is that record's own bar.
    if (!bar || !r || bar != &r->vScrollBar) return;
    switch (part) {
        case tb::kControlUpButtonPart: RScrollUp(r); break;
        case tb::kControlDownButtonPart: RScrollDown(r); break;
        case tb::kControlPageUpPart: RPageUp(r); break;
        case tb::kControlPageDownPart: RPageDown(r); break;
        // The user has already moved the thumb, so the 32-bit value is brought up to date from the
        // control rather than stepped.
        case tb::kControlIndicatorPart: UUpdateVirtualLongScrollBar(bar); break;
        default: return;
    }
    // Drawn at once, since this runs while the mouse is still held on the bar and the rows should
    // follow it.
    RDrawWindow(r->window);
}

void RSetIsDragFocus(bool flag) { g_rIsDragFocus = flag; }
