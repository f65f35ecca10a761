/*
 * Checks that Finder info, resource forks and comments survive parsing, reading and writing, and
 * that damaged bytes are refused. Some tests hand byte images built in memory straight to the
 * parsers, first whole, then with single fields spoiled or the end cut off. The fixture tests put
 * attributes and "._" sidecars on real files in a temporary folder and read them back through the
 * metadata calls, where an attribute wins over a sidecar. Tests that need user attributes or mount
 * rights skip themselves where these are lacking.
 */
#include "Toolbox/FinderInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Toolbox/Endian.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace tb;
using qvtest::Bytes;
using qvtest::FinderInfoSpec;
using qvtest::TempDir;
using qvtest::TreeBuilder;

namespace {

// The flags mix a named bit with 0x000C, so a reader that keeps only the bits it knows fails
// ExpectText.
const FinderInfoSpec kText{qvtest::FourCC("TEXT"), qvtest::FourCC("ttxt"), uint16_t(kHasCustomIcon | 0x000C)};

// Gives the same bytes on each call, so tests can build a fork from one call and compare the
// result with another. In the version text 2.3.1b7, the digits 3 and 1 are the two halves of 0x31.
Bytes VersBody() { return qvtest::VersResource(2, 0x31, 0x60, 7, "2.3.1b7"); }

void ExpectText(const FinderInfo& fi) {
    EXPECT_EQ(fi.fdType, FourCC("TEXT"));
    EXPECT_EQ(fi.fdCreator, FourCC("ttxt"));
    EXPECT_EQ(fi.fdFlags, kHasCustomIcon | 0x000C);
}

// Gives each test its own temporary folder and a builder working inside it. Tests set files up
// through the tree and then go through Ref or Read, which take names relative to that folder.
class FinderInfoFiles : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests may assume that
    // attributes can be set.
    void SetUp() override {
        if (!qvtest::XattrsSupported(dir.path()))
            GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
    }
    // Fills in the path without asking the disk, so a test can also refer to a file that does not
    // exist, as with "missing".
    FSRef Ref(const std::string& rel) {
        FSRef r;
        r.path = tree.Path(rel);
        return r;
    }
    NodeMetadata Read(const std::string& rel) {
        NodeMetadata md;
        // Starts as true so that the call has to clear it; a flag left untouched would fail the
        // check below.
        bool noXattrs = true;
        EXPECT_EQ(ReadNodeMetadata(tree.Path(rel), md, noXattrs), noErr);
        EXPECT_FALSE(noXattrs);
        return md;
    }
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are constructed in order of
    // declaration.
    TreeBuilder tree{dir.path()};
};

TEST(FinderInfoBytes, ParseAndFlattenRoundTrip) {
    FinderInfo fi;
    fi.fdType = FourCC("APPL");
    fi.fdCreator = FourCC("qVoR");
    fi.fdFlags = kIsAlias | kIsInvisible;
    // Negative and large values reveal sign and width slips: -3 is stored as FF FD and would come
    // back as 65533 if read unsigned.
    fi.fdLocation.v = -3;
    fi.fdLocation.h = 300;
    fi.fdFldr = 0xFFFE;
    // Left uninitialised on purpose of the check below: bytes 16 to 31 are zero only if flattening
    // writes them.
    uint8_t flat[32];
    FlattenFinderInfo(fi, flat);
    EXPECT_EQ(GetBE32(flat), FourCC("APPL"));
    EXPECT_EQ(GetBE16(flat + 8), kIsAlias | kIsInvisible);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(flat[i], 0);
    FinderInfo back;
    ASSERT_TRUE(ParseFinderInfo(flat, sizeof flat, back));
    EXPECT_EQ(back.fdType, fi.fdType);
    EXPECT_EQ(back.fdCreator, fi.fdCreator);
    EXPECT_EQ(back.fdFlags, fi.fdFlags);
    EXPECT_EQ(back.fdLocation.v, -3);
    EXPECT_EQ(back.fdLocation.h, 300);
    EXPECT_EQ(back.fdFldr, 0xFFFE);
    // The fields take 4 + 4 + 2 + 2 + 2 + 2 = 16 bytes, so 15 is the longest input that must be
    // refused.
    EXPECT_FALSE(ParseFinderInfo(flat, 15, back));
}

