// The long scroll bar over the Toolbox's 16-bit scroll bar control: the
// record holds the true values; the control shows them scaled by 30,000 / m
// once the range leaves +-30,000, m being the larger magnitude of its ends.
#include "Sources/Palvek/utilities_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Sources/Drawing/windowComponents.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Windows/windows.h"

namespace {

// Keeps a 32-bit scroll range in a record and mirrors it in a control that takes 16-bit numbers.
// Setters change one field and hand over to UUpdateLongScrollBar, which clamps, scales and writes
// the control; UUpdateVirtualLongScrollBar goes the other way once the control has moved. Both
// take the factor from the record's present range, so the range must be current before a value is
// read back. The control refers to the record by its address, so the record must stay in place
// until the control is disposed of.
bool IsScaled(const LongScrollBar& sb) {
    return sb.minimum < -int32_t(kUMaximumScrollBarMagnitude) || sb.maximum > int32_t(kUMaximumScrollBarMagnitude);
}

// Taken as a double because the magnitude of INT32_MIN does not fit an int32_t. It is asked for
// only when the bar is scaled, so it is above 30,000 and can divide.
double Magnitude(const LongScrollBar& sb) {
    return std::max(std::fabs(double(sb.minimum)), std::fabs(double(sb.maximum)));
}

// With m at 60,000 a value of 45,000 becomes 22,500; fractions are cut towards zero.
int32_t Scaled(int32_t v, double m) { return int32_t(std::trunc(double(v) * kUMaximumScrollBarMagnitude / m)); }

// The view size is not bound by the range, so it can exceed 16 bits even where nothing is scaled.
int16_t To16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

tb::ControlRef ControlOf(const LongScrollBar* sb) { return sb ? static_cast<tb::ControlRef>(sb->control) : nullptr; }

}  // namespace

tb::OSErr UNewLongScrollBar(LongScrollBar* sb, tb::WindowRef w, const tb::Rect* bounds, int32_t value,
                            int32_t minimum, int32_t maximum, tb::ControlActionProcPtr action) {
    if (!sb) return tb::paramErr;
    tb::ControlRef control = nullptr;
    const tb::OSStatus err = tb::CreateScrollBarControl(w, *bounds, 0, 0, 0, 0, action, &control);
    // Success without a control is reported as lack of memory. The record is still untouched at
    // this point.
    if (err != tb::noErr || !control) return err != tb::noErr ? tb::OSErr(err) : tb::OSErr(tb::memFullErr);
    tb::SetControlReference(control, sb);
    sb->control = control;
    sb->value = value;
    sb->minimum = minimum;
    sb->maximum = maximum;
    sb->viewSize = 0;
    // The control was made with zeros; it gets its real numbers here, after all the fields are
    // set.
    UUpdateLongScrollBar(sb);
    return tb::noErr;
}

void UDisposeLongScrollBar(LongScrollBar* sb) {
    if (!sb || !sb->control) return;
    tb::DisposeControl(ControlOf(sb));
    // Makes a second call do nothing, and later setters change the record alone.
    sb->control = nullptr;
}

tb::ControlRef UGetLongScrollBarControlH(const LongScrollBar* sb) { return ControlOf(sb); }

LongScrollBar* UGetLongScrollBarOfControl(tb::ControlRef control) {
    return control ? static_cast<LongScrollBar*>(tb::GetControlReference(control)) : nullptr;
}

int32_t UGetLongScrollBarValue(const LongScrollBar* sb) { return sb ? sb->value : 0; }
int32_t UGetLongScrollBarMinimum(const LongScrollBar* sb) { return sb ? sb->minimum : 0; }
int32_t UGetLongScrollBarMaximum(const LongScrollBar* sb) { return sb ? sb->maximum : 0; }
int32_t UGetLongScrollBarView(const LongScrollBar* sb) { return sb ? sb->viewSize : 0; }

