// The preferences file: the version-5 image of the preference globals, the
// readers of versions 1 to 5, where the file lies, saving it beside the old one,
// and the list of catalogs to reopen behind its fixed part.
// Calls the document codec's shared checks, the alerts and the Toolbox's
// files, folders and aliases.
#include <cmath>
#include <cstring>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Aliases.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Folders.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Text.h"

using tb::GetBE16;
using tb::GetBE32;
using tb::OSErr;
using tb::PutBE16;
using tb::PutBE32;

namespace {

// ---- Layouts ----

// Where one version keeps each field; a negative offset says what to do instead.
constexpr int16_t kKept = -1;      // not in this version: the value stays
// These markers are tested on the first field of a pair only: printingFont stands for
// printingFontSize too, iconSize for printingIconSize and prefFlags for scanFlags. The second
// field of the pair is then not read.
constexpr int16_t kListFont = -2;  // the printing font and size are the list's
constexpr int16_t kSet16 = -3;     // the icon sizes become 16
constexpr int16_t kOldWord = -4;   // the flags come from the old flags word

// Offsets count bytes from the start of the image. The tables below fill this struct by position,
// so a field added or moved here must be added or moved in every table. ApplyLayout tests
// printingFont, iconSize, prefFlags, tweak, tempDate and tempName for the negative markers; a
// negative number in a field it does not test would be used as an offset and read before the
// image.
struct PrefsLayout {
    uint32_t fixedSize, trailer;
    int columns;
    // One column takes 2 bytes at widths, 1 at visible and 18 at headers. In version 1 the 16
    // widths run from 6 to 38 and the 16 flags from 38 to 54, with the headers starting at 56.
    int16_t widths, visible, headers;
    int16_t includeTime, showRuler, fileDescending, volumeDescending, font, fontSize;
    int16_t printingFont, printingFontSize, iconSize, printingIconSize;
    int16_t fileSort, volumeSort, export0, export1, exportScope, labelTemplate, sheetLayout;
    int16_t openLast, commas, creator, indent, heightStep, widthStep, remember, autoFilter, dupFile;
    int16_t prefFlags, scanFlags, oldFlags, tweak, tempDate, tempName;
};

constexpr PrefsLayout kVersion1 = {556, 552, 16, 6, 38, 56, 352, 353, 355, 356, 358, 360,
                                   kListFont, kListFont, kSet16, kSet16,
                                   364, 368, 370, 371, 372, 374, 407,
                                   439, 442, 444, 448, 454, 456, 458, 460, 464,
                                   kOldWord, kOldWord, 468, kKept, kKept, kKept};
// Same offsets as version 1 up to the old flags word at 468. The 12-byte print tweak follows at
// 472, which is why the size grows from 556 to 568.
constexpr PrefsLayout kVersion2 = {568, 564, 16, 6, 38, 56, 352, 353, 355, 356, 358, 360,
                                   kListFont, kListFont, kSet16, kSet16,
                                   364, 368, 370, 371, 372, 374, 407,
                                   439, 442, 444, 448, 454, 456, 458, 460, 464,
                                   kOldWord, kOldWord, 468, 472, kKept, kKept};
// Four 16-bit fields of their own, the printing font, its size and the two icon sizes, sit at 362
// to 369. Everything behind them therefore lies 8 bytes further on than in version 2: the file
// sort moves from 364 to 372, the tweak from 472 to 480.
constexpr PrefsLayout kVersion3 = {576, 572, 16, 6, 38, 56, 352, 353, 355, 356, 358, 360,
                                   362, 364, 366, 368,
                                   372, 376, 378, 379, 380, 382, 415,
                                   447, 450, 452, 456, 462, 464, 466, 468, 472,
                                   kOldWord, kOldWord, 476, 480, kKept, kKept};
// Version 5 is version 4 with the trailer moved behind the reserved bytes
// and two fields after it.
constexpr PrefsLayout kVersion4 = {738, 734, 18, 10, 46, 66, 398, 399, 401, 402, 404, 406,
                                   408, 410, 412, 414,
                                   418, 422, 424, 425, 426, 428, 461,
                                   493, 496, 498, 502, 508, 510, 512, 514, 518,
                                   522, 526, kKept, 530, 542, 546};
// Copied from version 4, so a changed offset there changes this version as well.
// BuildPreferencesImage writes the same places as plain numbers and has to be changed along with
// it, or a saved file will not read back.
constexpr PrefsLayout kVersion5 = [] {
    PrefsLayout l = kVersion4;
    l.fixedSize = kPrefsFixedSize;
    l.trailer = 738;
    return l;
}();
// The trailer at 738 plus its 4 bytes. A shorter version-5 image could not hold the trailer that
// CheckPreferencesImage compares.
constexpr uint32_t kVersion5MinimumLength = 742;
constexpr int16_t kPrintModeOffset = 742;
constexpr int16_t kExportByte4Offset = 744;

// The version must be 1 to 5, as it indexes the table without a check; CheckPreferencesImage
// refuses other numbers before it calls this.
const PrefsLayout& LayoutOf(uint32_t version) {
    static const PrefsLayout* const kLayouts[] = {&kVersion1, &kVersion2, &kVersion3, &kVersion4, &kVersion5};
    return *kLayouts[version - 1];
}

// Bytes of the fixed part a sound image of this version holds.
uint32_t FixedLength(uint32_t version, uint32_t storedLength) {
    // Before version 4 the first column width already lies at offset 6, inside the 32-bit word at
    // 4, so that word is no length there. For all versions below the current one the size comes
    // from the layout instead.
    if (version < kPrefsVersion) return LayoutOf(version).fixedSize;
    // A stored length beyond the part known here is cut to it, so the loader, which reads only
    // kPrefsFixedSize bytes, can still accept such a file.
    return storedLength < kPrefsFixedSize ? storedLength : kPrefsFixedSize;
}

// ---- Writing ----

void PutPrintTweak(uint8_t* out, const PrintTweak& t) {
    // The offset's 4 bytes are copied as they are into an integer, not converted, so fractions
    // survive and PutBE32 can give them a fixed byte order. ReadPrintTweak reverses this.
    uint32_t bits;
    std::memcpy(&bits, &t.verticalOffset, 4);
    PutBE32(out, bits);
    std::memcpy(&bits, &t.horizontalOffset, 4);
    PutBE32(out + 4, bits);
    out[8] = t.verticalPositive;
    out[9] = t.horizontalPositive;
    out[10] = t.tweakUnits;
    out[11] = t.spare;
}

// ---- Reading, each value checked ----

// Applies the fields of one layout; a value out of its range keeps the global's value.
class PrefsReader {
public:
    // Holds the pointer only: the image must outlive the reader and be long enough for each offset
    // asked for. No method checks a length, so CheckPreferencesImage has to come first.
    explicit PrefsReader(const uint8_t* image) : in_(image) {}

