/*
 * Sends SQL statements as JSON over HTTP to a gateway and turns its replies into optional JSON
 * values. query and query_any build their post with the same helper and differ in what they
 * accept: query takes only an array and logs each failure, query_any takes any JSON and stays
 * silent. The free functions at the end go through the process's default gateway.
 */
#include "engine/services/sql_gateway.h"

#include "engine/services/clients.h"
#include "engine/services/web_client.h"
#include "platform/log/process_log.h"

namespace tovi {
namespace {

// Returns nullopt itself, so a caller can log and give up in one statement.
std::nullopt_t no_result(const std::string& kind) {
    log::warning("SQL 게이트웨이 결과 없음: " + kind);
    return std::nullopt;
}

// The POST of {"sql", "params", "key"}, the whole exchange bounded by
// `total_timeout_s` when above 0, else by the settings' bound.
web::Request request(const GatewaySettings& s, const std::string& sql, const Json& params, int total_timeout_s) {
    Json body = Json::object();
    body["sql"] = sql;
    body["params"] = params;
    body["key"] = s.key;

    web::Request post;
    post.url = s.url;
    post.method = "POST";
    post.body = body.dump();
    post.headers = {"Content-Type: application/json"};
    post.connect_timeout_ms = s.timeout_s * 1000L;
    post.stall_timeout_ms = s.timeout_s * 1000L;
    // The whole exchange: a caller's own bound, else a few seconds past the
    // wait limit, so that a reply sent a byte at a time cannot hold it.
    const int total_s = total_timeout_s > 0 ? total_timeout_s : s.total_timeout_s;
    // With timeout_s 5 and no total set, the bound is 5000 ms plus kGatewayExtraMs; with an
    // argument of 8 it is 8000 ms, whatever the settings say.
    post.timeout_ms = total_s > 0 ? total_s * 1000L : s.timeout_s * 1000L + web::kGatewayExtraMs;
    post.max_body_bytes = web::kGatewayReplyCap;
    post.ca_bundle = s.ca_bundle;
    return post;
}

}  // namespace

std::optional<Json> SqlGateway::query(const std::string& sql, const Json& params, int total_timeout_s) const {
    try {
        if (settings_.url.empty()) return no_result("게이트웨이 주소가 설정되지 않았습니다");
        const web::Request post = request(settings_, sql, params, total_timeout_s);
        const web::Response reply = web::perform(post);

        if (!reply.ok) return no_result("요청 실패 (" + reply.kind + ")");
        if (reply.status >= 400) return no_result("상태 " + std::to_string(reply.status));
        Json decoded;
        // Caught here and not by the outer handler, so that the warning can give the HTTP status.
        try {
            decoded = parse_json(reply.body);
        } catch (const JsonError&) {
            return no_result("JSON이 아닌 응답 (상태 " + std::to_string(reply.status) + ")");
        }
        // An empty array is a valid result and passes here: the statement ran and matched no row.
        if (decoded.is_array()) return decoded;
        if (decoded.is_null()) return no_result("null 응답");
        return no_result(std::string("배열이 아닌 응답 (") + decoded.type_name() + ")");
    } catch (const std::exception& e) {
        return no_result(std::string("내부 오류 (") + json_excerpt(e.what()) + ")");
    }
}

std::optional<Json> SqlGateway::query_any(const std::string& sql, const Json& params) const {
    try {
        if (settings_.url.empty()) return std::nullopt;
        // Passing timeout_s as the total makes it bound the whole exchange when it is above 0,
        // ahead of the settings' total.
        const web::Response reply = web::perform(request(settings_, sql, params, settings_.timeout_s));
        if (!reply.success()) return std::nullopt;
        // A JSON null comes back as a value here, unlike in query. A body that does not parse
        // throws and ends as nullopt below.
        return parse_json(reply.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SqlGateway::report_runaway(const std::string& pdfid, const std::string& a) const {
    try {
        query("INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)", Json::array({pdfid, a}));
    } catch (...) {
        // A lost report is only a missing row.
    }
}

std::optional<Json> mysqll(const std::string& sql, const Json& params) {
    return Clients::process_default().gateway->query(sql, params);
}

void inflo(const std::string& pdfid, const std::string& a) {
    Clients::process_default().gateway->report_runaway(pdfid, a);
}

}  // namespace tovi
