#include "engine/result/result_fetch.h"

#include "engine/result/ocr_json.h"

namespace tovi::result {
Json fetch_result_document(const WebHost& web, const std::string& job_id) {
    const std::string url = web.result_file_url(job_id);
    const web::Response reply = web.result_file(job_id);
    if (!reply.ok) {
        throw ConversionError("결과 파일을 받지 못했습니다: " + url + ": " + reply.error, ErrorKind::peer);
    }
    if (!reply.success()) {
        throw ConversionError("결과 파일을 받지 못했습니다 (HTTP " + std::to_string(reply.status) + "): " + url,
                              ErrorKind::peer);
    }
    return parse_result_json(reply.body);
}

}  // namespace tovi::result
