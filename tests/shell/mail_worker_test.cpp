// The mail worker against the SMTP and web-host stand-ins: STARTTLS before
// any login, the fall-back to the mail API, its retry schedule, cut and cap,
// and the message it builds.
#include "app/mainwin/mail_worker.h"

#include <gtest/gtest.h>

#include <QString>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/mainwin/mail_message.h"
#include "platform/log/process_log.h"
#include "tests/support/standins.h"
#include "tests/support/test_env.h"

using tovi::app::EmailWorker;
using tovi::app::MailSettings;

namespace {

// Stands in for the worker's sleep: it notes each pause and returns at once, so the retry schedule
// can be checked without waiting for it. The function it hands out keeps a pointer to this object,
// which must therefore outlive the worker.
struct Pauses {
    std::mutex m;
    std::vector<long> seconds;
    tovi::app::Sleep sleep() {
        return [this](std::chrono::milliseconds d) {
            std::lock_guard<std::mutex> lock(m);
            // Whole seconds only; a pause of 1500 ms would be noted as 1.
            seconds.push_back(static_cast<long>(d.count() / 1000));
        };
    }
};

// Collects log messages for as long as it lives. The worker logs from its own thread, hence the
// lock around each access to lines.
struct LogLines {
    std::mutex m;
    std::vector<std::string> lines;
    int id;
    LogLines() {
        id = tovi::log::add_sink([this](tovi::log::Level, const std::string& msg) {
            std::lock_guard<std::mutex> lock(m);
            lines.push_back(msg);
        });
    }
    // The sink holds a pointer to this object, so it must be removed before the members go away.
    ~LogLines() { tovi::log::remove_sink(id); }
    bool has(const std::string& part) {
        std::lock_guard<std::mutex> lock(m);
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string all() {
        std::lock_guard<std::mutex> lock(m);
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// With with_password false, EMAIL_PASSWORD stays without a value, which is not the same as an
// empty password, and the worker skips SMTP.
MailSettings standin_settings(const tovi::test::Standins& s, bool with_password = true) {
    MailSettings m;
    m.EMAIL_SENDER = s.var("TOVI_SMTP_USER");
    if (with_password) m.EMAIL_PASSWORD = s.var("TOVI_SMTP_PASS");
    m.SMTP_SERVER = s.var("TOVI_SMTP_HOST");
    m.SMTP_PORT = std::stoi(s.var("TOVI_SMTP_PORT"));
    m.SERVER_EMAIL_API = "https://" + s.var("TOVI_WEB_HOST") + "/api/send_email_api.php";
    m.EMAIL_API_KEY = s.var("TOVI_MAIL_API_KEY");
    m.ca_bundle = s.var("TOVI_STANDIN_CA");
    m.smtp_timeout_ms = 2000;
    // Below the three-second stall of the retry test, so a stalled post runs into the timeout.
    m.api_timeout_ms = 1000;
    m.api_timeout_step_ms = 200;
    return m;
}

// Counts instead of flags, so a signal sent twice shows up as 2.
struct Outcome {
    int finished = 0;
    int errors = 0;
    QString error;
};

// Runs the worker's thread to its end and collects what it reported.
Outcome deliver(EmailWorker& w) {
    Outcome out;
    // The handlers must run directly on the worker's thread. This thread blocks in wait() and runs
    // no event loop, so a queued signal would not be delivered before the counts are read.
    QObject::connect(
        &w, &EmailWorker::finished, &w, [&](bool, const QString&, int) { ++out.finished; }, Qt::DirectConnection);
    QObject::connect(
        &w, &EmailWorker::error, &w,
        [&](const QString& e) {
            ++out.errors;
            out.error = e;
        },
        Qt::DirectConnection);
    w.start();
    // The worker's thread writes to out, so it may be read only after that thread has ended.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(w.wait(60000));
    return out;
}

// A request recorded without a path reads as an empty string here and is passed over.
std::vector<nlohmann::json> mail_api_posts(const tovi::test::Standins& s) {
    std::vector<nlohmann::json> out;
    for (const auto& r : s.requests("web"))
        if (r.value("path", "") == "/api/send_email_api.php") out.push_back(r);
    return out;
}

// The stand-in records a connection when it has closed, a moment after the
// client is done with it.
nlohmann::json smtp_records(const tovi::test::Standins& s, int expected) {
    nlohmann::json seen;
    // Waits at most 30 * 100 ms, about three seconds, then returns whatever was recorded. The
    // callers compare the count themselves, so too few or too many connections both fail there.
    for (int i = 0; i < 30; ++i) {
        seen = s.requests("smtp");
        if (static_cast<int>(seen.size()) >= expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
}

}  // namespace

TEST(MailWorker, SmtpLogsInOnlyAfterStarttlsAndFallsBackOtherwise) {
    TOVI_REQUIRE_STANDINS(s);
    const struct {
        const char* mode;
        // A failing server is tried twice with a one-second pause in between, and then the mail
        // goes once through the API. In normal mode the first connection is enough.
        int smtp_connections;
        // Without STARTTLS, or with a dropped connection, no login may be seen at all. With
        // reject_auth it is tried on both connections.
        bool auth_tried;
        int api_posts;
        std::vector<long> pauses;
    } cases[] = {
        {"normal", 1, true, 0, {}},
        {"no_starttls", 2, false, 1, {1}},
        {"reject_auth", 2, true, 1, {1}},
        {"drop", 2, false, 1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        s->reset();
        if (std::string(c.mode) != "normal") s->mode({{"service", "smtp"}, {"mode", c.mode}});
        Pauses pauses;
        EmailWorker w(standin_settings(*s), pauses.sleep(), 0, "member@tovi.test", "가입 코드", "본문", std::nullopt,
                      {});
        const Outcome out = deliver(w);
        // A mail that falls back to the API still counts as delivered: one finished signal and no
        // error, whatever SMTP did before.
        EXPECT_EQ(out.finished, 1);
        EXPECT_EQ(out.errors, 0);
        const auto smtp = smtp_records(*s, c.smtp_connections);
        // Must stop the test here: with no records the loop below would check nothing, and smtp[0]
        // would not exist.
        ASSERT_EQ(static_cast<int>(smtp.size()), c.smtp_connections);
        for (const auto& conn : smtp) {
            // Never a login on a channel that was not encrypted first.
            if (!conn["auth_user"].is_null()) {
                EXPECT_TRUE(conn["starttls"].get<bool>());
            }
            EXPECT_EQ(!conn["auth_user"].is_null(), c.auth_tried);
        }
        EXPECT_EQ(static_cast<int>(mail_api_posts(*s).size()), c.api_posts);
        EXPECT_EQ(pauses.seconds, c.pauses);
        if (std::string(c.mode) == "normal") {
            EXPECT_EQ(smtp[0]["auth_user"], s->var("TOVI_SMTP_USER"));
            EXPECT_EQ(smtp[0]["rcpt_to"], nlohmann::json::array({"member@tovi.test"}));
            // The Korean subject goes as an encoded word.
            EXPECT_NE(smtp[0]["message"].get<std::string>().find("Subject: =?UTF-8?B?"), std::string::npos)
                << smtp[0]["message"].get<std::string>().substr(0, 600);
        }
    }
}

// Without a password the API is the only route. One post is expected, and no SMTP connection.
TEST(MailWorker, WithoutPasswordPostsTheFourFieldsAtOnce) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    Pauses pauses;
    EmailWorker w(standin_settings(*s, false), pauses.sleep(), 3, "member@tovi.test", "안내",
                  "첫 줄 <b>굵게</b>\n둘째 줄", std::nullopt, {});
    const Outcome out = deliver(w);
    EXPECT_EQ(out.finished, 1);
    EXPECT_TRUE(s->requests("smtp").empty());
    const auto posts = mail_api_posts(*s);
    ASSERT_EQ(posts.size(), 1u);
    // The array is compared in order, so the names stand sorted; a further field in the post would
    // fail the test.
    EXPECT_EQ(posts[0]["keys"], nlohmann::json::array({"api_key", "body_html", "subject", "to_email"}));
    EXPECT_TRUE(posts[0]["api_key_ok"].get<bool>());
    // A plain-text body is escaped before its line breaks become <br>.
    EXPECT_EQ(posts[0]["mail"]["body_html"], "첫 줄 &lt;b&gt;굵게&lt;/b&gt;<br>둘째 줄");
}

// Which failures are worth another attempt: a 502, an unreadable answer and a timeout are retried,
// up to three posts. A clear refusal with success false or an HTTP 500 ends the delivery after
// one.
TEST(MailWorker, MailApiRetrySchedule) {
    TOVI_REQUIRE_STANDINS(s);
    const struct {
        const char* name;
        nlohmann::json mode;
        bool delivered;
        int posts;
        // The pause grows with the attempt and none follows the last one: three 502 answers give 1
        // and 2 seconds. An unreadable answer pauses twice per failed attempt, hence 1, 1, 2, 2.
        std::vector<long> pauses;
        // Left empty where no log line is checked.
        const char* log_line;
    } cases[] = {
        {"502 three times",
         {{"mode", "status"}, {"status", 502}, {"body", "bad gateway"}},
         false,
         3,
         {1, 2},
         "서버 API 모든 재시도 실패 - 502 오류"},
        {"502 once", {{"mode", "status"}, {"status", 502}, {"body", "페이지 로딩"}, {"times", 1}}, true, 2, {1}, ""},
        {"success false",
         {{"mode", "body"}, {"body", R"({"success": false, "error": "quota"})"}},
         false,
         1,
         {},
         "서버 API 이메일 발송 실패: quota"},
        {"garbage", {{"mode", "garbage"}}, false, 3, {1, 1, 2, 2}, "서버 API 모든 재시도 실패 - 기타 오류"},
        {"other status", {{"mode", "status"}, {"status", 500}}, false, 1, {}, "서버 API 호출 실패: HTTP 500"},
        {"two stalls then success",
         {{"mode", "stall"}, {"seconds", 3}, {"times", 2}},
         true,
         3,
         {1, 2},
         "서버 API 타임아웃 (시도 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->reset();
        // The table is const, so the service and path shared by all cases are added to a copy.
        nlohmann::json mode = c.mode;
        mode["service"] = "web";
        mode["path"] = "/api/send_email_api.php";
        s->mode(mode);
        Pauses pauses;
        LogLines log;
        EmailWorker w(standin_settings(*s, false), pauses.sleep(), 0, "member@tovi.test", "안내", "본문", std::nullopt,
                      {});
        const Outcome out = deliver(w);
        EXPECT_EQ(out.finished, c.delivered ? 1 : 0);
        EXPECT_EQ(out.errors, c.delivered ? 0 : 1);
        // The reported error is the same for each kind of failure; the actual cause is found only
        // in the log.
        if (!c.delivered) {
            EXPECT_EQ(out.error, QStringLiteral("이메일 발송 방식이 실패했습니다."));
        }
        EXPECT_EQ(static_cast<int>(mail_api_posts(*s).size()), c.posts);
        EXPECT_EQ(pauses.seconds, c.pauses);
        if (*c.log_line) {
            EXPECT_TRUE(log.has(c.log_line)) << log.all();
        }
    }
}

TEST(MailWorker, ErrorReportOverTheApiCarriesTheEscapedLogTail) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    tovi::test::TempDir dir;
    const auto log_path = dir.path() / "app.log";
    // The markers <start> and <end> take 7 + 5 = 12 characters, so the text has 120 000 before the
    // line break is added.
    std::string log_text(120000 - 12, 'a');
    log_text = "<start>" + log_text + "<end>";
    log_text += "\n";  // 120 001 characters
    { std::ofstream(log_path) << log_text; }
    Pauses pauses;
    LogLines log;
    EmailWorker w(standin_settings(*s, false), pauses.sleep(), 0, "support@tovi.test", "오류", "보고 <html> 본문",
                  QString::fromStdString(log_path.string()), {"/no/such/picture.png"});
    // The tag in the middle of the text does not make the body HTML, so it must arrive escaped.
    EXPECT_FALSE(w.body_is_html());
    // The attachment path does not exist, yet the report is still delivered.
    ASSERT_EQ(deliver(w).finished, 1);
    const auto posts = mail_api_posts(*s);
    ASSERT_EQ(posts.size(), 1u);
    const std::string body = posts[0]["mail"]["body_html"];
    // rfind with position 0 looks only at the start of the body, so this is a test for a prefix.
    EXPECT_EQ(body.rfind("보고 &lt;html&gt; 본문<br><br><hr><h3>로그 파일 내용:</h3><pre>", 0), 0u);
    // The last 50 000 characters: 49 994 times the letter a, the five of <end> and the line break.
    // The start marker is cut away with the rest.
    const std::string tail = log_text.substr(log_text.size() - 50000);
    const std::string expected_end =
        tovi::app::mail::escape_html(tail + "\n\n... (로그 파일이 너무 커서 마지막 50KB만 포함됨)") + "</pre>";
    // Keeps the subtraction below from wrapping round when the body is shorter than the expected
    // end.
    ASSERT_GE(body.size(), expected_end.size());
    EXPECT_EQ(body.substr(body.size() - expected_end.size()), expected_end);
    EXPECT_EQ(body.find("&lt;start&gt;"), std::string::npos);
    // 50 000 characters of log plus the 34 of the note about the cut, counted before escaping
    // makes the text longer.
    EXPECT_TRUE(log.has("로그 파일이 너무 커서 일부만 전송: 50034 bytes")) << log.all();
}

TEST(MailWorker, SettingsFromTheVaultTable) {
    using Map = std::map<std::string, std::string>;
    // With an empty table the sender falls back to the support address, the port to 587, and the
    // API address is built from the web host.
    const auto all_missing = tovi::app::mail_settings_from(Map{}, "help@tovi.test", "web.tovi.test", "ca.pem");
    EXPECT_EQ(all_missing.EMAIL_SENDER, "help@tovi.test");
    EXPECT_FALSE(all_missing.EMAIL_PASSWORD.has_value());
    EXPECT_EQ(all_missing.SMTP_PORT, 587);
    EXPECT_EQ(all_missing.SERVER_EMAIL_API, "https://web.tovi.test/api/send_email_api.php");
    // A key that is present but empty is kept as it is: the sender does not fall back to the
    // support address, and the password holds an empty string instead of no value.
    const auto empty = tovi::app::mail_settings_from(Map{{"EMAIL_USER", ""}, {"EMAIL_PASSWORD", ""}}, "help@tovi.test",
                                                     "web.tovi.test", "");
    EXPECT_EQ(empty.EMAIL_SENDER, "");
    EXPECT_EQ(empty.EMAIL_PASSWORD, std::optional<std::string>(""));
    // A port that is no number is not replaced by the default; the exception reaches the caller.
    EXPECT_THROW(tovi::app::mail_settings_from(Map{{"SMTP_PORT", "abc"}}, "", "", ""), std::invalid_argument);
}

TEST(MailMessage, BuildsPartsFromContent) {
    tovi::test::TempDir dir;
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is returned.
    auto write = [&](const char* name, const std::string& bytes) {
        const auto p = dir.path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    };
    // "한글" in code page 949, and a PNG named as a JPEG.
    const std::string log_path = write("app.log", "\xc7\xd1\xb1\xdb log\n");
    const std::string png = write("shot.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0"
                                                          "\x90wS\xde\0\0\0\x0cIDATx\x9c\x63\xf8\xcf\xc0\0\0\3\1\1"
                                                          "\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae\x42\x60\x82",
                                                          67));
    const std::string junk = write("broken.png", "not a picture");
    std::vector<std::string> warnings;
    tovi::app::mail::Message m;
    m.from = "support@tovi.test";
    m.to = "member@tovi.test";
    m.subject = "오류";
    m.body = "본문";
    m.log_path = log_path;
    m.attachments = {{png}, {junk}, {(dir.path() / "missing.png").string()}};
    // Problems with attachments come back through the callback while the message is still built,
    // so one bad file does not lose the mail.
    const std::string text = tovi::app::mail::build(m, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_NE(text.find("multipart/mixed"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
    // The type follows the file's content, not its .jpg name.
    EXPECT_NE(text.find("Content-Type: image/png"), std::string::npos);
    EXPECT_EQ(text.find("image/jpeg"), std::string::npos);
    // Three attachments give one warning, for the file that exists but is no picture. The missing
    // file is left out without one.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("첨부 파일 처리 오류 (" + junk + ")"), std::string::npos);
    // These bytes are not valid UTF-8, so the second code page is used.
    EXPECT_EQ(tovi::app::mail::decode_utf8_or_cp949("\xc7\xd1\xb1\xdb"), "한글");
    // Undecodable bytes become replacement characters, never a failure.
    EXPECT_EQ(tovi::app::mail::decode_utf8_or_cp949("ab\xc7"), "ab\xef\xbf\xbd");
}
