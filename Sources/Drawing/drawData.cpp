// Cell texts: what each column shows for an item, built from its record, its
// volume's header and its extension data, worded by the strings table and
// punctuated by the international settings.
#include "Sources/Drawing/drawData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"

// Turns a catalog item into what its list row shows: the text of a column, the rectangles of its
// cells, its icons, the drawing and the hit tests. GetColumnText picks a text builder by column
// kind, and GetColumnTextUTF8 wraps it for the drawing and hit-test code. Rectangles start from
// DDGetRowQDRect, are narrowed to a column and then split into triangle, icon and text. Drawing
// and hit testing take the same text, rectangle and font, so a change to one side must be made to
// the other. Kind texts, triangle pictures and the two list icons are kept in static or global
// storage once loaded.
static const unsigned char kBlank[2] = {1, ' '};
static const unsigned char kDash[2] = {1, '-'};
static const unsigned char kAppEnding[5] = {4, '.', 'a', 'p', 'p'};
// Must stay at or below 255: the note is read straight into a Str255 behind its length byte, and
// that byte has to hold the count.
constexpr int16_t kMaxNoteChars = 250;

static void SetBlank(Str255 text) { tb::PStrCopy(text, kBlank, sizeof(Str255)); }

void GetNameString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (!cInfo) return;
    GetItemName(cInfo, spec, record, text);
}

void GetSizeString(CatalogWindowInfo*, const DataPtr& spec, const FileDirInfo& record, Str255 text, bool exact) {
    // For a root with a capacity of 1000 and 300 free the column shows 700. Free space equal to or
    // above the capacity gives 0, since the unsigned subtraction would otherwise wrap to a huge
    // number.
    uint64_t size = record.size;
    // A root's size is its volume's capacity; the column shows the used space.
    if (IsVolumeRootItem(record) && spec.volume)
        size = size > spec.volume->freeBytes ? size - spec.volume->freeBytes : 0;
    SizeToString(text, size, exact);
}

// Shows the record's size unchanged, so a root shows its full capacity here, where GetSizeString
// takes the free space off.
void GetTotalString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { SizeToString(text, record.size, false); }

// Takes the code apart by shifts, highest byte first, so the letters come out in reading order on
// any host: 0x4150504C becomes the length 4 followed by A, P, P, L.
static void SetCode(Str255 text, tb::OSType code) {
    text[0] = 4;
    text[1] = uint8_t(code >> 24);
    text[2] = uint8_t(code >> 16);
    text[3] = uint8_t(code >> 8);
    text[4] = uint8_t(code);
}

// A file shows its own type code. A container that is neither a disk nor a plain folder has its
// code looked up from the archive type, and disks and folders show a blank.
void GetTypeString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) SetCode(text, record.fileType);
    else if (!IsVolumeRootItem(record) && !IsPlainFolderItem(record)) SetCode(text, GetArchiveType(int16_t(record.archiveType)));
    else SetBlank(text);
}

void GetCreatorString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) SetCode(text, record.fileCreator);
    else if (!IsVolumeRootItem(record) && !IsPlainFolderItem(record))
        SetCode(text, GetArchiveCreator(int16_t(record.archiveType)));
    else SetBlank(text);
}

// The preference flags are read on each call, so text made after a change of preferences follows
// the new setting, while text already made does not.
static void ListDate(Str255 text, uint32_t date) {
    DateToString(text, date, gPrefFlags & kPrefDatesWithTime, gPrefFlags & kPrefRelativeDates);
}

void GetCrDateString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { ListDate(text, record.created); }

void GetMdDateString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { ListDate(text, record.modified); }

void GetFreeString(CatalogWindowInfo*, const DataPtr& spec, const FileDirInfo& record, Str255 text, bool exact) {
    if (IsVolumeRootItem(record) && spec.volume) SizeToString(text, spec.volume->freeBytes, exact);
    else SetBlank(text);
}

void GetScDateString(CatalogWindowInfo*, const FileDirInfo& record, const VolumeHeader& header, Str255 text) {
    if (IsVolumeRootItem(record)) ListDate(text, header.scanDate);
    else SetBlank(text);
}

// A count with thousands separators.
static void CountText(uint64_t n, Str255 text) {
    UUInt64ToString(n, text);
    InsertCommasInNum(text);
}

// The suffix depends on the count being exactly 1, so an empty container takes the same suffix as
// one with several items. Files have no count and show a blank.
void GetItemsString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) {
        SetBlank(text);
        return;
    }
    CountText(record.childCount, text);
    Str255 suffix;
    UGetLocalizedPString(record.childCount == 1 ? "suffix string item suffix" : "suffix string items suffix", suffix);
    CatenatePStrings(text, suffix);
}

// Serial numbers are unsigned: a disk numbered above 2,147,483,647 reads as
// its number, not as a negative one.
void GetSerialString(CatalogWindowInfo*, const FileDirInfo&, const VolumeHeader& header, Str255 text) {
    CountText(header.serial, text);
}

