// The unit tests talk to no server: the gateway, the web host and the image
// prefix of the engine settings are emptied before any test runs.

#include <gtest/gtest.h>

#include "engine/services/engine_settings.h"

namespace {

class Offline : public ::testing::Environment {
public:
    void SetUp() override {
        tovi::settings::Constants c = tovi::settings::constants();
        c.API_URL.clear();
        c.FTPUR.clear();
        c.MATHPI.clear();
        tovi::settings::set_for_tests(c);
    }
};

const auto* const kOffline = ::testing::AddGlobalTestEnvironment(new Offline);

}  // namespace
