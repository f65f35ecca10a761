// The Get Info window: opening it over a catalog window's selection, its
// one- and two-pane modes, stepping each pane through the selection, its
// menus, and closing it whenever the parent's selection changes.
#include "Sources/GetInfoWindow/getInfo.h"

#include <cstdio>
#include <cstdlib>

#include "Sources/GetInfoWindow/getInfoWindowControls.h"
#include "Sources/GetInfoWindow/getInfoWindowEvents.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportSelection.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

// Shows one or two selected items of a catalog or report window in a single shared window.
// DoGetInfo closes an open window, records the new parent, makes the window and its bars, then
// puts the panes on the first two selected items. After that, bar changes reach
// GIGetInfoScrollBarChangedTo, which walks from the pane's present item by the difference in
// value. A pane's bar value, item and data must therefore move together, and they hold only while
// the parent's selection stays as it was.
WindowRef getInfoWindow = nullptr;
WindowRef giParent = nullptr;
WindowInfoHeader* giParentInfo = nullptr;
const tb::Point giWindowPos{56, 20};
int16_t currWindowMode = 0;
int16_t dataMode[2] = {0, 0};
DataPtr giCurrentData[2];
SelectionEntry* giCCurrentSelection[2] = {nullptr, nullptr};
int32_t giRCurrentSelection[2] = {-1, -1};
int32_t giCurrentScrollBarValue[2] = {1, 2};

namespace {

[[noreturn]] void GIAssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}
// The condition is evaluated in every build. DoGetInfo relies on this, since its condition makes
// the scroll bars; a check that could be compiled out would leave the window without them.
#define GI_ASSERT(cond) ((cond) ? (void)0 : GIAssertFailed(__FILE__, __LINE__, #cond))

// Whether the parent shows a single selected item: one pane then, whatever
// the preference.
bool ParentHasOneItem() {
    // Equal ends mean one entry, or none when both are null, so an empty selection also gets one
    // pane.
    if (CatalogWindowInfo* c = CatalogRecord(giParentInfo)) return c->selectionHead == c->selectionTail;
    if (ReportWindowInfo* r = ReportRecord(giParentInfo)) return r->selectedCount <= 1;
    return true;
}

// The number of selected items of the parent, as the selection list keeps
// it: counting the list would walk a million entries.
int32_t ParentSelectionCount() {
    if (CatalogWindowInfo* c = CatalogRecord(giParentInfo)) return int32_t(c->selectionEntries);
    if (ReportWindowInfo* r = ReportRecord(giParentInfo)) return r->selectedCount;
    return 0;
}

// With the position 56, 20, mode 0 gives top 56, left 20, bottom 406, right 320; mode 1 moves only
// the right edge, to 20 + 300 * 2 = 620.
tb::Rect ContentBounds(int16_t mode) {
    return tb::Rect{giWindowPos.v, giWindowPos.h, int16_t(giWindowPos.v + kGIWindowHeight),
                    int16_t(giWindowPos.h + kGIPaneWidth * (1 + mode))};
}

// The bars' places, their range over the selection and the first two items.
void GISetUpControls() {
    GIWCSetScrollBarRect(0, tb::Rect{330, 5, 346, 295});
    GIWCSetScrollBarRect(1, tb::Rect{330, 305, 346, 595});
    const int32_t count = ParentSelectionCount();
    for (int16_t pane = 0; pane < 2; ++pane) {
        GIWCSetScrollBarMinimumValue(pane, 1);
        GIWCSetScrollBarMaximumValue(pane, count);
        // Pane 0 starts at 1 and pane 1 at 2, the places of the items ShowFirstItems picks. Later
        // steps are measured from giCurrentScrollBarValue, so a mismatch here would shift them.
        GIWCSetScrollBarCurrentValue(pane, pane + 1);
        giCurrentScrollBarValue[pane] = pane + 1;
    }
}

