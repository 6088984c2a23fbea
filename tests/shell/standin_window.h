#pragma once
// The program's gateway and web client pointed at the running stand-ins,
// with the demo data loaded afresh.

#include <gtest/gtest.h>

#include "engine/services/engine_settings.h"
#include "engine/services/web_client.h"
#include "support/standins.h"

namespace tovi::test {

inline const Standins* use_standins() {
    const Standins* s = Standins::running();
    if (!s) return nullptr;
    s->reset();
    s->reseed();
    settings::Constants c;
    c.API_URL = s->var("TOVI_GATEWAY_URL");
    c.API_KEY = s->var("TOVI_GATEWAY_KEY");
    settings::set_for_tests(c);
    web::set_ca_bundle(s->var("TOVI_STANDIN_CA"));
    return s;
}

inline void leave_standins(const Standins* s) {
    if (s) s->reset();
    settings::set_for_tests(settings::Constants{});
}

}  // namespace tovi::test
