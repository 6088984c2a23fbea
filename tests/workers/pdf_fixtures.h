#pragma once
// Small PDFs made with MuPDF for the normaliser and worker tests, and what a
// written PDF looks like page by page.

#include <string>
#include <vector>

namespace tovi::test {

struct PageSpec {
    double w = 595, h = 842;  // unrotated MediaBox size
    int rotate = 0;
    double x0 = 0, y0 = 0;  // MediaBox origin
};

// Writes a PDF whose every page is one filled rectangle covering its box.
void write_pdf(const std::string& path, const std::vector<PageSpec>& pages);

struct PageSeen {
    double w = 0, h = 0;  // MediaBox size
    int rotate = 0;
    // Bounding box of what the page draws, in its unrotated page space
    // (origin top left, y downward).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The pages of the PDF at `path`; throws when it cannot be read.
std::vector<PageSeen> read_pdf(const std::string& path);

}  // namespace tovi::test
