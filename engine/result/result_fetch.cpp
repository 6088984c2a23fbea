/*
 * Gets a job's result through three gates: a reply must have come, its status must be a success,
 * and its body must parse. The first two failures are peer errors, so an error page is never
 * parsed.
 */
#include "engine/result/result_fetch.h"

#include "engine/result/ocr_json.h"

namespace tovi::result {
Json fetch_result_document(const WebHost& web, const std::string& job_id) {
    const web::Response reply = web.result_file(job_id);
    const std::string file = job_id + ".json";
    if (!reply.ok) {
        throw ConversionError("결과 파일을 받지 못했습니다: " + reply.kind + " (" + file + ")", ErrorKind::peer);
    }
    if (!reply.success()) {
        throw ConversionError("결과 파일을 받지 못했습니다 (HTTP " + std::to_string(reply.status) + "): " + file,
                              ErrorKind::peer);
    }
    return parse_result_json(reply.body);
}

}  // namespace tovi::result
