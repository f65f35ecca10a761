// Document aliases: made and resolved again, found by the volume's UUID when
// the path no longer leads there, and damaged records refused.
#include "Toolbox/Aliases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Toolbox/Endian.h"
#include "Toolbox/Volumes.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

using namespace tb;
using qvtest::TempDir;
using qvtest::WriteFileBytes;

namespace {

// A record in the alias layout with the fields given.
std::vector<uint8_t> AliasRecord(const std::string& uuid, const std::string& relative, const std::string& absolute,
                                 uint16_t version = 1) {
    // The layout is a 4-byte tag, a 2-byte total size and a 2-byte version, then three strings,
    // each behind a 2-byte length. Numbers are big-endian.
    std::vector<uint8_t> out;
    BEWriter w(out);
    w.U32(kDocumentAliasTag);
    // The size is not known yet. This zero holds its place at offset 4 until the finished length
    // is patched in.
    w.U16(0);
    w.U16(version);
    for (const std::string* s : {&uuid, &relative, &absolute}) {
        w.U16(uint16_t(s->size()));
        // Bytes are copied by count, so a NUL inside a string survives into the record.
        w.Bytes(s->data(), s->size());
    }
    w.PatchU16(4, uint16_t(out.size()));
    return out;
}

TEST(Aliases, AFileIsFoundAgainByItsPath) {
    TempDir dir;
    WriteFileBytes(dir / "doc.qvc", {1});
    FSRef ref, back;
    ASSERT_EQ(FSPathMakeRef(dir / "doc.qvc", ref), noErr);
    std::vector<uint8_t> alias;
    ASSERT_EQ(FSNewAliasMinimal(ref, alias), noErr);
    EXPECT_EQ(GetBE32(alias.data()), kDocumentAliasTag);
    // The size stored in the record must cover all of it, with no spare bytes behind.
    EXPECT_EQ(GetAliasSize(alias.data(), alias.size()), alias.size());
    ASSERT_EQ(FSResolveAlias(alias.data(), alias.size(), back), noErr);
    EXPECT_EQ(back.path, ref.path);

    // Gone, or no longer a regular file: not found.
    std::filesystem::remove(dir / "doc.qvc");
    EXPECT_EQ(FSResolveAlias(alias.data(), alias.size(), back), fnfErr);
    std::filesystem::create_directory(dir / "doc.qvc");
    EXPECT_EQ(FSResolveAlias(alias.data(), alias.size(), back), fnfErr);
    std::filesystem::remove(dir / "doc.qvc");
    WriteFileBytes(dir / "other", {1});
    // The link leads to an existing regular file and is refused all the same: the path itself has
    // to be the file.
    ASSERT_EQ(symlink((dir / "other").c_str(), (dir / "doc.qvc").c_str()), 0);
    EXPECT_EQ(FSResolveAlias(alias.data(), alias.size(), back), fnfErr);
    // No alias is made of what is not a file.
    EXPECT_EQ(FSNewAliasMinimal(ref, alias), fnfErr);
}

TEST(Aliases, AMovedMountIsFoundByTheVolumesUUID) {
    FSRefreshVolumes();
    TempDir dir;
    WriteFileBytes(dir / "doc.qvc", {1});
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    if (FSGetVolumeForPath(dir.path(), volume) != noErr || FSGetVolumeInfo(volume, info) != noErr ||
        info.uuid.empty()) GTEST_SKIP() << "the temporary folder's volume has no UUID here";
    // The root mount already ends in a slash and others need one added, so that the relative path
    // starts without one. With "/mnt" and "/mnt/x/doc.qvc" it is "x/doc.qvc".
    std::string mount = info.mountPoint == "/" ? "/" : info.mountPoint + "/";
    ASSERT_EQ((dir / "doc.qvc").compare(0, mount.size(), mount), 0);
    const std::string relative = (dir / "doc.qvc").substr(mount.size());
    FSRef back;
    // The absolute path leads nowhere, so only the UUID and the relative path can find the file.
    std::vector<uint8_t> moved = AliasRecord(info.uuid, relative, "/nowhere/doc.qvc");
    ASSERT_EQ(FSResolveAlias(moved.data(), moved.size(), back), noErr);
    EXPECT_EQ(back.path, dir / "doc.qvc");
    // The path below the mount point never climbs out of the volume.
    std::vector<uint8_t> climbing = AliasRecord(info.uuid, "a/../" + relative, "/nowhere");
    // Collapsed as text, this path would name the same file; the ".." in it is what is tested. The
    // record is well formed, so the answer is fnfErr and not paramErr.
    EXPECT_EQ(FSResolveAlias(climbing.data(), climbing.size(), back), fnfErr);
    std::vector<uint8_t> otherDisk = AliasRecord("no-such-uuid", relative, "/nowhere");
    EXPECT_EQ(FSResolveAlias(otherDisk.data(), otherDisk.size(), back), fnfErr);
}

TEST(AliasesMalformed, DamagedRecordsAreRefused) {
    TempDir dir;
    WriteFileBytes(dir / "doc.qvc", {1});
    // UUID and relative path are empty, which leaves the absolute path as the only way to the
    // file.
    const std::vector<uint8_t> good = AliasRecord("", "", dir / "doc.qvc");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Rows 3 to 5 start as copies of the good record and are damaged by index below, so the order
    // of this table matters. In the NUL row the part before the NUL is the real file's path, which
    // a reader stopping there would find.
    std::vector<Case> cases = {
        {"empty", {}},
        {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"size below the header", good},
        {"string past the record", good},
        {"another tag", good},
        {"version 2", AliasRecord("", "", dir / "doc.qvc", 2)},
        {"a Mac alias", {0, 0, 0, 0, 0, 12, 0, 2, 'a', 'b', 'c', 'd'}},
        {"a NUL in the path", AliasRecord("", "", dir / "doc.qvc" + std::string(1, '\0') + "x")},
    };
    // Sets the size field to 7, one less than the 8-byte header.
    cases[3].bytes[4] = 0, cases[3].bytes[5] = 7;
    // Two empty strings take 2 bytes each after the header, so this length sits at offset 12. A
    // high byte of 0xFF makes it at least 65280, far past the end.
    cases[4].bytes[12] = 0xFF;  // the absolute path's length
    cases[5].bytes[0] = 'x';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FSRef out;
        EXPECT_EQ(FSResolveAlias(c.bytes.data(), c.bytes.size(), out), paramErr);
        EXPECT_FALSE(out.IsValid());
    }
    FSRef out;
    // The undamaged record resolves, so each refusal above is due to its damage and not to the
    // file.
    EXPECT_EQ(FSResolveAlias(good.data(), good.size(), out), noErr);
}

}  // namespace
