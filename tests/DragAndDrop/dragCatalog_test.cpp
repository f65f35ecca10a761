// Drags over live catalog windows: the press that starts one (or stays a
// click), the folder row under the pointer, the focus ring, automatic
// scrolling, what a window accepts, and rows dragged out to a folder.
#include "Sources/DragAndDrop/dragCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sources/DragAndDrop/dragActions.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/windowComponents.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Navigation.h"
#include "tests/support/ClickWindow.h"

using namespace qvtest;

namespace {

class CatalogDrag : public ClickWindowTest {
protected:
    void TearDown() override {
        tb::SetDragTestScript(nullptr);
        for (tb::DragRef d : drags) tb::DisposeDrag(d);
        ClickWindowTest::TearDown();
    }
    // Disk 0 opened: rows Disk 0, Docs, z, Disk 1 ...
    WindowRef OpenWithDocs(int disks = 2) {
        WindowRef w = OpenDisks(disks);
        Click(w, TrianglePoint(w, 0));
        EXPECT_EQ(NameOf(w, Row(w, 1)->spec), "Docs");
        return w;
    }
    // A drag of the entries as rows of our windows.
    tb::DragRef RowsDrag(WindowRef w, const std::vector<DataPtr>& entries) {
        tb::DragRef d = nullptr;
        EXPECT_EQ(tb::NewDrag(&d), tb::noErr);
        tb::DragItemRef ref = 0;
        for (const DataPtr& e : entries) {
            const DragItemData data{Catalog(w), w, e.volume, e.offset, tb::GetWindowSerial(w)};
            tb::AddDragItemFlavor(d, ++ref, kDragItemDataFlavor, &data, sizeof data, tb::flavorSenderOnly);
        }
        drags.push_back(d);
        return d;
    }
    tb::DragRef FilesDrag(const std::vector<std::string>& paths) {
        tb::DragRef d = nullptr;
        EXPECT_EQ(tb::NewDrag(&d), tb::noErr);
        tb::DragItemRef ref = 0;
        for (const std::string& p : paths)
            tb::AddDragItemFlavor(d, ++ref, tb::kDragFlavorTypeHFS, p.data(), int32_t(p.size()), 0);
        drags.push_back(d);
        return d;
    }
    // A tick far from the last press, so that no press makes a double click.
    static uint32_t Later() {
        static uint32_t next = tb::TickCount() + 100000;
        return next += 1000;
    }
    static bool IsSelected(WindowRef w, const DataPtr& spec) { return FindSelection(Catalog(w), spec) != nullptr; }
    static uint16_t FlagsOf(WindowRef w, const DataPtr& spec) {
        FileDirInfo r;
        GetFileData(spec, r, Catalog(w)->scratchRefNum);
        return r.flags;
    }
    std::vector<tb::DragRef> drags;
};

TEST_F(CatalogDrag, APressWithoutMovingIsAClickAndAMovedPressDragsTheSelection) {
    WindowRef w = OpenWithDocs();
    const DataPtr z = Row(w, 2)->spec;
    tb::DragTestScript script;
    script.mouseMoves = false;
    tb::SetDragTestScript(&script);
    Click(w, NamePoint(w, 2));
    EXPECT_FALSE(gDragOccurred);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{2}));

    // Pressed again and moved onto Docs: a drag, dropped there; the folder
    // highlight goes with the drop and the selection stays.
    script.mouseMoves = true;
    script.steps = {{w, NamePoint(w, 2)}, {w, NamePoint(w, 1)}};
    Mouse(w, tb::mouseDown, NamePoint(w, 2), 0, Later());
    EXPECT_TRUE(gDragOccurred);
    EXPECT_EQ(Catalog(w)->dragInProgress, 0);
    EXPECT_TRUE(IsSelected(w, z));
    EXPECT_FALSE(IsSelected(w, Row(w, 1)->spec));
    EXPECT_FALSE(FlagsOf(w, Row(w, 1)->spec) & kFDFlagged);
    EXPECT_EQ(g_cDragFocusWindow, nullptr);
    // The drop waits in the queue for the drag-action timer; the window's closing takes it along.
    EXPECT_EQ(DAQueuedDropCount(), 1u);
    DAForgetWindow(w);
    EXPECT_EQ(DAQueuedDropCount(), 0u);
}

