// Copying and moving real items into a folder: links copied as links,
// sidecars and attributes along, nothing overwritten, nothing left behind
// by a failure or a stop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Toolbox/Finder.h"
#include "tests/support/TempDir.h"

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the next line can already read or copy it. An existing file is truncated, and the
// replacing test relies on that to reset its files.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// catches a missing file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Uses lstat, so a link counts as existing even when its target doesn't.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
// Hidden names are kept, so a leftover sidecar or temporary shows up. A folder that can't be
// opened gives the same empty set as an empty one.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
    return names;
}
// EXPECT is used because ASSERT can't return from a function with a result; on failure the test
// goes on with whatever r holds.
tb::FSRef Ref(const std::string& path) {
    tb::FSRef r;
    EXPECT_EQ(tb::FSPathMakeRef(path, r), tb::noErr) << path;
    return r;
}

class RealCopy : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((dir / "src").c_str(), 0755);
        mkdir((dir / "dst").c_str(), 0755);
        mkdir((dir / "src/Folder").c_str(), 0755);
        // The mode differs from the 0755 of the other folders, so a copy that ignores it is
        // noticed. The umask applies here: 022 leaves 0750 intact, 077 would not.
        mkdir((dir / "src/Folder/Inner").c_str(), 0750);
        Write(dir / "src/Folder/Inner/deep.txt", "deep");
        Write(dir / "outside.txt", "not to be read");
        // The target exists, so a copy that followed the link would succeed and produce a regular
        // file holding the outside text.
        symlink((dir / "outside.txt").c_str(), (dir / "src/Folder/link").c_str());
        Write(dir / "src/note.txt", "note");
        Write(dir / "src/._note.txt", "sidecar");
    }
    qvtest::TempDir dir;
    tb::FinderCopyOutcome out;
};

