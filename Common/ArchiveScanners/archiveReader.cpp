// What the archive readers share: checked reads of an archive's data fork and
// the conversion of UTF-8 entry names to catalog names.
#include "Common/ArchiveScanners/archiveReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Toolbox/Text.h"

bool OpenArchiveFile(const tb::FSRef& ref, ArchiveFile& file) {
    file = ArchiveFile();
    if (tb::FSOpenFork(ref, tb::fsRdPerm, file.refNum) != tb::noErr) {
        file.refNum = 0;
        return false;
    }
    if (tb::FSGetForkSize(file.refNum, file.size) != tb::noErr) {
        tb::FSCloseFork(file.refNum);
        file = ArchiveFile();
        return false;
    }
    return true;
}

bool ReadArchiveBytes(const ArchiveFile& file, uint64_t offset, void* out, size_t count) {
    if (file.refNum == 0 || offset > file.size || count > file.size - offset) return false;
    size_t actual = 0;
    OSErr err = tb::FSReadFork(file.refNum, offset, out, count, &actual);
    return (err == tb::noErr || err == tb::eofErr) && actual == count;
}

OSErr CloseArchiveFile(ArchiveFile& file) {
    if (file.refNum == 0) return tb::noErr;
    OSErr err = tb::FSCloseFork(file.refNum);
    file = ArchiveFile();
    return err == tb::noErr ? OSErr(tb::noErr) : kArchiveReaderError;
}

namespace {

// Bytes a sequence starting with `lead` takes, 0 for a byte that cannot start one.
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// The second byte's narrower range for the leads that would otherwise allow
// overlong forms, surrogates or code points past U+10FFFF.
bool SecondByteAllowed(uint8_t lead, uint8_t second) {
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second <= 0x8F;
    return true;
}

// The length of the UTF-8 text, which may end in a cut-off sequence that is
// left out; false when the bytes are not UTF-8.
bool ValidUTF8Length(const uint8_t* bytes, size_t count, size_t& length) {
    size_t i = 0;
    while (i < count) {
        size_t n = SequenceLength(bytes[i]);
        if (n == 0) return false;
        size_t have = 1;
        while (have < n && i + have < count && IsContinuation(bytes[i + have]) &&
               (have != 1 || SecondByteAllowed(bytes[i], bytes[i + 1])))
            ++have;
        if (have < n) {
            if (i + have < count) return false;  // broken inside the name
            break;                               // cut off at the end
        }
        i += n;
    }
    length = i;
    return true;
}

}  // namespace

// Both forms of an entry name; `unicode` is filled only where Mac Roman lost characters.
static void NamesFromUTF8(const uint8_t* bytes, size_t count, size_t limit, Str255 name, std::string& unicode) {
    unicode.clear();
    if (limit > 255) limit = 255;
    size_t length = 0;
    if (!ValidUTF8Length(bytes, count, length)) {
        name[0] = uint8_t(count < limit ? count : limit);
        std::memcpy(name + 1, bytes, name[0]);
        return;
    }
    tb::FileNameToCatalogNames(reinterpret_cast<const char*>(bytes), length, limit, name, unicode);
}

void ArchiveNameFromUTF8(const uint8_t* bytes, size_t count, size_t limit, Str255 name) {
    std::string unicode;
    NamesFromUTF8(bytes, count, limit, name, unicode);
}

void ArchiveNamesFromUTF8(const uint8_t* bytes, size_t count, size_t limit, ArchiveItemAttributes& a) {
    std::string unicode;
    NamesFromUTF8(bytes, count, limit, a.name, unicode);
    a.unicodeLength = uint16_t(std::min(unicode.size(), sizeof a.unicodeName));
    std::memcpy(a.unicodeName, unicode.data(), a.unicodeLength);
}
