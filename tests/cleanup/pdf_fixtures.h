#pragma once
// PDFs for the clean-up tests: written by hand with chosen page boxes, and
// read back through MuPDF to see what the writer put in them.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace tovi::test {

struct PdfPageSpec {
    double width = 595;  // points; 0 gives a page box without area
    double height = 842;
    std::string content = "0 0 1 rg 50 50 100 100 re f";  // page content stream (a red square)
};

// Writes a PDF of `pages`; `user_password` non-empty encrypts it (AES-256).
void write_test_pdf(const std::string& path, const std::vector<PdfPageSpec>& pages,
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
