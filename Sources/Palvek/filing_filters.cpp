// Saved filters.
#include "Sources/Palvek/filing_filters.h"

#include <cstring>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Toolbox/DataFolders.h"
#include "Toolbox/Endian.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"

namespace {

constexpr OSType kFilterFileType = tb::FourCC("PARM");
// Covers the fixed fields and, as its last byte at offset 36, the text length; the text follows at
// offset 37, so a node with a 5-character text takes 42 bytes.
constexpr size_t kNodeFixedSize = 37;
// DecodeList recurses once per level of groups and the depth comes from the file, so this bounds
// the stack a damaged file can use.
constexpr int kMaxNesting = 256;

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Writes each node, then its children through recursion, then moves on to the next sibling.
// DecodeList depends on exactly this order, as the file holds no positions or lengths of lists.
void EncodeList(ParmHandle node, std::vector<uint8_t>& out) {
    for (; node; node = Parm(node).next) {
        const SearchParm& p = Parm(node);
        const size_t at = out.size();
        // The zero fill also sets the bytes that no line below writes: 0 to 3, 5, 24 to 27 and 32
        // to 35.
        out.resize(at + kNodeFixedSize + p.text[0], 0);
        out[at + 4] = p.matchCase;
        Put32(out, at + 6, p.value);
        Put32(out, at + 10, p.tolerance);
        Put16(out, at + 14, uint16_t(p.criterion));
        Put16(out, at + 16, uint16_t(p.op));
        Put16(out, at + 18, uint16_t(p.connector));
        // Links are stored as 1 or 0, since addresses mean nothing in a file; the reader rebuilds
        // them from the node order.
        Put32(out, at + 20, p.next ? 1 : 0);
        Put32(out, at + 28, p.firstChild ? 1 : 0);
        out[at + 36] = p.text[0];
        std::memcpy(out.data() + at + 37, p.text + 1, p.text[0]);
        EncodeList(p.firstChild, out);
    }
}

// One cursor is shared by reference through the recursion, so when a child list returns, its
// parent continues at the byte behind that list.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
};

// Reads one list; false when the bytes end inside it or it nests too deep.
bool DecodeList(Reader& r, ParmHandle parent, ParmHandle* head, int depth) {
    *head = nullptr;
    if (depth > kMaxNesting) return false;
    ParmHandle previous = nullptr;
    for (;;) {
        // The fixed part is tested first because the length at offset 36 can be read only once it
        // is there; with 40 bytes left, a text of 5 needs 42 and is refused.
        if (size_t(r.end - r.p) < kNodeFixedSize || size_t(r.end - r.p) < kNodeFixedSize + r.p[36]) return false;
        ReallocateBuffer();
        ParmHandle node = NewSearchParm();
        ReallocateBuffer();
        if (!node) return false;
        SearchParm& p = Parm(node);
        p.matchCase = r.p[4];
        p.value = Get32(r.p + 6);
        p.tolerance = Get32(r.p + 10);
        p.criterion = int16_t(Get16(r.p + 14));
        p.op = int16_t(Get16(r.p + 16));
        p.connector = int16_t(Get16(r.p + 18));
        const bool hasNext = Get32(r.p + 20) != 0, hasChild = Get32(r.p + 28) != 0;
        p.text[0] = r.p[36];
        std::memcpy(p.text + 1, r.p + 37, p.text[0]);
        r.p += kNodeFixedSize + p.text[0];
        p.previous = previous;
        p.parent = parent;
        // The node is linked before its children are read, and a failed child list is still
        // attached below, so everything built so far hangs from the head and DecodeFilter can
        // dispose of it in one call.
        if (previous) Parm(previous).next = node;
        else *head = node;
        previous = node;
        if (hasChild) {
            ParmHandle child = nullptr;
            const bool ok = DecodeList(r, node, &child, depth + 1);
            Parm(node).firstChild = child;
            if (!ok) return false;
        }
        if (!hasNext) return true;
    }
}

// A file name for a filter name: the names "." and ".." and those of
// sidecar files are refused.
bool FilterFileName(const unsigned char* name, std::string& out) {
    out = tb::PStrToFileName(name);
    return !(out.empty() || out == "." || out == ".." || out.rfind("._", 0) == 0 ||
             out.find('/') != std::string::npos);
}

}  // namespace

void EncodeFilter(ParmHandle filter, std::vector<uint8_t>& out) {
    out.clear();
    EncodeList(filter, out);
}

bool DecodeFilter(const uint8_t* bytes, size_t length, ParmHandle* filter) {
    *filter = nullptr;
    // An empty file is a valid empty filter, and DecodeList would refuse it since it wants at
    // least one node.
    if (length == 0) return true;
    Reader r{bytes, bytes + length};
    ParmHandle head = nullptr;
    // Starting at depth 1 allows 256 levels; bytes left over after the last node count as damage,
    // like a cut-off node.
    if (!DecodeList(r, nullptr, &head, 1) || r.p != r.end) {
        DisposeFilter(head);
        return false;
    }
    *filter = head;
    return true;
}

