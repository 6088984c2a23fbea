#pragma once
// Small page lists for the preview dialogs.

#include <opencv2/core.hpp>

#include "app/cleanup_gui/preview_pages.h"

namespace tovi::test {

// `count` pages of `w` x `h`: white paper with a grey (180) band over the top half.
inline cleanup::PreviewPages grey_pages(int count, int w = 60, int h = 40) {
    std::vector<std::pair<cv::Mat, int>> list;
    for (int i = 0; i < count; ++i) {
        cv::Mat page(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
        page(cv::Rect(0, 0, w, h / 2)).setTo(cv::Scalar(180, 180, 180));
        list.emplace_back(page, i);
    }
    return cleanup::PreviewPages(std::move(list));
}

}  // namespace tovi::test
