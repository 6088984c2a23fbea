// The load-time steps: argument 1, the teacher lookup and the form file; the
// start failure's box.
#include "app/mainwin/load_steps.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/mainwin/form.h"
#include "app/mainwin/main_unit.h"
#include "app/mainwin/session_state.h"
#include "platform/log/process_log.h"
#include "tests/support/standin_window.h"
#include "tests/support/test_env.h"

using tovi::app::session;

namespace {

TEST(LoadSteps, OptionsAreNeverArgumentOne) {
    const struct {
        QStringList args;
        const char* one;
    } cases[] = {{{}, ""},
                 {{"--no-splash"}, ""},
                 {{"--no-splash", "up"}, "up"},
                 {{"김토비", "--no-splash"}, "김토비"},
                 {{"--x", "--y", "이름"}, "이름"}};
    for (const auto& c : cases) EXPECT_EQ(tovi::app::argument_one(c.args), QString::fromUtf8(c.one));
}

TEST(LoadSteps, FormFileMustBeADesignerForm) {
    tovi::test::TempDir dir;
    const struct {
        const char* content;
        bool ok;
    } cases[] = {{"<ui version=\"4.0\"><widget class=\"QMainWindow\" name=\"w\"/></ui>", true},
                 {"<ui version=\"4.0\"><widget", false},
                 {"<html></html>", false},
                 {"", false}};
    for (const auto& c : cases) {
        const auto path = dir.path() / "form.ui";
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before read_form opens it. Each case replaces the file of the one before.
        std::ofstream(path) << c.content;
        if (c.ok)
            EXPECT_NO_THROW(tovi::app::read_form(QString::fromStdString(path.string()))) << c.content;
        else
            EXPECT_THROW(tovi::app::read_form(QString::fromStdString(path.string())), std::runtime_error) << c.content;
    }
    EXPECT_THROW(tovi::app::read_form(QString::fromStdString((dir.path() / "missing.ui").string())),
                 std::runtime_error);
}

class TeacherLookup : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = tovi::test::use_standins();
        if (!s_) GTEST_SKIP() << "stand-ins are not running";
    }
    // Session and log are shared by the whole program, so they are cleared here. The log files are
    // let go before home_ is destroyed and its folder removed.
    void TearDown() override {
        tovi::test::leave_standins(s_);
        session().up.clear();
        session().tns.clear();
        tovi::log::detach_files();
    }
    tovi::test::StandinClients s_;
    tovi::test::TempDir home_;
    // Points the log folder into home_, which must be declared first because its path is used
    // here.
    tovi::test::ScopedEnv log_home_{"LOCALAPPDATA", home_.path().string()};
};

TEST_F(TeacherLookup, ArgumentOneDecidesTheLookup) {
    const struct {
        QStringList args;
        const char* tns;
        int lookups;
    } cases[] = {{{}, "", 0},
                 {{"up"}, "", 0},
                 {{"--no-splash"}, "", 0},
                 {{"김토비"}, "김토비", 1},
                 {{"없는이름", "--no-splash"}, "", 1}};
    for (const auto& c : cases) {
        // Clears the recorded requests, so each count belongs to one case; without it the last
        // case would count 2.
        s_->reset();
        tovi::log::Capture log;
        tovi::app::run_load_steps(c.args, s_.clients);
        EXPECT_EQ(session().tns, QString::fromUtf8(c.tns));
        EXPECT_EQ(static_cast<int>(s_->requests("gateway").size()), c.lookups);
        EXPECT_TRUE(log.contains("버전: 26-2-25-3***##!!!"));
    }
}

TEST_F(TeacherLookup, StalledGatewayStopsTheStart) {
    // The gateway stalls for 8 s and the limit below is 7 s, so the test passes only if the start
    // gave up by itself and didn't wait for the answer.
    s_->mode({{"service", "gateway"}, {"mode", "stall"}, {"seconds", 8}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(tovi::app::run_load_steps({"김토비"}, s_.clients), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7)) << "bounded by the 5 s time-out";
}

TEST(ErrorBox, ReplacedHandlerSeesTitleAndText) {
    std::string seen;
    const tovi::platform::errorbox::Handler box = [&](const std::string& title, const std::string& text) {
        // Joining both parts with a bar lets one comparison check title and text and that they
        // weren't swapped.
        seen = title + "|" + text;
        return true;
    };
    EXPECT_TRUE(tovi::app::report_start_failure("x", box));
    EXPECT_EQ(seen, "시작 오류|프로그램 시작 중 오류가 발생했습니다:\nx");
}

}  // namespace
