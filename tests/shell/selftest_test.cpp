// The system self-test: its file-transfer check against the SFTP and web
// stand-ins, the result mail's texts, and whole runs through the window with
// a conversion that answers as a table says.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <atomic>
#include <thread>

#include "app/mainwin/selftest_thread.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window.h"
#include "tests/support/clients.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/standin_window.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

using tovi::app::Json;
using tovi::app::SelfTestSetup;
using tovi::app::session;
using tovi::app::SystemTestThread;
using tovi::app::WindowClass;

namespace {

SelfTestSetup standin_setup(const tovi::test::Standins& s, const std::filesystem::path& local) {
    SelfTestSetup setup;
    setup.config = {{"SFTPUR", s.var("TOVI_SFTP_HOST")},
                    {"FTPPR", s.var("TOVI_SFTP_PORT")},
                    {"SFTPUSER", s.var("TOVI_SFTP_USER")},
                    {"SFTPPASS", s.var("TOVI_SFTP_PASS")},
                    {"SFTPPH", ""}};
    // No SMTP password: the mails go to the mail API stand-in.
    setup.vault = [&s] { return std::map<std::string, std::string>{{"EMAIL_API_KEY", s.var("TOVI_MAIL_API_KEY")}}; };
    // Answers whatever SQL it gets with one row holding test_result 1, so the database check
    // passes unless a test replaces this.
    setup.query = [](const std::string&, const Json&) {
        return std::optional<Json>(Json::array({{{"test_result", 1}}}));
    };
    setup.user_id = "demo";
    setup.support_email = "help@tovi.test";
    setup.blog_url = "https://blog.tovi.test";
    setup.web_host = s.var("TOVI_WEB_HOST");
    setup.sftp_host_key = s.var("TOVI_SFTP_HOST_KEY");
    setup.ca_bundle = s.var("TOVI_STANDIN_CA");
    setup.local_folder = local;
    setup.now = [] { return std::chrono::system_clock::now(); };
    setup.timeout_ms = 3000;
    // Holds s by reference, so the Standins object must outlive the setup. The function taking
    // milliseconds does nothing, so a pause asked of it takes no time. The address set here is the
    // one mails() filters on.
    setup.make_report_worker = [&s](const QString& to, const QString& subject, const QString& body,
                                    const std::optional<QString>& logpath) {
        tovi::app::MailSettings m;
        m.SERVER_EMAIL_API = "https://" + s.var("TOVI_WEB_HOST") + "/api/send_email_api.php";
        m.EMAIL_API_KEY = s.var("TOVI_MAIL_API_KEY");
        m.ca_bundle = s.var("TOVI_STANDIN_CA");
        return new tovi::app::EmailWorker(m, [](std::chrono::milliseconds) {}, 0, to, subject, body, logpath, {});
    };
    return setup;
}

std::vector<nlohmann::json> mails(const tovi::test::Standins& s) {
    std::vector<nlohmann::json> out;
    for (const auto& r : s.requests("web"))
        if (r.value("path", "") == "/api/send_email_api.php") out.push_back(r["mail"]);
    return out;
}

}  // namespace

TEST(SelfTest, FileTransferCheck) {
    TOVI_REQUIRE_STANDINS(s);
    tovi::test::TempDir local;
    const std::string web_host = s->var("TOVI_WEB_HOST");
    const struct {
        const char* name;
        std::map<std::string, std::string> change;
        bool hide_file;
        // Only the start is compared, because the error text after it comes from the failed
        // connection and can vary.
        const char* line_start;
    } cases[] = {
        {"sftp", {}, false, "✅ 성공 - SFTP 연결 및 다운로드 완료"},
        {"no user", {{"SFTPUSER", ""}}, false, "❌ 실패 - SFTP 설정 정보가 없습니다"},
        // A host with the web host's port: SFTP cannot reach it, HTTPS can.
        {"https fall-back", {{"SFTPUR", web_host}}, false, "✅ 성공 - HTTP(백업) 연결 및 다운로드 완료"},
        {"missing both ways", {{"SFTPUR", web_host}}, true, "❌ 실패 - 모든 연결 방식 실패 (SFTP 오류: "},
        {"missing by sftp",
         {},
         true,
         "❌ 실패 - 모든 연결 방식 실패 (SFTP 오류: 원격 파일 없음: 토비토비_ftp_test.txt, HTTP 오류: "},
    };
    const std::filesystem::path sftp_file = std::filesystem::path(s->var("TOVI_SFTP_ROOT")) / "토비토비_ftp_test.txt";
    const std::filesystem::path web_file =
        std::filesystem::path(s->var("TOVI_WEB_ROOT")) / "ftp" / "토비토비_ftp_test.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->reset();
        // Both copies are moved away, since hiding only the SFTP one would let the HTTPS fall-back
        // succeed.
        if (c.hide_file) {
            std::filesystem::rename(sftp_file, sftp_file.string() + ".away");
            std::filesystem::rename(web_file, web_file.string() + ".away");
        }
        SelfTestSetup setup = standin_setup(*s, local.path());
        for (const auto& [k, v] : c.change) setup.config[k] = v;
        SystemTestThread t(nullptr, "member@tovi.test", std::nullopt, setup);
        // Called directly and not through start(), so the check runs in this thread and its line
        // is there on return.
        const QString line = t.test_ftp_connection();
        // Put back before the expectations, because later cases and tests need the files in place.
        if (c.hide_file) {
            std::filesystem::rename(sftp_file.string() + ".away", sftp_file);
            std::filesystem::rename(web_file.string() + ".away", web_file);
        }
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.line_start))) << line.toStdString();
        // Both local test files are gone again.
        EXPECT_TRUE(std::filesystem::is_empty(local.path()));
    }
}

