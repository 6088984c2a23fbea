#include "app/cleanup/page_ops.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <string>

#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);

cv::Mat square(int size) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)); }

// Grey value <= limit as a 0/255 mask.
cv::Mat grey_at_most(const cv::Mat& bgr, int limit) {
    cv::Mat grey, mask;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::compare(grey, limit, mask, cv::CMP_LE);
    return mask;
}

}  // namespace

std::set<int> removal_candidates(const std::vector<TextBlock>& blocks, double threshold) {
    std::set<int> ids;
    for (const auto& b : blocks)
        if (b.confidence < threshold) ids.insert(b.id);
    return ids;
}

cv::Mat rotate_page_image(const cv::Mat& page, double angle) {
    if (angle == 0) return page.clone();
    const double w = page.cols;
    const double h = page.rows;
    const double theta = angle * (M_PI / 180.0);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const int new_w = static_cast<int>(std::ceil(std::fabs(h * s) + std::fabs(w * c)));
    const int new_h = static_cast<int>(std::ceil(std::fabs(w * s) + std::fabs(h * c)));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)), angle, 1.0);
    m.at<double>(0, 2) += new_w / 2.0 - w / 2.0;
    m.at<double>(1, 2) += new_h / 2.0 - h / 2.0;
    cv::Mat out;
    cv::warpAffine(page, out, m, cv::Size(new_w, new_h), cv::INTER_LINEAR, cv::BORDER_CONSTANT, kWhite);
    return out;
}

cv::Mat process_remove_red_ink(const cv::Mat& page, int black_thresh) {
    cv::Mat hsv, low, high, red;
    cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(0, 30, 20), cv::Scalar(15, 255, 255), low);
    cv::inRange(hsv, cv::Scalar(170, 60, 60), cv::Scalar(180, 255, 255), high);
    cv::bitwise_or(low, high, red);
    cv::morphologyEx(red, red, cv::MORPH_CLOSE, square(5), cv::Point(-1, -1), 2);
    cv::dilate(red, red, square(3));

    cv::Mat dark = grey_at_most(page, black_thresh);
    cv::dilate(dark, dark, square(3));

    cv::Mat out = page.clone();
    cv::Mat red_light, red_dark;
    cv::bitwise_and(red, dark, red_dark);
    cv::bitwise_xor(red, red_dark, red_light);  // red and not dark
    out.setTo(kWhite, red_light);
    out.setTo(kBlack, red_dark);
    return out;
}

cv::Mat process_remove_background_shading(const cv::Mat& page, int threshold) {
    cv::Mat grey, light;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::compare(grey, threshold, light, cv::CMP_GT);
    cv::Mat out = page.clone();
    out.setTo(kWhite, light);
    return out;
}

cv::Mat _apply_handwriting_removal(const cv::Mat& page, const std::vector<TextBlock>& blocks,
                                   const std::set<int>& removal_ids) {
    try {
        if (page.empty() || (page.channels() != 3 && page.channels() != 4)) {
            log::error("블록 제거 처리: 처리할 수 없는 그림 (" +
                       (page.empty() ? std::string("비어 있음") : std::to_string(page.channels()) + "채널") + ")");
            return page;
        }
        cv::Mat copy;
        if (page.depth() == CV_8U)
            copy = page.clone();
        else
            page.convertTo(copy, CV_8U, page.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
        if (copy.channels() == 4) cv::cvtColor(copy, copy, cv::COLOR_BGRA2BGR);

        const cv::Mat ink = grey_at_most(copy, 200);
        const int W = copy.cols;
        const int H = copy.rows;
        cv::Mat removal = cv::Mat::zeros(copy.size(), CV_8UC1);
        int removed = 0;
        for (const auto& b : blocks) {
            if (!removal_ids.count(b.id)) continue;
            const std::string id = std::to_string(b.id);
            if (b.w <= 0 || b.h <= 0) {
                log::warning("블록 " + id + " 크기 오류: w=" + std::to_string(b.w) + ", h=" + std::to_string(b.h));
                continue;
            }
            // 64-bit sums: a block far off the page must not overflow.
            const long long x1 = std::max<long long>(0, static_cast<long long>(b.x) - 15);
            const long long y1 = std::max<long long>(0, static_cast<long long>(b.y) - 15);
            const long long x2 = std::min<long long>(W, static_cast<long long>(b.x) + b.w + 15);
            const long long y2 = std::min<long long>(H, static_cast<long long>(b.y) + b.h + 15);
            if (x2 > x1 && y2 > y1) {
                // Both corners included, clipped to the picture.
                const long long right = std::min<long long>(x2, W - 1);
                const long long bottom = std::min<long long>(y2, H - 1);
                if (right >= x1 && bottom >= y1)
                    removal(cv::Rect(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(right - x1 + 1),
                                     static_cast<int>(bottom - y1 + 1)))
                        .setTo(255);
                ++removed;
            } else {
                log::warning("블록 " + id + " 좌표 오류: x1=" + std::to_string(x1) + ", y1=" + std::to_string(y1) +
                             ", x2=" + std::to_string(x2) + ", y2=" + std::to_string(y2));
            }
        }
        log::info("블록 제거 처리: 전체 " + std::to_string(blocks.size()) + "개 중 " + std::to_string(removed) +
                  "개 블록 제거 (removal_ids: " + std::to_string(removal_ids.size()) + "개)");

        cv::Mat final_mask;
        cv::bitwise_and(ink, removal, final_mask);
        cv::morphologyEx(final_mask, final_mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}));
        copy.setTo(kWhite, final_mask);
        return copy;
    } catch (const std::exception& e) {
        log::error(std::string("블록 제거 처리 오류: ") + e.what());
        return page;
    }
}

}  // namespace tovi::cleanup
