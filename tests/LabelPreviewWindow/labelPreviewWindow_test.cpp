// The label preview through the running program: stepping through every
// copy of the listed disks with the label bar and the wheel, the miniature
// sheet and the label drawn with each disk's template, panning a large
// label, the menus, what closes it, and its place kept for the next one.
#include "Sources/LabelPreviewWindow/labelPreviewWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Interface/selection.h"
#include "Sources/LabelPreviewWindow/labelPreviewWindowControls.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/DialogRun.h"
#include "tests/support/LabelItems.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

// A template of the given size in inches holding one black square of 10
// points whose centre lies `offset` points right of the template's centre.
std::vector<uint8_t> SquareTemplate(float width, float height, int16_t offset) {
    ItemList items;
    LabelTemplateItem square = MakeItem(kLabelRectangle, tb::Rect{-5, int16_t(offset - 5), 5, int16_t(offset + 5)});
    square.fillPattern = 1;
    items.Add(square);
    LabelTemplateDimensions dim;
    dim.templateWidth = width;
    dim.middleHeight = height;
    std::vector<uint8_t> bytes;
    EncodeLabelTemplate(LabelTemplateItem(), items.start, dim, FileListPrefs(), bytes);
    return bytes;
}

void SetPString(unsigned char* p, size_t capacity, const std::string& s) {
    tb::PStrSet(p, reinterpret_cast<const uint8_t*>(s.data()), s.size(), capacity);
}

