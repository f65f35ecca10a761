// A catalog window's status bar, column header row and selection placard.
#include "Sources/Drawing/windowComponents_status.h"

#include <algorithm>
#include <cmath>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Files.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"
#include "Toolbox/Windows.h"

namespace {

// The windows whose up button and popup button show pressed.
WindowRef sUpPressedIn = nullptr, sPopupPressedIn = nullptr;
// While the up button is pressed: whether it shows pressed.
bool hiliteDrawn = false;

// A release forgets the window only when it is the one noted, so letting go in one window leaves a
// button shown pressed in another as it is.
void SetPressed(WindowRef& pressedIn, WindowRef window, bool pressed) {
    if (pressed) pressedIn = window;
    else if (pressedIn == window) pressedIn = nullptr;
}

// The right and bottom edges are outside, so an empty rectangle contains no point. The button
// rectangles are empty without the status bar, and presses miss them then with no test of their
// own.
bool Contains(const tb::Rect& r, tb::Point p) {
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

const tb::CGColor kActiveInk{0, 0, 0, 1}, kInactiveInk{0.45, 0.45, 0.45, 1};

// s must already hold a Pascal string, since the looked-up text is joined to what is there.
void Append(tb::Str255 s, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    CatenatePStrings(s, text);
}

void AppendBlank(tb::Str255 s) {
    static const unsigned char kBlank[] = {1, ' '};
    CatenatePStrings(s, kBlank);
}

// A count with thousands separators, a blank and its word (singular only for 1).
void CountText(uint32_t n, const char* singular, const char* plural, tb::Str255 out) {
    // 1234 gets its separator and the plural word; 0 takes the plural too. UNumToString starts the
    // string afresh, so out needs no clearing first.
    UNumToString(n, out);
    InsertCommasInNum(out);
    AppendBlank(out);
    Append(out, n == 1 ? singular : plural);
}

// The free space of the document's disk with the disk's name; empty when the
// disk is not found, the not-saved text for an untitled catalog.
void FreeSpaceText(CatalogWindowInfo* c, tb::Str255 out) {
    // The length byte is cleared first, so a return for a disk not found leaves an empty string.
    // WCLayOutStatusBar takes that as a sign to hide the text.
    out[0] = 0;
    if (c->documentRefNum == 0) {
        UGetLocalizedPString("header strings file not saved", out);
        return;
    }
    tb::FSVolumeRefNum volume = tb::kFSInvalidVolumeRefNum;
    tb::FSVolumeInfo info;
    // The order matters: the second call needs the volume that the first one finds.
    if (tb::FSGetVolumeForPath(c->documentRef.path, volume) != tb::noErr ||
        tb::FSGetVolumeInfo(volume, info) != tb::noErr)
        return;
    SizeToString(out, info.freeBytes, false);
    AppendBlank(out);
    Append(out, "header strings free on str");
    AppendBlank(out);
    Append(out, "character string left double quote");
    tb::Str255 name;
    // info.name is UTF-8 while the pieces joined here are Pascal strings, so it is converted
    // before it goes between the quotes.
    tb::UTF8ToPStr(info.name, name, sizeof(name));
    CatenatePStrings(out, name);
    Append(out, "character string right double quote");
}

// Rounded up to whole pixels, so that a box made from this width does not cut off the last
// fraction of the text. The characters begin after the length byte, hence s + 1.
int TextWidth(ConstStr255 s) {
    return int(std::ceil(tb::MeasureThemeText(s + 1, s[0], tb::kSmallSystemFont, 0).width));
}

// The icon transform: disabled in an inactive window (or when forced), selected when pressed.
int16_t IconTransform(bool disabled, bool pressed) {
    // The two states are separate bits, so a button pressed in an inactive window carries both.
    return int16_t((disabled ? tb::kTransformDisabled : tb::kTransformNone) | (pressed ? tb::kTransformSelected : 0));
}

// The buttons are 21 high and centred on the bar: a headerTop of 40 gives 9 to 30. Without the
// status bar the rectangle is all zero, which the drawing code recognizes by bottom <= top.
tb::Rect StatusButtonRect(const CatalogWindowInfo* c, int16_t left, int16_t right) {
    if (!c->showStatusBar) return tb::Rect{};
    return tb::Rect{int16_t(c->headerTop / 2 - 11), left, int16_t(c->headerTop / 2 + 10), right};
}

tb::Rect ContentOf(CatalogWindowInfo* c, WindowRef window) {
    tb::Rect r;
    WCGetContentQDRect(c, window, r);
    return r;
}

// Only marks the area; the drawing comes with the window's next draw event. Whatever that drawing
// reads, such as the pressed window, has to be stored beforehand.
void Redraw(WindowRef window, const tb::Rect& r) {
    if (window && r.bottom > r.top && r.right > r.left) tb::InvalWindowRect(window, r);
}

}  // namespace

// ---------------------------------------------------------------------------
// Status bar

bool WCLayOutStatusBar(CatalogWindowInfo* c, WindowRef window, StatusBarText t[kStatusTextCount]) {
    // On false the texts are left unset, so a caller must not read them.
    if (!c->showStatusBar) return false;
    const tb::Rect b = ContentOf(c, window);
    const int width = b.right - b.left;
    // The width that the texts right of the buttons have to share: a content 800 wide leaves 557.
    const int room = (width - 1) - 242;
    // The comma makes both assignments the loop's body. The line and volume counts keep these
    // values: always shown and left-aligned.
    for (int k = 0; k < kStatusTextCount; ++k) t[k].shown = true, t[k].justification = 0;
    CountText(c->lineCount, "header strings item str", "header strings items str", t[kStatusLines].text);
    CountText(c->volumeCount, "header strings volume str", "header strings volumes str", t[kStatusVolumes].text);
    CountText(c->totalFiles, "header strings file str", "header strings files str", t[kStatusFiles].text);
    CountText(c->totalArchives, "header strings archive str", "header strings archives str",
              t[kStatusArchives].text);
    FreeSpaceText(c, t[kStatusFree].text);
    t[kStatusVolumes].x = t[kStatusLines].x = 240;
    t[kStatusVolumes].bottom = b.top + 14;
    t[kStatusLines].bottom = b.top + 27;
    // Files and archives appear or vanish together, judged by the upper row. With texts 60 and 70
    // wide the room must exceed 170, so the content must be at least 414 wide.
    const bool counts = room > TextWidth(t[kStatusFiles].text) + TextWidth(t[kStatusVolumes].text) + 40;
    t[kStatusFiles].shown = t[kStatusArchives].shown = counts;
    t[kStatusFiles].justification = t[kStatusArchives].justification = 2;
    t[kStatusFiles].x = t[kStatusArchives].x = b.right - 10;
    t[kStatusFiles].bottom = b.top + 14;
    t[kStatusArchives].bottom = b.top + 27;
    // The archives' width counts here even when that text is hidden. With 80 for the archives and
    // 200 for the free space the room must exceed 370, which takes a content at least 614 wide.
    t[kStatusFree].shown =
        t[kStatusFree].text[0] != 0 && TextWidth(t[kStatusArchives].text) + TextWidth(t[kStatusFree].text) + 90 < room;
    t[kStatusFree].justification = 1;
    // Adding 120, half of the 240 where the left texts begin, centres the text in the part right
    // of the buttons: for a width of 801 the centre is 520, midway between 240 and 800.
    t[kStatusFree].x = (width - 1) / 2 + 120;
    t[kStatusFree].bottom = b.top + 27;
    return true;
}

void DrawAStatusBarInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window) {
    StatusBarText texts[kStatusTextCount];
    // The texts are filled in by this call alone, and a hidden bar ends the drawing before
    // anything is read from them.
    if (!WCLayOutStatusBar(cInfo, window, texts)) return;
    const tb::Rect b = ContentOf(cInfo, window);
    const bool active = UIsActiveWindow(window);
    // The background reaches one pixel past the content at the left, top and right, and ends level
    // with headerTop. It is painted first, since it would cover the texts and buttons.
    tb::DrawThemeToolbar(c, tb::CGRectMake(b.left - 1, b.top - 1, b.right - b.left + 2, cInfo->headerTop + 1), active);
    for (const StatusBarText& t : texts) {
        if (!t.shown) continue;
        const int w = TextWidth(t.text) + 1, h = 14;
        // Turns the anchor into a left edge: right-aligned at 790 with a width of 61 starts at
        // 729, centred on 520 with a width of 101 starts at 470.
        const int left = t.justification == 0 ? t.x : t.justification == 2 ? t.x - w : t.x - w / 2;
        tb::DrawThemeText(c, t.text + 1, t.text[0], tb::kSmallSystemFont, tb::CGRectMake(left, t.bottom - h, w, h),
                          0, active ? kActiveInk : kInactiveInk);
    }
    tb::DrawThemeSeparator(c, tb::CGRectMake(231, b.top + 3, 2, std::max(0, cInfo->headerTop - 6)), active);
    // The pressed state comes from the noted windows and not from the caller, so a redraw in the
    // middle of a press still shows the button down.
    DrawHierarchyLevelInContext(c, cInfo, window, sPopupPressedIn == window);
    DrawUpButtonInContext(c, cInfo, window, sUpPressedIn == window);
}

