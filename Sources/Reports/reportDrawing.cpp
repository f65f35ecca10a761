// Report drawing. Only the rows in view (and the partly visible one below
// them) are drawn, reading their item records each time: nothing is cached
// between redraws, so a report always shows its catalog as it is.
#include "Sources/Reports/reportDrawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Windows.h"

// Paints a report window into a graphics context in three bands: the info section, the header row
// and the list. RInfoSectionTexts and RRowCells work out texts and places without drawing, and the
// drawing functions then put these on screen. Headers, tints and cells take their x positions from
// the same RShare percentages of the content width, so a change to one column's share has to be
// made in all of them. The held header, the switch box, the marquee and the drop focus come from
// globals, which are read at each redraw.
tb::IconRef g_modeSwitchIcon = nullptr;
int16_t g_rPressedHeader = -1;
bool g_rSwitchBoxPressed = false;

namespace {

// The tints behind the list columns: the darker one marks the column the report is sorted by, the
// lighter one the others and the space right of the last column.
const RGBColor kPaneBkgnd{0xEEEE, 0xEEEE, 0xEEEE};
const RGBColor kPaneBkgndSorted{0xDDDD, 0xDDDD, 0xDDDD};
const unsigned char kEmpty[1] = {0};

void Text(const char* key, Str255 out) { UGetLocalizedPString(key, out); }

// Looks the text up in a buffer of its own, as the lookup overwrites its output. `s` must already
// be a valid Pascal string, since the new text goes after its present length.
void Append(Str255 s, const char* key) {
    Str255 t;
    Text(key, t);
    CatenatePStrings(s, t);
}

void Count(uint64_t n, Str255 out) {
    UUInt64ToString(n, out);
    InsertCommasInNum(out);
}

tb::Rect Content(WindowRef window) {
    tb::Rect r;
    tb::GetWindowPortBounds(window, r);
    return r;
}

void SetInk(tb::CGContextRef c) { tb::CGContextSetRGBFillColor(c, 0, 0, 0, 1); }

// The icon is loaded once and kept. When loading fails the global stays null, so the next redraw
// tries again and the caller has to test the answer.
tb::IconRef SwitchIcon() {
    if (!g_modeSwitchIcon) g_modeSwitchIcon = tb::GetBundleIcon("mode_switch");
    return g_modeSwitchIcon;
}

// ---- The info section ----

void Add(std::vector<RInfoText>& out, const unsigned char* text, int16_t x, int16_t baseline, int16_t width,
         bool emphasized, int16_t justification) {
    RInfoText t;
    // Copies the length byte and the characters, at most 256 bytes, which just fills `text`; the
    // bytes after that are left unset. Because the text is copied, callers can reuse their string
    // buffers at once.
    std::memcpy(t.text, text, size_t(text[0]) + 1);
    t.x = x;
    t.baseline = baseline;
    t.width = width;
    t.emphasized = emphasized;
    t.justification = justification;
    out.push_back(t);
}

// The prompt is right aligned and ends at x, the value is left aligned from valueX. With x 72,
// promptWidth 36 and valueX 75 the prompt fills 36 to 72 and the value starts 3 pixels after it,
// whatever the length of the translated prompt.
void AddPromptAndValue(std::vector<RInfoText>& out, const char* promptKey, int16_t x, int16_t baseline,
                       int16_t promptWidth, const unsigned char* value, int16_t valueX, int16_t valueWidth) {
    Str255 prompt;
    Text(promptKey, prompt);
    Add(out, prompt, x, baseline, promptWidth, true, 2);
    Add(out, value, valueX, baseline, valueWidth, false, 0);
}

// Builds the texts for one row at fixed places on the baselines 14 to 59. `index` must be a valid
// entry of the list. `s` and `v` are filled again and again, which works because Add copies them.
void DetailTexts(ReportWindowInfo* r, WindowRef window, int32_t index, std::vector<RInfoText>& out) {
    CatalogWindowInfo* cInfo = r->sourceInfo;
    const ReportItem& entry = RItems(r)[index];
    FileDirInfo record;
    GetFileData(entry.spec, record, cInfo ? cInfo->scratchRefNum : 0);
    const tb::Rect content = Content(window);
    const bool root = IsVolumeRootItem(record);
    Str255 s, v;
    // Made a valid empty string first, so that Add has a length to read even if the name call
    // writes nothing.
    s[0] = 0;
    GetItemName(cInfo, entry.spec, record, s);
    Add(out, s, 42, 14, 400, true, 0);
    // Belongs to the name just added, so it has to follow that Add directly. When it is not empty
    // the drawing uses it in place of the Pascal string.
    out.back().utf8 = GetItemNameUTF8(cInfo, entry.spec, record);

    GetKindString(cInfo, entry.spec, record, v);
    // The search gets a copy of the spec, so the list entry keeps naming the item itself.
    DataPtr archive = entry.spec;
    const bool archived = FindParentArchive(cInfo, record, archive);
    // An item in an archive has its kind moved right by 16 pixels, to make room for the archive
    // icon that DrawDetailIcons puts at 75 to 91. The width shrinks by as much, so both forms end
    // at 320 (91 + 229 and 75 + 245).
    AddPromptAndValue(out, "search result string kind prompt", 72, 31, 36, v, archived ? 91 : 75, archived ? 229 : 245);

    GetSizeString(cInfo, entry.spec, record, v, false);
    // A disk shows its free space after its size. `s` held the name until here and is free for
    // reuse, the name being copied already.
    if (root) {
        Append(v, "search result string vol free 1");
        GetFreeString(cInfo, entry.spec, record, s, false);
        CatenatePStrings(v, s);
        Append(v, "search result string vol free 2");
    }
    if (record.flags & kFDContainer) {
        Append(v, "search result string item count 1");
        Count(record.descendantCount, s);
        CatenatePStrings(v, s);
        // Exactly one item takes the singular; 0 takes the plural like the larger counts.
        Append(v, record.descendantCount == 1 ? "search result string item count 2"
                                              : "search result string item count 2 plural");
    }
    AddPromptAndValue(out, "search result string size prompt", 72, 45, 36, v, 75, 245);

    UNumToString(entry.spec.volume ? entry.spec.volume->serial : 0, v);
    AddPromptAndValue(out, "search result string serial prompt", 72, 59, 72, v, 75, 32);
    // A disk has its label where other items have their path. Both values run to the right edge of
    // the window: 700 pixels wide leaves 500 for the label from 200. In a window too narrow the
    // width is 0 or less, and the drawing skips the text.
    if (root) {
        GetDiskLabelString(cInfo, record, *entry.spec.volume, v);
        AddPromptAndValue(out, "search result string disk label prompt", 197, 59, 100, v, 200,
                          int16_t(content.right - 200));
    } else {
        GetPathString(cInfo, entry.spec, v);
        AddPromptAndValue(out, "search result string path prompt", 147, 59, 50, v, 150, int16_t(content.right - 150));
    }

    const bool relative = (gPrefFlags & kPrefRelativeDates) != 0;
    DateToString(v, record.created, false, relative);
    AddPromptAndValue(out, "search result string created prompt", 387, 31, 70, v, 390, 130);
    DateToString(v, record.modified, false, relative);
    AddPromptAndValue(out, "search result string modified prompt", 387, 45, 70, v, 390, 130);
    GetLabelString(cInfo, record, v);
    AddPromptAndValue(out, "search result string label prompt", 522, 16, 75, v, 525, 100);
    // Type and creator are shown for items that hold no others. Each code is four characters
    // packed in a number, the first in the highest byte: 0x54455854 is taken apart by shifts of
    // 24, 16, 8 and 0 into TEXT.
    if (!(record.flags & kFDContainer)) {
        auto code = [](uint32_t t, Str255 text) {
            text[0] = 4;
            for (int i = 0; i < 4; ++i) text[1 + i] = uint8_t(t >> (24 - 8 * i));
        };
        code(record.fileType, v);
        AddPromptAndValue(out, "search result string type prompt", 587, 31, 67, v, 590, 50);
        code(record.fileCreator, v);
        AddPromptAndValue(out, "search result string creator prompt", 587, 45, 67, v, 590, 50);
    }
}

// Three lines: how many items the report has, how many are selected, and the size of the
// selection. The widths follow the window, less the 20 pixels of the left margin.
void SummaryTexts(ReportWindowInfo* r, WindowRef window, std::vector<RInfoText>& out) {
    const int16_t width = int16_t(Content(window).right - 20);
    Str255 s;
    // Clamped at 0 before the cast, as a negative count would turn into a huge unsigned number.
    Count(uint64_t(std::max(0, r->itemCount)), s);
    if (r->windowType == labelReportType) {
        Append(s, r->itemCount == 1 ? "search result string disk to be labeled text"
                                    : "search result string disks to be labeled text");
        // The label total is added when it differs from the number of disks, that is when disks
        // take several copies. Three disks with 1, 1 and 3 copies read as 3 disks and 5 labels;
        // with one copy each the total would only repeat the count.
        if (r->sourceInfo && r->sourceInfo->labelTotal != uint32_t(std::max(0, r->itemCount))) {
            Append(s, "search result string total labels to print text 1");
            Str255 n;
            Count(r->sourceInfo->labelTotal, n);
            CatenatePStrings(s, n);
            Append(s, "search result string total labels to print text 2");
        }
    } else {
        Append(s, r->itemCount == 1 ? "search result string item found text" : "search result string items found text");
    }
    Add(out, s, 20, 20, width, true, 0);
    Count(uint64_t(std::max(0, r->selectedCount)), s);
    Append(s, "search result string items selected text");
    Add(out, s, 20, 38, width, false, 0);
    SizeToString(s, r->selectedSize, false);
    Append(s, "search result string size selected text");
    Add(out, s, 20, 53, width, false, 0);
}

// The icons of the details: the item's in its label colour, the archive's
// beside the kind of an item inside one. False when the item has no icon.
bool DrawDetailIcons(tb::CGContextRef c, ReportWindowInfo* r, bool active, int32_t index) {
    CatalogWindowInfo* cInfo = r->sourceInfo;
    const ReportItem& entry = RItems(r)[index];
    FileDirInfo record;
    GetFileData(entry.spec, record, cInfo ? cInfo->scratchRefNum : 0);
    tb::IconRef icon = DDGetIcon(cInfo, entry.spec, record);
    if (!icon) return false;
    RGBColor labelColour;
    Str255 name;
    // The label bits of the flags, shifted down by 7, give the number GetLabel looks up. When it
    // knows no such label the colour is passed as null and the icon is drawn untinted.
    const bool labelled = tb::GetLabel(int16_t((record.flags & kFDLabelMask) >> 7), labelColour, name);
    tb::PlotIconRefInContext(c, tb::CGRectMake(5, 3, 32, 32), tb::kAlignNone, tb::kTransformNone,
                             labelled ? &labelColour : nullptr, icon);
    // The icon from DDGetIcon is released here after its last use, while g_archiveIcon is shared
    // by the drawing functions and stays loaded.
    tb::ReleaseIconRef(icon);
    DataPtr archive = entry.spec;
    if (FindParentArchive(cInfo, record, archive)) {
        DDLoadListIcons();
        tb::PlotIconRefInContext(c, tb::CGRectMake(75, 17, 16, 16), tb::kAlignAbsoluteCenter,
                                 active ? tb::kTransformNone : tb::kTransformDisabled, nullptr, g_archiveIcon);
    }
    return true;
}

// ---- Rows ----

tb::Rect CellBox(const tb::Rect& row, int32_t left, int32_t right) {
    return tb::Rect{row.top, int16_t(left), row.bottom, int16_t(right)};
}

}  // namespace

