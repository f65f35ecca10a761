// The label editor's clipboard.
#include "Sources/LabelEditorWindow/labelEditorClipboard.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Clipboard.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Endian.h"

namespace {

// The record's 16-bit fields (kind through size) fill its first 46 bytes;
// single bytes follow, then the data reference, which means nothing here.
constexpr size_t kWordFieldsEnd = 46;
// Bytes from here to the record's end are zeroed on reading, so a reference found in pasted bytes
// does not get into the item.
constexpr size_t kRecordDataRef = 50;
// Pasted bounds stay this near the template's centre, so that moving them
// into window coordinates cannot overflow 16 bits.
constexpr int16_t kMaxPastedCoordinate = 16000;
constexpr int16_t kMaxLineWidth = 8;
// Patterns run from 1 to 38, as in the editor's palette, and 0 means no pattern.
constexpr int16_t kMaxPattern = 38;
constexpr int16_t kMaxTextSize = 1024;
constexpr int16_t kMaxInfoFieldKind = kInfoComment;
// Inside the drawing area, a picture too big for it keeps this margin.
constexpr int16_t kPictureMargin = 25;
constexpr int16_t kOutOfMemoryAlert = 19;

uint16_t GetHost16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Copied byte by byte because the address may not be a multiple of four: after an entry without
// data the second one starts at 60 and its length lies at 114.
uint32_t GetHost32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void PutHost16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
void PutHost32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The template file's record, field by field in host order instead of
// big-endian: its 16-bit words turned, its bytes as they are.
void WriteHostRecord(const LabelTemplateItem& item, uint8_t* record) {
    // The file writer gives big-endian words, which the loop below turns back to host order. On a
    // little-endian machine the bytes 01 02 become 02 01, and on a big-endian one nothing changes.
    ByteSwapLabelTemplateItemForWrite(item, 0, record);
    for (size_t at = 0; at < kWordFieldsEnd; at += 2) PutHost16(record + at, tb::GetBE16(record + at));
}

LabelTemplateItem ReadHostRecord(const uint8_t* record) {
    uint8_t file[kLabelItemRecordSize];
    std::memcpy(file, record, sizeof file);
    for (size_t at = 0; at < kWordFieldsEnd; at += 2) tb::PutBE16(file + at, GetHost16(record + at));
    std::memset(file + kRecordDataRef, 0, kLabelItemRecordSize - kRecordDataRef);
    LabelTemplateItem item;
    uint32_t ignored = 0;
    ByteSwapLabelTemplateItemForRead(file, item, ignored);
    // The data is attached later, and only for kinds that keep it. Until then the handle must be
    // null, because LEDecodeClipItems disposes it when its list cannot grow.
    item.itemData = nullptr;
    return item;
}

// Runs after SoundData has judged the kind, which is therefore not clamped here. Each edge is
// limited by itself, so edges keep their order but may fall together: left 20000 and right 30000
// both become 16000.
void ClampFields(LabelTemplateItem& item) {
    tb::Rect& b = item.itemBounds;
    for (int16_t* v : {&b.top, &b.left, &b.bottom, &b.right})
        *v = std::clamp<int16_t>(*v, -kMaxPastedCoordinate, kMaxPastedCoordinate);
    item.lineWidth = std::clamp<int16_t>(item.lineWidth, 0, kMaxLineWidth);
    item.linePattern = std::clamp<int16_t>(item.linePattern, 0, kMaxPattern);
    item.fillPattern = std::clamp<int16_t>(item.fillPattern, 0, kMaxPattern);
    item.infoFieldKind = std::clamp<int16_t>(item.infoFieldKind, kInfoFileList, kMaxInfoFieldKind);
    item.textSize = std::clamp<int16_t>(item.textSize, 1, kMaxTextSize);
    // Keeps the seven style bits that the style menu can show; 0x81 becomes 0x01.
    item.textStyle &= 0x7F;
    // Justification and direction are compared with menu item numbers counted from 1, so 0 would
    // leave the menu without a check mark.
    item.textJustification = std::clamp<uint8_t>(item.textJustification, 1, 3);
    item.textDirection = std::clamp<uint8_t>(item.textDirection, 1, 4);
    item.spare = 0;
}

bool SoundPicture(const uint8_t* data, uint32_t length) {
    uint32_t width = 0, height = 0;
    return tb::PNGPixelSize(data, length, width, height) && width > 0 && height > 0 &&
           width <= uint32_t(tb::kMaxPNGSide) && height <= uint32_t(tb::kMaxPNGSide);
}

// Whether the entry's data suits its kind. Shapes carry none; whatever
// they are given is left behind.
bool SoundData(const LabelTemplateItem& item, const uint8_t* data, uint32_t n) {
    // Relies on the order of the kinds, with the info field lowest and the picture highest.
    if (item.itemKind < kLabelInfoField || item.itemKind > kLabelPicture) return false;
    // An empty text or info field is a valid item, but a picture has nothing to draw without its
    // data.
    if (n == 0) return item.itemKind != kLabelPicture;
    if (item.itemKind == kLabelInfoField || item.itemKind == kLabelText) return LabelTextBlockIsSound(data, n);
    if (item.itemKind == kLabelPicture) return SoundPicture(data, n);
    return true;
}

bool KeepsData(int16_t kind) { return kind == kLabelInfoField || kind == kLabelText || kind == kLabelPicture; }

// The tool becomes the arrow, its button and the old one redrawn.
void ChooseArrowTool() {
    // Kinds count from 1 and tool buttons from 0. The old button has to be worked out before the
    // kind is overwritten, or it would go on looking pressed.
    const int16_t old = int16_t(leCurrentState.itemKind - 1);
    leCurrentState.itemKind = kLabelArrow;
    LESelectToolButton(old);
    LESelectToolButton(kLabelArrow - 1);
    tb::SetApplicationCursor(tb::kArrowCursor);
}

// Returns true as soon as the private flavour has bytes, even if no entry in them was sound;
// LEDoPasteItem then does not try the picture.
bool PasteItems() {
    std::vector<uint8_t> bytes;
    if (tb::GetScrapFlavorData(tb::kScrapFlavorLabelItems, bytes) != tb::noErr || bytes.empty()) return false;
    std::vector<LabelTemplateItem> items = LEDecodeClipItems(bytes.data(), bytes.size());
    bytes = {};
    LEClearSelectionList();
    for (size_t i = 0; i < items.size(); ++i) {
        // On success the new item takes over the data block. On failure the block still belongs to
        // this loop, which is why the clean-up starts at i and not at i + 1.
        LabelItemHandle h = LEAddItemToList(items[i]);
        if (!h) {
            // No room for this one: it and the rest are dropped.
            for (size_t j = i; j < items.size(); ++j) tb::DisposeHandle(items[j].itemData);
            break;
        }
        LESelectItem(h, false);
    }
    LEDrawRefreshWindowContent();
    return true;
}

bool PastePicture() {
    std::vector<uint8_t> png;
    tb::Rect frame{};
    if (!tb::ScrapHasFlavor(tb::kScrapFlavorPicture) || tb::GetScrapPicture(png, frame) != tb::noErr) return false;
    ReallocateBuffer();
    tb::Handle data = tb::NewHandleClear(png.size());
    ReallocateBuffer();
    if (!data) return true;
    std::memcpy(data->bytes, png.data(), png.size());
    // Starting from the current state gives the picture valid values for the fields not set below,
    // such as line width and patterns. The selection mark and links must not be carried over from
    // it.
    LabelTemplateItem item = leCurrentState;
    item.itemKind = kLabelPicture;
    item.itemData = data;
    item.itemSelected = 0;
    item.prevItem = item.nextItem = nullptr;
    const tb::Rect& area = leDrawingAreaRect;
    tb::Rect b = frame;
    // Each axis on its own: a picture too big for the area is squeezed into it.
    if (b.bottom - b.top > area.bottom - area.top) {
        // With a drawing area from 24 to 543, a picture 700 points high gets 49 to 518; its width
        // stays as it was if that fits.
        b.top = int16_t(area.top + kPictureMargin);
        b.bottom = int16_t(area.bottom - kPictureMargin);
    }
    if (b.right - b.left > area.right - area.left) {
        b.left = int16_t(area.left + kPictureMargin);
        b.right = int16_t(area.right - kPictureMargin);
    }
    const tb::Point centre = LEDrawAreaRectMidpointForGlobalLocalConversions();
    // With the centre at 283, a picture from 0 to 100 moves by 233 and lies from 233 to 333.
    const int16_t dv = int16_t(centre.v - (b.top + b.bottom) / 2);
    const int16_t dh = int16_t(centre.h - (b.left + b.right) / 2);
    b = tb::Rect{int16_t(b.top + dv), int16_t(b.left + dh), int16_t(b.bottom + dv), int16_t(b.right + dh)};
    // Items are stored in template coordinates, so the scroll position is taken out here. Scrolled
    // by 40, the picture from 233 to 333 is stored as -10 to 90, which shows in the middle of the
    // area.
    LELocalToGlobalRect(&b);
    item.itemBounds = b;
    LabelItemHandle h = LEAddItemToList(item);
    if (!h) {
        tb::DisposeHandle(data);
        return true;
    }
    // Done after the item was added, so that the old selection survives a failure.
    LEClearSelectionList();
    LESelectItem(h, false);
    LEDrawRefreshWindowContent();
    return true;
}

}  // namespace