namespace {

bool Fail(tb::OSErr* err, tb::OSErr value) {
    if (err) *err = value;
    return false;
}

// The user's file of that name in the filters folder, when there is one.
bool UserFilterFile(const std::string& fileName, tb::FSRef& out) {
    tb::FSRef folder;
    if (UFindParmFolder(false, folder) != tb::noErr) return false;
    out = tb::FSRefChild(folder, fileName);
    tb::FSCatalogInfo info;
    return tb::FSGetCatalogInfo(out, info) == tb::noErr;
}

}  // namespace

bool CreateFSRefForFilter(const unsigned char* name, tb::FSRef* out) {
    std::string fileName;
    tb::FSRef ref;
    if (!FilterFileName(name, fileName) || UFindAppFile(kFiltersFolderName, fileName, ref) != tb::noErr) return false;
    tb::FSCatalogInfo info;
    if (tb::FSGetCatalogInfo(ref, info) != tb::noErr) return false;
    if (out) *out = ref;
    return true;
}

bool FilterIsReadOnly(const unsigned char* name) {
    std::string fileName;
    tb::FSRef ref;
    // A file of the user's makes the name writable even if a shipped one shares it. A name with no
    // file at all is not read only either, so a new filter can be saved.
    return FilterFileName(name, fileName) && !UserFilterFile(fileName, ref) && CreateFSRefForFilter(name, nullptr);
}

bool WriteFilterToDisk(ParmHandle filter, const unsigned char* name, bool replace, tb::OSErr* err) {
    tb::FSRef folder;
    std::string fileName;
    if (!FilterFileName(name, fileName)) return Fail(err, tb::bdNamErr);
    if (FilterIsReadOnly(name)) return Fail(err, tb::afpAccessDenied);
    if (const tb::OSErr e = UFindParmFolder(true, folder); e != tb::noErr) return Fail(err, e);
    const tb::FSRef target = tb::FSRefChild(folder, fileName);
    // Without replace an existing filter keeps its access mode and Finder
    // information; a file of another kind is never overwritten.
    tb::FSCatalogInfo old;
    uint32_t oldMode = 0;
    const bool keep = !replace && tb::FSGetCatalogInfo(target, old) == tb::noErr &&
                      tb::FSGetAccessMode(target, oldMode) == tb::noErr;
    if (keep && (old.finderInfo.fdType != kFilterFileType || old.finderInfo.fdCreator != kCatalogCreator))
        return Fail(err, tb::dupFNErr);
    std::vector<uint8_t> bytes;
    EncodeFilter(filter, bytes);
    const OSErr e = WriteFileReplacing(target, kFilterFileType, [&](tb::FSIORefNum refNum) {
        return bytes.empty() ? tb::OSErr(tb::noErr) : tb::FSWriteFork(refNum, 0, bytes.data(), bytes.size());
    }, nullptr);
    if (e != tb::noErr) return Fail(err, e);
    // The new file has taken the place of the old one, so the mode and Finder information read
    // before the write are put back now.
    if (keep) {
        tb::FSSetAccessMode(target, oldMode);
        tb::WriteFinderInfo(target, old.finderInfo);
    }
    return true;
}

bool ReadFilterFromDisk(ParmHandle* filter, const unsigned char* name, tb::OSErr* err) {
    *filter = nullptr;
    std::string fileName;
    if (!FilterFileName(name, fileName)) return Fail(err, tb::bdNamErr);
    tb::FSRef ref;
    if (!CreateFSRefForFilter(name, &ref)) return Fail(err, tb::fnfErr);
    tb::FSIORefNum refNum = 0;
    if (const tb::OSErr e = tb::FSOpenFork(ref, tb::fsRdPerm, refNum); e != tb::noErr) return Fail(err, e);
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    tb::OSErr e = tb::FSGetForkSize(refNum, size);
    // Checked before the buffer is sized, so the file's length cannot demand a huge allocation;
    // 67,108,864 bytes and above are refused.
    if (e == tb::noErr && size >= (64u << 20)) e = tb::eofErr;
    if (e == tb::noErr && size) {
        bytes.resize(size_t(size));
        size_t actual = 0;
        e = tb::FSReadFork(refNum, 0, bytes.data(), bytes.size(), &actual);
        if (e == tb::noErr && actual != bytes.size()) e = tb::eofErr;
    }
    const tb::OSErr closed = tb::FSCloseFork(refNum);
    // The fork is closed whether or not reading worked, and an earlier error takes precedence over
    // one from closing.
    if (e == tb::noErr) e = closed;
    if (e != tb::noErr) return Fail(err, e);
    return DecodeFilter(bytes.data(), bytes.size(), filter) || Fail(err, tb::eofErr);
}

bool DeleteFilterFromDisk(const unsigned char* name, tb::OSErr* err) {
    std::string fileName;
    if (!FilterFileName(name, fileName)) return Fail(err, tb::bdNamErr);
    tb::FSRef ref;
    // A name the user has no file for is told apart here: access denied if a shipped file answers
    // to it, not found otherwise.
    if (!UserFilterFile(fileName, ref))
        return Fail(err, CreateFSRefForFilter(name, nullptr) ? tb::OSErr(tb::afpAccessDenied) : tb::OSErr(tb::fnfErr));
    if (const tb::OSErr e = tb::FSDeleteObject(ref); e != tb::noErr) return Fail(err, e);
    return true;
}
