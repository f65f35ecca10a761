/*
 * Prints catalogs and reports to a PDF by way of the application's own print command, then reads
 * the pages back as text to check rows, order, page counts and titles. The fixture names the
 * output file in an environment variable and scripts the print dialog through a hook. A print
 * removes the last output, installs the dialog's answer, types the command key and runs the event
 * loop, so the PDF can be read as soon as it returns. The mode chosen is a global and the page
 * format and print settings belong to the catalog, so a choice made in one print still holds in
 * the next. The first tests check the page arithmetic alone, without a window.
 */
#include "Sources/Windows/printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Windows/printedPages.h"
#include "Toolbox/Alerts.h"
#include "Toolbox/Printing.h"
#include "Toolbox/Windows.h"
#include "tests/support/PdfReader.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

// The words of a PDF's pages, page by page, as pdftotext reads them.
std::vector<std::string> PdfPages(const std::string& path) {
    // pdftotext ends each page with a form feed, so the text before each one is a page. Text
    // without a form feed gives no pages, which is how a job that printed nothing reads here.
    std::vector<std::string> pages;
    std::string text = CommandOutput("pdftotext -layout '" + path + "' - 2>/dev/null");
    size_t start = 0;
    for (size_t at; (at = text.find('\f', start)) != std::string::npos; start = at + 1)
        pages.push_back(text.substr(start, at - start));
    return pages;
}

// Counts matches that do not overlap: the search goes on after the whole word, so "aa" is found
// twice in "aaaa". The word must not be empty, or the search would stay at one place.
int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

// The print mode is a global that outlives a dialog, so it is saved before each test and put back
// after it.
class Printing : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        savedMode_ = printMode;
        out_ = dir / "out.pdf";
        setenv("QUORVANE_PRINT_TO_FILE", out_.c_str(), 1);
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        tb::PMSetPrintDialogHookForTests(nullptr);
        unsetenv("QUORVANE_PRINT_TO_FILE");
        printMode = savedMode_;
        ReportWindowTest::TearDown();
    }
    // The dialog is answered as a user would: the mode button `click` (0 none) pressed, then Print or Cancel.
    void Answer(int16_t click, bool print) {
        // The count starts again with each answer, so dialogShown_ tells how often the dialog came
        // up since the last call only.
        dialogShown_ = 0;
        // The hook runs after this method has returned, so click and print are captured by value.
        tb::PMSetPrintDialogHookForTests([this, click, print] {
            ++dialogShown_;
            if (click) tb::PMPrintDialogTestClickItem(click);
            tb::PMPrintDialogTestRespond(print);
        });
    }
    // File > Print on the front window, answered with mode `mode`.
    void Print(int16_t mode, bool print = true) {
        std::remove(out_.c_str());  // else the dialog asks whether to replace it
        Answer(mode, print);
        // Typing only hands in the event; the loop below handles it, and with it the dialog and
        // the printing.
        TypeKey('p', true);
        RunLoopUntilIdle();
    }
    // Numbers start at 101 so that up to 899 names have three digits each: none is the beginning
    // of another, and a prefix such as "Doc1" matches each of Doc101 to Doc107 once.
    static std::vector<ItemSpec> Files(const std::string& prefix, int n) {
        std::vector<ItemSpec> items;
        for (int i = 1; i <= n; ++i) items.push_back(File(prefix + std::to_string(100 + i), uint64_t(i)));
        return items;
    }
    std::string out_;
    int dialogShown_ = 0;
    uint16_t savedMode_ = 1;
};

// For 720 and 18, 36 rows take 648 points and leave 72 for the header and the free line. For 756
// and 20, 34 rows take 680 and leave 76, and a further 0.9 point does not make room for another
// row.
TEST(PrintPages, LinesPerPageKeepTheHeaderAndOneFreeLineAndNeverFallBelowOne) {
    struct Case {
        double height;
        int32_t lineHeight, lines;
    } cases[] = {
        {720, 18, 36}, {756, 20, 34}, {756.9, 20, 34},
        {60, 20, 1},       // too short for a row: one clipped row a page
        {30, 20, 1},       // shorter than the header
        {40000, 20, 1996}, // taller than 16 bits allow for the page less the header
    };
    for (const Case& c : cases) EXPECT_EQ(PrintLinesPerPage(c.height, c.lineHeight), c.lines) << c.height;
    // The count rounds up: 100 rows at 34 a page fill two pages and put 32 on a third, while 68
    // fill two exactly and add no blank one.
    EXPECT_EQ(PrintPageCount(100, 34), 3);
    EXPECT_EQ(PrintPageCount(68, 34), 2);
    EXPECT_EQ(PrintPageCount(0, 34), 0);
}

