#pragma once
// The per-page settings the preview dialogs leave on the main window and the
// clean-up worker reads, keyed by the clean-up page number: the pages of all
// listed files counted from 0 in list order. Plain values: the worker is
// handed its own copies at its start.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/cleanup/text_block.h"

namespace tovi::cleanup {

struct ShadingConfig {
    std::map<int, int> page_intensities;  // page -> grey threshold
    int default_intensity = 210;
};

struct RedConfig {
    std::map<int, int> page_black_threshes;  // page -> black_thresh
    int default_black_thresh = 90;
};

struct HandwritingConfig {
    std::map<int, std::set<int>> removal_states;                  // page -> block ids chosen for removal
    std::map<int, std::vector<TextBlock>> detected_blocks_cache;  // page -> blocks found in the preview
    std::map<int, std::pair<int, int>> page_image_sizes;          // page -> (height, width) the blocks refer to
    double default_confidence_threshold = 0.7;
    std::map<int, double> page_confidence_thresholds;  // page -> threshold of the candidate rule
};

// page -> 0, 90, 180 or 270 degrees, counter-clockwise positive.
using RotationAngles = std::map<int, int>;

}  // namespace tovi::cleanup