TEST(SelfTest, ResultMailCountsItselfAsPassed) {
    SelfTestSetup setup;
    setup.user_id = "demo";
    setup.blog_url = "https://blog.tovi.test";
    setup.now = [] { return std::chrono::system_clock::now(); };
    SystemTestThread t(nullptr, "member@tovi.test", std::nullopt, setup);
    // Three result lines give totals out of four: the mail adds itself as a passed item. In the
    // second case two lines pass, so the subject says 3/4 with one failure, and in the third none
    // pass, which still gives 1/4.
    const struct {
        QStringList lines;
        const char* subject;
        const char* summary;
        bool warnings;
    } cases[] = {
        {{"SFTP 연결: ✅ 성공 - SFTP 연결 및 다운로드 완료", "HWP 실행: ✅ 성공 - HWP 작업 완료 (파일: a: b.pdf)",
          "DB 연결: ✅ 성공 - 데이터베이스 연결 정상"},
         "[토비토비노트] ✅ 시스템 테스트 완료 (4/4)",
         "• 성공: 4개 항목\n• 실패: 0개 항목",
         false},
        {{"SFTP 연결: ✅ 성공 - SFTP 연결 및 다운로드 완료", "HWP 실행: ❌ 실패 - HWP 작업 실패 (파일: a.pdf)",
          "DB 연결: ✅ 성공 - 데이터베이스 연결 정상"},
         "[토비토비노트] ⚠️ 시스템 테스트 경고 (3/4)",
         "• 성공: 3개 항목\n• 실패: 1개 항목",
         true},
        {{"SFTP 연결: ❌ 실패 - SFTP 설정 정보가 없습니다", "HWP 실행: ❌ 실패 - x",
          "DB 연결: ❌ 실패 - 데이터베이스 응답 없음"},
         "[토비토비노트] ⚠️ 시스템 테스트 경고 (1/4)",
         "• 성공: 1개 항목\n• 실패: 3개 항목",
         true},
    };
    for (const auto& c : cases) {
        const auto m = t.result_mail(c.lines);
        EXPECT_EQ(m.subject, QString::fromUtf8(c.subject));
        EXPECT_NE(m.body.indexOf(QString::fromUtf8(c.summary)), -1) << m.body.toStdString();
        EXPECT_EQ(m.warnings, c.warnings);
        // The text ends in twelve spaces after the last line break, and they are part of what is
        // compared.
        EXPECT_TRUE(m.body.endsWith(QStringLiteral("본 메일은 시스템 테스트 완료 시 자동으로 발송됩니다.\n") +
                                    QString(12, ' ')));
    }
    // A detail holding ": " shows whole.
    EXPECT_NE(t.result_mail(cases[0].lines).body.indexOf("2. HWP 실행: ✅ 성공 - HWP 작업 완료 (파일: a: b.pdf)"), -1);
    // All three checks fail in this case, so the hint for each must appear together with the help
    // address built from blog_url.
    const auto all_failed = t.result_mail(cases[2].lines).body;
    for (const char* w : {"• ⚠️ SFTP 오류", "• 🚨 HWP 오류", "• ❌ DB 오류",
                          " ※ 문제 해결을 위해 https://blog.tovi.test/159 를 참고해 주세요. "})
        EXPECT_NE(all_failed.indexOf(QString::fromUtf8(w)), -1) << w;
}