TEST(PrintPages, ReportColumnsShareThePageAfterTheIconColumn) {
    const ReportPrintColumns c = ReportPrintColumnsFor(540);
    // Each column starts where the one before it ends: 30 + 197 = 227, 227 + 49 = 276, and so on.
    // The last ends at 463 + 59 = 522, which leaves 18 of the 540 points free at the right.
    const int32_t left[5] = {30, 227, 276, 404, 463}, width[5] = {197, 49, 128, 59, 59};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.left[i], left[i]) << i;
        EXPECT_EQ(c.width[i], width[i]) << i;
    }
    const ReportPrintColumns wide = ReportPrintColumnsFor(576);
    EXPECT_EQ(wide.left[1], 30 + 212);
    EXPECT_EQ(wide.width[0], 212);
}

TEST(PrintPages, ReportRowsFollowTheReportFont) {
    const uint32_t flags = gPrefFlags;
    const uint16_t size = gPrintingFontSize;
    gPrefFlags &= ~uint32_t(kPrefReportsUseListFont);
    // The font size is not set before this check, because the height does not follow it while the
    // flag is clear. With the flag set it does: 20 at size 5 and 37 at size 14.
    EXPECT_EQ(ReportPrintingLineHeight(), 27);
    gPrefFlags |= kPrefReportsUseListFont;
    gPrintingFontSize = 5;
    EXPECT_EQ(ReportPrintingLineHeight(), 20);
    gPrintingFontSize = 14;
    EXPECT_EQ(ReportPrintingLineHeight(), 37);
    // Failed EXPECT checks do not leave the test, so the globals are restored for later tests even
    // then.
    gPrefFlags = flags;
    gPrintingFontSize = size;
}

TEST_F(Printing, TheWholeCatalogPrintsEveryItemInStorageOrderWhateverIsOpenOrHidden) {
    std::vector<ItemSpec> first = Files("Alpha", 9);
    ItemSpec hidden = File("Hidden one", 5);
    hidden.flags = kFDInvisible;
    first.push_back(hidden);
    std::vector<ItemSpec> second = Files("Beta", 18);
    second.push_back(Folder("Closed folder", {File("Inside", 1)}));
    WindowRef w = OpenDisks({Disk("First Disk", 1, first), Disk("Second Disk", 2, second)}, "whole.qvc");
    ASSERT_NE(w, nullptr);
    // The first disk gives 11 rows (root, nine files, the hidden one) and the second 21 (root, 18
    // files, the closed folder, the file inside it).
    EXPECT_EQ(CatalogPrintCount(Catalog(w), 1), 32);
    Print(1);
    EXPECT_EQ(dialogShown_, 1);
    EXPECT_EQ(printMode, 1);
    const std::vector<std::string> pages = PdfPages(out_);
    // This has to stop the test, since pages[0] is read below.
    ASSERT_FALSE(pages.empty());
    std::string all;
    for (const std::string& p : pages) all += p;
    // The last four words name no item in the catalog, so they can only come from what is printed
    // around the rows.
    for (const char* name : {"First Disk", "Alpha101", "Alpha109", "Hidden one", "Second Disk", "Beta118",
                             "Closed folder", "Inside", "whole.qvc", "All Disks", "Name", "Size"})
        EXPECT_NE(all.find(name), std::string::npos) << name;
    // Each root before its own items.
    EXPECT_LT(all.find("First Disk"), all.find("Alpha101"));
    // The hidden file is the first disk's last item, so finding it before the second root shows
    // that a disk is finished before the next begins.
    EXPECT_LT(all.find("Hidden one"), all.find("Second Disk"));
    EXPECT_LT(all.find("Second Disk"), all.find("Beta101"));
    EXPECT_NE(pages[0].find("Page 1 of " + std::to_string(pages.size())), std::string::npos);
}

