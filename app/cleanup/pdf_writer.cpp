/*
 * Encodes a page image as JPEG, passing encoder errors on as PdfWriteError with their kind kept,
 * and separately computes where a picture of given pixel size lies on its sheet.
 */
#include "app/cleanup/pdf_writer.h"

#include "app/cleanup/pdf_pixels.h"
#include "engine/pdf/pdf_error.h"
#include "engine/pdf/picture_io.h"

namespace tovi::cleanup {

EncodedPage encode_page(const cv::Mat& page) {
    const cv::Mat bgr = as_bgr(page);
    if (bgr.empty()) throw PdfWriteError("JPEG 인코딩 실패", ErrorKind::internal);
    EncodedPage out;
    try {
        out.jpeg = pdf::encode_jpeg(pixel_view(bgr), 90);
    } catch (const pdf::PdfError& e) {
        throw PdfWriteError(e.what(), e.kind());
    }
    out.width = page.cols;
    out.height = page.rows;
    return out;
}

Placement place_on_a4(int width, int height) {
    Placement p;
    const bool landscape = width > height;
    p.page_width = landscape ? 842 : 595;
    p.page_height = landscape ? 595 : 842;
    const double w = width;
    const double h = height;
    // The relatively longer side fills the sheet: 1000 x 1000 has ratio 1, above 595 / 842, so it
    // becomes 595 x 595 points with 123.5 above and below.
    if (w / h > p.page_width / p.page_height) {
        p.width = p.page_width;
        p.height = p.page_width * h / w;
    } else {
        p.height = p.page_height;
        p.width = p.page_height * w / h;
    }
    p.left = (p.page_width - p.width) / 2;
    p.top = (p.page_height - p.height) / 2;
    return p;
}

}  // namespace tovi::cleanup
