/*
 * Checks the conversion of Mac Roman lines to UTF-8, then private flavours and pictures on the
 * real desktop clipboard, and last the reading of a PNG's size from its header. The clipboard
 * tests share a fixture that starts the application and holds a lock for the length of each test.
 * They play both sides: they put data as this program would, and offer data as another owner
 * would. After such a change of owner they let the clipboard settle before asking what it holds.
 */
#include "Toolbox/Clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "Toolbox/Text.h"

namespace {

// Every Mac Roman character converts as the text conversion converts it,
// with CR as LF, whatever its neighbours; the output storage is reused.
TEST(ClipboardLines, EveryCharacterConvertsAsTheTextConversionWithCRAsLF) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
    std::string expected = tb::MacRomanToUTF8(bytes, all.size());
    // Replacing bytes after the conversion is sound because every byte of a multibyte UTF-8
    // character is 0x80 or above, so a CR byte can only be a real CR.
    for (char& c : expected)
        if (c == '\r') c = '\n';
    EXPECT_EQ(tb::MacRomanLinesToUTF8(bytes, all.size()), expected);

    // Longer than the result, so that text left behind by a reused buffer would show in the
    // comparison.
    std::string out = "left over from a longer line, longer than what follows";
    const uint8_t line[] = {'C', 'a', 'f', 0x8E, '\r', 0xA5, '\r'};  // "Café", a bullet
    tb::MacRomanLinesToUTF8(line, sizeof line, out);
    EXPECT_EQ(out, "Caf\xC3\xA9\n\xE2\x80\xA2\n");
    // No input must still empty the output, not leave the line before in it.
    tb::MacRomanLinesToUTF8(line, 0, out);
    EXPECT_EQ(out, "");
}

}  // namespace

// ---- Private flavours and pictures, on the desktop clipboard ----

#include "Toolbox/Drawing.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/LabelItems.h"

