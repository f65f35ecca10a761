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
    for (char& c : expected)
        if (c == '\r') c = '\n';
    EXPECT_EQ(tb::MacRomanLinesToUTF8(bytes, all.size()), expected);

    std::string out = "left over from a longer line, longer than what follows";
    const uint8_t line[] = {'C', 'a', 'f', 0x8E, '\r', 0xA5, '\r'};  // "Café", a bullet
    tb::MacRomanLinesToUTF8(line, sizeof line, out);
    EXPECT_EQ(out, "Caf\xC3\xA9\n\xE2\x80\xA2\n");
    tb::MacRomanLinesToUTF8(line, 0, out);
    EXPECT_EQ(out, "");
}

}  // namespace
