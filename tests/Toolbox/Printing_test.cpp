// Page formats and print settings: defaults, the flattened key-file text and
// the refusal of bytes that are not one.
#include "Toolbox/Printing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The length comes from the handle's size, not from a terminator, so zero bytes survive. A null
// handle reads as empty text.
std::string Text(tb::Handle h) { return h ? std::string(reinterpret_cast<char*>(h->bytes), h->size) : ""; }

// An empty string still asks for a block, of size 0, and skips the copy. The caller disposes of
// the handle.
tb::Handle HandleOf(const std::string& s) {
    tb::Handle h = tb::NewHandleClear(s.size());
    if (h && !s.empty()) std::memcpy(h->bytes, s.data(), s.size());
    return h;
}

}  // namespace

// Objects are compared through their flattened text, so a setting lost on the way out and back
// shows up as a difference in the text.
TEST(PrintingCodec, DefaultsFlattenToTheSameTextEveryTime) {
    tb::PMPageFormat* format = nullptr;
    tb::PMPrintSettings* settings = nullptr;
    ASSERT_EQ(tb::PMNewPageFormat(format), tb::kPMNoError);
    ASSERT_EQ(tb::PMNewPrintSettings(settings), tb::kPMNoError);
    tb::PMDefaultPageFormat(format);
    tb::PMDefaultPrintSettings(settings);
    tb::Handle a = nullptr, b = nullptr, s = nullptr;
    ASSERT_EQ(tb::PMFlattenPageFormat(format, a), tb::kPMNoError);
    ASSERT_EQ(tb::PMFlattenPageFormat(format, b), tb::kPMNoError);
    ASSERT_EQ(tb::PMFlattenPrintSettings(settings, s), tb::kPMNoError);
    EXPECT_EQ(Text(a), Text(b));
    EXPECT_NE(Text(a).find("[Page Setup]"), std::string::npos);
    EXPECT_NE(Text(s).find("[Print Settings]"), std::string::npos);
    EXPECT_NE(Text(s).find("n-copies=1"), std::string::npos);

    // Read back, the objects flatten to the same bytes again.
    tb::PMPageFormat* again = nullptr;
    tb::PMPrintSettings* settingsAgain = nullptr;
    // The handles are read here but stay with the test, which compares their text afterwards and
    // disposes of them at the end.
    ASSERT_EQ(tb::PMUnflattenPageFormat(a, again), tb::kPMNoError);
    ASSERT_EQ(tb::PMUnflattenPrintSettings(s, settingsAgain), tb::kPMNoError);
    EXPECT_EQ(tb::PMValidatePageFormat(again, nullptr), tb::kPMNoError);
    EXPECT_EQ(tb::PMValidatePrintSettings(settingsAgain, nullptr), tb::kPMNoError);
    tb::Handle c = nullptr, t = nullptr;
    tb::PMFlattenPageFormat(again, c);
    tb::PMFlattenPrintSettings(settingsAgain, t);
    // The second flattening must match the first byte for byte, including the order of the
    // entries.
    EXPECT_EQ(Text(c), Text(a));
    EXPECT_EQ(Text(t), Text(s));
    for (tb::Handle h : {a, b, s, c, t}) tb::DisposeHandle(h);
    tb::PMRelease(format);
    tb::PMRelease(again);
    tb::PMRelease(settings);
    tb::PMRelease(settingsAgain);
}

TEST(PrintingCodec, BytesThatAreNotAFlattenedObjectAreRefused) {
    // The first case gives its length explicitly, because its leading zero byte would otherwise
    // end the string at once.
    const std::string cases[] = {
        std::string("\x00\x01\x02\xFF\xFE binary", 13),      // another platform's objects
        "[Print Settings]\nn-copies=1\n",                     // settings are not a page format
        "no group at all",
        "",
    };
    for (const std::string& bytes : cases) {
        tb::Handle h = HandleOf(bytes);
        // A non-null marker that is never dereferenced. It proves that a refusal sets the output
        // to null and does not merely leave it untouched.
        tb::PMPageFormat* format = reinterpret_cast<tb::PMPageFormat*>(1);
        EXPECT_EQ(tb::PMUnflattenPageFormat(h, format), tb::kPMInvalidParameter) << bytes;
        EXPECT_EQ(format, nullptr);
        tb::DisposeHandle(h);
    }
    tb::PMPrintSettings* settings = nullptr;
    // A null handle is refused like unreadable bytes, with the same error.
    EXPECT_EQ(tb::PMUnflattenPrintSettings(nullptr, settings), tb::kPMInvalidParameter);
    // Settings that parse but cannot be used fail validation.
    tb::Handle zero = HandleOf("[Print Settings]\nn-copies=0\n");
    // Unflattening checks the form of the text, not whether its values make sense: zero copies
    // parse without error and are caught by the validation that follows. The object therefore
    // exists and has to be released.
    ASSERT_EQ(tb::PMUnflattenPrintSettings(zero, settings), tb::kPMNoError);
    EXPECT_NE(tb::PMValidatePrintSettings(settings, nullptr), tb::kPMNoError);
    tb::PMRelease(settings);
    tb::DisposeHandle(zero);
}
