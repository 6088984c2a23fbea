#pragma once
// The service's SQL gateway client.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tovi {

using Json = nlohmann::ordered_json;

// Posts {"sql", "params", "key"} to the gateway and returns its array of row
// objects (empty when nothing matched). No result (nullopt) when the gateway
// answers null and on any failure; callers treat that as a server error.
// `params` is an array of values bound to the `?` placeholders in order, or
// null. Blocks the calling thread; safe from several threads at once.
std::optional<Json> mysqll(const std::string& sql, const Json& params = Json());

// Records a runaway rewriting loop of job `pdfid` under tag `a`.
void inflo(const std::string& pdfid, const std::string& a);

}  // namespace tovi
