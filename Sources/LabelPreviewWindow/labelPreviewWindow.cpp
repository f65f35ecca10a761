// The label preview window: opening it for a catalog's label list, its
// layout, drawing the label in hand with its disk's template beside the
// miniature sheet, stepping through the labels, its menus, and closing it
// whenever the list it shows may have changed.
#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"

#include <algorithm>
#include <climits>
#include <string>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelPreviewWindow/labelPreviewWindowControls.h"
#include "Sources/LabelPreviewWindow/labelPreviewWindowEvents.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelPrinting.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

// Keeps one preview at a time, tied to the window it was opened for and to the catalog whose label
// list it walks. Opening fills the globals below, builds the window and its scroll bars and shows
// it; the template is read only when the window is first drawn. Stepping changes the label index
// and the disk item, then asks for a redraw. Each draw finds the disk, takes its template, sets
// the view bars from the template's size, and only then draws the label, because each step uses
// the result of the one before. Closing empties the shared state before the window goes.
WindowRef previewWindow = nullptr;
WindowRef lpParent = nullptr;
CatalogWindowInfo* lpParentInfo = nullptr;
// An index into the catalog's labelList, not a label number: LPFindDiskOfLabel turns one into the
// other.
int32_t lpCurrentDiskLabelItem = 0;
// The number of labels when the preview opened. The label bar and the wheel work within it, even
// if the catalog's own total changes later.
int32_t sg_lpDiskLabelCount = 0;

// The name the disk asked for, even when the default template was loaded in its place. An empty
// string means that no template is in hand.
tb::Str31 currentLabelTemplate = {0};
LabelItemHandle lpCurrentListStart = nullptr;
LabelItemHandle lpCurrentListEnd = nullptr;
LabelTemplateDimensions lpCurrentTemplateDimensions;
FileListPrefs lpCurrentFLPrefs;
ParmHandle lpCurrentItemFilter = nullptr;

tb::Rect lpPageRect{};
tb::Rect lpPreviewRect{};
tb::Rect lpLabelScrollBarRect{};
tb::Rect lpViewHScrollBarRect{};
tb::Rect lpViewVScrollBarRect{};
// Only the width and height matter for reopening. It begins at the smallest size and then follows
// each layout and the closing.
tb::Rect lpWindowRect{0, 0, kLPMinimumHeight, kLPMinimumWidth};
// Global top-left of the content, vertical first; (-1, -1) means that the preview has not been
// closed yet in this run, so it opens centred.
tb::Point lpWindowPos{-1, -1};
const tb::Point lpPageRectSize{150, 120};