TEST(FinderInfoAppleDouble, ReadsFinderInfoAndResourceForkEntry) {
    const Bytes fork = qvtest::ResourceForkWithVers(VersBody());
    const Bytes image = qvtest::AppleDoubleImage(&kText, fork);
    NodeMetadata md;
    uint64_t offset = 0;
    ASSERT_TRUE(ParseAppleDouble(image.data(), image.size(), md, &offset));
    ASSERT_TRUE(md.hasFinderInfo);
    ExpectText(md.finderInfo);
    ASSERT_TRUE(md.hasResourceFork);
    EXPECT_EQ(md.rsrcLogicalSize, fork.size());
    // The fork is the last entry in this image, so everything from the reported offset to the end
    // must equal it.
    EXPECT_EQ(Bytes(image.begin() + long(offset), image.end()), fork);

    const Bytes onlyInfo = qvtest::AppleDoubleImage(&kText, {});
    // The offset argument may be left out. md still holds the first parse, so the missing fork
    // below also shows that old results are cleared.
    ASSERT_TRUE(ParseAppleDouble(onlyInfo.data(), onlyInfo.size(), md));
    EXPECT_TRUE(md.hasFinderInfo);
    EXPECT_FALSE(md.hasResourceFork);
}

TEST(FinderInfoResourceMap, FindsTheResourceAmongOthers) {
    // "vers" 2 comes before "vers" 1 and holds other bytes, so a search that matches the type but
    // not the ID returns the wrong body.
    const Bytes fork = qvtest::ResourceForkBuilder()
                           .Add(FourCC("STR "), 128, {'a', 'b'})
                           .Add(FourCC("vers"), 2, {9, 9, 9, 9})
                           .Add(FourCC("vers"), 1, VersBody())
                           .Add(FourCC("ICN#"), 1, Bytes(256, 0xFF))
                           .Build();
    Bytes out;
    ASSERT_TRUE(GetResourceFromFork(fork.data(), fork.size(), FourCC("vers"), 1, out));
    EXPECT_EQ(out, VersBody());
    ASSERT_TRUE(GetResourceFromFork(fork.data(), fork.size(), FourCC("ICN#"), 1, out));
    EXPECT_EQ(out.size(), 256u);
    // out still holds the 256 icon bytes here; a failed search has to empty it, which is checked
    // after the second miss.
    EXPECT_FALSE(GetResourceFromFork(fork.data(), fork.size(), FourCC("vers"), 3, out));
    EXPECT_FALSE(GetResourceFromFork(fork.data(), fork.size(), FourCC("MENU"), 1, out));
    EXPECT_TRUE(out.empty());
    const Bytes empty = qvtest::ResourceForkBuilder().Build();
    EXPECT_FALSE(GetResourceFromFork(empty.data(), empty.size(), FourCC("vers"), 1, out));
}

// --- Damaged input ----------------------------------------------------------

void Put32At(Bytes& b, size_t at, uint32_t v) { PutBE32(b.data() + at, v); }
// Like its 32-bit twin, writes big-endian and checks no bounds, so the position must lie inside
// the buffer.
void Put16At(Bytes& b, size_t at, uint16_t v) { PutBE16(b.data() + at, v); }

