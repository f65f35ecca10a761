// Mouse gestures in the label editor's drawing area.
#include "Sources/LabelEditorWindow/labelEditorMouse.h"

#include <algorithm>
#include <cstdlib>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDialogs.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"

LabelItemHandle leDragItem = nullptr;
uint8_t leDragItemWasSelected = 0;
tb::Point leInitialClick{}, leInitialResizeClick{}, leLastWhere{};
uint32_t leLastClickAt = 0;
tb::Rect leFirstRect{}, currentClickRect{};
uint8_t leConstrainH = 0, leConstrainV = 0;

namespace {

bool operator==(tb::Point a, tb::Point b) { return a.h == b.h && a.v == b.v; }

bool IsLineKind(int16_t kind) { return kind == kLabelLine || kind == kLabelHVLine; }
bool IsTextKind(int16_t kind) { return kind == kLabelText || kind == kLabelInfoField; }

tb::Rect EmptyRectAt(tb::Point p) { return tb::Rect{p.v, p.h, p.v, p.h}; }

// The items are kept in template coordinates; hit tests want them where the
// window shows them. Moves the whole list there for the scope's life.
class ListInWindowCoordinates {
public:
    ListInWindowCoordinates() : offset_(LETemplateToWindowOffset()) {
        LEOffsetItems(offset_.h, offset_.v, leItemListStart);
    }
    ~ListInWindowCoordinates() { LEOffsetItems(int16_t(-offset_.h), int16_t(-offset_.v), leItemListStart); }
    ListInWindowCoordinates(const ListInWindowCoordinates&) = delete;
    ListInWindowCoordinates& operator=(const ListInWindowCoordinates&) = delete;

private:
    tb::Point offset_;
};

// One axis of a rectangle shaped from the anchor to the mouse: the anchor's
// pixel always belongs to it, the mouse's only right of or below the anchor.
void Span(int16_t anchor, int16_t mouse, int16_t& low, int16_t& high) {
    low = mouse < anchor ? int16_t(mouse + 1) : anchor;
    high = mouse > anchor ? int16_t(mouse + 1) : int16_t(anchor + 1);
}

tb::Rect SpanRect(tb::Point anchor, tb::Point mouse) {
    tb::Rect r;
    Span(anchor.v, mouse.v, r.top, r.bottom);
    Span(anchor.h, mouse.h, r.left, r.right);
    return r;
}

// The item's record shaped to `r` (window coordinates); its text or picture,
// selection and place in the list stay.
void ReshapeItem(LabelItemHandle h, const tb::Rect& r) {
    LabelTemplateItem& item = LItem(h);
    LabelTemplateItem made;
    LEMakeItem(&made, item, r, LETemplateToWindowOffset());
    made.itemData = item.itemData;
    made.itemSelected = item.itemSelected;
    made.prevItem = item.prevItem;
    made.nextItem = item.nextItem;
    item = made;
}

// The first movement of a Shift gesture decides its axis (equal distances: horizontal).
void DecideConstraint(tb::Point from, tb::Point to) {
    if (!(leConstrainH && leConstrainV)) return;
    if (std::abs(from.h - to.h) >= std::abs(from.v - to.v)) leConstrainH = 0;
    else leConstrainV = 0;
}

// Scrolls one axis by `amount`; answers how far the view really moved
// (old value less new), already applied to the gesture's anchor and last point.
int32_t ScrollAxis(bool vertical, int32_t amount) {
    const int32_t before = vertical ? LEWCGetViewVScrollBarCurrentValue() : LEWCGetViewHScrollBarCurrentValue();
    LEScrollView(vertical ? 0 : amount, vertical ? amount : 0);
    const int32_t after = vertical ? LEWCGetViewVScrollBarCurrentValue() : LEWCGetViewHScrollBarCurrentValue();
    const int32_t d = before - after;
    if (vertical) {
        leInitialClick.v = int16_t(leInitialClick.v + d);
        leLastWhere.v = int16_t(leLastWhere.v + d);
    } else {
        leInitialClick.h = int16_t(leInitialClick.h + d);
        leLastWhere.h = int16_t(leLastWhere.h + d);
    }
    return d;
}

// Scrolling while the mouse is beyond the drawing area; with `clamp` the
// mouse point is kept inside it (shaping a rectangle).
void Autoscroll(tb::Point& m, bool clamp) {
    const tb::Rect& a = leDrawingAreaRect;
    if (m.v >= a.bottom) {
        ScrollAxis(true, kLEAutoscrollStep);
        if (clamp) m.v = int16_t(a.bottom - 1);
    } else if (m.v < a.top + 1) {
        const bool moved = ScrollAxis(true, -kLEAutoscrollStep) != 0;
        if (clamp) m.v = a.top;
        if (moved) m.v = int16_t(m.v + 1);
    }
    if (m.h >= a.right) {
        ScrollAxis(false, kLEAutoscrollStep);
        if (clamp) m.h = int16_t(a.right - 1);
    } else if (m.h < a.left + 1) {
        const bool moved = ScrollAxis(false, -kLEAutoscrollStep) != 0;
        if (clamp) m.h = a.left;
        if (moved) m.h = int16_t(m.h + 1);
    }
}

void TextPrompt(const LabelTemplateItem& item, Str255 prompt) {
    UGetLocalizedPString(item.itemKind == kLabelText ? "dialog box string enter LTE field text prompt"
                                                     : "dialog box string preceed LTE field with prompt",
                         prompt);
}

// A text item, or an info field that shows a prefix (a file list has none).
bool HasTextDialog(const LabelTemplateItem& item) {
    return item.itemKind == kLabelText || (item.itemKind == kLabelInfoField && item.infoFieldKind != kInfoFileList);
}

bool OverDrawingArea() {
    tb::Point p;
    tb::GetMouse(leWindow, p);
    const tb::Rect& d = leDrawingAreaRect;
    return p.v >= d.top + 1 && p.v <= d.bottom && p.h >= d.left + 1 && p.h <= d.right;
}

// The start of a gesture that shapes a rectangle or a line: a new item or a box.
void StartShaping(tb::Point p, bool shift) {
    leDraggingMultipleObjects = leDraggingObject = 0;
    leMouseStillDown = 1;
    // The last point starts at the click, so that a still step before the
    // mouse moves leaves the new item as the click made it.
    leInitialClick = leLastWhere = p;
    if (IsLineKind(leCurrentState.itemKind)) {
        currentClickRect = tb::Rect{p.v, p.h, -32767, -32767};
        leConstrainH = leConstrainV = shift;
    } else {
        currentClickRect = EmptyRectAt(p);
    }
}

// The item under p (window coordinates), the selected ones and their handles first.
LabelItemHandle ItemUnderPoint(tb::Point p) {
    ListInWindowCoordinates inWindow;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem)
        if (LItem(h).itemSelected && (LECheckForHandleClick(leWindow, h, p, false) || LEPointInItem(leWindow, p, h)))
            return h;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem)
        if (LEPointInItem(leWindow, p, h)) return h;
    return nullptr;
}

