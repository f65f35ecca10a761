/*
 * Checks how search filters are kept as files: a tree of criteria is flattened to bytes, written
 * to the user's filter folder, and read back into an equal tree. The file tests point
 * XDG_DATA_HOME at a temporary folder, so they never touch the user's own filters. Beyond the
 * round trip they cover refusals, such as files of another type, unusable names and shipped
 * filters, and the error each one reports. The malformed cases call the decoder directly on bytes
 * in memory, where no file or environment is needed.
 */
#include "Sources/Palvek/filing_filters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Makes a single unlinked node with a fixed op and connector. The text is cut to what the node's
// field can hold. The caller owns the handle and releases it through DisposeFilter, by itself or
// as part of a tree.
ParmHandle Node(int16_t criterion, const std::string& text, uint32_t value = 0) {
    ParmHandle h = NewSearchParm();
    SearchParm& p = Parm(h);
    p.criterion = criterion;
    p.value = value;
    p.op = 2;
    p.connector = 1;
    tb::PStrSet(p.text, text.data(), text.size(), sizeof p.text);
    return h;
}

// Sets both directions between siblings but no parent, so nodes inside a group need theirs set
// separately.
void Link(ParmHandle a, ParmHandle b) {
    Parm(a).next = b;
    Parm(b).previous = a;
}

// Makes a Pascal string in one static buffer, so a result is good only until the next call, and
// two results can't be used together. The length byte limits the text to 255 bytes.
const unsigned char* P(const char* s) {
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

class FilterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so the old value is kept for TearDown.
        const char* old = std::getenv("XDG_DATA_HOME");
        saved = old ? old : "";
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_DATA_HOME", saved.c_str(), 1); }
    TempDir dir;
    std::string saved;
};

// A group of two criteria followed by a third top-level one.
ParmHandle GroupTree() {
    ParmHandle group = Node(0, "");
    ParmHandle c1 = Node(1, "abc"), c2 = Node(2, "Café", 7), c3 = Node(3, "z");
    Parm(group).firstChild = c1;
    Parm(c1).parent = Parm(c2).parent = group;
    Link(c1, c2);
    Link(group, c3);
    // The group is the head of the tree: its children and its sibling are reached from it, so this
    // one handle is enough to encode or dispose of all four nodes.
    return group;
}

TEST_F(FilterFiles, NestedGroupsRoundTripThroughTheFile) {
    ParmHandle tree = GroupTree();
    std::vector<uint8_t> bytes;
    EncodeFilter(tree, bytes);
    // Four nodes of 37 fixed bytes, then the texts: "abc" is 3, "Café" is 5 because é takes two
    // bytes in UTF-8, and "z" is 1. That makes 148 + 9 = 157.
    ASSERT_EQ(bytes.size(), 4 * 37u + 3 + 5 + 1);
    // The group has both flags, child 1 the sibling flag only.
    EXPECT_EQ(bytes[23], 1);
    EXPECT_EQ(bytes[31], 1);
    EXPECT_EQ(bytes[37 + 23], 1);
    EXPECT_EQ(bytes[37 + 31], 0);

    ASSERT_TRUE(WriteFilterToDisk(tree, P("Mine"), false));
    ParmHandle back = nullptr;
    ASSERT_TRUE(ReadFilterFromDisk(&back, P("Mine")));
    ASSERT_NE(back, nullptr);
    ParmHandle c1 = Parm(back).firstChild;
    ASSERT_NE(c1, nullptr);
    ParmHandle c2 = Parm(c1).next;
    ASSERT_NE(c2, nullptr);
    // The file holds only flags, no links, so the parent and previous handles must be rebuilt from
    // the order of the nodes.
    EXPECT_EQ(Parm(c2).parent, back);
    EXPECT_EQ(Parm(c2).previous, c1);
    EXPECT_EQ(Parm(c2).value, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Parm(c2).text + 1), Parm(c2).text[0]), "Café");
    ASSERT_NE(Parm(back).next, nullptr);
    EXPECT_EQ(Parm(Parm(back).next).criterion, 3);
    EXPECT_EQ(Parm(Parm(back).next).parent, nullptr);

    tb::FSRef ref;
    ASSERT_TRUE(CreateFSRefForFilter(P("Mine"), &ref));
    tb::FSCatalogInfo info;
    ASSERT_EQ(tb::FSGetCatalogInfo(ref, info), tb::noErr);
    EXPECT_EQ(info.finderInfo.fdType, tb::FourCC("PARM"));
    EXPECT_EQ(info.finderInfo.fdCreator, kCatalogCreator);

    // The empty filter is an empty file.
    ASSERT_TRUE(WriteFilterToDisk(nullptr, P("Mine"), true));
    ParmHandle empty = nullptr;
    ASSERT_TRUE(ReadFilterFromDisk(&empty, P("Mine")));
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(DeleteFilterFromDisk(P("Mine")));
    // Also shows that a null ref may be passed when only the existence of the filter matters.
    EXPECT_FALSE(CreateFSRefForFilter(P("Mine"), nullptr));
    DisposeFilter(tree);
    DisposeFilter(back);
}