    // Only 0 and 1 are taken; a stored 2 or 255 leaves the global as it was.
    void Flag(int16_t at, uint8_t& global) const {
        if (in_[at] <= 1) global = in_[at];
    }
    // Both bounds belong to the range: with 1 and 2, as for the print mode, 0 and 3 are refused.
    void U16In(int16_t at, uint16_t lo, uint16_t hi, uint16_t& global) const {
        uint16_t v = GetBE16(in_ + at);
        if (v >= lo && v <= hi) global = v;
    }
    void IconSize(int16_t at, uint16_t& global) const {
        uint16_t v = GetBE16(in_ + at);
        if (v == 12 || v == 16 || v == 32) global = v;
    }
    // The word is read as signed, so 0xFFFF becomes -1 and is refused like 3.
    void Step(int16_t at, int16_t& global) const {
        int16_t v = int16_t(GetBE16(in_ + at));
        if (v >= 0 && v <= 2) global = v;
    }
    // A length-prefixed string whose length byte stays inside its field.
    void String(int16_t at, size_t field, unsigned char* global, size_t capacity) const {
        // The field size counts the length byte: a 32-byte field takes lengths up to 31, and 32 is
        // refused. The copy is also held to the smaller of field and destination.
        if (in_[at] < field) GetPStrField(in_ + at, global, capacity < field ? capacity : field);
    }
    uint32_t U32(int16_t at) const { return GetBE32(in_ + at); }
    const uint8_t* At(int16_t at) const { return in_ + at; }

private:
    const uint8_t* in_;
};

// A font the registry does not know, as a damaged file may hold, keeps the
// global's font.
void Font(const PrefsReader& r, int16_t at, int16_t& global) {
    const int16_t number = int16_t(GetBE16(r.At(at)));
    if (tb::IsKnownFontNumber(number)) global = number;
}

// Works on a copy of the header slots, so the globals never hold a half-read set. The widths and
// visible flags are stored one by one and stay even when the headers are refused.
void ReadColumns(const PrefsReader& r, const PrefsLayout& l) {
    for (int k = 0; k < l.columns; ++k) {
        defaultHeaderWidth[k] = GetBE16(r.At(int16_t(l.widths + 2 * k)));
        r.Flag(int16_t(l.visible + k), defaultHeaderVisible[k]);
    }
    // Slots an older file does not hold keep theirs; the set is taken whole or not at all.
    ColumnHeader slots[kColumnCount];
    // Versions 1 to 3 fill 16 slots, and the remaining ones come from the current globals. The
    // checks below run over the mixed set: a kind shown both in a slot from the file and in a kept
    // one makes the whole set unsound.
    std::memcpy(slots, gDefaultCHeaders, sizeof slots);
    for (int s = 0; s < l.columns; ++s) ByteSwapColumnHeaderForRead(r.At(int16_t(l.headers + 18 * s)), slots[s]);
    // Each kind is shown once at most.
    bool sound = ColumnSlotsAreSound(slots);
    bool kindSeen[kColumnCount] = {};
    for (int s = 0; sound && s < kColumnCount; ++s) {
        const ColumnHeader& h = slots[s];
        if (!h.inUse) continue;
        // A slot in use must hold exactly 1 there, and its kind must not have been seen in an
        // earlier slot. The loop ends at the first slot that fails.
        sound = h.inUse == 1 && !kindSeen[h.kind];
        kindSeen[h.kind] = true;
    }
    // A refused set does not leave the former headers in place; the defaults are built instead.
    if (sound) std::memcpy(gDefaultCHeaders, slots, sizeof slots);
    else BuildDefaultColumnHeaders();
}

// Reads the 12 bytes PutPrintTweak writes: two 4-byte offsets, then four single bytes. The tweak
// is taken as a unit, so one offset that is infinite or not a number leaves all of printTweak
// unchanged.
void ReadPrintTweak(const PrefsReader& r, int16_t at) {
    PrintTweak t;
    uint32_t bits = r.U32(at);
    std::memcpy(&t.verticalOffset, &bits, 4);
    bits = r.U32(int16_t(at + 4));
    std::memcpy(&t.horizontalOffset, &bits, 4);
    // One copy fills four members, which relies on verticalPositive, horizontalPositive,
    // tweakUnits and spare lying next to each other in that order.
    std::memcpy(&t.verticalPositive, r.At(int16_t(at + 8)), 4);
    if (std::isfinite(t.verticalOffset) && std::isfinite(t.horizontalOffset)) printTweak = t;
}

// Stores into the globals field by field, so one bad value costs only its own setting. The image
// must have passed CheckPreferencesImage for this very layout.
void ApplyLayout(const PrefsReader& r, const PrefsLayout& l) {
    ReadColumns(r, l);
    r.Flag(l.includeTime, gIncludeTime);
    r.Flag(l.showRuler, gShowRuler);
    r.Flag(l.fileDescending, gFSortDescending);
    r.Flag(l.volumeDescending, gVSortDescending);
    Font(r, l.font, gCurrentFont);
    r.U16In(l.fontSize, kSmallestFontSize, kLargestFontSize, gFontSize);
    // Has to follow the list font and size above: versions 1 and 2 copy them, and would otherwise
    // copy the values from before the load.
    if (l.printingFont == kListFont) {
        gPrintingCurrentFont = gCurrentFont;
        gPrintingFontSize = gFontSize;
    } else {
        Font(r, l.printingFont, gPrintingCurrentFont);
        r.U16In(l.printingFontSize, kSmallestFontSize, kLargestFontSize, gPrintingFontSize);
    }
    if (l.iconSize == kSet16) {
        gIconSize = gNewPrintingIconSize = 16;
    } else {
        r.IconSize(l.iconSize, gIconSize);
        r.IconSize(l.printingIconSize, gNewPrintingIconSize);
    }
    uint16_t method = GetBE16(r.At(l.fileSort));
    if (FileSortMethodIsSound(method)) gFileSortNum = method;
    method = GetBE16(r.At(l.volumeSort));
    if (VolumeSortMethodIsSound(method)) gVolumeSortNum = method;
    r.Flag(l.export0, gExportOptions[0]);
    r.Flag(l.export1, gExportOptions[1]);
    uint16_t scope = GetBE16(r.At(l.exportScope));
    // The two bytes hold a 16-bit number in the machine's own order, so it is read big-endian
    // first and then copied in whole. BuildPreferencesImage does the reverse.
    std::memcpy(gExportOptions + 2, &scope, 2);
    // Cleared for every version; ApplyPreferencesImage sets it afterwards when a version-5 image
    // is long enough to hold it. Clearing it later would lose that value.
    gExportOptions[4] = 0;
    r.String(l.labelTemplate, sizeof(tb::Str31), defaultLabelTemplate, sizeof defaultLabelTemplate);
    r.String(l.sheetLayout, sizeof(tb::Str31), defaultLabelSheetLayout, sizeof defaultLabelSheetLayout);
    r.Flag(l.openLast, openLastUsedFiles);
    r.Flag(l.commas, exportUsingCommas);
    textCreator = r.U32(l.creator);
    r.String(l.indent, sizeof(tb::Str4), indentChars, sizeof indentChars);
    r.Step(l.heightStep, defaultWindowSize[0]);
    r.Step(l.widthStep, defaultWindowSize[1]);
    r.Flag(l.remember, rememberWindowPositions);
    gAutoFilterFlags = r.U32(l.autoFilter);
    gDupFileFlags = r.U32(l.dupFile);
    if (l.prefFlags == kOldWord) {
        const uint32_t old = r.U32(l.oldFlags);
        // Changes only the bits the old word maps to; the other bits of both flag words keep their
        // current values.
        LoadOldBitFlags(&gPrefFlags, &gScanFlags, &old);
    } else {
        gPrefFlags = r.U32(l.prefFlags);
        gScanFlags = r.U32(l.scanFlags);
    }
    if (l.tweak != kKept) ReadPrintTweak(r, l.tweak);
    if (l.tempDate != kKept) gTemporaryDataVolumeCrDate = r.U32(l.tempDate);
    if (l.tempName != kKept)
        r.String(l.tempName, sizeof(tb::Str63), gTemporaryDataVolumeName, sizeof gTemporaryDataVolumeName);
}

// ---- Where the file lies ----

// A file that could not be used, kept as it is until the next save sets it aside.
tb::FSRef sUnusableFile;

// Both names are joined to a folder path, so an empty name, a dot name or one with a slash is
// refused; it would lead to something other than a file directly in that folder. One bad name
// makes both finders report fnfErr.
bool PrefsFileNames(std::string& current, std::string& alternative) {
    auto usable = [](const std::string& n) {
        return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
    };
    return tb::CopyLocalizedString("file name str prefs name", current) &&
           tb::CopyLocalizedString("file name str prefs alt name", alternative) && usable(current) &&
           usable(alternative);
}

OSErr FindIn(const tb::FSRef& folder, const std::string& name, tb::FSRef& out) {
    // An invalid folder counts as a missing file, which lets FFindAnyPreferencesFile go on
    // searching without looking at the folder errors.
    if (!folder.IsValid()) return tb::fnfErr;
    return tb::FSPathMakeRef(tb::FSRefChild(folder, name).path, out);
}

// Reads the file's first bytes, at most `limit`. Open, read and close errors
// are returned (a close that fails leaves nothing to trust); a short file is not one.
OSErr ReadPrefsBytes(const tb::FSRef& ref, uint64_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    tb::FSIORefNum refNum = 0;
    OSErr err = tb::FSOpenFork(ref, tb::fsRdPerm, refNum);
    if (err != tb::noErr) return err;
    uint64_t size = 0;
    err = tb::FSGetForkSize(refNum, size);
    if (err == tb::noErr) {
        // Sized to the smaller of fork and limit, then cut to what was really read, so callers can
        // trust the vector's size as the number of valid bytes.
        bytes.resize(size_t(size < limit ? size : limit));
        size_t actual = 0;
        err = tb::FSReadFork(refNum, 0, bytes.data(), bytes.size(), &actual);
        bytes.resize(actual);
        if (err == tb::eofErr) err = tb::noErr;
    }
    // Reached after a failed size or read call too, so an opened fork is closed on each path. An
    // earlier error takes precedence over one from closing.
    OSErr closeErr = tb::FSCloseFork(refNum);
    return err != tb::noErr ? err : closeErr;
}

void TellUnusableFile(const tb::FSRef& ref) {
    tb::Str255 name, kept;
    tb::UTF8ToPStr(tb::FSRefName(ref), name, sizeof name);
    tb::UTF8ToPStr(tb::FSRefName(ref) + ".damaged", kept, sizeof kept);
    DStandardAlert(kAlertCaution, kPrefsUnreadableAlert, name, kept, nullptr, nullptr, kAlertDefault1, nullptr);
}

// Moves an unusable file out of the way under "<name>.damaged" (a free name
// of that form), once. False when it is still where it was.
bool SetUnusableFileAside() {
    if (!sUnusableFile.IsValid()) return true;
    tb::FSRef file = sUnusableFile;
    sUnusableFile = tb::FSRef();
    tb::FSRef probe;
    if (tb::FSPathMakeRef(file.path, probe) != tb::noErr) return true;  // gone meanwhile
    for (int n = 1; n < 100; ++n) {
        // Tries "name.damaged" first, then "name.damaged-2" up to "name.damaged-99". A name that
        // already exists is passed over, so files set aside earlier are kept.
        std::string keptPath = file.path + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
        if (tb::FSPathMakeRef(keptPath, probe) == tb::noErr) continue;
        tb::FSRef kept{keptPath, file.volume};
        return tb::FSReplaceObject(file, kept) == tb::noErr;
    }
    return false;
}


// The list's entries start at most this far into the file; a larger offset is taken as no list.
constexpr uint32_t kMaxListStart = 65536;

}  // namespace

