// The label template and sheet layout files: checked readers and writers of
// their byte layouts, the files in their folders, the current sheet layout.
#include "Sources/Labels/labelFiles.h"

#include <cmath>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Files.h"
#include "Toolbox/Text.h"

// Label templates and sheet layouts are turned into flat byte arrays and back, and those arrays
// move to and from named files. The coding functions work in memory alone; the disk functions wrap
// them, pass names through LabelFileName and hand results to Report. A read loads the whole file
// under a size limit and then decodes it, checking each stored length before relying on it; a
// write encodes everything before the file is touched. The menu functions replace
// currentLabelSheetLayout, which the printing code shares, only after a layout has decoded
// completely.
LabelSheetLayout currentLabelSheetLayout;

namespace {

// Lengths in a file are in inches or centimetres; no label or sheet comes
// near this, and it keeps every product with the unit inside 16 bits.
constexpr float kMaxStoredLength = 1000.0f;
// Bounds rows and columns separately, not their product: 100 rows by 100 columns, 10,000 labels a
// sheet, still pass.
constexpr uint16_t kMaxSheetCells = 100;
// Text blocks hold a length byte and up to 255 characters.
constexpr uint32_t kMaxTextBlock = 256;
// No template comes near this; a larger file is not read into memory.
constexpr uint64_t kMaxTemplateFileSize = 64u << 20;
// The file read error of the file-read alert.
constexpr int16_t kFileReadAlert = 8;
constexpr int16_t kMissingTemplateAlert = 73;

// Also short enough that its points fit the signed 16 bits of the geometry.
bool SoundLength(float v, bool centimetres) {
    // NaN and infinity are refused first. In centimetres the 1,000 limit bites first, as 999 cm is
    // about 28,318 points; in inches the product does, at 72 points each: 455 gives 32,760 and
    // passes, 456 gives 32,832 and fails.
    return std::isfinite(v) && v >= 0 && v < kMaxStoredLength && v * LDUnitPoints(centimetres) < 32767.0f;
}

float GetFloat(const uint8_t* p) {
    // The integer step settles the byte order, and memcpy then takes over the bits unchanged
    // without alignment or aliasing trouble. Any bit pattern comes through, NaN included, so the
    // decoders pass each result to SoundLength.
    const uint32_t bits = tb::GetBE32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
void PutFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    tb::PutBE32(p, bits);
}

tb::RGBColor GetColour(const uint8_t* p) { return {tb::GetBE16(p), tb::GetBE16(p + 2), tb::GetBE16(p + 4)}; }
void PutColour(uint8_t* p, const tb::RGBColor& c) {
    tb::PutBE16(p, c.red);
    tb::PutBE16(p + 2, c.green);
    tb::PutBE16(p + 4, c.blue);
}

bool IsTextKind(int16_t kind) { return kind == kLabelInfoField || kind == kLabelText; }

// The bytes of a file (at most `limit`) and its Finder type.
tb::OSErr ReadFileOfRef(const tb::FSRef& ref, uint64_t limit, std::vector<uint8_t>& bytes, tb::OSType* type) {
    tb::FSCatalogInfo info;
    tb::OSErr err = tb::FSGetCatalogInfo(ref, info);
    if (err != tb::noErr) return err;
    if (info.nodeFlags & tb::kFSNodeIsDirectoryMask) return tb::fnfErr;
    if (type) *type = info.finderInfo.fdType;
    tb::FSIORefNum refNum = 0;
    err = tb::FSOpenFork(ref, tb::fsRdPerm, refNum);
    if (err != tb::noErr) return err;
    uint64_t size = 0;
    err = tb::FSGetForkSize(refNum, size);
    // The size is judged before the buffer grows, so an oversized file costs no memory. Once the
    // fork is open, errors are kept in err instead of returned, so that the fork is closed on
    // every path.
    if (err == tb::noErr && size > limit) err = tb::paramErr;
    if (err == tb::noErr) {
        bytes.resize(size_t(size));
        size_t actual = 0;
        if (size) err = tb::FSReadFork(refNum, 0, bytes.data(), bytes.size(), &actual);
        if (err == tb::noErr && actual != bytes.size()) err = tb::eofErr;
    }
    const tb::OSErr closeErr = tb::FSCloseFork(refNum);
    // The earliest error wins; a failed close is reported when all before it went well.
    return err != tb::noErr ? err : closeErr;
}

// The named file of a folder: the user's, else a shipped one.
tb::OSErr FindAppFile(const char* folder, const unsigned char* name, tb::FSRef& ref) {
    std::string fileName;
    if (!LabelFileName(name, fileName)) return tb::bdNamErr;
    return UFindAppFile(folder, fileName, ref);
}

// Writes the bytes as the named file of the user's folder, by a new file
// renamed over the old one.
tb::OSErr WriteAppFile(bool labelTemplate, const unsigned char* name, bool replace, tb::OSType type,
                       const std::vector<uint8_t>& bytes) {
    std::string fileName;
    if (!LabelFileName(name, fileName)) return tb::bdNamErr;
    tb::FSRef folder;
    tb::OSErr err = labelTemplate ? UFindLabelTemplateFolder(true, folder) : UFindLabelSheetFolder(true, folder);
    if (err != tb::noErr) return err;
    const tb::FSRef target = tb::FSRefChild(folder, fileName);
    tb::FSCatalogInfo existing;
    // Whatever already bears the name, a folder included, blocks the write unless replacing was
    // asked for.
    if (!replace && tb::FSGetCatalogInfo(target, existing) == tb::noErr) return tb::dupFNErr;
    return WriteFileReplacing(target, type, [&](tb::FSIORefNum refNum) {
        return bytes.empty() ? tb::OSErr(tb::noErr) : tb::FSWriteFork(refNum, 0, bytes.data(), bytes.size());
    }, nullptr);
}

bool Report(tb::OSErr result, tb::OSErr* err) {
    if (err) *err = result;
    return result == tb::noErr;
}

}  // namespace

