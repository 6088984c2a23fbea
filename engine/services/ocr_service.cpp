/*
 * Runs the three exchanges with the math OCR service on the settings given at construction.
 * request() fills in what they share, and each exchange adds its address and limits before
 * web::perform sends it. An upload's time limit grows with the file, while status and result have
 * fixed ones.
 */
#include "engine/services/ocr_service.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tovi {

// An empty id is refused because status would then ask for the bare service address instead of a
// document.
bool valid_pdf_id(const std::string& id) {
    if (id.empty() || id.size() > 200) return false;
    for (unsigned char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

web::Request OcrService::request(const std::string& url, long timeout_ms) const {
    web::Request r;
    r.url = url;
    r.timeout_ms = timeout_ms;
    r.headers = {"app_id: " + settings_.app_id, "app_key: " + settings_.app_key};
    r.ca_bundle = settings_.ca_bundle;
    return r;
}

long OcrService::upload_time_limit_ms(unsigned long long bytes) const {
    // A rate of 0 or less counts as 1, which keeps the divisions below defined.
    const long long rate = std::max(1LL, settings_.upload_bytes_per_second);
    // Whole seconds and the remainder are scaled apart, so a large size is not multiplied by 1000
    // before it is divided. At 65536 bytes per second, 1081344 bytes give 16000 + 500 = 16500 ms;
    // with the base of 60000 the limit is 76500 ms.
    const unsigned long long extra = bytes / static_cast<unsigned long long>(rate) * 1000ULL +
                                     bytes % static_cast<unsigned long long>(rate) * 1000ULL / rate;
    constexpr unsigned long long kMost = 24ULL * 3600 * 1000;  // never "no limit" by overflow
    return static_cast<long>(std::min<unsigned long long>(kMost, settings_.upload_timeout_ms + extra));
}

web::Response OcrService::upload(const std::string& options_json, const std::string& file_path) const {
    std::ifstream in(file_path, std::ios::binary | std::ios::ate);
    if (!in) {
        web::Response res;
        res.error = "파일을 열 수 없습니다: " + file_path;
        res.kind = "파일을 열 수 없음";
        return res;
    }
    // The stream was opened at its end, so the position is the file size. A failed tellg gives -1,
    // which counts as 0 below and leaves the base limit alone.
    const std::streamoff size = in.tellg();
    in.close();
    web::Request r =
        request(settings_.url, upload_time_limit_ms(size > 0 ? static_cast<unsigned long long>(size) : 0ULL));
    r.method = "POST";
    r.stall_timeout_ms = settings_.stall_timeout_ms;
    r.form = {{"options_json", options_json, "", "", ""},
              {"file", "", file_path, std::filesystem::path(file_path).filename().string(), "application/pdf"}};
    return web::perform(r);
}

web::Response OcrService::status(const std::string& pdf_id) const {
    return web::perform(request(settings_.url + pdf_id, settings_.status_timeout_ms));
}

web::Response OcrService::result(const std::string& pdf_id) const {
    web::Request r = request(settings_.url + pdf_id + ".lines.mmd.json", settings_.result_timeout_ms);
    r.stall_timeout_ms = settings_.stall_timeout_ms;
    r.max_body_bytes = web::kResultFileCap;  // the same file the web host serves
    return web::perform(r);
}

}  // namespace tovi