namespace {

const tb::RGBColor kBlack{0, 0, 0};
const tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const tb::CGColor kTextColour{0, 0, 0, 1};

// ---- The template in hand ----

void LPReleaseTemplate() {
    // Clearing the name makes the next draw read a template again, since no disk's name can then
    // match it.
    currentLabelTemplate[0] = 0;
    LEClearItemList(&lpCurrentListStart, &lpCurrentListEnd);
    DisposeFilter(lpCurrentItemFilter);
    lpCurrentItemFilter = nullptr;
    lpCurrentTemplateDimensions = LabelTemplateDimensions{};
    lpCurrentFLPrefs = FileListPrefs{};
}

// Replaces the item list in hand and returns true only for a template read in full. An empty name
// fails without touching the disk. The attributes and the version flag are needed for the call but
// not kept.
bool LPReadTemplate(const unsigned char* name) {
    LabelTemplateItem attributes;
    bool version1 = false;
    LEClearItemList(&lpCurrentListStart, &lpCurrentListEnd);
    if (name[0] != 0 && ReadLabelTemplateFromDisk(&attributes, &lpCurrentListStart, &lpCurrentListEnd,
                                                  &lpCurrentTemplateDimensions, &lpCurrentFLPrefs, name, &version1))
        return true;
    // Items read before a damaged part are no template.
    LEClearItemList(&lpCurrentListStart, &lpCurrentListEnd);
    return false;
}

// The disk's own template while consecutive labels name the same one; else
// its template read anew, the default standing in when it cannot be read,
// and a label without items (and a beep) when neither can.
void LPTakeTemplateOfDisk(const VolumeHeader& disk) {
    // Called on every draw, so the comparison below is what keeps redraws and panning from reading
    // files each time.
    const unsigned char* name = disk.labelTemplateName;
    // An empty name does not count as a match, so a disk without a template name goes on to the
    // default on each draw.
    if (name[0] != 0 && UCompareString(name, currentLabelTemplate) == 0) return;
    // Stored before the read and whatever its outcome: with a missing template, the following
    // draws of the same name keep the default already loaded instead of trying the file again.
    tb::PStrCopy(currentLabelTemplate, name, sizeof currentLabelTemplate);
    if (!LPReadTemplate(name) && !LPReadTemplate(defaultLabelTemplate)) {
        // Both reads have emptied the item list by now. Resetting the size and preferences as well
        // keeps those of the previous disk's template from being used with it.
        lpCurrentTemplateDimensions = LabelTemplateDimensions{};
        lpCurrentFLPrefs = FileListPrefs{};
        tb::SysBeep();
    }
    // The filter belongs to the template's preferences, so the old one goes even when the new
    // template uses none. It stays null when its file cannot be read.
    DisposeFilter(lpCurrentItemFilter);
    lpCurrentItemFilter = nullptr;
    if (lpCurrentFLPrefs.useFilter && ReadFilterFromDisk(&lpCurrentItemFilter, lpCurrentFLPrefs.filterName) &&
        lpCurrentItemFilter) {
        ResolveFilter(lpCurrentItemFilter);
        MaxMinFilter(lpCurrentItemFilter, false);
    }
}

// ---- The disk of the label in hand ----

// The listed disk whose label is shown; null when the list no longer holds it.
VolumeHandle LPCurrentDisk() {
    // Checked on each draw, because the list belongs to the catalog and may have become shorter or
    // gone since the item was chosen.
    CatalogWindowInfo* c = lpParentInfo;
    if (!c || !c->labelList || lpCurrentDiskLabelItem < 0 || uint32_t(lpCurrentDiskLabelItem) >= c->labelListCount)
        return nullptr;
    const auto* entries = reinterpret_cast<const ReportItem*>(c->labelList->bytes);
    return entries[lpCurrentDiskLabelItem].spec.volume;
}

// The disk of a label number, kept below the count the preview opened with.
void LPFindDiskOfLabel(int32_t label) {
    // A label outside the opening count or the catalog's present total leaves the current item as
    // it was.
    if (!lpParentInfo || label < 0 || label >= sg_lpDiskLabelCount) return;
    if (uint32_t(label) >= lpParentInfo->labelTotal) return;
    lpCurrentDiskLabelItem = LabelNumToDiskNum(uint32_t(label), HeaderOf(lpParentInfo));
}

// ---- Drawing ----

void LPDrawText(tb::CGContextRef c, const unsigned char* text, const tb::TextStyle& style, const tb::Rect& box,
                int16_t justification) {
    tb::DrawThemeText(c, text + 1, text[0], style, UCGRectOf(box), justification, kTextColour);
}

void LPDrawSheet(tb::CGContextRef c, int32_t column, int32_t row, int32_t page) {
    const tb::Rect& s = lpPageRect;
    tb::Str255 caption, number;
    UGetLocalizedPString("label preview string page number text", caption);
    UNumToString(page, number);
    CatenatePStrings(caption, number);
    LPDrawText(c, caption, tb::kThemeSmallEmphasizedSystemFont,
               tb::Rect{s.bottom, s.left, int16_t(s.bottom + 15), s.right}, 1);

    UFillQDRect(c, nullptr, &s, kWhite);
    UFrameQDRect(c, nullptr, &s, kBlack);
    UDrawInBoxInContext(c, nullptr, s);
    // Only the grid of positions: the layout's margins and gaps are not drawn.
    const LabelSheetLayout& l = currentLabelSheetLayout;
    // A layout with zero columns or rows counts as one, which also keeps the divisions below from
    // dividing by zero.
    const int32_t columns = l.sheetColumns ? l.sheetColumns : 1, rows = l.sheetRows ? l.sheetRows : 1;
    const int32_t left = s.left + 8, top = s.top + 8;
    const int32_t w = (s.right - 8) - left, h = (s.bottom - 8) - top;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            // Multiplying before dividing spreads the rounding over the cells. With 3 columns in a
            // width of 104 the edges fall at 0, 34, 69 and 104, so the last cell ends exactly at
            // the margin.
            tb::Rect cell{int16_t(top + i * h / rows), int16_t(left + j * w / columns),
                          int16_t(top + (i + 1) * h / rows), int16_t(left + (j + 1) * w / columns)};
            UInsetQDRect(&cell, 2, 2);
            UFrameQDRect(c, nullptr, &cell, kBlack);
            // One point further in, so the fill leaves the black frame standing; the current
            // label's cell thus becomes solid black and the others stay outlined.
            UInsetQDRect(&cell, 1, 1);
            UFillQDRect(c, nullptr, &cell, i == row && j == column ? kBlack : kWhite);
        }
}