// The tests look at the converted name, as that is what reaches the file system; a slash left in
// it would lead into another folder. `out` is overwritten even when the answer is false.
bool LabelFileName(const unsigned char* name, std::string& out) {
    out = tb::PStrToFileName(name);
    return !(out.empty() || out == "." || out == ".." || out.rfind("._", 0) == 0 ||
             out.find('/') != std::string::npos);
}

bool LabelTextBlockIsSound(const uint8_t* data, uint32_t length) {
    // The first test guards the read of data[0]. A 6-byte block with length byte 5 passes, since 5
    // + 1 fits; with 6 it fails. Bytes left over after the text are allowed.
    return length >= 1 && length <= kMaxTextBlock && uint32_t(data[0]) + 1 <= length;
}

// Reads 54 bytes unchecked, so the caller must have made sure of them. itemData and itemSelected
// are left for the caller to set, and each signed field goes through a cast that restores its
// sign: 0xFFF6 becomes -10.
void ByteSwapLabelTemplateItemForRead(const uint8_t* p, LabelTemplateItem& item, uint32_t& dataLength) {
    item.itemKind = int16_t(tb::GetBE16(p));
    item.itemBounds.top = int16_t(tb::GetBE16(p + 2));
    item.itemBounds.left = int16_t(tb::GetBE16(p + 4));
    item.itemBounds.bottom = int16_t(tb::GetBE16(p + 6));
    item.itemBounds.right = int16_t(tb::GetBE16(p + 8));
    item.lineWidth = int16_t(tb::GetBE16(p + 10));
    item.linePattern = int16_t(tb::GetBE16(p + 12));
    item.fillPattern = int16_t(tb::GetBE16(p + 14));
    item.lineBackColor = GetColour(p + 16);
    item.lineForeColor = GetColour(p + 22);
    item.fillBackColor = GetColour(p + 28);
    item.fillForeColor = GetColour(p + 34);
    item.infoFieldKind = int16_t(tb::GetBE16(p + 40));
    item.textFont = int16_t(tb::GetBE16(p + 42));
    item.textSize = int16_t(tb::GetBE16(p + 44));
    item.textStyle = p[46];
    item.textJustification = p[47];
    item.textDirection = p[48];
    item.spare = p[49];
    dataLength = tb::GetBE32(p + 50);
}