// The preview's content as drawn, with the colour at a point.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0;
    bool Black(int x, int y) const { return (pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0; }
    bool White(int x, int y) const {
        return (pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF;
    }
};

class LabelPreview : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        savedLayout = currentLabelSheetLayout;
        savedStart = startLabel;
        tb::PStrCopy(savedDefault, defaultLabelTemplate, sizeof savedDefault);
        currentLabelSheetLayout = LabelSheetLayout{};
        currentLabelSheetLayout.sheetRows = 2;
        currentLabelSheetLayout.sheetColumns = 2;
        startLabel = tb::Point{0, 0};
        lpWindowPos = tb::Point{-1, -1};
        lpWindowRect = tb::Rect{0, 0, 300, 450};
        folders.Put(folders.templates(), "Small", SquareTemplate(2, 1, 0), kLabelTemplateFileType);
        folders.Put(folders.templates(), "Fallback", SquareTemplate(2, 1, 30), kLabelTemplateFileType);
        SetPString(defaultLabelTemplate, sizeof defaultLabelTemplate, "Fallback");
    }
    void TearDown() override {
        LPCloseWindow();
        ReportWindowTest::TearDown();
        currentLabelSheetLayout = savedLayout;
        startLabel = savedStart;
        tb::PStrCopy(defaultLabelTemplate, savedDefault, sizeof defaultLabelTemplate);
        lpWindowPos = tb::Point{-1, -1};
        lpWindowRect = tb::Rect{0, 0, kLPMinimumHeight, kLPMinimumWidth};
    }

    // A catalog of the named disks, each with its copies and template, all
    // put on the label list with Labels > Add to Label List.
    struct Listed {
        std::string name;
        uint16_t copies;
        std::string templateName;
    };
    WindowRef OpenListed(const std::vector<Listed>& disks, const std::string& file = "preview.qvc") {
        std::vector<DiskSpec> specs;
        uint32_t serial = 1;
        for (const Listed& d : disks) specs.push_back(Disk(d.name, serial++, {File("a", 1)}));
        WindowRef w = OpenDisks(specs, file);
        CatalogWindowInfo* c = Catalog(w);
        size_t i = 0;
        int n = 0;
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume, ++n) {
            for (const Listed& d : disks) {
                if (ItemName(c, DataPtr{v, kRootOffset}) != d.name) continue;
                v->labelCopies = d.copies;
                SetPString(v->labelTemplateName, sizeof v->labelTemplateName, d.templateName);
                ++i;
            }
            const DataPtr root{v, kRootOffset};
            FileDirInfo record;
            GetFileData(root, record, c->scratchRefNum);
            AddASelection(c, w, root, record, n, true, 0, false);
        }
        EXPECT_EQ(i, disks.size());
        ChooseMenu(kLabelsMenuID, 6);
        return w;
    }
    // Labels > Label Preview with `catalog` in front.
    WindowRef OpenPreview(WindowRef catalog) {
        USelectWindow(catalog);
        RunLoopUntilIdle();
        ChooseMenu(kLabelsMenuID, 9);
        return previewWindow;
    }
    // The disk the preview shows, by name.
    std::string ShownDisk() {
        const auto* entries = reinterpret_cast<const ReportItem*>(lpParentInfo->labelList->bytes);
        return ItemName(lpParentInfo, entries[lpCurrentDiskLabelItem].spec);
    }
    Picture Render(const std::string& name) {
        Picture p;
        EXPECT_TRUE(tb::RenderWindowContentToPNG(previewWindow, BuildOutputPath("label-preview-" + name + ".png"),
                                                 &p.pixels, &p.width));
        return p;
    }
    // The middle of a cell of the 2 x 2 miniature: the sheet less its 8-point
    // edge, halved each way.
    static tb::Point CellMiddle(int column, int row) {
        const tb::Rect& s = lpPageRect;
        const int w = s.right - s.left - 16, h = s.bottom - s.top - 16;
        return tb::Point{int16_t(s.top + 8 + row * h / 2 + h / 4), int16_t(s.left + 8 + column * w / 2 + w / 4)};
    }
    // Which cell of the miniature is filled; (-1, -1) unless exactly one.
    static std::pair<int, int> FilledCell(const Picture& p) {
        std::pair<int, int> filled{-1, -1};
        int count = 0;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const tb::Point m = CellMiddle(column, row);
                if (p.Black(m.h, m.v)) {
                    filled = {column, row};
                    ++count;
                } else {
                    EXPECT_TRUE(p.White(m.h, m.v)) << column << "," << row;
                }
            }
        return count == 1 ? filled : std::pair<int, int>{-1, -1};
    }
    // The label area's middle, where the template's centre lies unpanned.
    static tb::Point AreaMiddle() {
        return tb::Point{int16_t((lpPreviewRect.top + lpPreviewRect.bottom) / 2),
                         int16_t((lpPreviewRect.left + lpPreviewRect.right) / 2)};
    }
    static void Press(tb::ControlRef bar, tb::ControlPartCode part) {
        tb::TrackControlPart(bar, part);
        RunLoopUntilIdle();
    }
    static void Wheel(double notchesDown) {
        tb::SimulateWheel(previewWindow, AreaMiddle(), tb::kWheelSmooth, notchesDown);
        RunLoopUntilIdle();
    }
    static bool Enabled(int16_t menu, uint16_t item) { return tb::IsMenuItemEnabled(tb::GetMenuHandle(menu), item); }

    LabelFolders folders;
    LabelSheetLayout savedLayout;
    tb::Point savedStart;
    tb::Str31 savedDefault = {0};
};

}  // namespace

