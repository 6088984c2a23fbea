#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/services/engine_settings.h"
#include "engine/services/web_client.h"

// Nothing in this binary points the constants elsewhere: what they hold is
// what the engine's own load took from the vault module beside it, built
// with the development table.
TEST(EngineLoad, TookTheSettingsFromTheVaultBesideTheLibrary) {
    std::ifstream in(TOVI_SOURCE_DIR "/app/vault/dev/settings.dev.json");
    ASSERT_TRUE(in) << "no development settings";
    const auto dev = nlohmann::json::parse(in);
    const tovi::settings::Constants c = tovi::settings::constants();
    EXPECT_EQ(c.API_URL, dev.at("API_URL2"));
    EXPECT_EQ(c.API_KEY, dev.at("API_KEY"));
    EXPECT_EQ(c.REQUEST_TIMEOUT, 5);
    EXPECT_EQ(c.MATH_AP, dev.at("MATH_AP"));
    EXPECT_EQ(c.APID, dev.at("APID"));
    EXPECT_EQ(c.APPKEY, dev.at("APPKEY"));
    EXPECT_EQ(c.FTPUR, dev.at("FTPUR"));
    EXPECT_EQ(c.MATHPI, dev.at("MATHP"));
    EXPECT_EQ(c.SFTP_HOST_KEY, dev.at("SFTP_HOST_KEY"));
    if (!std::getenv("TOVI_CA_BUNDLE")) {
        EXPECT_EQ(tovi::web::ca_bundle(), "");  // no bundle ships here: the system's store
    }
}