bool InHandle(tb::Point p, int16_t h, int16_t v) {
    const tb::Rect r = LEGetSelectionHandleRect(h, v);
    return UQDPointInQDRect(p, &r);
}

// The fixed point opposite the handle under p of an item with window bounds r;
// the handles are tried in turn and a later one wins.
tb::Point ResizeAnchor(const LabelTemplateItem& item, const tb::Rect& r, tb::Point p) {
    tb::Point anchor{r.top, r.left};
    if (IsLineKind(item.itemKind)) {
        if (InHandle(p, r.left, r.top)) anchor = tb::Point{r.bottom, r.right};
        if (InHandle(p, r.right, r.bottom)) anchor = tb::Point{r.top, r.left};
        return anchor;
    }
    if (InHandle(p, r.left, r.top)) anchor = tb::Point{int16_t(r.bottom - 1), int16_t(r.right - 1)};
    if (InHandle(p, r.right, r.top)) anchor = tb::Point{int16_t(r.bottom - 1), r.left};
    if (InHandle(p, r.left, r.bottom)) anchor = tb::Point{r.top, int16_t(r.right - 1)};
    if (InHandle(p, r.right, r.bottom)) anchor = tb::Point{r.top, r.left};
    return anchor;
}

void ClickWithArrow(tb::Point p, bool shift) {
    LabelItemHandle hit = ItemUnderPoint(p);
    leDragItem = hit;
    if (!hit) {
        if (!shift) LEClearSelectionList();
        leSelectingWithBox = 1;
        StartShaping(p, shift);
        return;
    }
    LabelTemplateItem& item = LItem(hit);
    // leLastClickAt is 0 when no first half of a double-click is pending.
    if (hit == leSelectedItem && IsTextKind(item.itemKind) && leLastClickAt != 0 &&
        tb::TickCount() - leLastClickAt <= tb::GetDblTime() && std::abs(p.h - leLastWhere.h) <= kLEDoubleClickSlop &&
        std::abs(p.v - leLastWhere.v) <= kLEDoubleClickSlop) {
        leLastClickAt = 0;
        if (HasTextDialog(item)) {
            Str255 prompt;
            TextPrompt(item, prompt);
            if (DoLETextDialog(hit, prompt)) leTemplateHasBeenSaved = 0;
        }
        tb::InvalWindowContent(leWindow);
        return;
    }
    leInitialClick = leLastWhere = p;
    leMouseStillDown = 1;
    if (item.itemSelected && leSelectionCount == 1 && LECheckForHandleClick(leWindow, hit, p, true)) {
        tb::Rect r = item.itemBounds;
        LEGlobalToLocalRect(&r);
        const tb::Point anchor = ResizeAnchor(item, r, p);
        leFirstRect = r;
        leDraggingObject = leDraggingMultipleObjects = 0;
        leResizeObject = 1;
        leInitialResizeClick = p;
        leInitialClick = anchor;
        currentClickRect = EmptyRectAt(anchor);
        leConstrainH = leConstrainV = shift;
        LEDrawRefreshWindowContent();
        return;
    }
    leDraggingObject = 1;
    leDragItemWasSelected = item.itemSelected;
    if (leSelectionCount > 1 && item.itemSelected) {
        LESetUpMultipleDrag(p);
    } else if (shift) {
        LESelectItem(hit, true);
        LEDrawItemStateControls();
        LESetUpMultipleDrag(p);
    } else if (!item.itemSelected) {
        LEClearSelectionList();  // the item itself is selected at the release
    } else {
        LEDrawRefreshWindowContent();
    }
}

