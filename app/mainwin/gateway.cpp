/*
 * Runs both gateway calls through off_gui and hands back their result, so the arguments captured
 * by reference are still alive during the call.
 */
#include "app/mainwin/gateway.h"

#include "app/mainwin/off_gui.h"
#include "engine/services/sql_gateway.h"

namespace tovi::app {

std::optional<Json> query(const Clients& clients, const std::string& sql, const Json& params) {
    return off_gui([&] { return clients.gateway->query(sql, params); });
}

std::optional<Json> mysqll_any(const Clients& clients, const std::string& sql, const Json& params) {
    return off_gui([&] { return clients.gateway->query_any(sql, params); });
}

}  // namespace tovi::app