TEST_F(Printing, InsideAFolderOnlyItsItemsPrintAndTheListedModePrintsTheRowsShown) {
    ItemSpec folder = Folder("Projects", Files("Doc", 7));
    WindowRef w = OpenDisks({Disk("Work", 1, {folder, File("Loose", 3)})}, "level.qvc");
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(w);
    // The listed rows: the disk's root alone while nothing is open.
    EXPECT_EQ(CatalogPrintCount(c, 2), int32_t(c->lineCount));
    Print(2);
    EXPECT_EQ(printMode, 2);
    std::string listed;
    for (const std::string& p : PdfPages(out_)) listed += p;
    EXPECT_NE(listed.find("Work"), std::string::npos);
    // The folder is closed, so its files are not among the rows shown.
    EXPECT_EQ(listed.find("Doc101"), std::string::npos);

    // Going down makes the folder the window's level. The whole-list mode then counts its seven
    // files, without the folder itself or the file beside it.
    GoDownInHierarchy(c, w, FindItem(c, c->volumeListHead, "Projects"), 2);
    RunLoopUntilIdle();
    EXPECT_EQ(CatalogPrintCount(c, 1), 7);
    Print(1);
    std::string inside;
    for (const std::string& p : PdfPages(out_)) inside += p;
    EXPECT_EQ(Count(inside, "Doc1"), 7);
    EXPECT_EQ(inside.find("Loose"), std::string::npos);
    EXPECT_EQ(Count(inside, "Projects"), 1);  // the level's path in the header, never a row
}

// Joins the pages in order, so positions found in the result can be compared across pages. No
// pages give an empty string, in which Count finds 0.
std::string Joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const std::string& p : pages) all += p;
    return all;
}

TEST_F(Printing, PagesHoldTheirShareOfRowsAndFollowTheDialogsRangeAndCopies) {
    WindowRef w = OpenDisks({Disk("Paged", 1, Files("Row", 99))}, "pages.qvc");
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(w);
    // A fixed paper height lets the test work out the rows on a page for itself. With a line
    // height of 20, for example, that is 34 rows and, for the root and 99 files, 3 pages.
    tb::PMSetCustomPaperForTests(c->pageFormat, 612, 756);
    CalculatePrintingLineDimensions(nullptr);
    const int32_t lines = PrintLinesPerPage(756, gCatalogPrintingLineHeight);
    ASSERT_GT(lines, 10);
    const int32_t pages = PrintPageCount(100, lines);
    // Three pages or more mean that the second is full and is not the last, so rows lines + 1 to 2
    // * lines all exist on it.
    ASSERT_GE(pages, 3);
    // Row k of the job: the root first, then "Row" 101 onwards.
    auto row = [](int32_t k) { return k == 1 ? std::string("Paged") : "Row" + std::to_string(100 + k - 1); };

    Print(1);
    std::vector<std::string> printed = PdfPages(out_);
    ASSERT_EQ(int32_t(printed.size()), pages);
    // The root takes the first row of page one and does not contain "Row", hence one fewer.
    EXPECT_EQ(Count(printed[0], "Row"), lines - 1);
    EXPECT_NE(printed[1].find(row(lines + 1)), std::string::npos);
    EXPECT_NE(printed[1].find(row(2 * lines)), std::string::npos);
    EXPECT_EQ(printed[1].find(row(lines)), std::string::npos);
    EXPECT_NE(printed.back().find(row(100)), std::string::npos);

    // The range limits what is printed but not the numbering: the PDF has one page, still labelled
    // as page 2 of the whole job.
    tb::PMSetPageRange(c->printSettings, 2, 2);
    Print(1);
    printed = PdfPages(out_);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(Count(printed[0], "Row"), lines);
    EXPECT_NE(printed[0].find(row(lines + 1)), std::string::npos);
    EXPECT_NE(printed[0].find("Page 2 of " + std::to_string(pages)), std::string::npos);

    // A range past the last page prints nothing and is no error.
    tb::PMSetPageRange(c->printSettings, uint32_t(pages) + 1, uint32_t(pages) + 3);
    Print(1);
    EXPECT_EQ(Count(Joined(PdfPages(out_)), "Row"), 0);

    // The settings still hold the range past the end, which would leave the copies empty as well.
    tb::PMDefaultPrintSettings(c->printSettings);
    tb::PMSetCopies(c->printSettings, 2);
    Print(1);
    printed = PdfPages(out_);
    EXPECT_EQ(int32_t(printed.size()), 2 * pages);
    // The last row stands once in each copy, so two matches mean that both copies are complete.
    EXPECT_EQ(Count(Joined(printed), row(100)), 2);
    // The dialog's choices stay with the catalog.
    EXPECT_EQ(tb::PMGetCopies(c->printSettings), 2u);
}