// The names from the disk down to the item, joined by ':'; UTF-8 names
// where kept when `utf8`, else the Mac Roman names.
static std::string JoinPath(CatalogWindowInfo* cInfo, const DataPtr& spec, bool utf8) {
    // Built from the item upwards.
    FileDirInfo record;
    // The walk needs the item's own record first: it supplies the first name and the parent offset
    // for the next step.
    GetFileData(spec, record, cInfo ? cInfo->scratchRefNum : 0);
    std::string path;
    DataPtr at = spec;
    // Bounds the climb to 65,536 steps, so a chain of parents that loops back on itself still
    // ends.
    for (uint32_t guard = 0; guard <= 0xFFFF; ++guard) {
        std::string part;
        if (utf8) {
            part = GetItemNameUTF8(cInfo, at, record);
        } else {
            Str255 name;
            name[0] = 0;
            GetItemName(cInfo, at, record, name);
            part.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        }
        // Each parent goes in front of what is there: "c", then "b:c", then "a:b:c". The first
        // part gets no colon.
        path = path.empty() ? part : part + ':' + path;
        // Tested after the name is added, so the disk's name is part of the path. The offset test
        // also ends the walk at the root's place when the record itself is not marked as a root.
        if (IsVolumeRootItem(record) || at.offset == kRootOffset) break;
        at.offset = record.parent;
        GetFileData(at, record, cInfo ? cInfo->scratchRefNum : 0);
    }
    return path;
}

std::string GetFullPath(CatalogWindowInfo* cInfo, const DataPtr& spec) { return JoinPath(cInfo, spec, false); }

std::string GetFullPathUTF8(CatalogWindowInfo* cInfo, const DataPtr& spec) { return JoinPath(cInfo, spec, true); }

// The Path column's cut: 255 characters at most, the last ones an ellipsis.
static std::string CutPath(std::string path, bool utf8) {
    Str255 ellipsis;
    UGetLocalizedPString("character string ellipsis", ellipsis);
    // With a one-character ellipsis the room is 254: a path of 254 characters stays whole, and one
    // of 300 keeps its first 254 and gains the ellipsis, 255 in all. GetPathString relies on this
    // to fit a Str255.
    const size_t room = 255 - ellipsis[0];
    // For UTF-8 the limit counts characters, and the byte length to keep is worked out from that
    // count, so the cut does not fall inside a multi-byte character.
    if ((utf8 ? tb::UTF8CharCount(path) : path.size()) > room) {
        path.resize(utf8 ? tb::UTF8PrefixBytes(path, room) : room);
        path += utf8 ? tb::PStrToUTF8(ellipsis) : std::string(reinterpret_cast<const char*>(ellipsis + 1), ellipsis[0]);
    }
    return path;
}

std::string GetPathUTF8(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    return CutPath(GetFullPathUTF8(cInfo, spec), true);
}

void GetPathString(CatalogWindowInfo* cInfo, const DataPtr& spec, Str255 text) {
    const std::string path = CutPath(GetFullPath(cInfo, spec), false);
    tb::PStrSet(text, path.data(), path.size(), sizeof(Str255));
}

// These values are the numbers in the "kind string" keys of the strings table, so they can't be
// renumbered freely. The gap from 2 to 8 is used too: GetKindString passes those disk types
// through as text numbers. The count sizes the cache arrays in GetKindText.
enum : int32_t {
    kKindHardDisk = 1,
    kKindFolder = 9,
    kKindApplication = 10,
    kKindFile = 11,
    kKindStuffIt = 12,
    kKindCompactPro = 13,
    kKindZip = 14,
    kKindTextCount = 15,
};

// The kind texts are read once: the strings table does not change while the
// program runs, and sorting by kind asks for them once per item.
static void GetKindText(int32_t n, Str255 text) {
    // `n` indexes both arrays unchecked, so callers must keep it from 0 to 14. The separate flag
    // lets an empty text count as loaded, where testing the length would look it up again each
    // time.
    static Str255 sTexts[kKindTextCount];
    static bool sLoaded[kKindTextCount];
    if (!sLoaded[n]) {
        UGetLocalizedPStringForIndex("kind string %ld", n, sTexts[n]);
        sLoaded[n] = true;
    }
    // Copies the length byte and the characters it counts; the rest of the caller's buffer keeps
    // its old bytes.
    std::memcpy(text, sTexts[n], size_t(sTexts[n][0]) + 1);
}

// Searches backwards for the last dot: "a.tar.gz" has it at position 6 of 8, leaving the two
// characters "gz". A name without a dot, or ending in one, gives an empty string. The loop stops
// at 1 because index 0 is the length byte, which in a name of 46 characters has the same value as
// a dot.
std::string NameExtension(ConstStr255 name) {
    for (size_t i = name[0]; i >= 1; --i)
        if (name[i] == '.') return tb::MacRomanToUTF8(name + i + 1, name[0] - i);
    return std::string();
}

