/*
 * Sends one mail on its own thread, first over SMTP and, if that fails, by posting it as JSON to
 * the web server's mail API. The settings are gathered when the worker is constructed, on the
 * caller's thread, and the run then works from the worker's own members. Each way has its own
 * retries and reports failure as false, which lets the run move on to the next way or give up. The
 * outcome leaves as a signal, finished with the subject as its message or error with a text, and
 * the window reacts to that.
 */
#include "app/mainwin/mail_worker.h"

#include <QFileInfo>
#include <thread>

#include "app/mainwin/mail_message.h"
#include "app/mainwin/smtp_send.h"
#include "engine/core/json.h"
#include "engine/services/engine_settings.h"
#include "engine/services/web_client.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

constexpr std::size_t kLogKeepAbove = 100000;  // characters
constexpr std::size_t kLogTail = 50000;
// Counted in bytes of the finished JSON, while the two limits above count characters: 50000 Hangul
// characters alone take 150000 bytes.
constexpr std::size_t kMaxApiRequest = 500000;

// Code points of UTF-8 text, so that the cut never splits a character.
std::u32string to_u32(const std::string& s) { return QString::fromStdString(s).toStdU32String(); }
// Goes back to UTF-8 after a cut made by to_u32 positions.
std::string from_u32(const std::u32string& s) { return QString::fromStdU32String(s).toStdString(); }

}  // namespace

Sleep real_sleep() {
    return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

// Missing keys fall back one by one: the sender to support_email, the server and the API key to
// empty text. A missing password stays unset, which later makes the worker skip SMTP.
MailSettings mail_settings_from(const std::map<std::string, std::string>& vault, const std::string& support_email,
                                const std::string& web_host, const std::string& ca_bundle) {
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = vault.find(key);
        if (it == vault.end()) return std::nullopt;
        return it->second;
    };
    MailSettings s;
    s.EMAIL_SENDER = value("EMAIL_USER").value_or(support_email);
    s.EMAIL_PASSWORD = value("EMAIL_PASSWORD");
    // The deployment gives the SMTP host and the fall-back API key as settings; none is built in.
    s.SMTP_SERVER = value("SMTP_SERVER").value_or("");
    if (auto port = value("SMTP_PORT")) {
        std::size_t used = 0;
        const int n = std::stoi(*port, &used);  // throws std::invalid_argument on no number
        // stoi stops at the first character that is no digit, so "465x" reads as 465 with used at
        // 3 of 4 and is refused. A number too large for int throws from stoi itself.
        if (used != port->size() || n <= 0 || n > 65535) throw std::invalid_argument("SMTP_PORT is not a port number");
        s.SMTP_PORT = n;
    }
    s.SERVER_EMAIL_API = web::host_url(web_host, "/api/send_email_api.php");
    s.EMAIL_API_KEY = value("EMAIL_API_KEY").value_or("");
    s.ca_bundle = ca_bundle;
    return s;
}