void LPDrawDiskTexts(tb::CGContextRef c, CatalogWindowInfo* cInfo, const DataPtr& root, const FileDirInfo& record) {
    const int16_t b = lpPageRect.bottom, l = lpPageRect.left, r = lpPageRect.right;
    tb::Str255 prompt;
    UGetLocalizedPString("label preview string disk name prompt", prompt);
    LPDrawText(c, prompt, tb::kThemeSmallEmphasizedSystemFont, tb::Rect{int16_t(b + 20), l, int16_t(b + 35), r}, 0);
    tb::DrawThemeTextUTF8(c, GetItemNameUTF8(cInfo, root, record), tb::kSmallSystemFont,
                          UCGRectOf(tb::Rect{int16_t(b + 35), int16_t(l + 5), int16_t(b + 50), r}), 1, kTextColour);
    UGetLocalizedPString("label preview string label template prompt", prompt);
    LPDrawText(c, prompt, tb::kThemeSmallEmphasizedSystemFont, tb::Rect{int16_t(b + 60), l, int16_t(b + 75), r}, 0);
    // The name as the disk stores it, also when empty or naming a missing template.
    LPDrawText(c, root.volume->labelTemplateName, tb::kSmallSystemFont,
               tb::Rect{int16_t(b + 75), int16_t(l + 5), int16_t(b + 90), r}, 1);
}

// The label at full size, its centre at the label area's centre less the
// view bars' pan, cut to the area and to the template's own size.
void LPDrawLabel(tb::CGContextRef c, CatalogWindowInfo* cInfo, const DataPtr& root, const FileDirInfo& record) {
    const tb::Rect& a = lpPreviewRect;
    // Template coordinates have their origin at the label's centre. With an area from 5 to 305 the
    // centre is 155; a bar value of 20 gives 135, so the label moves 20 points left.
    const int16_t h = int16_t((a.left + a.right) / 2 - LPWCGetViewHScrollBarCurrentValue());
    const int16_t v = int16_t((a.top + a.bottom) / 2 - LPWCGetViewVScrollBarCurrentValue());
    tb::Rect t = LDCalculateTemplateRect(lpCurrentTemplateDimensions);
    UOffsetQDRect(&t, h, v);
    // Moves the shared items themselves, not a copy. The opposite move at the end must be reached
    // on every path, or the label would drift further with each draw.
    LEOffsetItems(h, v, lpCurrentListStart);
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, UCGRectOf(a));
    // Filled while only the area's clip is set, so the ground around a small label turns white
    // too. The second clip then narrows the first.
    UFillQDRect(c, nullptr, &a, kWhite);
    tb::CGRect cut = UCGRectOf(t);
    // One point more each way, so that lines lying on the template's right and bottom edges are
    // not cut off.
    cut.size.width += 1;
    cut.size.height += 1;
    tb::CGContextClipToRect(c, cut);
    LDDrawItemList(c, nullptr, lpCurrentListEnd, false, cInfo, root, record, lpCurrentFLPrefs, lpCurrentItemFilter);
    tb::CGContextRestoreGState(c);
    LEOffsetItems(int16_t(-h), int16_t(-v), lpCurrentListStart);
}

}  // namespace

// ---- Opening and closing ----