// Several archive types share one text. 0 means there is no text for the type, which works because
// no kind constant has that value; type 6 and those above 11 end there.
static int32_t ContainerKindText(uint16_t archiveType) {
    switch (archiveType) {
    case 0: return kKindFolder;
    case 1: case 2: case 3: case 7: case 8: case 10: case 11: return kKindStuffIt;
    case 4: case 5: return kKindCompactPro;
    case 9: return kKindZip;
    default: return 0;
    }
}

// The kind of a file, by its type, creator and name extension. Sorting by
// kind and drawing the Kind column ask for it item after item, and the
// desktop's answer takes a content-type guess and two conversions: each
// combination is asked once and its text kept.
static void FileKindString(tb::OSType type, tb::OSType creator, ConstStr255 name, Str255 text) {
    constexpr size_t kMostKinds = 4096;  // far more than one catalog holds; then it starts again
    static std::unordered_map<std::string, std::array<unsigned char, 256>> sKinds;
    // Ends at the last dot's position, or at 0 when the name has none; position 0 is the length
    // byte and can't be a character.
    size_t dot = name[0];
    while (dot >= 1 && name[dot] != '.') --dot;
    // The key is four bytes of type, four of creator, then the extension. The fixed eight bytes
    // keep the parts from running into each other, and their host byte order doesn't matter
    // because the key never leaves memory. The extension keeps its case, so "TXT" and "txt" get
    // separate entries.
    std::string key(8, '\0');
    std::memcpy(key.data(), &type, 4);
    std::memcpy(key.data() + 4, &creator, 4);
    if (dot >= 1) key.append(reinterpret_cast<const char*>(name + dot + 1), name[0] - dot);
    auto it = sKinds.find(key);
    if (it == sKinds.end()) {
        // Emptying the map invalidates its iterators, but `it` is assigned again by the insertion
        // below, and callers hold a copy of the text rather than a pointer into the map.
        if (sKinds.size() >= kMostKinds) sKinds.clear();
        Str255 kindText;
        // The general file text is put in first and stays when the desktop has no answer. That
        // fallback is then cached like any other text.
        GetKindText(kKindFile, kindText);
        std::string kind;
        if (tb::CopyKindStringForTypeInfo(type, creator, NameExtension(name), kind))
            tb::UTF8ToPStr(kind, kindText, sizeof(Str255));
        std::array<unsigned char, 256> stored{};
        std::memcpy(stored.data(), kindText, size_t(kindText[0]) + 1);
        it = sKinds.emplace(std::move(key), stored).first;
    }
    std::memcpy(text, it->second.data(), size_t(it->second[0]) + 1);
}

void GetKindString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (IsVolumeRootItem(record)) {
        const uint32_t type = record.diskType;
        // Disk types 2 to 8 double as text numbers, so type 3 reads "kind string 3"; 0, 1 and
        // anything above 8 fall back to the hard disk text.
        GetKindText(type >= 2 && type <= 8 ? int32_t(type) : kKindHardDisk, text);
        return;
    }
    Str255 name;
    // An empty name is set first, so a name lookup that writes nothing still leaves a valid string
    // for the extension tests below.
    name[0] = 0;
    GetItemName(cInfo, spec, record, name);
    if (!(record.flags & kFDContainer)) {
        FileKindString(record.fileType, record.fileCreator, name, text);
        return;
    }
    // Tested before the archive type, so a plain folder whose name ends in .app is shown as an
    // application and not as a folder.
    if (UStringExtensionCompare(name, kAppEnding)) {
        GetKindText(kKindApplication, text);
        return;
    }
    // An unknown archive type writes nothing; callers that cache the text ask again.
    if (int32_t n = ContainerKindText(record.archiveType)) GetKindText(n, text);
}

// The name of Finder label `index` (1 to 7), from the strings table: the
// desktop keeps no label names of its own. False when there is none.
static bool GetLabel(int32_t index, Str255 text) {
    UGetLocalizedPStringForIndex("finder label name %ld", index, text);
    return text[0] != 0;
}

void GetLabelString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    // The label number sits seven bits up in the flags: label bits of 0x180 give 3. Number 0 means
    // no label and shows a dash, as does a label whose text comes back empty.
    const int32_t label = (record.flags & kFDLabelMask) >> 7;
    if (label == 0 || !GetLabel(label, text)) tb::PStrCopy(text, kDash, sizeof(Str255));
}

void GetDiskLabelString(CatalogWindowInfo*, const FileDirInfo& record, const VolumeHeader& header, Str255 text) {
    if (!IsVolumeRootItem(record)) {
        tb::PStrCopy(text, kBlank, sizeof(Str255));
        return;
    }
    // The template name is cut to 31 characters, which leaves ample room in the Str255 for the
    // copy count added below.
    tb::PStrCopy(text, header.labelTemplateName, sizeof(Str31));
    // A name "Disk" with 3 copies becomes "Disk (x3)"; with one copy or none the name stands
    // alone.
    if (header.labelCopies > 1) {
        static const unsigned char kOpen[4] = {3, ' ', '(', 'x'};
        static const unsigned char kClose[2] = {1, ')'};
        Str255 number;
        UNumToString(header.labelCopies, number);
        CatenatePStrings(text, kOpen);
        CatenatePStrings(text, number);
        CatenatePStrings(text, kClose);
    }
}

