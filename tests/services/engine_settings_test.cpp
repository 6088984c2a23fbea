/*
 * Checks how a vault module's JSON answer becomes the engine's constants, and that a bad module or
 * answer leaves them empty without stopping the load. Environment variables steer the fake module,
 * so they are set through ScopedEnv before the load that reads them. The table-driven cases call
 * read_vault and inspect the value it returns, while run_load_setup replaces the process-wide
 * constants that the accessor functions and the shared clients use. That state outlives a test, so
 * the tests that read it run their own load first.
 */
#include "engine/services/engine_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/services/clients.h"
#include "engine/services/files.h"
#include "engine/services/web_client.h"
#include "platform/log/process_log.h"
#include "tests/support/test_env.h"

namespace ts = tovi::settings;
namespace fs = std::filesystem;

namespace {

const fs::path kFakeVault = TOVI_FAKE_VAULT;

// One row of the table: what the vault is made to do, and the constants and log record that must
// follow. An expected value of {} stands for constants that were not filled in.
struct LoadCase {
    const char* name;
    fs::path module;
    const char* fail;          // TOVI_FAKE_VAULT_FAIL, or null
    const char* json;          // TOVI_FAKE_VAULT_JSON, or null
    const char* error_record;  // the one error record's beginning, or null for none
    ts::Constants expected;
};

// Default constants with one field set through a member pointer, so a row also proves that the
// other text fields stayed empty.
ts::Constants only(std::string ts::Constants::*field, const std::string& value) {
    ts::Constants c;
    c.*field = value;
    return c;
}

// Without this GoogleTest would print the raw bytes of the struct for a failing row.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

using Load = ::testing::TestWithParam<LoadCase>;
using tovi::test::ScopedEnv;
using Env = std::optional<std::string>;

// A std::string cannot be built from a null pointer, so null becomes an empty optional.
Env maybe(const char* v) { return v ? Env(v) : std::nullopt; }

// Two entries must have no effect: SFTPPASS has no constant to go to, and the REQUEST_TIMEOUT of
// "99" must not replace the fixed 5.
const char* kFull =
    R"({"API_URL2": "https://gw.example/sql_gateway.php", "API_KEY": "k-123", "MATH_AP": "https://ocr.example/v3/pdf",
    "APID": "app-id", "APPKEY": "app-key", "FTPUR": "web.example", "MATHP": "https://cdn.example/",
    "SFTP_HOST_KEY": "SHA256:abc", "SFTPPASS": "not-for-the-engine", "REQUEST_TIMEOUT": "99"})";

// What kFull must turn into. Two names change on the way: API_URL2 fills API_URL, and MATHP fills
// MATHPI.
ts::Constants full() {
    ts::Constants c;
    c.API_URL = "https://gw.example/sql_gateway.php";
    c.API_KEY = "k-123";
    c.MATH_AP = "https://ocr.example/v3/pdf";
    c.APID = "app-id";
    c.APPKEY = "app-key";
    c.FTPUR = "web.example";
    c.MATHPI = "https://cdn.example/";
    c.SFTP_HOST_KEY = "SHA256:abc";
    return c;
}

}  // namespace

TEST_P(Load, SetsConstantsOrLogsOneErrorAndGoesOn) {
    const LoadCase& c = GetParam();
    ScopedEnv fail("TOVI_FAKE_VAULT_FAIL", maybe(c.fail));
    ScopedEnv json("TOVI_FAKE_VAULT_JSON", maybe(c.json));
    // The capture has to exist before the load, or the load's records would be missed.
    tovi::log::Capture log;
    const ts::Constants got = ts::read_vault(c.module);

    EXPECT_EQ(got.API_URL, c.expected.API_URL);
    EXPECT_EQ(got.API_KEY, c.expected.API_KEY);
    EXPECT_EQ(got.REQUEST_TIMEOUT, 5);
    EXPECT_EQ(got.MATH_AP, c.expected.MATH_AP);
    EXPECT_EQ(got.APID, c.expected.APID);
    EXPECT_EQ(got.APPKEY, c.expected.APPKEY);
    EXPECT_EQ(got.FTPUR, c.expected.FTPUR);
    EXPECT_EQ(got.MATHPI, c.expected.MATHPI);
    EXPECT_EQ(got.SFTP_HOST_KEY, c.expected.SFTP_HOST_KEY);

    const auto records = log.records();
    if (!c.error_record) {
        EXPECT_TRUE(records.empty()) << log.text();
    } else {
        // ASSERT stops the test here when the count is wrong, because records[0] is read next.
        ASSERT_EQ(records.size(), 1u) << log.text();
        EXPECT_EQ(records[0].level, tovi::log::Level::error);
        // rfind with position 0 matches only at the start, so this tests the beginning of the
        // message and leaves room for a varying detail after it.
        EXPECT_EQ(records[0].message.rfind(c.error_record, 0), 0u) << records[0].message;
    }
    // The broken JSON row has "k-123" in its input, so an error message that quotes the input
    // would be caught here.
    for (const char* secret : {"k-123", "app-key", "not-for-the-engine", "gw.example"})
        EXPECT_FALSE(log.contains(secret)) << "the log holds a setting's value";
}

