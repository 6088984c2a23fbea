// Handing addresses and folders to the browser and the file manager.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/shell/open.h"
#include "tests/support/test_env.h"

namespace sh = tovi::platform::shell;

namespace {

// Checks that open_url and open_folder start the program their variable names and hand over the
// target unchanged. The recording program runs apart from the test and writes to TOVI_OPEN_LOG, so
// wait_for_lines polls that log up to 200 times, 20 ms apart, about four seconds, and then returns
// whatever is there.
std::vector<std::string> wait_for_lines(const std::filesystem::path& file, std::size_t n) {
    for (int i = 0; i < 200; ++i) {
        auto lines = tovi::test::read_lines(file);
        if (lines.size() >= n) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return tovi::test::read_lines(file);
}

TEST(ShellOpen, ChosenProgramsGetTheTargetAsOneArgument) {
    tovi::test::TempDir dir;
    const auto log = dir.path() / "opened.log";
    tovi::test::ScopedEnv browser("TOVI_BROWSER", TOVI_RECORD_OPEN);
    tovi::test::ScopedEnv files("TOVI_FILE_MANAGER", TOVI_RECORD_OPEN);
    tovi::test::ScopedEnv record("TOVI_OPEN_LOG", log.string());
    // A shell would split this at the space and the semicolon; a single unchanged log line shows
    // it stayed one argument.
    ASSERT_TRUE(sh::open_url("https://site.test/a b?x=1;rm -rf /"));
    // Waiting here before the second start fixes the order of the lines.
    ASSERT_EQ(wait_for_lines(log, 1).size(), 1u);
    ASSERT_TRUE(sh::open_folder("/tmp/폴더 이름"));
    const auto lines = wait_for_lines(log, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "https://site.test/a b?x=1;rm -rf /");
    EXPECT_EQ(lines[1], "/tmp/폴더 이름");
}

TEST(ShellOpen, MissingProgramIsReported) {
    tovi::test::ScopedEnv browser("TOVI_BROWSER", "/nonexistent/browser");
    std::string error;
    EXPECT_FALSE(sh::open_url("https://site.test", &error));
    EXPECT_NE(error.find("/nonexistent/browser"), std::string::npos) << error;
}

}  // namespace