// An extension datum as text of at most 250 characters, or one blank.
static void GetExtText(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, int16_t id,
                       Str255 text) {
    // `length` goes in as the room in the buffer and comes back as the length of the datum. It
    // must be set again before each call.
    int16_t length = kMaxNoteChars;
    if (cInfo && spec.volume &&
        GetExtData(spec, record, text + 1, id, length, cInfo->extScratchRefNum) && length > 0) {
        // The returned length is clamped as well, so the length byte can't claim more characters
        // than were asked for.
        text[0] = uint8_t(std::min<int16_t>(length, kMaxNoteChars));
        return;
    }
    tb::PStrCopy(text, kBlank, sizeof(Str255));
}

void GetItemNotesString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    // With no window the ID is a mere placeholder: GetExtText tests the window before reading and
    // gives a blank.
    GetExtText(cInfo, record, spec, cInfo ? cInfo->noteExtID : 0, text);
}

void GetCommentString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    GetExtText(cInfo, record, spec, cInfo ? cInfo->commentExtID : 0, text);
}

void GetVersionString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    // Folders and disks show a blank because a version doesn't apply to them; a file or archive
    // without a stored version shows a dash further down.
    if (IsPlainFolderItem(record) || IsVolumeRootItem(record)) {
        tb::PStrCopy(text, kBlank, sizeof(Str255));
        return;
    }
    uint8_t word[4];
    int16_t length = sizeof word;
    // A datum shorter than four bytes counts as missing, since part of `word` would then be
    // uninitialised.
    if (!cInfo || !spec.volume || !GetExtData(spec, record, word, cInfo->versionExtID, length, cInfo->extScratchRefNum) ||
        length < int16_t(sizeof word)) {
        tb::PStrCopy(text, kDash, sizeof(Str255));
        return;
    }
    // The datum is stored big-endian whatever the host.
    const uint32_t version = uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
    UVersionNumberToString(text, version);
}

// ---------------------------------------------------------------------------
// Cell geometry

tb::IconRef g_archiveIcon = nullptr;
// Like the archive icon, stays null until DDLoadListIcons has run, so drawing code calls that
// function before using either.
tb::IconRef g_lockIcon = nullptr;

// Cheap to call for each row: an icon already held is left alone, and one that failed to load is
// tried again at the next call.
void DDLoadListIcons() {
    if (!g_archiveIcon) g_archiveIcon = tb::GetBundleIcon("archive");
    if (!g_lockIcon) g_lockIcon = tb::GetBundleIcon("lock");
}

tb::IconRef DDDisclosureTriangleIcon(DisclosureTriangle state) {
    // Pictures 505-509 go with the Aqua appearance, 405-409 without.
    static tb::IconRef sPictures[2][5] = {};
    // Each appearance has its own row in the cache, so a change of appearance picks other pictures
    // without discarding any. State 2 gives triangle_507 with Aqua and triangle_407 without. The
    // state must lie from 0 to 4 to stay within the array.
    const int appearance = gHaveAqua ? 1 : 0;
    tb::IconRef& icon = sPictures[appearance][state];
    if (!icon) {
        char name[16];
        std::snprintf(name, sizeof name, "triangle_%d", (gHaveAqua ? 505 : 405) + state);
        icon = tb::GetBundleIcon(name);
    }
    return icon;
}

// Looks for the nearest archive above the item; the item itself is not considered, even if it is
// an archive. `ref` is changed only when one is found, so on false the caller still has its own
// item.
bool FindParentArchive(CatalogWindowInfo* cInfo, const FileDirInfo& record, DataPtr& ref) {
    if (!cInfo || cInfo->lineCount == 0 || IsVolumeRootItem(record) || !ref.volume) return false;
    FileDirInfo at = record;
    DataPtr ptr = ref;
    // `at` is overwritten by each parent's record, so its parent field always names the next step
    // up. Reaching the root's offset or 0 means no archive lies above, and the guard ends a
    // looping chain.
    for (uint32_t guard = 0; guard <= 0xFFFF && at.parent != kRootOffset && at.parent != 0; ++guard) {
        ptr.offset = at.parent;
        GetFileData(ptr, at, cInfo->scratchRefNum);
        if (IsVolumeRootItem(at)) return false;
        if (IsArchiveRecord(at)) {
            ref = ptr;
            return true;
        }
    }
    return false;
}

// Pane 0 is the upper one and starts at the list's top; the lower one starts 3 pixels below the
// split position.
static int16_t PaneTop(const CatalogWindowInfo* cInfo, int16_t pane) {
    return pane == 0 ? cInfo->listTop : int16_t(cInfo->splitY + 3);
}