TEST_F(LabelPreview, EveryCopyShowsItsDiskItsTemplateAndItsPlaceOnTheSheet) {
    WindowRef catalog = OpenListed({{"Alpha", 3, "Small"}, {"Beta", 2, ""}});
    AlertScript alerts(73, {1});
    WindowRef w = OpenPreview(catalog);
    ASSERT_NE(w, nullptr);
    // Beta names no template: said once, and the preview opens all the same.
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{73});
    EXPECT_EQ(tb::FrontWindow(), w);
    EXPECT_EQ(lpParent, catalog);
    EXPECT_EQ(LPWCGetLabelScrollBarMaximumValue(), 4);
    {
        // The vertical view bar stands in its own strip, clear of the sheet beside it.
        const Picture p = Render("layout");
        const tb::RGBColor back = tb::GetThemeBrushAsColor(tb::kThemeBrushDialogBackgroundActive);
        const uint32_t expected = uint32_t(back.red >> 8) << 16 | uint32_t(back.green >> 8) << 8 | (back.blue >> 8);
        const int x = lpPageRect.left - 3, y = (lpPreviewRect.top + lpPreviewRect.bottom) / 2;
        EXPECT_EQ(p.pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xFFFFFF, expected);
    }

    struct Case {
        const char* disk;
        int column, row;
        int16_t squareOffset;  // the default template's square lies 30 points right
    };
    const Case cases[] = {{"Alpha", 0, 0, 0}, {"Alpha", 1, 0, 0}, {"Alpha", 0, 1, 0}, {"Beta", 1, 1, 30},
                          {"Beta", 0, 0, 30}};
    for (int label = 0; label < 5; ++label) {
        SCOPED_TRACE("label " + std::to_string(label));
        const Case& k = cases[label];
        EXPECT_EQ(LPWCGetCurrentLabelIndex(), label);
        EXPECT_EQ(ShownDisk(), k.disk);
        const Picture p = Render("copy-" + std::to_string(label));
        EXPECT_EQ(FilledCell(p), (std::pair<int, int>{k.column, k.row}));
        const tb::Point m = AreaMiddle();
        EXPECT_TRUE(p.Black(m.h + k.squareOffset, m.v));
        EXPECT_TRUE(p.White(m.h + 30 - k.squareOffset, m.v));
        Press(LPWCGetLabelScrollBarControl(), tb::kControlDownButtonPart);
    }
    // The last label stays the last; the page area above the thumb steps back one.
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 4);
    Press(LPWCGetLabelScrollBarControl(), tb::kControlPageUpPart);
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 3);
    EXPECT_EQ(ShownDisk(), "Beta");
}

TEST_F(LabelPreview, TheWheelStepsBackTowardTheTopAndStopsAtBothEnds) {
    WindowRef catalog = OpenListed({{"Alpha", 3, "Small"}});
    ASSERT_NE(OpenPreview(catalog), nullptr);
    Press(LPWCGetLabelScrollBarControl(), tb::kControlDownButtonPart);
    ASSERT_EQ(LPWCGetCurrentLabelIndex(), 1);
    Wheel(-3);  // three notches up
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 0);
    EXPECT_EQ(FilledCell(Render("wheel-first")), (std::pair<int, int>{0, 0}));
    tb::ScrollBarTestDragThumb(LPWCGetLabelScrollBarControl(), 1.0);
    RunLoopUntilIdle();
    ASSERT_EQ(LPWCGetCurrentLabelIndex(), 2);
    Wheel(3);
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 2);
    Wheel(1);
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 2);
    Wheel(-1);
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 1);
    EXPECT_EQ(ShownDisk(), "Alpha");
}

