#include "tests/support/clients.h"

#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "tests/support/standins.h"

namespace tovi::test {

Clients offline_clients(const std::filesystem::path& data_folder) {
    Clients c = Clients::offline();
    if (!data_folder.empty()) c.data_folder = data_folder;
    return c;
}

// The timeout is ignored. The lock is needed although the method is const, since queries_ is
// mutable and threads may share one gateway.
std::optional<Json> RecordingGateway::query(const std::string& sql, const Json& params, int) const {
    std::lock_guard lock(mutex_);
    queries_.push_back({sql, params});
    return reply_;
}

std::optional<Json> RecordingGateway::query_any(const std::string& sql, const Json& params) const {
    return query(sql, params, 0);
}

std::vector<RecordingGateway::Query> RecordingGateway::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

Clients with_gateway(Clients base, std::shared_ptr<const SqlGateway> gateway) {
    base.gateway = std::move(gateway);
    return base;
}

Clients with_web_host(Clients base, const std::string& host, const std::string& ca_bundle) {
    // base.web must not be null. Its settings are copied and a new WebHost is built, so other
    // holders of the old one see no change.
    WebHostSettings web = base.web->settings();
    web.host = host;
    web.ca_bundle = ca_bundle;
    base.web = std::make_shared<WebHost>(web);
    return base;
}

settings::Constants standin_settings(const Standins& s) {
    settings::Constants c;
    c.API_URL = s.var("TOVI_GATEWAY_URL");
    c.API_KEY = s.var("TOVI_GATEWAY_KEY");
    c.FTPUR = s.var("TOVI_WEB_HOST");
    c.MATH_AP = s.var("TOVI_OCR_URL");
    c.APID = s.var("TOVI_OCR_APP_ID");
    c.APPKEY = s.var("TOVI_OCR_APP_KEY");
    c.SFTP_HOST_KEY = s.var("TOVI_SFTP_HOST_KEY");
    return c;
}

Clients standin_clients(const Standins& s, const std::filesystem::path& data_folder) {
    settings::Constants c;
    c.API_URL = s.var("TOVI_GATEWAY_URL");
    c.API_KEY = s.var("TOVI_GATEWAY_KEY");
    c.FTPUR = s.var("TOVI_WEB_HOST");
    c.MATHPI = "images.ocr.example";
    c.SFTP_HOST_KEY = s.var("TOVI_SFTP_HOST_KEY");
    // The qualified name is needed: the parameter data_folder hides the function.
    return Clients::from_settings(c, s.var("TOVI_STANDIN_CA"), data_folder.empty() ? tovi::data_folder() : data_folder);
}

}  // namespace tovi::test