static int32_t HorizontalScroll(const CatalogWindowInfo* cInfo) { return UGetLongScrollBarValue(&cInfo->hScrollBar); }

void DDGetRowQDRect(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane, tb::Rect& rect) {
    tb::Rect w;
    WCGetContentQDRect(cInfo, window, w);
    const int top = PaneTop(cInfo, pane);
    rect = {int16_t(top + (row - 1) * gLineHeight), int16_t(w.left + 1), int16_t(top + row * gLineHeight),
            int16_t(w.right - 17)};
}

void DDGetColumnQDRectForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t headerNumber,
                             int16_t pane, tb::Rect& rect) {
    // The rectangle is cleared first and stays empty for an unknown or hidden column. Callers
    // depend on this to skip the cell.
    rect = {};
    // Header numbers are column kinds plus one, which is why callers pass `kind + 1`.
    const int kind = headerNumber - 1;
    if (kind < 0 || kind >= kColumnCount) return;
    const int16_t slot = cInfo->columnSlotOfKind[kind];
    if (slot < 0 || slot >= kColumnCount || !cInfo->columns[slot].inUse) return;
    tb::Rect r;
    DDGetRowQDRect(cInfo, window, row, pane, r);
    const int32_t scroll = HorizontalScroll(cInfo);
    const tb::Rect& f = cInfo->columns[slot].frame;
    // Height comes from the row and width from the column's frame, which is kept unscrolled: a
    // frame starting at 200 with a scroll of 50 is placed at 150.
    rect = {r.top, int16_t(f.left - scroll), r.bottom, int16_t(f.right - scroll)};
}

static int RelativeDepth(const CatalogWindowInfo* cInfo, const FileDirInfo& record) {
    int d = record.depth;
    // Inside an opened level the indent is measured from that level's children: with the level at
    // depth 2, a record at depth 3 has indent 0. Anything shallower is raised to 0.
    if (const HierarchyLevel* level = cInfo->levelStack) d = int(record.depth) - int(level->depth) - 1;
    return std::max(d, 0);
}

void DDGetNameQDRectsForRow(CatalogWindowInfo* cInfo, tb::Window* window, const FileDirInfo& record, int16_t row,
                            int16_t pane, tb::Rect* triangleRect, tb::Rect* iconRect, tb::Rect* textRect,
                            bool* textOnly) {
    tb::Rect r;
    DDGetColumnQDRectForRow(cInfo, window, row, kColumnName + 1, pane, r);
    const int d = RelativeDepth(cInfo, record);
    const int mid = (r.top + r.bottom) / 2;
    const int icon = gIconSize;
    // The triangle is placed from the column's left edge without the depth, so triangles line up
    // while icons and names are indented.
    const tb::Rect triangle{int16_t(mid - 8), r.left, int16_t(mid + 8), int16_t(r.left + 16)};
    // Each level indents by four thirds of the icon size, after 18 pixels for the triangle. With
    // 16-pixel icons depth 2 gives 128 / 3 = 42, plus 18 is 60. Multiplying before dividing keeps
    // the rounding from adding up over the levels.
    const int iconLeft = r.left + (d * icon * 4) / 3 + 18;
    const int iconTop = mid - icon / 2;
    const tb::Rect iconBox{int16_t(iconTop), int16_t(iconLeft), int16_t(iconTop + icon), int16_t(iconLeft + icon)};
    tb::Rect text{r.top, int16_t(iconBox.right + 5), r.bottom, r.right};
    // With 19 pixels or fewer left for the name, triangle and icon get empty rectangles and the
    // text takes the whole cell. For 16-pixel icons at depth 2 the text starts at 81, so a column
    // 100 wide is narrow and one 101 wide is not.
    const bool narrow = r.right - (iconBox.right + 5) <= 19;
    if (narrow) text = r;
    if (triangleRect) *triangleRect = narrow ? tb::Rect{} : triangle;
    if (iconRect) *iconRect = narrow ? tb::Rect{} : iconBox;
    if (textRect) *textRect = text;
    if (textOnly) *textOnly = narrow;
}

// The 16-pixel square at a cell's left, centred in its height.
static tb::Rect SmallIconSquare(const tb::Rect& cell) {
    // A cell 18 pixels high leaves one pixel above and one below the square.
    const int top = cell.top + (cell.bottom - cell.top - 16) / 2;
    return {int16_t(top), cell.left, int16_t(top + 16), int16_t(cell.left + 16)};
}

void DDGetArchiveKindQDRectsForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane,
                                   tb::Rect* iconRect, tb::Rect* textRect) {
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, kColumnKind + 1, pane, cell);
    if (iconRect) *iconRect = SmallIconSquare(cell);
    if (textRect) *textRect = {cell.top, int16_t(cell.left + 16), cell.bottom, cell.right};
}

void DDGetLockIconQDRectForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane,
                               tb::Rect* iconRect) {
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, kColumnLocked + 1, pane, cell);
    if (iconRect) *iconRect = SmallIconSquare(cell);
}

