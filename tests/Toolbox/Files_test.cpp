/*
 * Exercises the file layer on real files in temporary folders and compares the answers with what
 * stat, lstat and statx report. The fixture makes its folder the one listed volume through two
 * environment variables, so the volumes have to be refreshed after these are set and again after
 * they are cleared. A test usually builds its tree first and then reads it back, either by
 * draining an iterator into a listing or through a reference made from a relative path.
 * Permissions, extended attributes and mounting depend on the machine, so those checks are made
 * only where they can work. The rename tests at the end use folders of their own, without the
 * fixture.
 */
#include "Toolbox/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Toolbox/FinderInfo.h"
#include "Toolbox/Volumes.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace tb;
using qvtest::FinderInfoSpec;
using qvtest::TempDir;
using qvtest::TreeBuilder;

namespace {

// A temporary folder standing as the only mounted volume.
class FilesTest : public ::testing::Test {
protected:
    // The variables must be in place before the refresh, and the root reference is made after it
    // so that it carries the number of the new volume. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        setenv("QUORVANE_VOLUMES", dir.path().c_str(), 1);
        setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
        FSRefreshVolumes();
        ASSERT_EQ(FSPathMakeRef(dir.path(), root), noErr);
        ASSERT_NE(root.volume, kFSInvalidVolumeRefNum);
    }
    // Refreshes once more after clearing the variables, so that later tests in the same process do
    // not inherit this test's volume.
    void TearDown() override {
        unsetenv("QUORVANE_VOLUMES");
        unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
        FSRefreshVolumes();
    }

