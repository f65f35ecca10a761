/*
 * Checks the byte format in which label items travel over the clipboard, and Cut, Copy and Paste
 * built on it. The first test writes the bytes by hand and passes them straight to
 * LEDecodeClipItems, so it needs neither window nor clipboard. The fixture tests press the
 * editor's command keys and look at the clipboard, the template's list and the selection. The
 * bytes are a two-byte count followed by entries, each a 58-byte header, its data and a pad byte
 * when the data's length is odd.
 */
#include "Sources/LabelEditorWindow/labelEditorClipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Clipboard.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

// Has to match the target under which the editor looks for items, or the offers made below would
// not be pasted as items.
constexpr const char* kItemsTarget = "application/x-quorvane-label-items";

// Flattens a rectangle in the order top, left, bottom, right, so that a failed comparison prints
// all four sides.
std::vector<int> Sides(const tb::Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// Copies the bytes instead of casting the pointer, since a field may lie at an unaligned offset.
// The value stays in the machine's own byte order, as the format has it.
uint16_t Host16(const std::vector<uint8_t>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
uint32_t Host32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// A null handle and an empty one both give an empty vector, so tests that need a null handle
// compare the pointer itself.
std::vector<uint8_t> Bytes(tb::Handle h) { return h ? std::vector<uint8_t>(h->bytes, h->bytes + h->size) : std::vector<uint8_t>{}; }

// One entry of 'qvlb' bytes, written by hand: a record of host-order fields
// for the kind, bounds and the few attributes a case sets, then n and data.
struct Entry {
    // The defaults make a valid rectangle, so a case names only the field it spoils.
    int16_t kind = kLabelRectangle;
    tb::Rect bounds{1, 2, 3, 4};
    std::vector<uint8_t> data = {};
    int16_t lineWidth = 1;
    int16_t linePattern = 1;
    int16_t textSize = 12;
    uint8_t justification = 1;
    // The largest value serves as the mark for "not set". Cases that lie about the length put in
    // another number, such as 4000 for three bytes of data.
    uint32_t n = UINT32_MAX;  // the data's length unless set
    // Set to false, it leaves out the byte after odd data, so the block stops right at its last
    // data byte.
    bool pad = true;
};

// The count is written as given and not taken from the number of entries, which lets a case claim
// 1,000 entries and supply one.
std::vector<uint8_t> Clip(uint16_t count, const std::vector<Entry>& entries) {
    std::vector<uint8_t> out(2);
    std::memcpy(out.data(), &count, 2);
    for (const Entry& e : entries) {
        const size_t at = out.size();
        // Growing the vector fills the header with zeros, so fields that are not written below
        // stay 0.
        out.resize(at + kLEClipEntryHeader);
        auto put16 = [&](size_t offset, int16_t v) { std::memcpy(out.data() + at + offset, &v, 2); };
        put16(0, e.kind);
        put16(2, e.bounds.top);
        put16(4, e.bounds.left);
        put16(6, e.bounds.bottom);
        put16(8, e.bounds.right);
        put16(10, e.lineWidth);
        put16(12, e.linePattern);
        put16(40, kInfoName);
        put16(42, 1);
        put16(44, e.textSize);
        // Justification is a single byte, unlike the two-byte fields before it.
        out[at + 47] = e.justification;
        out[at + 48] = 1;
        const uint32_t n = e.n == UINT32_MAX ? uint32_t(e.data.size()) : e.n;
        // The length fills the last four bytes of the header, offsets 54 to 57, so the data
        // follows it directly.
        std::memcpy(out.data() + at + 54, &n, 4);
        out.insert(out.end(), e.data.begin(), e.data.end());
        // Keeps the next entry at an even distance: 3 data bytes take up 4. The pad is not zero,
        // so it would show if it were read as data.
        if ((e.data.size() & 1) && e.pad) out.push_back(0xEE);
    }
    return out;
}

// Builds a length byte followed by the characters, without a terminator: "ab" becomes 2, 'a', 'b'.
// One byte holds the length, so s may have at most 255 characters.
std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> b(s.size() + 1);
    b[0] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// Reduces the decoded items to their kinds in order, which is enough to see which entries were
// dropped.
std::vector<int16_t> Kinds(const std::vector<LabelTemplateItem>& items) {
    std::vector<int16_t> kinds;
    for (const LabelTemplateItem& item : items) kinds.push_back(item.itemKind);
    return kinds;
}

}  // namespace

// Damaged or hostile 'qvlb' bytes: each bad entry is dropped, the rest kept.
TEST(LabelClipItems, DamagedEntriesAreDroppedAndTheRestRead) {
    std::vector<uint8_t> tooWide = PNGBytes(4, 4);
    // Bytes 16 to 19 of a PNG hold its width, high byte first: 0x000186A0 is 100,000. The rest of
    // the small picture stays as it was.
    tooWide[16] = 0, tooWide[17] = 1, tooWide[18] = 0x86, tooWide[19] = 0xA0;  // 100,000 pixels wide
    const Entry rect;
    const Entry oval{.kind = kLabelOval};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The kinds that must be left, in the order of their entries.
        std::vector<int16_t> kinds;
    };
    // Where an entry's length is sound, a good entry usually follows the bad one, to show that
    // reading goes on behind it. Where the length runs past the end, no next entry can be found,
    // so the good one stands first.
    const Case cases[] = {
        {"a count of 1,000 with one entry", Clip(1000, {oval}), {kLabelOval}},
        {"n past the end", Clip(2, {rect, Entry{.kind = kLabelText, .data = Text("ab"), .n = 4000}}), {kLabelRectangle}},
        {"n far past the end", Clip(2, {oval, Entry{.n = 0xFFFFFFF0u}}), {kLabelOval}},
        {"kind 12 between two", Clip(3, {rect, Entry{.kind = 12}, oval}), {kLabelRectangle, kLabelOval}},
        {"kinds 0 and 1", Clip(3, {Entry{.kind = 0}, Entry{.kind = kLabelArrow}, oval}), {kLabelOval}},
        {"length byte 200 in a 5-byte block",
         Clip(2, {Entry{.kind = kLabelText, .data = {200, 'a', 'b', 'c', 'd'}}, oval}),
         {kLabelOval}},
        {"a text block over 256 bytes", Clip(2, {Entry{.kind = kLabelInfoField, .data = std::vector<uint8_t>(300, 3)}, oval}),
         {kLabelOval}},
        {"a PNG 100,000 pixels wide", Clip(2, {Entry{.kind = kLabelPicture, .data = tooWide}, oval}), {kLabelOval}},
        {"a picture that is not PNG", Clip(2, {Entry{.kind = kLabelPicture, .data = {'G', 'I', 'F'}}, rect}),
         {kLabelRectangle}},
        {"a picture without data", Clip(1, {Entry{.kind = kLabelPicture}}), {}},
        {"a missing last pad byte", Clip(2, {rect, Entry{.kind = kLabelText, .data = Text("ab"), .pad = false}}),
         {kLabelRectangle, kLabelText}},
        {"an entry cut inside its header", [&] {
             std::vector<uint8_t> b = Clip(2, {oval, rect});
             // Two entries without data take 2 + 58 + 58 = 118 bytes. Cutting off 10 leaves 48 of
             // the second header's 58.
             b.resize(b.size() - 10);
             return b;
         }(),
         {kLabelOval}},
        {"one byte", {1}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& k : cases) {
        std::vector<LabelTemplateItem> items = LEDecodeClipItems(k.bytes.data(), k.bytes.size());
        EXPECT_EQ(Kinds(items), k.kinds) << k.what;
        // Each decoded item carries its own data handle, which the caller has to free. For shapes
        // the handle is null.
        for (LabelTemplateItem& item : items) tb::DisposeHandle(item.itemData);
    }

    // The kept text is whole; fields out of range come into it; shapes drop data.
    const std::vector<uint8_t> clamped =
        Clip(2, {Entry{.kind = kLabelText, .data = Text("ab")},
                 Entry{.kind = kLabelLine, .bounds = {-30000, 0, 30000, 5}, .data = {9, 9}, .lineWidth = 99,
                       .linePattern = 200, .textSize = 0, .justification = 9}});
    std::vector<LabelTemplateItem> items = LEDecodeClipItems(clamped.data(), clamped.size());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Bytes(items[0].itemData), Text("ab"));
    const LabelTemplateItem& line = items[1];
    EXPECT_EQ(line.itemData, nullptr);
    // Only the sides out of range move: -30000 and 30000 become -16000 and 16000, while 0 and 5
    // stay.
    EXPECT_EQ(Sides(line.itemBounds), (std::vector<int>{-16000, 0, 16000, 5}));
    // The remaining attributes are pulled to the nearest limit in the same way: width 99 to 8,
    // pattern 200 to 38, text size 0 to 1 and justification 9 to 3.
    EXPECT_EQ(line.lineWidth, 8);
    EXPECT_EQ(line.linePattern, 38);
    EXPECT_EQ(line.textSize, 1);
    EXPECT_EQ(line.textJustification, 3);
    for (LabelTemplateItem& item : items) tb::DisposeHandle(item.itemData);
}

