// The archive engine's limits: listings whose few entries imply more folders
// than could be accepted, or paths deeper than a catalog holds, are refused
// before their trees grow past the limit, for Zip and for the lister alike.
#include "Toolbox/ArchiveEngine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

void PutLE16(std::string& out, uint16_t v) {
    // The low byte goes first, as Zip wants its numbers: 0x0102 is written as 02 01. Every header
    // field below goes through this or the 32-bit form, so the files come out the same whatever
    // the byte order of the machine.
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void PutLE32(std::string& out, uint32_t v) {
    PutLE16(out, uint16_t(v & 0xFFFF));
    PutLE16(out, uint16_t(v >> 16));
}

// A Zip of empty stored files under these names: local headers, the central
// directory and its end record, nothing more.
void WriteZip(const std::string& path, const std::vector<std::string>& names) {
    // Local headers and central directory grow side by side in one pass. The end record needs the
    // final sizes of both, so it can be made only after the loop.
    std::string local, central;
    for (const std::string& name : names) {
        // Taken before this entry's header is appended, so that it points at the header's first
        // byte. The first entry gets 0, the second the length of the first header and name.
        const uint32_t offset = uint32_t(local.size());
        local += "PK\x03\x04";
        PutLE16(local, 20);                        // version needed
        for (int i = 0; i < 4; ++i) PutLE16(local, 0);  // flags, method, time, date
        for (int i = 0; i < 3; ++i) PutLE32(local, 0);  // crc, sizes
        // The length field has 16 bits, so a name must stay below 65,536 bytes. The longest used
        // here, 15,000 components of mostly two bytes each, comes to about 30,000.
        PutLE16(local, uint16_t(name.size()));
        PutLE16(local, 0);
        local += name;
        central += "PK\x01\x02";
        PutLE16(central, 20);
        PutLE16(central, 20);
        for (int i = 0; i < 4; ++i) PutLE16(central, 0);
        for (int i = 0; i < 3; ++i) PutLE32(central, 0);
        PutLE16(central, uint16_t(name.size()));
        for (int i = 0; i < 4; ++i) PutLE16(central, 0);  // extra, comment, disk, internal attributes
        PutLE32(central, 0);                             // external attributes
        PutLE32(central, offset);
        central += name;
    }
    std::string end = "PK\x05\x06";
    PutLE32(end, 0);
    // The count stands twice, for this disk and for the whole archive; an archive on one disk has
    // the same number in both. Being 16 bits wide, it limits these files to 65,535 names.
    PutLE16(end, uint16_t(names.size()));
    PutLE16(end, uint16_t(names.size()));
    PutLE32(end, uint32_t(central.size()));
    PutLE32(end, uint32_t(local.size()));
    PutLE16(end, 0);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller opens it.
    std::ofstream(path, std::ios::binary) << local << central << end;
}

// `count` paths of `depth` components each; with `distinct` every path has
// folders of its own, else they share all but the file.
std::vector<std::string> DeepPaths(int count, int depth, bool distinct) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // This gives the first component, the loop adds depth - 2 more and the file is the last.
        // With depth 3, path 0 is "d/d/f0", or "0/d/f0" when distinct. The number at the front is
        // enough to keep whole branches apart.
        std::string p = distinct ? std::to_string(i) + "/" : "d/";
        for (int c = 2; c < depth; ++c) p += "d/";
        paths.push_back(p + "f" + std::to_string(i));
    }
    return paths;
}

// What one attempt to open gave: the engine's result, and how many tree nodes it made on the way,
// whether or not it succeeded.
struct Opened {
    tb::OSErr err;
    uint64_t nodesMade;
};

Opened OpenThroughTheEngine(const std::string& path) {
    // The node counter runs on from one archive to the next, so only the difference between two
    // readings belongs to this one.
    const uint64_t before = tb::ArchiveEngineNodesMade();
    tb::ArchiveEngine* engine = nullptr;
    tb::ArchiveFSObject* file = nullptr;
    tb::ArchiveRef* archive = nullptr;
    tb::FSRef ref;
    EXPECT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    EXPECT_EQ(tb::OpenStuffItEngine(engine), tb::noErr);
    EXPECT_EQ(tb::NewFSObjectFromFSRef(ref, 0, file), tb::noErr);
    EXPECT_EQ(tb::AcquireArchive(engine, file, archive), tb::noErr);
    // The file object goes before the archive is opened, so the archive reference has to manage
    // without it.
    tb::DisposeFSObject(file);
    const tb::OSErr err = tb::OpenArchive(engine, archive, 7);
    // Only an archive that opened is closed, but the reference is released either way, and before
    // the engine it was acquired from is closed.
    if (err == tb::noErr) tb::CloseArchive(archive);
    tb::ReleaseArchive(archive);
    tb::CloseStuffItEngine(engine);
    return {err, tb::ArchiveEngineNodesMade() - before};
}

constexpr uint64_t kMostNodes = uint64_t(tb::kArchiveMaxEntries) + 1;  // the root and the entries

