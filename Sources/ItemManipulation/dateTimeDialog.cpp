// The date and time dialog of the attribute dialogs.
#include "Sources/ItemManipulation/dateTimeDialog.h"

#include <cmath>

#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Drawing.h"

// Edits one date and time held in a shared global record, through a modal dialog. A click on the
// date or time picks a component, loads its value and limits into an arrow record and shows the
// matching arrows. Each arrow click then steps that value, wraps it, writes it into the global
// record and marks the text for redrawing. The two selected-place globals tell the drawing and the
// stepping code which component is active, and showing one pair of arrows clears the other's
// selection. The record becomes seconds again only when the dialog ends with item 1.
CFGregorianDate adDateRec;
int16_t adSelectedDateField = 0;
int16_t adSelectedTimeField = 0;
// Indexed from 0, so February is entry 1. SetFebruary overwrites that entry, so the table is right
// just for the year last passed to it.
int16_t adMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

constexpr int16_t kADDateDialog = 193;
enum : int16_t { kADDate = 6, kADTime = 7, kADDateArrows = 8, kADTimeArrows = 9 };
enum : int16_t { kMonth = 0, kDay = 1, kYear = 2 };
constexpr int16_t kFirstYear = 1904, kLastYear = 2039;

// The value and range the little arrows stand for; the toolkit's arrows
// only report which one was clicked.
struct ArrowControl {
    // For the month these become 0, 13 and the current month: a value equal to either bound is
    // already outside the range and has to be wrapped before use.
    int16_t minimum = 0, maximum = 0, value = 0;
};
ArrowControl sDateArrows, sTimeArrows;

// Zero here means the 24-hour clock. Other values mean twelve hours, and a time click treats 255
// apart when the hour comes out as 0.
bool TwelveHourClock() { return intlStuff[10] != 0; }

// February's length follows the year being edited.
void SetFebruary(int32_t year) {
    // 2024 gives 29 days and 2023 gives 28; 2000 divides by 100 but also by 400, so it keeps its
    // 29.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    adMonthLengths[1] = leap ? 29 : 28;
}

int16_t MonthLength() {
    // A month outside 1 to 12 is read as January, which keeps the index inside the table.
    const int month = adDateRec.month >= 1 && adDateRec.month <= 12 ? adDateRec.month : 1;
    return adMonthLengths[month - 1];
}

void LimitDay() {
    // Stepping from 31 March to April gives day 30. The day is only lowered, so stepping back to
    // March leaves it at 30.
    if (adDateRec.day > MonthLength()) adDateRec.day = int8_t(MonthLength());
}

// The component (month, day or year) shown at a place of the date.
int16_t ComponentAt(int16_t place) {
    uint16_t order[3] = {0, 1, 2};
    UGetDatePos(&order[0], &order[1], &order[2]);
    // With nothing selected (place 0) the answer is -1, which sends ADAdjustDate to its default
    // case, where nothing changes.
    return place >= 1 && place <= 3 ? int16_t(order[place - 1]) : -1;
}

// Which of three (or, with AM/PM, four) places a horizontal position falls
// in: places `width` wide, `gap` apart; the last one may be wider.
int16_t PlaceAt(int16_t h, int16_t left, int16_t width, int16_t gap, int16_t count, int16_t lastWidth) {
    for (int16_t place = 1; place <= count; ++place) {
        // With left 100, width 16 and gap 4 the places start at 100, 120 and 140, and the fourth
        // at 156, straight after the third without a gap. Both edges count as inside, so 156
        // itself still belongs to the third; a point between two places gives 0.
        const int16_t start = int16_t(left + (place - 1) * (width + gap));
        if (place == 4) {
            const int16_t fourth = int16_t(left + 3 * width + 2 * gap);
            if (h >= fourth && h <= fourth + lastWidth) return 4;
            continue;
        }
        if (h >= start && h <= start + width) return place;
    }
    return 0;
}

int16_t SeparatorWidth(uint8_t ch) {
    const unsigned char s[2] = {1, ch};
    return ADPStringWidth(s);
}

int16_t EightsWidth() {
    // One fixed width serves for each place, so the clickable areas do not shift as the digits
    // change.
    static const unsigned char eights[3] = {2, '8', '8'};
    return ADPStringWidth(eights);
}

// The morning or evening string of the international settings, zero
// characters left out.
int16_t SuffixWidth(bool evening) {
    // The first byte is the length and also the write position: each character kept goes to the
    // place after the last one and raises the count. Four characters at most fill the five bytes.
    unsigned char s[5] = {0};
    const uint8_t* from = intlStuff + (evening ? 16 : 12);
    for (int k = 0; k < 4; ++k)
        if (from[k]) s[1 + s[0]++] = from[k];
    return ADPStringWidth(s);
}

