// Label positions on the sheets and the cells of labels on the paper.
#include "Sources/Labels/labelPrinting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Printing.h"
#include "tests/support/LabelItems.h"
#include "tests/support/PdfReader.h"
#include "tests/support/ReportWindow.h"

namespace {

// The layout and start label in use for one test.
class SheetPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        savedLayout = currentLabelSheetLayout;
        savedStart = startLabel;
    }
    void TearDown() override {
        currentLabelSheetLayout = savedLayout;
        startLabel = savedStart;
    }
    void Use(uint16_t columns, uint16_t rows, int16_t startRow, int16_t startColumn) {
        currentLabelSheetLayout = LabelSheetLayout();
        currentLabelSheetLayout.sheetColumns = columns;
        currentLabelSheetLayout.sheetRows = rows;
        startLabel = tb::Point{startRow, startColumn};
    }
    LabelSheetLayout savedLayout;
    tb::Point savedStart;
};

struct Place {
    int32_t column, row, page;
    bool operator==(const Place&) const = default;
};

Place Find(int32_t label) {
    Place p{};
    LPFindLabelLocation(label, p.column, p.row, p.page);
    return p;
}

}  // namespace

TEST_F(SheetPlaces, LabelsFillFromTheStartLabelRowByRowAndSheetBySheet) {
    struct Case {
        uint16_t columns, rows;
        int16_t startRow, startColumn;
        int32_t label;
        Place place;
    };
    const Case cases[] = {
        {4, 5, 0, 3, 0, {3, 0, 1}},   {4, 5, 0, 3, 1, {0, 1, 1}},   {4, 5, 0, 3, 16, {3, 4, 1}},
        {4, 5, 0, 3, 17, {0, 0, 2}},  {3, 10, 1, 2, 0, {2, 1, 1}},  {3, 10, 1, 2, 1, {0, 2, 1}},
        {3, 10, 1, 2, 24, {2, 9, 1}}, {3, 10, 1, 2, 25, {0, 0, 2}}, {10, 10, 0, 0, 40000, {0, 0, 401}},
        // Past 32,767 labels the numbers stay positive.
        {3, 4, 0, 0, 32768, {2, 2, 2731}},
        // A start label chosen on a larger layout is brought inside this one.
        {3, 4, 7, 5, 0, {2, 3, 1}},   {3, 4, 7, 5, 1, {0, 0, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.columns << "x" << k.rows << " label " << k.label);
        Use(k.columns, k.rows, k.startRow, k.startColumn);
        EXPECT_EQ(Find(k.label), k.place);
    }
    EXPECT_EQ(startLabel.v, 3);
    EXPECT_EQ(startLabel.h, 2);
}

TEST_F(SheetPlaces, ASheetsFirstLabelIsFoundByArithmetic) {
    Use(2, 2, 1, 1);
    // Sheet 1 holds label 0 only; sheet 2 starts with label 1.
    EXPECT_EQ(LPFirstLabelOfSheet(1, 4), 0);
    EXPECT_EQ(LPFirstLabelOfSheet(2, 4), 1);
    EXPECT_EQ(LPFirstLabelOfSheet(3, 4), 4);
    EXPECT_EQ(LPSheetCount(4), 2);
    EXPECT_EQ(LPSheetCount(5), 2);
    EXPECT_EQ(LPSheetCount(6), 3);
    EXPECT_EQ(LPSheetCount(0), 0);
    Use(10, 3, 0, 0);
    for (int32_t sheet : {1, 2, 600, 667}) {
        const int32_t first = LPFirstLabelOfSheet(sheet, 20000);
        EXPECT_EQ(Find(first), (Place{0, 0, sheet})) << sheet;
        if (first > 0) {
            EXPECT_EQ(Find(first - 1).page, sheet - 1) << sheet;
        }
    }
    EXPECT_EQ(LPSheetCount(20000), 667);
}

TEST(LabelCells, CellsAreMeasuredFromThePaperEdgeAndMovedByThePrinterPosition) {
    LabelSheetLayout inches;
    inches.topMargin = 0.5f;
    inches.labelHeight = 1.0f;
    inches.verticalGap = 0.125f;
    PrintTweak none{};
    tb::Rect r = LPLabelCellRect(inches, none, 2, 0);
    EXPECT_EQ(r.top, 198);
    EXPECT_EQ(r.bottom, 270);
    PrintTweak up{0.1f, 0, 0, 1, 0, 0};
    r = LPLabelCellRect(inches, up, 2, 0);
    EXPECT_EQ(r.top, 191);
    EXPECT_EQ(r.bottom, 263);

    LabelSheetLayout cm;
    cm.sheetUnits = 1;
    cm.topMargin = 1.0f;
    cm.labelHeight = 2.0f;
    cm.verticalGap = 0.5f;
    r = LPLabelCellRect(cm, none, 1, 0);
    EXPECT_EQ(r.top, 99);
    EXPECT_EQ(r.bottom, 155);
}

namespace {

using namespace qvtest;

const unsigned char* P(const char* text) {
    static tb::Str255 buffer;
    tb::PStrSet(buffer, reinterpret_cast<const uint8_t*>(text), std::strlen(text), sizeof buffer);
    return buffer;
}

// A 2 x 2 sheet of 2 x 1 inch labels, half-inch margins and quarter-inch
// gaps: columns at 36..180 and 198..342, rows at 36..108 and 126..198 points.
LabelSheetLayout TwoByTwo() {
    LabelSheetLayout l;
    l.sheetRows = 2;
    l.sheetColumns = 2;
    l.topMargin = l.leftMargin = l.bottomMargin = l.rightMargin = 0.5f;
    l.labelWidth = 2.0f;
    l.labelHeight = 1.0f;
    l.horizontalGap = l.verticalGap = 0.25f;
    l.sheetUnits = 0;
    return l;
}

struct Cell {
    double left, top, right, bottom;
    bool Holds(const PdfWord& w) const {
        return w.left >= left && w.right <= right && w.top >= top && w.bottom <= bottom;
    }
    // Whether the word opens the templates' name field, 100 x 24 points around the cell's centre.
    bool Opens(const PdfWord& w) const {
        const double x = (left + right) / 2 - 50, y = (top + bottom) / 2;
        return std::abs(w.left - x) < 3 && w.top >= y - 13 && w.bottom <= y + 13;
    }
};
constexpr Cell kTopLeft{36, 36, 180, 108}, kTopRight{198, 36, 342, 108}, kBottomLeft{36, 126, 180, 198},
    kBottomRight{198, 126, 342, 198};

// The prefix of the first item of the template in hand; "" for none.
std::string HeldPrefix(const LPTemplateInHand& t) {
    if (!t.start) return "";
    tb::Str255 text;
    LDGetItemText(LItem(t.start), text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void WriteNamedTemplate(const char* name, const std::string& prefix) {
    ItemList list;
    list.Add(MakeItem(kLabelInfoField, {-12, -50, 12, 50}, prefix));
    LabelTemplateDimensions dim;
    dim.templateWidth = 2.0f;
    dim.middleHeight = 1.0f;
    ASSERT_TRUE(WriteLabelTemplateToDisk(LabelTemplateItem(), list.start, dim, FileListPrefs(), P(name), true, false));
}

TEST(LabelTemplateInHand, ATemplateIsReadOnlyWhenTheNameChangesAndTheDefaultStandsInForAMissingOne) {
    LabelFolders folders;
    WriteNamedTemplate("Alpha", "alpha");
    WriteNamedTemplate("Beta", "beta");
    WriteNamedTemplate("Fallback", "fallback");
    tb::Str31 savedDefault;
    tb::PStrCopy(savedDefault, defaultLabelTemplate, sizeof savedDefault);
    tb::PStrCopy(defaultLabelTemplate, P("Fallback"), sizeof defaultLabelTemplate);
    struct Step {
        const char* disk;      // the disk's template name
        uint32_t reads;        // template files read for it
        const char* held;      // the template in hand afterwards
    } steps[] = {
        {"Alpha", 1, "alpha"}, {"ALPHA", 0, "alpha"}, {"Beta", 1, "beta"}, {"Alpha", 1, "alpha"},
        // A missing template reads the default once, and is kept for the next disk naming it.
        {"Gone", 2, "fallback"}, {"Gone", 0, "fallback"},
        // An empty name names nothing: the default is read for every disk.
        {"", 1, "fallback"}, {"", 1, "fallback"},
    };
    LPTemplateInHand t;
    VolumeRecord disk;
    for (const Step& k : steps) {
        SCOPED_TRACE(k.disk);
        tb::PStrCopy(disk.labelTemplateName, P(k.disk), sizeof disk.labelTemplateName);
        const uint32_t before = t.reads;
        LPTakeTemplateForDisk(t, &disk);
        EXPECT_EQ(t.reads - before, k.reads);
        EXPECT_EQ(HeldPrefix(t), k.held);
    }
    // Neither the template nor the default: a beep and a label without items.
    tb::PStrCopy(defaultLabelTemplate, P("Also gone"), sizeof defaultLabelTemplate);
    tb::PStrCopy(disk.labelTemplateName, P("Gone again"), sizeof disk.labelTemplateName);
    const uint32_t beeps = tb::SysBeepCount();
    LPTakeTemplateForDisk(t, &disk);
    EXPECT_EQ(tb::SysBeepCount(), beeps + 1);
    EXPECT_EQ(t.start, nullptr);
    LPReleaseTemplate(t);
    EXPECT_EQ(t.name[0], 0);
    tb::PStrCopy(defaultLabelTemplate, savedDefault, sizeof defaultLabelTemplate);
}

// Labels > Print Labels on a catalog whose disks are on the label list, to
// a PDF file through the desktop's print dialog.
class LabelPrint : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        savedLayout_ = currentLabelSheetLayout;
        savedStart_ = startLabel;
        savedTweak_ = printTweak;
        tb::PStrCopy(savedDefault_, defaultLabelTemplate, sizeof savedDefault_);
        currentLabelSheetLayout = TwoByTwo();
        startLabel = tb::Point{1, 1};
        printTweak = PrintTweak{};
        out_ = dir / "labels.pdf";
        setenv("QUORVANE_PRINT_TO_FILE", out_.c_str(), 1);
        WriteTemplate("Own", "Own", 0);
        WriteTemplate("Default", "Dflt", 0);
        tb::PStrCopy(defaultLabelTemplate, P("Default"), sizeof defaultLabelTemplate);
    }
    void TearDown() override {
        tb::PMSetPrintDialogHookForTests(nullptr);
        unsetenv("QUORVANE_PRINT_TO_FILE");
        ReportWindowTest::TearDown();
        currentLabelSheetLayout = savedLayout_;
        startLabel = savedStart_;
        printTweak = savedTweak_;
        tb::PStrCopy(defaultLabelTemplate, savedDefault_, sizeof defaultLabelTemplate);
    }
    // A template (2 x 1 inches unless told) of one name field whose prefix is `prefix` and a space.
    void WriteTemplate(const char* name, const std::string& prefix, uint16_t flags, float width = 2.0f,
                       float height = 1.0f) {
        ItemList list;
        LabelTemplateItem field = MakeItem(kLabelInfoField, {-12, -50, 12, 50}, prefix + " ");
        field.infoFieldKind = kInfoName;
        list.Add(field);
        LabelTemplateDimensions dim;
        dim.templateWidth = width;
        dim.middleHeight = height;
        dim.dimFlags = flags;
        ASSERT_TRUE(WriteLabelTemplateToDisk(LabelTemplateItem(), list.start, dim, FileListPrefs(), P(name), true,
                                             false));
    }
    // Disks A (2 copies, template "Own") and B (a template that is missing) on the label list.
    WindowRef OpenListed() {
        WindowRef w = OpenDisks({Disk("A", 1, {File("a1", 1)}), Disk("B", 2, {File("b1", 1)})}, "labels.qvc");
        if (!w) return nullptr;
        CatalogWindowInfo* c = Catalog(w);
        a_ = c->volumeListHead;
        b_ = a_->nextVolume;
        a_->labelCopies = 2;
        tb::PStrCopy(a_->labelTemplateName, P("Own"), sizeof a_->labelTemplateName);
        tb::PStrCopy(b_->labelTemplateName, P("Missing"), sizeof b_->labelTemplateName);
        for (VolumeHandle v : {a_, b_}) {
            const DataPtr root{v, kRootOffset};
            EXPECT_TRUE(LRAddSpecToList(c, &root, nullptr, false));
            v->volumeFlags |= kOnLabelListFlag;
            v->labelDate = 0;
        }
        c->savedState = 1;
        return w;
    }
    // Labels > Print Labels, the dialog answered with copies and a range (first 0: all sheets).
    void Print(bool print = true, uint32_t copies = 1, uint32_t first = 0, uint32_t last = 0) {
        std::remove(out_.c_str());  // else the dialog asks whether to replace it
        dialogShown_ = 0;
        drops_ = {};
        tb::PMSetPrintDialogHookForTests([=, this] {
            ++dialogShown_;
            drops_ = {g_ddDragAndDropDisabled != 0, !DAAreDragActionsEnabled()};
            tb::PMPrintDialogTestSetCopiesAndRange(copies, first, last);
            tb::PMPrintDialogTestRespond(print);
        });
        ChooseMenu(kLabelsMenuID, 17);
    }
    // Words of the page whose text is `text`.
    static std::vector<PdfWord> Find(const std::vector<PdfWord>& page, const std::string& text) {
        std::vector<PdfWord> found;
        for (const PdfWord& w : page)
            if (w.text == text) found.push_back(w);
        return found;
    }
    void ExpectDropsAllowed() {
        EXPECT_EQ(g_ddDragAndDropDisabled, 0);
        EXPECT_TRUE(DAAreDragActionsEnabled());
    }

    std::string out_;
    VolumeHandle a_ = nullptr, b_ = nullptr;
    int dialogShown_ = 0;
    std::pair<bool, bool> drops_;  // whether drops and queued drops were held while the dialog was up
    LabelFolders folders_;
    LabelSheetLayout savedLayout_;
    tb::Point savedStart_;
    PrintTweak savedTweak_;
    tb::Str31 savedDefault_;
};

TEST_F(LabelPrint, EachCopyOfEachDiskGetsALabelWithItsOwnTemplateFromTheStartLabelOn) {
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_EQ(c->labelTotal, 3u);
    AlertScript alerts(73, {1});
    Print();
    EXPECT_EQ(dialogShown_, 1);
    // The missing template is reported once before the dialog, which holds drops back.
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{73});
    EXPECT_EQ(drops_, std::make_pair(true, true));
    ExpectDropsAllowed();

    ASSERT_EQ(PdfPageCount(out_), 2);
    const auto pages = PdfWords(out_);
    ASSERT_EQ(pages.size(), 2u);
    // Sheet 1: the start label, bottom right, is A's first copy.
    ASSERT_EQ(Find(pages[0], "A").size(), 1u);
    EXPECT_TRUE(kBottomRight.Holds(Find(pages[0], "A")[0]));
    ASSERT_EQ(Find(pages[0], "Own").size(), 1u);
    EXPECT_TRUE(kBottomRight.Opens(Find(pages[0], "Own")[0]));
    EXPECT_TRUE(Find(pages[0], "B").empty());
    // Sheet 2: A's second copy, then B with the default template, on the top row.
    ASSERT_EQ(Find(pages[1], "A").size(), 1u);
    EXPECT_TRUE(kTopLeft.Holds(Find(pages[1], "A")[0]));
    ASSERT_EQ(Find(pages[1], "B").size(), 1u);
    EXPECT_TRUE(kTopRight.Holds(Find(pages[1], "B")[0]));
    ASSERT_EQ(Find(pages[1], "Dflt").size(), 1u);
    EXPECT_TRUE(kTopRight.Opens(Find(pages[1], "Dflt")[0]));
    EXPECT_TRUE(Find(pages[1], "Own").size() == 1u && kTopLeft.Opens(Find(pages[1], "Own")[0]));

    // Every printed disk is stamped and the catalog has changed.
    EXPECT_NE(uint32_t{a_->labelDate}, 0u);
    EXPECT_NE(uint32_t{b_->labelDate}, 0u);
    EXPECT_EQ(c->savedState, 0);
}

TEST_F(LabelPrint, CopiesMakeOneDocumentAndOnlyTheSheetsOfTheRangeArePrintedAndStamped) {
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    AlertScript alerts(73, {1});
    Print(true, 2);
    EXPECT_EQ(PdfPageCount(out_), 4);
    int as = 0;
    for (const auto& page : PdfWords(out_)) as += int(Find(page, "A").size());
    EXPECT_EQ(as, 4);

    a_->labelDate = b_->labelDate = 0;
    Catalog(w)->savedState = 1;
    Print(true, 1, 1, 1);
    ASSERT_EQ(PdfPageCount(out_), 1);
    const auto pages = PdfWords(out_);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Find(pages[0], "A").size(), 1u);
    EXPECT_TRUE(Find(pages[0], "B").empty());
    EXPECT_NE(uint32_t{a_->labelDate}, 0u);
    EXPECT_EQ(uint32_t{b_->labelDate}, 0u);
    EXPECT_EQ(Catalog(w)->savedState, 0);

    // A range past the last sheet prints and stamps nothing, and is no error.
    a_->labelDate = b_->labelDate = 0;
    Print(true, 1, 3, 4);
    EXPECT_EQ(uint32_t{a_->labelDate}, 0u);
    EXPECT_EQ(uint32_t{b_->labelDate}, 0u);
    EXPECT_EQ(alerts.shown(), (std::vector<int16_t>{73, 73, 73}));

    // A label report stands for its catalog; sheet 2 alone stamps B.
    a_->labelDate = b_->labelDate = 0;
    WindowRef report = OpenLabelReport(w, {});
    ASSERT_NE(report, nullptr);
    Print(true, 1, 2, 2);
    ASSERT_EQ(PdfWords(out_).size(), 1u);
    EXPECT_EQ(Find(PdfWords(out_)[0], "B").size(), 1u);
    EXPECT_NE(uint32_t{a_->labelDate}, 0u);  // its second copy is on sheet 2
    EXPECT_NE(uint32_t{b_->labelDate}, 0u);
}

