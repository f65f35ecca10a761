// Catalog windows under the virtual display: titles, placement and cascade,
// the window list in the View menu, closing with the save question, and a
// window showing a document's disks rendered to a PNG.
#include "Sources/Windows/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/TempDir.h"

namespace {

using namespace qvtest;

class CatalogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
    }
    void TearDown() override { CloseAllWindowsForTests(); }

    WindowRef NewWindow() {
        EXPECT_TRUE(OpenNewUntitledWindow());
        return theFrontWindow;
    }

    std::string WriteCatalog(const std::string& name) { return WriteTestCatalog(dir_ / name); }

    TempDir dir_;
};

TEST_F(CatalogWindows, TitlesNumberUntitledWindowsAndCutLongNames) {
    WindowRef one = NewWindow(), two = NewWindow();
    EXPECT_EQ(TitleOf(one), "Untitled Catalog");
    EXPECT_EQ(TitleOf(two), "Untitled Catalog 2");
    CloseAnyWindow(two);
    EXPECT_EQ(TitleOf(NewWindow()), "Untitled Catalog 3");  // numbers only rise

    const std::string forty(36, 'n');
    const std::string path = WriteCatalog(forty + ".qvc");  // 40 characters
    SendDocuments(tb::kAEOpenDocuments, {path});
    RunLoopUntilIdle();
    WindowRef doc = tb::FrontWindow();
    EXPECT_EQ(TitleOf(doc), forty.substr(0, 31) + "…");
    // The window list keeps the whole name.
    EXPECT_EQ(MenuText(kViewMenuID, GetMenuItemForWindow(doc)), forty + ".qvc");

    // A document opened read-only says so.
    const std::string ro = WriteCatalog("Read Me.qvc");
    OpenFileRef([&] { tb::FSRef r; tb::FSPathMakeRef(ro, r); return r; }(), true, true);
    EXPECT_EQ(TitleOf(tb::FrontWindow()), "Read Me.qvc (Read-Only)");
    EXPECT_EQ(Catalog(tb::FrontWindow())->documentRefNum, 0);
}

TEST_F(CatalogWindows, NewWindowsCascadeAndTakeTheLastClosedPlace) {
    tb::Rect area;
    tb::GetAvailableWindowPositioningBounds(area);
    std::vector<WindowRef> w;
    for (int i = 0; i < 6; ++i) w.push_back(NewWindow());
    auto boundsOf = [](WindowRef window) { return Catalog(window)->windowBounds; };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(boundsOf(w[k]).top, area.top + 20 * k + 23) << k;
        EXPECT_EQ(boundsOf(w[k]).left, area.left + 2 * k) << k;
    }
    EXPECT_EQ(boundsOf(w[5]).top, boundsOf(w[0]).top);  // the sixth is placed like the first
    EXPECT_EQ(boundsOf(w[5]).left, boundsOf(w[0]).left);
    // Width: the default columns and the scroll bar, no more.
    EXPECT_LE(boundsOf(w[0]).right - boundsOf(w[0]).left, gDefaultCHeaders[3].frame.right + 22);
    CloseAnyWindow(w[5]);
    CloseAnyWindow(w[2]);  // the third of five
    WindowRef again = NewWindow();
    EXPECT_EQ(boundsOf(again).top, boundsOf(w[4]).top);  // where the fifth is
}

TEST_F(CatalogWindows, TheViewMenuListsWindowsWithCommandKeys) {
    std::vector<WindowRef> w;
    for (int i = 0; i < 10; ++i) w.push_back(NewWindow());
    tb::MenuRef view = tb::GetMenuHandle(kViewMenuID);
    EXPECT_EQ(tb::CountMenuItems(view), kFirstWindowItem + 9);
    EXPECT_EQ(tb::GetItemCmd(view, kFirstWindowItem + 8), '9');
    EXPECT_EQ(tb::GetItemCmd(view, kFirstWindowItem + 9), 0);  // the tenth has none
    EXPECT_EQ(GetMenuItemForWindow(w[3]), kFirstWindowItem + 3);
    TypeKey('3', true);
    RunLoopUntilIdle();
    EXPECT_EQ(tb::FrontWindow(), w[2]);
    EXPECT_NE(tb::GetItemMark(view, kFirstWindowItem + 2), 0);
    EXPECT_EQ(tb::GetItemMark(view, kFirstWindowItem + 9), 0);
    CloseAnyWindow(w[0]);
    EXPECT_EQ(tb::CountMenuItems(view), kFirstWindowItem + 8);
    EXPECT_EQ(GetMenuItemForWindow(w[3]), kFirstWindowItem + 2);
    EXPECT_EQ(tb::GetItemCmd(view, kFirstWindowItem + 8), '9');  // the former tenth now has Ctrl+9
}