namespace {

// A vault that cannot be read, or a bad port in it, drops all vault values together. The second
// call with an empty table then leaves no SMTP password, so only the server API is tried. Errors
// from the two reads before the try go up to whoever constructs the worker.
MailSettings settings_from_vault(const std::string& support_email) {
    const std::string host = settings::FTPUR();
    const std::string ca = settings::ca_bundle();
    try {
        return mail_settings_from(settings::vault_config(), support_email, host, ca);
    } catch (const std::exception& e) {
        log::error(std::string("이메일 설정 로딩 오류: ") + e.what());
        return mail_settings_from({}, support_email, host, ca);
    }
}

std::string support_email_setting() {
    try {
        const auto table = settings::vault_config();
        auto it = table.find("SUPPORT_EMAIL");
        return it == table.end() ? std::string() : it->second;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// Reads the vault before the thread starts, so this work is done on the thread that creates the
// worker. The other constructor takes ready settings and a sleep function instead.
EmailWorker::EmailWorker(int pno, const QString& to, const QString& subject, const QString& body,
                         const std::optional<QString>& logpath, const QStringList& attachment, QObject* parent)
    : EmailWorker(settings_from_vault(support_email_setting()), real_sleep(), pno, to, subject, body, logpath,
                  attachment, parent) {}

EmailWorker::EmailWorker(MailSettings settings, Sleep sleep, int pno, const QString& to, const QString& subject,
                         const QString& body, const std::optional<QString>& logpath, const QStringList& attachment,
                         QObject* parent)
    : QThread(parent),
      settings_(std::move(settings)),
      sleep_(std::move(sleep)),
      pno_(pno),
      to_(to),
      subject_(subject),
      body_(body),
      logpath_(logpath),
      attachments_(attachment) {}

// The subject doubles as the mail kind: only the password mail carries markup, and both ways of
// sending ask here.
bool EmailWorker::body_is_html() const { return subject_ == QStringLiteral("패스워드찾기"); }

// Nothing may escape from a thread's run(), so exceptions are turned into the error signal. The
// subject goes out as the message because the window tells the mail kinds apart by it.
void EmailWorker::run() {
    try {
        if (try_smtp_send()) {
            emit finished(true, subject_, pno_);
            return;
        }
        log::warning("SMTP 발송 실패, 서버 API 방식으로 재시도");
        if (try_server_send()) {
            emit finished(true, subject_, pno_);
            return;
        }
        emit error(QStringLiteral("이메일 발송 방식이 실패했습니다."));
    } catch (const std::exception& e) {
        log::error_with_trace(std::string("EmailWorker.run() 예외: ") + e.what(), e.what());
        emit error(QStringLiteral("이메일 발송 중 오류: ") + QString::fromStdString(e.what()));
    }
}

// Makes up to two attempts and builds the message anew for each. A failed build goes straight to
// the next attempt, while a failed first send waits one second.
bool EmailWorker::try_smtp_send() {
    if (!settings_.EMAIL_PASSWORD || settings_.EMAIL_PASSWORD->empty()) {
        log::warning("SMTP 비밀번호가 없어서 서버 방식으로 전환");
        return false;
    }
    for (int n = 1; n <= 2; ++n) {
        std::string text;
        try {
            mail::Message m;
            m.from = settings_.EMAIL_SENDER;
            m.to = to_.toStdString();
            m.subject = subject_.toStdString();
            m.body = body_.toStdString();
            m.html = body_is_html();
            // Only error reports carry the log. A log or picture that cannot be read is noted
            // through the callback and does not fail the build.
            if (subject_ == QStringLiteral("오류") && logpath_) m.log_path = logpath_->toStdString();
            for (const QString& a : attachments_) m.attachments.push_back({a.toStdString()});
            text = mail::build(m, [](const std::string& w) { log::error(w); });
        } catch (const std::exception& e) {
            log::error("SMTP 전체 오류 (시도 " + std::to_string(n) + "): " + e.what());
            continue;
        }
        try {
            smtp_send(SmtpTarget{settings_.SMTP_SERVER, settings_.SMTP_PORT, settings_.EMAIL_SENDER,
                                 *settings_.EMAIL_PASSWORD, settings_.ca_bundle, settings_.smtp_timeout_ms},
                      settings_.EMAIL_SENDER, to_.toStdString(), text);
            return true;
        } catch (const std::exception& e) {
            log::error("SMTP 발송 오류 (시도 " + std::to_string(n) + "): " + e.what());
            if (n == 1) sleep_(std::chrono::seconds(1));
        }
    }
    log::error("SMTP 방식 모든 시도 실패");
    return false;
}

// Makes up to three attempts. Timeouts, 502 replies and exceptions are retried; a request that is
// too large, a refusal in a 200 reply and any other status end it at once. Unlike SMTP this way
// sends no picture attachments, and the log travels inside the body.
bool EmailWorker::try_server_send() {
    for (int a = 0; a < 3; ++a) {
        const std::string n = std::to_string(a + 1);
        const bool last = a == 2;
        try {
            // Only the password mail is HTML; any other body is the member's plain text.
            std::string body_html =
                body_is_html() ? body_.toStdString() : mail::line_breaks_to_br(mail::escape_html(body_.toStdString()));
            if (subject_ == QStringLiteral("오류") && logpath_ && QFileInfo::exists(*logpath_)) {
                std::u32string log_text = to_u32(mail::read_text_file(logpath_->toStdString()));
                if (log_text.size() > kLogKeepAbove) {
                    // Keeps the end of the log, where the latest lines are: of 120000 characters
                    // the cut starts at 70000. A log of exactly 100000 is sent whole.
                    log_text = log_text.substr(log_text.size() - kLogTail) +
                               to_u32("\n\n... (로그 파일이 너무 커서 마지막 50KB만 포함됨)");
                    log::warning("로그 파일이 너무 커서 일부만 전송: " + std::to_string(log_text.size()) + " bytes");
                }
                body_html +=
                    "<br><br><hr><h3>로그 파일 내용:</h3><pre>" + mail::escape_html(from_u32(log_text)) + "</pre>";
            }
            const std::string request = Json{
                {"to_email", to_.toStdString()},
                {"subject", subject_.toStdString()},
                {"body_html", body_html},
                {"api_key",
                 settings_.EMAIL_API_KEY}}.dump();
            if (request.size() > kMaxApiRequest) {
                log::error("API 데이터가 너무 큼 (" + std::to_string(request.size()) + " bytes), 전송 포기");
                return false;
            }
            web::Request post;
            post.url = settings_.SERVER_EMAIL_API;
            post.method = "POST";
            post.body = request;
            post.headers = {"Content-Type: application/json"};
            // Later attempts wait longer: the base time first, then one step more, then two.
            post.timeout_ms = settings_.api_timeout_ms + settings_.api_timeout_step_ms * a;
            post.connect_timeout_ms = post.timeout_ms;
            post.ca_bundle = settings_.ca_bundle;
            const web::Response reply = web::perform(post);
            if (!reply.ok && reply.kind == "응답 대기 시간 초과") {
                log::error("서버 API 타임아웃 (시도 " + n + ")");
                if (last) {
                    log::error("서버 API 모든 재시도 실패 - 타임아웃");
                    return false;
                }
                sleep_(std::chrono::seconds(1 + a));
                continue;
            }
            // Caught by this loop's own handler, so a failed connection is retried like any other
            // exception.
            if (!reply.ok) throw std::runtime_error(reply.kind);
            if (reply.status == 200) {
                const Json answer = parse_json(reply.body);  // throws on a reply that is no JSON
                // Only a JSON true counts as success; 1 or "true" is treated as a refusal.
                if (answer.is_object() && answer.value("success", Json(false)) == Json(true)) return true;
                std::string msg = "Unknown server error";
                if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
                    msg = answer["error"].get<std::string>();
                log::error("서버 API 이메일 발송 실패: " + msg);
                return false;
            }
            if (reply.status == 502) {
                log::error("502 Bad Gateway (시도 " + n + "):");
                log::error("  - 요청 크기: " + std::to_string(request.size()) + " bytes");
                log::error("  - 응답 헤더: (없음)");
                const std::string text = from_u32(to_u32(reply.body).substr(0, 1000));
                log::error("  - 오류 내용: " + text);
                if (reply.body.find("로딩이 잠시 지연") == std::string::npos &&
                    reply.body.find("페이지 로딩") == std::string::npos)
                    log::warning("예상과 다른 502 오류 - 데이터 문제일 가능성");
                if (last) {
                    log::error("서버 API 모든 재시도 실패 - 502 오류");
                    return false;
                }
                // The shift gives waits of 1 and 2 seconds; the third attempt has already
                // returned.
                sleep_(std::chrono::seconds(1 << a));
                continue;
            }
            log::error("서버 API 호출 실패: HTTP " + std::to_string(reply.status) +
                       ", 응답: " + reply.body.substr(0, 1000));
            return false;
        } catch (const std::exception& e) {
            log::error("서버 API 이메일 발송 오류 (시도 " + n + "): " + e.what());
            if (last) {
                log::error("서버 API 모든 재시도 실패 - 기타 오류");
                return false;
            }
            sleep_(std::chrono::seconds(1 + a));
            sleep_(std::chrono::seconds(1 + a));
        }
    }
    return false;
}

}  // namespace tovi::app