void ClickWithTool(tb::Point p, bool shift) {
    const int16_t kind = leCurrentState.itemKind;
    currentClickRect = EmptyRectAt(p);
    LabelTemplateItem made;
    LEMakeItem(&made, leCurrentState, currentClickRect, LETemplateToWindowOffset());
    // While it is drawn a text, an info field or a shape without line or
    // fill shows as a thin grey outline.
    if (kind == kLabelInfoField || kind == kLabelText ||
        (leCurrentState.linePattern == 0 && leCurrentState.fillPattern == 0)) {
        made.fillPattern = 0;
        made.linePattern = 4;
        made.lineWidth = 1;
        made.lineBackColor = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        made.lineForeColor = tb::RGBColor{0, 0, 0};
        if (kind == kLabelInfoField || kind == kLabelText) made.itemKind = kLabelRectangle;
    }
    LabelItemHandle h = LEAddItemToList(made);
    if (!h) return;
    leDragItem = h;
    StartShaping(p, shift);
    // A new rectangle-type item follows the mouse freely, Shift or not: a
    // Shift constraint would keep an extent that no click of a new item has.
    if (!IsLineKind(kind)) leConstrainH = leConstrainV = 0;
}

void MoveStep(tb::Point m) {
    if (m == leLastWhere) return;
    const tb::Point q = leLastWhere;
    DecideConstraint(q, m);
    if (leConstrainH) m.h = leInitialClick.h;
    if (leConstrainV) m.v = leInitialClick.v;
    leLastWhere = m;
    Autoscroll(m, false);
    const int16_t dh = int16_t(m.h - q.h), dv = int16_t(m.v - q.v);
    if (dh == 0 && dv == 0) return;
    leTemplateHasBeenSaved = 0;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) {
        LabelTemplateItem& item = LItem(h);
        if (item.itemSelected || h == leDragItem) UOffsetQDRect(&item.itemBounds, dh, dv);
    }
    LEDrawRefreshWindowContent();
}