// Offsets must stay in step with the reader above. Writing field by field covers all 54 bytes and
// keeps the struct's padding and pointers out of the file.
void ByteSwapLabelTemplateItemForWrite(const LabelTemplateItem& item, uint32_t dataLength, uint8_t* p) {
    tb::PutBE16(p, uint16_t(item.itemKind));
    tb::PutBE16(p + 2, uint16_t(item.itemBounds.top));
    tb::PutBE16(p + 4, uint16_t(item.itemBounds.left));
    tb::PutBE16(p + 6, uint16_t(item.itemBounds.bottom));
    tb::PutBE16(p + 8, uint16_t(item.itemBounds.right));
    tb::PutBE16(p + 10, uint16_t(item.lineWidth));
    tb::PutBE16(p + 12, uint16_t(item.linePattern));
    tb::PutBE16(p + 14, uint16_t(item.fillPattern));
    PutColour(p + 16, item.lineBackColor);
    PutColour(p + 22, item.lineForeColor);
    PutColour(p + 28, item.fillBackColor);
    PutColour(p + 34, item.fillForeColor);
    tb::PutBE16(p + 40, uint16_t(item.infoFieldKind));
    tb::PutBE16(p + 42, uint16_t(item.textFont));
    tb::PutBE16(p + 44, uint16_t(item.textSize));
    p[46] = item.textStyle;
    p[47] = item.textJustification;
    p[48] = item.textDirection;
    p[49] = 0;
    tb::PutBE32(p + 50, dataLength);
}

void EncodeLabelTemplate(const LabelTemplateItem& current, LabelItemHandle first, const LabelTemplateDimensions& dim,
                         const FileListPrefs& prefs, std::vector<uint8_t>& out) {
    // 16 bytes of lengths, 40 of flags and list preferences and a 54-byte attribute record make up
    // the header's 110.
    out.assign(kLabelTemplateHeaderSize, 0);
    uint8_t* p = out.data();
    PutFloat(p, dim.templateWidth);
    PutFloat(p + 4, dim.bottomHeight);
    PutFloat(p + 8, dim.middleHeight);
    PutFloat(p + 12, dim.topHeight);
    // The one little-endian field of the label files.
    p[16] = uint8_t(dim.dimFlags);
    p[17] = uint8_t(dim.dimFlags >> 8);
    tb::PutBE16(p + 18, prefs.listFlags);
    tb::PutBE16(p + 20, prefs.listColumns);
    p[22] = prefs.useFilter;
    std::memcpy(p + 23, prefs.filterName, sizeof prefs.filterName);
    p[55] = prefs.spare;
    ByteSwapLabelTemplateItemForWrite(current, 0, p + 56);
    for (LabelItemHandle h = first; h; h = LItem(h).nextItem) {
        const LabelTemplateItem& item = LItem(h);
        const size_t dataLength = tb::GetHandleSize(item.itemData);
        // Kept as an offset, not a pointer: resize may move the buffer, so data() is asked for
        // anew after it.
        const size_t at = out.size();
        out.resize(at + kLabelItemRecordSize + dataLength);
        ByteSwapLabelTemplateItemForWrite(item, uint32_t(dataLength), out.data() + at);
        if (dataLength) std::memcpy(out.data() + at + kLabelItemRecordSize, item.itemData->bytes, dataLength);
    }
}