TEST_F(FilterFiles, OtherFilesAndUnsafeNamesAreNeverWritten) {
    tb::FSRef folder;
    ASSERT_EQ(UFindParmFolder(true, folder), tb::noErr);
    const tb::FSRef text = tb::FSRefChild(folder, "Notes");
    {
        // The inner block closes the stream, so the text is on disk before the writer looks at the
        // file.
        std::ofstream out(text.path);
        out << "keep me";
    }
    tb::FinderInfo info;
    info.fdType = tb::FourCC("TEXT");
    info.fdCreator = tb::FourCC("ttxt");
    ASSERT_EQ(tb::WriteFinderInfo(text, info), tb::noErr);
    ParmHandle tree = Node(1, "abc");
    // A file of that name exists in the filter folder but has another type, so the write must be
    // refused and the contents left alone.
    EXPECT_FALSE(WriteFilterToDisk(tree, P("Notes"), false));
    std::ifstream in(text.path);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "keep me");
    // Replace is on here, so it is the name itself that is refused and not an existing file.
    for (const char* name : {".", "..", "._Mine", ""}) EXPECT_FALSE(WriteFilterToDisk(tree, P(name), true)) << name;
    DisposeFilter(tree);
}

TEST_F(FilterFiles, FailuresGiveTheirOwnErrors) {
    ParmHandle tree = Node(1, "abc");
    tb::OSErr err = tb::noErr;
    ParmHandle back = nullptr;
    EXPECT_FALSE(ReadFilterFromDisk(&back, P("Missing"), &err));
    EXPECT_EQ(err, tb::fnfErr);
    EXPECT_FALSE(WriteFilterToDisk(tree, P("._Mine"), true, &err));
    EXPECT_EQ(err, tb::bdNamErr);
    EXPECT_FALSE(DeleteFilterFromDisk(P("Missing"), &err));
    EXPECT_EQ(err, tb::fnfErr);
    // A damaged file: a node cut short.
    ASSERT_TRUE(WriteFilterToDisk(tree, P("Cut"), true, &err));
    tb::FSRef ref;
    ASSERT_TRUE(CreateFSRefForFilter(P("Cut"), &ref));
    // 20 bytes is less than the 37 of one node, so the read runs out of data. It must report this
    // and leave the result null instead of a partial tree.
    ASSERT_EQ(truncate(ref.path.c_str(), 20), 0);
    EXPECT_FALSE(ReadFilterFromDisk(&back, P("Cut"), &err));
    EXPECT_EQ(err, tb::eofErr);
    EXPECT_EQ(back, nullptr);
    // A folder where the file would be cannot be read or written over.
    tb::FSRef folder;
    ASSERT_EQ(UFindParmFolder(true, folder), tb::noErr);
    ASSERT_TRUE(std::filesystem::create_directory(folder.path + "/Folder"));
    EXPECT_FALSE(ReadFilterFromDisk(&back, P("Folder"), &err));
    // The exact error for a folder is left open. It only has to differ from success and from a
    // missing file.
    EXPECT_NE(err, tb::noErr);
    EXPECT_NE(err, tb::fnfErr);
    DisposeFilter(tree);
}