// ---- Cut, Copy and Paste in the editor, on the desktop clipboard ----

namespace {

// Opens the editor for each test and offers helpers that play the other program, read the state of
// the Paste item and paste a single item.
class EditorClipboard : public LabelEditorTest {
protected:
    void SetUp() override {
        LabelEditorTest::SetUp();
        window = Open();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        leTemplateHasBeenSaved = 1;  // closes without its question
        LabelEditorTest::TearDown();
    }
    static bool PasteEnabled() {
        // The menu items are brought up to date first, so that the answer follows the present
        // clipboard and not an earlier one.
        MAdjustMenus();
        return tb::IsMenuItemEnabled(tb::GetMenuHandle(kEditMenuID), 5);
    }
    // Another program's offer, known to the editor.
    static void Offer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& targets) {
        tb::ScrapTestOffer(targets);
        tb::ScrapTestSettle();
    }
    // Edit > Paste through its key; answers the one pasted item, checking
    // that it is the whole selection and the tool is the arrow.
    static LabelItemHandle PasteOne() {
        // Starts from a tool other than the arrow, so that the check below proves the paste
        // changed it.
        leCurrentState.itemKind = kLabelOval;
        TypeKey('v', true);
        EXPECT_EQ(leCurrentState.itemKind, kLabelArrow);
        EXPECT_EQ(leSelectionCount, 1);
        // A pasted item goes to the front of the list, which is why the start is the new one.
        return leItemListStart;
    }
    // Built with the fixture, so it is there before SetUp opens the window and lasts until after
    // TearDown. The desktop clipboard is shared between programs.
    ClipboardLock lock;
    WindowRef window = nullptr;
};

}  // namespace