tb::OSErr DecodeLabelTemplate(const uint8_t* bytes, size_t length, bool version1, LabelTemplateItem* current,
                              LabelItemHandle* start, LabelItemHandle* end, LabelTemplateDimensions* dim,
                              FileListPrefs* prefs) {
    // The header is read at fixed offsets, so it must be there in full; a file of exactly 110
    // bytes is a template without items.
    if (length < kLabelTemplateHeaderSize) return tb::eofErr;
    LabelTemplateDimensions d;
    d.templateWidth = GetFloat(bytes);
    d.bottomHeight = GetFloat(bytes + 4);
    d.middleHeight = GetFloat(bytes + 8);
    d.topHeight = GetFloat(bytes + 12);
    // The bytes 0x02, 0x01 give 0x0102: the low byte comes first.
    d.dimFlags = uint16_t(bytes[16] | bytes[17] << 8);
    // The unit is needed before the lengths can be judged, because the limit in points depends on
    // it.
    const bool cm = (d.dimFlags & kLTDCentimetres) != 0;
    // The sum is tested as well, since heights that pass singly can be too much together: three of
    // 200 inches are 14,400 points each but 43,200 in all.
    if (!SoundLength(d.templateWidth, cm) || !SoundLength(d.bottomHeight, cm) || !SoundLength(d.middleHeight, cm) ||
        !SoundLength(d.topHeight, cm) || !SoundLength(d.bottomHeight + d.middleHeight + d.topHeight, cm))
        return tb::paramErr;
    FileListPrefs f;
    f.listFlags = tb::GetBE16(bytes + 18);
    f.listColumns = tb::GetBE16(bytes + 20);
    f.useFilter = bytes[22];
    std::memcpy(f.filterName, bytes + 23, sizeof f.filterName);
    f.spare = bytes[55];
    LabelTemplateItem attributes;
    uint32_t ignored = 0;
    // The current attributes carry no data, whatever their length field says.
    ByteSwapLabelTemplateItemForRead(bytes + 56, attributes, ignored);
    *dim = d;
    *prefs = f;
    *current = attributes;
    // pos never exceeds length, so length - pos cannot wrap, while a sum such as pos + dataLength
    // could overflow. The loop ends without an error only when the last record finishes exactly at
    // the end of the bytes.
    size_t pos = kLabelTemplateHeaderSize;
    while (pos < length) {
        if (length - pos < kLabelItemRecordSize) return tb::eofErr;
        LabelTemplateItem item;
        uint32_t dataLength = 0;
        ByteSwapLabelTemplateItemForRead(bytes + pos, item, dataLength);
        pos += kLabelItemRecordSize;
        // Every length is checked before a block of that size is made.
        if (dataLength > length - pos) return tb::eofErr;
        const uint8_t* data = bytes + pos;
        // A text item without data is accepted as it is; a block that is there must hold all the
        // characters its length byte claims.
        if (IsTextKind(item.itemKind) && dataLength != 0 && !LabelTextBlockIsSound(data, dataLength))
            return tb::paramErr;
        item.itemData = nullptr;
        if (dataLength) {
            item.itemData = tb::NewHandleClear(dataLength);
            if (!item.itemData) return tb::memFullErr;
            std::memcpy(item.itemData->bytes, data, dataLength);
        }
        pos += dataLength;
        item.itemSelected = 0;
        if (version1) {
            // A stored top of 100 becomes -18 once the offset is taken off.
            tb::Rect& b = item.itemBounds;
            b.top = int16_t(b.top - kVersion1BoundsOffset);
            b.left = int16_t(b.left - kVersion1BoundsOffset);
            b.bottom = int16_t(b.bottom - kVersion1BoundsOffset);
            b.right = int16_t(b.right - kVersion1BoundsOffset);
        }
        LabelItemHandle h = LENewItem(item);
        if (!h) {
            // The block belongs to no list yet, so it has to be released here.
            tb::DisposeHandle(item.itemData);
            return tb::memFullErr;
        }
        // Appending keeps the order of the file, which EncodeLabelTemplate takes from nextItem, so
        // a template comes back from a round trip with its stacking unchanged.
        LEAppendItemToList(h, start, end);
    }
    return tb::noErr;
}

void EncodeLabelSheetLayout(const LabelSheetLayout& l, uint8_t* out) {
    tb::PutBE16(out, l.sheetRows);
    tb::PutBE16(out + 2, l.sheetColumns);
    // The order here is the order in the file and must match the pointer table in
    // DecodeLabelSheetLayout. Eight floats from byte 4 end at 36, where the units follow.
    const float lengths[8] = {l.topMargin,   l.leftMargin,    l.bottomMargin, l.rightMargin,
                              l.verticalGap, l.horizontalGap, l.labelHeight,  l.labelWidth};
    for (int i = 0; i < 8; ++i) PutFloat(out + 4 + 4 * i, lengths[i]);
    tb::PutBE16(out + 36, l.sheetUnits);
}

