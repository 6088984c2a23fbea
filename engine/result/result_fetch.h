#pragma once
// The result download and the two engine settings the result conversion
// reads.
//
// Until the engine's load-time settings are wired in, the host and the image
// prefix live here; the engine's load (and tests) set them. Both are read on
// conversion threads and written before any conversion starts.

#include <string>

#include "engine/result/result_types.h"

namespace tovi::result {

// Host of the product's web server, as the setting FTPUR holds it
// ("name" or "name:port").
std::string result_host();
void set_result_host(const std::string& host);

// The image host's address prefix (setting MATHP), replaced by "RaroDirur"
// in picture links.
std::string image_host_prefix();
void set_image_host_prefix(const std::string& prefix);

// Limits of one download: connecting, and the whole exchange. A server that
// never answers ends the conversion after these.
struct FetchLimits {
    long connect_ms = 5000;
    long total_ms = 60000;
};
FetchLimits fetch_limits();
void set_fetch_limits(const FetchLimits& limits);

// GET https://<host>/json/<job id>.json, verified against the CA bundle.
// Throws ConversionError when no reply came (the transport's text), when
// the status is 400 or more ("결과 파일을 받지 못했습니다 (HTTP 404): ..."),
// or when the body is not JSON.
Json fetch_result_document(const std::string& job_id);

}  // namespace tovi::result
