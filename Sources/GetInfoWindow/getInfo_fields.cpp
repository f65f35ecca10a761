// The fields of a Get Info pane: icon and name, then labelled fields by the
// kind of item (volume root, plain folder, or any other item), each prompt
// right-aligned beside its value; every text is made afresh at each drawing.
#include <algorithm>
#include <string>

#include "Sources/Drawing/drawData.h"
#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Windows.h"

namespace {

using tb::CGContextRef;
using tb::Rect;

// Pane kinds, as dataMode keeps them.
enum : int16_t { kGINone = 0, kGIVolume = 1, kGIFile = 2, kGIFolder = 3 };

// One row describes one GIField. A lines value of 0 marks the two check boxes, which DrawIndicator
// draws on its own, so that value never reaches the line-wrapping text call.
struct FieldSpec {
    const char* key;
    const char* fallback;
    Rect prompt;  // top, left, bottom, right, in pane coordinates
    Rect value;
    int16_t lines;
};

// Rows are looked up directly by GIField value, so their order must match that enum. Some kinds
// share places, such as Scanned and Type at 277 to 295. Neighbouring rows also overlap by two
// pixels: Label ends at 166 and Created begins at 164. Since a field erases its rectangles before
// drawing, a change to a rectangle or to the drawing order can cut into a neighbour's text.
constexpr FieldSpec kFields[kGIFieldCount] = {
    {"get info box strings kind prompt", "Kind:", {44, 1, 62, 80}, {44, 85, 62, 299}, 1},
    {"get info box strings size prompt", "Size:", {60, 1, 89, 80}, {60, 85, 89, 299}, 2},
    {"get info box strings capacity prompt", "Capacity:", {64, 1, 82, 80}, {64, 85, 82, 299}, 1},
    {"get info box strings free prompt", "Free:", {80, 1, 98, 80}, {80, 85, 98, 299}, 1},
    {"get info box strings version prompt", "Version:", {83, 1, 101, 80}, {83, 85, 101, 299}, 1},
    {"get info box strings used prompt", "Used:", {96, 1, 114, 80}, {96, 85, 114, 299}, 1},
    {"get info box strings path prompt", "Path:", {99, 1, 139, 80}, {99, 85, 139, 299}, 3},
    {"get info box strings serial number prompt", "S/N:", {116, 1, 134, 80}, {116, 85, 134, 299}, 1},
    {"get info box strings disk label prompt", "Disk Label:", {132, 1, 150, 80}, {132, 85, 150, 299}, 1},
    {"get info box strings label prompt", "Label:", {148, 1, 166, 80}, {148, 85, 166, 299}, 1},
    {"get info box strings created prompt", "Created:", {164, 1, 182, 80}, {164, 85, 182, 299}, 1},
    {"get info box strings modified prompt", "Modified:", {180, 1, 198, 80}, {180, 85, 198, 299}, 1},
    {"get info box strings item notes prompt", "Item Notes:", {197, 1, 237, 80}, {197, 85, 237, 299}, 3},
    {"get info box strings comment prompt", "Comment:", {237, 1, 277, 80}, {237, 85, 277, 299}, 3},
    {"get info box strings scanned prompt", "Scanned:", {277, 1, 295, 80}, {277, 85, 295, 299}, 1},
    {"get info box strings type prompt", "Type:", {277, 1, 295, 80}, {277, 85, 295, 299}, 1},
    {"get info box strings labeled prompt", "Labeled:", {293, 1, 311, 80}, {293, 85, 311, 299}, 1},
    {"get info box strings creator prompt", "Creator:", {293, 1, 311, 80}, {293, 85, 311, 299}, 1},
    {"get info box strings locked prompt", "Locked", {311, 30, 329, 80}, {315, 16, 325, 26}, 0},
    {"get info box strings invisible prompt", "Invisible", {311, 229, 329, 294}, {315, 215, 325, 225}, 0},
};

constexpr Rect kIconRect{5, 30, 37, 62};
constexpr Rect kNameRect{5, 70, 37, 299};
// Used in place of Kind's single value rectangle for an item inside an archive. The icon takes 85
// to 101 and the text 101 to 299, which together span the width of the ordinary value.
constexpr Rect kArchiveIconRect{43, 85, 59, 101};
constexpr Rect kArchiveKindTextRect{44, 101, 62, 299};

const tb::CGColor kTextColour{0, 0, 0, 1};

// Shifts sideways only, since the panes lie side by side and share their vertical positions. The
// argument is a copy, so the constant tables stay as they are.
Rect At(Rect r, int16_t offset) {
    r.left = int16_t(r.left + offset);
    r.right = int16_t(r.right + offset);
    return r;
}

// What one pane draws with: the context, the catalog, the item and where the pane lies.
struct Pane {
    CGContextRef c;
    WindowRef window;
    CatalogWindowInfo* cInfo;
    DataPtr spec;
    // Empty until GIDrawPane reads it from the catalog; the drawing methods below rely on that
    // having happened.
    FileDirInfo record;
    int16_t offset;
};

void GIEraseARect(CGContextRef c, const Rect& r) {
    // The saved state keeps the background fill colour from leaking into whatever is drawn next in
    // the same context.
    tb::CGContextSaveGState(c);
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(tb::GetThemeBrushAsColor(tb::kThemeBrushDialogBackgroundActive)));
    tb::CGContextFillRect(c, UCGRectOf(r));
    tb::CGContextRestoreGState(c);
}

