#pragma once
// A synthetic scanned workbook page: paper with a light grey shading band,
// printed lines of text, red pen marks across the print, and pencil-like
// handwriting in the margin. Deterministic, for tests, renders and benchmarks.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace tovi::test {

// Where the parts of the page lie, for tests that look at them.
struct SyntheticLayout {
    cv::Rect shading;      // grey band behind the second paragraph
    cv::Rect handwriting;  // the handwritten note
    cv::Rect red_mark;     // the red circle and tick over the first paragraph
};

inline cv::Mat synthetic_scan_page(int width = 2480, int height = 3508, SyntheticLayout* layout = nullptr) {
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(246, 248, 247));
    const double k = width / 2480.0;
    auto px = [&](double v) { return static_cast<int>(v * k); };
    // Scanner noise on the paper, fixed seed.
    cv::Mat noise(page.size(), CV_8UC3);
    cv::RNG rng(19);
    rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar(0, 0, 0), cv::Scalar(9, 9, 9));
    cv::subtract(page, noise, page);

    const cv::Rect shading(px(180), px(1250), px(2120), px(700));
    page(shading).setTo(cv::Scalar(214, 218, 216));
    const cv::Scalar ink(30, 30, 30);
    for (int para = 0; para < 3; ++para) {
        for (int line = 0; line < 6; ++line) {
            const int y = px(450 + para * 800 + line * 100);
            cv::putText(page, "3. f(x) = x^2 - 4x + 3 , find the minimum of f on [0, 5].", cv::Point(px(220), y),
                        cv::FONT_HERSHEY_SIMPLEX, 1.9 * k, ink, std::max(2, px(4)), cv::LINE_AA);
        }
    }
    // Red pen: a circle around an answer and a tick through the print.
    const cv::Scalar red(40, 40, 220);
    cv::circle(page, cv::Point(px(900), px(520)), px(120), red, std::max(3, px(9)), cv::LINE_AA);
    cv::line(page, cv::Point(px(300), px(700)), cv::Point(px(420), px(820)), red, std::max(3, px(10)), cv::LINE_AA);
    cv::line(page, cv::Point(px(420), px(820)), cv::Point(px(700), px(560)), red, std::max(3, px(10)), cv::LINE_AA);
    // Handwriting: pencil strokes in the lower margin.
    const cv::Rect note(px(300), px(2950), px(1500), px(300));
    const cv::Scalar pencil(95, 90, 88);
    for (int word = 0; word < 6; ++word) {
        std::vector<cv::Point> stroke;
        for (int t = 0; t <= 40; ++t) {
            const double x = note.x + px(40) + word * px(240) + t * px(5);
            const double y = note.y + px(150) + std::sin(t * 0.7 + word) * px(60) + (t % 9) * px(3);
            stroke.emplace_back(static_cast<int>(x), static_cast<int>(y));
        }
        cv::polylines(page, stroke, false, pencil, std::max(3, px(6)), cv::LINE_AA);
    }
    if (layout) *layout = {shading, note, cv::Rect(px(280), px(400), px(760), px(440))};
    return page;
}

}  // namespace tovi::test