// ---------------------------------------------------------------------------
// Icons

static tb::OSType SystemIconType(const FileDirInfo& record, ConstStr255 name, tb::OSType& creator) {
    using tb::FourCC;
    // The creator is handed back together with the returned type, since the icon lookup needs
    // both. Disk type 8 is the one case that replaces it.
    creator = FourCC("macs");
    const bool root = IsVolumeRootItem(record);
    const bool container = record.flags & kFDContainer;
    // The application tests come before the folder test, so a folder with an .app name gets the
    // application icon, in line with GetKindString.
    if (!root && container && GetArchiveType(int16_t(record.archiveType)) == FourCC("APPL")) return FourCC("APPL");
    if (!container && (record.fileType == FourCC("APPL") || record.fileType == FourCC("APPD"))) return FourCC("APPL");
    if (!root && UStringExtensionCompare(name, kAppEnding)) return FourCC("APPL");
    if (IsPlainFolderItem(record)) return FourCC("fldr");
    // Everything that isn't a disk has returned by here, so the switch on the disk type sees roots
    // only.
    if (!root) return FourCC("docu");
    switch (record.diskType) {
    case 2: return FourCC("flpy");
    case 3: case 6: return FourCC("cddr");
    case 4: case 5: return FourCC("rmov");
    case 7: return FourCC("srvr");
    case 8: creator = FourCC("ddsk"); return FourCC("rohd");
    default: return FourCC("hdsk");
    }
}

tb::IconRef DDGetIcon(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record) {
    Str255 name;
    name[0] = 0;
    if (GetItemName(cInfo, spec, record, name) != tb::noErr) return nullptr;
    tb::IconRef icon = nullptr;
    const bool root = IsVolumeRootItem(record);
    // Files and archives are looked up by creator, type and extension first. Folders and disks
    // skip this and take a system icon, which also serves when the lookup finds nothing.
    if (!root && !IsPlainFolderItem(record)) {
        const bool archive = record.flags & kFDContainer;
        const tb::OSType creator = archive ? GetArchiveCreator(int16_t(record.archiveType)) : record.fileCreator;
        const tb::OSType type = archive ? GetArchiveType(int16_t(record.archiveType)) : record.fileType;
        icon = tb::GetIconRefFromTypeInfo(creator, type, NameExtension(name));
    }
    if (!icon) {
        tb::OSType creator;
        const tb::OSType type = SystemIconType(record, name, creator);
        icon = tb::GetIconRef(creator, type);
    }
    // The reference passes to the caller: DrawName either keeps it in the row's entry or releases
    // it after drawing.
    return icon;
}

// ---------------------------------------------------------------------------
// Cell drawing and hit tests

static bool WindowIsActive(tb::Window* window) { return UIsActiveWindow(window); }

void GetColumnText(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& spec, const FileDirInfo& record,
                   Str255 text, bool exact) {
    // Stands in when the item has no volume, so the builders that take a header by reference need
    // no null test.
    static const VolumeHeader kNoHeader;
    const VolumeHeader& header = spec.volume ? *spec.volume : kNoHeader;
    // Some paths write nothing, such as an unknown archive type, a missing window for the name, or
    // the Locked column, which has no case here. Those must yield an empty text and not old buffer
    // contents.
    text[0] = 0;
    switch (kind) {
    case kColumnName: GetNameString(cInfo, spec, record, text); break;
    case kColumnSize: GetSizeString(cInfo, spec, record, text, exact); break;
    case kColumnKind: GetKindString(cInfo, spec, record, text); break;
    case kColumnType: GetTypeString(cInfo, record, text); break;
    case kColumnCreator: GetCreatorString(cInfo, record, text); break;
    case kColumnCreated: GetCrDateString(cInfo, record, text); break;
    case kColumnModified: GetMdDateString(cInfo, record, text); break;
    case kColumnFree: GetFreeString(cInfo, spec, record, text, exact); break;
    case kColumnScanDate: GetScDateString(cInfo, record, header, text); break;
    case kColumnItems: GetItemsString(cInfo, record, text); break;
    case kColumnSerial: GetSerialString(cInfo, record, header, text); break;
    case kColumnPath: GetPathString(cInfo, spec, text); break;
    case kColumnLabel: GetLabelString(cInfo, record, text); break;
    case kColumnDiskLabel: GetDiskLabelString(cInfo, record, header, text); break;
    case kColumnItemNotes: GetItemNotesString(cInfo, record, spec, text); break;
    case kColumnVersion: GetVersionString(cInfo, record, spec, text); break;
    case kColumnComment: GetCommentString(cInfo, record, spec, text); break;
    default: break;
    }
}