TEST_F(CatalogWindows, ClosingAsksAboutUnsavedChanges) {
    struct Case {
        int16_t answer;
        const char* saveAs;  // the save dialog's answer: a name, or null for Cancel
        bool closes;
    };
    const Case cases[] = {
        {1, "Kept.qvc", true},  // Save, and the save dialog names a file
        {1, nullptr, false},    // Save, but the save dialog is cancelled
        {2, nullptr, false},    // Cancel
        {3, nullptr, true},     // Don't Save
    };
    for (const Case& c : cases) {
        WindowRef w = NewWindow();
        const uint64_t serial = tb::GetWindowSerial(w);
        USetFileSavedState(Catalog(w), w, false);
        EXPECT_TRUE(tb::IsWindowModified(w));
        const std::string name = c.saveAs ? c.saveAs : "";
        tb::NavSetShownHookForTests([this, name] {
            if (name.empty()) return tb::NavTestRespond(false);
            tb::NavTestSetSaveName(dir_.path(), name);
            tb::NavTestRespond(true);
        });
        AlertScript answers(86, {c.answer});
        TypeKey('w', true);
        RunLoopUntilIdle();
        EXPECT_EQ(answers.shown(), std::vector<int16_t>{86});
        EXPECT_EQ(tb::WindowFromSerial(serial) == nullptr, c.closes) << c.answer;
        if (c.saveAs) {
            EXPECT_TRUE(std::filesystem::exists(dir_ / c.saveAs));
        }
        tb::NavSetShownHookForTests(nullptr);
        CloseAllWindowsForTests();
    }
    // A saved catalog closes without a question.
    const uint64_t serial = tb::GetWindowSerial(NewWindow());
    CloseAnyWindow(tb::WindowFromSerial(serial));
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
}

TEST_F(CatalogWindows, ForcedDrawingReadsOnlyCatalogRecords) {
    // A head-only record is much shorter than a catalog's: forced drawing
    // must never take it for one.
    WindowRef w = nullptr;
    ASSERT_EQ(tb::CreateNewWindow(tb::kUtilityWindowClass, 0, tb::Rect{50, 50, 150, 250}, &w), tb::noErr);
    WindowInfoHeader* head = NewWindowInfoHeader(getInfoType, w);
    tb::SetWRefCon(w, head);
    EXPECT_EQ(CatalogRecordOf(w), nullptr);
    g_wDrawEventDisabled = true;
    CDrawWindow(w);
    g_wDrawEventDisabled = false;
    EXPECT_EQ(head->windowType, getInfoType);
    // A catalog's forced drawing lays its list out at once.
    WindowRef catalog = NewWindow();
    Catalog(catalog)->needsSetUpList = 1;
    g_wDrawEventDisabled = true;
    CDrawWindow(catalog);
    g_wDrawEventDisabled = false;
    EXPECT_EQ(Catalog(catalog)->needsSetUpList, 0);
    EXPECT_GT(Catalog(catalog)->pane1PageLines, 0);
    tb::SetWRefCon(w, nullptr);
    tb::DisposeWindow(w);
    delete head;
}

TEST_F(CatalogWindows, AWindowShowingDisksIsDrawn) {
    SendDocuments(tb::kAEOpenDocuments, {WriteCatalog("drawn.qvc")});
    RunLoopUntilIdle();
    WindowRef w = tb::FrontWindow();
    ASSERT_NE(Catalog(w), nullptr);
    EXPECT_GT(Catalog(w)->pane1PageLines, 0);  // laid out by its first drawing
    std::vector<uint32_t> pixels;
    int width = 0;
    ASSERT_TRUE(tb::RenderWindowContentToPNG(w, qvtest::BuildOutputPath("catalog_window.png"), &pixels, &width));
    tb::Rect port;
    tb::GetWindowPortBounds(w, port);
    ASSERT_EQ(width, port.right);
    auto dark = [&](int x, int y) {
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
    };
    auto inkIn = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (dark(x, y)) return true;
        return false;
    };
    const CatalogWindowInfo* c = Catalog(w);
    EXPECT_TRUE(inkIn(20, c->listTop, 200, c->listTop + gLineHeight));                  // the first disk's name
    EXPECT_TRUE(inkIn(20, c->listTop + gLineHeight, 200, c->listTop + 2 * gLineHeight)); // the second's
    EXPECT_FALSE(inkIn(20, c->listTop + 3 * gLineHeight, 200, port.bottom - 20));       // nothing below
    // Every shown column is drawn: the disks' triangles and their sizes.
    EXPECT_TRUE(inkIn(5, c->listTop, 21, c->listTop + gLineHeight));
    const tb::Rect& size = c->columns[c->columnSlotOfKind[kColumnSize]].frame;
    EXPECT_TRUE(inkIn(size.left, c->listTop, size.right, c->listTop + gLineHeight));
    const uint32_t bar = pixels[size_t(port.bottom / 2) * size_t(width) + size_t(port.right - 8)];
    EXPECT_NE(bar & 0xFFFFFF, 0xFFFFFFu);  // the scroll bar stands at the right
}

}  // namespace

// A document whose file name Mac Roman cannot hold shows that name whole: in
// the title, the window list and the questions about it.
TEST_F(CatalogWindows, ADocumentNameOutsideMacRomanShowsWhole) {
    const std::string name = "Снимок ☃ Ürün.qvc";
    SendDocuments(tb::kAEOpenDocuments, {WriteCatalog(name)});
    RunLoopUntilIdle();
    WindowRef doc = tb::FrontWindow();
    ASSERT_NE(Catalog(doc), nullptr);
    EXPECT_EQ(TitleOf(doc), name);
    EXPECT_EQ(MenuText(kViewMenuID, GetMenuItemForWindow(doc)), name);
    EXPECT_EQ(GetWindowFileNameUTF8(GetWindowRecord(doc)), name);

    std::vector<std::string> messages;
    SetAlertAnswerer([&](const AlertRequest& r) {
        messages.push_back(r.message);
        return int16_t(2);  // Cancel: the window stays
    });
    USetFileSavedState(Catalog(doc), doc, false);
    TypeKey('w', true);
    RunLoopUntilIdle();
    SetAlertAnswerer(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(name), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find('?' + std::string(" Ürün")), std::string::npos);
}