// ---- The old flags word ----

void LoadOldBitFlags(uint32_t* prefFlags, uint32_t* scanFlags, const uint32_t* oldWord) {
    struct Mapping {
        uint8_t oldBit;
        bool toPrefs;
        uint8_t bit;
    };
    static const Mapping kMap[] = {{31, true, 31},  {30, false, 31}, {29, false, 30}, {28, false, 29},
                                   {26, false, 27}, {25, false, 26}, {24, false, 25}, {23, false, 24},
                                   {22, false, 23}, {21, false, 22}, {20, false, 21}, {18, false, 19},
                                   {17, false, 18}, {17, false, 16}, {16, false, 17}, {14, false, 15},
                                   {13, true, 22},  {12, true, 21},  {11, false, 13}, {10, true, 20}};
    // Each target bit occurs once, so the order of the table does not matter. Old bit 17 feeds two
    // scan bits: an old word of 0x00020000 sets bits 18 and 16. A clear old bit clears its target.
    for (const Mapping& m : kMap) {
        uint32_t& word = m.toPrefs ? *prefFlags : *scanFlags;
        const uint32_t mask = 1u << m.bit;
        word = (*oldWord & (1u << m.oldBit)) ? (word | mask) : (word & ~mask);
    }
}

// ---- The image ----

