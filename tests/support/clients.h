#pragma once
// Clients for tests: none that reach the network, a gateway that records
// what it is asked, and the ones pointed at the running stand-ins.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/clients.h"
#include "engine/services/engine_settings.h"

namespace tovi::test {

class Standins;

// Clients::offline() with the shipped files looked for in `data_folder`
// (the engine's data folder when empty).
Clients offline_clients(const std::filesystem::path& data_folder = {});

// A gateway that answers every query (query_any too) with `reply` (no
// result by default) and keeps the statements and parameters it was given,
// in order.
class RecordingGateway : public SqlGateway {
public:
    struct Query {
        std::string sql;
        Json params;
    };
    explicit RecordingGateway(std::optional<Json> reply = std::nullopt)
        : SqlGateway(GatewaySettings{}), reply_(std::move(reply)) {}
    std::optional<Json> query(const std::string& sql, const Json& params, int total_timeout_s) const override;
    std::optional<Json> query_any(const std::string& sql, const Json& params) const override;
    std::vector<Query> queries() const;

private:
    std::optional<Json> reply_;
    mutable std::mutex mutex_;
    mutable std::vector<Query> queries_;
};

// `base` with `gateway` in place of its gateway.
Clients with_gateway(Clients base, std::shared_ptr<const SqlGateway> gateway);

// The web host at `host` ("name:port"), trusting `ca_bundle`, with the
// other settings of `base`.
Clients with_web_host(Clients base, const std::string& host, const std::string& ca_bundle);

// The settings of the road to a conversion on the stand-ins of `s`: the
// gateway with its key, the web host, the OCR service with the development
// headers and the SFTP store's pinned key.
settings::Constants standin_settings(const Standins& s);

// Every client pointed at the stand-ins of `s`: the gateway with its key,
// the web host (picture prefix "images.ocr.example"), the SFTP store's
// pinned key; everything verified against the stand-ins' CA.
Clients standin_clients(const Standins& s, const std::filesystem::path& data_folder = {});

}  // namespace tovi::test