void ShapeStep(tb::Point m) {
    const LabelTemplateItem shape = leResizeObject && leDragItem ? LItem(leDragItem) : leCurrentState;
    Autoscroll(m, true);
    if (m == leLastWhere) return;
    if (IsLineKind(shape.itemKind)) {
        LESetUpLine(shape.itemKind, m, leInitialClick, &currentClickRect, leConstrainH && leConstrainV);
        if (leDragItem) ReshapeItem(leDragItem, currentClickRect);
    } else if (leSelectingWithBox) {
        currentClickRect = SpanRect(leInitialClick, m);
    } else {
        DecideConstraint(leLastWhere, m);
        const tb::Rect span = SpanRect(leInitialClick, m);
        tb::Rect r = span;
        if (leConstrainH) {
            r.left = leFirstRect.left;
            r.right = leFirstRect.right;
        } else if (leConstrainV) {
            r.top = leFirstRect.top;
            r.bottom = leFirstRect.bottom;
        }
        currentClickRect = r;
        if (leDragItem) ReshapeItem(leDragItem, currentClickRect);
    }
    LEDrawRefreshWindowContent();
    leLastWhere = m;
}

void SelectItemsInBox() {
    CGRect box;
    UCGRectForQDRect(&box, 0, 0, currentClickRect);
    ListInWindowCoordinates inWindow;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) {
        const LabelTemplateItem& item = LItem(h);
        const double half = (item.lineWidth ? item.lineWidth : 1) / 2;
        const CGRect grown = tb::CGRectMake(box.origin.x - half, box.origin.y - half, box.size.width + 2 * half,
                                            box.size.height + 2 * half);
        if (LEHitTestItemWithCGRect(leWindow, item, grown)) LESelectItem(h, true);
    }
}

void FinishNewItem() {
    LabelItemHandle h = leDragItem;
    leTemplateHasBeenSaved = 0;
    LabelTemplateItem& item = LItem(h);
    const tb::Rect bounds = item.itemBounds;
    const LabelItemHandle prev = item.prevItem, next = item.nextItem;
    item = leCurrentState;
    item.itemBounds = bounds;
    item.itemData = nullptr;
    item.itemSelected = 0;
    item.prevItem = prev;
    item.nextItem = next;
    if (HasTextDialog(item)) {
        Str255 prompt;
        TextPrompt(item, prompt);
        if (!DoLETextDialog(h, prompt)) {
            tb::SetApplicationCursor(OverDrawingArea() ? tb::kCrossCursor : tb::kArrowCursor);
            LERemoveItemFromList(h, &leItemListStart, &leItemListEnd);
            leDragItem = nullptr;
            LEDrawRefreshWindowContent();
            return;
        }
    }
    LEClearSelectionList();
    LESelectItem(h, false);
    tb::InvalWindowContent(leWindow);
    const int16_t oldTool = int16_t(leCurrentState.itemKind - 1);
    leCurrentState.itemKind = kLabelArrow;
    LESelectToolButton(oldTool);
    LESelectToolButton(0);
    tb::SetApplicationCursor(tb::kArrowCursor);
    LEDrawRefreshWindowContent();
}

}  // namespace