TEST(FinderInfoMalformed, AppleDoubleImages) {
    // The positions below follow the image layout: magic at 0, version at 4, entry count at 24,
    // then entries of 12 bytes from 26. Each entry holds an ID, an offset at +4 and a length at
    // +8. Finder info is the first entry, at 26, and the fork the second, at 38. In the wrap case
    // 0xFFFFFFF0 + 0x20 becomes 0x10 in 32 bits, which would pass a plain test against the end.
    const Bytes good = qvtest::AppleDoubleImage(&kText, qvtest::ResourceForkWithVers(VersBody()));
    struct Case { const char* what; std::function<void(Bytes&)> damage; };
    const Case cases[] = {
        {"wrong magic", [](Bytes& b) { Put32At(b, 0, 0x00051608); }},
        {"unknown version", [](Bytes& b) { Put32At(b, 4, 0x00030000); }},
        {"entry count past the end", [](Bytes& b) { Put16At(b, 24, 5000); }},
        {"entry offset past the end", [](Bytes& b) { Put32At(b, 26 + 4, uint32_t(b.size() + 1)); }},
        {"entry length past the end", [](Bytes& b) { Put32At(b, 26 + 8, uint32_t(b.size())); }},
        {"offset and length wrap around", [](Bytes& b) { Put32At(b, 38 + 4, 0xFFFFFFF0); Put32At(b, 38 + 8, 0x20); }},
        {"fork length lies", [](Bytes& b) { Put32At(b, 38 + 8, 0xFFFFFFFF); }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so one damage can't hide another.
        Bytes b = good;
        c.damage(b);
        NodeMetadata md;
        EXPECT_FALSE(ParseAppleDouble(b.data(), b.size(), md)) << c.what;
    }
    // Every truncation: the header and table cut short, or entries past the end.
    for (size_t len = 0; len < good.size(); ++len) {
        NodeMetadata md;
        EXPECT_FALSE(ParseAppleDouble(good.data(), len, md)) << "cut at " << len;
    }
    // A Finder info entry too short to hold Finder info is not Finder info.
    Bytes shortInfo = qvtest::AppleDoubleImage(&kText, {});
    // Sets the first entry's length to 8, less than the 16 bytes the fields need. The image as a
    // whole stays valid, so parsing succeeds and only the Finder info is missing.
    Put32At(shortInfo, 26 + 8, 8);
    NodeMetadata md;
    EXPECT_TRUE(ParseAppleDouble(shortInfo.data(), shortInfo.size(), md));
    EXPECT_FALSE(md.hasFinderInfo);
    // A null pointer is refused even when the length claims there is data.
    EXPECT_FALSE(ParseAppleDouble(nullptr, 100, md));
}

TEST(FinderInfoMalformed, ResourceMaps) {
    const Bytes good = qvtest::ResourceForkWithVers(VersBody());
    // The fork starts with four words: data offset at 0, map offset at 4, data length at 8 and map
    // length at 12. The type list lies 28 bytes into the map and opens with a 2-byte count. As
    // there is one type, its 8-byte entry is followed directly by the reference list: with the map
    // at 400, the type list is at 428 and the reference list at 438.
    const size_t map = GetBE32(good.data() + 4);
    const size_t typeList = map + 28;
    const size_t refList = typeList + 2 + 8;
    struct Case { const char* what; std::function<void(Bytes&)> damage; };
    // The two count cases also spoil the entry that would match, by clearing the type or changing
    // the ID to 9. Otherwise the search would succeed at the first entry and never run on to where
    // the false count leads.
    const Case cases[] = {
        {"data offset past the end", [](Bytes& b) { Put32At(b, 0, uint32_t(b.size() + 4)); }},
        {"data length past the end", [](Bytes& b) { Put32At(b, 8, 0x7FFFFFFF); }},
        {"map offset past the end", [](Bytes& b) { Put32At(b, 4, uint32_t(b.size())); }},
        {"map length past the end", [](Bytes& b) { Put32At(b, 12, 0xFFFFFFFF); }},
        {"map shorter than its header", [](Bytes& b) { Put32At(b, 12, 20); }},
        {"type list past the map", [map](Bytes& b) { Put16At(b, map + 24, 0xFFF0); }},
        {"type count lies", [typeList](Bytes& b) { Put16At(b, typeList, 0x7FFE); Put32At(b, typeList + 2, 0); }},
        {"reference count lies", [typeList](Bytes& b) { Put16At(b, typeList + 2 + 4, 0x7FFF); Put16At(b, typeList + 2 + 8 + 0, 9); }},
        {"reference list past the map", [typeList](Bytes& b) { Put16At(b, typeList + 2 + 6, 0xFFF0); }},
        {"resource offset past the data", [refList](Bytes& b) { Put32At(b, refList + 4, 0x00FFFFF0); }},
        {"resource length lies", [](Bytes& b) { Put32At(b, 256, 0x00100000); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        Bytes out;
        EXPECT_FALSE(GetResourceFromFork(b.data(), b.size(), FourCC("vers"), 1, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    for (size_t len = 0; len < good.size(); ++len) {
        // The cut bytes get a buffer of their own, so a read past the end can't land unnoticed in
        // the rest of the good fork.
        Bytes cut(good.begin(), good.begin() + long(len));
        Bytes out;
        EXPECT_FALSE(GetResourceFromFork(cut.data(), cut.size(), FourCC("vers"), 1, out)) << "cut at " << len;
    }
    Bytes out;
    EXPECT_FALSE(GetResourceFromFork(nullptr, 0, FourCC("vers"), 1, out));
}

// --- Metadata on real files ---------------------------------------------------

Bytes AfpInfo(const FinderInfoSpec& spec) {
    Bytes b{'A', 'F', 'P', 0, 0, 0, 1, 0};
    // The Finder info must start at byte 16, and the whole record is padded to 60 bytes.
    b.resize(16, 0);
    Bytes fi = qvtest::FinderInfoBytes(spec);
    b.insert(b.end(), fi.begin(), fi.end());
    b.resize(60, 0);
    return b;
}

// The same Finder info is stored in three differently named attributes and in a sidecar, and each
// must read back alike. The files get one source apiece, so a reader that skips a place can't be
// saved by another.
TEST_F(FinderInfoFiles, ReadsEachPlaceFinderInfoIsKept) {
    tree.File("user", 1);
    ASSERT_TRUE(tree.SetFinderInfo("user", kText));
    tree.File("netatalk", 1);
    ASSERT_TRUE(tree.SetXattr("netatalk", "user.org.netatalk.Metadata", qvtest::AppleDoubleImage(&kText, {})));
    tree.File("samba", 1);
    ASSERT_TRUE(tree.SetXattr("samba", "user.DosStream.AFP_AfpInfo:$DATA", AfpInfo(kText)));
    tree.File("sidecar", 1);
    tree.AppleDouble("sidecar", &kText);
    for (const char* name : {"user", "netatalk", "samba", "sidecar"}) {
        NodeMetadata md = Read(name);
        ASSERT_TRUE(md.hasFinderInfo) << name;
        ExpectText(md.finderInfo);
        EXPECT_FALSE(md.hasResourceFork) << name;
    }
    tree.File("plain", 1);
    EXPECT_FALSE(Read("plain").hasFinderInfo);
    tree.File("bad-samba", 1);
    Bytes bad = AfpInfo(kText);
    // Breaks the signature. The attribute is then ignored as if absent: Read still expects noErr,
    // and only the Finder info is missing.
    bad[0] = 'X';
    ASSERT_TRUE(tree.SetXattr("bad-samba", "user.DosStream.AFP_AfpInfo:$DATA", bad));
    EXPECT_FALSE(Read("bad-samba").hasFinderInfo);
}

TEST_F(FinderInfoFiles, AttributesComeBeforeTheSidecar) {
    tree.File("both", 1);
    ASSERT_TRUE(tree.SetFinderInfo("both", kText));
    // Differs from kText in type, creator and flags, so ExpectText tells which source was used.
    const FinderInfoSpec other{qvtest::FourCC("BINA"), qvtest::FourCC("????"), 0};
    const Bytes fork = qvtest::ResourceForkWithVers(VersBody());
    tree.AppleDouble("both", &other, fork);
    NodeMetadata md = Read("both");
    ExpectText(md.finderInfo);
    ASSERT_TRUE(md.hasResourceFork);  // the fork still comes from the sidecar
    EXPECT_EQ(md.rsrcLogicalSize, fork.size());
}

TEST_F(FinderInfoFiles, ResourceForksFromTheAttributeOrTheSidecar) {
    const Bytes fork = qvtest::ResourceForkWithVers(VersBody());
    tree.File("xattr", 1);
    ASSERT_TRUE(tree.SetResourceForkXattr("xattr", fork));
    tree.File("sidecar", 1);
    tree.AppleDouble("sidecar", nullptr, fork);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("xattr").c_str(), &st), 0);
    // Rounds up to whole blocks: with 4096-byte blocks a 400-byte fork gives (400 + 4095) / 4096 =
    // 1 block, so 4096. Both files lie in the same folder, so one block size serves for both.
    const uint64_t physical = (fork.size() + st.st_blksize - 1) / st.st_blksize * st.st_blksize;
    for (const char* name : {"xattr", "sidecar"}) {
        NodeMetadata md = Read(name);
        ASSERT_TRUE(md.hasResourceFork) << name;
        EXPECT_EQ(md.rsrcLogicalSize, fork.size()) << name;
        EXPECT_EQ(md.rsrcPhysicalSize, physical) << name;
        Bytes read;
        ASSERT_EQ(ReadResourceFork(Ref(name), read), noErr) << name;
        EXPECT_EQ(read, fork) << name;
        Bytes vers;
        ASSERT_TRUE(GetResourceFromFork(read.data(), read.size(), FourCC("vers"), 1, vers)) << name;
        EXPECT_EQ(vers, VersBody());
    }
    tree.File("none", 1);
    Bytes read;
    // A file without a fork, a folder and a missing file all give the same error, so callers can't
    // tell them apart by it.
    EXPECT_EQ(ReadResourceFork(Ref("none"), read), fnfErr);
    tree.Folder("folder");
    EXPECT_EQ(ReadResourceFork(Ref("folder"), read), fnfErr);
    EXPECT_EQ(ReadResourceFork(Ref("missing"), read), fnfErr);
    // A sidecar whose fork entry runs past its end yields no fork.
    tree.File("damaged", 1);
    Bytes image = qvtest::AppleDoubleImage(nullptr, fork);
    // Cuts the end off while the entry table keeps the full length. The sidecar is then written as
    // raw bytes, since the builder would make a consistent one.
    image.resize(image.size() - 10);
    tree.FileWithBytes("._damaged", image);
    EXPECT_EQ(ReadResourceFork(Ref("damaged"), read), fnfErr);
    EXPECT_FALSE(Read("damaged").hasResourceFork);
}

// FinderInfo covers only the first 16 of the 32 bytes, and flattening zeroes the rest. The writer
// therefore has to merge with the attribute already there, or the marker at byte 20 would be lost.
TEST_F(FinderInfoFiles, WritesToTheAttributeKeepingTheExtendedHalf) {
    tree.File("f", 1);
    Bytes existing = qvtest::FinderInfoBytes(kText);
    existing[20] = 0x5A;  // extended Finder info the Finder keeps
    ASSERT_TRUE(tree.SetXattr("f", "user.com.apple.FinderInfo", existing));
    FinderInfo fi;
    fi.fdType = FourCC("PDF ");
    fi.fdCreator = FourCC("prvw");
    fi.fdFlags = kIsInvisible;
    ASSERT_EQ(WriteFinderInfo(Ref("f"), fi), noErr);
    uint8_t raw[32];
    // Read directly, because the marker byte lies outside what the parsed structure can show.
    ASSERT_EQ(getxattr(tree.Path("f").c_str(), "user.com.apple.FinderInfo", raw, sizeof raw), 32);
    EXPECT_EQ(GetBE32(raw), FourCC("PDF "));
    EXPECT_EQ(raw[20], 0x5A);
    NodeMetadata md = Read("f");
    EXPECT_EQ(md.finderInfo.fdCreator, FourCC("prvw"));
    EXPECT_EQ(md.finderInfo.fdFlags, kIsInvisible);
    // No sidecar may appear when the attribute could be written.
    EXPECT_NE(access(tree.Path("._f").c_str(), F_OK), 0);
}

// Links take no user attributes, so their Finder info goes to a sidecar.
TEST_F(FinderInfoFiles, WritesASidecarWhereAttributesAreRefused) {
    // Nothing named "target" is made in this test, so the write has to act on the link itself;
    // following it would find no file.
    tree.Symlink("link", "target");
    FinderInfo fi;
    fi.fdType = FourCC("fdrp");
    fi.fdCreator = FourCC("MACS");
    fi.fdFlags = kIsAlias;
    ASSERT_EQ(WriteFinderInfo(Ref("link"), fi), noErr);
    NodeMetadata md;
    ASSERT_EQ(ReadAppleDoubleFile(tree.Path("._link"), md), noErr);
    EXPECT_EQ(md.finderInfo.fdType, FourCC("fdrp"));
    EXPECT_EQ(md.finderInfo.fdFlags, kIsAlias);

    // A sidecar holding only a fork gains the Finder info and keeps the fork.
    const Bytes fork = qvtest::ResourceForkWithVers(VersBody());
    tree.Symlink("link2", "target");
    // The null argument leaves Finder info out, so the write has to add an entry and carry the
    // fork over to the new image.
    tree.AppleDouble("link2", nullptr, fork);
    ASSERT_EQ(WriteFinderInfo(Ref("link2"), fi), noErr);
    uint64_t offset = 0;
    int fd = open(tree.Path("._link2").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Bytes image(4096);
    image.resize(size_t(read(fd, image.data(), image.size())));
    close(fd);
    ASSERT_TRUE(ParseAppleDouble(image.data(), image.size(), md, &offset));
    EXPECT_EQ(md.finderInfo.fdCreator, FourCC("MACS"));
    // The end is taken from the logical size and not from the end of the image, so the check holds
    // even if the fork is not the last entry.
    EXPECT_EQ(Bytes(image.begin() + long(offset), image.begin() + long(offset + md.rsrcLogicalSize)), fork);

    // A "._name" that is not AppleDouble is somebody's file: it is left alone.
    tree.Symlink("link3", "target");
    tree.FileWithBytes("._link3", {'n', 'o', 't', ' ', 'A', 'D'});
    EXPECT_EQ(WriteFinderInfo(Ref("link3"), fi), paramErr);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("._link3").c_str(), &st), 0);
    // The six bytes written above are still the whole file.
    EXPECT_EQ(st.st_size, 6);
}

TEST_F(FinderInfoFiles, CommentsRoundTrip) {
    tree.File("f", 1);
    std::string text;
    // A file that never had a comment reads as empty without an error, the same answer as after an
    // empty comment is written.
    EXPECT_EQ(ReadFinderComment(Ref("f"), text), noErr);
    EXPECT_EQ(text, "");
    ASSERT_EQ(WriteFinderComment(Ref("f"), "Résumé, final"), noErr);
    EXPECT_EQ(ReadFinderComment(Ref("f"), text), noErr);
    EXPECT_EQ(text, "Résumé, final");
    ASSERT_EQ(WriteFinderComment(Ref("f"), ""), noErr);
    EXPECT_EQ(ReadFinderComment(Ref("f"), text), noErr);
    EXPECT_EQ(text, "");
    EXPECT_EQ(WriteFinderComment(Ref("missing"), "x"), fnfErr);
}

TEST(FinderInfoVolumes, TellsWhetherAFileSystemKeepsAttributes) {
    TempDir dir;
    // Only the positive answer is tested here; the negative one needs a file system known to keep
    // no attributes, hence the mount below.
    if (qvtest::XattrsSupported(dir.path())) {
        EXPECT_TRUE(FileSystemKeepsXattrs(dir.path()));
    }
    TreeBuilder tree(dir.path());
    const std::string ram = tree.Folder("ram");
    // Taken before the mount and held to the end of the test, past the unmounting.
    qvtest::MountTableLock mounts;
    if (mount("qvtest", ram.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount ramfs here (" << std::strerror(errno) << "): needs root and mount rights";
    tree.File("ram/file", 3);
    EXPECT_FALSE(FileSystemKeepsXattrs(ram));
    EXPECT_FALSE(FileSystemKeepsXattrs(tree.Path("ram/file")));
    NodeMetadata md;
    // Starts as false, the reverse of Read, so here the call has to set it. Lack of attributes is
    // reported through this flag and not as an error.
    bool noXattrs = false;
    EXPECT_EQ(ReadNodeMetadata(tree.Path("ram/file"), md, noXattrs), noErr);
    EXPECT_TRUE(noXattrs);
    EXPECT_FALSE(md.hasFinderInfo);
    // Has to run before the temporary folder is removed. The checks above are EXPECTs, so a failed
    // one does not return early and leave the mount behind. MNT_DETACH takes it out of the tree
    // even if something still uses it.
    umount2(ram.c_str(), MNT_DETACH);
}

}  // namespace
