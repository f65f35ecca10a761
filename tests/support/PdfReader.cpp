/*
 * Runs poppler's tools through the shell and parses what they print or write. The text queries
 * read standard output through CommandOutput, while PdfGreyPage has a page rendered into a
 * temporary file and loads its pixels into memory. A tool that fails shows up as output that does
 * not match, which each reader turns into its own empty result.
 */
#include "tests/support/PdfReader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/support/TempDir.h"

namespace qvtest {

namespace {

// Inside single quotes the shell leaves everything alone but the quote itself, which has to close
// the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Unescaped(std::string s) {
    // The ampersand comes last, so that "&amp;lt;" ends as the text "&lt;" and not as "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
    return s;
}

}  // namespace

std::string CommandOutput(const std::string& command) {
    std::string out;
    // The exit status is not reported; a command that cannot be started gives an empty string.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

int PdfPageCount(const std::string& path) {
    const std::string info = CommandOutput("pdfinfo " + Quoted(path) + " 2>/dev/null");
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return 0;
    return std::atoi(m[1].str().c_str());
}

bool PdfPageSize(const std::string& path, double& width, double& height) {
    const std::string info = CommandOutput("pdfinfo " + Quoted(path) + " 2>/dev/null");
    std::smatch m;
    // "Page size: 612 x 792 pts" gives 612 and 792. Without a match both outputs keep their
    // earlier values.
    if (!std::regex_search(info, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))) return false;
    width = std::atof(m[1].str().c_str());
    height = std::atof(m[2].str().c_str());
    return true;
}

std::vector<std::vector<PdfWord>> PdfWords(const std::string& path) {
    std::vector<std::vector<PdfWord>> pages;
    const std::string html = CommandOutput("pdftotext -bbox " + Quoted(path) + " - 2>/dev/null");
    // One pattern matches both page and word tags, so the matches come in document order and each
    // word belongs to the page opened last. A page without words still gets its empty list, which
    // keeps index 0 for page 1, index 1 for page 2 and so on.
    const std::regex tag("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                         "yMax=\"([-0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[0].str() == "<page ") {
            pages.emplace_back();
            continue;
        }
        if (pages.empty()) pages.emplace_back();
        pages.back().push_back(PdfWord{Unescaped(m[5].str()), std::atof(m[1].str().c_str()),
                                       std::atof(m[2].str().c_str()), std::atof(m[3].str().c_str()),
                                       std::atof(m[4].str().c_str())});
    }
    return pages;
}

PdfGreyPage::PdfGreyPage(const std::string& path, int page) {
    TempDir dir;
    const std::string prefix = dir / "page";
    const std::string n = std::to_string(page);
    // With -singlefile the tool adds no page number to the output name, so the file is simply the
    // prefix with ".pgm". An early return leaves the size at 0 by 0, and at() then answers -1
    // everywhere.
    if (std::system(("pdftoppm -r 72 -gray -singlefile -f " + n + " -l " + n + " " + Quoted(path) + " " +
                     Quoted(prefix) + " 2>/dev/null")
                        .c_str()) != 0)
        return;
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    // P5 is the binary form of PGM, and a maximum of 255 means one byte a pixel.
    if (!(in >> magic >> width_ >> height_ >> maxValue) || magic != "P5" || maxValue != 255) {
        width_ = height_ = 0;
        return;
    }
    // Exactly one byte is skipped, because a pixel's value may equal a white-space character.
    in.get();  // the one white-space byte before the pixels
    pixels_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Too few pixels empty the page, so at() cannot index past the data.
    if (pixels_.size() < size_t(width_) * size_t(height_)) width_ = height_ = 0;
}

int PdfGreyPage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    // Rows follow each other without padding: at width 612, pixel (10, 2) is byte 2 * 612 + 10 =
    // 1234.
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

}  // namespace qvtest
