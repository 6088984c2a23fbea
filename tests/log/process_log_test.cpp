/*
 * Checks the process log through the file it writes: record layout, level filter, escaping, whole
 * lines under concurrent writers, and refusal of links. The fixture attaches a fresh file before
 * each test and detaches it afterwards, so a test logs first and then reads the lines back. The
 * last test uses captures instead, which receive records in memory, and creates and drops them
 * while a second thread logs.
 */
#include "platform/log/process_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/test_env.h"

namespace {

using tovi::log::Level;
using tovi::test::read_lines;

class ProcessLog : public ::testing::Test {
protected:
    // A failed attach is fatal here, so the test body is not run without a file.
    void SetUp() override { ASSERT_TRUE(tovi::log::attach_file(file())); }
    // Runs even when a test stops early on an ASSERT, and before dir_ is destroyed, so no
    // attachment outlives its folder.
    void TearDown() override { tovi::log::detach_files(); }
    std::filesystem::path file() const { return dir_.path() / "토비app.log"; }
    tovi::test::TempDir dir_;
};

TEST_F(ProcessLog, WritesOneRecordPerLineAtInfoAndAbove) {
    tovi::log::debug("디버그는 버림");
    tovi::log::info("안내 기록");
    tovi::log::warning("경고 기록");
    tovi::log::error("오류 기록");

    const auto lines = read_lines(file());
    ASSERT_EQ(lines.size(), 3u);
    // Groups 1 to 7 are the stamp down to milliseconds, 8 is the level and 9 the message.
    const std::regex record(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}),(\d{3}) - ([A-Z]+) - (.*)$)");
    const std::pair<const char*, const char*> expected[] = {
        {"INFO", "안내 기록"}, {"WARNING", "경고 기록"}, {"ERROR", "오류 기록"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, record)) << lines[i];
        EXPECT_EQ(m[8], expected[i].first);
        EXPECT_EQ(m[9], expected[i].second);
    }

    // The stamp is local time: its date and hour are those of now (allowing a tick across the hour).
    std::smatch m;
    std::regex_match(lines[0], m, record);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(std::stoi(m[1]), tm.tm_year + 1900);
    EXPECT_EQ(std::stoi(m[2]), tm.tm_mon + 1);
    // The remainder handles midnight: hours 23 and 0 differ by 23, which gives 0, while
    // neighbouring hours give 1 and a gap of six stays 6 and fails.
    EXPECT_LE(std::abs(std::stoi(m[4]) - tm.tm_hour) % 23, 1);
}

TEST_F(ProcessLog, FailureTraceContinuesTheRecordWithoutEmptyLine) {
    tovi::log::error_with_trace("모듈을 불러오지 못했습니다", "Traceback:\n  frame 1\n  frame 2\n");
    tovi::log::info("다음 기록");
    const auto lines = read_lines(file());
    // One header, three trace lines and the next record. The line break that ends the trace must
    // not add a sixth, empty line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find(" - ERROR - 모듈을 불러오지 못했습니다"), std::string::npos);
    EXPECT_EQ(lines[1], "Traceback:");
    EXPECT_EQ(lines[2], "  frame 1");
    EXPECT_EQ(lines[3], "  frame 2");
    EXPECT_EQ(lines[4].substr(lines[4].find(" - ")), " - INFO - 다음 기록");
}

// A value from outside with line breaks stays inside its record; a trace's
// own lines are the only continuation lines.
TEST_F(ProcessLog, ControlCharactersAreEscapedSoNoRecordCanBeForged) {
    tovi::log::warning("작업 이름: a\n2026-01-01 00:00:00,000 - ERROR - 가짜 기록\r\t\x1b[31m");
    tovi::log::error_with_trace("실패: b\nc", "Traceback:\n  값 \x07\n");
    const auto lines = read_lines(file());
    // Two records and two trace lines: the break inside each message has become the two characters
    // \n and starts no new line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(lines[0].find(" - ")),
              " - WARNING - 작업 이름: a\\n2026-01-01 00:00:00,000 - ERROR - 가짜 기록\\r\\t\\x1b[31m");
    EXPECT_EQ(lines[1].substr(lines[1].find(" - ")), " - ERROR - 실패: b\\nc");
    EXPECT_EQ(lines[2], "Traceback:");
    // Within a trace only the line breaks survive; other control characters are escaped as in a
    // message.
    EXPECT_EQ(lines[3], "  값 \\x07");
}

// Two processes appending long records: each record stays whole on its line.
TEST_F(ProcessLog, LongRecordsOfTwoProcessesNeverInterleave) {
    // Detached before the fork so that each child opens the file for itself and does not inherit
    // the parent's attachment.
    tovi::log::detach_files();
    std::vector<pid_t> children;
    for (const char c : {'a', 'b'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, which skips the fixture's teardown and destructors;
        // those belong to the parent alone.
        if (pid == 0) {
            tovi::log::attach_file(file());
            const std::string record(20000, c);
            for (int i = 0; i < 200; ++i) tovi::log::info(record);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Both writers must have ended before the count of 2 × 200 records can be checked.
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(tovi::log::attach_file(file()));
    const auto lines = read_lines(file());
    EXPECT_EQ(lines.size(), 400u);
    int torn = 0;
    for (const auto& line : lines) {
        // " - INFO - " is 10 characters long, so the body starts right after it.
        const std::string body = line.substr(line.find(" - INFO - ") + 10);
        // A line counts as torn if its length is wrong or if it mixes the two children's letters.
        torn += body.size() != 20000 || body.find_first_not_of(body[0]) != std::string::npos;
    }
    EXPECT_EQ(torn, 0);
}

TEST_F(ProcessLog, APlantedLinkIsNotFollowed) {
    const auto victim = dir_.path() / "victim";
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, dir_.path() / "link.log");
    EXPECT_FALSE(tovi::log::attach_file(dir_.path() / "link.log"));
    tovi::log::info("어디에도");
    EXPECT_EQ(read_lines(victim), std::vector<std::string>{"keep"});
}

TEST_F(ProcessLog, CaptureSeesFilteredRecordsAndMayBeDroppedWhileOthersWrite) {
    tovi::log::Capture capture;
    tovi::log::debug("d");
    tovi::log::info("i");
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].level, Level::info);

    // Captures come and go while another thread keeps writing.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) tovi::log::info("writer");
    });
    for (int i = 0; i < 200; ++i) {
        tovi::log::Capture short_lived;
        tovi::log::info("main");
    }
    stop = true;
    // Joining comes before the count and is required: destroying a thread that is still joinable
    // ends the process.
    writer.join();
    EXPECT_GE(capture.count("main"), 200);
}

}  // namespace
