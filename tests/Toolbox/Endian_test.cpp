// Tests of the big-endian readers and writers and their bounds checks.
#include "Toolbox/Endian.h"

#include <gtest/gtest.h>

// The fields follow one another without padding, so several start at odd offsets. They take 2 + 4
// + 2 + 1 + 8 + 2 = 19 of the 20 bytes, which leaves one.
TEST(Endian, ReaderReadsFieldsInOrder) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02,
                            0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xFF, 0xFE, 0xAA};
    tb::BEReader r(data, sizeof data);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x56789ABCu);
    EXPECT_EQ(r.U16(), 0xDEF0);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U64(), 0x0203040506070809ull);
    EXPECT_EQ(r.S16(), -2);
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_TRUE(r.ok());
}

// After one byte is read, each case asks for more than the two that are left. The failure must
// stick to the reader whichever call caused it.
TEST(EndianMalformed, TruncatedReadsFailAndYieldZeros) {
    const uint8_t data[] = {0xAA, 0xBB, 0xCC};
    struct Case { const char* name; int which; };
    const Case cases[] = {{"U32", 0}, {"U64", 1}, {"Skip", 2}, {"Bytes", 3}, {"Take", 4}, {"Seek", 5}};
    for (const auto& c : cases) {
        tb::BEReader r(data, sizeof data);
        EXPECT_EQ(r.U8(), 0xAA);
        // Filled with ones so that the zeros written by a failed Bytes can be told from an
        // untouched buffer.
        uint8_t out[4] = {1, 1, 1, 1};
        switch (c.which) {
            case 0: EXPECT_EQ(r.U32(), 0u); break;
            case 1: EXPECT_EQ(r.U64(), 0u); break;
            case 2: EXPECT_FALSE(r.Skip(3)); break;
            case 3:
                EXPECT_FALSE(r.Bytes(out, 4));
                for (uint8_t b : out) EXPECT_EQ(b, 0);
                break;
            case 4: EXPECT_EQ(r.Take(3), nullptr); break;
            // Position 3 would be the end and allowed; 4 is the first one out of range.
            case 5: EXPECT_FALSE(r.Seek(4)); break;
        }
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.remaining(), 0u) << c.name;
        // Once failed, even reads that would fit yield zeros.
        EXPECT_EQ(r.U8(), 0) << c.name;
        EXPECT_EQ(r.U16(), 0) << c.name;
        EXPECT_FALSE(r.Seek(0)) << c.name;
    }
}

TEST(EndianMalformed, HugeLengthsDoNotWrap) {
    const uint8_t data[] = {1, 2, 3, 4};
    tb::BEReader r(data, sizeof data);
    r.U16();
    // Position 2 plus SIZE_MAX wraps round to 1, which would pass a check on the sum, so the
    // length has to be compared with what remains.
    EXPECT_EQ(r.Take(SIZE_MAX), nullptr);
    EXPECT_FALSE(r.ok());
    tb::BEReader empty(nullptr, 0);
    EXPECT_EQ(empty.U8(), 0);
    EXPECT_FALSE(empty.ok());
}

TEST(Endian, ReaderSeekAndTakeWithinBounds) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    tb::BEReader r(data, sizeof data);
    // Seeking to the size itself is valid and leaves nothing to read. Going back afterwards works
    // because no read has failed.
    EXPECT_TRUE(r.Seek(5));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.Seek(1));
    const uint8_t* p = r.Take(2);
    ASSERT_NE(p, nullptr);
    // Take hands out a pointer into the caller's own bytes, so it is good only as long as they
    // are.
    EXPECT_EQ(p, data + 1);
    EXPECT_EQ(r.pos(), 3u);
    EXPECT_TRUE(r.Skip(2));
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.Bytes(nullptr, 0));
}

TEST(Endian, WriterAppendsAndPatches) {
    std::vector<uint8_t> out;
    tb::BEWriter w(out);
    w.U8(0x01);
    w.U16(0x0203);
    w.U32(0);
    w.U64(0x0405060708090A0Bull);
    w.Bytes("xy", 2);
    w.Zeros(2);
    // The fields start at 0, 1, 3 and 7, so the patches hit the U32 and the U16. They leave the
    // writing position at the end, 19.
    w.PatchU32(3, 0xCAFEBABE);
    w.PatchU16(1, 0xBEEF);
    const std::vector<uint8_t> expected = {0x01, 0xBE, 0xEF, 0xCA, 0xFE, 0xBA, 0xBE, 0x04, 0x05, 0x06,
                                           0x07, 0x08, 0x09, 0x0A, 0x0B, 'x',  'y',  0,    0};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(w.pos(), expected.size());
    tb::BEReader r(out.data(), out.size());
    r.Skip(7);
    EXPECT_EQ(r.U64(), 0x0405060708090A0Bull);
}

TEST(EndianMalformed, PatchPastTheEndGrowsInsteadOfOverrunning) {
    std::vector<uint8_t> out;
    tb::BEWriter w(out);
    w.U16(0x1111);
    // Four bytes at offset 4 need a size of 8 while there are 2, so the output grows and the gap
    // at 2 and 3 is filled with zeros.
    w.PatchU32(4, 0x01020304);
    const std::vector<uint8_t> expected = {0x11, 0x11, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(out, expected);
}