void BuildPreferencesImage(uint8_t out[kPrefsFixedSize]) {
    // Gaps, reserved bytes and the unused ends of strings are written to the file as well;
    // clearing first makes them zero instead of leftovers from the stack.
    std::memset(out, 0, kPrefsFixedSize);
    PutBE32(out + 0, kPrefsVersion);
    PutBE32(out + 4, kPrefsFixedSize);
    // Column 17 goes to 44, 63 and 372. The places fit 18 columns at most: a nineteenth width
    // would land at 46, on the first visible flag.
    for (int k = 0; k < kColumnCount; ++k) {
        PutBE16(out + 10 + 2 * k, defaultHeaderWidth[k]);
        out[46 + k] = defaultHeaderVisible[k];
        ByteSwapColumnHeaderForWrite(gDefaultCHeaders[k], out + 66 + 18 * k);
    }
    out[398] = gIncludeTime;
    out[399] = gShowRuler;
    out[401] = gFSortDescending;
    out[402] = gVSortDescending;
    PutBE16(out + 404, uint16_t(gCurrentFont));
    PutBE16(out + 406, gFontSize);
    PutBE16(out + 408, uint16_t(gPrintingCurrentFont));
    PutBE16(out + 410, gPrintingFontSize);
    PutBE16(out + 412, gIconSize);
    PutBE16(out + 414, gNewPrintingIconSize);
    PutBE16(out + 418, gFileSortNum);
    PutBE16(out + 422, gVolumeSortNum);
    out[424] = gExportOptions[0];
    out[425] = gExportOptions[1];
    uint16_t scope;
    std::memcpy(&scope, gExportOptions + 2, 2);
    PutBE16(out + 426, scope);
    PutPStrField(out + 428, defaultLabelTemplate, sizeof(tb::Str31));
    PutPStrField(out + 461, defaultLabelSheetLayout, sizeof(tb::Str31));
    out[493] = openLastUsedFiles;
    out[496] = exportUsingCommas;
    PutBE32(out + 498, textCreator);
    PutPStrField(out + 502, indentChars, sizeof(tb::Str4));
    PutBE16(out + 508, uint16_t(defaultWindowSize[0]));
    PutBE16(out + 510, uint16_t(defaultWindowSize[1]));
    out[512] = rememberWindowPositions;
    PutBE32(out + 514, gAutoFilterFlags);
    PutBE32(out + 518, gDupFileFlags);
    PutBE32(out + 522, gPrefFlags);
    PutBE32(out + 526, gScanFlags);
    PutPrintTweak(out + 530, printTweak);
    PutBE32(out + 542, gTemporaryDataVolumeCrDate);
    PutPStrField(out + 546, gTemporaryDataVolumeName, sizeof(tb::Str63));
    // The version again, behind the reserved bytes. CheckPreferencesImage compares it with the one
    // at the start, so a file cut off or shifted in between is noticed.
    PutBE32(out + 738, kPrefsVersion);
    PutBE16(out + kPrintModeOffset, printMode);
    out[kExportByte4Offset] = gExportOptions[4];
}