TEST_F(EditorClipboard, CopyPutsTheSelectionAndPasteInAnotherTemplateLaysCopiesOnTheSameBounds) {
    // Each added item goes in front of the earlier ones, so the list reads text, oval, rectangle
    // from the front.
    LabelItemHandle back = LEAddItemToList(MakeItem(kLabelRectangle, {-10, -20, 30, 40}));
    LEAddItemToList(MakeItem(kLabelOval, {0, 0, 5, 5}));  // not selected
    LabelItemHandle front = LEAddItemToList(MakeItem(kLabelText, {5, 6, 25, 60}, "ab"));
    LItem(front).lineWidth = 3;
    LESelectItem(front, true);
    LESelectItem(back, true);
    // Plain text is nothing the editor pastes, so Paste is off at first and its change below comes
    // from Copy.
    tb::ScrapTestOffer({{"text/plain", {'x'}}});
    tb::ScrapTestSettle();
    EXPECT_FALSE(PasteEnabled());

    TypeKey('c', true);
    EXPECT_TRUE(PasteEnabled());
    std::vector<uint8_t> clip;
    ASSERT_EQ(tb::GetScrapFlavorData(tb::kScrapFlavorLabelItems, clip), tb::noErr);
    // The count takes 2 bytes, the text 58 for its header, 3 for its data and 1 for the pad, and
    // the rectangle 58: 122 in all. The unselected oval adds nothing.
    ASSERT_EQ(clip.size(), 2u + (58 + 3 + 1) + 58);
    EXPECT_EQ(Host16(clip, 0), 2);
    // Front to back: the text first, its pad byte after its 3 data bytes.
    EXPECT_EQ(int16_t(Host16(clip, 2)), kLabelText);
    EXPECT_EQ(int16_t(Host16(clip, 2 + 8)), 60);  // right
    EXPECT_EQ(Host16(clip, 2 + 10), 3);           // line width
    EXPECT_EQ(Host32(clip, 2 + 50), 0u);          // no data reference
    EXPECT_EQ(Host32(clip, 2 + 54), 3u);
    // The first entry's data begins at 2 + 58 = 60 and takes three bytes, the length byte and two
    // characters.
    EXPECT_EQ(std::vector<uint8_t>(clip.begin() + 60, clip.begin() + 63), Text("ab"));
    // Past the count, the first header and the four bytes of padded data, so the second entry
    // begins at 64.
    const size_t second = 2 + 58 + 4;
    EXPECT_EQ(int16_t(Host16(clip, second)), kLabelRectangle);
    EXPECT_EQ(int16_t(Host16(clip, second + 2)), -10);
    EXPECT_EQ(Host32(clip, second + 54), 0u);

    // A new template: the copies land at the same bounds, the copied order reversed, selected.
    leTemplateHasBeenSaved = 1;
    // The new template starts without items while the clipboard keeps the copies, so what is
    // pasted next can come only from there.
    Press(leNewTemplateBtn);
    ASSERT_EQ(ItemCount(), 0u);
    leCurrentState.itemKind = kLabelLine;
    TypeKey('v', true);
    ASSERT_EQ(ItemCount(), 2u);
    EXPECT_EQ(leSelectionCount, 2);
    EXPECT_EQ(leCurrentState.itemKind, kLabelArrow);
    // The text stood first in the clipboard bytes and now lies second, behind the rectangle.
    const LabelTemplateItem& a = LItem(leItemListStart);
    const LabelTemplateItem& b = LItem(LItem(leItemListStart).nextItem);
    EXPECT_EQ(a.itemKind, kLabelRectangle);
    EXPECT_EQ(Sides(a.itemBounds), (std::vector<int>{-10, -20, 30, 40}));
    EXPECT_EQ(a.itemData, nullptr);
    EXPECT_EQ(b.itemKind, kLabelText);
    EXPECT_EQ(Sides(b.itemBounds), (std::vector<int>{5, 6, 25, 60}));
    EXPECT_EQ(b.lineWidth, 3);
    EXPECT_EQ(Bytes(b.itemData), Text("ab"));
    EXPECT_TRUE(a.itemSelected && b.itemSelected);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);

    // Cut: copied, then deleted; pasting again brings it back.
    LEClearSelectionList();
    // Only the front item, the rectangle, is selected. It has no data, so the cut leaves 2 + 58 =
    // 60 bytes on the clipboard.
    LESelectItem(leItemListStart, true);
    TypeKey('x', true);
    EXPECT_EQ(ItemCount(), 1u);
    ASSERT_EQ(tb::GetScrapFlavorData(tb::kScrapFlavorLabelItems, clip), tb::noErr);
    EXPECT_EQ(clip.size(), 2u + 58);
    TypeKey('v', true);
    EXPECT_EQ(ItemCount(), 2u);
    EXPECT_EQ(LItem(leItemListStart).itemKind, kLabelRectangle);
}

