/*
 * Turns the host settings into requests and hands them to web::perform, which blocks until the
 * exchange ends. rule_set and result_file go through the virtual get, so an override of it serves
 * them too, while save_json_data builds its own POST. Each request carries the CA bundle from the
 * settings.
 */
#include "engine/services/web_host.h"

namespace tovi {

std::string WebHost::url(std::string_view path) const { return web::host_url(settings_.host, std::string(path)); }

web::Response WebHost::get(std::string_view path, long timeout_ms, long connect_timeout_ms,
                           std::size_t max_body_bytes) const {
    if (settings_.host.empty()) {
        // "https:///json/x" would be read as the host "json" and sent to the
        // resolver; without a host nothing can be reached.
        web::Response none;
        none.error = none.kind = "서버 주소가 설정되지 않았습니다";
        return none;
    }
    web::Request request;
    request.max_body_bytes = max_body_bytes;
    request.url = url(path);
    request.timeout_ms = timeout_ms;
    request.connect_timeout_ms = connect_timeout_ms;
    request.ca_bundle = settings_.ca_bundle;
    return web::perform(request);
}

web::Response WebHost::rule_set() const {
    return get(kRuleSetPath, settings_.rule_set_timeout_ms, 5000, web::kRuleSetCap);
}

std::string WebHost::result_file_url(const std::string& job_id) const {
    // An id "a/b" gives "/json/a%2Fb.json", still a single file name under /json/. result_file
    // builds the same path, so the two must change together.
    return url("/json/" + web::path_segment(job_id) + ".json");
}

web::Response WebHost::result_file(const std::string& job_id) const {
    return get("/json/" + web::path_segment(job_id) + ".json", settings_.result_total_ms, settings_.result_connect_ms,
               settings_.result_max_bytes);
}

web::Response WebHost::save_json_data(const SaveRequest& s) const {
    web::Request request;
    request.url = url("/save_json_data.php");
    request.method = "POST";
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = web::form_encode({{"pdfid", s.pdfid},
                                     {"mathapi_url", s.mathapi_url},
                                     {"filename", s.filename},
                                     {"app_id", s.app_id},
                                     {"app_key", s.app_key}});
    // Only the whole exchange is lengthened; connecting keeps the 5000 ms default and the reply
    // keeps the default size cap.
    request.timeout_ms = 60000;
    request.ca_bundle = settings_.ca_bundle;
    return web::perform(request);
}

}  // namespace tovi
