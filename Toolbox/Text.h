// Text encodings: the Mac Roman table, UTF-8 conversion, file-name conversion
// and the case-insensitive, numeric string comparison the lists rely on.
// Stands in for the system's text encoding converter and CFStringCompare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Toolbox/MacTypes.h"

namespace tb {

// Unicode code point of one Mac Roman byte.
uint32_t MacRomanToUnicode(uint8_t c);
// Mac Roman byte for a code point; false when Mac Roman lacks it.
bool UnicodeToMacRoman(uint32_t cp, uint8_t& out);

// Mac Roman characters to UTF-8.
std::string MacRomanToUTF8(const uint8_t* chars, size_t len);
inline std::string PStrToUTF8(const unsigned char* p) { return MacRomanToUTF8(p + 1, p[0]); }

// UTF-8 (composed to NFC first) to a length-prefixed Mac Roman string of at
// most capacity - 1 characters; characters Mac Roman lacks become '?'.
// Invalid UTF-8 bytes are read as Latin-1.
void UTF8ToPStr(const std::string& utf8, unsigned char* out, size_t capacity);
// The same, but only when nothing is lost: false (and an empty string) when the
// text is not UTF-8, has characters Mac Roman lacks or is longer than capacity - 1.
bool UTF8ToMacRomanExact(const std::string& utf8, unsigned char* out, size_t capacity);

// A name as the file system holds it (raw bytes) to the catalog's form:
// UTF-8 (Latin-1 fallback) -> NFC -> ':' and '/' swapped -> Mac Roman, at most 255.
void FileNameToPStr(const char* bytes, size_t len, Str255 out);
// Whether a file-system name is the UTF-8 text (both composed to NFC first),
// optionally ignoring case.
bool FileNameEqualsUTF8(const char* bytes, size_t len, const std::string& utf8, bool ignoreCase);
// The same as FileNameToPStr; true only when the catalog's form holds the whole name (no
// character became '?', nothing was cut).
bool FileNameToPStrWhole(const char* bytes, size_t len, Str255 out);
// The reverse: a catalog name to the bytes to use on the file system
// (a NUL character, which no file name can hold, becomes '?').
std::string PStrToFileName(const unsigned char* name);

// Names that Mac Roman cannot hold whole are kept by the catalog a second
// time, as UTF-8 in the form the catalog shows them (NFC; a file name's ':'
// and '/' swapped as in its Mac Roman form).
//
// A file system name to both forms: `out` as FileNameToPStr gives it, at most
// maxChars characters; when Mac Roman lacks one of those characters, `unicode`
// holds the same characters as UTF-8 and the result is true, otherwise it is
// empty and the result false.
bool FileNameToCatalogNames(const char* bytes, size_t len, size_t maxChars, Str255 out, std::string& unicode);
// The same for UTF-8 text that is not a file name (no separators swapped),
// such as a volume's name or a name typed by the user: at most 255 characters.
bool UTF8ToCatalogNames(const std::string& utf8, Str255 out, std::string& unicode);
// The catalog's UTF-8 form of a file name to the bytes to use on the file
// system: ':' and '/' swapped back, a NUL character (which no file name can
// hold) made '?'.
std::string UnicodeNameToFileName(const std::string& utf8);
// Whether the bytes are valid UTF-8.
bool IsUTF8(const char* bytes, size_t len);
// UTF-8 text composed to NFC and folded with GLib's case folding, into `out`
// (whose storage is reused); ASCII text only has A-Z made a-z.
void CaseFoldUTF8(const std::string& utf8, std::string& out);
// The number of characters of UTF-8 text, and the byte length of its first
// `maxChars` characters (the whole text when it has no more).
size_t UTF8CharCount(const std::string& utf8);
size_t UTF8PrefixBytes(const std::string& utf8, size_t maxChars);

// Comparison options, as CFStringCompare takes them.
enum : uint32_t {
    kCompareCaseInsensitive = 1,
    kCompareNumerically = 64,
};

// Compares two runs of Mac Roman characters as Unicode text: -1, 0 or 1.
// Case-insensitive folds the Mac Roman upper and lower case pairs; numeric
// compares runs of ASCII digits by value (so "x9" < "x10").
int CompareMacRoman(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen, uint32_t options);

// Appends the sort key of a run of Mac Roman characters: comparing two keys
// element by element, a shorter key that is a prefix coming first, orders as
// CompareMacRoman with kCompareCaseInsensitive | kCompareNumerically does.
// For sorting many texts without folding them in every comparison.
void AppendMacRomanNumericSortKey(const uint8_t* chars, size_t len, std::u16string& out);

// Upper-case form of a Mac Roman character (accented letters included).
uint8_t MacRomanToUpper(uint8_t c);

// A Unicode name as the file system interfaces hand it over: up to 255
// UTF-16 units with their count.
struct HFSUniStr255 {
    uint16_t length = 0;
    uint16_t unicode[255] = {};
};
// Mac Roman characters to UTF-16 (every Mac Roman character is one unit).
void MacRomanToHFSUniStr(const uint8_t* chars, size_t len, HFSUniStr255& out);
// UTF-16 to a length-prefixed Mac Roman string of at most 255 characters;
// characters Mac Roman lacks (and unpaired surrogates) become '?'.
void HFSUniStrToPStr(const HFSUniStr255& in, Str255 out);

}  // namespace tb
