/*
 * Uploads a PDF with its options to the math OCR service, then fetches status and result by
 * document id. Each exchange reads settings() anew, and request() adds the address, time limit and
 * credential headers. A file that cannot be opened comes back as a response, like the answers of
 * web::perform.
 */
#include "engine/services/ocr_client.h"

#include <filesystem>
#include <fstream>

#include "engine/services/engine_settings.h"

namespace tovi::ocr {

// Explicit ASCII ranges keep the answer independent of the locale. "/", "." and "%" fail, so an
// accepted id stays one plain piece of an address.
bool valid_pdf_id(const std::string& id) {
    if (id.empty() || id.size() > 200) return false;
    for (unsigned char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

Client::Client(Settings settings) : fixed_(true), settings_(std::move(settings)) {}

// Without fixed settings, only the address and the two credentials come from the engine constants;
// the time-outs keep the defaults of Settings.
Settings Client::settings() const {
    if (fixed_) return settings_;
    Settings s;
    const settings::Constants c = settings::constants();
    s.url = c.MATH_AP;
    s.app_id = c.APID;
    s.app_key = c.APPKEY;
    return s;
}

web::Request Client::request(const std::string& url, long timeout_ms) const {
    const Settings s = settings();
    web::Request r;
    r.url = url;
    r.timeout_ms = timeout_ms;
    r.headers = {"app_id: " + s.app_id, "app_key: " + s.app_key};
    return r;
}

web::Response Client::upload(const std::string& options_json, const std::string& file_path) const {
    const Settings s = settings();
    if (!std::ifstream(file_path, std::ios::binary)) {
        web::Response res;
        res.error = "파일을 열 수 없습니다: " + file_path;
        res.kind = "파일을 열 수 없음";
        return res;
    }
    web::Request r = request(s.url, s.upload_timeout_ms);
    r.method = "POST";
    r.stall_timeout_ms = s.stall_timeout_ms;
    r.form = {{"options_json", options_json, "", "", ""},
              {"file", "", file_path, std::filesystem::path(file_path).filename().string(), "application/pdf"}};
    return web::perform(r);
}

web::Response Client::status(const std::string& pdf_id) const {
    const Settings s = settings();
    return web::perform(request(s.url + pdf_id, s.status_timeout_ms));
}

web::Response Client::result(const std::string& pdf_id) const {
    const Settings s = settings();
    web::Request r = request(s.url + pdf_id + ".lines.mmd.json", s.result_timeout_ms);
    r.stall_timeout_ms = s.stall_timeout_ms;
    return web::perform(r);
}

}  // namespace tovi::ocr
