// Drags over live search reports: the folder row under the pointer, the
// report's drag focus, and drags of its rows started by a press.
#include "Sources/DragAndDrop/dragReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Windows.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

class ReportDrag : public ReportWindowTest {
protected:
    void TearDown() override {
        tb::SetDragTestScript(nullptr);
        for (tb::DragRef d : drags) tb::DisposeDrag(d);
        ReportWindowTest::TearDown();
    }
    // A report over a folder "Docs" (with a file) and two files.
    WindowRef OpenReport() {
        catalog = OpenDisks({Disk("D", 1, {Folder("Docs", {File("in", 1)}), File("a", 2), File("b", 3)})});
        return OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    }
    int RowNamed(WindowRef w, const std::string& name) {
        const std::vector<std::string> names = RowNames(w);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int(i);
        ADD_FAILURE() << name;
        return 0;
    }
    tb::DragRef RowsDrag(const std::vector<DataPtr>& entries) {
        tb::DragRef d = nullptr;
        EXPECT_EQ(tb::NewDrag(&d), tb::noErr);
        tb::DragItemRef ref = 0;
        for (const DataPtr& e : entries) {
            const DragItemData data{Catalog(catalog), catalog, e.volume, e.offset, tb::GetWindowSerial(catalog)};
            tb::AddDragItemFlavor(d, ++ref, kDragItemDataFlavor, &data, sizeof data, tb::flavorSenderOnly);
        }
        drags.push_back(d);
        return d;
    }
    static bool RowSelected(WindowRef w, int index) {
        ReportItem e;
        RGetItemInfo(Report(w), index, e);
        return e.selected != 0;
    }
    static uint16_t Flags(WindowRef w, int index) {
        ReportItem e;
        RGetItemInfo(Report(w), index, e);
        FileDirInfo r;
        GetFileData(e.spec, r, Report(w)->sourceInfo->scratchRefNum);
        return r.flags;
    }
    WindowRef catalog = nullptr;
    std::vector<tb::DragRef> drags;
};

// Over the folder row's name it is selected for the drop, with the totals;
// over a file row, or after the leave, it is not.
TEST_F(ReportDrag, TheFolderRowUnderThePointerIsSelectedWhileThePointerIsOnIt) {
    WindowRef w = OpenReport();
    ASSERT_TRUE(w);
    const int docs = RowNamed(w, "Docs"), a = RowNamed(w, "a");
    ReportItem fileEntry;
    RGetItemInfo(Report(w), a, fileEntry);
    tb::DragRef d = RowsDrag({fileEntry.spec});
    const struct {
        const char* what;
        tb::Point where;
        bool docsSelected;
    } steps[] = {
        {"file row", NamePoint(w, a), false},
        {"folder name", NamePoint(w, docs), true},
        {"folder row off its name", BlankPoint(w, docs), false},
        {"folder name again", NamePoint(w, docs), true},
    };
    for (const auto& s : steps) {
        ASSERT_EQ(tb::DragTestMoveTo(d, {w, s.where}), tb::noErr);
        EXPECT_EQ(RowSelected(w, docs), s.docsSelected) << s.what;
        EXPECT_EQ((Flags(w, docs) & kFDFlagged) != 0, s.docsSelected) << s.what;
        EXPECT_EQ(Report(w)->selectedCount, s.docsSelected ? 1 : 0) << s.what;
        EXPECT_TRUE(TotalsAreExact(w)) << s.what;
    }
    ASSERT_EQ(tb::DragTestEnd(d), tb::noErr);
    EXPECT_FALSE(RowSelected(w, docs));
    EXPECT_FALSE(Flags(w, docs) & kFDFlagged);
    EXPECT_TRUE(TotalsAreExact(w));
}

// A press on a selected row that moves drags the selected rows; one that
// does not stays a click.
TEST_F(ReportDrag, APressThatMovesDragsTheSelectedRows) {
    WindowRef w = OpenReport();
    ASSERT_TRUE(w);
    const int a = RowNamed(w, "a");
    tb::DragTestScript script;
    script.mouseMoves = false;
    tb::SetDragTestScript(&script);
    PostMouse(w, tb::mouseDown, NamePoint(w, a));
    PostMouse(w, tb::mouseUp, NamePoint(w, a));
    EXPECT_FALSE(gDragOccurred);
    EXPECT_TRUE(RowSelected(w, a));

    const std::string folder = dir / "out";
    std::filesystem::create_directories(folder);
    script.mouseMoves = true;
    script.steps = {{w, NamePoint(w, a)}, {nullptr, {0, 0}}};
    script.directSaveURI = tb::FileURIForPath(folder);
    // The rows' real items are then looked for: the test's disk is not mounted, and its search is cancelled.
    int searches = 0;
    tb::NavSetShownHookForTests([&] {
        ++searches;
        tb::NavTestRespond(false);
    });
    PostMouse(w, tb::mouseDown, NamePoint(w, a), 0, tb::TickCount() + 100000);
    EXPECT_GE(searches, 1);
    EXPECT_TRUE(gDragOccurred);
    EXPECT_TRUE(ddDragToFSLoc);
    EXPECT_EQ(ddDragTargetFSSpec.path, folder);
    EXPECT_EQ(Report(w)->dragInProgress, 0);
    EXPECT_TRUE(RowSelected(w, a));
}

}  // namespace
