#pragma once
// Cleaned pages on their way into A4 PDFs (pdf_stream.h writes them): each
// page encoded as one JPEG, and where it goes on its sheet, 595 x 842 points
// (842 x 595 for a landscape picture), fitted and centred.
//
// Thread safety: calls are independent of each other.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/error/error.h"

namespace tovi::cleanup {

class PdfWriteError : public Error {
public:
    explicit PdfWriteError(const std::string& text, ErrorKind kind = ErrorKind::file_system) : Error(kind, text) {}
};

// A finished page as JPEG bytes (quality 90).
struct EncodedPage {
    std::vector<unsigned char> jpeg;
    int width = 0;   // pixels
    int height = 0;  // pixels
};

// Encodes a page image at JPEG quality 90; throws PdfWriteError when the encoder fails.
EncodedPage encode_page(const cv::Mat& page);

// Where a picture of `width` x `height` pixels goes, in points with the origin
// at the top left of the page.
struct Placement {
    double page_width = 0;
    double page_height = 0;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
Placement place_on_a4(int width, int height);

}  // namespace tovi::cleanup