    // The entries in the order they were delivered, with the code that ended the listing. After a
    // complete listing that code is errFSNoMoreItems, not noErr.
    struct Listing {
        std::vector<FSCatalogEntry> entries;
        OSErr end = noErr;
        std::vector<std::string> Names() const {
            std::vector<std::string> n;
            for (const FSCatalogEntry& e : entries) n.push_back(FSRefName(e.ref));
            return n;
        }
        // Returns null for a name that was not listed. The pointer leads into entries, so it holds
        // only while this listing lives unchanged.
        const FSCatalogEntry* Find(const std::string& name) const {
            for (const FSCatalogEntry& e : entries)
                if (FSRefName(e.ref) == name) return &e;
            return nullptr;
        }
    };
    // Drains a folder. If it cannot be opened, the listing is empty and end holds the reason, with
    // no iterator to close; otherwise end is whatever code stopped the fetching.
    Listing List(const FSRef& folder) {
        Listing l;
        FSIterator* it = nullptr;
        l.end = FSOpenIterator(folder, it);
        if (l.end != noErr) return l;
        FSCatalogEntry e;
        while ((l.end = FSGetCatalogInfoBulk(it, e)) == noErr) l.entries.push_back(e);
        FSCloseIterator(it);
        return l;
    }
    // Makes a reference from a path relative to the temporary folder. A failure is recorded but
    // does not stop the test, which goes on with whatever the reference then holds.
    FSRef Ref(const std::string& rel) {
        FSRef r;
        EXPECT_EQ(FSPathMakeRef(tree.Path(rel), r), noErr) << rel;
        return r;
    }
    // Uses lstat so that a link gives its own inode rather than its target's. 0 stands for a path
    // that cannot be examined.
    static uint64_t Inode(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // Has to stay ahead of tree, which is built from its path: members are initialised in the
    // order of their declaration.
    TempDir dir;
    TreeBuilder tree{dir.path()};
    FSRef root;
};

TEST_F(FilesTest, ListsByCaseInsensitiveMacRomanNameThenRawBytes) {
    const std::vector<std::string> names = {"b", "a", "C2", "A", "c10", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9", "Zed"};
    for (const std::string& n : names) tree.File(n, 1);
    Listing l = List(root);
    EXPECT_EQ(l.end, errFSNoMoreItems);
    // "A" and "a" are equal without case, so the raw bytes decide, 0x41 before 0x61. "c10"
    // precedes "C2" because '1' sorts below '2'; digits are not read as numbers. The accented
    // names sort after "Zed" and tie with each other, which 0xC3 against 0xE9 settles.
    const std::vector<std::string> expected = {"A", "a", "b", "c10", "C2", "Zed", "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"};
    EXPECT_EQ(l.Names(), expected);
    // The invalid UTF-8 name reads as Latin-1: the same Mac Roman name as the valid one.
    const FSCatalogEntry* latin = l.Find("\xE9t\xE9");
    ASSERT_NE(latin, nullptr);
    // A Pascal string of three characters; 0x8E is the accented e in Mac Roman.
    const unsigned char macName[] = {3, 0x8E, 't', 0x8E};
    EXPECT_TRUE(PStrEqual(latin->name, macName));
    EXPECT_EQ(List(root).Names(), expected);  // the same order every time
}

// Finder information and resource fork come from the "._" file beside an item. That file is then
// neither listed nor counted, whether the item is a file or lies inside a folder.
TEST_F(FilesTest, SidecarsAreMetadataNotItems) {
    tree.File("doc", 10);
    const FinderInfoSpec fi{qvtest::FourCC("TEXT"), qvtest::FourCC("ttxt"), kIsInvisible | 0x0004};
    const qvtest::Bytes fork = qvtest::ResourceForkWithVers(qvtest::VersResource(1, 0x20, 0x80, 0, "1.2"));
    tree.AppleDouble("doc", &fi, fork);
    tree.File("._lonely", 5);  // no "lonely" beside it: an ordinary file
    tree.File("box/x", 1);
    tree.AppleDouble("box/x", &fi);
    tree.File("box/y", 1);

    Listing l = List(root);
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"._lonely", "box", "doc"}));
    const FSCatalogEntry* doc = l.Find("doc");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->info.finderInfo.fdType, FourCC("TEXT"));
    EXPECT_EQ(doc->info.finderInfo.fdCreator, FourCC("ttxt"));
    EXPECT_EQ(doc->info.finderInfo.fdFlags, kIsInvisible | 0x0004);
    EXPECT_EQ(doc->info.dataLogicalSize, 10u);
    EXPECT_EQ(doc->info.rsrcLogicalSize, fork.size());
    struct stat st;
    ASSERT_EQ(stat(tree.Path("doc").c_str(), &st), 0);
    // The fork's physical size is its length rounded up to whole blocks. With blocks of 4096
    // bytes, a fork of 300 gives (300 + 4095) / 4096 * 4096 = 4096.
    EXPECT_EQ(doc->info.rsrcPhysicalSize, (fork.size() + st.st_blksize - 1) / st.st_blksize * st.st_blksize);
    // A folder in the root folder is counted, its sidecar left out.
    const FSCatalogEntry* box = l.Find("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->info.valence, 2u);
    EXPECT_EQ(List(box->ref).Names(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(FilesTest, OnlyRegularFilesAreTakenForSidecars) {
    // A folder, a link or a FIFO named like a sidecar holds no metadata: it is
    // an item of its own, and a folder's contents are listed.
    tree.File("box/x", 1);
    tree.File("._box/inside", 1);
    tree.File("doc", 1);
    tree.Fifo("._doc");
    tree.File("note", 1);
    tree.Symlink("._note", "note");
    Listing l = List(root);
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"._box", "._doc", "._note", "box", "doc", "note"}));
    const FSCatalogEntry* sidecarLike = l.Find("._box");
    ASSERT_NE(sidecarLike, nullptr);
    EXPECT_EQ(List(sidecarLike->ref).Names(), std::vector<std::string>{"inside"});
    const FSCatalogEntry* box = l.Find("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->info.valence, 1u);
    uint32_t valence = 0;
    ASSERT_EQ(FSGetValence(root, valence), noErr);
    // The count must agree with the listing: six items, three of which have names starting with
    // "._".
    EXPECT_EQ(valence, 6u);
}

TEST_F(FilesTest, LinksAndSpecialFilesAreListedAsPlainFilesAndNeverOpened) {
    tree.Folder("real");
    tree.File("real/inside", 3);
    tree.Symlink("link", "real");
    tree.Symlink("dangling", "no/such/target/anywhere");
    tree.Fifo("pipe");
    Listing l = List(root);  // would hang if the FIFO were opened
    ASSERT_EQ(l.Names(), (std::vector<std::string>{"dangling", "link", "pipe", "real"}));
    struct Case { const char* name; uint64_t size; };
    // The size of a link is the length of the path it stores: 4 for "real" and 23 for the longer
    // one, whether or not the target exists. A FIFO holds no data and counts as 0.
    for (const Case& c : {Case{"link", 4}, Case{"dangling", 23}, Case{"pipe", 0}}) {
        const FSCatalogEntry* e = l.Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->info.nodeFlags & kFSNodeIsDirectoryMask, 0) << c.name;
        EXPECT_EQ(e->info.dataLogicalSize, c.size) << c.name;
        // A symbolic link must not pass for a Finder alias.
        EXPECT_EQ(e->info.finderInfo.fdFlags & kIsAlias, 0) << c.name;
    }
    EXPECT_NE(l.Find("real")->info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    // A link cannot be entered as a folder.
    FSIterator* it = nullptr;
    EXPECT_NE(FSOpenIterator(Ref("link"), it), noErr);
    // A failed open leaves the iterator null, so there is nothing to close.
    EXPECT_EQ(it, nullptr);
}

TEST_F(FilesTest, DatesComeFromModificationAndBirthTimes) {
    tree.File("f", 1);
    tree.SetTimes("f", 1000000000, 1100000000);
    struct statx sx;
    // Asks the system itself for the birth time, since not every file system records one. The
    // returned mask tells which branch below applies.
    ASSERT_EQ(statx(AT_FDCWD, tree.Path("f").c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
    Listing l = List(root);
    ASSERT_EQ(l.entries.size(), 1u);
    const FSCatalogInfo& info = l.entries[0].info;
    EXPECT_TRUE(info.contentModDate.valid);
    EXPECT_EQ(info.contentModDate.unixSeconds, 1000000000);
    if (sx.stx_mask & STATX_BTIME) {
        EXPECT_TRUE(info.createDate.valid);
        EXPECT_EQ(info.createDate.unixSeconds, sx.stx_btime.tv_sec);
    } else {
        EXPECT_FALSE(info.createDate.valid);  // never the change time in its place
    }
}

// The root of a volume has the fixed number 2 and its parent 1, whatever its inode. Items directly
// in the root therefore report 2 as their parent, while deeper ones report the inode of their
// folder.
TEST_F(FilesTest, RootEntriesHaveParentTwoAndDeeperOnesTheirFolderInode) {
    tree.File("top", 1);
    tree.File("sub/deep", 1);
    Listing top = List(root);
    ASSERT_EQ(top.entries.size(), 2u);
    for (const FSCatalogEntry& e : top.entries) {
        EXPECT_EQ(e.info.parentDirID, 2u);
        EXPECT_EQ(e.info.nodeID, Inode(e.ref.path));
        EXPECT_EQ(e.info.volume, root.volume);
        EXPECT_EQ(e.ref.volume, root.volume);
    }
    Listing sub = List(Ref("sub"));
    ASSERT_EQ(sub.entries.size(), 1u);
    EXPECT_EQ(sub.entries[0].info.parentDirID, Inode(tree.Path("sub")));
    EXPECT_EQ(sub.entries[0].ref.path, tree.Path("sub/deep"));

    FSCatalogInfo rootInfo;
    ASSERT_EQ(FSGetCatalogInfo(root, rootInfo), noErr);
    EXPECT_EQ(rootInfo.nodeID, 2u);
    EXPECT_EQ(rootInfo.parentDirID, 1u);
    // Counts "top" and "sub" but not "deep", because only direct children make up the valence.
    EXPECT_EQ(rootInfo.valence, 2u);
    FSCatalogInfo deep;
    ASSERT_EQ(FSGetCatalogInfo(Ref("sub/deep"), deep), noErr);
    EXPECT_EQ(deep.nodeID, Inode(tree.Path("sub/deep")));
    EXPECT_EQ(deep.parentDirID, Inode(tree.Path("sub")));
}

// The three files separate the two sizes: one with holes takes less room than its length, one with
// reserved space takes far more, and a plain one takes whole blocks.
TEST_F(FilesTest, PhysicalSizesFollowTheBlocksLogicalSizesTheBytes) {
    tree.SparseFile("sparse", 4 << 20);
    tree.PreallocatedFile("reserved", 10, 256 * 1024);
    tree.File("plain", 5000);
    Listing l = List(root);
    const FSCatalogInfo& sparse = l.Find("sparse")->info;
    EXPECT_EQ(sparse.dataLogicalSize, uint64_t(4 << 20));
    EXPECT_LT(sparse.dataPhysicalSize, sparse.dataLogicalSize);
    const FSCatalogInfo& reserved = l.Find("reserved")->info;
    EXPECT_EQ(reserved.dataLogicalSize, 10u);
    EXPECT_GE(reserved.dataPhysicalSize, 256u * 1024);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("plain").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the block size. A file of 5000 bytes in two
    // blocks of 4096 has 16 of them, or 8192 bytes.
    EXPECT_EQ(l.Find("plain")->info.dataPhysicalSize, uint64_t(st.st_blocks) * 512);
}

// Counting means reading a folder, so a listing below the root leaves the valence uncounted unless
// the folder has the custom icon flag. Asking about one folder directly always yields the number
// here.
TEST_F(FilesTest, ValenceIsCountedWhereTheWalkReadsIt) {
    tree.File("outer/plain/a", 1);
    tree.File("outer/plain/b", 1);
    tree.File("outer/icon/only", 1);
    // Tells whether the file system took the attribute. Where it did not, the flag is absent and
    // the check of the icon folder is left out.
    const bool xattrs = tree.SetFinderInfo("outer/icon", FinderInfoSpec{0, 0, kHasCustomIcon});
    Listing l = List(Ref("outer"));
    EXPECT_EQ(l.Find("plain")->info.valence, kFSValenceNotCounted);
    if (xattrs) {
        EXPECT_EQ(l.Find("icon")->info.valence, 1u);
    }
    uint32_t n = 0;
    EXPECT_EQ(FSGetValence(Ref("outer/plain"), n), noErr);
    EXPECT_EQ(n, 2u);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(Ref("outer/plain"), info), noErr);
    EXPECT_EQ(info.valence, 2u);
    EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    // A file has no valence, and the error says that it is not a folder.
    EXPECT_EQ(FSGetValence(Ref("outer/plain/a"), n), dirNFErr);
}

TEST_F(FilesTest, FolderErrorsAreMapped) {
    tree.File("file", 1);
    FSIterator* it = nullptr;
    // FSRefChild makes a reference without looking whether the item exists, which is how a missing
    // one can be handed to the calls below. FSPathMakeRef would already have refused it.
    FSRef missing = FSRefChild(root, "missing");
    EXPECT_EQ(FSOpenIterator(missing, it), fnfErr);
    EXPECT_EQ(FSOpenIterator(Ref("file"), it), dirNFErr);
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(missing, info), fnfErr);
    FSRef r;
    EXPECT_EQ(FSPathMakeRef(tree.Path("missing"), r), fnfErr);
    // An empty reference is an error of the caller's, told apart from a missing item.
    EXPECT_EQ(FSOpenIterator(FSRef(), it), paramErr);
    if (geteuid() != 0) {  // permissions bind everyone but root
        tree.File("locked/x", 1);
        chmod(tree.Path("locked").c_str(), 0);
        EXPECT_EQ(FSOpenIterator(Ref("locked"), it), afpAccessDenied);
        // Gives the permissions back so that the folder can be cleaned up afterwards.
        chmod(tree.Path("locked").c_str(), 0755);
    }
}

TEST_F(FilesTest, AnEntryRemovedAfterTheFolderWasReadIsSkipped) {
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, 1);
    FSIterator* it = nullptr;
    ASSERT_EQ(FSOpenIterator(root, it), noErr);
    FSCatalogEntry e;
    // Fetching the first entry puts the listing under way before anything is removed. When "b" and
    // "c" are gone, the next fetch has to move on to "d" in the same call; an error for either
    // would end the loop early.
    ASSERT_EQ(FSGetCatalogInfoBulk(it, e), noErr);
    EXPECT_EQ(FSRefName(e.ref), "a");
    ASSERT_EQ(unlink(tree.Path("b").c_str()), 0);
    ASSERT_EQ(unlink(tree.Path("c").c_str()), 0);
    std::vector<std::string> rest;
    OSErr end;
    while ((end = FSGetCatalogInfoBulk(it, e)) == noErr) rest.push_back(FSRefName(e.ref));
    FSCloseIterator(it);
    EXPECT_EQ(end, errFSNoMoreItems);
    EXPECT_EQ(rest, std::vector<std::string>{"d"});
}