namespace {

// A conversion that answers `answer` at once, or never when it is empty.
class FakeConversion : public QThread {
public:
    FakeConversion(QString answer, std::function<void(const QString&, const QString&)> done)
        : answer_(std::move(answer)), done_(std::move(done)) {}

protected:
    // With an answer, run() posts the callback and returns at once. Without one it sits in its own
    // event loop, so whoever started it has to call quit() to end it.
    void run() override {
        if (answer_.isEmpty()) {
            exec();  // silent until asked to quit
            return;
        }
        // Copied to locals because the thread object may be deleted once it finishes, which can be
        // before the queued call runs.
        auto done = done_;
        const QString a = answer_;
        // Queued on qApp so that done runs in the main thread, where the window lives, and not in
        // this one.
        QMetaObject::invokeMethod(
            qApp, [done, a] { done(a, QStringLiteral("토비토비 테스트.pdf")); }, Qt::QueuedConnection);
    }

private:
    QString answer_;
    std::function<void(const QString&, const QString&)> done_;
};

// Handles events for up to 20 ms at a time until done() holds or ms have passed. A plain blocking
// wait would not do, since queued callbacks run only while this thread processes events.
bool settle(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more so that a condition met in the last pass still counts; false means the time
    // ran out.
    return done();
}

}  // namespace

