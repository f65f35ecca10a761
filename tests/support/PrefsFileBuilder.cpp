/*
 * Writes preferences images straight into a byte vector at offsets that depend on the version. The
 * constructor lays down the fixed part, the setters overwrite bytes inside it, and Entry and Raw
 * append behind it. The setters return the builder so that calls can be chained, and a field the
 * version lacks fails the test but leaves the image as it was.
 */
#include "tests/support/PrefsFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace qvtest {

namespace {

struct Field {
    int size;
    int offset[5];  // versions 1 to 5; -1: not in that version
};

// The table is built on first use and shared by all builders. A version v reads offset[v - 1]:
// gFontSize lies at 360 in versions 1 to 3 and at 406 in versions 4 and 5.
const std::map<std::string, Field>& Fields() {
    static const std::map<std::string, Field> kFields = {
        {"gIncludeTime", {1, {352, 352, 352, 398, 398}}},
        {"gShowRuler", {1, {353, 353, 353, 399, 399}}},
        {"gFSortDescending", {1, {355, 355, 355, 401, 401}}},
        {"gVSortDescending", {1, {356, 356, 356, 402, 402}}},
        {"gCurrentFont", {2, {358, 358, 358, 404, 404}}},
        {"gFontSize", {2, {360, 360, 360, 406, 406}}},
        {"gPrintingCurrentFont", {2, {-1, -1, 362, 408, 408}}},
        {"gPrintingFontSize", {2, {-1, -1, 364, 410, 410}}},
        {"gIconSize", {2, {-1, -1, 366, 412, 412}}},
        {"gNewPrintingIconSize", {2, {-1, -1, 368, 414, 414}}},
        {"gFileSortNum", {2, {364, 364, 372, 418, 418}}},
        {"gVolumeSortNum", {2, {368, 368, 376, 422, 422}}},
        {"export0", {1, {370, 370, 378, 424, 424}}},
        {"export1", {1, {371, 371, 379, 425, 425}}},
        {"exportScope", {2, {372, 372, 380, 426, 426}}},
        {"defaultLabelTemplate", {32, {374, 374, 382, 428, 428}}},
        {"defaultLabelSheetLayout", {32, {407, 407, 415, 461, 461}}},
        {"openLastUsedFiles", {1, {439, 439, 447, 493, 493}}},
        {"exportUsingCommas", {1, {442, 442, 450, 496, 496}}},
        {"textCreator", {4, {444, 444, 452, 498, 498}}},
        {"indentChars", {5, {448, 448, 456, 502, 502}}},
        {"heightStep", {2, {454, 454, 462, 508, 508}}},
        {"widthStep", {2, {456, 456, 464, 510, 510}}},
        {"rememberWindowPositions", {1, {458, 458, 466, 512, 512}}},
        {"gAutoFilterFlags", {4, {460, 460, 468, 514, 514}}},
        {"gDupFileFlags", {4, {464, 464, 472, 518, 518}}},
        {"oldFlags", {4, {468, 468, 476, -1, -1}}},
        {"gPrefFlags", {4, {-1, -1, -1, 522, 522}}},
        {"gScanFlags", {4, {-1, -1, -1, 526, 526}}},
        {"printTweak", {12, {-1, 472, 480, 530, 530}}},
        {"gTemporaryDataVolumeCrDate", {4, {-1, -1, -1, 542, 542}}},
        {"gTemporaryDataVolumeName", {64, {-1, -1, -1, 546, 546}}},
        {"printMode", {2, {-1, -1, -1, -1, 742}}},
        {"export4", {1, {-1, -1, -1, -1, 744}}},
    };
    return kFields;
}

const size_t kFixed[5] = {556, 568, 576, 738, 746};
// The trailer is the last four bytes of the fixed part in versions 1 to 4 (556 - 552 = 4). In
// version 5 it stays eight bytes from the end, with printMode at 742 and export4 at 744 behind it.
const size_t kTrailer[5] = {552, 564, 572, 734, 738};

// Stores the high byte first: 0x1234 with size 2 becomes 12 34. Higher bits that do not fit are
// dropped. The size may be at most 4, the width of the value, so longer fields go through their
// own setters.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * (size - 1 - i)));
}

}  // namespace

// The version must be 1 to 5, as it indexes both size tables.
PrefsFileBuilder::PrefsFileBuilder(uint32_t version) : version_(version), fixed_(kFixed[version - 1]) {
    bytes_.assign(fixed_, 0);
    Put(bytes_, 0, version, 4);
    if (version >= 4) Put(bytes_, 4, uint32_t(fixed_), 4);
    Put(bytes_, kTrailer[version - 1], version, 4);
}