TEST_F(FilesTest, ASubfolderOpensThroughItsParentsListing) {
    tree.File("a file", 1);
    tree.File("folder/inside", 3);
    tree.Symlink("link", "folder");
    FSIterator* parent = nullptr;
    FSIterator* sub = nullptr;
    ASSERT_EQ(FSOpenIterator(root, parent), noErr);
    EXPECT_EQ(FSOpenSubIterator(parent, sub), paramErr);  // nothing fetched yet
    FSCatalogEntry e;
    std::map<std::string, bool> opened;
    std::vector<std::string> inside;
    while (FSGetCatalogInfoBulk(parent, e) == noErr) {
        // Opens the entry fetched last from the parent, and the parent can be continued after the
        // sub-iterator is closed. For a file or a link it fails and leaves nothing to close.
        OSErr err = FSOpenSubIterator(parent, sub);
        opened[FSRefName(e.ref)] = err == noErr;
        if (err != noErr) continue;
        FSCatalogEntry c;
        while (FSGetCatalogInfoBulk(sub, c) == noErr) {
            inside.push_back(c.ref.path);
            EXPECT_EQ(c.ref.volume, root.volume);
        }
        FSCloseIterator(sub);
    }
    FSCloseIterator(parent);
    // A link is never followed into a folder.
    EXPECT_EQ(opened, (std::map<std::string, bool>{{"a file", false}, {"folder", true}, {"link", false}}));
    EXPECT_EQ(inside, std::vector<std::string>{tree.Path("folder/inside")});
}

