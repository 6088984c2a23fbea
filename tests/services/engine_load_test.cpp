#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"

// Nothing in this binary points the constants elsewhere: what they hold is
// what the engine's own load took from the vault module beside it, built
// with the development table.
TEST(EngineLoad, TookTheSettingsFromTheVaultBesideTheLibrary) {
    std::ifstream in(TOVI_DEV_SETTINGS);
    ASSERT_TRUE(in) << "no development settings";
    const auto dev = nlohmann::json::parse(in);
    const tovi::settings::Constants c = tovi::settings::constants();
    // Compared without printing: some of these are keys.
    const std::pair<const char*, const std::string*> fields[] = {
        {"API_URL2", &c.API_URL}, {"API_KEY", &c.API_KEY}, {"MATH_AP", &c.MATH_AP}, {"APID", &c.APID},
        {"APPKEY", &c.APPKEY},    {"FTPUR", &c.FTPUR},     {"MATHP", &c.MATHPI},    {"SFTP_HOST_KEY", &c.SFTP_HOST_KEY},
    };
    for (const auto& [key, value] : fields) {
        EXPECT_FALSE(value->empty()) << key;
        EXPECT_TRUE(*value == dev.at(key).get<std::string>()) << key << " differs from the development settings";
    }
    EXPECT_EQ(c.REQUEST_TIMEOUT, 5);
    if (!std::getenv("TOVI_CA_BUNDLE")) {
        EXPECT_EQ(tovi::settings::ca_bundle(), tovi::resource_path("cacert.pem"));  // the bundle beside the program
    }
}