// ---------------------------------------------------------------------------

void RDrawWindow(WindowRef window) {
    // Draws nothing itself: it marks the content invalid, and the painting follows with the
    // window's next update. A null window is ignored.
    if (window) tb::InvalWindowContent(window);
}

void RDrawInfoSectionString(tb::CGContextRef c, WindowRef, const unsigned char* text, int16_t x, int16_t baseline,
                            int16_t width, bool active, const tb::TextStyle& font, int16_t justification) {
    if (width <= 0) return;
    // For right aligned text (2) x is the right edge, so the box starts a width before it: x 72
    // and width 36 give a box from 36 to 72.
    const int16_t left = justification == 2 ? int16_t(x - width) : x;
    // Text is black in the active window and grey in one behind it.
    const tb::CGColor ink = active ? tb::CGColor{0, 0, 0, 1} : tb::CGColor{0.45, 0.45, 0.45, 1};
    tb::DrawThemeText(c, text + 1, text[0], font, tb::CGRectMake(left, baseline - 12, width, 18), justification, ink);
}

// The same for a UTF-8 text.
static void DrawInfoSectionUTF8(tb::CGContextRef c, const RInfoText& t, bool active, const tb::TextStyle& font) {
    if (t.width <= 0) return;
    const int16_t left = t.justification == 2 ? int16_t(t.x - t.width) : t.x;
    const tb::CGColor ink = active ? tb::CGColor{0, 0, 0, 1} : tb::CGColor{0.45, 0.45, 0.45, 1};
    tb::DrawThemeTextUTF8(c, t.utf8, font, tb::CGRectMake(left, t.baseline - 12, t.width, 18), t.justification, ink);
}