// Over a folder's name the row is selected for the drop; off it, or over a
// file, nothing is; a folder selected before the drag stays selected.
TEST_F(CatalogDrag, TheFolderRowUnderThePointerIsHighlightedOnlyWhileThePointerIsOnIt) {
    WindowRef w = OpenWithDocs();
    CatalogWindowInfo* c = Catalog(w);
    const DataPtr docs = Row(w, 1)->spec, z = Row(w, 2)->spec, disk1 = Row(w, 3)->spec;
    Click(w, NamePoint(w, 2));
    Click(w, NamePoint(w, 3), tb::cmdKey);  // z and Disk 1 selected
    ASSERT_TRUE(IsSelected(w, disk1));
    c->dragInProgress = 1;  // the rows are dragged from this window
    tb::DragRef d = RowsDrag(w, {z});

    const struct {
        const char* what;
        tb::Point where;
        bool docsSelected;
    } steps[] = {
        {"file row", NamePoint(w, 2), false},
        {"folder name", NamePoint(w, 1), true},
        {"folder row off its name", BlankPoint(w, 1), false},
        {"folder name again", NamePoint(w, 1), true},
        {"a folder selected before", NamePoint(w, 3), false},
    };
    for (const auto& s : steps) {
        ASSERT_EQ(tb::DragTestMoveTo(d, {w, s.where}), tb::noErr);
        EXPECT_EQ(IsSelected(w, docs), s.docsSelected) << s.what;
        EXPECT_EQ((FlagsOf(w, docs) & kFDFlagged) != 0, s.docsSelected) << s.what;
        EXPECT_TRUE(IsSelected(w, z)) << s.what;  // the drag's own selection stays
        EXPECT_TRUE(IsSelected(w, disk1)) << s.what;
    }
    EXPECT_FALSE(FlagsOf(w, disk1) & kFDFlagged);  // it was not the tracking's to select
    ASSERT_EQ(tb::DragTestMoveTo(d, {w, NamePoint(w, 1)}), tb::noErr);
    ASSERT_EQ(tb::DragTestEnd(d), tb::noErr);
    EXPECT_FALSE(IsSelected(w, docs));
    EXPECT_TRUE(IsSelected(w, disk1));
    c->dragInProgress = 0;
}

// A drag that comes from elsewhere starts from no selection and shows the
// focus ring around the pane under the pointer; another application's files
// are accepted by the window but never highlight a folder.
TEST_F(CatalogDrag, ADragFromElsewhereClearsTheSelectionAndFilesNeverHighlightAFolder) {
    WindowRef w = OpenWithDocs();
    const DataPtr docs = Row(w, 1)->spec;
    Click(w, NamePoint(w, 2));
    ASSERT_FALSE(Selected(w).empty());
    const std::string file = dir / "f";
    std::filesystem::create_directories(file);
    tb::DragRef d = FilesDrag({file});
    ASSERT_EQ(tb::DragTestMoveTo(d, {w, NamePoint(w, 1)}), tb::noErr);
    EXPECT_TRUE(Selected(w).empty());
    EXPECT_TRUE(ddCGlobals.windowAccepts);
    EXPECT_FALSE(ddCGlobals.itemAccepts);
    EXPECT_FALSE(IsSelected(w, docs));
    EXPECT_EQ(g_cDragFocusWindow, w);
    EXPECT_FALSE(g_cDragFocusPane2);
    tb::DragTestEnd(d);
    EXPECT_EQ(g_cDragFocusWindow, nullptr);

    // Rows of another window of ours highlight the folder.
    tb::DragRef rows = RowsDrag(w, {Row(w, 2)->spec});
    ASSERT_EQ(tb::DragTestMoveTo(rows, {w, NamePoint(w, 1)}), tb::noErr);
    EXPECT_TRUE(IsSelected(w, docs));
    tb::DragTestEnd(rows);
    EXPECT_FALSE(IsSelected(w, docs));
}

// Over the column headers pane 1 scrolls up a line per message until its top;
// over the horizontal scroll bar it scrolls down.
TEST_F(CatalogDrag, ThePointerOverTheHeadersOrTheScrollBarScrollsALineAMessage) {
    WindowRef w = OpenDisks(90);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_LT(c->pane1PageLines + 10, int32_t(c->lineCount));
    tb::DragRef d = RowsDrag(w, {Row(w, 0)->spec});
    tb::Rect content;
    WCGetContentQDRect(c, w, content);
    const int16_t h = NamePoint(w, 0).h;
    const tb::Point headers{int16_t(c->listTop - 6), h}, scrollBar{int16_t(content.bottom - 6), h};
    const int32_t top = UGetLongScrollBarMinimum(&c->pane1ScrollBar);
    ASSERT_EQ(UGetLongScrollBarValue(&c->pane1ScrollBar), top);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tb::DragTestMoveTo(d, {w, scrollBar}), tb::noErr);
    EXPECT_EQ(UGetLongScrollBarValue(&c->pane1ScrollBar), top + 3);
    EXPECT_EQ(c->pane1TopLine, 3);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(tb::DragTestMoveTo(d, {w, headers}), tb::noErr);
    EXPECT_EQ(UGetLongScrollBarValue(&c->pane1ScrollBar), top);
    EXPECT_EQ(c->pane1TopLine, 0);
    EXPECT_TRUE(Selected(w).empty());  // nothing highlighted while scrolling
    tb::DragTestEnd(d);
}

