#pragma once
// Page images (cv::Mat, 8-bit blue-green-red) to and from the picture and PDF
// library's pixels.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/pdf/pixels.h"

namespace tovi::cleanup {

// `page` as 8-bit blue-green-red (grey and blue-green-red-alpha converted),
// empty when it is none of these.
inline cv::Mat as_bgr(const cv::Mat& page) {
    if (page.empty() || page.depth() != CV_8U) return {};
    cv::Mat bgr;
    switch (page.channels()) {
        case 3:
            return page;
        case 1:
            cv::cvtColor(page, bgr, cv::COLOR_GRAY2BGR);
            return bgr;
        case 4:
            cv::cvtColor(page, bgr, cv::COLOR_BGRA2BGR);
            return bgr;
        default:
            return {};
    }
}

// Borrows `page` (CV_8UC3, blue-green-red) for a call of the library.
inline pdf::PixelView pixel_view(const cv::Mat& page) {
    return {page.data, page.cols, page.rows, page.step[0], pdf::Order::bgr};
}

// A page image holding a copy of blue-green-red `pixels`; empty for none.
inline cv::Mat page_image(const pdf::Pixels& pixels) {
    if (pixels.empty() || pixels.order != pdf::Order::bgr) return {};
    return cv::Mat(pixels.height, pixels.width, CV_8UC3, const_cast<unsigned char*>(pixels.samples.data()),
                   pixels.stride())
        .clone();
}

}  // namespace tovi::cleanup
