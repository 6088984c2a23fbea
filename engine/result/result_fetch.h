#pragma once
// The result download from the product's web host; its limits are the web
// host's (a server that never answers ends the conversion after them).

#include <string>

#include "engine/result/result_types.h"
#include "engine/services/web_host.h"

namespace tovi::result {

// GET https://<host>/json/<job id>.json, verified against the host's CA
// bundle. Throws ConversionError when no reply came (the kind of failure, e.g.
// "응답이 너무 큼"), when the status is 400 or more ("결과 파일을 받지 못했습니다
// (HTTP 404): <job id>.json"), or when the body is not JSON (or nested too
// deeply). No text names the host: that is a setting.
Json fetch_result_document(const WebHost& web, const std::string& job_id);

}  // namespace tovi::result