void LEHandleDrawAreaClick(tb::Point p, bool shift) {
    leMouseStillDown = leDragItemWasSelected = leResizeObject = leSelectingWithBox = 0;
    leConstrainH = leConstrainV = shift;
    if (!leWindow) return;
    if (leCurrentState.itemKind == kLabelArrow) ClickWithArrow(p, shift);
    else ClickWithTool(p, shift);
}

void LESetUpMultipleDrag(tb::Point) { leDraggingMultipleObjects = 1; }

void LEHandleDrawAreaMouseStillDown() {
    if (!leMouseStillDown || !leWindow) return;
    tb::Point m;
    tb::GetMouse(leWindow, m);
    if (leDraggingObject) MoveStep(m);
    else ShapeStep(m);
}

void LEHandleDrawAreaMouseUp() {
    if (!leMouseStillDown) return;
    leMouseStillDown = 0;
    LEDrawRefreshWindowContent();
    if (leDraggingObject) {
        if (leDraggingMultipleObjects) {
            // Shift and no movement: the click toggles the item.
            if (leConstrainH && leConstrainV && leDragItem) {
                if (leDragItemWasSelected) LEDeselectItem(leDragItem, true);
                else LESelectItem(leDragItem, true);
                LEDrawItemStateControls();
            }
        } else if (leDragItem) {
            if (leLastWhere == leInitialClick && IsTextKind(LItem(leDragItem).itemKind))
                leLastClickAt = tb::TickCount();
            LESelectItem(leDragItem, true);
            LEDrawItemStateControls();
        }
        leDraggingObject = leDraggingMultipleObjects = 0;
        return;
    }
    if (leResizeObject) {
        leResizeObject = 0;
        if (!leDragItem) return;
        if (!(leLastWhere == leInitialResizeClick)) {
            ReshapeItem(leDragItem, currentClickRect);
            LEDrawRefreshWindowContent();
            leTemplateHasBeenSaved = 0;
        }
        LESelectItem(leDragItem, true);
        LEDrawItemStateControls();
        return;
    }
    if (!leDragItem) {
        if (leCurrentState.itemKind == kLabelArrow) SelectItemsInBox();
        leSelectingWithBox = 0;
        LEDrawRefreshWindowContent();
        return;
    }
    FinishNewItem();
}

void LEEndGestureWithoutRelease() { LEHandleDrawAreaMouseUp(); }

void LESetUpLine(int16_t kind, tb::Point m, tb::Point a, tb::Rect* r, bool constrain) {
    const int16_t dh = int16_t(std::abs(m.h - a.h)), dv = int16_t(std::abs(m.v - a.v));
    tb::Point end = m;
    if (constrain || kind == kLabelHVLine) {
        end = dh > dv ? tb::Point{a.v, m.h} : tb::Point{m.v, a.h};
        if (kind == kLabelLine && dh > dv / 2 && dv > dh / 2) {
            const int16_t n = std::min(dh, dv);
            end = tb::Point{int16_t(a.v + (a.v < m.v ? n : -n)), int16_t(a.h + (a.h < m.h ? n : -n))};
        }
    }
    *r = tb::Rect{a.v, a.h, end.v, end.h};
}

void LESetUpDrawingRect(tb::Rect* r, const LabelTemplateItem& item) {
    const int16_t half = int16_t(item.lineWidth / 2);
    if (IsLineKind(item.itemKind)) UOffsetQDRect(r, int16_t(-half), int16_t(-half));
    else UInsetQDRect(r, int16_t(-half), int16_t(-half));
}

bool LEIsSelectingWithBox(tb::Rect* r) {
    if (!(leSelectingWithBox && leMouseStillDown)) return false;
    if (r) *r = currentClickRect;
    return true;
}
