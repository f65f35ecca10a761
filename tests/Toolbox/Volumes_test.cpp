/*
 * Checks how volumes are listed, numbered, found by path and found again through an alias, using
 * temporary folders and, where the machine allows it, real mounts. The set of volumes comes from
 * the mount table and two environment variables, so each change to these is followed by
 * FSRefreshVolumes before the next lookup. Reference numbers taken from a listing or a path then
 * lead to the volume's information, its special folders and its alias. The variables and the
 * volume list belong to the whole process, so they are put back after each test.
 */
#include "Toolbox/Volumes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Toolbox/Endian.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace tb;
using qvtest::TempDir;
using qvtest::TreeBuilder;

namespace {

// Folders standing as the only mounted volumes.
class VolumesTest : public ::testing::Test {
protected:
    // The refresh comes after both variables are gone, so the next test does not start with
    // folders that are about to be deleted.
    void TearDown() override {
        unsetenv("QUORVANE_VOLUMES");
        unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
        FSRefreshVolumes();
    }
    // The folders are joined with colons, so a path containing a colon would be split in two. The
    // second variable keeps the machine's own mounts out, which makes the number and order of
    // volumes predictable.
    void Use(const std::vector<std::string>& folders) {
        std::string list;
        for (const std::string& f : folders) list += (list.empty() ? "" : ":") + f;
        setenv("QUORVANE_VOLUMES", list.c_str(), 1);
        setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
        FSRefreshVolumes();
    }
    // Indexes start at 1 and the first error ends the walk, so the result has the order of the
    // listing.
    std::vector<FSVolumeRefNum> RefNums() {
        std::vector<FSVolumeRefNum> out;
        FSVolumeRefNum v;
        FSVolumeInfo info;
        for (int n = 1; FSGetVolumeInfoByIndex(n, v, info) == noErr; ++n) out.push_back(v);
        return out;
    }
    // A failed lookup is reported but does not stop the test; the caller then goes on with the
    // invalid number.
    FSVolumeRefNum VolumeOf(const std::string& path) {
        FSVolumeRefNum v = kFSInvalidVolumeRefNum;
        EXPECT_EQ(FSGetVolumeForPath(path, v), noErr) << path;
        return v;
    }
    // Members are built in the order of declaration, and the tree needs the path of the folder, so
    // dir has to come first.
    TempDir dir;
    TreeBuilder tree{dir.path()};
};

TEST_F(VolumesTest, ListedFoldersAreTheVolumes) {
    const std::string a = tree.Folder("Archive Disk");
    const std::string b = tree.Folder("Photos");
    tree.File("Photos/one.jpg", 10);
    // A folder that does not exist is dropped without an error: three are listed and two become
    // volumes.
    Use({a, b, tree.Path("does-not-exist")});
    std::vector<FSVolumeRefNum> refs = RefNums();
    ASSERT_EQ(refs.size(), 2u);
    FSVolumeRefNum v;
    FSVolumeInfo info;
    EXPECT_EQ(FSGetVolumeInfoByIndex(3, v, info), nsvErr);
    EXPECT_EQ(FSGetVolumeInfoByIndex(0, v, info), nsvErr);

    ASSERT_EQ(FSGetVolumeInfo(refs[1], info), noErr);
    EXPECT_EQ(info.name, "Photos");
    EXPECT_EQ(info.root.path, b);
    EXPECT_EQ(info.root.volume, refs[1]);
    EXPECT_EQ(info.mountPoint, b);
    // The counts stay 0 although the folder holds a file, so they cannot be used to tell whether a
    // volume is empty.
    EXPECT_EQ(info.fileCount, 0u);
    EXPECT_EQ(info.folderCount, 0u);
    struct statvfs vfs;
    ASSERT_EQ(statvfs(b.c_str(), &vfs), 0);
    // statvfs counts blocks in units of f_frsize, not f_bsize. The cast makes the product 64 bits
    // wide even where the block count is narrower.
    EXPECT_EQ(info.totalBytes, uint64_t(vfs.f_blocks) * vfs.f_frsize);
    EXPECT_GT(info.freeBytes, 0u);
    EXPECT_LE(info.freeBytes, info.totalBytes);
    struct stat st;
    ASSERT_EQ(stat(b.c_str(), &st), 0);
    EXPECT_EQ(info.deviceID, uint64_t(st.st_dev));
    EXPECT_EQ(info.flags & kFSVolFlagSoftwareLockedMask, 0);
    struct statx sx;
    // statx succeeds even on a file system without birth times; only the returned mask tells
    // whether the date was filled in.
    ASSERT_EQ(statx(AT_FDCWD, b.c_str(), 0, STATX_BTIME, &sx), 0);
    EXPECT_EQ(info.createDate.valid, (sx.stx_mask & STATX_BTIME) != 0);
    if (info.createDate.valid) {
        EXPECT_EQ(info.createDate.unixSeconds, sx.stx_btime.tv_sec);
    }
    uint64_t device = 0, inode = 0;
    ASSERT_TRUE(FSGetVolumeRootNode(refs[1], device, inode));
    EXPECT_EQ(inode, uint64_t(st.st_ino));
    EXPECT_EQ(FSGetVolumeInfo(kFSInvalidVolumeRefNum, info), nsvErr);
}

TEST_F(VolumesTest, ReferenceNumbersStayWithTheirVolumes) {
    const std::string a = tree.Folder("A");
    const std::string b = tree.Folder("B");
    Use({a, b});
    std::vector<FSVolumeRefNum> first = RefNums();
    ASSERT_EQ(first.size(), 2u);
    // Volume numbers start at -100 and go down, which keeps them apart from small negative values
    // such as the -1 refused in a later test.
    for (FSVolumeRefNum v : first) EXPECT_LE(v, -100);
    EXPECT_NE(first[0], first[1]);
    Use({b});  // A unmounted
    // B moves from second place to first but keeps its number: numbers follow the volume, not its
    // index.
    EXPECT_EQ(RefNums(), std::vector<FSVolumeRefNum>{first[1]});
    FSVolumeInfo info;
    EXPECT_EQ(FSGetVolumeInfo(first[0], info), nsvErr);
    Use({b, a});  // and back
    // A gets its old number back after being away, while the order follows the new list.
    EXPECT_EQ(RefNums(), (std::vector<FSVolumeRefNum>{first[1], first[0]}));
}

TEST_F(VolumesTest, APathBelongsToTheInnermostVolume) {
    const std::string outer = tree.Folder("outer");
    const std::string inner = tree.Folder("outer/inner");
    tree.File("outer/inner/deep/file", 1);
    tree.File("outer/innerfile", 1);
    Use({outer, inner});
    const FSVolumeRefNum vo = VolumeOf(outer), vi = VolumeOf(inner);
    EXPECT_NE(vo, vi);
    EXPECT_EQ(VolumeOf(tree.Path("outer/inner/deep/file")), vi);
    EXPECT_EQ(VolumeOf(tree.Path("outer/innerfile")), vo);  // "inner" is not a prefix of "innerfile"
    // Double slashes and dots must not hide the inner volume's prefix.
    EXPECT_EQ(VolumeOf(tree.Path("outer//inner/./deep")), vi);
    tree.Symlink("outer/link-to-inner", "inner");
    EXPECT_EQ(VolumeOf(tree.Path("outer/link-to-inner")), vo);  // the link lies in outer
    // A link in the middle of a path is followed, unlike one at its end, so this path leads into
    // the inner volume.
    EXPECT_EQ(VolumeOf(tree.Path("outer/link-to-inner/deep")), vi);
    FSVolumeRefNum v;
    // The parent of both volumes belongs to neither, and the output is reset to the invalid
    // number.
    EXPECT_EQ(FSGetVolumeForPath(dir.path(), v), nsvErr);
    EXPECT_EQ(v, kFSInvalidVolumeRefNum);
}

TEST_F(VolumesTest, TrashAndDesktopFolders) {
    const std::string vol = tree.Folder("Vol");
    Use({vol});
    const FSVolumeRefNum v = VolumeOf(vol);
    FSRef ref;
    // A missing trash is reported, not created.
    EXPECT_EQ(FSFindFolder(v, kTrashFolderType, ref), fnfErr);
    tree.Folder("Vol/.Trash");
    ASSERT_EQ(FSFindFolder(v, kTrashFolderType, ref), noErr);
    EXPECT_EQ(ref.path, vol + "/.Trash");
    // The trash carrying the user's id is preferred to the shared .Trash, which still exists at
    // this point.
    const std::string own = "Vol/.Trash-" + std::to_string(getuid());
    tree.Folder(own);
    ASSERT_EQ(FSFindFolder(v, kTrashFolderType, ref), noErr);
    EXPECT_EQ(ref.path, tree.Path(own));
    EXPECT_EQ(ref.volume, v);

    // The Desktop is a reference: nothing is looked up or made.
    ASSERT_EQ(FSFindFolder(v, kDesktopFolderType, ref), noErr);
    EXPECT_EQ(ref.path, vol + "/Desktop");
    EXPECT_NE(access(ref.path.c_str(), F_OK), 0);
    EXPECT_EQ(FSFindFolder(v, FourCC("pref"), ref), fnfErr);
    EXPECT_EQ(FSFindFolder(-1, kTrashFolderType, ref), nsvErr);
}

TEST_F(VolumesTest, AliasFindsTheSameVolumeAgain) {
    const std::string vol = tree.Folder("first/Backup");
    const std::string other = tree.Folder("Other");
    Use({vol, other});
    const FSVolumeRefNum v = VolumeOf(vol);
    std::vector<uint8_t> alias;
    ASSERT_EQ(FSNewVolumeAlias(v, alias), noErr);
    // The alias begins with its tag in big-endian order, so the bytes read the same on any
    // machine.
    EXPECT_EQ(GetBE32(alias.data()), FourCC("qvAL"));
    FSVolumeRefNum found = 0;
    ASSERT_EQ(FSResolveVolumeAlias(alias.data(), alias.size(), found), noErr);
    EXPECT_EQ(found, v);

    Use({other});  // unmounted: no other volume stands in for it
    EXPECT_EQ(FSResolveVolumeAlias(alias.data(), alias.size(), found), nsvErr);
    EXPECT_EQ(found, kFSInvalidVolumeRefNum);

    // Mounted elsewhere, the same folder keeps its name and birth date.
    const std::string moved = tree.Folder("second") + "/Backup";
    // A rename within one file system keeps the folder's inode and birth time, so name and date
    // still match while the mount point differs.
    ASSERT_EQ(rename(vol.c_str(), moved.c_str()), 0);
    Use({other, moved});
    FSVolumeInfo info;
    ASSERT_EQ(FSGetVolumeInfo(VolumeOf(moved), info), noErr);
    if (!info.createDate.valid) {
        // Without a birth date only the same mount point identifies it.
        EXPECT_EQ(FSResolveVolumeAlias(alias.data(), alias.size(), found), nsvErr);
        GTEST_SKIP() << "this file system keeps no birth times";
    }
    ASSERT_EQ(FSResolveVolumeAlias(alias.data(), alias.size(), found), noErr);
    EXPECT_EQ(found, VolumeOf(moved));
}

TEST_F(VolumesTest, RealMountsAreListedWithTheirDevice) {
    const std::string point = tree.Folder("media/stick");
    // Held until the test returns, so the mount and the listings that depend on it fall under one
    // lock.
    qvtest::MountTableLock mounts;
    if (mount("qvtest-stick", point.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here (" << std::strerror(errno) << "): needs root and mount rights";
    // With both variables gone, the refresh reads the real mount table.
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    unsetenv("QUORVANE_VOLUMES");
    FSRefreshVolumes();
    // tmpfs counts as a user volume only under the media folders; ours is not.
    FSVolumeRefNum v = kFSInvalidVolumeRefNum;
    FSVolumeInfo info;
    bool listed = false;
    for (int n = 1; FSGetVolumeInfoByIndex(n, v, info) == noErr; ++n) listed = listed || info.mountPoint == point;
    EXPECT_FALSE(listed);
    // Listed explicitly, it stands as a volume and is locked: it is mounted read-only.
    setenv("QUORVANE_VOLUMES", point.c_str(), 1);
    FSRefreshVolumes();
    ASSERT_EQ(FSGetVolumeForPath(point, v), noErr);
    ASSERT_EQ(FSGetVolumeInfo(v, info), noErr);
    EXPECT_EQ(info.mountPoint, point);
    EXPECT_NE(info.flags & kFSVolFlagSoftwareLockedMask, 0);
    // The size=1m option gives 1,048,576 bytes.
    EXPECT_EQ(info.totalBytes, 1024u * 1024);
    // A lazy unmount detaches the folder even if something still has it open, so the temporary
    // folder can be removed afterwards.
    umount2(point.c_str(), MNT_DETACH);
}

// A disk is named as the desktop names it: by its file system's label, and
// by the folder it is mounted on only when it has no label.
TEST_F(VolumesTest, RealDisksAreNamedByTheirLabelNotTheirMountPoint) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    struct Case {
        // The command goes through a shell, so the quotes around a label with a space have to be
        // part of the text.
        const char* make;  // makes the file system on the image named by $1
        const char* folder;
        const char* name;
    } cases[] = {
        {"mkfs.ext4 -q -L BATCHDISK", "batchmnt", "BATCHDISK"},
        {"mkfs.vfat -n STICK", "stickmnt", "STICK"},
        {"mkfs.ext4 -q -L 'Two Words'", "wordsmnt", "Two Words"},
        {"mkfs.ext4 -q", "plainmnt", "plainmnt"},
    };
    qvtest::MountTableLock mounts;
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    unsetenv("QUORVANE_VOLUMES");
    std::vector<std::string> notMounted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string image = dir / (std::string(c.folder) + ".img"), point = tree.Folder(c.folder);
        // The image path is added as the last argument, giving for example: truncate an 8 MB file,
        // then run mkfs.vfat -n STICK on it. The single quotes protect the path from the shell.
        const std::string make = "truncate -s 8M '" + image + "' && " + c.make + " '" + image + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        // The kernel may lack a file system, or loop mounts may not be allowed.
        if (std::system(("mount -o loop '" + image + "' '" + point + "' 2>/dev/null").c_str()) != 0) {
            // One file system the kernel cannot mount does not end the test; the others are still
            // checked.
            notMounted.push_back(c.folder);
            continue;
        }
        FSRefreshVolumes();
        FSVolumeRefNum v = kFSInvalidVolumeRefNum;
        FSVolumeInfo info;
        EXPECT_EQ(FSGetVolumeForPath(point, v), noErr);
        EXPECT_EQ(FSGetVolumeInfo(v, info), noErr);
        EXPECT_EQ(info.mountPoint, point);
        EXPECT_EQ(info.name, c.name);
        EXPECT_FALSE(info.uuid.empty()) << "the superblock names its file system";
        umount2(point.c_str(), MNT_DETACH);
    }
    // The test counts as skipped only if none of the images could be mounted.
    if (notMounted.size() == std::size(cases)) GTEST_SKIP() << "loop mounts are not allowed here";
    for (const std::string& folder : notMounted) std::printf("not mounted here, so not checked: %s\n", folder.c_str());
}

TEST_F(VolumesTest, TheMountTableLeavesSystemFileSystemsOut) {
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    unsetenv("QUORVANE_VOLUMES");
    FSRefreshVolumes();
    FSVolumeRefNum v = kFSInvalidVolumeRefNum;
    FSVolumeInfo info;
    for (int n = 1; FSGetVolumeInfoByIndex(n, v, info) == noErr; ++n) {
        // rfind from position 0 can match only at the start, so a result of 0 means that the mount
        // point begins with this text.
        for (const char* sys : {"/proc", "/sys", "/dev", "/run/user"})
            EXPECT_NE(info.mountPoint.rfind(sys, 0), 0u) << info.mountPoint;
        for (const char* type : {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "devtmpfs"})
            EXPECT_NE(info.fsType, type) << info.mountPoint;
        EXPECT_FALSE(info.name.empty()) << info.mountPoint;
        EXPECT_LE(v, -100);
    }
}

// This test does not use the fixture, so it sets and clears the variables itself.
TEST(VolumeAliasMalformed, DamagedAliasesAreRefused) {
    setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
    TempDir dir;
    setenv("QUORVANE_VOLUMES", dir.path().c_str(), 1);
    FSRefreshVolumes();
    FSVolumeRefNum v = kFSInvalidVolumeRefNum;
    ASSERT_EQ(FSGetVolumeForPath(dir.path(), v), noErr);
    std::vector<uint8_t> alias;
    ASSERT_EQ(FSNewVolumeAlias(v, alias), noErr);
    FSVolumeRefNum found = 0;
    // Every shorter length is refused, from 0 to one byte less than the whole, so the reader has
    // to check the length before each part it takes.
    for (size_t len = 0; len < alias.size(); ++len)
        EXPECT_EQ(FSResolveVolumeAlias(alias.data(), len, found), paramErr) << "cut at " << len;
    struct Case { const char* what; size_t at; uint8_t value; };
    // Each case changes one byte of a good alias. A UUID length of 0xFF would reach past the end
    // of the data.
    const Case cases[] = {{"magic", 0, 'x'}, {"version", 5, 2}, {"UUID length", 6, 0xFF}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = alias;
        bad[c.at] = c.value;
        EXPECT_EQ(FSResolveVolumeAlias(bad.data(), bad.size(), found), paramErr) << c.what;
    }
    // The length of 10 shows that a null pointer is refused whatever size comes with it.
    EXPECT_EQ(FSResolveVolumeAlias(nullptr, 10, found), paramErr);
    unsetenv("QUORVANE_VOLUMES");
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    FSRefreshVolumes();
}

}  // namespace