// A walk that passes folders over, or stops early, leaves nothing open of
// what was read ahead for it.
TEST_F(FilesTest, AWalkLeavesNoFolderOpenBehind) {
    // More folders than are ever kept waiting at once, so some wait unread.
    for (int f = 0; f < 300; ++f) tree.File("f" + std::to_string(f) + "/sub/deeper/x", 1);
    // Each entry in /proc/self/fd is an open descriptor of this process. The one used for the
    // iteration itself appears in both counts alike, so they can still be compared.
    auto openFolders = [] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.exists() ? 1 : 0;
        return n;
    };
    const size_t before = openFolders();
    std::vector<std::string> seen;
    // The first pass runs to the end and the second breaks off, to cover both ways of leaving
    // folders unused.
    for (int pass = 0; pass < 2; ++pass) {
        FSIterator* it = nullptr;
        ASSERT_EQ(FSOpenWalkIterator(root, it), noErr);
        FSCatalogEntry e;
        for (int n = 0; FSGetCatalogInfoBulk(it, e) == noErr; ++n) {
            // Every second folder is fetched but never opened, so whatever was read ahead for it
            // has to be given up.
            if (n % 2 == 1) continue;  // passed over
            FSIterator* sub = nullptr;
            ASSERT_EQ(FSOpenSubIterator(it, sub), noErr);
            FSCatalogEntry inner;
            while (FSGetCatalogInfoBulk(sub, inner) == noErr) seen.push_back(inner.ref.path);
            FSCloseIterator(sub);
            if (pass == 1 && n > 20) break;  // stops early
        }
        FSCloseIterator(it);
    }
    // Each folder opened adds its single child. The full pass opens 150 of the 300; the second
    // stops at n = 22, after opening 0, 2, up to 22, which makes 12.
    EXPECT_EQ(seen.size(), 150u + 12u);
    EXPECT_EQ(seen.front(), tree.Path("f0/sub"));
    size_t after = openFolders();
    // Waits up to 200 times 10 ms, about two seconds, and stops as soon as the count is back to
    // where it was.
    for (int wait = 0; wait < 200 && after != before; ++wait) {
        usleep(10000);  // a worker may still be finishing a folder the walk gave up
        after = openFolders();
    }
    EXPECT_EQ(after, before);
}

