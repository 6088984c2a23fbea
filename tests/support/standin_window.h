#pragma once
// Clients for the windows under test: the running stand-ins with the demo
// data loaded afresh, or nothing at all.
//
//     const auto s = tovi::test::use_standins();
//     if (!s) GTEST_SKIP() << "stand-ins are not running";
//     WindowClass window(nullptr, nullptr, s.clients);
//     ...
//     tovi::test::leave_standins(s);

#include <gtest/gtest.h>

#include "engine/services/clients.h"
#include "tests/support/clients.h"
#include "tests/support/standins.h"

namespace tovi::test {

struct StandinClients {
    const Standins* standins = nullptr;
    Clients clients;  // every client pointed at the stand-ins

    explicit operator bool() const { return standins != nullptr; }
    const Standins* operator->() const { return standins; }
};

// Empty when the stand-ins are not running.
inline StandinClients use_standins() {
    const Standins* s = Standins::running();
    if (!s) return {};
    s->reset();
    s->reseed();
    return {s, standin_clients(*s)};
}

inline void leave_standins(const StandinClients& s) {
    if (s) s->reset();
}

}  // namespace tovi::test