// The order of the tests matters: the size before the first two words are read, the version before
// it selects a layout, the length before the trailer is read. An empty image is damaged and its
// pointer is not touched. On success a listStart of 0 means the settings are usable but there is
// no list.
PrefsImageState CheckPreferencesImage(const uint8_t* image, size_t size, uint32_t& listStart) {
    listStart = 0;
    if (size < 8) return kPrefsDamaged;
    const uint32_t version = GetBE32(image);
    const uint32_t storedLength = GetBE32(image + 4);
    if (version == 0 || version > kPrefsVersion) return kPrefsUnknownVersion;
    if (version == kPrefsVersion && storedLength < kVersion5MinimumLength) return kPrefsDamaged;
    if (size < FixedLength(version, storedLength)) return kPrefsDamaged;
    if (GetBE32(image + LayoutOf(version).trailer) != version) return kPrefsDamaged;
    // The list follows the fixed part: at 556 in version 1, or wherever the stored length says
    // from version 4 on. A version-5 image with a stored length of 742 is sound but ends before
    // the full fixed part, so its list start becomes 0 below.
    listStart = version < 4 ? LayoutOf(version).fixedSize : storedLength;
    // A list that would start inside the fixed part, or far behind it, is no list.
    if (listStart < LayoutOf(version).fixedSize || listStart > kMaxListStart) listStart = 0;
    return kPrefsSound;
}