TEST_F(LabelPreview, ViewBarsPanALabelLargerThanItsAreaAndNoFurther) {
    struct Case {
        float width, height;  // inches
        int32_t horizontal, vertical;
    };
    // A content of 450 x 300 leaves a label area of 300 x 256.
    const Case cases[] = {{2, 1, 0, 0}, {6, 1, 76, 0}, {5, 1, 40, 0}, {5, 5, 40, 62}};
    WindowRef catalog = OpenListed({{"Alpha", 1, "Large"}});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        folders.Put(folders.templates(), "Large", SquareTemplate(k.width, k.height, 0), kLabelTemplateFileType);
        lpWindowRect = tb::Rect{0, 0, 300, 450};
        LPCloseWindow();
        ASSERT_NE(OpenPreview(catalog), nullptr);
        Render("pan-open");  // the template is read as the label is drawn
        EXPECT_EQ(LPWCGetViewHScrollBarMinimumValue(), -k.horizontal);
        EXPECT_EQ(LPWCGetViewHScrollBarMaximumValue(), k.horizontal);
        EXPECT_EQ(LPWCGetViewVScrollBarMinimumValue(), -k.vertical);
        EXPECT_EQ(LPWCGetViewVScrollBarMaximumValue(), k.vertical);
    }
    // The 5 x 5 inch label: arrows by 15 points, the page areas by 100, held to the range.
    const tb::Point m = AreaMiddle();
    Press(LPWCGetViewHScrollBarControl(), tb::kControlDownButtonPart);
    EXPECT_EQ(LPWCGetViewHScrollBarCurrentValue(), 15);
    Picture p = Render("pan-15");
    EXPECT_TRUE(p.Black(m.h - 15, m.v));
    EXPECT_TRUE(p.White(m.h + 3, m.v));
    Press(LPWCGetViewHScrollBarControl(), tb::kControlPageDownPart);
    EXPECT_EQ(LPWCGetViewHScrollBarCurrentValue(), 40);
    Press(LPWCGetViewVScrollBarControl(), tb::kControlPageUpPart);
    EXPECT_EQ(LPWCGetViewVScrollBarCurrentValue(), -62);
    p = Render("pan-corner");
    EXPECT_TRUE(p.Black(m.h - 40, m.v + 62));
    EXPECT_TRUE(p.White(m.h, m.v));
    Press(LPWCGetViewHScrollBarControl(), tb::kControlPageUpPart);
    EXPECT_EQ(LPWCGetViewHScrollBarCurrentValue(), -40);
}

TEST_F(LabelPreview, LabelNumbersPast32767AndAStartLabelBeyondTheLayout) {
    // A start chosen on a larger layout comes inside the 2 x 2 sheet: (1, 1).
    startLabel = tb::Point{7, 5};
    WindowRef catalog = OpenListed({{"Alpha", 40000, "Small"}, {"Beta", 1, "Small"}});
    ASSERT_EQ(uint32_t{Catalog(catalog)->labelTotal}, 40001u);
    ASSERT_NE(OpenPreview(catalog), nullptr);
    EXPECT_EQ(LPWCGetLabelScrollBarMaximumValue(), 40000);
    EXPECT_EQ(FilledCell(Render("start-clamped")), (std::pair<int, int>{1, 1}));
    tb::ScrollBarTestDragThumb(LPWCGetLabelScrollBarControl(), 1.0);
    RunLoopUntilIdle();
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 40000);
    EXPECT_EQ(ShownDisk(), "Beta");
    EXPECT_EQ(FilledCell(Render("label-40000")), (std::pair<int, int>{1, 1}));
    Wheel(-1);
    EXPECT_EQ(LPWCGetCurrentLabelIndex(), 39999);
    EXPECT_EQ(ShownDisk(), "Alpha");
    EXPECT_EQ(FilledCell(Render("label-39999")), (std::pair<int, int>{0, 1}));
}