TEST_F(LabelPrint, TheCatalogsPaperIsUsedForTheJobAndKeptAsItWas) {
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(w);
    if (!c->pageFormat) tb::PMNewPageFormat(c->pageFormat);
    tb::PMSetCustomPaperForTests(c->pageFormat, 400, 300);
    tb::Handle before = nullptr;
    ASSERT_EQ(tb::PMFlattenPageFormat(c->pageFormat, before), tb::kPMNoError);
    AlertScript alerts(73, {1});
    Print();
    double width = 0, height = 0;
    ASSERT_TRUE(PdfPageSize(out_, width, height));
    EXPECT_NEAR(width, 400, 0.5);
    EXPECT_NEAR(height, 300, 0.5);
    // The labels sit where the layout puts them on that paper.
    ASSERT_FALSE(PdfWords(out_).empty());
    ASSERT_EQ(Find(PdfWords(out_)[0], "Own").size(), 1u);
    EXPECT_TRUE(kBottomRight.Opens(Find(PdfWords(out_)[0], "Own")[0]));
    tb::Handle after = nullptr;
    ASSERT_EQ(tb::PMFlattenPageFormat(c->pageFormat, after), tb::kPMNoError);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after->bytes), after->size),
              std::string(reinterpret_cast<const char*>(before->bytes), before->size));
    tb::DisposeHandle(before);
    tb::DisposeHandle(after);
}