PrefsFileBuilder PrefsFileBuilder::FromBytes(std::vector<uint8_t> bytes) {
    // Fewer than four bytes count as version 0. That fails the test, and the builder falls back to
    // the version 5 layout so that there is still something to return.
    uint32_t version = bytes.size() >= 4 ? (uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]) : 0;
    EXPECT_TRUE(version >= 1 && version <= 5);
    PrefsFileBuilder b(version >= 1 && version <= 5 ? version : 5);
    // Only the bytes are replaced; fixedSize() keeps the table's figure for the version, whatever
    // length the image has.
    b.bytes_ = std::move(bytes);
    return b;
}

int PrefsFileBuilder::OffsetOf(const std::string& field) const {
    auto it = Fields().find(field);
    // An unknown name and a field absent from this version both come out as -1.
    if (it == Fields().end()) return -1;
    return it->second.offset[version_ - 1];
}

PrefsFileBuilder& PrefsFileBuilder::Set(const std::string& field, uint32_t value) {
    int at = OffsetOf(field);
    EXPECT_GE(at, 0) << field << " is not in version " << version_;
    if (at >= 0) Put(bytes_, size_t(at), value, Fields().at(field).size);
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::SetString(const std::string& field, const std::string& text) {
    int at = OffsetOf(field);
    EXPECT_GE(at, 0) << field;
    if (at < 0) return *this;
    // The length byte comes first and no terminator follows: "ab" is stored as 2, 'a', 'b', and
    // bytes further on keep their old content. The text has to leave room for the length byte, so
    // a 32-byte field takes at most 31 characters.
    bytes_[size_t(at)] = uint8_t(text.size());
    std::memcpy(bytes_.data() + at + 1, text.data(), text.size());
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::SetLengthByte(const std::string& field, uint8_t length) {
    int at = OffsetOf(field);
    EXPECT_GE(at, 0) << field;
    if (at >= 0) bytes_[size_t(at)] = length;
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::SetPrintTweak(float vertical, float horizontal, uint8_t vSign, uint8_t hSign,
                                                  uint8_t units) {
    int at = OffsetOf("printTweak");
    EXPECT_GE(at, 0);
    if (at < 0) return *this;
    uint32_t bits;
    // The float's bit pattern is copied unchanged and then stored high byte first: 1.0 is
    // 0x3F800000 and becomes 3F 80 00 00. Of the field's 12 bytes the last is left alone.
    std::memcpy(&bits, &vertical, 4);
    Put(bytes_, size_t(at), bits, 4);
    std::memcpy(&bits, &horizontal, 4);
    Put(bytes_, size_t(at) + 4, bits, 4);
    bytes_[size_t(at) + 8] = vSign;
    bytes_[size_t(at) + 9] = hSign;
    bytes_[size_t(at) + 10] = units;
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::Width(int kind, uint16_t width) {
    // From version 4 on the widths start four bytes later, behind the stored length. Kind 3 lies
    // at 12 in version 3 and at 16 in version 5. The visibility bytes begin at 38 or 46, so a kind
    // must stay below 16 or 18.
    Put(bytes_, (version_ >= 4 ? 10 : 6) + 2 * size_t(kind), width, 2);
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::Visible(int kind, uint8_t visible) {
    bytes_[(version_ >= 4 ? 46 : 38) + size_t(kind)] = visible;
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::Slot(int slot, const ColumnHeader& h) {
    // A slot takes 18 bytes: the in-use byte, three bytes not written here, then seven two-byte
    // values from offset 4. Slot 2 starts at 56 + 36 = 92 in version 1 and at 66 + 36 = 102 in
    // version 5.
    size_t at = (version_ >= 4 ? 66 : 56) + 18 * size_t(slot);
    bytes_[at] = h.inUse;
    const uint16_t fields[7] = {uint16_t(h.headerNumber), uint16_t(h.kind),       h.width,
                                uint16_t(h.frame.top),    uint16_t(h.frame.left), uint16_t(h.frame.bottom),
                                uint16_t(h.frame.right)};
    for (int i = 0; i < 7; ++i) Put(bytes_, at + 4 + 2 * size_t(i), fields[i], 2);
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::StoredLength(uint32_t length) {
    Put(bytes_, 4, length, 4);
    fixed_ = length;
    // The resize applies to the whole image, so entries appended earlier are cut off or end up
    // inside the fixed part. Call this before Entry and Raw. Added bytes are zero.
    bytes_.resize(length, 0);
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::Trailer(uint32_t value) {
    // Replaces the version number the constructor put there, so an image can carry a trailer that
    // disagrees with its first word.
    Put(bytes_, kTrailer[version_ - 1], value, 4);
    return *this;
}

PrefsFileBuilder& PrefsFileBuilder::Entry(uint8_t flag, const std::vector<uint8_t>& alias) {
    // Entries land at the current end in the order of the calls, with no length or padding added:
    // a flag and a 3-byte alias take 4 bytes.
    bytes_.push_back(flag);
    return Raw(alias);
}

PrefsFileBuilder& PrefsFileBuilder::Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace qvtest