TEST_F(Printing, AReportPrintsAllRowsOrTheSelectedOnesUnderTheSearchResultsTitle) {
    WindowRef w = OpenDisks({Disk("Source", 1, Files("Hit", 5))}, "report.qvc");
    ASSERT_NE(w, nullptr);
    std::vector<DataPtr> items = AllItems(Catalog(w));
    ASSERT_EQ(items.size(), 5u);
    WindowRef report = OpenSearchReport(w, items);
    ASSERT_NE(report, nullptr);
    ReportWindowInfo* r = Report(report);
    // The names are read from the report itself, so the checks below follow its row order and not
    // the catalog's.
    const std::vector<std::string> names = RowNames(report);
    // Rows 0 and 3 are not neighbours, so printing the whole stretch between them would show up as
    // row 1 in the text.
    RSetRowSelected(r, 0, true);
    RSetRowSelected(r, 3, true);

    Print(2);
    std::string text = Joined(PdfPages(out_));
    // Each printed row carries its path once, and all five names begin with "Hit1", so this counts
    // rows.
    EXPECT_EQ(Count(text, "Path: Source:Hit1"), 2);
    EXPECT_NE(text.find(names[0]), std::string::npos);
    EXPECT_NE(text.find(names[3]), std::string::npos);
    EXPECT_EQ(text.find(names[1]), std::string::npos);
    EXPECT_NE(text.find("Search Results"), std::string::npos);
    EXPECT_NE(text.find("2 items in the list"), std::string::npos);

    Print(1);
    text = Joined(PdfPages(out_));
    EXPECT_EQ(Count(text, "Path: Source:Hit1"), 5);
    EXPECT_NE(text.find("5 items in the list"), std::string::npos);
    for (const char* title : {"Name", "Size", "Kind", "Created", "Modified"})
        EXPECT_NE(text.find(title), std::string::npos) << title;

    // The label report opens in front, so the next print takes it. It holds the disk's root alone,
    // hence "1 item" in the singular, and its title is the same as a search report's.
    WindowRef labels = OpenLabelReport(w, {Catalog(w)->volumeListHead});
    ASSERT_NE(labels, nullptr);
    Print(1);
    text = Joined(PdfPages(out_));
    EXPECT_NE(text.find("Search Results"), std::string::npos);
    EXPECT_NE(text.find("Source"), std::string::npos);
    EXPECT_NE(text.find("1 item in the list"), std::string::npos);
    EXPECT_NE(text.find("Label template:"), std::string::npos);
}

TEST_F(Printing, TheModeChosenStaysWhenTheDialogIsCancelled) {
    WindowRef w = OpenDisks({Disk("Kept", 1, Files("Item", 3))}, "cancel.qvc");
    ASSERT_NE(w, nullptr);
    // Starting from mode 1 means that a 2 afterwards can only come from the button pressed before
    // Cancel.
    printMode = 1;
    Print(2, false);
    EXPECT_EQ(dialogShown_, 1);
    EXPECT_EQ(printMode, 2);
    // Print() removed any earlier output, so a file here would have been written by the cancelled
    // job.
    EXPECT_FALSE(std::ifstream(out_).good());
    EXPECT_TRUE(DAAreDragActionsEnabled());
    EXPECT_EQ(g_ddDragAndDropDisabled, 0);
}

TEST_F(Printing, AnEmptyListPrintsNothingAndLeavesDropsWorking) {
    WindowRef w = OpenDisks({}, "empty.qvc");
    ASSERT_NE(w, nullptr);
    // DoPrint is called directly here, so the steps that Print() takes first are done by hand.
    Answer(1, true);
    std::remove(out_.c_str());
    DoPrint(GetWindowRecord(w), w);
    RunLoopUntilIdle();
    EXPECT_EQ(dialogShown_, 1);
    // "Name" is a column title, so its absence shows that not even a page header was printed.
    EXPECT_EQ(Count(Joined(PdfPages(out_)), "Name"), 0);
    EXPECT_TRUE(DAAreDragActionsEnabled());
    EXPECT_EQ(g_ddDragAndDropDisabled, 0);
}

TEST_F(Printing, AFileThatCannotBeWrittenGivesThePrintingErrorAlert) {
    WindowRef w = OpenDisks({Disk("Disk", 1, Files("Item", 3))}, "error.qvc");
    ASSERT_NE(w, nullptr);
    out_ = dir / "no such folder/out.pdf";
    // SetUp passed on the former path, so changing out_ alone would not redirect the output.
    setenv("QUORVANE_PRINT_TO_FILE", out_.c_str(), 1);
    // The script must be in place before printing starts. It answers alert 50 with 1 and fails the
    // test on any other number.
    AlertScript alerts(50, {1});
    Print(1);
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{50});
    EXPECT_TRUE(DAAreDragActionsEnabled());
}

