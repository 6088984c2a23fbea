#pragma once
// Page-local helpers of the handwriting preview: a text-block search that
// needs no service, and how found blocks follow a quarter turn of their page.

#include <opencv2/core.hpp>
#include <vector>

#include "app/cleanup/text_block.h"

namespace tovi::cleanup {

// Line boxes of the dark ink (grey <= 150) of a page image, joined across
// letter gaps, larger than 20 x 10 px, top to bottom. No ids; every block gets
// confidence 1.0, so none is marked for removal until the member flips it.
std::vector<TextBlock> local_text_blocks(const cv::Mat& page);

// The blocks of a picture of `size` turned by `angle` degrees (counter-
// clockwise positive) the way rotate_page_image turns the picture: each block
// becomes the bounding box of its turned corners. `size` becomes the turned
// picture's size. Ids and confidences stay.
void rotate_blocks(std::vector<TextBlock>& blocks, cv::Size& size, double angle);

}  // namespace tovi::cleanup