// Checks the image itself, so an unsound one changes no global, whoever calls.
void ApplyPreferencesImage(const uint8_t* image, size_t size) {
    uint32_t listStart;
    if (CheckPreferencesImage(image, size, listStart) != kPrefsSound) return;
    const uint32_t version = GetBE32(image);
    const uint32_t storedLength = GetBE32(image + 4);
    const PrefsReader r(image);
    ApplyLayout(r, LayoutOf(version));
    if (version < kPrefsVersion) return;
    // The print mode occupies 742 and 743, so a length of 744 is needed to read it, and 745 for
    // the byte at 744. A version-5 image too short for the mode sets it to 1, whereas versions 1
    // to 4 have returned above and leave it alone.
    if (storedLength >= 744) r.U16In(kPrintModeOffset, 1, 2, printMode);
    else printMode = 1;
    if (storedLength >= 745) gExportOptions[4] = image[kExportByte4Offset];
}

// ---- The file ----

OSErr FFindAnyPreferencesFile(tb::FSRef* out) {
    *out = tb::FSRef();
    // Up to four places are tried: the current name beside the application, then in the
    // preferences folder, then the alternative name in the same two folders. If all fail, the
    // error of the last one is returned.
    std::string current, alternative;
    if (!PrefsFileNames(current, alternative)) return tb::fnfErr;
    tb::FSRef appFolder, prefsFolder;
    tb::FSFindApplicationFolder(appFolder);
    OSErr err = tb::FSFindPreferencesFolder(prefsFolder);
    // The current name wins in either folder, so that a file once saved under it is the one read.
    for (const std::string* name : {&current, &alternative}) {
        if (FindIn(appFolder, *name, *out) == tb::noErr) return tb::noErr;
        err = FindIn(prefsFolder, *name, *out);
        if (err == tb::noErr) return tb::noErr;
    }
    return err;
}

