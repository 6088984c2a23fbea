// Writing string values under the current user's key of the settings store.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/registry/registry.h"
#include "tests/support/test_env.h"

namespace reg = tovi::platform::registry;
namespace fs = std::filesystem;

namespace {

// Drives set_string through reg::machine() with a JSON file as the store, which TOVI_REGISTRY_FILE
// names. The fixture gives each test an empty temporary folder, so a test that needs earlier
// content writes the file itself before it calls set_string. Results are checked from two sides:
// read() goes back through open_read, while other checks parse the file or compare it byte for
// byte.
constexpr const char* kKey = "Software\\토비토비노트";

class RegistryWrite : public ::testing::Test {
protected:
    fs::path store() const { return dir_.path() / "registry.json"; }
    // Gives nullopt both when the key is missing and when only the value is, so a test cannot tell
    // the two apart here.
    std::optional<std::string> read(const std::string& name) const {
        const auto key = reg::machine().open_read(reg::Root::current_user, kKey);
        if (!key) return std::nullopt;
        const auto v = key->value(name);
        return v ? std::optional(v->text) : std::nullopt;
    }
    // Must stay above env_: members are built in declaration order, and env_ calls store(), which
    // needs dir_ to exist.
    tovi::test::TempDir dir_;
    tovi::test::ScopedEnv env_{"TOVI_REGISTRY_FILE", store().string()};
};

TEST_F(RegistryWrite, CreatesReplacesAndKeepsOtherValues) {
    EXPECT_FALSE(read("토비토비완료")) << "no store yet: nothing";
    reg::machine().set_string(reg::Root::current_user, kKey, "토비토비완료", "/home/a");
    reg::machine().set_string(reg::Root::current_user, kKey, "자동로그인", "00ff");
    // Differs from kKey only in its first letter's case, so it has to replace the first value
    // instead of adding a key: one key with two values remains.
    reg::machine().set_string(reg::Root::current_user, "software\\토비토비노트", "토비토비완료", "/home/b");
    EXPECT_EQ(read("토비토비완료"), "/home/b");
    EXPECT_EQ(read("자동로그인"), "00ff");
    const auto stored = nlohmann::json::parse(std::ifstream(store()));
    ASSERT_EQ(stored["HKEY_CURRENT_USER"].size(), 1u) << "the key is found in any letter case";
    EXPECT_EQ(stored["HKEY_CURRENT_USER"][kKey].size(), 2u);
    EXPECT_EQ(stored["HKEY_CURRENT_USER"][kKey][0]["type"], "REG_SZ");
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename(), "registry.json") << "no temporary file is left";
}

TEST_F(RegistryWrite, OtherRootsAreLeftAsTheyWere) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // set_string reads it.
    std::ofstream(store())
        << R"({"HKEY_LOCAL_MACHINE": {"SOFTWARE\\Hnc": [{"name": "v", "type": "REG_DWORD", "data": 3}]}})";
    reg::machine().set_string(reg::Root::current_user, kKey, "a", "b");
    const auto key = reg::machine().open_read(reg::Root::local_machine, "SOFTWARE\\Hnc");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("v")->number, 3u);
}

TEST_F(RegistryWrite, RefusalsCarryTheirCodes) {
    const struct {
        const char* store;
        long code;
    } cases[] = {
        {R"({"HKEY_CURRENT_USER": {"Software\\토비토비노트": {"denied": true}}})", 5},
        {R"({"HKEY_CURRENT_USER": {"Software\\토비토비노트": [{"name": "a", "type": "DENIED"}]}})", 5},
        {"{ not json", 13},
        {"[1, 2]", 13},
    };
    for (const auto& c : cases) {
        std::ofstream(store()) << c.store;
        try {
            reg::machine().set_string(reg::Root::current_user, kKey, "a", "b");
            ADD_FAILURE() << "written into " << c.store;
        } catch (const reg::Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.store;
        }
        std::ifstream in(store());
        const std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, c.store) << "a refused write changes nothing";
    }
}

TEST_F(RegistryWrite, StoreThatCannotBeWrittenIsRefused) {
    // A file where the store's folder should be.
    std::ofstream(dir_.path() / "blocked") << "x";
    // Overrides the fixture's variable for this test. "blocked" is a regular file, so no folder of
    // that name can be made to hold the store.
    tovi::test::ScopedEnv env("TOVI_REGISTRY_FILE", (dir_.path() / "blocked" / "registry.json").string());
    EXPECT_THROW(reg::machine().set_string(reg::Root::current_user, kKey, "a", "b"), reg::Error);
}

TEST_F(RegistryWrite, WithoutTheVariableValuesGoToTheUsersConfigFolder) {
    // Nullopt removes the fixture's variable, so the store path has to come from XDG_CONFIG_HOME,
    // which also stays inside the temporary folder.
    tovi::test::ScopedEnv unset("TOVI_REGISTRY_FILE", std::nullopt);
    tovi::test::ScopedEnv config("XDG_CONFIG_HOME", (dir_.path() / "cfg").string());
    reg::machine().set_string(reg::Root::current_user, kKey, "토비토비유틸", "/u");
    EXPECT_TRUE(fs::exists(dir_.path() / "cfg" / "ToviToviNote" / "registry.json"));
    EXPECT_EQ(reg::store_path(), (dir_.path() / "cfg" / "ToviToviNote" / "registry.json").string());
    EXPECT_EQ(read("토비토비유틸"), "/u");
}

}  // namespace
