// The development settings the program runs the demo with, as the vault
// module of this build holds them, against the running stand-ins: every
// address is a stand-in's (for the port base the table was written for),
// every login is the one the stand-in accepts, and what the self-test asks
// for (its SFTP folder, its job's result) is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/vault/config_secure.h"
#include "tests/support/standins.h"

namespace fs = std::filesystem;

namespace {

int port_of(const std::string& address) {
    const auto colon = address.rfind(':', address.find('/', address.find("//") + 2));
    return std::stoi(address.substr(colon + 1));
}

}  // namespace

TEST(DevSettings, NameTheStandInsAndTheirLogins) {
    TOVI_REQUIRE_STANDINS(s);
    const auto get = [](const char* name) { return tovi::vault::get_secure_config().get(name); };
    // The table is written for one port base; the stand-ins' addresses are compared on it.
    const int base = port_of(get("API_URL2")) - 443;
    const int shift = base - std::stoi(s->var("TOVI_STANDIN_PORT_BASE"));
    const auto moved = [shift](const std::string& address) {
        const int port = port_of(address);
        const auto at = address.find(std::to_string(port));
        return address.substr(0, at) + std::to_string(port + shift) + address.substr(at + std::to_string(port).size());
    };
    const struct {
        const char* setting;
        const char* standin;
    } addresses[] = {{"API_URL2", "TOVI_GATEWAY_URL"},
                     {"MATH_AP", "TOVI_OCR_URL"},
                     {"FTPUR", "TOVI_WEB_HOST"},
                     {"VISION_URL", "TOVI_VISION_URL"}};
    for (const auto& a : addresses) EXPECT_EQ(get(a.setting), moved(s->var(a.standin))) << a.setting;
    EXPECT_EQ(std::stoi(get("FTPPR")), std::stoi(s->var("TOVI_SFTP_PORT")) + shift);
    EXPECT_EQ(std::stoi(get("SMTP_PORT")), std::stoi(s->var("TOVI_SMTP_PORT")) + shift);
    EXPECT_EQ(get("SFTPUR"), s->var("TOVI_SFTP_HOST"));
    EXPECT_EQ(get("SMTP_SERVER"), s->var("TOVI_SMTP_HOST"));

    // Compared without printing: these are the stand-ins' test logins.
    const struct {
        const char* setting;
        const char* standin;
    } logins[] = {
        {"API_KEY", "TOVI_GATEWAY_KEY"},  {"APID", "TOVI_OCR_APP_ID"},          {"APPKEY", "TOVI_OCR_APP_KEY"},
        {"SFTPUSER", "TOVI_SFTP_USER"},   {"SFTPPASS", "TOVI_SFTP_PASS"},       {"SFTP_HOST_KEY", "TOVI_SFTP_HOST_KEY"},
        {"EMAIL_USER", "TOVI_SMTP_USER"}, {"EMAIL_PASSWORD", "TOVI_SMTP_PASS"}, {"EMAIL_API_KEY", "TOVI_MAIL_API_KEY"}};
    for (const auto& l : logins) EXPECT_TRUE(get(l.setting) == s->var(l.standin)) << l.setting << " differs";

    // The self-test's file in its SFTP folder, and its conversion job's result on the web host.
    EXPECT_TRUE(
        fs::is_regular_file(fs::u8path(s->var("TOVI_SFTP_ROOT") + "/" + get("SFTPPH") + "/토비토비_ftp_test.txt")))
        << "SFTPPH " << get("SFTPPH");
    EXPECT_EQ(get("SYSTEM_TEST_JOB_ID"), s->var("TOVI_SYSTEM_TEST_JOB_ID"));
    EXPECT_TRUE(fs::is_regular_file(s->var("TOVI_WEB_ROOT") + "/json/" + get("SYSTEM_TEST_JOB_ID") + ".json"));
}