// Begins with the two count bytes and grows the block by one entry for each selected item. Without
// a selection the result is a block with count 0, not null; on failure the partial block is
// disposed.
tb::Handle LEEncodeClipItems(LabelItemHandle first) {
    ReallocateBuffer();
    tb::Handle block = tb::NewHandleClear(2);
    ReallocateBuffer();
    if (!block) return nullptr;
    uint16_t count = 0;
    for (LabelItemHandle h = first; h; h = LItem(h).nextItem) {
        const LabelTemplateItem& item = LItem(h);
        if (!item.itemSelected) continue;
        const size_t n = tb::GetHandleSize(item.itemData);
        const size_t at = tb::GetHandleSize(block);
        // The pad byte keeps entries at even offsets: 5 data bytes make an entry of 64, none make
        // one of 58.
        const size_t entry = kLEClipEntryHeader + n + (n & 1);
        ReallocateBuffer();
        const tb::OSErr grown = tb::SetHandleSize(block, at + entry);
        ReallocateBuffer();
        // The count has 16 bits, so one item more than 65535 would wrap it to 0.
        if (grown != tb::noErr || count == UINT16_MAX) {
            tb::DisposeHandle(block);
            return nullptr;
        }
        // The address is taken after the block has grown, since growing can move its bytes.
        uint8_t* p = block->bytes + at;
        WriteHostRecord(item, p);
        PutHost32(p + kLabelItemRecordSize, uint32_t(n));
        if (n) std::memcpy(p + kLEClipEntryHeader, item.itemData->bytes, n);
        ++count;
    }
    PutHost16(block->bytes, count);
    return block;
}

