#pragma once
// The program's SQL gateway calls, on the gateway of the clients handed in
// (the window's own: WindowClass::query and WindowClass::mysqll_any).
//
// query gives the gateway's rows, or no result on any failure (the engine's
// `mysqll`). mysqll_any, the program's own variant for writes, keeps whatever
// JSON value the gateway replied with (an update's summary object included)
// and gives no result only when no JSON came back. Both wait for at most the
// gateway's time-out and never throw; on the GUI thread the call itself runs
// off it (off_gui.h), so the window keeps painting meanwhile.

#include <optional>
#include <string>

#include "app/mainwin/session_state.h"
#include "engine/services/clients.h"

namespace tovi::app {

std::optional<Json> query(const Clients& clients, const std::string& sql, const Json& params = Json());
std::optional<Json> mysqll_any(const Clients& clients, const std::string& sql, const Json& params = Json());

}  // namespace tovi::app