TEST_F(LabelPreview, MenusFollowTheWindowInFrontAndTheCommandReusesOrReplacesThePreview) {
    WindowRef first = OpenListed({{"Alpha", 1, "Small"}}, "Étiquettes 写真.qvc");
    WindowRef w = OpenPreview(first);
    ASSERT_NE(w, nullptr);
    // The catalog's file name whole, though Mac Roman has no form for part of it.
    EXPECT_EQ(TitleOf(w), "Label Preview: Étiquettes 写真.qvc");
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kFileMenuID, 4));
    for (uint16_t item : {1, 2, 5, 6, 7, 9, 11, 12}) EXPECT_FALSE(Enabled(kFileMenuID, item)) << item;
    for (int16_t menu : {kApplicationMenuID, kEditMenuID, kItemsMenuID, kSearchMenuID, kDisksMenuID, kLabelsMenuID})
        EXPECT_FALSE(Enabled(menu, 0)) << menu;
    EXPECT_FALSE(Enabled(kViewMenuID, 1));
    EXPECT_TRUE(Enabled(kViewMenuID, 0));
    EXPECT_TRUE(Enabled(kViewMenuID, 7));

    // With its catalog in front the command brings the same preview forward.
    const uint64_t serial = tb::GetWindowSerial(w);
    USelectWindow(first);
    RunLoopUntilIdle();
    MAdjustMenus();
    EXPECT_TRUE(Enabled(kLabelsMenuID, 0));
    EXPECT_TRUE(Enabled(kFileMenuID, 1));
    ChooseMenu(kLabelsMenuID, 9);
    EXPECT_EQ(previewWindow, tb::WindowFromSerial(serial));
    EXPECT_EQ(tb::FrontWindow(), previewWindow);

    // From another catalog it replaces the preview with one of its own.
    WindowRef second = OpenListed({{"Gamma", 2, "Small"}}, "second.qvc");
    EXPECT_EQ(OpenPreview(second) != nullptr, true);
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_EQ(lpParent, second);
    EXPECT_EQ(ShownDisk(), "Gamma");
    // File > Close closes it and the menus come back for the catalog.
    ChooseMenu(kFileMenuID, 4);
    EXPECT_EQ(previewWindow, nullptr);
    EXPECT_EQ(lpParent, nullptr);
    EXPECT_TRUE(Enabled(kLabelsMenuID, 0));
    EXPECT_TRUE(Enabled(kApplicationMenuID, 0));
}

TEST_F(LabelPreview, ChangesToTheListItsCopiesOrItsCatalogCloseIt) {
    WindowRef catalog = OpenListed({{"Alpha", 1, "Small"}, {"Beta", 1, "Small"}});
    CatalogWindowInfo* c = Catalog(catalog);
    ASSERT_NE(OpenPreview(catalog), nullptr);
    uint64_t serial = tb::GetWindowSerial(previewWindow);
    // New copies of a selected disk: the count the preview opened with is gone.
    USelectWindow(catalog);
    RunLoopUntilIdle();
    {
        DialogRun run({Text(4, "3"), Click(1)});
        DoDiskLabelCopiesDialog(HeaderOf(c), catalog);
    }
    RunLoopUntilIdle();
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_EQ(previewWindow, nullptr);

    // A template given to the selected disks.
    ASSERT_NE(OpenPreview(catalog), nullptr);
    serial = tb::GetWindowSerial(previewWindow);
    ReloadLabelTemplateMenu();
    USelectWindow(catalog);
    RunLoopUntilIdle();
    ChooseMenu(kLabelTemplateMenuID, 1);
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->volumeListHead->labelTemplateName + 1),
                          c->volumeListHead->labelTemplateName[0]),
              MenuText(kLabelTemplateMenuID, 1));

    // A listed disk leaves the catalog (deleted, or replaced by a new scan).
    ASSERT_NE(OpenPreview(catalog), nullptr);
    serial = tb::GetWindowSerial(previewWindow);
    RemoveVolumeFromList(c, c->volumeListTail);
    // As a deletion leaves it: the disk kept for Undo, released with the catalog.
    gUndoMode = kUndoDelete;
    gUndoWinInfo = c;
    gUndoWindow = catalog;
    RunLoopUntilIdle();
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    ASSERT_EQ(uint32_t{c->labelListCount}, 1u);

    WindowRef report = OpenLabelReport(catalog, {});
    ASSERT_NE(report, nullptr);

    // A preview opened over the label report goes with its catalog.
    ASSERT_NE(OpenPreview(report), nullptr);
    EXPECT_EQ(lpParent, report);
    EXPECT_EQ(lpParentInfo, c);
    serial = tb::GetWindowSerial(previewWindow);
    c->savedState = 1;
    CloseAnyWindow(catalog);
    RunLoopUntilIdle();
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_EQ(previewWindow, nullptr);
}

