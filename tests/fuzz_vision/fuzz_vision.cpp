// Feeds arbitrary bytes to the detection's readers. The first byte picks the
// reader (key, token reply, annotate reply) and, for the annotate reply, the
// scale; the blocks read are then applied to a small page as a removal.
// Every failure must be a VisionFormatError; crashes, hangs and sanitizer
// reports are faults.

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "app/cleanup/page_ops.h"
#include "app/cleanup/vision_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (pick % 3) {
            case 0:
                tovi::cleanup::parse_service_account_key(text);
                break;
            case 1:
                tovi::cleanup::parse_token_reply(text);
                break;
            default: {
                const double scale = 0.05 + (pick / 3) / 85.0;  // 0.05 .. 1.05
                const auto reply = tovi::cleanup::parse_annotate_reply(text, scale);
                std::set<int> all;
                for (const auto& b : reply.blocks) all.insert(b.id);
                static const cv::Mat page(64, 48, CV_8UC3, cv::Scalar(0, 0, 0));
                tovi::cleanup::_apply_handwriting_removal(page, reply.blocks, all);
            }
        }
    } catch (const tovi::cleanup::VisionFormatError&) {
    }
    return 0;
}