TEST(SelfTestRun, ResultsByConversionAnswerAndMail) {
    TOVI_REQUIRE_STANDINS(s);
    tovi::test::FakeSeams seams;
    tovi::test::TempDir local;
    const struct {
        const char* name;
        const char* conversion;  // "" never answers
        bool mail_fails;
        const char* informative;
        // Expected only where the conversion fails. A result mail that fails on its own sends no
        // report to support.
        bool report_to_support;
        // True in every row, also those with failures: the mark says that a run was completed, not
        // that it passed.
        bool marked;
    } cases[] = {
        {"all pass", "성공", false,
         "완벽합니다! 시스템이 정상 작동합니다. (4/4)\n\n📧 테스트 결과를 member@tovi.test로 발송했습니다.", false,
         true},
        {"only mail fails", "성공", true, "일부 테스트가 실패했습니다. (성공: 3/4, 실패: 1/4)\n\nSFTP 연결", false,
         true},
        {"column answer", "단", false, "일부 테스트가 실패했습니다. (성공: 3/4, 실패: 1/4)\n\n📧", true, true},
        {"silent", "", false, "일부 테스트가 실패했습니다. (성공: 3/4, 실패: 1/4)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->reset();
        seams.boxes->shown.clear();
        session().reset_member();
        session().id = "demo";
        session().emm = "member@tovi.test";
        auto gateway = std::make_shared<tovi::test::RecordingGateway>(Json::array());
        WindowClass window(nullptr, nullptr, tovi::test::with_gateway(tovi::test::offline_clients(), gateway),
                           seams.window());
        // Keeps the silent case short; the other cases answer long before this limit.
        window.hwp_test_limit = std::chrono::milliseconds(300);
        // Changes the button beforehand, so the label check at the end of the case shows that the
        // run puts the plain text back.
        window.highlight_test_button();
        window.self_test_setup = [&] { return standin_setup(*s, local.path()); };
        window.start_test_conversion = [&](const tovi::HwpJobOptions& o,
                                           std::function<void(const QString&, const QString&)> done) {
            EXPECT_EQ(o.단, "2");  // text, as the conversion compares it
            EXPECT_EQ(o.h단, "2");
            // Nothing here keeps the pointer for deletion: finished leads to deleteLater, so the
            // object goes once its thread has ended.
            auto* t = new FakeConversion(QString::fromUtf8(c.conversion), done);
            QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
            t->start();
            return t;
        };
        // Only the first post to the mail API is refused. The setup's vault has no SMTP password,
        // so that post is the result mail.
        if (c.mail_fails)
            s->mode({{"service", "web"},
                     {"mode", "body"},
                     {"body", R"({"success": false})"},
                     {"times", 1},
                     {"path", "/api/send_email_api.php"}});
        // Canned replies, used in order: Yes to the question that starts the run, OK to the result
        // box. They must be in place before the run begins.
        seams.boxes->answers = {"Yes", "OK"};
        window.run_system_test();
        // The pointer turns null when the run is over. The checks below depend on this, as they
        // take the last box shown to be the result.
        ASSERT_TRUE(settle([&] { return window.system_test_thread.isNull(); }));
        const auto& result = seams.boxes->shown.back();
        EXPECT_EQ(result.title, QStringLiteral("시스템 테스트 결과"));
        EXPECT_NE(result.text.indexOf(QString::fromUtf8(c.informative)), -1) << result.text.toStdString();
        // The message names 50 seconds although the limit here is 300 ms: its text is fixed and
        // does not follow hwp_test_limit.
        if (std::string(c.conversion).empty()) {
            EXPECT_NE(result.text.indexOf("HWP 실행: ❌ 실패 - HWP 테스트 타임아웃 (50초 초과)"), -1);
        }
        if (c.mail_fails) {
            EXPECT_EQ(result.text.indexOf("📧"), -1);
        }
        bool reported = false;
        // The result mail can be in the same log, so the report is picked out by its subject,
        // which ends with the user's id.
        for (const auto& m : mails(*s))
            if (m.value("subject", "") == "[토비토비노트] 시스템 테스트 오류 보고 - demo") reported = true;
        EXPECT_EQ(reported, c.report_to_support);
        bool marked = false;
        for (const auto& q : gateway->queries())
            if (q.sql.find("SET `테스트` = ?") != std::string::npos && q.params == Json::array({"완료", "demo"}))
                marked = true;
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(window.w<QAbstractButton>("commandLinkButton_72")->text(),
                  QStringLiteral("토비토비노트 작동 테스트"));
    }
    // The session is shared by all tests in the process, so the demo member must not stay in it.
    session().reset_member();
}

TEST(SelfTestRun, ConversionCheckTypesTheTestJobIntoTheLayer) {
    tovi::test::FakeSeams seams;
    const auto s = tovi::test::use_standins();
    if (!s) GTEST_SKIP() << "stand-ins are not running";
    tovi::test::TempDir home;
    // Moves the home folder and the settings store into the temporary folder, so the check does
    // not touch those of whoever runs the tests.
    tovi::test::ScopedEnv home_env{"HOME", home.path().string()};
    tovi::test::ScopedEnv registry{"TOVI_REGISTRY_FILE", (home.path() / "registry.json").string()};
    session().reset_member();
    session().SYSTEM_TEST_JOB_ID = QString::fromStdString(s->var("TOVI_SYSTEM_TEST_JOB_ID"));
    WindowClass window(nullptr, nullptr, s.clients, seams.window());
    // start_test_conversion is left as it is here, so the window's own conversion runs, and the
    // call returns only with its result line.
    const QString line = window.test_hwp_in_main_thread();
    EXPECT_EQ(line, QStringLiteral("✅ 성공 - HWP 작업 완료 (파일: 토비토비 테스트.pdf)"));
    EXPECT_TRUE(window.hwp_test_completed);
    session().SYSTEM_TEST_JOB_ID.clear();
    tovi::test::leave_standins(s);
}

TEST(SelfTestRun, CancelStopsTheRunWithoutResults) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    // The database check hangs until the stop comes.
    tovi::test::FakeSeams seams;
    tovi::test::TempDir local;
    session().reset_member();
    session().id = "demo";
    auto gateway = std::make_shared<tovi::test::RecordingGateway>(Json::array());
    WindowClass window(nullptr, nullptr, tovi::test::with_gateway(tovi::test::offline_clients(), gateway),
                       seams.window());
    // Atomic because the self-test's thread sets it while this thread polls it.
    std::atomic<bool> in_query{false};
    window.self_test_setup = [&] {
        SelfTestSetup setup = standin_setup(*s, local.path());
        setup.query = [&](const std::string&, const Json&) {
            in_query = true;
            // Holds the run inside the query for half a second, long enough for the cancel below
            // to arrive in the middle of it.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return std::optional<Json>(Json::array());
        };
        return setup;
    };
    window.start_test_conversion = [](const tovi::HwpJobOptions&,
                                      std::function<void(const QString&, const QString&)> done) {
        auto* t = new FakeConversion(QStringLiteral("성공"), done);
        QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
        t->start();
        return t;
    };
    seams.boxes->answers = {"Yes", "OK"};
    window.run_system_test();
    // Cancelling before the query is entered would stop the run at an earlier check and test
    // something else.
    ASSERT_TRUE(settle([&] { return in_query.load(); }));
    window.cancel_test();
    ASSERT_TRUE(window.system_test_thread);
    // The limit is well above the 500 ms sleep, so the query can end by itself. The lambdas refer
    // to locals of this test, so the thread must be finished before they go.
    EXPECT_TRUE(window.system_test_thread->wait(3000));
    // Delivers what the thread queued before it ended, so a result box that should not come would
    // be counted below.
    QCoreApplication::processEvents();
    // Two boxes are the starting question and the notice of the stop; a third would be a result.
    ASSERT_EQ(seams.boxes->shown.size(), 2u);
    EXPECT_EQ(seams.boxes->shown[1].title, QStringLiteral("테스트 중단"));
    EXPECT_EQ(seams.boxes->shown[1].text, QStringLiteral("시스템 테스트가 사용자에 의해 중단되었습니다."));
    // No result box, no mark, no result mail.
    for (const auto& q : gateway->queries()) EXPECT_EQ(q.sql.find("SET `테스트`"), std::string::npos);
    EXPECT_TRUE(mails(*s).empty());
    session().reset_member();
}