TEST_F(LabelPrint, TheOutlineFramesTheLabelAreaCutToTheSmallerOfTemplateAndLabel) {
    // A's template is smaller than the 2 x 1 inch label, the default (B's) larger.
    WriteTemplate("Own", "Own", kLTDPrintOutline, 1.5f, 0.5f);
    WriteTemplate("Default", "Dflt", kLTDPrintOutline, 3.0f, 2.0f);
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    AlertScript alerts(73, {1});
    Print();
    struct Case {
        int page, left, top, right, bottom;  // the area's frame: its outermost pixel columns and rows
    } cases[] = {
        {1, 216, 144, 324, 180},  // A's own size, centred on the bottom right cell (198..342 by 126..198)
        {2, 54, 54, 162, 90},     // A again, top left (36..180 by 36..108)
        {2, 198, 36, 342, 108},   // B cut to the label, top right
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "page " << k.page << " at " << k.left << "," << k.top);
        PdfGreyPage page(out_, k.page);
        ASSERT_GT(page.width(), 0);
        auto darkest = [&](int x0, int x1, int y0, int y1) {
            int least = 255;
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y) least = std::min(least, page.at(x, y));
            return least;
        };
        const int midY = (k.top + k.bottom) / 2, midX = (k.left + k.right) / 2;
        for (int x : {k.left, k.right}) EXPECT_LT(darkest(x, x, midY - 3, midY + 3), 64) << "column " << x;
        for (int y : {k.top, k.bottom}) EXPECT_LT(darkest(midX - 3, midX + 3, y, y), 64) << "row " << y;
        // White just inside the corner, nothing just outside the frame.
        EXPECT_EQ(darkest(k.left + 1, k.left + 4, k.top + 1, k.top + 4), 255);
        EXPECT_EQ(darkest(k.right + 1, k.right + 4, k.top - 4, k.bottom + 4), 255);
        EXPECT_EQ(darkest(k.left - 4, k.left - 1, k.top - 4, k.bottom + 4), 255);
    }
}

