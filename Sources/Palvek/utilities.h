// Shared text utilities: localized strings by key, length-prefixed string
// helpers, the comparisons lists and searches use, and numbers, sizes, dates
// and versions as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Toolbox/Clock.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Text.h"

using ConstStr255 = const unsigned char*;

// Localized text of `key` in UTF-8; none when the table lacks the key.
std::optional<std::string> UCopyLocalizedCFString(const char* key);
std::optional<std::string> UCopyLocalizedCFStringForIndex(const char* keyFormat, int32_t n);
// Localized text of `key` as a length-prefixed string; empty when missing,
// longer than 254 characters or not representable in Mac Roman.
void UGetLocalizedPString(const char* key, tb::Str255 out);
// The same for a numbered key such as "alert main text %ld".
void UGetLocalizedPStringForIndex(const char* keyFormat, int32_t n, tb::Str255 out);
int16_t UFindInStringList(const char* keyFormat, ConstStr255 s);

// Length-prefixed to zero-terminated in the same buffer, and back (cut at 255).
char* UP2CStr(unsigned char* s);
unsigned char* UC2PStr(char* s);

// Length-prefixed Mac Roman to a Unicode name and back ('?' for characters
// Mac Roman lacks, at most 255 kept).
void UConvertPStrToHFSUniStr(ConstStr255 s, tb::HFSUniStr255* out);
void UConvertHFSUniStrToPStr(const tb::HFSUniStr255* u, tb::Str255 out);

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
// The same on UTF-8 bytes; false when either is longer than 1023 bytes.
bool UCFStringExtensionCompare(const std::string& name, const std::string& ext);
// Type-to-select tie-break: true when b is the better candidate for typed;
// *exact tells whether b starts with typed exactly. Only the first 32 typed
// characters count.
bool CalculateStrDelta(ConstStr255 a, ConstStr255 b, ConstStr255 typed, bool* exact);

// ---------------------------------------------------------------------------
// Numbers, sizes, dates and versions as text

// A copy of the international settings (layout in Toolbox/Clock.h), taken
// from the user's locale by UInitIntlStuff; tests write it directly.
extern uint8_t intlStuff[tb::kIntlRecordSize];
void UInitIntlStuff();

// A number as decimal text: signed ("%lld") and unsigned ("%llu").
void UNumToString(int64_t n, tb::Str255 out);
void UUInt64ToString(uint64_t n, tb::Str255 out);
// The value of the text's leading integer (after blanks and a sign); 0 when
// there are no digits.
void UStringToNum(ConstStr255 s, int32_t* out);
// Thousands separators into a string of digits, every three from the right.
void InsertCommasInNum(tb::Str255 digits);
// A byte size with its unit word: GB and MB with one decimal, KB and bytes
// with thousands separators; exact gives bytes always.
void SizeToString(tb::Str255 out, uint64_t bytes, bool exact);

// The system's Gregorian date record.
struct CFGregorianDate {
    int32_t year = 1904;
    int8_t month = 1;
    int8_t day = 1;
    int8_t hour = 0;
    int8_t minute = 0;
    double second = 0;
};
// Seconds since 2001-01-01 00:00 UTC.
using CFAbsoluteTime = double;

// Dates: local seconds since 1904, 0 meaning none.
uint32_t UUTCDateTimeToSecs(const tb::UTCDateTime& t);
void USecsToUTCDateTime(uint32_t secs, tb::UTCDateTime* out);
uint32_t UGetDateTime();
void UGetDateTime(uint32_t* secs);
void UDateToSeconds(CFGregorianDate date, uint32_t* secs);
void USecondsToDate(uint32_t secs, CFGregorianDate* out);
// Against the 1904 base; clamped to 0 and 4,294,967,295.
void UAbsoluteTimeToSecs(uint32_t* secs, CFAbsoluteTime t);
void USecsToAbsoluteTime(uint32_t secs, CFAbsoluteTime* t);
// The locale's medium and long date and time texts, UTF-8.
std::string UCarbonDateAsMediumString(uint32_t secs, bool withDate, bool withTime);
std::string UCarbonDateAsLongString(uint32_t secs, bool withDate, bool withTime);
// "Today" or "Yesterday" for a date of those calendar days; false otherwise.
bool GetRelativeDateString(tb::Str255 out, uint32_t secs);
// The date text in the abbreviated (DateToString) or short form, optionally
// with a relative day word and the time without seconds.
void DateToString(tb::Str255 out, uint32_t secs, bool withTime, bool relative);
void DateToShortString(tb::Str255 out, uint32_t secs, bool withTime, bool relative);
// The system's DateString and TimeString (without seconds) of local seconds.
void UDateString(uint32_t secs, bool abbreviated, tb::Str255 out);
void UTimeString(uint32_t secs, tb::Str255 out);
// Which component (0 month, 1 day, 2 year) stands at each date position.
void UGetDatePos(uint16_t* first, uint16_t* second, uint16_t* third);

// The Finder type and creator an archive kind stands for; '    ' for any
// value that is not an archive kind (plain folders and volume roots).
tb::OSType GetArchiveType(int16_t archiveType);
tb::OSType GetArchiveCreator(int16_t archiveType);

// The text of a 4-byte version word (major, minor and bug-fix digits, stage,
// revision), such as 2.4.2 or 1.1b3.
void UVersionNumberToString(tb::Str255 out, uint32_t version);
