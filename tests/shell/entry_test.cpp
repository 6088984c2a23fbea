// The program as a user starts it: start failures with their boxes and exit
// codes, and the start-up with and without the splash. Each case runs a copy
// of the program folder with one thing broken.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// What one run left behind: its exit code, all of its standard error and the lines of its log. The
// exit code stays -1 when the shell did not end normally.
struct Outcome {
    int exit_code = -1;
    std::string err;
    std::vector<std::string> log;

    bool logged(const std::string& text) const {
        for (const auto& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Milliseconds of the day of the first record containing `text`, -1 if none.
    long at(const std::string& text) const {
        // Matches a first word without spaces, then the time with milliseconds after a comma, then
        // " - ". With 09:05:07,123 the sum is ((9 * 60 + 5) * 60 + 7) * 1000 + 123 = 32707123. A
        // line that holds the text but no such stamp is passed over, and a later one may answer.
        static const std::regex stamp(R"(^\S+ (\d\d):(\d\d):(\d\d),(\d\d\d) - )");
        for (const auto& l : log) {
            std::smatch m;
            if (l.find(text) != std::string::npos && std::regex_search(l, m, stamp))
                return ((std::stol(m[1]) * 60 + std::stol(m[2])) * 60 + std::stol(m[3])) * 1000 + std::stol(m[4]);
        }
        return -1;
    }
};

class Entry : public ::testing::Test {
protected:
    // Builds the program folder from the build's output, leaving out listed files the build did
    // not make. The start-failure test also calls it by hand between cases, which works because it
    // expects an empty program folder: copy_file refuses to replace a file that is already there.
    void SetUp() override {
        const fs::path bin = TOVI_BIN_DIR;
        // No vault pass phrase: every setting is empty, so no case can reach a real server.
        for (const char* f : {"ToviToviNote", "libtovilog.so", "libmainwin_25.so", "libcorework.so", "libtovipdf.so",
                              "libconfig_secure.so", "cacert.pem"})
            if (fs::exists(bin / f)) fs::copy_file(bin / f, program() / f);
        fs::copy(bin / "ui_img", program() / "ui_img", fs::copy_options::recursive);
    }
    // Creates the folder on each call, which does nothing when it exists. After a remove_all the
    // next call therefore gives a usable, empty folder again.
    fs::path program() const {
        fs::create_directories(dir_.path() / "program");
        return dir_.path() / "program";
    }
    // Runs the copy with `args`; `limit` ends a program that keeps running.
    Outcome run(const std::string& args, const std::string& env = "", int limit = 0) const {
        // LOCALAPPDATA and the registry variable lead into the temporary folder, so the log read
        // below is this program's. The extra `env` text follows the offscreen setting because the
        // later assignment wins: a case passing QT_QPA_PLATFORM=xcb really gets xcb. A limit of 0
        // leaves the timeout command out.
        const fs::path out = dir_.path() / "err.txt";
        const std::string command =
            "cd '" + program().string() + "' && env -u DISPLAY -u TOVI_VAULT_PASSPHRASE LOCALAPPDATA='" +
            (dir_.path() / "local").string() + "' TOVI_REGISTRY_FILE='" + (dir_.path() / "reg.json").string() +
            "' QT_QPA_PLATFORM=offscreen " + env + (limit ? " timeout -s TERM " + std::to_string(limit) : "") +
            " ./ToviToviNote " + args + " </dev/null >/dev/null 2>'" + out.string() + "'";
        Outcome r;
        // system() returns a wait status, not the exit code, so it has to be unpacked. A program
        // stopped by the limit shows up as 124, the exit code of timeout, and so cannot be
        // mistaken for the 1 of a start failure.
        const int status = std::system(command.c_str());
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(out);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
        // The log folder is not emptied by a run. A test that runs the program twice removes
        // "local" in between, or old records could answer for the new run.
        r.log = tovi::test::read_lines(dir_.path() / "local" / "ToviToviNote" / "토비app.log");
        return r;
    }
    tovi::test::TempDir dir_;
};

TEST_F(Entry, StartFailuresShowTheirBoxAndExitOne) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> breaks;
        std::string args, env;
        const char* box;
    } cases[] = {
        {"missing engine", [](const fs::path& p) { fs::remove(p / "libcorework.so"); }, "", "",
         "ToviToviNote Error: Failed to load mainwin_25 module.\n\nDetail: libcorework.so: cannot open shared object"},
        {"no main",
         [](const fs::path& p) {
             fs::copy_file(TOVI_FAKE_MAINWIN, p / "libmainwin_25.so", fs::copy_options::overwrite_existing);
         },
         "", "", "ToviToviNote Error: Error: main function not found in mainwin_25 module"},
        {"broken form", [](const fs::path& p) { std::ofstream(p / "ui_img" / "토비토비노트.ui") << "<ui><broken"; }, "",
         "", "ToviToviNote Error: An unexpected error occurred.\n\nDetail: form file is not a Qt Designer form"},
        {"missing form", [](const fs::path& p) { fs::remove(p / "ui_img" / "토비토비노트.ui"); }, "", "",
         "ToviToviNote Error: An unexpected error occurred.\n\nDetail: form file cannot be read"},
        {"no display for Qt", [](const fs::path&) {}, "", "QT_QPA_PLATFORM=xcb",
         "시작 오류: 프로그램 시작 중 오류가 발생했습니다:\n"},
        {"teacher lookup without a gateway", [](const fs::path&) {}, "김토비", "",
         "ToviToviNote Error: An unexpected error occurred.\n\nDetail: teacher lookup failed"},
    };
    // Each case starts from a freshly copied program and no log, so the damage done by one does
    // not carry into the next. The limit of 20 seconds keeps a case that wrongly starts from
    // hanging the suite.
    for (const auto& c : cases) {
        fs::remove_all(dir_.path() / "program");
        fs::remove_all(dir_.path() / "local");
        SetUp();
        c.breaks(program());
        const Outcome r = run(c.args, c.env, 20);
        EXPECT_EQ(r.exit_code, 1) << c.what;
        // The expected text is searched for, not compared whole, since a system or library message
        // may follow it.
        EXPECT_NE(r.err.find(c.box), std::string::npos) << c.what << ": " << r.err;
        // The version record is asked for only where the main unit gets to run its main. In the
        // two excused cases the load fails or there is no main to call.
        EXPECT_TRUE(r.logged("버전: 26-2-25-3***##!!!") || std::string(c.what) == "missing engine" ||
                    std::string(c.what) == "no main")
            << c.what;
    }
}