std::string GetColumnTextUTF8(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& spec, const FileDirInfo& record,
                              bool exact) {
    // Name and path are fetched as UTF-8 directly, because going through a Mac Roman Str255 would
    // lose characters that set lacks. The other columns are built as Str255 and converted.
    if (kind == kColumnName) return cInfo ? GetItemNameUTF8(cInfo, spec, record) : std::string();
    if (kind == kColumnPath) return GetPathUTF8(cInfo, spec);
    Str255 text;
    GetColumnText(cInfo, kind, spec, record, text, exact);
    return tb::PStrToUTF8(text);
}

// Size, Free and Items are right-justified, every other text cell left.
static int16_t CellJustification(int16_t kind) {
    return kind == kColumnSize || kind == kColumnFree || kind == kColumnItems ? 2 : 0;
}

static bool ProbeTouches(const tb::Rect& probe, const tb::Rect& r) { return USectQDRect(&probe, &r, nullptr); }

void DrawTextCell(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                  const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane) {
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, int16_t(kind + 1), pane, cell);
    // Empty when the column isn't shown, so this returns before any text is built.
    if (UEmptyQDRect(&cell)) return;
    UDrawListUTF8TextInContext(c, window, GetColumnTextUTF8(cInfo, kind, spec, record, false), &cell,
                               CellJustification(kind), gCurrentFont, int16_t(gFontSize), 0, false);
}

bool HitTestTextCell(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                     const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane) {
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, int16_t(kind + 1), pane, cell);
    if (UEmptyQDRect(&cell)) return false;
    tb::Rect hit;
    // Text, justification, font, size and style must match those in DrawTextCell, or clicks would
    // be tested against a different area from the one drawn.
    UGetListUTF8TextHitTestQDRect(window, GetColumnTextUTF8(cInfo, kind, spec, record, false), &cell,
                                  CellJustification(kind), gCurrentFont, int16_t(gFontSize), 0, &hit);
    return ProbeTouches(probe, hit);
}

static int16_t NameStyle(const FileDirInfo& record) {
    // The two faces are separate bits, so an item that is both an alias and a root would be drawn
    // bold and italic.
    return int16_t(((record.flags & kFDAlias) ? tb::kFaceItalic : 0) | (IsVolumeRootItem(record) ? tb::kFaceBold : 0));
}

// 0xC9 is the ellipsis in Mac Roman, the encoding of these Pascal strings.
static const unsigned char kEllipsisChar[2] = {1, 0xC9};

void DrawName(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry,
              const DataPtr& spec, const FileDirInfo& record, int16_t row, bool suppressHighlight, int16_t pane,
              bool noTriangle) {
    const bool highlight = (record.flags & kFDSelected) && !suppressHighlight;
    const std::string name = GetColumnTextUTF8(cInfo, kColumnName, spec, record, false);
    tb::Rect triangle, iconBox, textBox;
    bool textOnly = false;
    DDGetNameQDRectsForRow(cInfo, window, record, row, pane, &triangle, &iconBox, &textBox, &textOnly);
    // In a narrow column the ellipsis replaces the whole cell; triangle and icon have empty
    // rectangles and are not drawn.
    if (textOnly) {
        UDrawListTextInContext(c, window, kEllipsisChar, &textBox, 2, gCurrentFont, int16_t(gFontSize), 0, highlight);
        return;
    }
    DDLoadListIcons();
    if (!noTriangle && (record.flags & kFDContainer)) {
        tb::IconRef t = DDDisclosureTriangleIcon((record.flags & kFDExpanded) ? kTriangleExpanded : kTriangleCollapsed);
        tb::PlotIconRefInContext(c, UCGRectOf(triangle), tb::kAlignAbsoluteCenter, tb::kTransformNone, nullptr, t);
    }
    // A row with a cache entry looks its icon up once and reuses it at later draws; without an
    // entry it is looked up each time.
    tb::IconRef icon = entry ? static_cast<tb::IconRef>(entry->icon) : nullptr;
    if (!icon) {
        icon = DDGetIcon(cInfo, spec, record);
        if (entry) entry->icon = icon;
    }
    if (!icon) return;
    RGBColor labelColour;
    Str255 labelName;
    const bool labelled = tb::GetLabel(int16_t((record.flags & kFDLabelMask) >> 7), labelColour, labelName);
    tb::PlotIconRefInContext(c, UCGRectOf(iconBox), tb::kAlignNone,
                             highlight ? tb::kTransformSelected : tb::kTransformNone, labelled ? &labelColour : nullptr,
                             icon);
    // Must come after the plot and only without an entry. With one, the entry still holds this
    // reference for the next draw, and releasing it here would leave a stale pointer there.
    if (!entry) tb::ReleaseIconRef(icon);
    UDrawListUTF8TextInContext(c, window, name, &textBox, 0, gCurrentFont, int16_t(gFontSize), NameStyle(record),
                               highlight);
}