// `out` is emptied first, so it holds nothing from an earlier call. The answer tells the caller
// whether the detail icons belong beside the texts; false can come with the summary or with no
// texts at all.
bool RInfoSectionTexts(ReportWindowInfo* r, WindowRef window, std::vector<RInfoText>& out) {
    out.clear();
    if (r->selectedCount == 1) {
        const int32_t index = RFirstSelection(r);
        // The count says one row is selected but none was found; the section then stays without
        // texts.
        if (index < 0) return false;
        CatalogWindowInfo* cInfo = r->sourceInfo;
        FileDirInfo record;
        GetFileData(RItems(r)[index].spec, record, cInfo ? cInfo->scratchRefNum : 0);
        // Without an icon the details are not shown.
        tb::IconRef icon = DDGetIcon(cInfo, RItems(r)[index].spec, record);
        if (!icon) return false;
        tb::ReleaseIconRef(icon);
        DetailTexts(r, window, index, out);
        return true;
    }
    SummaryTexts(r, window, out);
    return false;
}

void RDrawInfoSectionInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window) {
    const tb::Rect content = Content(window);
    const bool active = UIsActiveWindow(window);
    // The background reaches one pixel past the content on the left, top and right, so its outer
    // edge falls outside the window: a content of 0 to 700 is drawn from -1 to 701. Its bottom
    // ends exactly at kRHeaderTop, where the headers begin.
    tb::DrawThemeToolbar(c, tb::CGRectMake(content.left - 1, content.top - 1, content.right - content.left + 2,
                                           kRHeaderTop - content.top + 1),
                         active);
    std::vector<RInfoText> texts;
    // The texts are worked out first because their answer decides about the icons. RFirstSelection
    // finds the same row that the texts were built from.
    if (RInfoSectionTexts(r, window, texts)) DrawDetailIcons(c, r, active, RFirstSelection(r));
    for (const RInfoText& t : texts) {
        const tb::TextStyle& font = t.emphasized ? tb::kThemeSmallEmphasizedSystemFont : tb::kSmallSystemFont;
        if (!t.utf8.empty()) DrawInfoSectionUTF8(c, t, active, font);
        else RDrawInfoSectionString(c, window, t.text, t.x, t.baseline, t.width, active, font, t.justification);
    }
}