void DrawField(void* context, const tb::Rect& rect, bool date) {
    auto c = static_cast<tb::CGContextRef>(context);
    tb::CGContextSetFillColorWithColor(c, UCreateCGColorForRGBColor(&windowCompBkgnd));
    tb::CGContextFillRect(c, UCGRectOf(rect));
    tb::Rect field = rect;
    field.bottom = int16_t(rect.bottom - 5);
    if (date) UDrawDateInContext(c, nullptr, &field, &adDateRec, adSelectedDateField);
    else UDrawTimeInContext(c, nullptr, &field, &adDateRec, adSelectedTimeField);
}

void ClickArrows(tb::DialogRef d, int16_t item) {
    ArrowControl& arrows = item == kADDateArrows ? sDateArrows : sTimeArrows;
    const int16_t part = tb::GetDialogLittleArrowsPart(d, item);
    if (part == tb::kLittleArrowsNoPart) return;
    // The value may land on a bound here; the adjusting call that follows wraps it before it
    // reaches the date record.
    arrows.value = int16_t(arrows.value + (part == tb::kLittleArrowsUpPart ? 1 : -1));
    if (item == kADDateArrows) ADAdjustDate(d);
    else ADAdjustTime(d);
}

}  // namespace

int16_t ADPStringWidth(const unsigned char* s) {
    return int16_t(std::ceil(tb::MeasureThemeText(s + 1, s[0], tb::kThemeSystemFont, 0).width));
}

void ADChangeDateProc(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    DrawField(context, rect, true);
}

void ADChangeTimeProc(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    DrawField(context, rect, false);
}

void ADSetUpDateArrowControl(tb::DialogRef, int16_t low, int16_t high, int16_t value) {
    sDateArrows = {int16_t(low - 1), int16_t(high + 1), value};
}

void ADSetUpTimeArrowControl(tb::DialogRef, int16_t low, int16_t high, int16_t value) {
    sTimeArrows = {int16_t(low - 1), int16_t(high + 1), value};
}

bool ADHandleDateClick(tb::DialogRef d, tb::Point where) {
    const tb::Rect r = tb::GetDialogItemRect(d, kADDate);
    if (where.v < r.top || where.v > r.bottom) return false;
    const int16_t place = PlaceAt(where.h, r.left, EightsWidth(), SeparatorWidth(intlStuff[9]), 3, 0);
    if (!place) return false;
    adSelectedDateField = place;
    switch (ComponentAt(place)) {
        case kMonth: ADSetUpDateArrowControl(d, 1, 12, adDateRec.month); break;
        // The upper limit is the length of the month being edited, and ADAdjustDate works it out
        // again at each step.
        case kDay: ADSetUpDateArrowControl(d, 1, MonthLength(), adDateRec.day); break;
        default: ADSetUpDateArrowControl(d, kFirstYear, kLastYear, int16_t(adDateRec.year)); break;
    }
    tb::InvalDialogItem(d, kADDate);
    return true;
}

bool ADHandleTimeClick(tb::DialogRef d, tb::Point where) {
    const tb::Rect r = tb::GetDialogItemRect(d, kADTime);
    if (where.v < r.top || where.v > r.bottom) return false;
    const bool twelve = TwelveHourClock();
    const int16_t place = PlaceAt(where.h, r.left, EightsWidth(), SeparatorWidth(intlStuff[20]), twelve ? 4 : 3,
                                  twelve ? SuffixWidth(adDateRec.hour >= 12) : 0);
    if (!place) return false;
    adSelectedTimeField = place;
    switch (place) {
        case 1:
            if (twelve) {
                // Drops the half of the day, so 23 is loaded as 11; ADAdjustTime puts the half
                // back from the hour being edited.
                int16_t hour = int16_t(adDateRec.hour % 12);
                if (hour == 0 && intlStuff[10] == 255) hour = 12;
                ADSetUpTimeArrowControl(d, 0, 11, hour);
            } else {
                ADSetUpTimeArrowControl(d, 0, 23, adDateRec.hour);
            }
            break;
        case 2: ADSetUpTimeArrowControl(d, 0, 59, adDateRec.minute); break;
        case 3: ADSetUpTimeArrowControl(d, 0, 59, int16_t(adDateRec.second)); break;
        default: ADSetUpTimeArrowControl(d, 0, 1, adDateRec.hour >= 12 ? 1 : 0); break;
    }
    tb::InvalDialogItem(d, kADTime);
    return true;
}

void ADAdjustDate(tb::DialogRef d) {
    ArrowControl& a = sDateArrows;
    switch (ComponentAt(adSelectedDateField)) {
        case kDay:
            // The day's range is the month's length as it stands now.
            a.maximum = int16_t(MonthLength() + 1);
            if (a.value >= a.maximum) a.value = 1;
            else if (a.value <= a.minimum) a.value = MonthLength();
            adDateRec.day = int8_t(a.value);
            break;
        case kYear:
            // The bounds are 1903 and 2040, so a step up from 2039 gives 1904 and a step down from
            // 1904 gives 2039.
            if (a.value >= a.maximum) a.value = int16_t(a.minimum + 1);
            else if (a.value <= a.minimum) a.value = int16_t(a.maximum - 1);
            adDateRec.year = a.value;
            // February must be set before the day is limited: 29 February 2024 stepped to 2025
            // then becomes the 28th.
            SetFebruary(adDateRec.year);
            LimitDay();
            break;
        case kMonth:
            if (a.value >= a.maximum) a.value = 1;
            else if (a.value <= a.minimum) a.value = 12;
            adDateRec.month = int8_t(a.value);
            LimitDay();
            break;
        default: return;
    }
    tb::InvalDialogItem(d, kADDate);
}

