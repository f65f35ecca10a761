#include "Sources/Drawing/display_levels.h"

#include <gtest/gtest.h>

#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppFixture.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"

using namespace qvtest;

namespace {

FileDirInfo Record(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r;
    GetFileData(p, r, c->scratchRefNum);
    return r;
}

DataPtr FirstChild(CatalogWindowInfo* c, const DataPtr& p) { return DataPtr{p.volume, Record(c, p).firstChild}; }

void Open(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r = Record(c, p);
    r.flags |= kFDExpanded;
    PutFileData(p, r, c->scratchRefNum);
    OpenHierarchy(c, p, r);
    PutFileData(p, r, c->scratchRefNum);
}

void Close(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r = Record(c, p);
    CloseHierarchy(c, nullptr, p, r);
    r = Record(c, p);
    r.flags &= uint16_t(~kFDExpanded);
    PutFileData(p, r, c->scratchRefNum);
}

bool Same(const DataPtr& a, const DataPtr& b) { return a.volume == b.volume && a.offset == b.offset; }

TEST(OpenFolders, HiddenChildrenAreLinesOnlyWhenHiddenItemsShow) {
    CatalogBuilder b;
    ItemSpec hidden1 = File("h1", 1), hidden2 = File("h2", 1);
    hidden1.flags = hidden2.flags = kFDHidden;
    ItemSpec hiddenFolder = Folder("hf", {File("inside", 1)});
    hiddenFolder.flags = kFDHidden;
    VolumeHandle v = b.AddDisk(Disk("D", 1, {Folder("F", {File("a", 1), hidden1, File("b", 1), hidden2, File("c", 1)}),
                                             hiddenFolder}));
    CatalogWindowInfo* c = b.info();
    const DataPtr root{v, kRootOffset};
    Open(c, root);
    const DataPtr folder = FirstChild(c, root);
    c->lineCount = 0;
    Open(c, folder);
    EXPECT_EQ(c->lineCount, 3u);
    Close(c, folder);
    EXPECT_EQ(c->lineCount, 0u);
    c->viewFlags |= kViewShowHidden;
    Open(c, folder);
    EXPECT_EQ(c->lineCount, 5u);

    // A hidden folder's children are no lines, hidden or not, unless hidden items show.
    c->viewFlags &= ~kViewShowHidden;
    DataPtr hf{v, Record(c, folder).nextSibling};
    FileDirInfo r = Record(c, hf);
    r.flags |= kFDExpanded;
    PutFileData(hf, r, c->scratchRefNum);
    const uint32_t shown = SetRootEntriesToVisible(c);
    c->viewFlags |= kViewShowHidden;
    EXPECT_EQ(SetRootEntriesToVisible(c), shown + 1 + 2 + 1);  // h1, h2; the hidden folder and its child
}

class Levels : public AppWindowsTest {
protected:
    // A document with Alpha / A / B / C (C holding two files), opened, Alpha
    // and A open so that B is line 2.
    WindowRef OpenDeep() {
        CatalogBuilder b;
        b.AddDisk(Disk("Alpha", 1, {Folder("A", {Folder("B", {Folder("C", {File("x", 1), File("y", 1)})})})}));
        b.AddDisk(Disk("Beta", 2, {File("z", 1)}));
        const std::string path = dir / "deep.qvc";
        EXPECT_EQ(WriteDocument(b.info(), path, false), tb::noErr);
        tb::FSRef ref;
        tb::FSPathMakeRef(path, ref);
        OpenFileRef(ref, true, false);
        WindowRef w = theFrontWindow;
        c = Catalog(w);
        root = {c->volumeListHead, kRootOffset};
        Open(c, root);
        a = FirstChild(c, root);
        Open(c, a);
        bFolder = FirstChild(c, a);
        CMarkWindowContentAsDirty(c);
        RunLoopUntilIdle();
        return w;
    }
    CatalogWindowInfo* c = nullptr;
    DataPtr root, a, bFolder;
};

TEST_F(Levels, GoingDownPushesEveryFolderOnThePathAndGoingUpSelectsTheFolderLeft) {
    WindowRef w = OpenDeep();
    ASSERT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    GoDownInHierarchy(c, w, bFolder, 2);
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, bFolder));
    ASSERT_TRUE(c->levelStack->outer);
    EXPECT_TRUE(Same(c->levelStack->outer->spec, a));
    ASSERT_TRUE(c->levelStack->outer->outer);
    EXPECT_TRUE(Same(c->levelStack->outer->outer->spec, root));
    EXPECT_EQ(c->levelStack->outer->outer->outer, nullptr);
    EXPECT_EQ(c->levelStack->line, 0);         // B is the first line inside A
    EXPECT_EQ(c->levelStack->outer->line, 0);  // A the first inside Alpha
    EXPECT_EQ(c->levelStack->outer->outer->line, 0);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 4);
    tb::Str255 text;
    tb::GetMenuItemText(hierarchyMenu, 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "B");
    EXPECT_NE(tb::GetItemMark(hierarchyMenu, 1), 0);
    EXPECT_EQ(c->lineCount, 1u);  // C
    RunLoopUntilIdle();

    GoUpInHierarchy(c, w);
    EXPECT_TRUE(Same(c->levelStack->spec, a));
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(Same(c->selectionHead->spec, bFolder));
    EXPECT_EQ(Record(c, bFolder).flags & kFDExpanded, 0);  // left closed
    EXPECT_EQ(c->lineCount, 1u);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 3);
}

TEST_F(Levels, TheLastMenuItemGoesUpToAllDisks) {
    WindowRef w = OpenDeep();
    GoDownInHierarchy(c, w, bFolder, 2);
    HandleHierarchyMenuItem(c, w, 1);  // the current level: nothing
    EXPECT_TRUE(Same(c->levelStack->spec, bFolder));
    HandleHierarchyMenuItem(c, w, 4);
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(Same(c->selectionHead->spec, root));
    // Every container gone into is left closed: Alpha and Beta.
    EXPECT_EQ(c->lineCount, 2u);
}

TEST_F(Levels, ActivationRebuildsTheMenuFromThatWindowsLevels) {
    WindowRef deep = OpenDeep();
    GoDownInHierarchy(c, deep, bFolder, 2);
    ASSERT_TRUE(OpenNewUntitledWindow());
    RunLoopUntilIdle();
    SetupPopupMenu(Catalog(theFrontWindow));
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    SetupPopupMenu(c);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 4);
    DisplayAllDisks(c, deep);
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
}

}  // namespace
