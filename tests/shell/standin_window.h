#pragma once
// The program's gateway and web client pointed at the running stand-ins,
// with the demo data loaded afresh.

#include <gtest/gtest.h>

#include "engine/services/engine_settings.h"
#include "tests/support/standins.h"

namespace tovi::test {

inline const Standins* use_standins() {
    const Standins* s = Standins::running();
    if (!s) return nullptr;
    s->reset();
    s->reseed();
    settings::Constants c;
    c.API_URL = s->var("TOVI_GATEWAY_URL");
    c.API_KEY = s->var("TOVI_GATEWAY_KEY");
    settings::override_for_program_tests(c, s->var("TOVI_STANDIN_CA"));
    return s;
}

inline void leave_standins(const Standins* s) {
    if (s) s->reset();
    settings::override_for_program_tests(settings::Constants{}, "");
}

}  // namespace tovi::test