// Clears a field that is not going to be redrawn. Fields that are drawn erase their own rectangles
// and don't need this.
void EraseField(CGContextRef c, GIField field, int16_t offset) {
    GIEraseARect(c, At(kFields[field].prompt, offset));
    GIEraseARect(c, At(kFields[field].value, offset));
}

// A prompt, right-aligned on one line on its erased rectangle.
void DrawPrompt(const Pane& p, GIField field) {
    tb::Str255 prompt;
    GIGetPromptString(field, prompt);
    const Rect promptRect = At(kFields[field].prompt, p.offset);
    GIEraseARect(p.c, promptRect);
    tb::DrawThemeTextLines(p.c, prompt + 1, prompt[0], tb::kThemeSmallEmphasizedSystemFont, UCGRectOf(promptRect), 2, 1,
                           kTextColour);
}

// A prompt and its value, wrapped to the field's lines on its erased rectangle.
void DrawFieldUTF8(const Pane& p, GIField field, const std::string& value) {
    DrawPrompt(p, field);
    const Rect valueRect = At(kFields[field].value, p.offset);
    GIEraseARect(p.c, valueRect);
    tb::DrawThemeTextLinesUTF8(p.c, value, tb::kSmallSystemFont, UCGRectOf(valueRect), 0, kFields[field].lines,
                               kTextColour);
}

void DrawField(const Pane& p, GIField field, const unsigned char* value) {
    DrawFieldUTF8(p, field, tb::PStrToUTF8(value));
}

// Appends a count with thousands separators and its item or items word.
void AppendItemCount(tb::Str255 text, uint32_t count) {
    tb::Str255 part;
    UGetLocalizedPString("get info box strings item size 1", part);
    CatenatePStrings(text, part);
    // The number is built and given its separators in a string of its own, so InsertCommasInNum
    // sees digits only and not the text already gathered.
    UUInt64ToString(count, part);
    InsertCommasInNum(part);
    CatenatePStrings(text, part);
    // Only a count of exactly 1 takes the singular word; 0 takes the plural.
    UGetLocalizedPString(count == 1 ? "suffix string item suffix" : "suffix string items suffix", part);
    CatenatePStrings(text, part);
}

// Dates in this window always show the time of day.
void DateText(tb::Str255 text, uint32_t secs) { DateToString(text, secs, true, (gPrefFlags & kPrefRelativeDates) != 0); }

void GIDrawIcon(const Pane& p) {
    tb::IconRef icon = DDGetIcon(p.cInfo, p.spec, p.record);
    if (!icon) return;
    const Rect r = At(kIconRect, p.offset);
    GIEraseARect(p.c, r);
    RGBColor colour;
    tb::Str255 labelName;
    // The label number sits in the flag bits under kFDLabelMask, and the shift by 7 brings it down
    // to a plain index. Without a label the icon is plotted with no colour.
    const bool labelled = tb::GetLabel(int16_t((p.record.flags & kFDLabelMask) >> 7), colour, labelName);
    tb::PlotIconRefInContext(p.c, UCGRectOf(r), tb::kAlignAbsoluteCenter, tb::kTransformNone,
                             labelled ? &colour : nullptr, icon);
    // The reference from DDGetIcon is given up once the plot is done. The shared g_archiveIcon in
    // GIDrawKind is not released after use, because it is a global that later drawings use again.
    tb::ReleaseIconRef(icon);
}