void DrawAStatusBar(CatalogWindowInfo* cInfo, WindowRef window) {
    if (!cInfo->showStatusBar) return;
    const tb::Rect b = ContentOf(cInfo, window);
    Redraw(window, tb::Rect{b.top, b.left, int16_t(b.top + cInfo->headerTop), b.right});
}

void DrawStatusBar() {
    for (WindowRef w = gFirstWindow; w;) {
        WindowInfoHeader* h = GetWindowRecord(w);
        // The link to the next window is in the record, so the walk cannot go on past a window
        // without one. Windows of other kinds are stepped over.
        if (!h) break;
        if (CatalogWindowInfo* c = CatalogRecord(h)) DrawAStatusBar(c, w);
        w = h->nextWindow;
    }
}

// ---------------------------------------------------------------------------
// Up button and hierarchy popup


tb::IconRef AllDisksIcon() {
    // Fetched on the first call and kept from then on. Code that ends by releasing its icon must
    // first acquire a reference of its own, as DrawHierarchyLevelInContext does.
    static tb::IconRef sAllDisks = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("hdsk"));
    return sAllDisks;
}

void WCCalcUpButtonRect(const CatalogWindowInfo* cInfo, WindowRef, tb::Rect& rect) {
    // Three pixels right of the popup button, which ends at 198; both take their height from
    // StatusButtonRect.
    rect = StatusButtonRect(cInfo, 201, 223);
}