TEST_F(FilterFiles, AShippedFilterIsReadOnly) {
    const char* old = std::getenv("XDG_DATA_DIRS");
    const std::string savedDirs = old ? old : "";
    // Shipped filters are looked up through XDG_DATA_DIRS, here a folder apart from the user's, so
    // a copy written by mistake would show up elsewhere.
    setenv("XDG_DATA_DIRS", (dir / "ship").c_str(), 1);
    const std::string shipped = dir / "ship/quorvane/filters/Shipped";
    std::filesystem::create_directories(dir / "ship/quorvane/filters");
    ParmHandle tree = Node(1, "abc");
    std::vector<uint8_t> bytes;
    EncodeFilter(tree, bytes);
    // The temporary stream is closed at the end of this statement, before the Finder info is
    // written to the file.
    std::ofstream(shipped, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
    tb::FSRef ref;
    ref.path = shipped;
    tb::FinderInfo info;
    info.fdType = tb::FourCC("PARM");
    info.fdCreator = tb::FourCC("qVoR");
    ASSERT_EQ(tb::WriteFinderInfo(ref, info), tb::noErr);

    EXPECT_TRUE(FilterIsReadOnly(P("Shipped")));
    ParmHandle back = nullptr;
    EXPECT_TRUE(ReadFilterFromDisk(&back, P("Shipped")));
    DisposeFilter(back);
    tb::OSErr err = tb::noErr;
    // Tried both ways, since replace must not get round the protection either.
    for (bool replace : {false, true}) {
        EXPECT_FALSE(WriteFilterToDisk(tree, P("Shipped"), replace, &err));
        EXPECT_EQ(err, tb::afpAccessDenied);
    }
    EXPECT_FALSE(DeleteFilterFromDisk(P("Shipped"), &err));
    EXPECT_EQ(err, tb::afpAccessDenied);
    EXPECT_TRUE(std::filesystem::exists(shipped));
    EXPECT_FALSE(std::filesystem::exists(dir / "quorvane/filters/Shipped")) << "no user's copy hides it";
    EXPECT_FALSE(FilterIsReadOnly(P("Mine")));
    // A variable that was not set before is removed again instead of being left empty.
    if (old) setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
    DisposeFilter(tree);
}

TEST_F(FilterFiles, SavingWithoutReplaceKeepsTheOldFilesModeAndFinderInfo) {
    ParmHandle tree = Node(1, "abc");
    ASSERT_TRUE(WriteFilterToDisk(tree, P("Mine"), true));
    tb::FSRef ref;
    ASSERT_TRUE(CreateFSRefForFilter(P("Mine"), &ref));
    // The mode and the Finder flags are set to values that a newly made file would not be expected
    // to have, so keeping them can be told from making them afresh.
    ASSERT_EQ(chmod(ref.path.c_str(), 0640), 0);
    tb::FSCatalogInfo info;
    ASSERT_EQ(tb::FSGetCatalogInfo(ref, info), tb::noErr);
    info.finderInfo.fdFlags = tb::kIsInvisible | 0x0004;  // hidden, with a label colour
    ASSERT_EQ(tb::WriteFinderInfo(ref, info.finderInfo), tb::noErr);

    // Changing the value proves that the save wrote new contents while it kept the mode and the
    // flags.
    Parm(tree).value = 9;
    ASSERT_TRUE(WriteFilterToDisk(tree, P("Mine"), false));
    struct stat st;
    ASSERT_EQ(stat(ref.path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves only the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(tb::FSGetCatalogInfo(ref, info), tb::noErr);
    EXPECT_EQ(info.finderInfo.fdFlags, tb::kIsInvisible | 0x0004);
    ParmHandle back = nullptr;
    ASSERT_TRUE(ReadFilterFromDisk(&back, P("Mine")));
    EXPECT_EQ(Parm(back).value, 9u) << "the new contents were written";

    // With replace the file starts afresh.
    ASSERT_TRUE(WriteFilterToDisk(tree, P("Mine"), true));
    ASSERT_EQ(tb::FSGetCatalogInfo(ref, info), tb::noErr);
    EXPECT_EQ(info.finderInfo.fdFlags, 0);
    EXPECT_EQ(info.finderInfo.fdType, tb::FourCC("PARM"));
    DisposeFilter(tree);
    DisposeFilter(back);
}

TEST(FilterFilesMalformed, CutsDeepChainsAndOverrunsFailCleanly) {
    ParmHandle tree = GroupTree();
    std::vector<uint8_t> bytes;
    EncodeFilter(tree, bytes);
    DisposeFilter(tree);
    ParmHandle out = nullptr;
    // The cuts fall inside the first node (1 and 36), one byte into the second (38), and just
    // before the last text byte (156 of 157). None may leave a partial tree in out.
    for (size_t cut : {size_t(1), size_t(36), size_t(38), bytes.size() - 1}) {
        EXPECT_FALSE(DecodeFilter(bytes.data(), cut, &out)) << cut;
        EXPECT_EQ(out, nullptr);
    }
    // A text length past the end of the file.
    std::vector<uint8_t> longText(bytes.begin(), bytes.begin() + 37);
    longText[36] = 200;
    // The copied node is the group, whose flags promise more nodes. With them cleared, the length
    // of 200 is the only thing wrong.
    longText[23] = longText[31] = 0;
    EXPECT_FALSE(DecodeFilter(longText.data(), longText.size(), &out));
    // Bytes after the last node.
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0);
    EXPECT_FALSE(DecodeFilter(trailing.data(), trailing.size(), &out));

    // 10,000 groups each holding the next.
    std::vector<uint8_t> chain(37 * 10000, 0);
    for (size_t i = 0; i < 10000; ++i) chain[i * 37 + 31] = 1;
    EXPECT_FALSE(DecodeFilter(chain.data(), chain.size(), &out));
    EXPECT_EQ(out, nullptr);
    // 200 levels are within bounds.
    std::vector<uint8_t> fine(37 * 200, 0);
    // The loop stops one short, so nodes 0 to 198 each promise a child and node 199 is a leaf.
    // This makes a complete chain, which must decode.
    for (size_t i = 0; i + 1 < 200; ++i) fine[i * 37 + 31] = 1;
    ASSERT_TRUE(DecodeFilter(fine.data(), fine.size(), &out));
    DisposeFilter(out);
}

TEST_F(FilterFiles, FoldersAreMadeOnlyWhenAsked) {
    tb::FSRef folder;
    // With false the folder is only looked for. The same call succeeds at the end because the one
    // in between has made it.
    EXPECT_EQ(UFindLabelTemplateFolder(false, folder), tb::fnfErr);
    EXPECT_EQ(UFindLabelTemplateFolder(true, folder), tb::noErr);
    EXPECT_EQ(folder.path, dir.path() + "/quorvane/label-templates");
    EXPECT_EQ(UFindLabelTemplateFolder(false, folder), tb::noErr);
}

}  // namespace