void GIDrawName(const Pane& p) {
    const std::string name = GetColumnTextUTF8(p.cInfo, kColumnName, p.spec, p.record, false);
    const Rect r = At(kNameRect, p.offset);
    GIEraseARect(p.c, r);
    tb::DrawThemeTextUTF8(p.c, name, tb::kThemeSystemFont, UCGRectOf(r), 0, kTextColour);
}

void GIDrawKind(const Pane& p) {
    tb::Str255 kind;
    // Makes the text a valid empty string before the call, as the first byte of a Pascal string is
    // its length.
    kind[0] = 0;
    GetKindString(p.cInfo, p.spec, p.record, kind);
    // FindParentArchive takes a location it can change, so it gets a copy and the pane's own item
    // stays as it was. Only the yes or no answer is used here.
    DataPtr archive = p.spec;
    if (!FindParentArchive(p.cInfo, p.record, archive)) {
        DrawField(p, kGIKind, kind);
        return;
    }
    // Inside an archive: the archive's small icon, then the text beside it.
    DrawPrompt(p, kGIKind);
    const Rect iconRect = At(kArchiveIconRect, p.offset), textRect = At(kArchiveKindTextRect, p.offset);
    GIEraseARect(p.c, iconRect);
    // g_archiveIcon is read just below, so the list icons have to be loaded first.
    DDLoadListIcons();
    tb::PlotIconRefInContext(p.c, UCGRectOf(iconRect), tb::kAlignAbsoluteCenter,
                             tb::IsWindowActive(p.window) ? tb::kTransformNone : tb::kTransformDisabled, nullptr,
                             g_archiveIcon);
    GIEraseARect(p.c, textRect);
    tb::DrawThemeTextLines(p.c, kind + 1, kind[0], tb::kSmallSystemFont, UCGRectOf(textRect), 0, 1, kTextColour);
}

void DrawTextField(const Pane& p, GIField field) {
    // Goes by way of the UTF-8 text rather than the Pascal one, so a long path is not held to the
    // 255 bytes of a Str255.
    DrawFieldUTF8(p, field, GIGetFieldTextUTF8(field, p.cInfo, p.spec, p.record));
}