TEST_F(Entry, NoSplashShowsTheWindowAboutATenthOfASecondIntoTheLoop) {
    // The window would stay open for good, so the program is ended after 4 seconds. The exit code
    // then says nothing about the start and is not checked.
    const Outcome r = run("--no-splash", "", 4);
    EXPECT_TRUE(r.logged(">> 스플래시 화면 건너뜀 (--no-splash 옵션 감지)")) << r.err;
    EXPECT_FALSE(r.logged("스플래시 화면 show 시도"));
    EXPECT_FALSE(r.logged("teacher lookup")) << "an option is never taken for a teacher's name";
    EXPECT_TRUE(r.logged("지연 초기화 완료"));
    // Both records must be found before they are subtracted, as a missing one reads as -1. The
    // window is due about 100 ms after the start: 90 leaves room for timer and rounding slack, and
    // 1000 catches a start that waits for something else.
    const long start = r.at("토비토비노트 시작"), shown = r.at("_create_and_show_main 함수 진입");
    ASSERT_GE(start, 0);
    ASSERT_GE(shown, 0);
    EXPECT_GE(shown - start, 90);
    EXPECT_LT(shown - start, 1000);
}

TEST_F(Entry, TheSplashDoesNotHoldTheWindowBack) {
    const Outcome r = run("", "", 4);
    ASSERT_TRUE(r.logged(">> [Main] 스플래시 화면 show 시도 (Direct)"));
    // The lazy start runs 100 ms after the window shows; the splash's wait for the window ran a whole
    // second when it began before the window was on the screen.
    const long built = r.at("_create_and_show_main 함수 진입"), lazy = r.at("setup_advanced_ui() 호출...");
    ASSERT_GE(built, 0);
    ASSERT_GE(lazy, 0);
    // About 100 ms is expected here. A further wait of a whole second would make it about 1100,
    // well over the bound, while a slow machine still has some 800 ms to spare.
    EXPECT_LT(lazy - built, 900);
}

TEST_F(Entry, SplashShowsWhenItsPictureIsThereAndIsSkippedWhenNot) {
    Outcome r = run("", "", 4);
    EXPECT_TRUE(r.logged(">> [Main] 스플래시 화면 show 시도 (Direct)"));
    EXPECT_TRUE(r.logged("스플래시 화면 설정 완료"));
    EXPECT_TRUE(r.logged("지연 초기화 완료"));

    fs::remove(program() / "ui_img" / "splash.png");
    // Without this the first run's "지연 초기화 완료" could satisfy the check on the second.
    fs::remove_all(dir_.path() / "local");
    r = run("", "", 4);
    EXPECT_TRUE(r.logged(">> 스플래시 이미지 없음"));
    EXPECT_TRUE(r.logged("지연 초기화 완료")) << "a missing picture costs only the picture";
}

}  // namespace