void DoLabelPreview(WindowInfoHeader* record, WindowRef window) {
    ReallocateBuffer();
    tb::SetApplicationCursor(tb::kArrowCursor);
    LPReleaseTemplate();
    CatalogWindowInfo* cInfo = CatalogRecord(record);
    // From a report window the labels come from the catalog behind it, while lpParent stays the
    // report window itself.
    if (ReportWindowInfo* r = ReportRecord(record)) cInfo = r->sourceInfo;
    if (!cInfo || !window) return;
    lpParent = window;
    lpParentInfo = cInfo;
    CheckExistanceOfDiskLabelTemplates(cInfo);

    tb::Str255 prefix;
    UGetLocalizedPString("misc string label preview title", prefix);
    const std::string title = tb::PStrToUTF8(prefix) + GetWindowFileNameUTF8(record);

    const int16_t width = int16_t(std::max<int>(lpWindowRect.right - lpWindowRect.left, kLPMinimumWidth));
    const int16_t height = int16_t(std::max<int>(lpWindowRect.bottom - lpWindowRect.top, kLPMinimumHeight));
    tb::Rect bounds;
    if (lpWindowPos.h != -1 || lpWindowPos.v != -1) {
        bounds = tb::Rect{lpWindowPos.v, lpWindowPos.h, int16_t(lpWindowPos.v + height), int16_t(lpWindowPos.h + width)};
    } else {
        // Centred in the area the desktop gives windows.
        tb::Rect screen;
        tb::GetAvailableWindowPositioningBounds(screen);
        const int16_t left = int16_t(screen.left + (screen.right - screen.left) / 2 - width / 2);
        const int16_t top = int16_t(screen.top + (screen.bottom - screen.top) / 2 - height / 2);
        bounds = tb::Rect{top, left, int16_t(top + height), int16_t(left + width)};
    }
    WindowRef w = nullptr;
    const uint32_t attributes = tb::kWindowStandardDocumentAttributes | tb::kWindowLiveResizeAttribute |
                                tb::kWindowStandardHandlerAttribute | tb::kWindowMenuBarAttribute;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, attributes, bounds, &w) != tb::noErr || !w) {
        // The parent was set before the window existed, so each early failure has to clear it
        // again.
        lpParent = nullptr;
        lpParentInfo = nullptr;
        return;
    }
    WindowInfoHeader* header = NewWindowInfoHeader(labelPreviewType, w);
    if (!header) {
        // No record is attached yet, so the bare window is disposed of directly. Once
        // previewWindow is set, failures go through LPCloseWindow instead.
        tb::DisposeWindow(w);
        lpParent = nullptr;
        lpParentInfo = nullptr;
        return;
    }
    previewWindow = w;
    tb::SetWTitleUTF8(w, title);
    tb::SetThemeWindowBackground(w, tb::kThemeBrushDialogBackgroundActive);
    lpCurrentDiskLabelItem = 0;
    tb::SetWRefCon(w, header);
    AddWindowToMenu(w);
    // The total is unsigned but the label bar counts in signed 32 bits, so it is capped.
    sg_lpDiskLabelCount = int32_t(std::min<uint32_t>(cInfo->labelTotal, INT32_MAX));
    LPWEAddEventHandlersForLabelPreviewWindow(w);
    if (!LPWCSetUpControlsForWindow(w, sg_lpDiskLabelCount)) {
        LPCloseWindow();
        return;
    }
    // The rectangles must be computed before the controls are placed by them. The view bars get
    // their ranges later, in the first draw that finds a disk.
    LPCalculateAreaRects(w);
    LPMoveAllControls();
    tb::ShowWindow(w);  // a new window comes in front
}

void LPLabelPreviewCommand(WindowInfoHeader* record, WindowRef window) {
    // The same parent only brings the preview forward, with its label unchanged; another parent
    // closes it and opens a new one at the same place and size.
    if (previewWindow && lpParent == window) {
        USelectWindow(previewWindow);
        return;
    }
    LPCloseWindow();
    DoLabelPreview(record, window);
}