// The cases fall on both sides of two limits. 300 paths sharing 14,999 folders make only some
// 15,300 nodes, so depth alone refuses them. Paths with folders of their own cost depth nodes
// each: 600 x 2,000 is 1,200,000 and too many, 400 x 2,000 is 800,000 and accepted.
TEST(ArchiveEngineLimits, ZipsThatImplyTooMuchAreRefusedBeforeTheirTreesGrow) {
    qvtest::TempDir dir;
    struct Case {
        const char* why;
        int entries, depth;
        bool distinct;
        bool accepted;
    } cases[] = {
        {"300 paths of 15,000 folders", 300, 15000, false, false},
        {"600 paths of 2,000 folders of their own", 600, 2000, true, false},
        {"paths as deep as a catalog holds", 300, int(tb::kArchiveMaxDepth), false, true},
        {"one component more", 3, int(tb::kArchiveMaxDepth) + 1, false, false},
        {"400 paths of 2,000 folders of their own", 400, 2000, true, true},
    };
    for (const Case& c : cases) {
        // Each round writes over the same file, which works because the stream truncates it and
        // the round before has released its archive.
        const std::string path = dir / "a.zip";
        WriteZip(path, DeepPaths(c.entries, c.depth, c.distinct));
        const Opened opened = OpenThroughTheEngine(path);
        EXPECT_EQ(opened.err, c.accepted ? tb::OSErr(tb::noErr) : tb::OSErr(tb::kArchiveDamaged)) << c.why;
        // Checked for refused archives as well: a tree built in full and only then refused would
        // give the right error but fail here.
        EXPECT_LE(opened.nodesMade, kMostNodes) << c.why;
    }
    // Refused archives must have given back their references too, not just the ones that opened.
    EXPECT_EQ(tb::ArchiveEngineLiveReferences(), 0u);
}

// The lister's listings meet the same limits; a fake lister stands for it.
TEST(ArchiveEngineLimits, ListerListingsThatImplyTooMuchAreRefused) {
    qvtest::TempDir dir;
    const std::string bin = dir / "bin";
    mkdir(bin.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", bin.c_str(), 1);
    // With PATH holding only this folder, the script is the lsar that is found, and it must name
    // /bin/cat in full. It ignores its arguments and prints whatever listing.json holds at that
    // moment, so each case only has to rewrite that file.
    std::ofstream(bin + "/lsar") << "#!/bin/sh\nexec /bin/cat '" << (dir / "listing.json") << "'\n";
    chmod((bin + "/lsar").c_str(), 0755);
    // The signature is what gets the file sent to the lister; the filler behind it is never read
    // by the script.
    std::ofstream(dir / "x.sitx") << "StuffIt!" << std::string(100, 'q');
    struct Case {
        const char* why;
        int entries, depth;
        bool distinct, accepted;
    } cases[] = {
        {"paths of 15,000 folders", 300, 15000, false, false},
        {"600 paths of 2,000 folders of their own", 600, 2000, true, false},
        {"paths as deep as a catalog holds", 10, int(tb::kArchiveMaxDepth), false, true},
    };
    for (const Case& c : cases) {
        std::ofstream listing(dir / "listing.json");
        listing << "{\"lsarContents\": [";
        const std::vector<std::string> paths = DeepPaths(c.entries, c.depth, c.distinct);
        // The names consist of digits, letters and slashes, so they need no JSON escaping.
        for (size_t i = 0; i < paths.size(); ++i) listing << (i ? "," : "") << "{\"XADFileName\": \"" << paths[i] << "\"}";
        listing << "]}";
        // The script reads the file from another process, so the text must have left the stream's
        // buffer before the archive is opened.
        listing.close();
        const Opened opened = OpenThroughTheEngine(dir / "x.sitx");
        EXPECT_EQ(opened.err, c.accepted ? tb::OSErr(tb::noErr) : tb::OSErr(tb::kArchiveDamaged)) << c.why;
        EXPECT_LE(opened.nodesMade, kMostNodes) << c.why;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

// The first bytes decide whether the lister is worth a process.
TEST(ArchiveEngineLimits, OnlyListedFormatsGoToTheLister) {
    // Pads a head with zeros to the full signature length. The last two cases leave this out on
    // purpose, to try input that is too short.
    auto bytes = [](std::string s) {
        s.resize(tb::kArchiveSignatureBytes, '\0');
        return s;
    };
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. A MacBinary header begins with that zero, then the length of the name, here 5 for
    // "a.sit".
    std::string macBinary = bytes(std::string("\0\5a.sit", 7));
    // In MacBinary the file type sits at offset 65, so it is the type that marks this head as
    // StuffIt's.
    macBinary.replace(65, 4, "SITD");
    std::string notMacBinary = macBinary;
    // MacBinary keeps byte 74 zero. One changed byte makes the head an ordinary file, though name
    // and type still match.
    notMacBinary[74] = 1;
    // The two "ST46" heads differ only in their last letter, so the mark at offset 10 must match
    // as well as the first four bytes.
    struct Case {
        std::string head;
        bool listed;
    } cases[] = {
        {bytes("StuffIt!"), true},
        {bytes("StuffIt (c)1997-2002"), true},
        {bytes(std::string("ST46\0\0\0\0\0\0rLau", 14)), true},
        {bytes(std::string("SIT!\0\0\0\0\0\0rLau", 14)), true},
        {bytes(std::string("ST46\0\0\0\0\0\0rLaX", 14)), false},
        {macBinary, true},
        {notMacBinary, false},
        {bytes("PK\x03\x04"), false},
        {bytes("just some text"), false},
        {"StuffIt", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tb::ArchiveListerReads(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.listed)
            << c.head.substr(0, 20);
}

}  // namespace
