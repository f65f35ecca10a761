/*
 * Opens a search report over one small catalog and checks what its window shows: the texts of the
 * info section, the column tints, the archive icon and names kept in UTF-8. Some tests ask the
 * layout functions for texts, rectangles and cells; others paint the window into a pixel array and
 * look at its colours. Rows are found by name, and selecting them through RSetRowSelected changes
 * what the info section answers next.
 */
#include "Sources/Reports/reportDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

class ReportDrawing : public ReportWindowTest {
protected:
    WindowRef OpenReport() {
        ItemSpec zip = Folder("pack.zip", {File("inner.txt", 7)});
        // Archive type 9 is a Zip archive and makes inner.txt an item inside an archive. With the
        // disk itself, plain.txt and pack.zip the report has four rows.
        zip.archiveType = 9;
        DiskSpec disk = Disk("Disk", 4, {File("plain.txt", 5), zip});
        disk.capacity = 10'000'000;
        disk.freeBytes = 4'000'000;
        WindowRef catalog = OpenDisks({disk});
        return OpenSearchReport(catalog, AllItems(Catalog(catalog), true));
    }
    static int32_t RowOf(WindowRef w, const std::string& name) {
        const std::vector<std::string> names = RowNames(w);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int32_t(i);
        return -1;
    }
    // details receives the answer of RInfoSectionTexts: true when the texts describe one item,
    // false for the summary.
    static std::vector<std::string> Texts(WindowRef w, bool* details = nullptr) {
        std::vector<RInfoText> texts;
        const bool d = RInfoSectionTexts(Report(w), w, texts);
        if (details) *details = d;
        std::vector<std::string> out;
        for (const RInfoText& t : texts) out.push_back(tb::PStrToUTF8(t.text));
        return out;
    }
    // The picture of the window's content, as a draw event paints it.
    struct Picture {
        std::vector<uint32_t> pixels;
        int width = 0;
        // The pixels lie row by row; the mask drops the top byte and leaves the 24-bit colour.
        uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
    };
    Picture Render(WindowRef w, const std::string& name) {
        Picture p;
        EXPECT_TRUE(tb::RenderWindowContentToPNG(w, qvtest::BuildOutputPath("report-" + name + ".png"), &p.pixels, &p.width));
        return p;
    }
};

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(ReportDrawing, TheInfoSectionShowsOneSelectedItemOrTheSummary) {
    WindowRef w = OpenReport();
    ASSERT_NE(w, nullptr);
    // Starts true so that the false below must come from the call.
    bool details = true;
    std::vector<std::string> texts = Texts(w, &details);
    EXPECT_FALSE(details);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "4 items found");
    EXPECT_EQ(texts[1], "0 selected");

    const int32_t disk = RowOf(w, "Disk");
    ASSERT_GE(disk, 0);
    RSetRowSelected(Report(w), disk, true);
    texts = Texts(w, &details);
    EXPECT_TRUE(details);
    EXPECT_TRUE(Contains(texts, "Disk label:"));
    EXPECT_FALSE(Contains(texts, "Path:"));
    EXPECT_TRUE(Contains(texts, "free)")) << texts[4];
    // The disk's count takes in the file inside the archive: plain.txt, pack.zip and inner.txt.
    EXPECT_TRUE(Contains(texts, "3 items"));

    // A second selected row brings the summary back; letting the disk go below leaves plain.txt
    // alone, and details return.
    RSetRowSelected(Report(w), RowOf(w, "plain.txt"), true);
    texts = Texts(w, &details);
    EXPECT_FALSE(details);
    EXPECT_EQ(texts[1], "2 selected");

    RSetRowSelected(Report(w), disk, false);
    texts = Texts(w, &details);
    EXPECT_TRUE(details);
    EXPECT_TRUE(Contains(texts, "Path:"));
    EXPECT_TRUE(Contains(texts, "Disk:plain.txt"));
    EXPECT_TRUE(Contains(texts, "TEXT"));
}

