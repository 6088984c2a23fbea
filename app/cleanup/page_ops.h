#pragma once
// The four operations that change a page image.
//
// A page image is a cv::Mat of type CV_8UC3 in blue-green-red order (white
// 255,255,255). Every operation is pure: it never changes the picture it is
// handed and returns a new one. They hold no state and may run on any thread;
// each spreads its rows over OpenCV's worker threads and returns when done.
// Their results are exactly those of OpenCV's whole-page operations named in
// each comment.
//
// rotate_page_image, process_remove_red_ink and process_remove_background_shading
// throw cv::Exception on bad input (red ink and shading take CV_8UC3 only);
// their callers catch it. The handwriting removal catches every failure
// itself and returns the picture unchanged.

#include <opencv2/core.hpp>
#include <set>
#include <vector>

#include "app/cleanup/text_block.h"

namespace tovi::cleanup {

// Turns by `angle` degrees, counter-clockwise positive. The canvas grows to
// ceil(|h sin| + |w cos|) x ceil(|w sin| + |h cos|) computed in double, so a
// half turn of 2480 x 3508 gives 2481 x 3509; uncovered pixels are white.
// The result is cv::warpAffine's bilinear warp with page_rotation_matrix (for
// quarter turns of CV_8UC3 pages computed without warping). Angle 0 gives an
// unchanged copy.
cv::Mat rotate_page_image(const cv::Mat& page, double angle);

// The 2 x 3 matrix rotate_page_image turns a picture of `size` with; `turned`
// receives the enlarged canvas size.
cv::Mat page_rotation_matrix(cv::Size size, double angle, cv::Size& turned);

// Red ink lighter than `black_thresh` (grey value) turns white; dark strokes
// under or next to red ink turn pure black. Red is the union of two HSV
// ranges (cv::inRange), closed twice with a 5 x 5 square and dilated with a
// 3 x 3 one; dark is grey <= black_thresh dilated with a 3 x 3 square.
cv::Mat process_remove_red_ink(const cv::Mat& page, int black_thresh = 90);

// Pixels whose grey value is above `threshold` turn white.
cv::Mat process_remove_background_shading(const cv::Mat& page, int threshold);

// Whitens the ink (grey <= 200) inside the blocks whose ids are in
// `removal_ids`, each widened by 15 px and clipped to the page; hairlines
// thinner than three pixels survive the opening with the 3 x 3 cross.
cv::Mat _apply_handwriting_removal(const cv::Mat& page, const std::vector<TextBlock>& blocks,
                                   const std::set<int>& removal_ids);

}  // namespace tovi::cleanup
