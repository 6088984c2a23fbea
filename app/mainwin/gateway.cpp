#include "app/mainwin/gateway.h"

#include "engine/services/engine_settings.h"
#include "engine/services/sql_gateway.h"
#include "engine/services/web_client.h"

namespace tovi::app {

std::optional<Json> query(const std::string& sql, const Json& params) { return tovi::mysqll(sql, params); }

std::optional<Json> mysqll_any(const std::string& sql, const Json& params) {
    try {
        const settings::Constants c = settings::constants();
        if (c.API_URL.empty()) return std::nullopt;
        web::Request post;
        post.url = c.API_URL;
        post.method = "POST";
        post.body = Json{{"sql", sql}, {"params", params}, {"key", c.API_KEY}}.dump();
        post.headers = {"Content-Type: application/json"};
        post.connect_timeout_ms = c.REQUEST_TIMEOUT * 1000L;
        post.timeout_ms = c.REQUEST_TIMEOUT * 1000L;
        post.ca_bundle = settings::ca_bundle();
        const web::Response reply = web::perform(post);
        if (!reply.success()) return std::nullopt;
        // A reply nested too deeply is no reply, as in the engine's client.
        return parse_json(reply.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tovi::app
