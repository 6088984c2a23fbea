#pragma once
// One detected region of one page image, and the rule that turns a page's
// blocks into removal candidates.

#include <set>
#include <vector>

namespace tovi::cleanup {

// Coordinates are whole pixels of the page image that was searched (after the
// page's rotation, at that image's size).
struct TextBlock {
    int id = 0;  // 0, 1, 2 ... in the order found, over the whole reply
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    double confidence = 0.0;  // mean word confidence; 0.0 for a block without words

    bool operator==(const TextBlock&) const = default;
};

// The identifiers of the blocks whose confidence is strictly below `threshold`.
std::set<int> removal_candidates(const std::vector<TextBlock>& blocks, double threshold);

}  // namespace tovi::cleanup