bool HitTestName(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                 const FileDirInfo& record, int16_t row, int16_t pane) {
    tb::Rect iconBox, textBox, hit;
    bool textOnly = false;
    // No triangle rectangle is asked for, so a click on the triangle doesn't count as a hit on the
    // name. Icon and text do.
    DDGetNameQDRectsForRow(cInfo, window, record, row, pane, nullptr, &iconBox, &textBox, &textOnly);
    if (textOnly) {
        UGetListTextHitTestQDRect(window, kEllipsisChar, &textBox, 2, gCurrentFont, int16_t(gFontSize), 0, &hit);
        return ProbeTouches(probe, hit);
    }
    if (ProbeTouches(probe, iconBox)) return true;
    UGetListUTF8TextHitTestQDRect(window, GetColumnTextUTF8(cInfo, kColumnName, spec, record, false), &textBox, 0,
                                  gCurrentFont, int16_t(gFontSize), NameStyle(record), &hit);
    return ProbeTouches(probe, hit);
}

void DrawKind(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry, int16_t row,
              int16_t pane) {
    // An empty kindText means the text hasn't been made yet. It is built at the first draw and
    // kept in the row's entry, so scrolling and redrawing don't ask again.
    if (entry->kindText[0] == 0) GetKindString(cInfo, entry->spec, entry->record, entry->kindText);
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, kColumnKind + 1, pane, cell);
    // A copy, because FindParentArchive overwrites its argument with the archive it finds; the
    // entry must keep pointing at its own item.
    DataPtr archive = entry->spec;
    // An item inside an archive gets the small archive icon, and its text moves 16 pixels right to
    // make room.
    if (FindParentArchive(cInfo, entry->record, archive)) {
        tb::Rect iconBox, textBox;
        DDGetArchiveKindQDRectsForRow(cInfo, window, row, pane, &iconBox, &textBox);
        DDLoadListIcons();
        tb::PlotIconRefInContext(c, UCGRectOf(iconBox), tb::kAlignAbsoluteCenter,
                                 WindowIsActive(window) ? tb::kTransformNone : tb::kTransformDisabled, nullptr,
                                 g_archiveIcon);
        cell = textBox;
    }
    UDrawListTextInContext(c, window, entry->kindText, &cell, 0, gCurrentFont, int16_t(gFontSize), 0, false);
}

bool HitTestKind(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                 const FileDirInfo& record, int16_t row, int16_t pane) {
    tb::Rect cell;
    DDGetColumnQDRectForRow(cInfo, window, row, kColumnKind + 1, pane, cell);
    if (UEmptyQDRect(&cell)) return false;
    Str255 text;
    // GetKindString leaves the buffer alone for an unknown archive type, so it needs a valid empty
    // string beforehand.
    text[0] = 0;
    GetKindString(cInfo, spec, record, text);
    DataPtr archive = spec;
    // Repeats DrawKind's layout: inside an archive the text is tested in the narrowed cell, and
    // the icon counts as a hit of its own.
    if (FindParentArchive(cInfo, record, archive)) {
        tb::Rect iconBox;
        DDGetArchiveKindQDRectsForRow(cInfo, window, row, pane, &iconBox, &cell);
        if (ProbeTouches(probe, iconBox)) return true;
    }
    tb::Rect hit;
    UGetListTextHitTestQDRect(window, text, &cell, 0, gCurrentFont, int16_t(gFontSize), 0, &hit);
    return ProbeTouches(probe, hit);
}

void DrawLocked(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, const FileDirInfo& record,
                int16_t row, int16_t pane) {
    if (!(record.flags & kFDLocked)) return;
    tb::Rect iconBox;
    DDGetLockIconQDRectForRow(cInfo, window, row, pane, &iconBox);
    // Has to precede the plot, which reads the global lock icon; this may be the first icon drawn
    // in the list.
    DDLoadListIcons();
    tb::PlotIconRefInContext(c, UCGRectOf(iconBox), tb::kAlignAbsoluteCenter,
                             WindowIsActive(window) ? tb::kTransformNone : tb::kTransformDisabled, nullptr, g_lockIcon);
}

bool HitTestColumn(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                   const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane) {
    // Name and Kind have their own tests because they hold icons beside their text; the other
    // columns are tested on the text alone.
    switch (kind) {
    case kColumnName: return HitTestName(probe, cInfo, window, spec, record, row, pane);
    case kColumnKind: return HitTestKind(probe, cInfo, window, spec, record, row, pane);
    case kColumnLocked: return false;  // a click on the lock is a click on empty space
    default: return HitTestTextCell(probe, cInfo, window, kind, spec, record, row, pane);
    }
}

void DDDrawRowGrid(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane) {
    if (gPrefFlags & kPrefPlainListBackground) return;
    tb::Rect r;
    DDGetRowQDRect(cInfo, window, row, pane, r);
    // Stroke colour and line width belong to the shared context, so they are saved and restored to
    // keep the white line's settings out of later drawing.
    tb::CGContextSaveGState(c);
    tb::CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    tb::CGContextSetLineWidth(c, 1);
    UDrawLineInContext(c, window, r.left, r.bottom, r.right, r.bottom);
    tb::CGContextRestoreGState(c);
}