TEST_F(EditorClipboard, ItemsFromAnotherProgramArePastedOnlyWhereSound) {
    // An item that is there beforehand, to show that a paste neither moves nor selects it.
    LabelItemHandle kept = LEAddItemToList(MakeItem(kLabelOval, {0, 0, 9, 9}));
    // A count of 1,000 with an oval, a kind 12 and a text whose length byte overruns.
    Offer({{kItemsTarget, Clip(1000, {Entry{.kind = kLabelOval, .bounds = {7, 7, 8, 8}}, Entry{.kind = 12},
                                       Entry{.kind = kLabelText, .data = {200, 'a', 'b', 'c', 'd'}}})}});
    EXPECT_TRUE(PasteEnabled());
    // PasteOne expects a selection of one, so this also shows that the two bad entries brought
    // nothing in.
    LabelItemHandle pasted = PasteOne();
    ASSERT_EQ(ItemCount(), 2u);
    EXPECT_EQ(Sides(LItem(pasted).itemBounds), (std::vector<int>{7, 7, 8, 8}));
    EXPECT_EQ(LItem(pasted).nextItem, kept);
    EXPECT_EQ(Sides(LItem(kept).itemBounds), (std::vector<int>{0, 0, 9, 9}));
    EXPECT_FALSE(LItem(kept).itemSelected);
}

