/*
 * Checks without a server how web addresses are put together from outside ids and fixed paths, and
 * which settings the process-wide and offline clients carry.
 */
#include <gtest/gtest.h>

#include "engine/services/clients.h"
#include "engine/services/engine_settings.h"
#include "engine/services/web_client.h"

// Bytes that could split or end the segment are escaped: "/" becomes %2F, and the three UTF-8
// bytes of "한" become three escapes. Dots are kept inside a longer text, but ".." alone becomes
// %2E%2E, because as a whole segment it would mean the parent folder.
TEST(WebAddress, OutsideIdsStayOnePathSegment) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"2026_12_21_abcdef0123456789abcde", "2026_12_21_abcdef0123456789abcde"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"a?b#c d", "a%3Fb%23c%20d"},
        {"..", "%2E%2E"},
        {"한", "%ED%95%9C"},
    };
    for (const auto& c : cases) EXPECT_EQ(tovi::web::path_segment(c.in), c.out) << c.in;
}

TEST(WebAddress, ResultFilesAndTheRuleSetLieOnTheWebHost) {
    const tovi::WebHost web(tovi::WebHostSettings{.host = "web.example:8443"});
    // The slash inside the id is escaped, while those around "json" stay real separators.
    EXPECT_EQ(web.result_file_url("2026_01_02/x"), "https://web.example:8443/json/2026_01_02%2Fx.json");
    EXPECT_EQ(web.url(tovi::WebHost::kRuleSetPath), "https://web.example:8443/latex/latex_replacements_26.json");
}

// The designed free functions (mysqll, inflo, sftp_upload_file) use clients
// built from the settings the engine took at load.
TEST(ProcessClients, FollowTheSettingsFixedAtLoad) {
    const tovi::Clients c = tovi::Clients::process_default();
    EXPECT_EQ(c.gateway->settings().url, tovi::settings::API_URL());
    // Compares to a bool first, so a failure prints true or false and not the key itself.
    EXPECT_EQ(c.gateway->settings().key == tovi::settings::API_KEY(), true);
    EXPECT_EQ(c.gateway->settings().timeout_s, 5);
    EXPECT_EQ(c.gateway->settings().ca_bundle, tovi::settings::ca_bundle());
    EXPECT_EQ(c.web->host(), tovi::settings::FTPUR());
    EXPECT_EQ(c.web->settings().picture_prefix, tovi::settings::MATHPI());
    EXPECT_EQ(c.sftp->settings().host_key, tovi::settings::SFTP_HOST_KEY());

    const tovi::Clients off = tovi::Clients::offline();
    EXPECT_TRUE(off.gateway->settings().url.empty());
    EXPECT_TRUE(off.web->host().empty());
    EXPECT_FALSE(off.gateway->query("SELECT 1").has_value());  // no address: no result, no request
}