void WCCalcHierMenuRect(const CatalogWindowInfo* cInfo, WindowRef, tb::Rect& rect) {
    rect = StatusButtonRect(cInfo, 5, 198);
}

void DrawUpButtonInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window, bool pressed) {
    tb::Rect r;
    WCCalcUpButtonRect(cInfo, window, r);
    if (r.bottom <= r.top) return;
    const bool topLevel = cInfo->levelStack == nullptr;
    const bool active = UIsActiveWindow(window);
    // At All Disks there is nothing to go up to: the button looks inactive.
    tb::DrawThemeBevelButton(c, UCGRectOf(r), active && !topLevel, pressed ? 1 : 0);
    static tb::IconRef sUp = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("goup"));
    // The vertical half is rounded up: for a button from 9 to 30 the centre is 20, and the icon
    // covers 12 to 28. Across, 201 to 223 gives a centre of 212.
    const int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top + 1) / 2;
    tb::PlotIconRefInContext(c, tb::CGRectMake(cx - 8, cy - 8, 16, 16), tb::kAlignAbsoluteCenter,
                             IconTransform(topLevel || !active, pressed), nullptr, sUp);
}

void DrawUpButton(CatalogWindowInfo* cInfo, WindowRef window, bool pressed) {
    // Noted before the redraw is asked for, because DrawAStatusBarInContext looks here when the
    // draw event arrives.
    SetPressed(sUpPressedIn, window, pressed);
    tb::Rect r;
    WCCalcUpButtonRect(cInfo, window, r);
    Redraw(window, r);
}

void DrawHierarchyLevelInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window, bool pressed) {
    tb::Rect r;
    WCCalcHierMenuRect(cInfo, window, r);
    if (r.bottom <= r.top) return;
    const bool active = UIsActiveWindow(window);
    tb::DrawThemeBevelButton(c, UCGRectOf(r), active, pressed ? 1 : 0);
    const int m = r.top + (r.bottom - r.top + 1) / 2;
    const int16_t transform = IconTransform(!active, pressed);
    std::string title;
    tb::IconRef icon = nullptr;
    // The top of the level stack names the level shown; an empty stack stands for All Disks. The
    // file data is read at each drawing, as both the icon and the name are made from it.
    if (HierarchyLevel* level = cInfo->levelStack) {
        FileDirInfo record;
        GetFileData(level->spec, record, cInfo->scratchRefNum);
        icon = DDGetIcon(cInfo, level->spec, record);
        // The bevel is already drawn and stays bare; there is no reference to release yet.
        if (!icon) return;
        title = GetItemNameUTF8(cInfo, level->spec, record);
    } else {
        // The shared icon gets an extra reference, so the one release at the end serves both
        // branches without giving up the icon AllDisksIcon keeps.
        icon = tb::AcquireIconRef(AllDisksIcon());
        tb::Str255 allDisks;
        UGetLocalizedPString("misc string all disks", allDisks);
        title = tb::PStrToUTF8(allDisks);
    }
    tb::PlotIconRefInContext(c, tb::CGRectMake(r.left + 4, m - 9, 16, 16), tb::kAlignAbsoluteCenter, transform,
                             nullptr, icon);
    // For the button from 5 to 198 the title's box runs from 29 to 186. The width is held at 0 or
    // more in case the button is ever made narrower than its margins.
    tb::DrawThemeTextUTF8(c, title, tb::kSmallSystemFont,
                      tb::CGRectMake(r.left + 24, r.top, std::max(0, r.right - 12 - (r.left + 24)), r.bottom - r.top),
                      0, active ? kActiveInk : kInactiveInk);
    static tb::IconRef sTriangle = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("popd"));
    tb::PlotIconRefInContext(c, tb::CGRectMake(r.right - 20, m - 8, 16, 16), tb::kAlignAbsoluteCenter, transform,
                             nullptr, sTriangle);
    tb::ReleaseIconRef(icon);
}

void DrawHierarchyLevel(CatalogWindowInfo* cInfo, WindowRef window, bool pressed) {
    SetPressed(sPopupPressedIn, window, pressed);
    tb::Rect r;
    WCCalcHierMenuRect(cInfo, window, r);
    Redraw(window, r);
}

// True means that the press has been used up, even when nothing was chosen, so the caller need not
// try it on other parts of the window.
bool WCPressHierarchyPopup(CatalogWindowInfo* cInfo, WindowRef window, tb::Point where) {
    tb::Rect r;
    WCCalcHierMenuRect(cInfo, window, r);
    if (!Contains(r, where)) return false;
    if (!hierarchyMenu) return true;
    DrawHierarchyLevel(cInfo, window, true);
    // A Point takes the vertical coordinate first. The menu opens one pixel inside the button's
    // left edge, four pixels lower under Aqua.
    tb::Point corner{int16_t(r.bottom + (gHaveAqua ? 4 : 0)), int16_t(r.left + 1)};
    tb::LocalToGlobal(window, corner);
    // The call returns only when the menu is closed, so the button is set pressed before it and
    // released after it. The result holds the menu ID in its high half and the item in its low
    // half; an item of 0 means no choice.
    const int32_t choice = tb::PopUpMenuSelect(hierarchyMenu, corner.v, corner.h);
    DrawHierarchyLevel(cInfo, window, false);
    if ((choice >> 16) == kHierarchyMenuID && (choice & 0xFFFF) != 0)
        HandleHierarchyMenuItem(cInfo, window, uint16_t(choice & 0xFFFF));
    return true;
}

bool WCInUpButton(const CatalogWindowInfo* cInfo, WindowRef window, tb::Point where) {
    tb::Rect r;
    WCCalcUpButtonRect(cInfo, window, r);
    return Contains(r, where);
}

void MDnInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point where) {
    // With no level to go up to, the press is not taken: neither the highlight nor clickMode
    // changes.
    if (!WCInUpButton(cInfo, window, where) || !cInfo->levelStack) return;
    DrawUpButton(cInfo, window, true);
    // Kept equal to what was just asked for, so the tracking that follows does not redraw until
    // the pointer leaves the button.
    hiliteDrawn = true;
    clickMode = kClickUpButton;
}

void MStillDnInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point pt) {
    const bool inside = WCInUpButton(cInfo, window, pt);
    // Tracking calls come again and again while the button is held; only crossing the button's
    // edge is worth a redraw.
    if (inside == hiliteDrawn) return;
    hiliteDrawn = inside;
    DrawUpButton(cInfo, window, inside);
}

void MUpInControlPanel(CatalogWindowInfo* cInfo, WindowRef window, tb::Point pt) {
    // Letting go outside the button cancels the press. Either way the highlight is cleared
    // afterwards, so no pressed look stays behind.
    if (WCInUpButton(cInfo, window, pt)) DoCmdUpArrow(cInfo, window);
    hiliteDrawn = false;
    DrawUpButton(cInfo, window, false);
}

// ---------------------------------------------------------------------------
// Column header row

void WCLayOutColumnHeaders(CatalogWindowInfo* cInfo, WindowRef window, std::vector<ColumnHeaderButton>& buttons,
                           tb::Rect& filler) {
    buttons.clear();
    const tb::Rect content = ContentOf(cInfo, window);
    // 21 pixels high, overlapping the status bar by one, and ending 15 short of the content's
    // right edge. DrawColumnHeadersInContext clips to the same band, so the two must change
    // together.
    const tb::Rect band{int16_t(cInfo->headerTop - 1), content.left, int16_t(cInfo->headerTop + 20),
                        int16_t(content.right - 15)};
    const int32_t scroll = UGetLongScrollBarValue(&cInfo->hScrollBar);
    const bool active = UIsActiveWindow(window);
    int right = 0;
    for (int16_t kind = 0; kind < kColumnCount; ++kind) {
        // Goes by kind, not by position, so the buttons need not come out from left to right. A
        // slot outside the table marks a column that is not shown and must not be used as an
        // index.
        const int16_t slot = cInfo->columnSlotOfKind[kind];
        if (slot < 0 || slot >= kColumnCount) continue;
        const ColumnHeader& h = cInfo->columns[slot];
        // Column frames do not include the scrolling: a frame starting at 300 is at 180 when the
        // bar stands at 120.
        tb::Rect f{int16_t(cInfo->headerTop + h.frame.top - 2), int16_t(h.frame.left - scroll), int16_t(cInfo->listTop),
                   int16_t(h.frame.right - scroll)};
        if (f.right <= band.left || f.left >= band.right || f.bottom <= band.top || f.top >= band.bottom) continue;
        ColumnHeaderButton b{};
        b.kind = kind;
        // The button is wider than its column's frame by 5 at the left and 6 at the right: a frame
        // from 100 to 200 gives 95 to 206.
        b.rect = tb::Rect{f.top, int16_t(f.left - 5), f.bottom, int16_t(f.right + 6)};
        UGetLocalizedPStringForIndex("column header %d", h.headerNumber, b.title);
        b.state = slot == g_cColumnDraggingHilitedColumn ? 2 : active ? 1 : 0;
        // fileSortColumn counts from 1, so kind 2 is the sorted one when it holds 3, and 0 matches
        // no column.
        b.value = cInfo->fileSortColumn == uint16_t(kind + 1) ? 1 : 0;
        // Reads b.value, so it has to come after it. A descending sort gets the same adornment as
        // an unsorted column.
        b.adornment = b.value && !cInfo->fileSortDescending ? kSortUpAdornment : 1;
        b.justification = int16_t(WCJustificationForColumn(kind));
        buttons.push_back(b);
        // The rightmost edge has to be searched for, as the kinds are not in screen order. With no
        // column in the band it stays 0 and the filler starts at 5.
        right = std::max<int>(right, f.right);
    }
    // The filler is as tall as the headers, so that the row's lower edge runs
    // on to the window's right (below the headers the rows paint over the band).
    filler = tb::Rect{band.top, int16_t(right + 5), cInfo->listTop, int16_t(content.right - 15 + 50)};
}

void DrawColumnHeadersInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window) {
    const tb::Rect content = ContentOf(cInfo, window);
    const bool active = UIsActiveWindow(window);
    if (window) {
        tb::Rect box = WCalcSplitBoxRect(cInfo, window);
        tb::DrawThemeBevelButton(c, UCGRectOf(box), active, 0);
        UInsetQDRect(&box, 3, 4);
        tb::DrawThemeSeparator(c, UCGRectOf(tb::Rect{box.top, box.left, int16_t(box.top + 1), box.right}), active);
    }
    // A splitY of 0 means one undivided pane. Otherwise three lines, black, light grey and black,
    // form the bar: a splitY of 200 fills 200, 201 and 202.
    if (cInfo->splitY != 0) {
        const int width = content.right - content.left - 15;
        const double shades[3] = {0, 0.875, 0};
        for (int k = 0; k < 3; ++k) {
            tb::CGContextSetRGBFillColor(c, shades[k], shades[k], shades[k], 1);
            tb::CGContextFillRect(c, tb::CGRectMake(content.left, cInfo->splitY + k, width, 1));
        }
    }
    std::vector<ColumnHeaderButton> buttons;
    tb::Rect filler;
    WCLayOutColumnHeaders(cInfo, window, buttons, filler);
    tb::CGContextSaveGState(c);
    // Keeps headers scrolled partly out, and the filler that runs on past the band, off the area
    // at the right. The saved state is restored below, or the clip would hold for the list drawn
    // later in the same context.
    tb::CGContextClipToRect(c, tb::CGRectMake(content.left, cInfo->headerTop - 1, content.right - content.left - 15, 21));
    // The pressed state 2 is handed on as 1 here, like an active header.
    for (const ColumnHeaderButton& b : buttons)
        UDrawThemeListHeaderInContext(c, window, &b.rect, b.title, b.state == 0 ? 0 : 1, b.value, b.adornment,
                                      b.justification);
    static const unsigned char kEmpty[] = {0};
    UDrawThemeListHeaderInContext(c, window, &filler, kEmpty, active ? 1 : 0, 0, 1, 0);
    tb::CGContextRestoreGState(c);
}

// ---------------------------------------------------------------------------
// Selection placard

void WCSelectionSizeText(CatalogWindowInfo* cInfo, tb::Str255 text) {
    SizeToString(text, cInfo->selectedBytes, false);
    Append(text, "header strings items selected indicator 1");
    // Signed for the comparison below, which picks the singular ending for exactly 1 and the
    // plural for all else.
    const int32_t n = int32_t(cInfo->selectionEntries);
    tb::Str255 count;
    UNumToString(n, count);
    InsertCommasInNum(count);
    CatenatePStrings(text, count);
    Append(text, n == 1 ? "header strings items selected indicator 2"
                        : "header strings items selected indicator 2 plural");
}

void DrawSelectionSizeInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, WindowRef window) {
    if (cInfo->placardWidth == 0) return;
    const tb::Rect content = ContentOf(cInfo, window);
    // For a placardWidth of 120 and a content ending at 400 this is 0 to 119 across and 385 to 401
    // down, one pixel past the content so that the lower border falls outside it. The text is
    // centred between 5 and 114.
    const tb::Rect r{int16_t(content.bottom - 15), 0, int16_t(content.bottom + 1), int16_t(cInfo->placardWidth - 1)};
    const bool active = UIsActiveWindow(window);
    tb::DrawThemePlacard(c, UCGRectOf(r), active);
    tb::Str255 text;
    WCSelectionSizeText(cInfo, text);
    tb::DrawThemeText(c, text + 1, text[0], tb::kSmallSystemFont,
                      tb::CGRectMake(r.left + 5, r.top, std::max(0, r.right - r.left - 10), r.bottom - r.top), 1,
                      active ? kActiveInk : kInactiveInk);
}

void DrawSelectionSize(CatalogWindowInfo* cInfo, WindowRef window) {
    // A width of 0 means there is no placard, as in DrawSelectionSizeInContext. The area below
    // takes in the full placardWidth, one more than is drawn.
    if (cInfo->placardWidth == 0) return;
    const tb::Rect content = ContentOf(cInfo, window);
    Redraw(window, tb::Rect{int16_t(content.bottom - 15), 0, content.bottom, int16_t(cInfo->placardWidth)});
}