TEST_F(CatalogDrag, WhatAWindowAndAFolderRowAccept) {
    WindowRef w = OpenWithDocs();
    const DataPtr z = Row(w, 2)->spec;
    const std::string file = dir / "file";
    tb::DragRef rows = RowsDrag(w, {z, Row(w, 1)->spec});
    tb::DragRef files = FilesDrag({file});
    tb::DragRef emptyFile = FilesDrag({""});
    tb::DragRef mixed = RowsDrag(w, {z});
    tb::AddDragItemFlavor(mixed, 9, tb::kDragFlavorTypeHFS, file.data(), int32_t(file.size()), 0);
    tb::DragRef notSenderOnly = nullptr, none = nullptr;
    tb::NewDrag(&notSenderOnly);
    tb::NewDrag(&none);
    drags.push_back(notSenderOnly);
    drags.push_back(none);
    const DragItemData data{};
    tb::AddDragItemFlavor(notSenderOnly, 1, kDragItemDataFlavor, &data, sizeof data, 0);
    const struct {
        const char* what;
        tb::DragRef drag;
        bool item, window;
    } cases[] = {
        {"rows", rows, true, true},
        {"files", files, false, true},
        {"an empty file reference", emptyFile, false, false},
        {"rows and a file", mixed, false, true},
        {"rows anyone could read", notSenderOnly, false, false},
        {"no items", none, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DDRCItemCanAcceptDrag(c.drag), c.item) << c.what;
        EXPECT_EQ(DDRCWindowCanAcceptDrag(c.drag), c.window) << c.what;
    }
}

// Rows dragged out: the file manager's answer is the folder, the promise names
// a new item inside it (its name, a colon, the seconds), nothing is made there.
TEST_F(CatalogDrag, RowsDraggedOutLearnTheFolderTheFileManagerNamed) {
    WindowRef w = OpenWithDocs();
    const std::string folder = dir / "out";
    std::filesystem::create_directories(folder);
    tb::DragTestScript script;
    script.steps = {{w, NamePoint(w, 2)}, {nullptr, {0, 0}}};
    script.directSaveURI = tb::FileURIForPath(folder + "/z");
    tb::SetDragTestScript(&script);
    // The real items are then looked for: the test's disk is not mounted, and its search is cancelled.
    int searches = 0;
    tb::NavSetShownHookForTests([&] {
        ++searches;
        tb::NavTestRespond(false);
    });
    Click(w, NamePoint(w, 2));
    Mouse(w, tb::mouseDown, NamePoint(w, 2), tb::optionKey, Later());
    EXPECT_GE(searches, 1);
    const int searchesAfterFolder = searches;
    EXPECT_TRUE(gDragOccurred);
    EXPECT_TRUE(gOptionDown);
    EXPECT_TRUE(ddSentData);
    EXPECT_TRUE(ddDragToFSLoc);
    EXPECT_EQ(ddDragTargetFSSpec.path, folder);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 0);

    // An answer naming nowhere leaves no location.
    script.directSaveURI = "sftp://host/tmp";
    Mouse(w, tb::mouseDown, NamePoint(w, 2), 0, Later());
    EXPECT_TRUE(gDragOccurred);
    EXPECT_FALSE(gOptionDown);
    EXPECT_FALSE(ddDragToFSLoc);
    EXPECT_EQ(searches, searchesAfterFolder);  // nothing looked for
}

TEST(CatalogDragSend, OnlyThePromisedFlavourIsSentAndItNamesANewItemInTheFolder) {
    qvtest::TempDir dir;
    tb::DragRef d = nullptr;
    ASSERT_EQ(tb::NewDrag(&d), tb::noErr);
    tb::AddDragItemFlavor(d, 1, tb::kDragPromisedFlavor, nullptr, 0, 0);
    EXPECT_EQ(DDSendDataProc(kDragItemDataFlavor, nullptr, 1, d), tb::badDragFlavorErr);
    ddSentData = false;
    EXPECT_EQ(DDSendDataProc(tb::kDragPromisedFlavor, nullptr, 1, d), tb::noErr);
    EXPECT_TRUE(ddSentData);
    EXPECT_FALSE(ddDragToFSLoc);  // no location yet: no data
    int32_t size = -1;
    tb::GetFlavorDataSize(d, 1, tb::kDragPromisedFlavor, &size);
    EXPECT_EQ(size, 0);

    tb::FSRef folder;
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), folder), tb::noErr);
    tb::SetDropLocationForTests(d, folder, false);
    EXPECT_EQ(DDSendDataProc(tb::kDragPromisedFlavor, nullptr, 1, d), tb::noErr);
    EXPECT_TRUE(ddDragToFSLoc);
    char buffer[1024];
    size = sizeof buffer;
    ASSERT_EQ(tb::GetFlavorData(d, 1, tb::kDragPromisedFlavor, buffer, &size, 0), tb::noErr);
    const std::string promised(buffer, size_t(size));
    const std::string leaf = dir.path().substr(dir.path().rfind('/') + 1);
    EXPECT_EQ(promised.rfind(dir.path() + "/" + leaf + ":", 0), 0u) << promised;
    EXPECT_GT(promised.size(), dir.path().size() + leaf.size() + 2);
    EXPECT_FALSE(std::filesystem::exists(promised));
    tb::DisposeDrag(d);
}

}  // namespace
