/*
 * Checks where the log file ends up, when an oversized one is emptied, and what the built program
 * writes to it at start. The location tests share a fixture that points the environment variables
 * into one temporary folder, so get_writable_log_path() works on folders the test has arranged.
 * The trimming tests hand manage_log_files() files of exact sizes, with the file attached or a
 * capture listening. The last test runs the executable twice and reads the log it leaves behind.
 */
#include "app/shell/log_setup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/log/process_log.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using tovi::test::read_lines;
using tovi::test::ScopedEnv;
using tovi::test::TempDir;

// Cuts after the second " - ", so a message that itself holds " - " stays whole. A line with fewer
// than two separators comes back unchanged.
std::string message_of(const std::string& line) {
    const auto level_end = line.find(" - ", line.find(" - ") + 3);
    return level_end == std::string::npos ? line : line.substr(level_end + 3);
}

// Opening truncates, so the file ends at exactly `size` bytes: 10485761 is 160 full chunks of
// 65536 and a last write of one byte.
void write_bytes(const fs::path& path, std::uintmax_t size) {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(65536, 'x');
    for (std::uintmax_t left = size; left > 0;) {
        // The minimum also keeps the unsigned `left` from wrapping below zero on the last chunk.
        const auto n = std::min<std::uintmax_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// Every location variable pointed into one temporary folder.
class LogLocation : public ::testing::Test {
protected:
    fs::path at(const std::string& sub) const { return dir_.path() / sub; }
    void point(std::optional<std::string> local, std::optional<std::string> app, const std::string& home) {
        // The old guards go before new ones are made, so two guards for one variable never overlap
        // between calls. In the arguments nullopt means unset, which is not the same as an empty
        // string.
        env_.clear();
        env_.push_back(std::make_unique<ScopedEnv>("LOCALAPPDATA", local));
        env_.push_back(std::make_unique<ScopedEnv>("APPDATA", app));
        env_.push_back(std::make_unique<ScopedEnv>("HOME", home));
        // This folder is only named here; a test that expects the fallback in it has to create it
        // first.
        env_.push_back(std::make_unique<ScopedEnv>("TMPDIR", at("tmp").string()));
    }
    fs::path temp_log() const { return at("tmp") / "tovitovinote" / "토비app.log"; }

    TempDir dir_;
    // Declared after dir_ and so destroyed before it: the guards are gone by the time the folder
    // object is.
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(LogLocation, FollowsLocalAppDataThenAppDataThenHome) {
    fs::create_directories(at("tmp"));
    const std::string local = at("local").string(), app = at("app").string(), home = at("home").string();
    struct Case {
        const char* what;
        std::optional<std::string> local, app;
        std::string expected_base;
    } cases[] = {
        {"both set", local, app, local},
        {"LOCALAPPDATA unset", std::nullopt, app, app},
        {"LOCALAPPDATA empty", std::string(), app, app},
        {"both unset", std::nullopt, std::nullopt, home},
    };
    // The cases share one folder. The third finds the file the second made under `app`, so an
    // existing log is covered as well as a new one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        point(c.local, c.app, home);
        const fs::path path = tovi::shell::get_writable_log_path();
        EXPECT_EQ(path, fs::path(c.expected_base) / "ToviToviNote" / "토비app.log");
        EXPECT_TRUE(fs::is_regular_file(path));  // folder made, file opened for appending
    }
}

TEST_F(LogLocation, FallsBackToTemporaryFolderWhenTheFileCannotBeOpened) {
    // Running as root, permission bits stop nothing: block the path with files and folders instead.
    fs::create_directories(at("tmp"));
    fs::create_directories(at("blocked_folder"));
    // A regular file holds the folder's name, so the folder cannot be created. The temporary
    // stream closes at the end of the statement.
    std::ofstream(at("blocked_folder") / "ToviToviNote") << "a file where the folder belongs";
    // Here the folder is fine, but the last component, the log's own name, is a directory and
    // cannot be opened for writing.
    fs::create_directories(at("blocked_file") / "ToviToviNote" / "토비app.log");
    std::ofstream(at("plain_file")) << "not a folder";
    struct Case {
        const char* what;
        std::optional<std::string> local;
        std::string home;
    } cases[] = {
        {"folder is a file", at("blocked_folder").string(), at("home").string()},
        {"log file is a folder", at("blocked_file").string(), at("home").string()},
        {"home folder unusable", std::nullopt, (at("plain_file") / "home").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the file left by the previous case would satisfy the check below even if
        // nothing had been created.
        fs::remove_all(at("tmp") / "tovitovinote");
        point(c.local, std::nullopt, c.home);
        EXPECT_EQ(tovi::shell::get_writable_log_path(), temp_log());
        EXPECT_TRUE(fs::is_regular_file(temp_log()));
    }
}

TEST_F(LogLocation, FallBackIsAnAbsolutePrivateFolderNeverReachedThroughLinks) {
    fs::create_directories(at("tmp"));
    fs::create_directories(at("elsewhere"));
    // The second-choice folder carries the effective user id in its name, so different users get
    // different folders.
    const fs::path own = at("tmp") / ("tovitovinote-" + std::to_string(::geteuid())) / "토비app.log";
    auto mode_of = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };

    // No home at all: not the file-system root, the temporary folder.
    point(std::nullopt, std::nullopt, "");
    {
        // point() can only set HOME to a string, here an empty one; this inner guard covers HOME
        // being absent altogether.
        ScopedEnv no_home("HOME", std::nullopt);
        EXPECT_EQ(tovi::shell::get_writable_log_path(), temp_log());
        EXPECT_EQ(mode_of(temp_log().parent_path()), fs::perms::owner_all);
    }

    // A shared folder left open to others is closed.
    fs::permissions(temp_log().parent_path(), fs::perms::all);
    // The second call meets a folder with mode 0777 and has to bring it back to 0700 while still
    // choosing the same path.
    EXPECT_EQ(tovi::shell::get_writable_log_path(), temp_log());
    EXPECT_EQ(mode_of(temp_log().parent_path()), fs::perms::owner_all);

    // A planted link in place of the folder, or of the file, is passed over.
    fs::remove_all(temp_log().parent_path());
    fs::create_directory_symlink(at("elsewhere"), temp_log().parent_path());
    EXPECT_EQ(tovi::shell::get_writable_log_path(), own);
    // An empty target shows that nothing was created through the link before it was rejected.
    EXPECT_TRUE(fs::is_empty(at("elsewhere")));
    // remove() deletes the link itself, not the folder it points to. The fallback folder goes too,
    // so the next call must build it again.
    fs::remove(temp_log().parent_path());
    fs::remove_all(own.parent_path());
    fs::create_directories(temp_log().parent_path());
    // The link dangles: opening it with creation would make victim.log appear in `elsewhere`,
    // which the emptiness check would catch.
    fs::create_symlink(at("elsewhere") / "victim.log", temp_log());
    EXPECT_EQ(tovi::shell::get_writable_log_path(), own);
    EXPECT_TRUE(fs::is_empty(at("elsewhere")));

    // TMPDIR naming a missing folder: /tmp, never a folder under the working one.
    point((at("plain_file") / "x").string(), std::nullopt, (at("plain_file") / "home").string());
    // Both locations set above lie beneath this regular file, so neither can be created and the
    // temporary folder has to be used.
    std::ofstream(at("plain_file")) << "not a folder";
    ScopedEnv missing_temp("TMPDIR", at("missing").string());
    const fs::path path = tovi::shell::get_writable_log_path();
    EXPECT_TRUE(path.is_absolute()) << path;
    // Only the prefix is compared, which accepts the plain folder name as well as the one with the
    // user id.
    EXPECT_EQ(path.string().rfind("/tmp/tovitovinote", 0), 0u) << path;
    EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(LogLocation, OpenProcessLogAttachesTheFileOnce) {
    point(at("local").string(), std::nullopt, at("home").string());
    const fs::path first = tovi::shell::open_process_log();
    // If the second call attached the file again, the single record below would appear twice.
    const fs::path second = tovi::shell::open_process_log();
    EXPECT_EQ(first, second);
    tovi::log::info("한 번만 기록");
    tovi::log::detach_files();
    const auto lines = read_lines(first);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(message_of(lines[0]), "한 번만 기록");
}

TEST(LogTrimming, EmptiesOnlyAboveTheLimitAndTheNoticeOpensTheEmptiedFile) {
    struct Case {
        std::uintmax_t size;
        double max_mb;
        const char* notice_size;  // nullptr: left untouched
    } cases[] = {
        {10485760, 10, nullptr}, {10485761, 10, "10.00"}, {13107200, 10, "12.50"},
        {1048576, 1, nullptr},   {1048577, 1, "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const fs::path path = dir.path() / "토비app.log";
        write_bytes(path, c.size);
        ASSERT_TRUE(tovi::log::attach_file(path));  // open before trimming, as the entry point has it
        tovi::shell::manage_log_files(path, c.max_mb);
        // Written after trimming to prove that the attachment made earlier still reaches the same
        // file.
        tovi::log::info("다음 기록");
        tovi::log::detach_files();

        const auto lines = read_lines(path);
        if (c.notice_size) {
            ASSERT_EQ(lines.size(), 2u);
            // Being the first line means the notice was written after the emptying; otherwise it
            // would have been wiped with the old content.
            EXPECT_EQ(message_of(lines[0]), "로그 파일 비우기: " + path.string() + " (" + c.notice_size + "MB)");
            EXPECT_NE(lines[0].find(" - INFO - "), std::string::npos);
            EXPECT_EQ(message_of(lines[1]), "다음 기록");
        } else {
            // The old bytes stay and the record is appended after them.
            ASSERT_EQ(lines.size(), 1u);
            // The filler has no line break, so the record shares its line and begins at offset
            // c.size.
            EXPECT_EQ(lines[0].find_first_not_of('x'), c.size);
            EXPECT_EQ(message_of(lines[0].substr(c.size)), "다음 기록");
        }
    }
}

TEST(LogTrimming, DefaultLimitIsOneMebibyte) {
    TempDir dir;
    const fs::path path = dir.path() / "토비app.log";
    write_bytes(path, 1048577);
    tovi::log::Capture capture;
    tovi::shell::manage_log_files(path);
    // No file is attached here, so the notice reaches only the capture and the size stays at zero.
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(capture.count("로그 파일 비우기: "), 1);
}

TEST(LogTrimming, FailuresAreLoggedAndNeverThrown) {
    TempDir dir;
    tovi::log::Capture capture;
    EXPECT_NO_THROW(tovi::shell::manage_log_files(dir.path() / "missing.log", 10));
    EXPECT_TRUE(capture.records().empty()) << capture.text();

    EXPECT_NO_THROW(tovi::shell::manage_log_files(dir.path(), 10));  // a folder has no file size
    const auto records = capture.records();
    // One record in total: the missing file above was passed over silently, and only the folder
    // counts as an error.
    ASSERT_EQ(records.size(), 1u) << capture.text();
    EXPECT_EQ(records[0].level, tovi::log::Level::error);
    EXPECT_EQ(records[0].message.rfind("로그 파일 관리 중 오류: ", 0), 0u) << records[0].message;
}

TEST(ProgramEntry, OpensTrimsAndWritesTheVersionRecord) {
    TempDir dir;
    ScopedEnv local("LOCALAPPDATA", dir.path().string());
    const fs::path path = dir.path() / "ToviToviNote" / "토비app.log";
    fs::create_directories(path.parent_path());
    write_bytes(path, 10485761);
    // Without a display Qt cannot start, so each run ends right after the load-time steps.
    const std::string program =
        "env -u DISPLAY QT_QPA_PLATFORM=xcb '" + std::string(TOVI_BIN_DIR) + "/ToviToviNote' 2>/dev/null";

    // system() returns a wait status, hence the macro. Status 1 also tells a real run from the
    // shell's 127 for a command it cannot find.
    ASSERT_EQ(WEXITSTATUS(std::system(program.c_str())), 1);
    ASSERT_EQ(WEXITSTATUS(std::system(program.c_str())), 1);  // a second start appends

    const auto lines = read_lines(path);
    // The notice and two version records are the minimum; further lines are tolerated.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(message_of(lines[0]), "로그 파일 비우기: " + path.string() + " (10.00MB)");
    int versions = 0;
    for (const auto& line : lines) {
        if (message_of(line) != "버전: 26-2-25-3***##!!!") continue;
        EXPECT_NE(line.find(" - WARNING - "), std::string::npos);
        ++versions;
    }
    // Both records are there because the second start found a small file and left it alone.
    EXPECT_EQ(versions, 2);
}

}  // namespace