void ShowFirstItems() {
    if (ReportWindowInfo* r = ReportRecord(giParentInfo)) {
        const int32_t first = RFirstSelection(r);
        if (first < 0) return;
        const int32_t next = RNextSelection(r, first);
        // With a single selected item both panes hold it, so pane 1 still has a valid index.
        const int32_t second = next >= 0 ? next : first;
        giRCurrentSelection[0] = first;
        giRCurrentSelection[1] = second;
        giCurrentData[0] = RItems(r)[first].spec;
        giCurrentData[1] = RItems(r)[second].spec;
        return;
    }
    CatalogWindowInfo* c = CatalogRecord(giParentInfo);
    if (!c || !c->selectionHead) return;
    SelectionEntry* first = c->selectionHead;
    SelectionEntry* second = first->next ? first->next : first;
    giCCurrentSelection[0] = first;
    giCCurrentSelection[1] = second;
    giCurrentData[0] = first->spec;
    giCurrentData[1] = second->spec;
}

}  // namespace

void DoGetInfo(WindowInfoHeader* record, WindowRef window) {
    if (!record) return;
    tb::Str255 title;
    UGetLocalizedPString("misc string get info title", title);
    // Must come before giParent and giParentInfo are set, because closing clears both.
    GICloseWindow();
    tb::SetApplicationCursor(tb::kArrowCursor);
    tb::HiliteMenu(0);
    giParent = window;
    giParentInfo = record;
    const std::string titleText = tb::PStrToUTF8(title) + GetWindowFileNameUTF8(record);
    currWindowMode = (gPrefFlags & kPrefGetInfoTwoItems) ? 1 : 0;
    if (ParentHasOneItem()) currWindowMode = 0;

    WindowRef w = nullptr;
    // A utility window: no menu bar of its own (its command keys reach the menus).
    const uint32_t attributes =
        tb::kWindowCloseBoxAttribute | tb::kWindowCollapseBoxAttribute | tb::kWindowStandardHandlerAttribute;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, attributes, ContentBounds(currWindowMode), &w) != tb::noErr ||
        !w)
        return;
    WindowInfoHeader* header = NewWindowInfoHeader(getInfoType, w);
    if (!header) {
        // getInfoWindow is not set yet, so GICloseWindow would not find this window; it is
        // disposed of here.
        tb::DisposeWindow(w);
        return;
    }
    getInfoWindow = w;
    tb::SetWTitleUTF8(w, titleText);
    tb::SetThemeWindowBackground(w, tb::kThemeBrushModelessDialogBackgroundActive);
    GIWEAddEventHandlersForGetInfoWindow(w);
    tb::SetWRefCon(w, header);
    dataMode[0] = dataMode[1] = 0;
    GI_ASSERT(GIWCSetUpControlsForWindow(w));
    GISetUpControls();
    ShowFirstItems();
    AddWindowToMenu(w);
    tb::ShowWindow(w);  // a new window comes in front
}

void GICloseWindow() {
    WindowRef w = getInfoWindow;
    if (!w) return;
    GIWCDisposeControls();
    // The state is cleared before DoCloseWindow, so a nested GICloseWindow returns at once and
    // code run by the closing finds no parent or selection. The local w keeps the window for that
    // last call.
    getInfoWindow = nullptr;
    giParentInfo = nullptr;
    giParent = nullptr;
    giCCurrentSelection[0] = giCCurrentSelection[1] = nullptr;
    giRCurrentSelection[0] = giRCurrentSelection[1] = -1;
    // Takes it out of the window list, disposes of it and its record, and
    // makes the window now in front current and draws it.
    DoCloseWindow(w);
}

void GIHandleModeChange() {
    gPrefFlags ^= kPrefGetInfoTwoItems;
    tb::CheckMenuItem(tb::GetMenuHandle(kItemsMenuID), 5, (gPrefFlags & kPrefGetInfoTwoItems) != 0);
    // The preference and its check mark change even with no window open; the pane count changes
    // only when the parent has more than one selected item.
    if (!getInfoWindow || ParentHasOneItem()) return;
    currWindowMode = currWindowMode ? 0 : 1;
    tb::Rect bounds;
    tb::GetWindowBounds(getInfoWindow, tb::kWindowContentRgn, bounds);
    // Measured from the present left edge, so a window the user has moved keeps its place: from
    // left 100, two panes end at 700.
    bounds.right = int16_t(bounds.left + kGIPaneWidth * (1 + currWindowMode));
    bounds.bottom = int16_t(bounds.top + kGIWindowHeight);
    tb::SetWindowBounds(getInfoWindow, tb::kWindowContentRgn, bounds);
    GIDrawWindow(getInfoWindow);
}