// The box is 16 pixels wide but starts 15 from the right edge, so its last pixel column lies
// outside the window. Without an icon the button is still drawn, just bare.
void RDrawModeSwitchBoxInContext(tb::CGContextRef c, WindowRef window, bool pressed) {
    const tb::Rect content = Content(window);
    const bool active = UIsActiveWindow(window);
    tb::DrawThemeBevelButton(c, tb::CGRectMake(content.right - 15, kRHeaderTop, 16, kRListTop - kRHeaderTop), active,
                             pressed ? 1 : 0);
    if (tb::IconRef icon = SwitchIcon())
        tb::PlotIconRefInContext(c, tb::CGRectMake(content.right - 15, kRHeaderTop + 1, 16, 16),
                                 tb::kAlignAbsoluteCenter, active ? tb::kTransformNone : tb::kTransformDisabled,
                                 nullptr, icon);
}

void RDrawColumnHeadersInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window, int16_t pressedKey) {
    const tb::Rect content = Content(window);
    const int32_t w = content.right - content.left;
    // Drawn before the clip below is set, since that clip leaves out the strip at the right edge
    // where the box stands.
    RDrawModeSwitchBoxInContext(c, window, g_rSwitchBoxPressed);
    // Icon and name are shown in both column sets; RShownSetKeys appends the keys of the current
    // set behind them and answers how many, for which four places are left.
    int16_t keys[6] = {kRKeyIcon, kRKeyName};
    const int n = 2 + RShownSetKeys(r, keys + 2);
    // Indexed by column key, so the order must match the values of the kRKey constants, and a new
    // key needs an entry here. The null entry leaves its header without a title.
    static const char* const kHeaderKeys[] = {
        nullptr,
        "SRW header string header name",
        "SRW header string header size",
        "SRW header string header kind",
        "SRW header string header created",
        "SRW header string header modified",
        "SRW header string header serial number",
        "SRW header string header path",
        "SRW header string header disk label",
    };
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, tb::CGRectMake(content.left, kRHeaderTop, w - kRScrollStrip, kRListTop - kRHeaderTop));
    for (int i = 0; i < n; ++i) {
        int16_t left, right;
        RColumnSpan(r, w, keys[i], left, right);
        // One pixel wider than the column, so that neighbouring headers overlap on their border
        // line and no double line or gap shows. The icon and name headers get their right edges
        // set below, with the same extra pixel: 31 is the list's 30 plus 1.
        tb::Rect box{kRHeaderTop, left, kRListTop, int16_t(right + 1)};
        if (keys[i] == kRKeyIcon) box.right = 31;
        if (keys[i] == kRKeyName) box.right = int16_t(31 + RShare(w, 40));
        Str255 title;
        title[0] = 0;
        if (kHeaderKeys[keys[i]]) Text(kHeaderKeys[keys[i]], title);
        const bool sorted = keys[i] == r->reportSortKey;
        UDrawThemeListHeaderInContext(c, window, &box, keys[i] == kRKeyIcon ? kEmpty : title, -1, sorted ? 1 : 0,
                                      r->reportSortReverse ? 0 : 0x0100,
                                      keys[i] == kRKeyIcon ? 1 : RColumnJustification(keys[i]));
        if (keys[i] == pressedKey) {
            // Held down: the header darkens until the mouse goes up.
            tb::CGContextSetRGBFillColor(c, 0, 0, 0, 0.18);
            // Painted over the finished header, as a translucent black that leaves the title
            // readable. A pressedKey of -1 matches no column.
            tb::CGContextFillRect(c, UCGRectOf(box));
        }
    }
    // Where the columns end, reckoned from the first set's shares: 40 + 10 + 26 + 12 + 12 = 100.
    // The second set's 40 + 12 + 48 comes to 100 too, so one formula serves both.
    const int32_t fillerLeft =
        30 + RShare(w, 40) + RShare(w, 10) + RShare(w, 26) + 2 * RShare(w, 12);
    const tb::Rect filler{kRHeaderTop, int16_t(fillerLeft), kRListTop, int16_t(content.right - kRScrollStrip)};
    // A blank header closes the space up to the scroll strip, when there is some left.
    if (filler.right > filler.left) UDrawThemeListHeaderInContext(c, window, &filler, kEmpty, -1, 0, 0x0100, 0);
    tb::CGContextRestoreGState(c);
}