void LPCloseWindow() {
    // May be called with no preview open; it then just forgets the parent.
    WindowRef w = previewWindow;
    if (!w) {
        lpParent = nullptr;
        lpParentInfo = nullptr;
        return;
    }
    tb::Rect content;
    // Read while the window still exists, for the next opening.
    if (tb::GetWindowBounds(w, tb::kWindowContentRgn, content) == tb::noErr) {
        lpWindowPos = tb::Point{content.top, content.left};
        lpWindowRect = tb::Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
    }
    LPWCDisposeControls();
    // Emptied before DoCloseWindow, so whatever that call sets off finds the preview already
    // closed: LPDrawWindow does nothing and a second LPCloseWindow returns at once.
    previewWindow = nullptr;
    lpParentInfo = nullptr;
    lpParent = nullptr;
    LPReleaseTemplate();
    // Takes it out of the window list, disposes of it and its record, and
    // makes the window now in front current and draws it.
    DoCloseWindow(w);
    LPEnableTheMenus();
}

// ---- Layout ----

void LPCalculateAreaRects(WindowRef window) {
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    const int16_t b = content.bottom, rt = content.right;
    // The sheet column keeps its fixed width at the right edge and the label area takes the rest.
    // In a content 500 wide the sheet spans 375 to 495 and the label area 5 to 355.
    lpPageRect = tb::Rect{5, int16_t(rt - 125), int16_t(5 + lpPageRectSize.v), int16_t(rt - 5)};
    const int16_t p = lpPageRect.left;
    // Reaches one point past the left and bottom edges and stops 14 short of the right one,
    // leaving the corner free.
    lpLabelScrollBarRect = tb::Rect{int16_t(b - 15), -1, int16_t(b + 1), int16_t(rt - 14)};
    // The view bars overlap the label area's edge by one point, so that their borders fall
    // together.
    lpViewHScrollBarRect = tb::Rect{int16_t(b - 40), 5, int16_t(b - 24), int16_t(p - 20)};
    lpViewVScrollBarRect = tb::Rect{5, int16_t(p - 21), int16_t(b - 39), int16_t(p - 5)};
    lpPreviewRect = tb::Rect{5, 5, int16_t(b - 39), int16_t(p - 20)};
    lpWindowRect = content;
}

void LPMoveAllControls() {
    LPWCSetLabelScrollBarRect(lpLabelScrollBarRect);
    LPWCSetViewHScrollBarRect(lpViewHScrollBarRect);
    LPWCSetViewVScrollBarRect(lpViewVScrollBarRect);
}

void LPSetScrollBarVals() {
    const LabelTemplateDimensions& d = lpCurrentTemplateDimensions;
    // Template sizes are stored in centimetres or in the other unit, as the flag says; this is the
    // number of points in one unit.
    const float u = LDUnitPoints((d.dimFlags & kLTDCentimetres) != 0);
    const int32_t tw = int32_t(u * d.templateWidth);
    const int32_t th = int32_t(u * (d.bottomHeight + d.middleHeight + d.topHeight));
    const int32_t pw = lpPreviewRect.right - lpPreviewRect.left, ph = lpPreviewRect.bottom - lpPreviewRect.top;
    // Ten points of white on each side of a label that is panned to its edge.
    const int32_t mh = std::max(0, (tw + 20) / 2 - pw / 2), mv = std::max(0, (th + 20) / 2 - ph / 2);
    // Zero is the centred label, so the range is the same both ways. A label 400 wide in an area
    // 350 wide gives 210 - 175 = 35, so -35 to 35; one 300 wide gives a negative number, raised to
    // 0, and cannot be panned.
    LPWCSetViewHScrollBarMinimumValue(-mh);
    LPWCSetViewHScrollBarMaximumValue(mh);
    LPWCSetViewHScrollBarViewSize(pw);
    LPWCSetViewVScrollBarMinimumValue(-mv);
    LPWCSetViewVScrollBarMaximumValue(mv);
    LPWCSetViewVScrollBarViewSize(ph);
}

// ---- Drawing ----

void LPDrawWindow(WindowRef window) {
    // Only marks the content for redrawing; the drawing itself is done in LPDrawWindowInContext.
    if (window) tb::InvalWindowContent(window);
}