TEST(SelfTest, ResultMailTriesSmtpOnceThenTheApiOnce) {
    TOVI_REQUIRE_STANDINS(s);
    tovi::test::TempDir local;
    // In normal mode SMTP takes the mail and the API sees nothing. Without STARTTLS there is still
    // exactly one SMTP connection, not a retry, and then one API post.
    const struct {
        const char* smtp_mode;
        int smtp_connections;
        int api_posts;
    } cases[] = {{"normal", 1, 0}, {"no_starttls", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smtp_mode);
        s->reset();
        if (std::string(c.smtp_mode) != "normal") s->mode({{"service", "smtp"}, {"mode", c.smtp_mode}});
        SelfTestSetup setup = standin_setup(*s, local.path());
        // Adds the SMTP login that standin_setup leaves out, so that SMTP is tried before the API.
        setup.vault = [&s] {
            return std::map<std::string, std::string>{{"EMAIL_USER", s->var("TOVI_SMTP_USER")},
                                                      {"EMAIL_PASSWORD", s->var("TOVI_SMTP_PASS")},
                                                      {"SMTP_SERVER", s->var("TOVI_SMTP_HOST")},
                                                      {"SMTP_PORT", s->var("TOVI_SMTP_PORT")},
                                                      {"EMAIL_API_KEY", s->var("TOVI_MAIL_API_KEY")}};
        };
        SystemTestThread t(nullptr, "member@tovi.test", std::nullopt, setup);
        EXPECT_TRUE(t.try_email_with_backup("member@tovi.test", "[토비토비노트] 결과", "본문"));
        nlohmann::json smtp;
        for (int i = 0; i < 30 && static_cast<int>(smtp.size()) < c.smtp_connections; ++i) {
            smtp = s->requests("smtp");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(static_cast<int>(smtp.size()), c.smtp_connections);
        EXPECT_EQ(smtp[0]["auth_user"].is_null(), c.api_posts == 1);  // no login without STARTTLS
        EXPECT_EQ(static_cast<int>(mails(*s).size()), c.api_posts);
    }
}

TEST(SelfTestRun, RecommendedOnlyWithoutJobsAndWithoutPassedTest) {
    tovi::test::FakeSeams seams;
    // A failed query, given as nullopt, still recommends the test, as an empty answer does. Either
    // a job count above zero or the mark 완료 is enough to leave it out, so the last row needs no
    // mark at all.
    const struct {
        std::optional<Json> reply;  // every query's answer
        bool recommended;
    } cases[] = {
        {Json::array(), true},
        {std::nullopt, true},
        {Json::array({{{"count", 0}, {"테스트", ""}}}), true},
        {Json::array({{{"count", 0}, {"테스트", "완료"}}}), false},
        {Json::array({{{"count", 2}}}), false},
    };
    for (const auto& c : cases) {
        seams.boxes->shown.clear();
        session().reset_member();
        session().id = "demo";
        auto gateway = std::make_shared<tovi::test::RecordingGateway>(c.reply);
        WindowClass window(nullptr, nullptr, tovi::test::with_gateway(tovi::test::offline_clients(), gateway),
                           seams.window());
        // Puts the recommendation off, so no run starts. In the rows where no box appears, this
        // answer stays unused.
        seams.boxes->answers = {"나중에 하기"};
        window.check_system_test_needed();
        // The box and the button's label must agree: both recommend the test or neither does.
        EXPECT_EQ(!seams.boxes->shown.empty(), c.recommended);
        EXPECT_EQ(window.w<QAbstractButton>("commandLinkButton_72")->text() == QStringLiteral("시스템 테스트 (권장)"),
                  c.recommended);
    }
    session().reset_member();
}
