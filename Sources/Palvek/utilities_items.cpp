// Item type codes and version text: the Finder types and creators of the
// archive kinds, and the text of a version word. Calls the strings table.
#include "Sources/Palvek/utilities.h"

namespace {
// Maps the numbers of the archive kinds to pairs of Finder type and creator, and spells out a
// packed version word. GetArchiveType and GetArchiveCreator each take one half of the pair found
// by ArchiveCodesOf, so both codes of a kind are kept in one place. The version text grows from
// left to right in the caller's string.
struct ArchiveCodes {
    tb::OSType type;
    tb::OSType creator;
};
}  // namespace

static ArchiveCodes ArchiveCodesOf(int16_t archiveType) {
    using tb::FourCC;
    switch (archiveType) {
    case 1: return {FourCC("SIT!"), FourCC("SIT!")};
    case 2: return {FourCC("SITD"), FourCC("SIT!")};
    case 3: case 8: case 11: return {FourCC("APPL"), FourCC("aust")};
    case 4: return {FourCC("PACT"), FourCC("CPCT")};
    case 5: return {FourCC("APPL"), FourCC("EXTR")};
    case 7: return {FourCC("SITX"), FourCC("SIT!")};
    case 9: return {FourCC("ZIP "), FourCC("ZIP ")};
    case 10: return {FourCC("SIT5"), FourCC("SIT!")};
    // Numbers without a case, 6 among them, get four blanks for both codes.
    default: return {FourCC("    "), FourCC("    ")};
    }
}

tb::OSType GetArchiveType(int16_t archiveType) { return ArchiveCodesOf(archiveType).type; }
tb::OSType GetArchiveCreator(int16_t archiveType) { return ArchiveCodesOf(archiveType).creator; }

// Wants 0 to 9 and appends it as a Pascal string of length 1.
static void AppendDigit(tb::Str255 out, unsigned digit) {
    const unsigned char d[2] = {1, (unsigned char)('0' + digit)};
    CatenatePStrings(out, d);
}

static void AppendKey(tb::Str255 out, const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    CatenatePStrings(out, text);
}

// 0x01238000 splits into 1, 2, 3 and stage 0x80, which reads 1.2.3.
void UVersionNumberToString(tb::Str255 out, uint32_t version) {
    const unsigned major = version >> 24, minor = (version >> 20) & 0xF, bugFix = (version >> 16) & 0xF;
    const unsigned stage = (version >> 8) & 0xFF, revision = version & 0xFF;
    UNumToString(major, out);
    AppendKey(out, "version number string version decimal point");
    AppendDigit(out, minor);
    if (bugFix != 0) {
        AppendKey(out, "version number string version decimal point");
        AppendDigit(out, bugFix);
    }
    // This stage ends the text before any stage letter or revision.
    if (stage == 0x80) return;
    if (stage == 0x20) AppendKey(out, "version number string version development version");
    if (stage == 0x40) AppendKey(out, "version number string version alpha version");
    if (stage == 0x60) AppendKey(out, "version number string version beta version");
    // The revision is two decimal digits in four bits each; a leading zero is dropped, so 0x12
    // reads 12 and 0x05 reads 5.
    if (revision >> 4) AppendDigit(out, revision >> 4);
    AppendDigit(out, revision & 0xF);
}