std::vector<LabelTemplateItem> LEDecodeClipItems(const uint8_t* bytes, size_t length) {
    std::vector<LabelTemplateItem> items;
    if (!bytes || length < 2) return items;
    const uint16_t count = GetHost16(bytes);
    size_t pos = 2;
    // The subtraction cannot wrap: pos starts at 2, within the length, and moves on only over
    // bytes already checked to be there.
    for (uint16_t i = 0; i < count && length - pos >= kLEClipEntryHeader; ++i) {
        const uint8_t* entry = bytes + pos;
        const uint32_t n = GetHost32(entry + kLabelItemRecordSize);
        // Every length is checked against the bytes left before it is used.
        if (n > length - pos - kLEClipEntryHeader) break;
        const uint8_t* data = entry + kLEClipEntryHeader;
        // pos leaves the entry before it is judged, so a dropped entry does not disturb the next.
        // From 2, with 5 data bytes, it goes to 65 and then over the pad byte to 66.
        pos += kLEClipEntryHeader + n;
        // The last entry's pad byte may be missing: it carries nothing.
        if ((n & 1) && pos < length) ++pos;
        LabelTemplateItem item = ReadHostRecord(entry);
        if (!SoundData(item, data, n)) continue;
        ClampFields(item);
        if (n && KeepsData(item.itemKind)) {
            ReallocateBuffer();
            item.itemData = tb::NewHandleClear(n);
            ReallocateBuffer();
            if (!item.itemData) {
                // The items read so far are still returned and pasted.
                ShowNoMoreRAMBox(kOutOfMemoryAlert);
                break;
            }
            std::memcpy(item.itemData->bytes, data, n);
        }
        try {
            items.push_back(item);
        } catch (const std::bad_alloc&) {
            // The item does not free its data by itself, so the block would leak if the list could
            // not take it.
            tb::DisposeHandle(item.itemData);
            break;
        }
    }
    return items;
}

tb::OSErr LEDoCopySelection() {
    tb::ClearCurrentScrap();
    tb::Handle block = LEEncodeClipItems(leItemListStart);
    if (!block) return tb::memFullErr;
    const tb::OSErr result = tb::PutScrapFlavor(tb::kScrapFlavorLabelItems, block->bytes, block->size);
    tb::DisposeHandle(block);
    return result;
}

void LEDoCutSelection() {
    if (LEDoCopySelection() == tb::noErr) LEDeleteSelection();
}

void LEDoPasteItem() {
    if (!leWindow) return;
    if (PasteItems() || PastePicture()) ChooseArrowTool();
}

// Looks only for the flavours, not into them; whether the entries are sound is found out when
// pasting.
bool LECanPaste() {
    return tb::ScrapHasFlavor(tb::kScrapFlavorLabelItems) || tb::ScrapHasFlavor(tb::kScrapFlavorPicture);
}
