// Sorting a million catalog names with the list comparison (case-folded,
// digit runs by value), against sorting the same names as UTF-8 with the C
// library's locale collation, which is what a plain sort of the names costs;
// a byte-wise sort shows the floor.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"

namespace {

// A Pascal string in a fixed 64 bytes: the length is in s[0] and at most 63 bytes of text follow,
// so a sort moves whole values and no heap pointers.
struct Name {
    unsigned char s[64];
};

// The fixed seed gives every run the same names. Repeats can occur, so the comparisons must return
// false for equal names.
std::vector<Name> MakeNames(size_t count) {
    static const char* const kStems[] = {"Photo ", "IMG_", "Read Me", "r\x8Esum\x8E", "\x80pfel", "Track ",
                                         "Disk ", "report-final", "\x83T\x83", "notes"};
    std::mt19937 rng(1904);
    std::vector<Name> names(count);
    for (auto& n : names) {
        std::string text = kStems[rng() % 10];
        text += std::to_string(rng() % 100000);
        if (rng() % 3 == 0) text += ".jpg";
        // The longest text is 21 bytes ("report-final", five digits, ".jpg"), so nothing is cut.
        tb::PStrSet(n.s, text.data(), text.size(), sizeof n.s);
    }
    return names;
}

template <typename F>
double Seconds(F f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = argc > 1 ? size_t(std::atol(argv[1])) : 1000000;
    std::vector<Name> names = MakeNames(count);
    std::vector<std::string> utf8;
    utf8.reserve(count);
    // Converted before any timing and before names is sorted in place, so the collation sort
    // starts from the same unsorted order.
    for (const auto& n : names) utf8.push_back(tb::PStrToUTF8(n.s));

    std::vector<Name> copy = names;
    double bytes = Seconds([&] {
        std::sort(copy.begin(), copy.end(), [](const Name& a, const Name& b) {
            // Skips the length bytes and compares the shared length; on a tie the shorter name
            // goes first, "IMG_1" before "IMG_12".
            int r = std::memcmp(a.s + 1, b.s + 1, std::min(a.s[0], b.s[0]));
            return r < 0 || (r == 0 && a.s[0] < b.s[0]);
        });
    });
    double ours = Seconds([&] {
        std::sort(names.begin(), names.end(),
                  [](const Name& a, const Name& b) { return UCompareStringNumerically(a.s, b.s) < 0; });
    });
    // A null result means the locale is not installed; the environment's own is then tried.
    if (!std::setlocale(LC_COLLATE, "C.UTF-8")) std::setlocale(LC_COLLATE, "");
    double theirs = Seconds([&] {
        std::sort(utf8.begin(), utf8.end(),
                  [](const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()) < 0; });
    });
    std::printf("names sorted: %zu\n", count);
    std::printf("list comparison:   %.3f s\n", ours);
    std::printf("locale collation:  %.3f s\n", theirs);
    std::printf("raw bytes (floor): %.3f s\n", bytes);
    return 0;
}
