// The font registry: font family numbers for the families the desktop has.
// Stands in for the Font Manager's family numbers; the numbers are what the
// preferences file keeps, so they must come out the same in every run.
// Built on Pango's font map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tb {

// Numbers that stand for a family whatever is installed: 0 the system font
// and 1 the application font (both the desktop's sans-serif), and the
// classic numbers of the old bitmap families, whose names fontconfig maps
// to the nearest installed face.
enum : int16_t {
    kSystemFont = 0,
    kApplicationFont = 1,
    kGenevaFont = 3,
    kMonacoFont = 4,
    kTimesFont = 20,
    kHelveticaFont = 21,
    kCourierFont = 22,
};
// Every other family gets a number from a hash of its name, at or above this.
constexpr int16_t kFirstHashedFontNumber = 1024;

// The installed font families, sorted by name ignoring case.
std::vector<std::string> ListFontFamilies();

// GetFNum: the number of a family by name (UTF-8). A name that hashes to a
// number another family already holds takes the next free one; the
// installed families are numbered first, in their sorted order, so their
// numbers never depend on which name was asked for first.
int16_t FontNumberForFontName(const std::string& utf8Name);
// GetFontName: the family of a number; the application font's for a number
// that names no family.
std::string FontNameForFontNumber(int16_t number);
// True when the number names a family: a fixed number, an installed family's,
// or one a name was given this run.
bool IsKnownFontNumber(int16_t number);

// The number a name hashes to before any collision is settled.
int16_t HashedFontNumber(const std::string& utf8Name);

}  // namespace tb