TEST_F(EditorClipboard, PicturesPasteCentredAtTheirSizeOrSqueezedIntoTheArea) {
    // The squeezed bounds expected below depend on this size, so a change in the window's layout
    // shows up here first.
    ASSERT_EQ(leDrawingAreaRect.right - leDrawingAreaRect.left, 219);
    ASSERT_EQ(leDrawingAreaRect.bottom - leDrawingAreaRect.top, 229);
    const std::vector<uint8_t> png = PNGBytes(120, 80);
    Offer({{"image/png", png}});
    EXPECT_TRUE(PasteEnabled());
    LabelItemHandle h = PasteOne();
    EXPECT_EQ(LItem(h).itemKind, kLabelPicture);
    // The picture fits, so it keeps its size around the origin: 80 high gives -40 to 40, 120 wide
    // gives -60 to 60.
    EXPECT_EQ(Sides(LItem(h).itemBounds), (std::vector<int>{-40, -60, 40, 60}));
    EXPECT_EQ(Bytes(LItem(h).itemData), png);

    Offer({{"image/png", PNGBytes(100, 300)}});
    h = PasteOne();
    // The height of 300 does not fit in 229 and becomes 179, while the width stays 100, so the
    // proportions are not kept. The odd height is split into 89 above the origin and 90 below.
    EXPECT_EQ(Sides(LItem(h).itemBounds), (std::vector<int>{-89, -50, 90, 50}));

    // Another format arrives as PNG.
    Offer({{"image/jpeg", tb::ScrapTestEncodeImage(40, 30, "jpeg")}});
    h = PasteOne();
    ASSERT_NE(LItem(h).itemData, nullptr);
    // The item holds PNG data although JPEG was offered, and the bounds still follow the picture's
    // 40 by 30.
    EXPECT_TRUE(tb::IsPNGData(LItem(h).itemData->bytes, LItem(h).itemData->size));
    EXPECT_EQ(Sides(LItem(h).itemBounds), (std::vector<int>{-15, -20, 15, 20}));
    EXPECT_EQ(ItemCount(), 3u);

    // With both, the items are pasted.
    Offer({{kItemsTarget, Clip(1, {Entry{.kind = kLabelOval}})}, {"image/png", png}});
    h = PasteOne();
    EXPECT_EQ(LItem(h).itemKind, kLabelOval);
    // One more than before, so the picture offered beside the items was not pasted as well.
    EXPECT_EQ(ItemCount(), 4u);
}