void RDrawColumnGrid(tb::CGContextRef c, ReportWindowInfo* r, const tb::Rect& area, int16_t key, int16_t left,
                     int16_t width) {
    if (width <= 0) return;
    // A key of -1 stands for the space beyond the columns and takes the lighter tint; testing for
    // key >= 0 keeps it from ever matching the sort key.
    const RGBColor& colour = key >= 0 && key == r->reportSortKey ? kPaneBkgndSorted : kPaneBkgnd;
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(colour));
    tb::CGContextFillRect(c, tb::CGRectMake(left, area.top, width, area.bottom - area.top));
}

void RRowIconRects(ReportWindowInfo* r, WindowRef window, const tb::Rect& rowRect, tb::Rect& icon,
                   tb::Rect& archiveIcon, const DataPtr& spec, const FileDirInfo& record) {
    // Centres the 16 pixel icon in the row: a row from 100 to 118 puts it at 101 to 117.
    const int16_t top = int16_t(rowRect.top + (rowRect.bottom - rowRect.top - 16) / 2);
    icon = tb::Rect{top, 8, int16_t(top + 16), 24};
    // An empty box means no archive icon, and RDrawARowInContext tests for that. It stays empty in
    // the second column set, which has no kind column to hold the icon.
    archiveIcon = tb::Rect{};
    if (r->showSecondSet) return;
    DataPtr archive = spec;
    if (!FindParentArchive(r->sourceInfo, record, archive)) return;
    const int32_t w = Content(window).right - Content(window).left;
    // The left edge of the kind column, after the name and size shares. The icon takes x1 + 6 to
    // x1 + 22, and RRowCells starts the kind text of an archived item at x1 + 22, so the two must
    // change together.
    const int32_t x1 = 30 + RShare(w, 40) + RShare(w, 10);
    archiveIcon = tb::Rect{top, int16_t(x1 + 6), int16_t(top + 16), int16_t(x1 + 22)};
}

