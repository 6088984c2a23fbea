#pragma once
// The service's SQL gateway client.

#include <optional>
#include <string>

#include "engine/core/json.h"

namespace tovi {

// Where the gateway is and how it is spoken to.
struct GatewaySettings {
    std::string url;          // the setting API_URL ("API_URL2")
    std::string key;          // the setting API_KEY, the "key" member of every request
    int timeout_s = 5;        // REQUEST_TIMEOUT: connect and each wait for reply data
    int total_timeout_s = 0;  // the whole exchange, for a caller that holds the GUI thread; 0: no bound
    std::string ca_bundle;    // "" for the default store
};

class SqlGateway {
public:
    explicit SqlGateway(GatewaySettings settings) : settings_(std::move(settings)) {}
    virtual ~SqlGateway() = default;

    const GatewaySettings& settings() const { return settings_; }

    // Posts the request {"sql": sql, "params": params, "key": key} as JSON to
    // the gateway over verified HTTPS and returns the reply's array of row
    // objects keyed by column name (empty when nothing matched). Connecting,
    // and any timeout_s seconds in which less than a byte a second arrives,
    // are bounded by timeout_s; the whole exchange by timeout_s +
    // web::kGatewayExtraMs; the reply by web::kGatewayReplyCap.
    //
    // No result (nullopt), distinct from an empty array, when the gateway
    // answers null and on any failure: no address, no connection, time-out,
    // certificate refused, status 400 or more, a body that is not JSON (or
    // nested too deeply), a JSON value that is neither an array nor null.
    // Callers treat it as a server error. Each no result writes one warning
    // record naming the kind of failure (never the key, the address or a
    // parameter value).
    //
    // `params` is an array of values bound to the `?` placeholders in order
    // (text as JSON strings, numbers as JSON numbers, null), or null when
    // there are none. Never throws. Blocks the calling thread; safe from
    // several threads at once (no state is kept between calls). Virtual so
    // that a test can record statements without a peer. `total_timeout_s`
    // above 0 bounds this exchange as a whole (a caller that holds the GUI
    // thread); 0 keeps the settings' bound.
    virtual std::optional<Json> query(const std::string& sql, const Json& params = Json(),
                                      int total_timeout_s = 0) const;

    // The program's variant for writes (its mysqll_any): the same request,
    // whole exchange bounded by timeout_s, and whatever JSON value the
    // gateway replied with (an update's summary object included). No result
    // only when no JSON came back: no address, no connection, time-out,
    // certificate refused, status 400 or more, a body that is not JSON (or
    // nested too deeply). Logs nothing; never throws; virtual like query.
    virtual std::optional<Json> query_any(const std::string& sql, const Json& params = Json()) const;

    // Records a runaway rewriting loop of job `pdfid` under tag `a` ("1" or
    // "2") in the table `태그토비토비노트무한`. The outcome is ignored; never
    // throws.
    void report_runaway(const std::string& pdfid, const std::string& a) const;

private:
    GatewaySettings settings_;
};

// The designed calls, on the process's default gateway (clients.h).
std::optional<Json> mysqll(const std::string& sql, const Json& params = Json());
void inflo(const std::string& pdfid, const std::string& a);

}  // namespace tovi
