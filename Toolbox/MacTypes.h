// Basic platform types: result codes, four-character codes, geometry and
// length-prefixed Mac Roman strings. Header-only; includes nothing of the OS.
#pragma once

#include <cstdint>
#include <cstring>

namespace tb {

using OSErr = int16_t;
using OSStatus = int32_t;
using OSType = uint32_t;
using FourCharCode = uint32_t;
using UInt8 = uint8_t;
using SInt8 = int8_t;
using UInt16 = uint16_t;
using SInt16 = int16_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using UInt64 = uint64_t;
using SInt64 = int64_t;

// Result codes the system tests for by value.
enum : OSErr {
    noErr = 0,
    dskFulErr = -34,
    ioErr = -36,
    bdNamErr = -37,
    eofErr = -39,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    vLckdErr = -46,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    paramErr = -50,
    unimpErr = -4,
    rfNumErr = -51,
    nsvErr = -35,
    noTypeErr = -102,  // the clipboard has no data of that kind
    memFullErr = -108,
    nilHandleErr = -109,
    dirNFErr = -120,
    badMovErr = -122,  // a folder moved or copied into itself
    errFSNoMoreItems = -1417,
    afpAccessDenied = -5000,
    userCanceledErr = -128,
    eventNotHandledErr = -9874,
};

// 'abcd' as a big-endian 32-bit value, the way four-character codes read.
constexpr OSType FourCC(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) |
           (OSType(uint8_t(s[2])) << 8) | OSType(uint8_t(s[3]));
}

struct Point {
    int16_t v = 0;
    int16_t h = 0;
};

struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// Length-prefixed strings: byte 0 is the length, the characters follow.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str31 = unsigned char[32];
using Str27 = unsigned char[28];
using Str15 = unsigned char[16];
using Str4 = unsigned char[5];

// Copies a length-prefixed string into a field of `capacity` bytes,
// cutting the text to capacity - 1 characters.
inline void PStrCopy(unsigned char* dst, const unsigned char* src, size_t capacity) {
    size_t len = src[0];
    if (len > capacity - 1) len = capacity - 1;
    dst[0] = uint8_t(len);
    std::memmove(dst + 1, src + 1, len);
}

// Sets a length-prefixed string from `len` raw characters (cut to capacity - 1).
inline void PStrSet(unsigned char* dst, const void* chars, size_t len, size_t capacity) {
    if (len > capacity - 1) len = capacity - 1;
    dst[0] = uint8_t(len);
    std::memcpy(dst + 1, chars, len);
}

inline bool PStrEqual(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace tb