bool DecodeLabelSheetLayout(const uint8_t* bytes, size_t length, LabelSheetLayout* layout) {
    // An exact size is demanded, so every offset below lies inside the bytes.
    if (length != kLabelSheetFileSize) return false;
    LabelSheetLayout l;
    l.sheetRows = tb::GetBE16(bytes);
    l.sheetColumns = tb::GetBE16(bytes + 2);
    float* lengths[8] = {&l.topMargin,   &l.leftMargin,    &l.bottomMargin, &l.rightMargin,
                         &l.verticalGap, &l.horizontalGap, &l.labelHeight,  &l.labelWidth};
    // Taken out of file order, because SoundLength needs the unit for each length in the loop.
    l.sheetUnits = tb::GetBE16(bytes + 36);
    for (int i = 0; i < 8; ++i) {
        *lengths[i] = GetFloat(bytes + 4 + 4 * i);
        if (!SoundLength(*lengths[i], l.sheetUnits != 0)) return false;
    }
    if (l.sheetRows < 1 || l.sheetRows > kMaxSheetCells || l.sheetColumns < 1 || l.sheetColumns > kMaxSheetCells)
        return false;
    *layout = l;
    return true;
}

bool WriteLabelTemplateToDisk(const LabelTemplateItem& current, LabelItemHandle first,
                              const LabelTemplateDimensions& dim, const FileListPrefs& prefs,
                              const unsigned char* name, bool replace, bool version1, tb::OSErr* err) {
    std::vector<uint8_t> bytes;
    EncodeLabelTemplate(current, first, dim, prefs, bytes);
    return Report(WriteAppFile(true, name, replace, version1 ? kLabelTemplateV1FileType : kLabelTemplateFileType,
                               bytes),
                  err);
}

bool ReadLabelTemplateFromDisk(LabelTemplateItem* current, LabelItemHandle* start, LabelItemHandle* end,
                               LabelTemplateDimensions* dim, FileListPrefs* prefs, const unsigned char* name,
                               bool* version1, tb::OSErr* err) {
    tb::FSRef ref;
    const tb::OSErr found = FindAppFile(kLabelTemplatesFolderName, name, ref);
    if (found != tb::noErr) return Report(found, err);
    return ReadLabelTemplateFromFile(ref, current, start, end, dim, prefs, version1, err);
}

bool ReadLabelTemplateFromFile(const tb::FSRef& ref, LabelTemplateItem* current, LabelItemHandle* start,
                               LabelItemHandle* end, LabelTemplateDimensions* dim, FileListPrefs* prefs,
                               bool* version1, tb::OSErr* err) {
    std::vector<uint8_t> bytes;
    tb::OSType type = 0;
    const tb::OSErr result = ReadFileOfRef(ref, kMaxTemplateFileSize, bytes, &type);
    if (result != tb::noErr) return Report(result, err);
    // The Finder type alone decides the version, as the decoder looks for no mark of it in the
    // bytes. The caller learns it even when decoding then fails.
    const bool v1 = type == kLabelTemplateV1FileType;
    if (version1) *version1 = v1;
    return Report(DecodeLabelTemplate(bytes.data(), bytes.size(), v1, current, start, end, dim, prefs), err);
}

bool WriteLabelSheetLayoutToDisk(const LabelSheetLayout& layout, const unsigned char* name, bool replace,
                                 tb::OSErr* err) {
    std::vector<uint8_t> bytes(kLabelSheetFileSize);
    EncodeLabelSheetLayout(layout, bytes.data());
    return Report(WriteAppFile(false, name, replace, kLabelSheetFileType, bytes), err);
}

bool ReadLabelSheetLayoutFromDisk(LabelSheetLayout* layout, const unsigned char* name, tb::OSErr* err) {
    std::vector<uint8_t> bytes;
    tb::FSRef ref;
    tb::OSErr result = FindAppFile(kLabelSheetsFolderName, name, ref);
    // One byte more than a layout tells a longer file from a sound one.
    if (result == tb::noErr) result = ReadFileOfRef(ref, kLabelSheetFileSize + 1, bytes, nullptr);
    if (result == tb::noErr && !DecodeLabelSheetLayout(bytes.data(), bytes.size(), layout)) result = tb::paramErr;
    return Report(result, err);
}