TEST_F(RealCopy, CopiesATreeWithLinksAsLinksAndLeavesTheSource) {
    // The third argument is true to copy and false to move. The empty braces pass no stop
    // question.
    ASSERT_EQ(tb::FinderCopyItem(Ref(dir / "src/Folder"), Ref(dir / "dst"), true, {}, out), tb::noErr);
    EXPECT_FALSE(out.moved);
    EXPECT_EQ(out.made.path, dir / "dst/Folder");
    EXPECT_EQ(ReadAll(dir / "dst/Folder/Inner/deep.txt"), "deep");
    struct stat st;
    ASSERT_EQ(lstat((dir / "dst/Folder/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // readlink writes no terminator; the zeroed buffer and the byte held back keep the text
    // terminated.
    char target[512] = {};
    ASSERT_GT(readlink((dir / "dst/Folder/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), dir / "outside.txt");
    ASSERT_EQ(stat((dir / "dst/Folder/Inner").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(Names(dir / "dst"), std::set<std::string>{"Folder"});  // no temporary left
    EXPECT_TRUE(Exists(dir / "src/Folder/Inner/deep.txt"));
}

TEST_F(RealCopy, SidecarAndAttributesTravelWithTheFile) {
    // Where the file system refuses user attributes, only the attribute checks are dropped; the
    // file and its sidecar are still tested.
    const bool xattrs = setxattr((dir / "src/note.txt").c_str(), "user.test", "v", 1, 0) == 0;
    ASSERT_EQ(tb::FinderCopyItem(Ref(dir / "src/note.txt"), Ref(dir / "dst"), true, {}, out), tb::noErr);
    EXPECT_EQ(ReadAll(dir / "dst/note.txt"), "note");
    EXPECT_EQ(ReadAll(dir / "dst/._note.txt"), "sidecar");
    if (xattrs) {
        char value[8] = {};
        EXPECT_EQ(getxattr((dir / "dst/note.txt").c_str(), "user.test", value, sizeof value), 1);
        EXPECT_EQ(value[0], 'v');
    }
}

// Both folders lie in the same temporary folder, so a rename can do the work. The sidecar has to
// be carried along explicitly, as renaming a file does not touch its "._" neighbour.
TEST_F(RealCopy, MoveWithinAFileSystemRenamesWithItsSidecar) {
    ASSERT_EQ(tb::FinderCopyItem(Ref(dir / "src/note.txt"), Ref(dir / "dst"), false, {}, out), tb::noErr);
    EXPECT_TRUE(out.moved);
    EXPECT_EQ(ReadAll(dir / "dst/note.txt"), "note");
    EXPECT_EQ(ReadAll(dir / "dst/._note.txt"), "sidecar");
    EXPECT_FALSE(Exists(dir / "src/note.txt"));
    EXPECT_FALSE(Exists(dir / "src/._note.txt"));
}

// With no take-away callback given, a taken name must be refused for copy and move alike, before
// source or target changes.
TEST_F(RealCopy, NothingIsOverwrittenOrLeftBehind) {
    Write(dir / "dst/note.txt", "theirs");
    for (bool copy : {true, false}) {
        EXPECT_EQ(tb::FinderCopyItem(Ref(dir / "src/note.txt"), Ref(dir / "dst"), copy, {}, out), tb::dupFNErr);
        EXPECT_EQ(ReadAll(dir / "dst/note.txt"), "theirs");
        EXPECT_TRUE(Exists(dir / "src/note.txt"));
    }
    // Stopped at the first question: the half-made copy goes.
    int asked = 0;
    // The callback answers true to go on. The counter gives 1, 2, 3, so the first two questions
    // pass and the third, 3 < 3, stops the copy.
    EXPECT_EQ(tb::FinderCopyItem(Ref(dir / "src/Folder"), Ref(dir / "dst"), true,
                                 [&] { return ++asked < 3; }, out),
              tb::userCanceledErr);
    EXPECT_EQ(Names(dir / "dst"), std::set<std::string>{"note.txt"});
}

TEST_F(RealCopy, AFailurePartWayNamesTheCauseAndLeavesTheFolderAsItWas) {
    // Named pipes are not copied: the copy fails after the first files were made.
    ASSERT_EQ(mkfifo((dir / "src/Folder/Inner/pipe").c_str(), 0644), 0);
    // Only failure is required, not a particular code; the message has to carry the cause.
    EXPECT_NE(tb::FinderCopyItem(Ref(dir / "src/Folder"), Ref(dir / "dst"), true, {}, out), tb::noErr);
    EXPECT_FALSE(out.message.empty());
    EXPECT_TRUE(Names(dir / "dst").empty());
    EXPECT_TRUE(Exists(dir / "src/Folder/Inner/deep.txt"));
}

// Replacing: the old item is taken away only once the new one is whole
// beside it, and a refusal to take it away leaves both where they were.
TEST_F(RealCopy, ATakenNameIsReplacedOnlyOnceTheNewItemIsWhole) {
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Write(dir / "src/note.txt", "note");
        Write(dir / "dst/note.txt", "theirs");
        std::set<std::string> seen;
        // Runs at the moment the old item must go. It records what the folder holds just then, so
        // the checks below can tell that the new item was already there.
        const auto takeAway = [&] {
            seen = Names(dir / "dst");
            std::remove((dir / "dst/note.txt").c_str());
            return tb::noErr;
        };
        ASSERT_EQ(tb::FinderCopyItem(Ref(dir / "src/note.txt"), Ref(dir / "dst"), copy, {}, out, takeAway),
                  tb::noErr);
        EXPECT_EQ(seen.size(), 2u);  // the old one, and the new one under its temporary name
        EXPECT_TRUE(seen.count("note.txt"));
        EXPECT_EQ(ReadAll(dir / "dst/note.txt"), "note");
        // A copy keeps the source and a move takes it away, so existence must equal the flag.
        EXPECT_EQ(Exists(dir / "src/note.txt"), copy);
        // Clears the target for the next round. The sidecar is written again because a move takes
        // it from the source, and the next loop starts with it in place.
        std::remove((dir / "dst/note.txt").c_str());
        std::remove((dir / "dst/._note.txt").c_str());
        Write(dir / "src/._note.txt", "sidecar");
    }
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy, refused" : "move, refused");
        Write(dir / "src/note.txt", "note");
        Write(dir / "dst/note.txt", "theirs");
        // The refusal code must come back unchanged as the result, and the temporary item must be
        // gone afterwards.
        EXPECT_EQ(tb::FinderCopyItem(Ref(dir / "src/note.txt"), Ref(dir / "dst"), copy, {}, out,
                                     [] { return tb::fBsyErr; }),
                  tb::fBsyErr);
        EXPECT_EQ(ReadAll(dir / "dst/note.txt"), "theirs");
        EXPECT_EQ(ReadAll(dir / "src/note.txt"), "note");
        EXPECT_EQ(Names(dir / "dst"), std::set<std::string>{"note.txt"});
    }
}

TEST_F(RealCopy, AFolderNeverGoesIntoItselfWhateverPathNamesIt) {
    // A second path to the same folders, as a second mount of a disk would give.
    ASSERT_EQ(symlink((dir / "src").c_str(), (dir / "again").c_str()), 0);
    // The first folder is the one asked about, the second the possible container. Comparing path
    // text would miss this one, since again/Folder/Inner does not begin with src/Folder.
    EXPECT_TRUE(tb::FinderFolderLiesIn(Ref(dir / "again/Folder/Inner"), Ref(dir / "src/Folder")));
    // A folder counts as lying in itself, here too under its other path.
    EXPECT_TRUE(tb::FinderFolderLiesIn(Ref(dir / "src/Folder"), Ref(dir / "again/Folder")));
    EXPECT_FALSE(tb::FinderFolderLiesIn(Ref(dir / "dst"), Ref(dir / "src/Folder")));
    // The relation runs one way: a parent does not lie in its child.
    EXPECT_FALSE(tb::FinderFolderLiesIn(Ref(dir / "src"), Ref(dir / "src/Folder")));
    // Without this refusal the copy would keep finding its own output inside the tree it is
    // reading.
    EXPECT_EQ(tb::FinderCopyItem(Ref(dir / "src/Folder"), Ref(dir / "again/Folder/Inner"), true, {}, out),
              tb::badMovErr);
    EXPECT_EQ(Names(dir / "src/Folder/Inner"), std::set<std::string>{"deep.txt"});
}

// The last argument is the item that wants the name. Its own present name is free to it, which the
// second check shows, while another item's file of that name blocks it.
TEST_F(RealCopy, ANameIsTakenOnlyByAnotherItem) {
    Write(dir / "dst/note.txt", "theirs");
    EXPECT_TRUE(tb::FinderNameTakenBesides(Ref(dir / "dst"), "note.txt", Ref(dir / "src/note.txt")));
    EXPECT_FALSE(tb::FinderNameTakenBesides(Ref(dir / "src"), "note.txt", Ref(dir / "src/note.txt")));
    EXPECT_FALSE(tb::FinderNameTakenBesides(Ref(dir / "dst"), "other.txt", Ref(dir / "src/note.txt")));
    // The entry ".." exists in every folder, yet it is not reported as a taken name.
    EXPECT_FALSE(tb::FinderNameTakenBesides(Ref(dir / "dst"), "..", Ref(dir / "src/note.txt")));
}

}  // namespace