TEST_F(LabelPrint, CancelStampsNothingAndAFileThatCannotBeWrittenGivesTheLabelPrintingAlert) {
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    AlertScript alerts({{73, {1}}, {88, {1}}});
    Print(false);
    EXPECT_EQ(dialogShown_, 1);
    EXPECT_FALSE(std::ifstream(out_).good());
    EXPECT_EQ(uint32_t{a_->labelDate}, 0u);
    EXPECT_EQ(Catalog(w)->savedState, 1);
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{73});
    ExpectDropsAllowed();

    out_ = dir / "no such folder/labels.pdf";
    setenv("QUORVANE_PRINT_TO_FILE", out_.c_str(), 1);
    Print();
    EXPECT_EQ(alerts.shown(), (std::vector<int16_t>{73, 73, 88}));
    ExpectDropsAllowed();
}

TEST_F(LabelPrint, SheetsDrawnForTheDialogsPreviewStampNothing) {
    WindowRef w = OpenListed();
    ASSERT_NE(w, nullptr);
    AlertScript alerts(73, {1});
    const std::string preview = dir / "preview.pdf";
    std::remove(out_.c_str());
    tb::PMSetPrintDialogHookForTests([&] { tb::PMPrintDialogTestPreview(("cp %f " + preview).c_str()); });
    ChooseMenu(kLabelsMenuID, 17);
    // The preview command runs on its own; its copy is whole once pdfinfo reads it.
    for (int i = 0; i < 600 && PdfPageCount(preview) != 2; ++i) {
        RunLoopUntilIdle();
        usleep(50'000);
    }
    ASSERT_EQ(PdfPageCount(preview), 2);
    EXPECT_EQ(Find(PdfWords(preview)[1], "B").size(), 1u);
    EXPECT_FALSE(std::ifstream(out_).good());
    EXPECT_EQ(uint32_t{a_->labelDate}, 0u);
    EXPECT_EQ(uint32_t{b_->labelDate}, 0u);
    EXPECT_EQ(Catalog(w)->savedState, 1);
    ExpectDropsAllowed();
}

}  // namespace