// Looks for the current name only, so a file found under the alternative name is read but not
// chosen for saving. With create set, a missing file still gives noErr and a reference to where it
// would lie; nothing is made on disk here.
OSErr FFindCurrentPreferencesFile(bool create, tb::FSRef* out) {
    *out = tb::FSRef();
    std::string current, alternative;
    if (!PrefsFileNames(current, alternative)) return tb::fnfErr;
    tb::FSRef appFolder, prefsFolder;
    if (tb::FSFindApplicationFolder(appFolder) == tb::noErr && FindIn(appFolder, current, *out) == tb::noErr)
        return tb::noErr;
    OSErr err = tb::FSFindPreferencesFolder(prefsFolder);
    if (err != tb::noErr) return err;
    err = FindIn(prefsFolder, current, *out);
    // Only a missing file is turned into a place to save; other errors go back to the caller.
    if (err == tb::fnfErr && create) {
        *out = tb::FSRefChild(prefsFolder, current);
        return tb::noErr;
    }
    return err;
}

// An unsound image is no error to the caller: the user is told, the file is remembered in
// sUnusableFile, the settings stay and noErr is returned. RecordWindowFile and CollectLastFiles
// leave a remembered file alone.
OSErr LoadPreferencesFile() {
    sUnusableFile = tb::FSRef();
    tb::FSRef ref;
    OSErr err = FFindAnyPreferencesFile(&ref);
    std::vector<uint8_t> image;
    // The fixed part is enough here; CollectLastFiles reads the list separately.
    if (err == tb::noErr) err = ReadPrefsBytes(ref, kPrefsFixedSize, image);
    if (err == tb::noErr) {
        uint32_t listStart;
        if (CheckPreferencesImage(image.data(), image.size(), listStart) == kPrefsSound) {
            ApplyPreferencesImage(image.data(), image.size());
        } else {
            sUnusableFile = ref;
            TellUnusableFile(ref);
        }
    }
    // Runs whether or not a file was found and applied.
    SetStatusHeights();
    return err;
}

OSErr SavePreferencesFile() {
    uint8_t image[kPrefsFixedSize];
    BuildPreferencesImage(image);
    tb::FSRef target;
    OSErr err = FFindCurrentPreferencesFile(true, &target);
    if (err != tb::noErr) return err;
    const tb::FSRef unusable = sUnusableFile;
    // An unusable file is never written over: when it cannot be set aside, nothing is saved on it.
    if (!SetUnusableFileAside() && tb::FSCompareFSRefs(unusable, target)) return tb::fBsyErr;
    // The writer puts down the fixed image alone, without a reopen list. Entries from
    // RecordWindowFile therefore have to be appended after the save.
    return WriteFileReplacing(
        target, kPrefsFileType,
        [&](tb::FSIORefNum refNum) { return tb::FSWriteFork(refNum, 0, image, sizeof image); }, nullptr);
}