// Fills three cells in the second set (name, serial, and path or disk label) and five in the first
// (name, size, kind and two dates), so `cells` needs room for five. The texts keep 6 pixels clear
// of their column's edges.
int RRowCells(ReportWindowInfo* r, WindowRef window, const tb::Rect& rowRect, const DataPtr& spec,
              const FileDirInfo& record, RCell cells[5]) {
    CatalogWindowInfo* cInfo = r->sourceInfo;
    const int32_t w = Content(window).right - Content(window).left;
    const int32_t x0 = 30 + RShare(w, 40);
    int n = 0;
    RCell& name = cells[n++];
    // Starts right of the item icon, which ends at 24, and stops 6 pixels before the next column
    // at x0: with a name share of 280, x0 is 310 and the cell ends at 304.
    name.box = CellBox(rowRect, 36, 24 + RShare(w, 40));
    name.text[0] = 0;
    GetItemName(cInfo, spec, record, name.text);
    name.utf8 = GetItemNameUTF8(cInfo, spec, record);
    name.face = (record.flags & kFDAlias) ? tb::kFaceItalic : 0;
    name.justification = 0;
    // Appends a cell with an empty text and hands back a reference, so the string functions write
    // straight into it. It does not touch `utf8`, so the caller should pass fresh cells: drawing
    // prefers a `utf8` that is not empty.
    auto add = [&](int32_t left, int32_t right, int16_t justification) -> RCell& {
        RCell& cell = cells[n++];
        cell.box = CellBox(rowRect, left, right);
        cell.face = 0;
        cell.justification = justification;
        cell.text[0] = 0;
        return cell;
    };
    if (r->showSecondSet) {
        UNumToString(spec.volume ? spec.volume->serial : 0, add(x0 + 6, x0 + RShare(w, 12) - 6, 2).text);
        const int32_t x1 = x0 + RShare(w, 12);
        RCell& last = add(x1 + 6, x1 + RShare(w, 48) - 6, 0);
        // The label report lists disks, so it shows each disk's label here where a search report
        // shows the path.
        if (r->windowType == labelReportType) GetDiskLabelString(cInfo, record, *spec.volume, last.text);
        else GetPathString(cInfo, spec, last.text);
        return n;
    }
    GetSizeString(cInfo, spec, record, add(x0 + 6, x0 + RShare(w, 10) - 6, 2).text, false);
    const int32_t x1 = x0 + RShare(w, 10);
    DataPtr archive = spec;
    const bool archived = FindParentArchive(cInfo, record, archive);
    GetKindString(cInfo, spec, record, add(x1 + (archived ? 22 : 6), x1 + RShare(w, 26) - 6, 0).text);
    // The two date columns, created and then modified, follow the kind column with 12 shares each.
    const int32_t x2 = x1 + RShare(w, 26), x3 = x2 + RShare(w, 12);
    const bool relative = (gPrefFlags & kPrefRelativeDates) != 0;
    DateToShortString(add(x2 + 6, x2 + RShare(w, 12) - 6, 0).text, record.created, false, relative);
    DateToShortString(add(x3 + 6, x3 + RShare(w, 12) - 6, 0).text, record.modified, false, relative);
    return n;
}

void RDrawARowInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window, int32_t row, int32_t index,
                        int16_t mode) {
    tb::Rect rowRect;
    // `row` is the place in the view and sets where to draw; `index` is the entry in the list and
    // sets what to draw.
    RGetRowRect(Content(window), rowRect, row);
    // A white line along the bottom separates the rows on the tinted background; on a plain white
    // list it would not show.
    if (!(gPrefFlags & kPrefPlainListBackground)) {
        tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        tb::CGContextFillRect(c, tb::CGRectMake(rowRect.left, rowRect.bottom - 1, rowRect.right - rowRect.left, 1));
    }
    const ReportItem& entry = RItems(r)[index];
    CatalogWindowInfo* cInfo = r->sourceInfo;
    FileDirInfo record;
    GetFileData(entry.spec, record, cInfo ? cInfo->scratchRefNum : 0);
    tb::IconRef icon = DDGetIcon(cInfo, entry.spec, record);
    // An item without an icon leaves its row blank, in keeping with the info section.
    if (!icon) return;
    // The drag image contains nothing but selected rows, so they are drawn there without the
    // highlight.
    const bool selected = entry.selected && mode == k_rDrawForWindowImage;
    const bool active = UIsActiveWindow(window);
    tb::Rect iconBox, archiveBox;
    RRowIconRects(r, window, rowRect, iconBox, archiveBox, entry.spec, record);
    RGBColor labelColour;
    Str255 labelName;
    const bool labelled = tb::GetLabel(int16_t((record.flags & kFDLabelMask) >> 7), labelColour, labelName);
    tb::PlotIconRefInContext(c, UCGRectOf(iconBox), tb::kAlignNone,
                             selected ? tb::kTransformSelected : tb::kTransformNone, labelled ? &labelColour : nullptr,
                             icon);
    tb::ReleaseIconRef(icon);
    RCell cells[5];
    const int n = RRowCells(r, window, rowRect, entry.spec, record, cells);
    int16_t font, size;
    RRowFont(font, size);
    // The drag image carries just the icon and the name, which is the first cell.
    const int shown = mode == k_rDrawForDragImage ? 1 : n;
    for (int i = 0; i < shown; ++i) {
        // Set again before each cell, so that a cell starts in black whatever fill colour the
        // drawing before it left in the context.
        SetInk(c);
        if (!cells[i].utf8.empty())
            UDrawListUTF8TextInContext(c, window, cells[i].utf8, &cells[i].box, cells[i].justification, font, size,
                                       cells[i].face, i == 0 && selected);
        else
            UDrawListTextInContext(c, window, cells[i].text, &cells[i].box, cells[i].justification, font, size,
                                   cells[i].face, i == 0 && selected);
    }
    // The archive icon stands in the kind column, which the drag image does not have.
    if (mode == k_rDrawForWindowImage && !UEmptyQDRect(&archiveBox)) {
        DDLoadListIcons();
        tb::PlotIconRefInContext(c, UCGRectOf(archiveBox), tb::kAlignAbsoluteCenter,
                                 active ? tb::kTransformNone : tb::kTransformDisabled, nullptr, g_archiveIcon);
    }
}