namespace {

using Offer = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Turns a rectangle into a vector, which the test library can compare and print, in the order top,
// left, bottom, right.
std::vector<int> Sides(const tb::Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

class DesktopClipboard : public ::testing::Test {
protected:
    void SetUp() override { qvtest::StartApplicationForTests(); }
    // As a member it is taken before SetUp runs and given up only when the fixture is destroyed,
    // after the test has ended.
    qvtest::ClipboardLock lock;
};

TEST_F(DesktopClipboard, OurPrivateFlavourIsServedAndKnownAtOnceAndAnotherOwnerReplacesIt) {
    // Zero bytes and 0xFF are included so that data treated as text anywhere on the way would come
    // back cut or changed.
    const uint8_t bytes[] = {2, 0, 'a', 0, 0xFF, 7};
    ASSERT_EQ(tb::PutScrapFlavor(tb::kScrapFlavorLabelItems, bytes, sizeof bytes), tb::noErr);
    // Known without waiting on the clipboard's answer.
    EXPECT_TRUE(tb::ScrapHasFlavor(tb::kScrapFlavorLabelItems));
    EXPECT_FALSE(tb::ScrapHasFlavor(tb::kScrapFlavorPicture));
    std::vector<uint8_t> read;
    ASSERT_EQ(tb::GetScrapFlavorData(tb::kScrapFlavorLabelItems, read), tb::noErr);
    EXPECT_EQ(read, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // Text is refused here; it has its own call, PutScrapText, used further down.
    EXPECT_EQ(tb::PutScrapFlavor(tb::FourCC("TEXT"), bytes, sizeof bytes), tb::paramErr);

    // Another owner offering an image: the kept targets follow the owner change.
    tb::ScrapTestOffer(Offer{{"image/png", qvtest::PNGBytes(3, 2)}});
    // The new owner becomes known only through the clipboard's own messages, so the questions
    // below must wait for them.
    tb::ScrapTestSettle();
    EXPECT_FALSE(tb::ScrapHasFlavor(tb::kScrapFlavorLabelItems));
    EXPECT_TRUE(tb::ScrapHasFlavor(tb::kScrapFlavorPicture));
    EXPECT_EQ(tb::GetScrapFlavorData(tb::kScrapFlavorLabelItems, read), tb::noTypeErr);
    // The vector still held the six bytes read before, so a failed read has to clear it.
    EXPECT_TRUE(read.empty());

    // Text alone is neither.
    const uint8_t text[] = {'h', 'i'};
    ASSERT_EQ(tb::PutScrapText(text, sizeof text), tb::noErr);
    tb::ScrapTestSettle();
    EXPECT_FALSE(tb::ScrapHasFlavor(tb::kScrapFlavorLabelItems));
    EXPECT_FALSE(tb::ScrapHasFlavor(tb::kScrapFlavorPicture));
}

TEST_F(DesktopClipboard, PicturesArePNGWithTheirPixelSizeAsFrame) {
    const std::vector<uint8_t> png = qvtest::PNGBytes(120, 80);
    const std::vector<uint8_t> jpeg = tb::ScrapTestEncodeImage(30, 20, "jpeg");
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> tooWide = qvtest::PNGBytes(4, 4);
    // A PNG's width is four bytes at offset 16, high byte first: 00 01 86 A0 is 0x186A0. The pixel
    // data stays 4 x 4, so the refusal rests on the header alone.
    tooWide[16] = 0, tooWide[17] = 1, tooWide[18] = 0x86, tooWide[19] = 0xA0;  // 100,000 pixels in its header
    struct Case {
        const char* what;
        Offer offer;
        tb::OSErr result;
        tb::Rect frame;
        bool sameBytes;
    };
    // Frames list bottom before right, so a picture 120 wide and 80 high has the frame {0, 0, 80,
    // 120}. A wrong type gives noTypeErr, a PNG that is too large paramErr.
    const Case cases[] = {
        {"PNG taken as it is", {{"image/png", png}}, tb::noErr, {0, 0, 80, 120}, true},
        {"JPEG converted", {{"image/jpeg", jpeg}}, tb::noErr, {0, 0, 20, 30}, false},
        {"PNG beyond the side limit", {{"image/png", tooWide}}, tb::paramErr, {}, false},
        {"not an image", {{"text/plain", {'x'}}}, tb::noTypeErr, {}, false},
        {"image/png that is not PNG", {{"image/png", {'G', 'I', 'F', '8'}}}, tb::noTypeErr, {}, false},
    };
    for (const Case& k : cases) {
        tb::ScrapTestOffer(k.offer);
        tb::ScrapTestSettle();
        std::vector<uint8_t> read;
        tb::Rect frame{};
        EXPECT_EQ(tb::GetScrapPicture(read, frame), k.result) << k.what;
        if (k.result != tb::noErr) {
            EXPECT_TRUE(read.empty()) << k.what;
            continue;
        }
        EXPECT_EQ(Sides(frame), Sides(k.frame)) << k.what;
        // Holds for the JPEG case too, which must come back converted.
        EXPECT_TRUE(tb::IsPNGData(read.data(), read.size())) << k.what;
        if (k.sameBytes) {
            EXPECT_EQ(read, k.offer.front().second) << k.what;
        }
    }
}

TEST(PNGHeader, SizeComesFromAWholeHeaderOnly) {
    const std::vector<uint8_t> png = qvtest::PNGBytes(7, 5);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(tb::PNGPixelSize(png.data(), png.size(), w, h));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 5u);
    // Signature, chunk length and chunk type take 16 bytes, width and height 8 more. So 24 bytes
    // are needed and 23 lack the last byte of the height.
    EXPECT_FALSE(tb::PNGPixelSize(png.data(), 23, w, h)) << "cut inside the header";
    std::vector<uint8_t> other = png;
    other[12] = 'X';  // the first chunk is not the header
    EXPECT_FALSE(tb::PNGPixelSize(other.data(), other.size(), w, h));
    EXPECT_FALSE(tb::PNGPixelSize(nullptr, 0, w, h));
}

}  // namespace
