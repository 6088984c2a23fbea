// The vault as the engine sees it: loaded by name, reached through its C functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log/process_log.h"
#include "tests/support/test_env.h"

namespace {

using SettingsFn = int (*)(char**, char**);
using FreeFn = void (*)(char*);

// Members stay null when the library or a symbol is not found, which the tests assert before
// calling. Nothing here closes the handle, so the function pointers stay valid until the process
// ends.
struct Module {
    void* handle = nullptr;
    SettingsFn settings = nullptr;
    FreeFn free_text = nullptr;
};

Module load() {
    Module m;
    m.handle = dlopen(TOVI_BIN_DIR "/libconfig_secure.so", RTLD_NOW | RTLD_LOCAL);
    // Returning before dlsym keeps the message of the failed dlopen for the dlerror() in the
    // caller's assertion.
    if (!m.handle) return m;
    m.settings = reinterpret_cast<SettingsFn>(dlsym(m.handle, "tovi_config_secure_settings"));
    m.free_text = reinterpret_cast<FreeFn>(dlsym(m.handle, "tovi_config_secure_free"));
    return m;
}

TEST(VaultModule, HandsTheSettingsOutAsJsonInTableOrder) {
    tovi::test::ScopedEnv no_env("TOVI_VAULT_PASSPHRASE", std::nullopt);  // the key file beside the module
    tovi::log::Capture capture;
    const Module m = load();
    ASSERT_NE(m.handle, nullptr) << dlerror();
    ASSERT_NE(m.settings, nullptr);
    ASSERT_NE(m.free_text, nullptr);

    std::string first;
    for (int call = 0; call < 2; ++call) {
        char* json = nullptr;
        // A non-null marker that is never dereferenced: only if the module writes null on success
        // does the next check pass.
        char* error = reinterpret_cast<char*>(1);
        ASSERT_EQ(m.settings(&json, &error), 0);
        EXPECT_EQ(error, nullptr);
        ASSERT_NE(json, nullptr);
        if (call == 0)
            first = json;
        else
            EXPECT_EQ(first, json);  // the process-wide instance, read once
        // The text goes back through the module's own function; first already holds a copy.
        m.free_text(json);
    }
    // ordered_json keeps the keys in the order of the text, so the comparison below covers order
    // as well as values.
    const auto settings = nlohmann::ordered_json::parse(first);
    ASSERT_TRUE(settings.is_object());
#if TOVI_VAULT_IS_DEV
    std::ifstream in(TOVI_DEV_SETTINGS);
    EXPECT_EQ(settings, nlohmann::ordered_json::parse(in));
    EXPECT_EQ(settings.begin().key(), "API_URL2");
    EXPECT_TRUE(capture.records().empty()) << capture.records().size() << " records";
#endif
    for (const auto& r : capture.records())
        for (const auto& [name, value] : settings.items()) {
            const std::string text = value.get<std::string>();
            // Values of up to three characters are passed over, as such short text can turn up in
            // a message by chance.
            if (text.size() > 3) {
                EXPECT_EQ(r.message.find(text), std::string::npos) << "value of " << name << " logged";
            }
        }
}

// The first call can still report through error and must name the argument; with both pointers
// null, only the return code is left to tell of the failure.
TEST(VaultModule, ReportsAMissingOutputArgument) {
    const Module m = load();
    ASSERT_NE(m.settings, nullptr) << dlerror();
    char* error = nullptr;
    EXPECT_NE(m.settings(nullptr, &error), 0);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("json_out"), std::string::npos);
    m.free_text(error);
    EXPECT_NE(m.settings(nullptr, nullptr), 0);
}

}  // namespace