TEST_F(LabelPreview, ReopeningKeepsThePlaceAndSizeAndTheWindowKeepsItsSmallestSize) {
    WindowRef catalog = OpenListed({{"Alpha", 1, "Small"}});
    WindowRef w = OpenPreview(catalog);
    ASSERT_NE(w, nullptr);
    tb::Rect screen, bounds;
    tb::GetAvailableWindowPositioningBounds(screen);
    tb::GetWindowBounds(w, tb::kWindowContentRgn, bounds);
    // The first preview of the run is centred.
    EXPECT_NEAR((bounds.left + bounds.right) / 2, (screen.left + screen.right) / 2, 1);
    EXPECT_EQ(bounds.right - bounds.left, 450);

    const tb::Rect moved{110, 130, 110 + 330, 130 + 520};
    tb::SetWindowBounds(w, tb::kWindowContentRgn, moved);
    RunLoopUntilIdle();
    // The areas follow the new size: the sheet keeps to the right edge.
    Render("resized");
    EXPECT_EQ(lpPageRect.right, 520 - 5);
    EXPECT_EQ(lpPreviewRect.bottom, 330 - 39);
    ChooseMenu(kFileMenuID, 4);
    ASSERT_EQ(previewWindow, nullptr);

    w = OpenPreview(catalog);
    ASSERT_NE(w, nullptr);
    tb::GetWindowBounds(w, tb::kWindowContentRgn, bounds);
    EXPECT_EQ(bounds.top, moved.top);
    EXPECT_EQ(bounds.left, moved.left);
    EXPECT_EQ(bounds.bottom, moved.bottom);
    EXPECT_EQ(bounds.right, moved.right);

    tb::Event e;
    e.eventClass = tb::kEventClassWindow;
    e.kind = tb::kEventWindowGetMinimumSize;
    e.window = w;
    EXPECT_EQ(tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w)), tb::noErr);
    EXPECT_TRUE(e.dimensionsSet);
    EXPECT_EQ(e.dimensions.h, 400);
    EXPECT_EQ(e.dimensions.v, 275);
}

TEST_F(LabelPreview, ATemplateInHandServesWhileItsNameRepeatsAndABeepMarksOneThatCannotBeRead) {
    WindowRef catalog = OpenListed({{"Alpha", 2, "Small"}, {"Beta", 1, "Gone"}});
    AlertScript alerts(73, {1});
    ASSERT_NE(OpenPreview(catalog), nullptr);
    const tb::Point m = AreaMiddle();
    EXPECT_TRUE(Render("cache-first").Black(m.h, m.v));
    // The file changes under the preview: the next copy of the same disk keeps the template in hand.
    folders.Put(folders.templates(), "Small", SquareTemplate(2, 1, 30), kLabelTemplateFileType);
    Press(LPWCGetLabelScrollBarControl(), tb::kControlDownButtonPart);
    Picture p = Render("cache-same-name");
    EXPECT_TRUE(p.Black(m.h, m.v));
    EXPECT_TRUE(p.White(m.h + 30, m.v));

    // Beta names a missing template and the default is missing too: a beep, and a label without items.
    SetPString(defaultLabelTemplate, sizeof defaultLabelTemplate, "Also Gone");
    const uint32_t beeps = tb::SysBeepCount();
    Press(LPWCGetLabelScrollBarControl(), tb::kControlDownButtonPart);
    ASSERT_EQ(ShownDisk(), "Beta");
    p = Render("cache-none");
    EXPECT_GT(tb::SysBeepCount(), beeps);
    EXPECT_EQ(lpCurrentListStart, nullptr);
    EXPECT_TRUE(p.White(m.h, m.v));
    EXPECT_TRUE(p.White(m.h + 30, m.v));

    // Back on Alpha the name differs from the one in hand: the file is read again.
    Press(LPWCGetLabelScrollBarControl(), tb::kControlUpButtonPart);
    p = Render("cache-read-again");
    EXPECT_TRUE(p.Black(m.h + 30, m.v));
    EXPECT_TRUE(p.White(m.h, m.v));
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{73});
}
