#pragma once
// The program's SQL gateway calls.
//
// Queries use the engine's `mysqll` (rows, or no result on any failure).
// Writes use mysqll_any, the program's own variant, which keeps whatever JSON
// value the gateway replied with (an update's summary object included) and
// gives no result only when no JSON came back. Both block the calling
// thread for at most the gateway's time-out and never throw.

#include <optional>
#include <string>

#include "app/mainwin/session_state.h"

namespace tovi::app {

std::optional<Json> query(const std::string& sql, const Json& params = Json());
std::optional<Json> mysqll_any(const std::string& sql, const Json& params = Json());

}  // namespace tovi::app
