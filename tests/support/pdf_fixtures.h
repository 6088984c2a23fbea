#pragma once
// Small PDFs made with MuPDF for the tests, and what a written PDF holds
// page by page: the normaliser's and workers' boxes and drawings, the
// clean-up writer's pages and pictures.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace tovi::test {

struct PageBox {
    double w = 595, h = 842;  // unrotated MediaBox size
    int rotate = 0;
    double x0 = 0, y0 = 0;  // MediaBox origin
};

// Writes a PDF whose every page is one filled rectangle covering its box.
void write_pdf(const std::string& path, const std::vector<PageBox>& pages);

struct PageSeen {
    double w = 0, h = 0;  // MediaBox size
    int rotate = 0;
    // Bounding box of what the page draws, in its unrotated page space
    // (origin top left, y downward).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The pages of the PDF at `path`; throws when it cannot be read.
std::vector<PageSeen> read_pdf(const std::string& path);

struct PdfPageInput {
    double width = 595;  // points; 0 gives a page box without area
    double height = 842;
    std::string content = "0 0 1 rg 50 50 100 100 re f";  // page content stream (a red square)
};

// Writes a PDF of `pages`; `user_password` non-empty encrypts it (AES-256).
void write_test_pdf(const std::string& path, const std::vector<PdfPageInput>& pages,
                    const std::string& user_password = "");

struct PdfPageInfo {
    double media_width = 0;
    double media_height = 0;
    int image_width = 0;  // /Width of the page's one image, 0 when there is none
    int image_height = 0;
    std::string image_filter;                // "DCTDecode" for an embedded JPEG
    int images = 0;                          // image XObjects on the page
    std::vector<unsigned char> image_bytes;  // the image's stream as stored (the JPEG for DCTDecode)
    // The "a 0 0 d e f cm" the content places the image with (PDF space, origin bottom left).
    double cm_width = 0, cm_height = 0, cm_x = 0, cm_y = 0;
};

// The pages of the PDF at `path`; throws std::runtime_error when it cannot be read.
std::vector<PdfPageInfo> read_test_pdf(const std::string& path);

// The page's embedded picture decoded (blue-green-red), empty when there is none.
cv::Mat decoded_image(const PdfPageInfo& page);

}  // namespace tovi::test