TEST_F(Printing, APageTooShortForARowPrintsOneClippedRowAPage) {
    WindowRef w = OpenDisks({Disk("Short", 1, Files("Tiny", 2))}, "short.qvc");
    ASSERT_NE(w, nullptr);
    tb::PMSetCustomPaperForTests(Catalog(w)->pageFormat, 300, 60);
    Print(1);
    // The root and two files make three rows, and a page 60 points high takes one each.
    EXPECT_EQ(PdfPages(out_).size(), 3u);
}


TEST_F(Printing, PrintDocumentsPrintsEachDocumentAndClosesWhatItOpened) {
    CatalogBuilder builder;
    builder.AddDisk(Disk("Printed Disk", 1, Files("Doc", 3)));
    const std::string path = dir / "event.qvc";
    WindowRef w = OpenBuiltCatalog(builder, path);
    ASSERT_NE(w, nullptr);
    // The window is gone after closing, so its serial number is kept to ask about it, not the
    // pointer.
    const uint64_t serial = tb::GetWindowSerial(w);
    CloseAllWindowsForTests();
    ASSERT_EQ(tb::WindowFromSerial(serial), nullptr);
    std::remove(out_.c_str());
    // Click 0 presses no mode button, so the job runs in the mode that printMode already holds.
    Answer(0, true);
    SendDocuments(tb::kAEPrintDocuments, {path});
    RunLoopUntilIdle();
    EXPECT_EQ(dialogShown_, 1);
    const std::string text = Joined(PdfPages(out_));
    EXPECT_NE(text.find("Printed Disk"), std::string::npos);
    EXPECT_EQ(Count(text, "Doc10"), 3);
    // The document was opened for printing only, so no window may stay in the list.
    EXPECT_TRUE(ListedWindows().empty());
}

}  // namespace

// Page Setup changes the catalog's page format and marks it unsaved; a
// cancelled one, or one that keeps the paper, changes nothing.
TEST_F(Printing, PageSetupKeepsTheChosenPaperInTheCatalog) {
    WindowRef w = OpenDisks({Disk("Paper", 1, Files("Item", 2))}, "setup.qvc");
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(w);
    struct Case {
        const char* paper;
        bool ok;
        bool changed;
    };
    // The order matters: the cases share one catalog, and the third changes nothing only because
    // the second has already set A5.
    for (const Case& k : {Case{"iso_a5", false, false}, Case{"iso_a5", true, true}, Case{"iso_a5", true, false}}) {
        SCOPED_TRACE(std::string(k.paper) + (k.ok ? " OK" : " Cancel"));
        // Each case starts from a saved catalog, so an unsaved state afterwards comes from Page
        // Setup.
        USetFileSavedState(c, w, true);
        tb::CGFloat width0 = 0, height0 = 0;
        tb::PMGetAdjustedPageSize(c->pageFormat, width0, height0);
        int shown = 0;
        // The hook refers to this pass's locals. It runs within DoPageSetup and is removed right
        // after it, while they still exist.
        tb::PMSetPageSetupDialogHookForTests([&] {
            ++shown;
            tb::PMPageSetupDialogTestChoosePaper(k.paper);
            tb::PMPageSetupDialogTestRespond(k.ok);
        });
        DoPageSetup(c);
        tb::PMSetPageSetupDialogHookForTests(nullptr);
        EXPECT_EQ(shown, 1);
        tb::CGFloat width = 0, height = 0;
        tb::PMGetAdjustedPageSize(c->pageFormat, width, height);
        EXPECT_EQ(c->savedState == 0, k.changed);
        EXPECT_EQ(tb::IsWindowModified(w), k.changed);
        if (k.ok) {
            // A5 is 420 by 595 points; the adjusted page is that less the printer's margins.
            EXPECT_LE(width, 420);
            EXPECT_GT(width, 300);
            // A5 is 595.3 points high, so the limit is 596 and not 595.
            EXPECT_LE(height, 596);
            EXPECT_GT(height, 500);
        } else {
            EXPECT_DOUBLE_EQ(width, width0);
            EXPECT_DOUBLE_EQ(height, height0);
        }
    }
}
