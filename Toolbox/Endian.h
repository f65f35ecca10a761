// Big-endian field readers and writers, with bounds checks, for the file
// formats. A reader that runs past its end stops reading and reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tb {

inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t GetBE64(const uint8_t* p) { return (uint64_t(GetBE32(p)) << 32) | GetBE32(p + 4); }
inline void PutBE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void PutBE64(uint8_t* p, uint64_t v) { PutBE32(p, uint32_t(v >> 32)); PutBE32(p + 4, uint32_t(v)); }

// Reads fields in order from a byte range. Once a read would pass the end,
// `ok()` turns false and every further read yields zeros.
class BEReader {
public:
    BEReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    bool Seek(size_t pos);
    bool Skip(size_t n);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    int16_t S16() { return int16_t(U16()); }
    int32_t S32() { return int32_t(U32()); }
    // Copies n raw bytes; false (and zeros) when fewer remain.
    bool Bytes(void* out, size_t n);
    // A pointer to the next n bytes, or nullptr when fewer remain.
    const uint8_t* Take(size_t n);

private:
    bool Need(size_t n);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends big-endian fields to a growing byte vector.
class BEWriter {
public:
    explicit BEWriter(std::vector<uint8_t>& out) : out_(out) {}
    size_t pos() const { return out_.size(); }
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Bytes(const void* p, size_t n);
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    // Overwrites a field written earlier (a position patched later); a
    // position past the end grows the output with zeros rather than overrun it.
    void PatchU16(size_t at, uint16_t v);
    void PatchU32(size_t at, uint32_t v);

private:
    std::vector<uint8_t>& out_;
};

}  // namespace tb
