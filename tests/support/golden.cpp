/*
 * Compares output with stored text, or rewrites the stored text when the environment switch is on;
 * expect_golden asks accept_golden first and compares only if that declines.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/test_env.h"

namespace tovi::test {

bool accepting_golden() {
    const char* v = std::getenv("TOVI_ACCEPT_GOLDEN");
    // Only the exact value 1 counts; unset, empty or "true" leaves rewriting off.
    return v && std::string(v) == "1";
}

bool accept_golden(const std::filesystem::path& path, const std::string& text) {
    if (!accepting_golden()) return false;
    // The exists test makes sure an empty text still creates its missing file.
    if (read_file(path) != text || !std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << text;
        ADD_FAILURE() << "golden file rewritten: " << path.string()
                      << " (review the diff, then run again without TOVI_ACCEPT_GOLDEN)";
    }
    return true;
}

void expect_golden(const std::filesystem::path& path, const std::string& text) {
    if (accept_golden(path, text)) return;
    ASSERT_TRUE(std::filesystem::exists(path)) << path.string() << " is missing; make it with scripts/accept-golden.sh";
    EXPECT_EQ(text, read_file(path)) << "golden file " << path.string()
                                     << " differs; accept a deliberate change with scripts/accept-golden.sh";
}

}  // namespace tovi::test
