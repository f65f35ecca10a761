// Shared text utilities: localized strings by key, length-prefixed string
// helpers, the comparisons lists and searches use, and date conversion.
#pragma once

#include <cstdint>

#include "Toolbox/Clock.h"
#include "Toolbox/MacTypes.h"

using ConstStr255 = const unsigned char*;

// Localized text of `key` as a length-prefixed string; empty when missing,
// longer than 254 characters or not representable in Mac Roman.
void UGetLocalizedPString(const char* key, tb::Str255 out);
// The same for a numbered key such as "alert main text %ld".
void UGetLocalizedPStringForIndex(const char* keyFormat, int32_t n, tb::Str255 out);
int16_t UFindInStringList(const char* keyFormat, ConstStr255 s);

// Length-prefixed to zero-terminated in the same buffer, and back (cut at 255).
char* UP2CStr(unsigned char* s);
unsigned char* UC2PStr(char* s);

// Appends as much of src as fits in 255 characters.
void CatenatePStrings(tb::Str255 dst, ConstStr255 src);
// a-z to A-Z in place.
void StrToUpperCase(tb::Str255 s);
// True when every character is a space, tab, return or no-break space (0xCA).
bool IsStrOnlySpaces(ConstStr255 s);
// Alert text: ^0..^3 become the parameters (null = nothing), a backslash
// before r or n becomes a return; the output stops at 255 characters.
void UReplaceParamText(ConstStr255 tmpl, ConstStr255 p0, ConstStr255 p1, ConstStr255 p2, ConstStr255 p3,
                       tb::Str255 out);

// Comparisons: -1, 0 or 1.
int16_t UCompareStringBase(ConstStr255 a, ConstStr255 b, uint32_t options);
bool UEqualString(ConstStr255 a, ConstStr255 b, bool caseSensitive);
int16_t UCompareString(ConstStr255 a, ConstStr255 b);
int16_t UCompareStringNumerically(ConstStr255 a, ConstStr255 b);
// True when ext is a proper ending of name, a-z folded to A-Z.
bool UStringExtensionCompare(ConstStr255 name, ConstStr255 ext);
// Type-to-select tie-break: true when b is the better candidate for typed;
// *exact tells whether b starts with typed exactly.
bool CalculateStrDelta(ConstStr255 a, ConstStr255 b, ConstStr255 typed, bool* exact);

// A number as decimal text.
void UNumToString(int64_t n, tb::Str255 out);

// Dates: local seconds since 1904.
uint32_t UUTCDateTimeToSecs(const tb::UTCDateTime& t);
uint32_t UGetDateTime();

// The Finder type and creator an archive kind stands for; '    ' for any
// value that is not an archive kind (plain folders and volume roots).
tb::OSType GetArchiveType(int16_t archiveType);
tb::OSType GetArchiveCreator(int16_t archiveType);

// The text of a 4-byte version word (major, minor and bug-fix digits, stage,
// revision), such as 2.4.2 or 1.1b3.
void UVersionNumberToString(tb::Str255 out, uint32_t version);
