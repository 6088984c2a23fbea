/*
 * Finds line boxes by image processing alone and turns boxes along with their page. The search
 * makes ink white on black, closes small gaps and takes the bounding box of each outer contour.
 * The rotation rewrites a block list together with the picture size it refers to, so the two must
 * be passed as a pair.
 */
#include "app/cleanup_gui/local_blocks.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/page_ops.h"

namespace tovi::cleanup {

namespace {
// Gaps narrower than this join letters and words into one line box.
constexpr int kJoinWidth = 25;
}  // namespace

std::vector<TextBlock> local_text_blocks(const cv::Mat& page) {
    cv::Mat grey, ink;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, ink, 150, 255, cv::THRESH_BINARY_INV);
    // Close the gaps between letters and words so a printed line is one box.
    // The margin keeps the closing from gluing ink to the page's edges.
    const cv::Size joiner(kJoinWidth, 3);
    cv::Mat padded;
    cv::copyMakeBorder(ink, padded, 2, 2, kJoinWidth, kJoinWidth, cv::BORDER_CONSTANT, 0);
    cv::morphologyEx(padded, padded, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, joiner));
    // Cuts the margin off again so that contour coordinates are page coordinates.
    ink = padded(cv::Rect(kJoinWidth, 2, ink.cols, ink.rows)).clone();
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(ink, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<TextBlock> out;
    for (const auto& c : contours) {
        const cv::Rect r = cv::boundingRect(c);
        // Both limits are exclusive: 21 x 11 is the smallest box kept.
        if (r.width > 20 && r.height > 10) out.push_back({0, r.x, r.y, r.width, r.height, 1.0});
    }
    // Compares exact tops, so a box at (300, 100) comes before one at (20, 101).
    std::sort(out.begin(), out.end(),
              [](const TextBlock& a, const TextBlock& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return out;
}

void rotate_blocks(std::vector<TextBlock>& blocks, cv::Size& size, double angle) {
    if (angle == 0) return;
    cv::Size turned;
    const cv::Mat m = page_rotation_matrix(size, angle, turned);
    for (TextBlock& b : blocks) {
        std::vector<cv::Point2d> corners = {{double(b.x), double(b.y)},
                                            {double(b.x + b.w), double(b.y)},
                                            {double(b.x), double(b.y + b.h)},
                                            {double(b.x + b.w), double(b.y + b.h)}};
        cv::transform(corners, corners, m);
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (const auto& p : corners) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        b.x = static_cast<int>(std::lround(x0));
        b.y = static_cast<int>(std::lround(y0));
        // Taken between the two rounded edges: 10.4 to 20.6 becomes 10 to 21, so 11, whereas
        // rounding the width 10.2 would pull the right edge in to 20.
        b.w = static_cast<int>(std::lround(x1)) - b.x;
        b.h = static_cast<int>(std::lround(y1)) - b.y;
    }
    size = turned;
}

}  // namespace tovi::cleanup
