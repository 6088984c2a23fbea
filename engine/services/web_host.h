#pragma once
// The product's web host (the setting FTPUR, "name" or "name:port"): the
// rule set and the job result files (GET), and the result store (POST), all
// over verified HTTPS.

#include <string>
#include <string_view>

#include "engine/services/web_client.h"

namespace tovi {

struct WebHostSettings {
    std::string host;            // FTPUR; "" gives addresses that cannot be reached
    std::string picture_prefix;  // MATHPI ("MATHP"): address prefix of the OCR picture links
    std::string ca_bundle;       // "" for the default store
    long rule_set_timeout_ms = 5000;
    long result_connect_ms = 5000;                 // a server that never answers ends the conversion
    long result_total_ms = web::kDownloadTotalMs;  // after these
    std::size_t result_max_bytes = web::kResultFileCap;
};

class WebHost {
public:
    explicit WebHost(WebHostSettings settings) : settings_(std::move(settings)) {}
    virtual ~WebHost() = default;

    const WebHostSettings& settings() const { return settings_; }
    const std::string& host() const { return settings_.host; }

    // "https://" + host + path.
    std::string url(std::string_view path) const;

    // One GET of `path` on the host; a body longer than `max_body_bytes`
    // fails it. Blocks; safe from several threads. Without a host it fails at
    // once ("서버 주소가 설정되지 않았습니다") and sends nothing.
    virtual web::Response get(std::string_view path, long timeout_ms, long connect_timeout_ms,
                              std::size_t max_body_bytes) const;

    // "/latex/latex_replacements_26.json" (time-out rule_set_timeout_ms, at
    // most web::kRuleSetCap).
    web::Response rule_set() const;
    // "/json/" + job id + ".json", the id percent-encoded as one path segment
    // (at most result_max_bytes).
    web::Response result_file(const std::string& job_id) const;
    std::string result_file_url(const std::string& job_id) const;

    // The server fetches job `pdfid`'s result from the OCR service at
    // `mathapi_url` with the application id and key and keeps it as its file
    // `filename`: a form-encoded POST to "/save_json_data.php" with the
    // fields in this order (time-out 60 s). The reply is the server's.
    struct SaveRequest {
        std::string pdfid, mathapi_url, filename, app_id, app_key;
    };
    virtual web::Response save_json_data(const SaveRequest& request) const;

    static constexpr std::string_view kRuleSetPath = "/latex/latex_replacements_26.json";

private:
    WebHostSettings settings_;
};

}  // namespace tovi