void GIGetInfoScrollBarChangedTo(int16_t pane, int32_t value) {
    if (pane != 0 && pane != 1) return;
    // The walk is relative: a pane at 2 sent to 5 gets d = 3 and takes three steps forward; sent
    // to 1 it gets d = -1 and takes one back. The sign of d lets at most one loop of each pair
    // run.
    const int32_t d = value - giCurrentScrollBarValue[pane];
    if (CatalogWindowInfo* c = CatalogRecord(giParentInfo); c && giCCurrentSelection[pane]) {
        (void)c;
        SelectionEntry* e = giCCurrentSelection[pane];
        // The range keeps every move inside the list; the walk stops at its ends all the same.
        for (int32_t i = 0; i < d && e->next; ++i) e = e->next;
        for (int32_t i = 0; i > d && e->prev; --i) e = e->prev;
        giCCurrentSelection[pane] = e;
        giCurrentData[pane] = e->spec;
    }
    if (ReportWindowInfo* r = ReportRecord(giParentInfo); r && giRCurrentSelection[pane] >= 0) {
        int32_t i = giRCurrentSelection[pane];
        for (int32_t k = 0; k < d; ++k) {
            const int32_t n = RNextSelection(r, i);
            // A negative result means no further selected item; i then keeps the last valid index.
            if (n < 0) break;
            i = n;
        }
        for (int32_t k = 0; k > d; --k) {
            const int32_t p = RPrevSelection(r, i);
            if (p < 0) break;
            i = p;
        }
        giRCurrentSelection[pane] = i;
        giCurrentData[pane] = RItems(r)[i].spec;
    }
    giCurrentScrollBarValue[pane] = value;
    GIDrawWindow(getInfoWindow);
}

bool GIHandleScrollWheel(WindowRef window, tb::Point where, int16_t axis, int32_t delta) {
    (void)axis;  // both axes step alike
    if (!window || window != getInfoWindow || !IsAppWindow(window)) return false;
    tb::Point local = where;
    tb::GlobalToLocal(window, local);
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    // In two-pane mode the middle of the content decides: with a width of 600, local.h 299 is pane
    // 0 and 300 is pane 1.
    const int16_t pane = currWindowMode == 1 && local.h >= (content.right - content.left) / 2 ? 1 : 0;
    const int32_t old = GIWCGetScrollBarCurrentValue(pane);
    int32_t value = old - delta;
    const int32_t minimum = GIWCGetScrollBarMinimumValue(pane), maximum = GIWCGetScrollBarMaximumValue(pane);
    // A positive delta goes toward the first item: from 3, delta 1 gives 2, while delta 5 gives
    // -2, which is raised to the minimum of 1. The minimum is applied last, so it wins if the
    // maximum is lower.
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    if (value != old) {
        GIWCSetScrollBarCurrentValue(pane, value);
        GIGetInfoScrollBarChangedTo(pane, value);
        tb::InvalWindowContent(window);
    }
    // True even when the value could not move, so a wheel turn at either end still counts as
    // handled.
    return true;
}

void GIAdjustMenusForGetInfoWindow() {
    // Item 0 stands for the whole menu; a menu that cannot be found is skipped.
    auto disable = [](int16_t id, std::initializer_list<uint16_t> items) {
        if (tb::MenuRef m = tb::GetMenuHandle(id))
            for (uint16_t i : items) tb::DisableMenuItem(m, i);
    };
    auto enable = [](int16_t id, std::initializer_list<uint16_t> items) {
        if (tb::MenuRef m = tb::GetMenuHandle(id))
            for (uint16_t i : items) tb::EnableMenuItem(m, i);
    };
    disable(kApplicationMenuID, {0});
    disable(kFileMenuID, {1, 2, 5, 6, 7, 9, 11, 12});
    enable(kFileMenuID, {14});
    disable(kEditMenuID, {0});
    ResetEditMenuTexts();
    disable(kItemsMenuID, {1, 2, 4, 7, 8, 10, 12, 13, 15, 16, 17, 19});
    enable(kItemsMenuID, {5});
    disable(kSearchMenuID, {0});
    disable(kDisksMenuID, {0});
    disable(kLabelsMenuID, {0});
    disable(kViewMenuID, {1, 3, 5});
    enable(kViewMenuID, {7});
    tb::DrawMenuBar();
}
