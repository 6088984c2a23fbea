#pragma once
// The service's SQL gateway client.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tovi {

using Json = nlohmann::ordered_json;

// Posts the request {"sql": sql, "params": params, "key": API_KEY} as JSON to
// the gateway address API_URL over verified HTTPS (connecting, and any
// REQUEST_TIMEOUT seconds in which less than a byte a second arrives, bounded
// by REQUEST_TIMEOUT seconds; the whole exchange by REQUEST_TIMEOUT +
// kGatewayExtraMs; the reply by kGatewayReplyCap) and returns the reply's array
// of row objects keyed by column name (empty when nothing matched).
//
// No result (nullopt), distinct from an empty array, when the gateway answers
// null and on any failure: no address, no connection, time-out, certificate
// refused, status 400 or more, a body that is not JSON, a JSON value that is
// neither an array nor null. Callers treat it as a server error. Each no
// result writes one warning record naming the kind of failure (never the key,
// the address or a parameter value).
//
// `params` is an array of values bound to the `?` placeholders in order
// (text as JSON strings, numbers as JSON numbers, null), or null when there
// are none. Never throws. Blocks the calling thread; safe from several threads
// at once (no state is kept between calls).
std::optional<Json> mysqll(const std::string& sql, const Json& params = Json());

// Records a runaway rewriting loop of job `pdfid` under tag `a` ("1" or "2")
// in the table `태그토비토비노트무한`. The outcome is ignored; never throws.
void inflo(const std::string& pdfid, const std::string& a);

}  // namespace tovi