void ADAdjustTime(tb::DialogRef d) {
    ArrowControl& a = sTimeArrows;
    switch (adSelectedTimeField) {
        case 1: {
            // The maximum is 24 or 12 depending on the clock, so a step below 0 wraps to 23 or to
            // 11.
            if (a.value >= a.maximum) a.value = 0;
            else if (a.value <= a.minimum) a.value = int16_t(a.maximum - 1);
            int16_t hour = a.value;
            // The half of the day is taken from the old hour and kept: 13 stepped up gives 2 + 12
            // = 14, and 23 stepped up wraps to 0 + 12 = 12, not to midnight.
            if (TwelveHourClock()) hour = int16_t(hour % 12 + (adDateRec.hour >= 12 ? 12 : 0));
            adDateRec.hour = int8_t(hour);
            break;
        }
        case 2:
            if (a.value >= a.maximum) a.value = 0;
            else if (a.value <= a.minimum) a.value = 59;
            adDateRec.minute = int8_t(a.value);
            break;
        case 3:
            if (a.value >= a.maximum) a.value = 0;
            else if (a.value <= a.minimum) a.value = 59;
            adDateRec.second = double(a.value);
            break;
        case 4:
            if (a.value >= 2) a.value = 0;
            else if (a.value <= -1) a.value = 1;
            // Only the half changes: 14 becomes 2 and 2 becomes 14, while 0 and 12 change into
            // each other.
            adDateRec.hour = int8_t(a.value == 1 ? adDateRec.hour % 12 + 12 : adDateRec.hour % 12);
            break;
        default: return;
    }
    tb::InvalDialogItem(d, kADTime);
}

void ADShowDateStuff(tb::DialogRef d) {
    tb::ShowDialogItem(d, kADTimeArrows, false);
    tb::ShowDialogItem(d, kADDateArrows, true);
    // Cleared before the redraw, so that the time is drawn without a selected component.
    adSelectedTimeField = 0;
    tb::InvalDialogItem(d, kADTime);
}

void ADShowTimeStuff(tb::DialogRef d) {
    tb::ShowDialogItem(d, kADDateArrows, false);
    tb::ShowDialogItem(d, kADTimeArrows, true);
    adSelectedDateField = 0;
    tb::InvalDialogItem(d, kADDate);
}

uint32_t ADDoDateDialog(WindowInfoHeader* info, WindowRef window, uint32_t seconds) {
    USecondsToDate(seconds, &adDateRec);
    adSelectedDateField = adSelectedTimeField = 0;
    // The days of February are those of the year shown, from the start.
    SetFebruary(adDateRec.year);
    ModalSpec spec;
    spec.number = kADDateDialog;
    // It opens over an attribute dialog, whose menus and key letters stay.
    spec.nested = true;
    spec.setUp = [](tb::DialogRef d) {
        tb::SetDialogUserItemProc(d, kADDate, ADChangeDateProc, nullptr);
        tb::SetDialogUserItemProc(d, kADTime, ADChangeTimeProc, nullptr);
        tb::SetDialogUserItemClickable(d, kADDate);
        tb::SetDialogUserItemClickable(d, kADTime);
        tb::MakeDialogLittleArrows(d, kADDateArrows);
        tb::MakeDialogLittleArrows(d, kADTimeArrows);
        tb::ShowDialogItem(d, kADDateArrows, false);
        tb::ShowDialogItem(d, kADTimeArrows, false);
    };
    // The handlers capture nothing, so all they share between clicks has to live in the globals.
    spec.hit = [](tb::DialogRef d, int16_t item) {
        switch (item) {
            case kADDate:
                // A click that hits no component leaves the arrows and the selection as they were.
                if (ADHandleDateClick(d, tb::GetDialogItemClickPoint(d, kADDate))) ADShowDateStuff(d);
                break;
            case kADTime:
                if (ADHandleTimeClick(d, tb::GetDialogItemClickPoint(d, kADTime))) ADShowTimeStuff(d);
                break;
            case kADDateArrows:
            case kADTimeArrows: ClickArrows(d, item); break;
            default: break;
        }
    };
    // The edits stay in the global record even then, but the caller gets back its own value.
    if (RunModalDialog(info, window, spec) != 1) return seconds;
    uint32_t result = seconds;
    UDateToSeconds(adDateRec, &result);
    return result;
}