// The rows with a missing or failing module still offer kFull, so empty constants show that no
// settings were taken from it. Absent keys are no error: those rows expect no record.
INSTANTIATE_TEST_SUITE_P(
    Vault, Load,
    ::testing::Values(
        LoadCase{"full table", kFakeVault, nullptr, kFull, nullptr, full()},
        LoadCase{"module missing",
                 kFakeVault.parent_path() / "missing" / "libconfig_secure.so",
                 nullptr,
                 kFull,
                 "보안 설정 모듈을 가져올 수 없습니다: ",
                 {}},
        LoadCase{"module without the vault functions",
                 fs::path(TOVI_BIN_DIR) / "libtovilog.so",
                 nullptr,
                 kFull,
                 "보안 설정 모듈을 가져올 수 없습니다: ",
                 {}},
        LoadCase{"vault fails", kFakeVault, "설정 파일 손상", kFull, "보안 설정 로딩 오류: 설정 파일 손상", {}},
        LoadCase{"vault answers no JSON object", kFakeVault, nullptr, "[\"k-123\"]", "보안 설정 로딩 오류: ", {}},
        LoadCase{
            "vault answers broken JSON", kFakeVault, nullptr, "{\"API_KEY\": \"k-123\"", "보안 설정 로딩 오류: ", {}},
        LoadCase{"keys missing", kFakeVault, nullptr, R"({"FTPUR": "web.example"})", nullptr,
                 only(&ts::Constants::FTPUR, "web.example")},
        LoadCase{
            "API_URL without API_URL2", kFakeVault, nullptr, R"({"API_URL": "https://old.example/gw"})", nullptr, {}},
        LoadCase{"MATHP feeds MATHPI", kFakeVault, nullptr, R"({"MATHPI": "wrong", "MATHP": "https://cdn.example/"})",
                 nullptr, only(&ts::Constants::MATHPI, "https://cdn.example/")}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "vault fails"
        // becomes "vault_fails". The names must also stay distinct after the change.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(LoadSetup, FixesConstantsAndTheCaBundle) {
    ScopedEnv json("TOVI_FAKE_VAULT_JSON", R"({"API_URL2": "https://gw.example/x", "FTPUR": "web.example"})");
    ScopedEnv bundle("TOVI_CA_BUNDLE", "/etc/tovi/ca.pem");
    ts::run_load_setup(kFakeVault);
    EXPECT_EQ(ts::API_URL(), "https://gw.example/x");
    EXPECT_EQ(ts::FTPUR(), "web.example");
    EXPECT_EQ(ts::API_KEY(), "");
    EXPECT_EQ(ts::REQUEST_TIMEOUT(), 5);
    EXPECT_EQ(tovi::settings::ca_bundle(), "/etc/tovi/ca.pem");

    // A failing vault leaves every constant empty, the load still completes.
    ScopedEnv fail("TOVI_FAKE_VAULT_FAIL", "x");
    // The JSON variable is still set, but the fake checks for failure first. The values of the
    // first load must be cleared, not kept.
    ts::run_load_setup(kFakeVault);
    EXPECT_EQ(ts::API_URL(), "");
    EXPECT_EQ(ts::FTPUR(), "");
    EXPECT_EQ(ts::REQUEST_TIMEOUT(), 5);
}

TEST(LoadSetup, ProcessClientsAreBuiltOncePerLoad) {
    ScopedEnv json("TOVI_FAKE_VAULT_JSON", R"({"API_URL2": "https://gw.example/one"})");
    ts::run_load_setup(kFakeVault);
    const tovi::Clients first = tovi::Clients::process_default();
    EXPECT_EQ(first.gateway->settings().url, "https://gw.example/one");
    std::vector<const tovi::SqlGateway*> seen(8);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, so each one writes to its own slot
    // through a reference that stays valid.
    for (auto& g : seen) threads.emplace_back([&g] { g = tovi::Clients::process_default().gateway.get(); });
    for (auto& t : threads) t.join();
    for (const auto* g : seen) EXPECT_EQ(g, first.gateway.get()) << "one bundle, shared by every call";

    ScopedEnv again("TOVI_FAKE_VAULT_JSON", R"({"API_URL2": "https://gw.example/two"})");
    ts::run_load_setup(kFakeVault);
    const tovi::Clients second = tovi::Clients::process_default();
    // The variable first still holds the old gateway, so its address cannot have been reused and a
    // different pointer means a new client.
    EXPECT_NE(second.gateway, first.gateway);
    EXPECT_EQ(second.gateway->settings().url, "https://gw.example/two") << "a new load is followed";
    EXPECT_EQ(first.gateway->settings().url, "https://gw.example/one") << "a bundle in use stays as it was";
}

TEST(LoadSetup, ReadsTheVaultBesideTheEngineLibrary) {
    // equivalent asks whether both paths lead to the same folder, so a different spelling or a
    // symbolic link does not matter.
    EXPECT_TRUE(fs::equivalent(tovi::data_folder(), TOVI_BIN_DIR));
    EXPECT_TRUE(tovi::data_folder().is_absolute());
    EXPECT_EQ(ts::vault_module_path(), tovi::data_folder() / "libconfig_secure.so");
}