// A check box of the flag: its prompt left of centre, its box an outline
// crossed by both diagonals when the flag is set.
void DrawIndicator(const Pane& p, GIField field, bool set) {
    const FieldSpec& f = kFields[field];
    tb::Str255 prompt;
    GIGetPromptString(field, prompt);
    const Rect promptRect = At(f.prompt, p.offset), box = At(f.value, p.offset);
    GIEraseARect(p.c, promptRect);
    tb::DrawThemeText(p.c, prompt + 1, prompt[0], tb::kThemeSmallEmphasizedSystemFont, UCGRectOf(promptRect), 0,
                      kTextColour);
    // The box is erased even when the flag is clear, which removes the cross left by an item that
    // had it set.
    GIEraseARect(p.c, box);
    tb::CGRect r = UCGRectOf(box);
    // A line one pixel wide is centred on its path, so the path is moved in by half a pixel to
    // fill whole pixels. A box 10 wide starting at 16 becomes a path from 16.5 to 25.5, and its
    // stroke covers 16 to 26 exactly.
    r = tb::CGRectMake(r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
    tb::CGContextSaveGState(p.c);
    tb::CGContextSetStrokeColorWithColor(p.c, kTextColour);
    tb::CGContextSetLineWidth(p.c, 1);
    tb::CGContextStrokeRect(p.c, r);
    if (set) {
        const double right = r.origin.x + r.size.width, bottom = r.origin.y + r.size.height;
        tb::CGContextStrokeLineSegment(p.c, {r.origin.x, r.origin.y}, {right, bottom});
        tb::CGContextStrokeLineSegment(p.c, {r.origin.x, bottom}, {right, r.origin.y});
    }
    tb::CGContextRestoreGState(p.c);
}

void GIDrawLockedIndicator(const Pane& p) { DrawIndicator(p, kGILocked, (p.record.flags & kFDLocked) != 0); }

void GIDrawInvisibleIndicator(const Pane& p, int16_t kind) {
    // Erased for every kind, as a volume shows no such box. That is why ClearForKindChange does
    // not list this field.
    EraseField(p.c, kGIInvisible, p.offset);
    if (kind != kGIVolume) DrawIndicator(p, kGIInvisible, (p.record.flags & kFDInvisible) != 0);
}

// The first match wins, and the volume root is asked about first. Whatever is neither a root nor a
// plain folder counts as a file, so it gets the Version, Type and Creator fields.
int16_t KindOf(const FileDirInfo& record) {
    if (IsVolumeRootItem(record)) return kGIVolume;
    if (IsPlainFolderItem(record)) return kGIFolder;
    return kGIFile;
}

// What a kind change leaves behind: the fields the new kind does not draw.
void ClearForKindChange(CGContextRef c, int16_t offset, int16_t previous, int16_t kind) {
    // Going from folder to file needs no erasing, since a file draws all that a folder draws and
    // more. Going from file to folder has to remove Type, Creator and Version. This must run
    // before the new fields are drawn, because some of the erased rectangles are shared with them.
    if (previous == kind) return;
    auto erase = [&](std::initializer_list<GIField> fields) {
        for (GIField f : fields) EraseField(c, f, offset);
    };
    if (previous == kGIFile) erase({kGIType, kGICreator, kGIVersion});
    if (previous == kGIVolume)
        erase({kGIScanned, kGILabeled, kGIDiskLabel, kGISerial, kGICapacity, kGIFree, kGIUsed});
    // Tests the new kind and not the old one, so a pane that held nothing before is cleared in the
    // same way as one leaving a file or folder.
    if (kind == kGIVolume) erase({kGISize, kGIPath});
}

void GIDrawPane(CGContextRef c, WindowRef window, CatalogWindowInfo* cInfo, int16_t pane) {
    // Pane 0 gets offset 0 and pane 1 gets kGIPaneOffset. The location is copied from
    // giCurrentData, while the record is read afresh from the catalog at each drawing.
    Pane p{c, window, cInfo, giCurrentData[pane], {}, int16_t(pane * kGIPaneOffset)};
    // A pane without an item draws nothing and leaves its dataMode unchanged. The test also
    // protects GIGetFieldText, which dereferences the volume without checking it.
    if (!p.spec.volume) return;
    GetFileData(p.spec, p.record, cInfo->scratchRefNum);
    const int16_t kind = KindOf(p.record);
    // The previous kind is still in dataMode here, so the clearing has to come before the new kind
    // is stored.
    ClearForKindChange(c, p.offset, dataMode[pane], kind);
    dataMode[pane] = kind;
    GIDrawIcon(p);
    GIDrawName(p);
    GIDrawKind(p);
    DrawTextField(p, kGILabel);
    if (kind == kGIVolume)
        for (GIField f : {kGICapacity, kGIFree, kGIUsed, kGIDiskLabel, kGISerial}) DrawTextField(p, f);
    else
        for (GIField f : {kGISize, kGIPath}) DrawTextField(p, f);
    for (GIField f : {kGICreated, kGIModified, kGIItemNotes, kGIComment}) DrawTextField(p, f);
    GIDrawLockedIndicator(p);
    GIDrawInvisibleIndicator(p, kind);
    if (kind == kGIVolume)
        for (GIField f : {kGIScanned, kGILabeled}) DrawTextField(p, f);
    if (kind == kGIFile)
        for (GIField f : {kGIVersion, kGIType, kGICreator}) DrawTextField(p, f);
}

}  // namespace

void GIGetPromptString(GIField field, tb::Str255 prompt) {
    prompt[0] = 0;
    // An index outside the table gives an empty prompt instead of reading past kFields.
    if (field < 0 || field >= kGIFieldCount) return;
    const FieldSpec& f = kFields[field];
    // The key is looked up first only to learn whether a translation exists; without one the
    // built-in English text is used.
    if (UCopyLocalizedCFString(f.key)) {
        UGetLocalizedPString(f.key, prompt);
        return;
    }
    const size_t n = std::char_traits<char>::length(f.fallback);
    // Builds the Pascal form by hand. "Kind:" gives a length byte of 5 followed by its five
    // characters.
    prompt[0] = uint8_t(n);
    std::copy(f.fallback, f.fallback + n, prompt + 1);
}

