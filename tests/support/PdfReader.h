// Reading back PDF files the print jobs wrote, through poppler's command-line
// tools: the page count, the words of each page with their boxes, and the
// grey level of a pixel of a page rendered at 72 dpi (one pixel a point).
#pragma once

#include <string>
#include <vector>

namespace qvtest {

// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command);

struct PdfWord {
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;  // points from the page's top-left corner
};

// The number of pages; 0 when the file is missing or not a PDF.
int PdfPageCount(const std::string& path);
// The size of the first page in points; false when it cannot be read.
bool PdfPageSize(const std::string& path, double& width, double& height);
// The words of each page, in reading order.
std::vector<std::vector<PdfWord>> PdfWords(const std::string& path);
// Page `page` (from 1) rendered in grey at 72 dpi: value 0 (black) to 255
// (white) of pixel (x, y); -1 outside the page or when it cannot be rendered.
class PdfGreyPage {
public:
    PdfGreyPage(const std::string& path, int page);
    int at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace qvtest
