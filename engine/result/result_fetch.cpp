#include "engine/result/result_fetch.h"

#include <mutex>

#include "engine/result/ocr_json.h"

namespace tovi::result {
namespace {

std::mutex g_mutex;
FetchLimits g_limits;

}  // namespace

FetchLimits fetch_limits() {
    std::lock_guard lock(g_mutex);
    return g_limits;
}

void set_fetch_limits(const FetchLimits& limits) {
    std::lock_guard lock(g_mutex);
    g_limits = limits;
}

Json fetch_result_document(const WebHost& web, const std::string& job_id) {
    const web::Response reply = web.result_file(job_id);
    const std::string file = job_id + ".json";
    if (!reply.ok) throw ConversionError("결과 파일을 받지 못했습니다: " + reply.kind + " (" + file + ")");
    if (!reply.success()) {
        throw ConversionError("결과 파일을 받지 못했습니다 (HTTP " + std::to_string(reply.status) + "): " + file);
    }
    return parse_result_json(reply.body);
}

}  // namespace tovi::result
