#pragma once
// Text-block detection through the image-annotation service (document text
// detection), authenticated with a service-account key.
//
// One call: sign a JWT (RS256) with the key, exchange it at the key's
// `token_uri` for an access token, then send one annotate request holding the
// page as an inline JPEG. Both exchanges run over verified HTTPS (the engine's
// web client and its CA bundle), with a 10 s connection and a 30 s overall
// time-out each. Nothing is retried and nothing is kept between calls.
//
// The key, the signed assertion and the token never appear in a log line or
// in `reason`.
//
// Threads: blocks the calling thread; safe on several threads at once.

#include <cstddef>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/text_block.h"

namespace tovi::cleanup {

// The service's public image-annotation address, used when no setting names one.
std::string default_vision_url();

struct VisionSettings {
    std::string service_account_json;       // the "GLOOL" setting
    std::string annotate_url;               // the VISION_URL setting; empty: default_vision_url()
    std::size_t max_jpeg_bytes = 20971520;  // above this at quality 95 the page is sent at 85
    std::string ca_bundle;                  // CA bundle to verify against; empty: the process bundle
    long connect_timeout_ms = 10000;
    long timeout_ms = 30000;
};

// The settings from the two vault values; an empty URL keeps the default.
VisionSettings vision_settings(const std::string& glool, const std::string& vision_url);

// How the log lines of one caller read: the worker's "[Vision API Worker]"
// lines, or the preview's "[Vision API]" lines that also name the page.
struct VisionLog {
    std::string prefix = "[Vision API Worker]";
    std::optional<int> page;
};

enum class DetectionStatus {
    found,   // at least one block
    none,    // the service answered and found no text
    failed,  // the key, the network or the service failed; `reason` says how
};

struct Detection {
    std::vector<TextBlock> blocks;
    DetectionStatus status = DetectionStatus::failed;
    std::string reason;
};

// Detects the text blocks of a page image (CV_8UC3, BGR). Coordinates come
// back in pixels of the page as handed in (divided back when it was shrunk
// to a 4096-px long side before sending).
Detection detect_handwriting_blocks_vision_api(const cv::Mat& page, const VisionSettings& settings,
                                               const VisionLog& log = {});

}  // namespace tovi::cleanup