void RecordWindowFile(CatalogWindowInfo* record, WindowRef /*window*/) {
    if (!openLastUsedFiles || !record || record->windowType != catalogType) return;
    // Untitled and imported catalogs have no document of their own to reopen.
    if (!record->documentRef.IsValid() || record->importedOldFormat) return;
    tb::FSRef file;
    if (FFindCurrentPreferencesFile(false, &file) != tb::noErr) return;
    if (sUnusableFile.IsValid() && tb::FSCompareFSRefs(sUnusableFile, file)) return;
    // An entry is one byte, 1 for read-only and otherwise 0, followed directly by the alias;
    // ParseReopenList relies on this form.
    std::vector<uint8_t> entry(1, record->readOnly ? 1 : 0);
    std::vector<uint8_t> alias;
    if (tb::FSNewAliasMinimal(record->documentRef, alias) != tb::noErr) return;
    entry.insert(entry.end(), alias.begin(), alias.end());
    tb::FSAppendToFile(file, entry.data(), entry.size());
}

// Stops at the first entry that makes no sense and returns those before it, because without a
// valid alias size the start of the next entry is unknown. A start at or past the end of the file
// gives an empty list.
std::vector<ReopenEntry> ParseReopenList(const uint8_t* file, size_t size, uint32_t listStart) {
    std::vector<ReopenEntry> entries;
    size_t pos = listStart;
    while (pos < size && entries.size() < size_t(kMaxReopenEntries)) {
        const uint8_t flag = file[pos];
        if (flag > 1) break;
        // The loop condition keeps pos below size, so this cannot wrap; it is 0 when the flag is
        // the last byte.
        const size_t left = size - pos - 1;
        const uint16_t aliasSize = tb::GetAliasSize(file + pos + 1, left);
        if (aliasSize < tb::kAliasHeaderSize || aliasSize > left) break;
        ReopenEntry e;
        e.readOnly = flag == 1;
        e.alias.assign(file + pos + 1, file + pos + 1 + aliasSize);
        entries.push_back(std::move(e));
        // With a flag at 738 and an alias of 150 bytes, the next flag is at 889.
        pos += 1 + size_t(aliasSize);
    }
    return entries;
}

std::vector<ReopenDocument> CollectLastFiles() {
    std::vector<ReopenDocument> documents;
    tb::FSRef ref;
    if (FFindAnyPreferencesFile(&ref) != tb::noErr) return documents;
    if (sUnusableFile.IsValid() && tb::FSCompareFSRefs(sUnusableFile, ref)) return documents;
    std::vector<uint8_t> bytes;
    // An alias size is a 16-bit number, so an entry takes at most 1 + 65,535 = 65,536 bytes. The
    // limit covers the furthest list start and a full list of the largest entries, while keeping a
    // huge file from being read whole.
    const uint64_t limit = kMaxListStart + uint64_t(kMaxReopenEntries) * (1 + 0xFFFF);
    if (ReadPrefsBytes(ref, limit, bytes) != tb::noErr) return documents;
    uint32_t listStart;
    if (CheckPreferencesImage(bytes.data(), bytes.size(), listStart) != kPrefsSound || listStart == 0)
        return documents;
    for (const ReopenEntry& e : ParseReopenList(bytes.data(), bytes.size(), listStart)) {
        ReopenDocument d;
        d.readOnly = e.readOnly;
        // Entries that do not resolve (gone, or aliases of another kind) are skipped.
        if (tb::FSResolveAlias(e.alias.data(), e.alias.size(), d.ref) == tb::noErr) documents.push_back(d);
    }
    return documents;
}

// A stored name that fills its field may have been cut when it was saved, so the full name is cut
// to the same length before comparing. With a maximum of 31, a 40-character name matches its first
// 31 characters; a stored name of 20 is compared with all 40 and differs.
bool StoredPrefNameMatches(const unsigned char* stored, size_t maxLength, const unsigned char* name) {
    tb::Str255 compared;
    tb::PStrCopy(compared, name, sizeof compared);
    if (stored[0] == maxLength && compared[0] > maxLength) compared[0] = uint8_t(maxLength);
    return UEqualString(stored, compared, false);
}