void LPDrawWindowInContext(tb::CGContextRef c, WindowRef window) {
    if (!c || !window) return;
    tb::Rect content;
    tb::GetWindowPortBounds(window, content);
    UFillQDRect(c, nullptr, &content, tb::GetThemeBrushAsColor(tb::kThemeBrushDialogBackgroundActive));
    int32_t column = 0, row = 0, page = 0;
    LPFindLabelLocation(LPWCGetCurrentLabelIndex(), column, row, page);
    LPDrawSheet(c, column, row, page);

    VolumeHandle disk = LPCurrentDisk();
    // The background and the sheet are drawn even without a disk. A disk in hand also means that
    // lpParentInfo is not null, which the lines below rely on.
    if (!disk) return;
    const DataPtr root{disk, kRootOffset};
    FileDirInfo record;
    GetFileData(root, record, lpParentInfo->scratchRefNum);
    // The order matters: the bar ranges come from this template's size, and the label's position
    // comes from the bars.
    LPTakeTemplateOfDisk(*disk);
    LPSetScrollBarVals();
    LPDrawDiskTexts(c, lpParentInfo, root, record);
    LPDrawLabel(c, lpParentInfo, root, record);
}

// ---- Stepping ----

void LPLabelScrollBarChangedTo(int32_t value) {
    // Redraws even if the disk stays the same, because the sheet marks the label's position and
    // not the disk.
    LPFindDiskOfLabel(value);
    LPDrawWindow(previewWindow);
}

void LPViewHScrollBarChangedTo(int32_t) { LPDrawWindow(previewWindow); }
void LPViewVScrollBarChangedTo(int32_t) { LPDrawWindow(previewWindow); }

bool LPHandleScrollWheel(WindowRef window, tb::Point where, int16_t axis, int32_t delta) {
    (void)where;
    (void)axis;  // either axis steps through the labels
    if (!window || window != previewWindow) return false;
    const int32_t old = LPWCGetCurrentLabelIndex();
    // Toward the top goes back; 64 bits, so no delta can wrap past the ends.
    const int64_t wanted = std::clamp<int64_t>(int64_t(old) - delta, 0, std::max(0, sg_lpDiskLabelCount - 1));
    const int32_t value = int32_t(wanted);
    if (value != old) {
        // Index and disk item change together: the sheet is drawn from the first and the label
        // from the second.
        LPWCSetCurrentLabelIndex(value);
        LPFindDiskOfLabel(value);
        tb::InvalWindowContent(window);
    }
    tb::SetApplicationCursor(tb::kArrowCursor);
    // The wheel counts as handled even at either end of the list; only other windows get false.
    return true;
}

// ---- Menus ----

void LPDisableTheMenus() {
    // Item 0 stands for the whole menu. A menu that is not there is passed over.
    auto set = [](int16_t id, std::initializer_list<uint16_t> items, bool enable) {
        if (tb::MenuRef m = tb::GetMenuHandle(id))
            for (uint16_t i : items) enable ? tb::EnableMenuItem(m, i) : tb::DisableMenuItem(m, i);
    };
    set(kApplicationMenuID, {0}, false);
    set(kFileMenuID, {4}, true);
    set(kFileMenuID, {1, 2, 5, 6, 7, 9, 11, 12, 14}, false);
    ResetEditMenuTexts();
    set(kEditMenuID, {0}, false);
    for (int16_t id : {kItemsMenuID, kSearchMenuID, kDisksMenuID, kLabelsMenuID}) set(id, {0}, false);
    set(kViewMenuID, {1, 3, 5}, false);
    set(kViewMenuID, {7}, true);
    tb::DrawMenuBar();
}

void LPEnableTheMenus() {
    if (tb::MenuRef app = tb::GetMenuHandle(kApplicationMenuID)) tb::EnableMenuItem(app, 0);
    // The same File items that LPDisableTheMenus sets, so a change to one list needs the same
    // change in the other.
    if (tb::MenuRef file = tb::GetMenuHandle(kFileMenuID))
        for (uint16_t i : {1, 2, 4, 5, 6, 7, 9, 11, 12, 14}) tb::EnableMenuItem(file, i);
    // Goes through the menus by number, so it counts on the IDs from Edit to Labels following one
    // another.
    for (int16_t id = kEditMenuID; id <= kLabelsMenuID; ++id)
        if (tb::MenuRef m = tb::GetMenuHandle(id)) tb::EnableMenuItem(m, 0);
    tb::DrawMenuBar();
}