TEST_F(ReportDrawing, TheSortedColumnIsDarkerUnlessTheListIsPlain) {
    WindowRef w = OpenReport();
    ASSERT_NE(w, nullptr);
    gPrefFlags &= ~uint32_t(kPrefPlainListBackground);
    Picture p = Render(w, "tinted");
    const int y = 400;  // below the rows
    int16_t left, right;
    // Gives the edges of the size column for a width of 640, so the probe 5 pixels past the left
    // one falls inside it.
    RColumnSpan(Report(w), 640, kRKeySize, left, right);
    EXPECT_EQ(p.At(100, y), 0xDDDDDDu);            // name, sorted
    EXPECT_EQ(p.At(left + 5, y), 0xEEEEEEu);       // size
    gPrefFlags |= kPrefPlainListBackground;
    p = Render(w, "plain");
    EXPECT_EQ(p.At(100, y), 0xFFFFFFu);
    EXPECT_EQ(p.At(left + 5, y), 0xFFFFFFu);
}

TEST_F(ReportDrawing, AnItemInsideAnArchiveShowsTheArchiveIconBeforeItsKind) {
    WindowRef w = OpenReport();
    ASSERT_NE(w, nullptr);
    // On a plain background a pixel that is not white was drawn by the row, which is what inked
    // counts.
    gPrefFlags |= kPrefPlainListBackground;
    const Picture p = Render(w, "archive");
    int16_t left, right;
    RColumnSpan(Report(w), 640, kRKeyKind, left, right);
    auto inked = [&](int32_t row) {
        int n = 0;
        // Covers the 16 by 16 square of the icon in a row 18 high, starting one pixel down; for
        // row 2 that is kRListTop + 37 to kRListTop + 52.
        for (int y = kRListTop + row * 18 + 1; y < kRListTop + row * 18 + 17; ++y)
            for (int x = left + 6; x < left + 22; ++x) n += p.At(x, y) != 0xFFFFFFu;
        return n;
    };
    EXPECT_GT(inked(RowOf(w, "inner.txt")), 20);
    // The icon sits where the kind text of other rows begins; the text moves right of it.
    tb::Rect content, rowRect, icon, archive;
    tb::GetWindowPortBounds(w, content);
    for (const char* name : {"inner.txt", "plain.txt"}) {
        const int32_t row = RowOf(w, name);
        RGetRowRect(content, rowRect, row);
        const ReportItem& e = RItems(Report(w))[row];
        FileDirInfo record;
        GetFileData(e.spec, record, 0);
        RRowIconRects(Report(w), w, rowRect, icon, archive, e.spec, record);
        RCell cells[5];
        RRowCells(Report(w), w, rowRect, e.spec, record, cells);
        const bool inside = std::string(name) == "inner.txt";
        EXPECT_EQ(archive.left, inside ? left + 6 : 0) << name;
        // 6 pixels of margin, then 16 more for the icon: the kind text starts at 22 inside an
        // archive and at 6 elsewhere.
        EXPECT_EQ(cells[2].box.left, left + (inside ? 22 : 6)) << name;
    }
}

}  // namespace

namespace {

TEST_F(ReportDrawing, ANameKeptWholeInUTF8IsTheOneShownAndHit) {
    WindowRef w = OpenReport();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    const int32_t row = RowOf(w, "plain.txt");
    ASSERT_GE(row, 0);
    const DataPtr spec = RItems(r)[row].spec;
    FileDirInfo record;
    GetFileData(spec, record, r->sourceInfo->scratchRefNum);
    SetUnicodeName(r->sourceInfo, spec, record, "\xE5\x86\x99\xE7\x9C\x9F.txt");  // 写真.txt
    // The changed record has to be written back, as the info section below is given just the
    // report and window and would otherwise show the old name.
    PutFileData(spec, record, r->sourceInfo->scratchRefNum);

    tb::Rect content, rowRect;
    tb::GetWindowPortBounds(w, content);
    RGetRowRect(content, rowRect, row);
    RCell cells[5];
    RRowCells(r, w, rowRect, spec, record, cells);
    EXPECT_EQ(cells[0].utf8, "\xE5\x86\x99\xE7\x9C\x9F.txt");
    RSetRowSelected(r, row, true);
    std::vector<RInfoText> texts;
    ASSERT_TRUE(RInfoSectionTexts(r, w, texts));
    EXPECT_EQ(texts[0].utf8, "\xE5\x86\x99\xE7\x9C\x9F.txt");
    // The name's drawn extent is what a press hits.
    const tb::Rect probe{int16_t(rowRect.top + 9), 40, int16_t(rowRect.top + 10), 41};
    // The probe is a single pixel at x 40, halfway down the 18-pixel row.
    EXPECT_TRUE(RCheckForLineClick(r, w, record, probe, rowRect, row, RItems(r)[row]));
    Render(w, "utf8");
}

}  // namespace