// Paints from back to front: white, column tints, rows, marquee, drop focus. The order matters, as
// the fills would cover anything drawn before them. The clip keeps the partly visible last row
// inside the list area, and the saved state lifts it again at the end.
void RDrawWinDataInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window) {
    tb::Rect area;
    RGetDataArea(window, area);
    const int32_t w = Content(window).right - Content(window).left;
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, UCGRectOf(area));
    tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    tb::CGContextFillRect(c, UCGRectOf(area));
    if (!(gPrefFlags & kPrefPlainListBackground)) {
        int16_t keys[6] = {kRKeyIcon, kRKeyName};
        const int n = 2 + RShownSetKeys(r, keys + 2);
        int16_t end = 0;
        for (int i = 0; i < n; ++i) {
            int16_t left, right;
            RColumnSpan(r, w, keys[i], left, right);
            RDrawColumnGrid(c, r, area, keys[i], left, int16_t(right - left));
            end = right;
        }
        // Carries the light tint from the last column to the right edge of the list; `end` is
        // where the loop above stopped.
        RDrawColumnGrid(c, r, area, -1, end, int16_t(area.right - end));
    }
    // One row more than fits whole, for the partly visible one, but no more than there are items:
    // with 10 visible rows, 25 items give 11 and 4 items give 4.
    const int32_t rows = std::min(r->itemCount, r->visibleRows + 1);
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t index = RAbsRef(r, row);
        // The extra row can map past the last entry when the list is scrolled to its end, and
        // reading an entry there would run off the array.
        if (index >= 0 && index < r->itemCount) RDrawARowInContext(c, r, window, row, index, k_rDrawForWindowImage);
    }
    if (!UEmptyQDRect(&rSelectionRect)) {
        // Translucent, so the rows under the marquee stay readable.
        tb::CGContextSetRGBFillColor(c, 0.11, 0.11, 0.11, 0.11);
        tb::CGContextFillRect(c, UCGRectOf(rSelectionRect));
    }
    if (g_rIsDragFocus) {
        tb::Rect ring = area;
        // Drawn 2 pixels inside the area, since the clip would cut off a ring lying on its edge.
        UInsetQDRect(&ring, 2, 2);
        tb::DrawThemeFocusRect(c, UCGRectOf(ring), true);
    }
    tb::CGContextRestoreGState(c);
}

// Draws selected rows at the places they have in the window, with no background, so the bitmap
// lines up with the window's content. Selected rows scrolled out of view are not in the image.
void RDrawDragImageInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window) {
    const int32_t rows = std::min(r->itemCount, r->visibleRows + 1);
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t index = RAbsRef(r, row);
        if (index >= 0 && index < r->itemCount && RItems(r)[index].selected)
            RDrawARowInContext(c, r, window, row, index, k_rDrawForDragImage);
    }
}

// The single entry for a full redraw. Each part sets its own colours and restores the clip it
// sets, so none relies on graphics state left by the one before.
void RDrawWindowContentInContext(tb::CGContextRef c, ReportWindowInfo* r, WindowRef window) {
    RDrawInfoSectionInContext(c, r, window);
    RDrawColumnHeadersInContext(c, r, window, g_rPressedHeader);
    RDrawWinDataInContext(c, r, window);
}