void USetLongScrollBarValue(LongScrollBar* sb, int32_t v) {
    if (!sb) return;
    sb->value = v;
    UUpdateLongScrollBar(sb);
}

// A minimum above the maximum is lowered to it. To move 0..10 up to 20..30 the maximum must be set
// first, else the minimum stops at 10.
void USetLongScrollBarMinimum(LongScrollBar* sb, int32_t v) {
    if (!sb) return;
    sb->minimum = v;
    UUpdateLongScrollBar(sb);
}

void USetLongScrollBarMaximum(LongScrollBar* sb, int32_t v) {
    if (!sb) return;
    sb->maximum = v;
    UUpdateLongScrollBar(sb);
}

void USetLongScrollBarView(LongScrollBar* sb, int32_t v) {
    if (!sb) return;
    sb->viewSize = v;
    UUpdateLongScrollBar(sb);
}

void UUpdateLongScrollBar(LongScrollBar* sb) {
    if (!sb) return;
    // Must come before the clamp, which is undefined when the lower bound exceeds the upper.
    if (sb->minimum > sb->maximum) sb->minimum = sb->maximum;
    sb->value = std::clamp(sb->value, sb->minimum, sb->maximum);
    int32_t minimum = sb->minimum, maximum = sb->maximum, value = sb->value, view = sb->viewSize;
    // The end with the larger magnitude lands on 30,000 or -30,000: a value of 45,000 in 0..90,000
    // shows as 15,000 in 0..30,000.
    if (IsScaled(*sb)) {
        const double m = Magnitude(*sb);
        minimum = Scaled(minimum, m);
        maximum = Scaled(maximum, m);
        value = Scaled(value, m);
        view = Scaled(view, m);
    }
    tb::ControlRef control = ControlOf(sb);
    if (!control) return;
    // Only what changed is set, so an unchanged bar does not redraw.
    if (tb::GetControlMinimum(control) != To16(minimum)) tb::SetControlMinimum(control, To16(minimum));
    if (tb::GetControlMaximum(control) != To16(maximum)) tb::SetControlMaximum(control, To16(maximum));
    if (tb::GetControlValue(control) != To16(value)) tb::SetControlValue(control, To16(value));
    if (tb::GetControlViewSize(control) != view) tb::SetControlViewSize(control, To16(view));
}

void UUpdateVirtualLongScrollBar(LongScrollBar* sb) {
    tb::ControlRef control = ControlOf(sb);
    // This also catches a null record, for which ControlOf gives null.
    if (!control) return;
    const int32_t shown = tb::GetControlValue(control);
    if (!IsScaled(*sb)) {
        sb->value = shown;
        return;
    }
    // A scaled control is coarser than the record: in 0..90,000 one step stands for 3, so 10,001
    // reads back as 30,003.
    const int32_t value = int32_t(std::trunc(double(shown) * Magnitude(*sb) / kUMaximumScrollBarMagnitude));
    sb->value = std::clamp(value, sb->minimum, sb->maximum);
}

void ResetHorizontalScroll(CatalogWindowInfo* cInfo, tb::WindowRef w) {
    int32_t right = 0;
    // Stops at the first unused slot, so the columns in use must come first; without any the edge
    // stays 0.
    for (int slot = 0; slot < kColumnCount && cInfo->columns[slot].inUse; ++slot) right = cInfo->columns[slot].frame.right;
    const int32_t columnsWidth = right + 6;
    tb::Rect content;
    WCGetContentQDRect(cInfo, w, content);
    const int32_t contentWidth = content.right - content.left;
    // Maximum and view add up to the width of the columns: 600 in a content of 500 gives 116 and
    // 484. The maximum is kept at 1 or more.
    USetLongScrollBarMaximum(&cInfo->hScrollBar, std::max(1, columnsWidth + 16 - contentWidth));
    USetLongScrollBarView(&cInfo->hScrollBar, contentWidth - 16);
}