void SetupDefaultLabelSheet(tb::MenuRef menu) {
    const uint16_t count = tb::CountMenuItems(menu);
    if (count == 0) return;
    uint16_t chosen = 0;
    // Menu items count from 1, which leaves 0 to mean not found. With an empty default name the
    // search is skipped.
    for (uint16_t i = 1; i <= count && defaultLabelSheetLayout[0]; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(menu, i, text);
        if (UEqualString(text, defaultLabelSheetLayout, false)) {
            chosen = i;
            break;
        }
    }
    if (chosen == 0) chosen = 1;
    tb::Str255 text;
    tb::GetMenuItemText(menu, chosen, text);
    // Name, default and tick are settled before the file is read and stay so whatever the read
    // gives.
    tb::PStrCopy(currentLabelSheetLayoutName, text, sizeof currentLabelSheetLayoutName);
    // The default takes the listed name's own spelling.
    tb::PStrCopy(defaultLabelSheetLayout, text, sizeof defaultLabelSheetLayout);
    for (uint16_t i = 1; i <= count; ++i) tb::CheckMenuItem(menu, i, i == chosen);
    // A damaged file keeps the layout that was current: nothing is said at start.
    LabelSheetLayout layout = currentLabelSheetLayout;
    if (ReadLabelSheetLayoutFromDisk(&layout, currentLabelSheetLayoutName)) currentLabelSheetLayout = layout;
}

void LDoChooseLabelSheetLayout(uint16_t item) {
    tb::MenuRef menu = tb::GetMenuHandle(kSheetLayoutMenuID);
    if (!menu || item == 0 || item > tb::CountMenuItems(menu)) return;
    tb::Str255 name;
    tb::GetMenuItemText(menu, item, name);
    LabelSheetLayout layout;
    tb::OSErr err = tb::noErr;
    // Reading into a local comes before any change, so a failure leaves tick, name and layout as
    // they were. Unlike SetupDefaultLabelSheet, this function leaves the default name alone.
    if (!ReadLabelSheetLayoutFromDisk(&layout, name, &err)) {
        FileError(kFileReadAlert, err);
        return;
    }
    const uint16_t count = tb::CountMenuItems(menu);
    for (uint16_t i = 1; i <= count; ++i) tb::CheckMenuItem(menu, i, i == item);
    currentLabelSheetLayout = layout;
    tb::PStrCopy(currentLabelSheetLayoutName, name, sizeof currentLabelSheetLayoutName);
}

bool CheckExistanceOfDiskLabelTemplates(CatalogWindowInfo* cInfo) {
    // Without a catalog the answer is false and the alert appears; a catalog without a label list
    // passes.
    bool ok = cInfo != nullptr;
    tb::Str31 previous = {0};
    const ReportItem* entries = cInfo && cInfo->labelList ? reinterpret_cast<const ReportItem*>(cInfo->labelList->bytes)
                                                         : nullptr;
    // The count is capped by what the block really holds, so no entry is read past its end.
    const size_t held = cInfo ? tb::GetHandleSize(cInfo->labelList) / sizeof(ReportItem) : 0;
    for (size_t i = 0; ok && entries && i < cInfo->labelListCount && i < held; ++i) {
        const VolumeHandle volume = entries[i].spec.volume;
        if (!volume || volume->labelTemplateName[0] == 0) {
            ok = false;
            break;
        }
        // Saves a file search for neighbours with the same template. For A, A, B, A the names
        // looked up are A, B, A, as just the last one is remembered.
        if (previous[0] && UEqualString(previous, volume->labelTemplateName, false)) continue;
        tb::FSRef ref;
        // The result is also the loop condition, so the first template not found ends the search
        // and the alert comes once.
        ok = FindAppFile(kLabelTemplatesFolderName, volume->labelTemplateName, ref) == tb::noErr;
        tb::PStrCopy(previous, volume->labelTemplateName, sizeof previous);
    }
    if (!ok) DStandardAlert(kAlertCaution, kMissingTemplateAlert, nullptr, nullptr, nullptr, nullptr, kAlertDefault1,
                            nullptr);
    return ok;
}
