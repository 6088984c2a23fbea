// The one reader of the environment: which value answers, and when an empty
// or relative one counts as unset.
#include "platform/env/environment.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

using tovi::test::ScopedEnv;
using Maybe = std::optional<std::string>;

// LOCALAPPDATA is asked before APPDATA, and a value counts only when it is an absolute path. So
// "rel" with "/a" gives "/a", while "rel" with "also" gives no folder at all instead of one under
// the working folder.
TEST(Environment, ApplicationDataFolderTakesTheFirstAbsoluteOne) {
    const struct {
        Maybe local, app;
        Maybe expected;
    } cases[] = {
        {"/l", "/a", "/l"},  {std::nullopt, "/a", "/a"},    {"", "/a", "/a"},
        {"rel", "/a", "/a"}, {"rel", "also", std::nullopt}, {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both variables are set or unset anew for each case and put back at the end of the turn,
        // so the machine's own values cannot answer.
        ScopedEnv local("LOCALAPPDATA", c.local);
        ScopedEnv app("APPDATA", c.app);
        const auto folder = tovi::env::app_data_folder();
        EXPECT_EQ(folder ? Maybe(folder->string()) : std::nullopt, c.expected)
            << c.local.value_or("(unset)") << " " << c.app.value_or("(unset)");
    }
}

TEST(Environment, EmptyIsUnsetAndEveryCallReadsAnew) {
    {
        ScopedEnv home("HOME", "relative/home");
        EXPECT_FALSE(tovi::env::home_folder()) << "a relative home would put files under the working folder";
    }
    ScopedEnv file("TOVI_REGISTRY_FILE", "");
    EXPECT_FALSE(tovi::env::registry_file());
    {
        // The inner value hides the outer empty one for this block alone. The call after the block
        // must see the empty value again, which a reader that remembered its first answer would
        // fail.
        ScopedEnv set("TOVI_REGISTRY_FILE", "/tmp/store.json");
        EXPECT_EQ(tovi::env::registry_file(), Maybe("/tmp/store.json"));
    }
    EXPECT_FALSE(tovi::env::registry_file());
    // Windows-style variables keep what the platform wrote.
    ScopedEnv profile("USERPROFILE", "C:\\Users\\토비");
    ASSERT_TRUE(tovi::env::user_profile());
    EXPECT_EQ(tovi::env::user_profile()->string(), "C:\\Users\\토비");
}

}  // namespace
