// Big-endian field readers and writers. A reader checks every read against
// what remains and, once a read falls short, stays failed and yields zeros.
#include "Toolbox/Endian.h"

namespace tb {

bool BEReader::Need(size_t n) {
    if (!ok_) return false;
    // pos_ never passes size_, so this subtraction cannot wrap, while pos_ + n could for a huge n.
    // With size_ 10 and pos_ 8, n = 2 passes and n = 3 fails.
    if (n > size_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}

// Takes an absolute offset, before or after the current one. pos == size_ is accepted and leaves
// nothing to read. Seeking back does not revive a failed reader.
bool BEReader::Seek(size_t pos) {
    if (!ok_) return false;
    if (pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

bool BEReader::Skip(size_t n) {
    if (!Need(n)) return false;
    pos_ += n;
    return true;
}

uint8_t BEReader::U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
}

uint16_t BEReader::U16() {
    if (!Need(2)) return 0;
    uint16_t v = GetBE16(data_ + pos_);
    pos_ += 2;
    return v;
}

uint32_t BEReader::U32() {
    if (!Need(4)) return 0;
    uint32_t v = GetBE32(data_ + pos_);
    pos_ += 4;
    return v;
}

uint64_t BEReader::U64() {
    if (!Need(8)) return 0;
    uint64_t v = GetBE64(data_ + pos_);
    pos_ += 8;
    return v;
}

bool BEReader::Bytes(void* out, size_t n) {
    if (!Need(n)) {
        // The output is cleared so that a caller who ignores the result still finds defined bytes;
        // out is not touched when n is 0.
        if (n) std::memset(out, 0, n);
        return false;
    }
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

// Nothing is copied: the pointer leads into the reader's own range and is good only as long as
// that memory is.
const uint8_t* BEReader::Take(size_t n) {
    if (!Need(n)) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

void BEWriter::U16(uint16_t v) {
    uint8_t b[2];
    PutBE16(b, v);
    out_.insert(out_.end(), b, b + 2);
}

void BEWriter::U32(uint32_t v) {
    uint8_t b[4];
    PutBE32(b, v);
    out_.insert(out_.end(), b, b + 4);
}

void BEWriter::U64(uint64_t v) {
    uint8_t b[8];
    PutBE64(b, v);
    out_.insert(out_.end(), b, b + 8);
}

void BEWriter::Bytes(const void* p, size_t n) {
    if (!n) return;
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
}

void BEWriter::PatchU16(size_t at, uint16_t v) {
    // With 5 bytes written and at = 4, the output grows to 6 before bytes 4 and 5 are stored.
    if (at + 2 > out_.size()) out_.resize(at + 2, 0);
    PutBE16(out_.data() + at, v);
}

void BEWriter::PatchU32(size_t at, uint32_t v) {
    if (at + 4 > out_.size()) out_.resize(at + 4, 0);
    PutBE32(out_.data() + at, v);
}

}  // namespace tb