std::string GIGetFieldTextUTF8(GIField field, CatalogWindowInfo* cInfo, const DataPtr& spec,
                               const FileDirInfo& record) {
    if (field == kGIPath) return GetPathUTF8(cInfo, spec);
    tb::Str255 text;
    GIGetFieldText(field, cInfo, spec, record, text);
    return tb::PStrToUTF8(text);
}

void GIGetFieldText(GIField field, CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record,
                    tb::Str255 text) {
    // Set first so that an unknown field, or an item without a note, comes back as an empty
    // string.
    text[0] = 0;
    const VolumeHeader& volume = *spec.volume;
    tb::Str255 part;
    switch (field) {
        case kGIKind: GetKindString(cInfo, spec, record, text); break;
        case kGISize:
            // The rounded size, the exact byte count, and for a container the records below it.
            GetSizeString(cInfo, spec, record, text, false);
            // The first byte is the length: 2 for the space and the bracket. With a size of 1234
            // the parts add up to the rounded size followed by the exact count in brackets, as in
            // " (1,234 bytes)" in English.
            CatenatePStrings(text, reinterpret_cast<const unsigned char*>("\x02 ("));
            UUInt64ToString(record.size, part);
            InsertCommasInNum(part);
            CatenatePStrings(text, part);
            UGetLocalizedPString("item size unit strings bytes unit", part);
            CatenatePStrings(text, part);
            CatenatePStrings(text, reinterpret_cast<const unsigned char*>("\x01)"));
            if (record.flags & kFDContainer) AppendItemCount(text, record.descendantCount);
            break;
        case kGICapacity: SizeToString(text, record.size, false); break;
        case kGIFree: GetFreeString(cInfo, spec, record, text, false); break;
        case kGIUsed:
            GetSizeString(cInfo, spec, record, text, false);
            AppendItemCount(text, record.descendantCount);
            break;
        case kGIVersion: GetVersionString(cInfo, record, spec, text); break;
        case kGIPath: GetPathString(cInfo, spec, text); break;
        case kGISerial: UUInt64ToString(volume.serial, text); break;  // a number, not a quantity: no separators
        case kGIDiskLabel: GetDiskLabelString(cInfo, record, volume, text); break;
        case kGILabel: GetLabelString(cInfo, record, text); break;
        case kGICreated: DateText(text, record.created); break;
        case kGIModified: DateText(text, record.modified); break;
        case kGIItemNotes: {
            // The note as stored, not the list's text for an item without one.
            char note[250];
            int16_t length = sizeof note;
            // The length goes in as the size of the buffer and is read again after the call. The
            // cap of 250 keeps the copy within note even when a larger length comes back.
            if (GetExtData(spec, record, note, cInfo->noteExtID, length, cInfo->extScratchRefNum) && length > 0) {
                text[0] = uint8_t(std::min<int16_t>(length, 250));
                std::copy(note, note + text[0], text + 1);
            }
            break;
        }
        case kGIComment: GetCommentString(cInfo, record, spec, text); break;
        case kGIScanned: DateText(text, volume.scanDate); break;
        case kGIType: GetTypeString(cInfo, record, text); break;
        case kGILabeled:
            // A label date of 0 stands for a volume that was never labelled, so it gets words
            // instead of a date.
            if (volume.labelDate != 0) DateText(text, volume.labelDate);
            else UGetLocalizedPString("misc string never labeled", text);
            break;
        case kGICreator: GetCreatorString(cInfo, record, text); break;
        default: break;
    }
}

// Draws nothing itself: it marks the content as needing a redraw, and the fields are painted when
// the window is next drawn.
void GIDrawWindow(WindowRef window) {
    if (window) tb::InvalWindowContent(window);
}

void GIDrawWindowInContext(CGContextRef c, WindowRef window) {
    // A report parent shows the items of the report's catalog.
    CatalogWindowInfo* cInfo = CatalogRecord(giParentInfo);
    if (ReportWindowInfo* r = ReportRecord(giParentInfo)) cInfo = r->sourceInfo;
    // Tested after both lookups, because either kind of parent may have supplied the catalog.
    if (!c || !cInfo) return;
    // Mode 1 is the window with two panes, so the separator and the second pane belong together.
    if (currWindowMode == 1) tb::DrawThemeSeparator(c, tb::CGRectMake(299, 5, 2, 339), true);
    GIDrawPane(c, window, cInfo, 0);
    if (currWindowMode == 1) GIDrawPane(c, window, cInfo, 1);
}