// Several errno values share a code, such as EACCES and EPERM. ELOOP and EXDEV give -36, the same
// general input/output error as EIO.
TEST(FilesErrno, MapsToResultCodes) {
    struct Case { int err; OSErr expected; };
    const Case cases[] = {{0, noErr},           {EACCES, -5000}, {EPERM, -5000}, {ENOENT, -43},
                          {EIO, -36},           {ENOTDIR, -120}, {ENOMEM, -108}, {EEXIST, -48},
                          {ENOSPC, -34},        {EDQUOT, -34},   {EROFS, -44},   {EBADF, -51},
                          {EINVAL, -50},        {ELOOP, -36},    {EXDEV, -36},
                          // Never one of the errors a walk passes over quietly.
                          {ENAMETOOLONG, -37},  {EMFILE, -42},   {ENFILE, -42}};
    for (const Case& c : cases) EXPECT_EQ(OSErrFromErrno(c.err), c.expected) << c.err;
}

// Whatever is mounted on a folder belongs to another device, so the folder stays visible as an
// empty one. Neither the file written before the mount nor the one written onto it may show.
TEST_F(FilesTest, AMountPointInsideTheVolumeListsEmptyAndCannotBeEntered) {
    tree.File("mnt/hidden-under-mount", 1);
    // Taken before mounting and held to the end of the test, because the mount table is shared
    // beyond this process.
    qvtest::MountTableLock mounts;
    if (mount("qvtest", tree.Path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here (" << std::strerror(errno) << "): needs root and mount rights";
    tree.File("mnt/on-the-other-device", 1);
    Listing l = List(root);
    const FSCatalogEntry* mnt = l.Find("mnt");
    ASSERT_NE(mnt, nullptr);
    EXPECT_NE(mnt->info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(mnt->info.valence, 0u);
    Listing inside = List(mnt->ref);
    EXPECT_EQ(inside.end, errFSNoMoreItems);
    EXPECT_TRUE(inside.entries.empty());
    // MNT_DETACH takes the mount out of the tree at once even if something still uses it, so that
    // the temporary folder is ordinary again.
    umount2(tree.Path("mnt").c_str(), MNT_DETACH);
}

TEST_F(FilesTest, ReferencesNormalizeAndCompareByNode) {
    tree.File("a/b", 1);
    FSRef r1, r2;
    // The doubled slash and the "." are dropped, which gives the same path as the plain spelling
    // in the next line.
    ASSERT_EQ(FSPathMakeRef(dir.path() + "//a/./b", r1), noErr);
    ASSERT_EQ(FSPathMakeRef(dir.path() + "/a/b", r2), noErr);
    EXPECT_EQ(r1.path, tree.Path("a/b"));
    EXPECT_TRUE(FSCompareFSRefs(r1, r2));
    tree.Symlink("alias-of-a", "a");
    FSRef viaLink;
    // The path is set directly, so it keeps the link in its middle. The comparison must therefore
    // go by the node reached and not by the text.
    viaLink.path = tree.Path("alias-of-a") + "/b";
    EXPECT_TRUE(FSCompareFSRefs(r1, viaLink));  // the same node by another path
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(viaLink, info), noErr);  // links on the way are followed, the last is not
    EXPECT_EQ(info.nodeID, Inode(r1.path));
    ASSERT_EQ(FSGetCatalogInfo(Ref("alias-of-a"), info), noErr);
    // Here the link is the last component, so the answer describes the link and not the folder it
    // leads to.
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_FALSE(FSCompareFSRefs(r1, Ref("a")));
    EXPECT_EQ(FSRefName(r1), "b");
    EXPECT_EQ(FSRefChild(Ref("a"), "b").path, r1.path);
    EXPECT_EQ(r1.volume, root.volume);
}

// --- Forks, creation, deletion, renaming ----------------------------------------

TEST_F(FilesTest, ForksReadWriteResizeAndReserve) {
    FSRef f;
    ASSERT_EQ(FSCreateFile(root, "data", f), noErr);
    FSRef again;
    EXPECT_EQ(FSCreateFile(root, "data", again), dupFNErr);
    FSIORefNum ref = 0;
    ASSERT_EQ(FSOpenFork(f, fsRdWrPerm, ref), noErr);
    // Reference numbers start at 1. 0 is never an open fork, and the write to it at the end of the
    // test is refused.
    EXPECT_GE(ref, 1);
    const char text[] = "hello, fork";
    // Writes past the end of an empty file, which grows to 100 + 12 = 112 bytes; sizeof counts the
    // closing zero of the text too.
    ASSERT_EQ(FSWriteFork(ref, 100, text, sizeof text), noErr);
    uint64_t size = 0;
    ASSERT_EQ(FSGetForkSize(ref, size), noErr);
    EXPECT_EQ(size, 100 + sizeof text);
    char back[sizeof text] = {};
    size_t actual = 0;
    ASSERT_EQ(FSReadFork(ref, 100, back, sizeof back, &actual), noErr);
    EXPECT_EQ(actual, sizeof text);
    EXPECT_STREQ(back, text);
    char past[64];
    // Only 112 - 105 = 7 bytes are left for a request of 64. The call reports the end of file but
    // still delivers these 7 and their count.
    EXPECT_EQ(FSReadFork(ref, 105, past, sizeof past, &actual), eofErr);
    EXPECT_EQ(actual, sizeof text - 5);

    // Cuts off the text written at 100, so that the reservation that follows starts from a short
    // file.
    ASSERT_EQ(FSSetForkSize(ref, 50), noErr);
    ASSERT_EQ(FSGetForkSize(ref, size), noErr);
    EXPECT_EQ(size, 50u);
    ASSERT_EQ(FSAllocateFork(ref, 1 << 20), noErr);
    ASSERT_EQ(FSGetForkSize(ref, size), noErr);
    EXPECT_EQ(size, 50u);  // reserving leaves the end of file alone
    struct stat st;
    ASSERT_EQ(stat(f.path.c_str(), &st), 0);
    EXPECT_GE(uint64_t(st.st_blocks) * 512, uint64_t(1 << 20));
    EXPECT_EQ(FSAllocateFork(ref, uint64_t(1) << 43), dskFulErr);  // more than the disk holds
    EXPECT_EQ(FSAllocateFork(ref, uint64_t(1) << 62), dskFulErr);  // more than a file can hold
    EXPECT_EQ(FSFlushFork(ref), noErr);
    EXPECT_EQ(FSCloseFork(ref), noErr);
    // A number is void once its fork is closed, so a second close and a later read are both
    // refused.
    EXPECT_EQ(FSCloseFork(ref), rfNumErr);
    EXPECT_EQ(FSReadFork(ref, 0, back, 1, &actual), rfNumErr);
    EXPECT_EQ(FSWriteFork(0, 0, text, 1), rfNumErr);
}

// A closed fork frees its number for the next open, so a number kept after closing may come to
// mean another file. Here c receives the one that a had.
TEST_F(FilesTest, ForkReferenceNumbersAreReused) {
    tree.File("one", 1);
    tree.File("two", 1);
    FSIORefNum a = 0, b = 0, c = 0;
    ASSERT_EQ(FSOpenFork(Ref("one"), fsRdPerm, a), noErr);
    ASSERT_EQ(FSOpenFork(Ref("two"), fsRdPerm, b), noErr);
    EXPECT_NE(a, b);
    ASSERT_EQ(FSCloseFork(a), noErr);
    ASSERT_EQ(FSOpenFork(Ref("two"), fsRdPerm, c), noErr);
    EXPECT_EQ(c, a);
    FSCloseFork(b);
    FSCloseFork(c);
}

TEST_F(FilesTest, OnlyRegularFilesOpenAsForks) {
    tree.Fifo("pipe");
    tree.File("target", 1);
    tree.Symlink("link", "target");
    tree.Folder("folder");
    FSIORefNum ref = 0;
    // Opening a FIFO for reading normally waits until a writer appears, which would hang the test.
    EXPECT_EQ(FSOpenFork(Ref("pipe"), fsRdPerm, ref), paramErr);  // must not block
    EXPECT_EQ(FSOpenFork(Ref("link"), fsRdPerm, ref), paramErr);
    EXPECT_EQ(FSOpenFork(Ref("folder"), fsRdPerm, ref), afpAccessDenied);
    EXPECT_EQ(FSOpenFork(FSRefChild(root, "none"), fsRdPerm, ref), fnfErr);
    // None of the refused opens may leave a number behind.
    EXPECT_EQ(ref, 0);
}

TEST_F(FilesTest, CreateDeleteAndReplace) {
    FSRef folder, file, bad;
    ASSERT_EQ(FSCreateDirectory(root, "folder", folder), noErr);
    EXPECT_EQ(FSCreateDirectory(root, "folder", bad), dupFNErr);
    // A new name must be a single real component: not empty, not the folder itself or its parent,
    // and without a slash.
    for (const char* name : {"", ".", "..", "a/b"}) {
        EXPECT_EQ(FSCreateFile(root, name, bad), paramErr) << name;
        EXPECT_EQ(FSCreateDirectory(root, name, bad), paramErr) << name;
    }
    // The mask cuts down the mode of new files, so it is fixed to make the result predictable:
    // 0666 without 022 is 0644. It belongs to the whole process and is put back straight after the
    // call.
    const mode_t oldMask = umask(022);
    ASSERT_EQ(FSCreateFile(folder, "inner", file), noErr);
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(FSDeleteObject(folder), fBsyErr);  // not empty

    tree.FileWithBytes("new", {'N'});
    tree.FileWithBytes("folder/inner", {'O', 'L', 'D'});
    // Moves the first item over the second. A size of 1 rather than 3 shows that the new bytes
    // took the place, and the name "new" is gone afterwards.
    ASSERT_EQ(FSReplaceObject(Ref("new"), file), noErr);
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1);
    EXPECT_NE(access(tree.Path("new").c_str(), F_OK), 0);

    EXPECT_EQ(FSDeleteObject(file), noErr);
    // The same call failed above while "inner" was inside; now that the folder is empty it
    // succeeds.
    EXPECT_EQ(FSDeleteObject(folder), noErr);
    EXPECT_EQ(FSDeleteObject(folder), fnfErr);
    tree.Symlink("link", "nowhere");
    EXPECT_EQ(FSDeleteObject(Ref("link")), noErr);  // the link goes, never its target
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path) {
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<none>";
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Renames never replace a node, with the no-replace flag and without it.
TEST(FilesRename, NeverReplacesAnExistingNodeWithOrWithoutTheFlag) {
    struct Case {
        bool folder;
        bool taken;
        OSErr expected;
    };
    // Each case runs with the no-replace rename available and again with it refused, where the
    // other way of renaming has to give the same results.
    for (bool refuse : {false, true}) {
        for (const Case& c : {Case{false, false, noErr}, Case{false, true, dupFNErr}, Case{true, false, noErr},
                              Case{true, true, dupFNErr}}) {
            SCOPED_TRACE(testing::Message() << "refuse " << refuse << " folder " << c.folder << " taken " << c.taken);
            // A fresh folder for every case, as a successful rename leaves "new" behind and would
            // spoil the next one.
            TempDir dir;
            TreeBuilder tree(dir.path());
            if (c.folder) tree.File("old/inside", 2, 'i');
            else tree.File("old", 3, 'o');
            if (c.taken) tree.File("new", 1, 'n');
            FSRenameTestRefuseNoReplace(refuse);
            FSRef ref, out;
            ASSERT_EQ(FSPathMakeRef(tree.Path("old"), ref), noErr);
            EXPECT_EQ(FSRenameNoReplace(ref, "new", out), c.expected);
            // The switch stays in force until it is set back, so this comes right after the rename
            // and ahead of the checks.
            FSRenameTestRefuseNoReplace(false);
            if (c.taken) {
                EXPECT_EQ(ReadAll(tree.Path("new")), "n");
                // A refused rename hands back no reference, and the node that held the name keeps
                // its content.
                EXPECT_FALSE(out.IsValid());
            } else {
                EXPECT_EQ(out.path, tree.Path("new"));
                EXPECT_EQ(ReadAll(tree.Path(c.folder ? "new/inside" : "new")), c.folder ? "ii" : "ooo");
            }
            struct stat st;
            // "old" must still exist exactly when the name was taken, so a refused rename loses
            // nothing and a successful one leaves no second name.
            EXPECT_EQ(lstat(tree.Path("old").c_str(), &st) == 0, c.taken) << "the old name goes only with a rename";
        }
    }
}

// Names are limited to 255 bytes, so 256 is refused and 255 goes through. The refused attempts
// leave "old" in place, which is why one reference serves for all of them and for the final
// rename.
TEST(FilesRename, NamesOneComponentLongAndNoMore) {
    TempDir dir;
    TreeBuilder tree(dir.path());
    tree.File("old", 1);
    FSRef ref, out;
    ASSERT_EQ(FSPathMakeRef(tree.Path("old"), ref), noErr);
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string(256, 'x')})
        EXPECT_EQ(FSRenameNoReplace(ref, name, out), bdNamErr) << name.size();
    EXPECT_EQ(FSRenameNoReplace(ref, std::string(255, 'x'), out), noErr);
}

}  // namespace
