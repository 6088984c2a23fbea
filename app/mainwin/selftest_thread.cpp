/*
 * Checks file transfer, document conversion, database and mail one after another and reports each
 * as a line of text with a pass or fail marker. run() collects the lines as it goes, so the mail
 * check comes last and can write the earlier ones into its mail. Failures travel as text: the
 * file, database and mail checks catch std::exception and return a fail line, and the next check
 * still runs. File transfer and mail each have a second way, HTTPS and a server API, for when the
 * first fails. The stop flag is read between steps, so a transfer under way runs to its end.
 */
#include "app/mainwin/selftest_thread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include "app/mainwin/mail_message.h"
#include "app/mainwin/smtp_send.h"
#include "engine/core/json.h"
#include "engine/services/sftp_client.h"
#include "engine/services/web_client.h"
#include "engine/services/web_download.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRemoteTestFile = "토비토비_ftp_test.txt";
// result_mail() finds passes and failures by searching the lines for the first two markers, so the
// texts returned by the checks must contain them word for word. kStopped contains neither.
const QString kPass = QStringLiteral("✅ 성공");
const QString kFail = QStringLiteral("❌ 실패");
const QString kStopped = QStringLiteral("❌ 중단됨");

// The fallback stands in only for a missing key. A key with an empty value returns "", which
// std::stoi rejects with an exception where a port is read.
std::string get(const std::map<std::string, std::string>& m, const char* key, const char* fallback = "") {
    auto it = m.find(key);
    return it == m.end() ? std::string(fallback) : it->second;
}

// A missing file is no error here and other failures are dropped, so cleaning up can't change a
// check's result.
void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

bool non_empty_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

}  // namespace

// The dots are added to short errors too: "timeout" gives "❌ 실패 - timeout...". The text begins
// with the fail marker, so it is counted as a failure.
QString failure_line(const QString& error) { return QStringLiteral("❌ 실패 - ") + error.left(50) + "..."; }

SystemTestThread::SystemTestThread(QObject* parent, const QString& email, const std::optional<QString>& hwp,
                                   SelfTestSetup setup)
    : QThread(parent), user_email(email), hwp_result(hwp), setup_(std::move(setup)) {}

void SystemTestThread::run() {
    // The order matters: `lines` holds what has finished so far, and only the mail check reads it.
    // The names matter too, since result_mail() looks for "SFTP" and "HWP" in the lines.
    const std::pair<QString, std::function<QString(const QStringList&)>> checks[] = {
        {QStringLiteral("SFTP 연결"), [this](const QStringList&) { return test_ftp_connection(); }},
        {QStringLiteral("HWP 실행"), [this](const QStringList&) { return test_hwp_execution(); }},
        {QStringLiteral("DB 연결"), [this](const QStringList&) { return test_database_connection(); }},
        {QStringLiteral("이메일 발송"),
         [this](const QStringList& lines) { return test_email_sending_with_results(lines); }},
    };
    QStringList lines;
    for (const auto& [name, check] : checks) {
        if (_stop_requested) return;
        emit test_progress(name, QStringLiteral("테스트 중..."));
        const QString result = check(lines);
        lines << name + QStringLiteral(": ") + result;
        emit test_progress(name, result);
    }
    // Catches a stop during the last check: its progress has been sent, but no final result
    // follows.
    if (_stop_requested) return;
    emit test_finished(lines.join('\n'));
}

QString SystemTestThread::test_ftp_connection() {
    if (_stop_requested) return kStopped;
    try {
        const auto& cfg = setup_.config;
        const std::string host = get(cfg, "SFTPUR"), user = get(cfg, "SFTPUSER"), pass = get(cfg, "SFTPPASS");
        if (host.empty() || user.empty() || pass.empty()) {
            log::error("[시스템 테스트] SFTP 설정 오류: SFTP 설정 정보가 없습니다");
            return QStringLiteral("❌ 실패 - SFTP 설정 정보가 없습니다");
        }
        // 22 applies when FTPPR is absent. A value that doesn't start with a number throws and
        // ends the check in the outer catch, before SFTP or HTTPS is tried.
        const int port = std::stoi(get(cfg, "FTPPR", "22"));
        std::error_code ec;
        fs::create_directories(setup_.local_folder, ec);
        const fs::path tmp = setup_.local_folder / "sftp_test_download.tmp";
        const fs::path txt = setup_.local_folder / "sftp_test_download.txt";
        // Clears what an earlier or stopped run left, so that the size test can't take an old file
        // for this run's download.
        remove_quietly(tmp);
        remove_quietly(txt);
        QStringList details;
        QString passed;
        if (!_stop_requested) {
            // The inner try turns an SFTP failure into a note in `details` instead of the end of
            // the check, which gives the HTTPS fall-back its turn.
            try {
                sftp::Target target{host, port, user, pass, setup_.sftp_host_key};
                sftp::Session s(target);
                const std::string dir = get(cfg, "SFTPPH");
                if (!dir.empty()) s.chdir(dir);
                bool regular = false;
                // An sftp::Error from stat counts the same as something that is not a regular
                // file, so both end in the one message.
                try {
                    regular = s.stat(kRemoteTestFile).regular_file;
                } catch (const sftp::Error&) {
                    regular = false;
                }
                if (!regular) throw std::runtime_error(std::string("원격 파일 없음: ") + kRemoteTestFile);
                s.get(kRemoteTestFile, tmp.string());
                if (non_empty_file(tmp))
                    passed = QStringLiteral("✅ 성공 - SFTP 연결 및 다운로드 완료");
                else
                    details << QStringLiteral("SFTP 파일 크기 0");
            } catch (const std::exception& e) {
                details << QStringLiteral("SFTP 오류: ") + QString::fromStdString(e.what());
                log::warning(std::string("[시스템 테스트] SFTP 실패: ") + e.what());
            }
        }
        // `passed` is empty when SFTP threw or fetched an empty file; either way the download is
        // tried again into the same `tmp`.
        if (passed.isEmpty() && !_stop_requested) {
            // The fall-back asks the SFTP host itself over HTTPS.
            const std::string url = web::host_url(host, std::string("/ftp/") + web::path_segment(kRemoteTestFile));
            log::info("[시스템 테스트] HTTP 다운로드 시도: " + url);
            web::DownloadRequest r;
            r.url = url;
            r.ca_bundle = setup_.ca_bundle;
            r.local_path = tmp.string();
            r.connect_timeout_ms = r.read_timeout_ms = setup_.timeout_ms;
            r.require_length = false;
            const web::DownloadResult d = web::download_to_file(r);
            if (!d.ok) {
                details << QStringLiteral("HTTP 오류: ") + QString::fromStdString(d.error);
                log::warning("[시스템 테스트] HTTP 실패: " + d.error);
            } else if (non_empty_file(tmp)) {
                passed = QStringLiteral("✅ 성공 - HTTP(백업) 연결 및 다운로드 완료");
            } else {
                details << QStringLiteral("HTTP 파일 크기 0");
            }
        }
        if (_stop_requested) return kStopped;
        if (!passed.isEmpty()) {
            // The rename and the removals only tidy up. `ec` isn't read afterwards, so a failed
            // rename doesn't undo the pass.
            remove_quietly(txt);
            fs::rename(tmp, txt, ec);
            remove_quietly(txt);
            remove_quietly(tmp);
            return passed;
        }
        remove_quietly(tmp);
        return QStringLiteral("❌ 실패 - 모든 연결 방식 실패 (") + details.join(QStringLiteral(", ")) + ")";
    } catch (const std::exception& e) {
        log::error(std::string("[시스템 테스트] 테스트 전체 오류: ") + e.what());
        return failure_line(QString::fromStdString(e.what()));
    }
}

QString SystemTestThread::test_hwp_execution() {
    if (_stop_requested) return kStopped;
    // Having no line from the GUI thread counts as a failure, not as a skipped check.
    return hwp_result.value_or(QStringLiteral("❌ 실패 - HWP 테스트 결과를 받지 못했습니다"));
}

QString SystemTestThread::test_database_connection() {
    if (_stop_requested) return kStopped;
    try {
        // Only the presence of a reply decides; its rows aren't looked at. A stop during the query
        // outranks the reply.
        const auto reply = setup_.query("SELECT 1 AS test_result", Json());
        if (_stop_requested) return kStopped;
        if (reply) return QStringLiteral("✅ 성공 - 데이터베이스 연결 정상");
        log::error("[시스템 테스트] 데이터베이스 연결 실패: 데이터베이스 응답 없음");
        return QStringLiteral("❌ 실패 - 데이터베이스 응답 없음");
    } catch (const std::exception& e) {
        log::error(std::string("[시스템 테스트] 데이터베이스 연결 오류: ") + e.what());
        return failure_line(QString::fromStdString(e.what()));
    }
}

SystemTestThread::ResultMail SystemTestThread::result_mail(const QStringList& lines) const {
    int s = 0;
    for (const QString& l : lines)
        if (l.contains(kPass)) ++s;
    // The mail check is counted ahead of its own outcome, because whoever reads the mail has
    // received it. With three lines, two of them passed, total is 4, the mail says 3 passed and 4
    // - 2 - 1 = 1 failed, and the subject ends in (3/4).
    const int total = static_cast<int>(lines.size()) + 1;
    QStringList warnings;
    // Word and fail marker must be in the same line, so the marker of one check isn't matched with
    // the name of another.
    auto failed_with = [&](const QString& word) {
        for (const QString& l : lines)
            if (l.contains(word) && l.contains(kFail)) return true;
        return false;
    };
    if (failed_with(QStringLiteral("SFTP")))
        warnings << QStringLiteral(
            "⚠️ SFTP 오류: 토비토비노트 자동 업데이트에 문제가 있을 수 있습니다.");
    if (failed_with(QStringLiteral("HWP")))
        warnings << QStringLiteral(
            "🚨 HWP 오류: PDF 업로드 후에 한글 작업이 불가능할 수 있습니다. 이 오류는 반드시 해결해야 합니다.");
    if (failed_with(QStringLiteral("데이터베이스")))
        warnings << QStringLiteral("❌ DB 오류: 데이터 전송이 불가능합니다.");

    const QDateTime now = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(setup_.now().time_since_epoch()).count());
    QStringList b;
    b << QStringLiteral("안녕하세요, %1님!").arg(QString::fromStdString(setup_.user_id)) << ""
      << QStringLiteral("토비토비노트 시스템 테스트가 완료되었습니다.") << "" << QStringLiteral("📋 테스트 결과 요약:")
      << QStringLiteral("• 테스트 시간: ") + now.toString(QStringLiteral("yyyy년 MM월 dd일 HH시 mm분"))
      << QStringLiteral("• 전체 테스트: %1개 항목").arg(total) << QStringLiteral("• 성공: %1개 항목").arg(s + 1)
      << QStringLiteral("• 실패: %1개 항목").arg(total - s - 1) << "" << QStringLiteral("🔍 상세 테스트 결과:");
    // Splits at the first ": " only, so later ones stay in the result. "DB 연결: ✅ 성공" has it at 5,
    // which gives the name "DB 연결" and the result from 7 on. A line without it gets a numbered
    // name.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        const int at = l.indexOf(QStringLiteral(": "));
        const QString name = at < 0 ? QStringLiteral("테스트 %1").arg(i + 1) : l.left(at);
        const QString result = at < 0 ? l : l.mid(at + 2);
        b << QStringLiteral("%1. %2: %3").arg(i + 1).arg(name, result);
    }
    // The fixed 4 relies on run() passing in exactly three lines.
    b << QStringLiteral("4. 이메일 발송: ✅ 성공 - 테스트 메일이 발송되었습니다");
    if (!warnings.isEmpty()) {
        b << "" << QStringLiteral("⚠️ 시스템에 일부 문제가 발견되었습니다:") << "";
        for (const QString& w : warnings) b << QStringLiteral("• ") + w;
        b << ""
          << QStringLiteral(" ※ 문제 해결을 위해 ") + QString::fromStdString(setup_.blog_url) +
                 QStringLiteral("/159 를 참고해 주세요. ")
          << QStringLiteral(" ✉ 또는 이메일로 문의주세요.");
    } else {
        b << "" << QStringLiteral("✅ 이 메일을 받으셨다면 토비토비노트의 모든 시스템이 정상 작동합니다!")
          << QStringLiteral("📧 추후 오류 신고, 포인트 결제 안내 등은 모두 이메일로 안내드립니다.");
    }
    b << "" << QStringLiteral("감사합니다.") << QStringLiteral("토비토비노트 팀 드림") << "" << QStringLiteral("---")
      << QStringLiteral("본 메일은 시스템 테스트 완료 시 자동으로 발송됩니다.") + "\n" + QString(12, ' ');
    ResultMail m;
    m.body = b.join('\n');
    m.warnings = !warnings.isEmpty();
    m.subject = (m.warnings ? QStringLiteral("[토비토비노트] ⚠️ 시스템 테스트 경고 (%1/%2)")
                            : QStringLiteral("[토비토비노트] ✅ 시스템 테스트 완료 (%1/%2)"))
                    .arg(s + 1)
                    .arg(total);
    return m;
}

QString SystemTestThread::test_email_sending_with_results(const QStringList& lines) {
    if (_stop_requested) return kStopped;
    try {
        const ResultMail m = result_mail(lines);
        // The outcome is kept rather than returned at once, because the report to support goes out
        // whether or not the member's mail did.
        const bool sent = try_email_with_backup(user_email, m.subject, m.body);
        if (m.warnings) {
            // A separate try, so that a failing report is only logged and the member's own result
            // stands.
            try {
                const QString id = QString::fromStdString(setup_.user_id);
                const QString body = QStringLiteral("시스템 테스트에서 오류가 감지되었습니다.\n\n사용자: ") + id +
                                     QStringLiteral("\n사용자 이메일: ") + user_email + "\n\n" + m.body + "\n";
                const QString to = QString::fromStdString(setup_.support_email);
                const QString subject = QStringLiteral("[토비토비노트] 시스템 테스트 오류 보고 - ") + id;
                EmailWorker* report =
                    setup_.make_report_worker
                        ? setup_.make_report_worker(to, subject, body, setup_.logpath)
                        : new EmailWorker(0, to, subject, body, setup_.logpath,
                                          setup_.logpath ? QStringList{*setup_.logpath} : QStringList{});
                // No parent: it may outlive this run. It belongs to the GUI thread, whose event
                // loop deletes it once its own thread has ended; this thread has no loop.
                if (QCoreApplication::instance()) report->moveToThread(QCoreApplication::instance()->thread());
                // Connected before start(), so a worker that ends at once is still deleted.
                connect(report, &QThread::finished, report, &QObject::deleteLater);
                report->start();
                // After 5 s this check goes on and the report finishes by itself; its outcome does
                // not enter the result.
                report->wait(5000);
            } catch (const std::exception& e) {
                log::error(std::string("관리자 이메일 발송 오류: ") + e.what());
            }
        }
        if (sent) return QStringLiteral("✅ 성공 - 테스트 메일이 발송되었습니다 (SMTP 또는 서버 API 방식)");
        log::error("[시스템 테스트] 이메일 발송 실패: SMTP 및 서버 API 모든 방식 실패");
        return QStringLiteral("❌ 실패 - SMTP 및 서버 API 모든 방식 실패");
    } catch (const std::exception& e) {
        log::error(std::string("[시스템 테스트] 이메일 발송 오류: ") + e.what());
        return failure_line(QString::fromStdString(e.what()));
    }
}

bool SystemTestThread::try_email_with_backup(const QString& to, const QString& subject, const QString& body) {
    // A successful SMTP send ends the method here, so the server isn't asked to send the same mail
    // again.
    if (try_smtp_send(to, subject, body)) return true;
    log::warning("[시스템 테스트] SMTP 발송 실패, 서버 API 방식으로 재시도");
    if (try_server_send(to, subject, body)) return true;
    log::error("[시스템 테스트] 모든 이메일 발송 방식 실패: " + to.toStdString());
    return false;
}

bool SystemTestThread::try_smtp_send(const QString& to, const QString& subject, const QString& body) {
    if (_stop_requested) return false;
    const auto v = setup_.vault();
    const std::string password = get(v, "EMAIL_PASSWORD");
    // Without a password SMTP isn't attempted; false makes try_email_with_backup() go on to the
    // server API.
    if (password.empty()) {
        log::warning("[시스템 테스트] SMTP 비밀번호가 없어서 서버 방식으로 전환");
        return false;
    }
    // Declared outside the try for the catch: still empty there means that the message was not
    // built yet, otherwise the failure came after building.
    std::string text;
    const std::string from = get(v, "EMAIL_USER");
    try {
        mail::Message m;
        m.from = from;
        m.to = to.toStdString();
        m.subject = subject.toStdString();
        m.body = body.toStdString();
        text = mail::build(m, [](const std::string& w) { log::error(w); });
        // SMTP gets half of the limit, 15000 ms of the default 30000. A port that is no number
        // throws into the catch below.
        smtp_send(SmtpTarget{get(v, "SMTP_SERVER"), std::stoi(get(v, "SMTP_PORT", "587")), from, password,
                             setup_.ca_bundle, setup_.timeout_ms / 2},
                  from, to.toStdString(), text);
        return true;
    } catch (const std::exception& e) {
        log::error((text.empty() ? "[시스템 테스트] SMTP 전체 오류: " : "[시스템 테스트] SMTP 발송 오류: ") +
                   std::string(e.what()));
        return false;
    }
}

// Sends the mail through the web host's API. The body is escaped first and its line breaks are
// converted second; the other way round the inserted break tags would be escaped as well.
bool SystemTestThread::try_server_send(const QString& to, const QString& subject, const QString& body) {
    if (_stop_requested) return false;
    try {
        const auto v = setup_.vault();
        web::Request post;
        post.url = web::host_url(setup_.web_host, "/api/send_email_api.php");
        post.method = "POST";
        // The result mail is plain text built from check lines: escaped before it becomes HTML.
        post.body = Json{{"to_email", to.toStdString()},
                         {"subject", subject.toStdString()},
                         {"body_html", mail::line_breaks_to_br(mail::escape_html(body.toStdString()))},
                         {"api_key", get(v, "EMAIL_API_KEY")}}
                        .dump();
        post.headers = {"Content-Type: application/json"};
        // Multiplying before dividing keeps the whole-number arithmetic exact here: 30000 * 2 / 3
        // is 20000, while 2 / 3 alone would be 0.
        post.timeout_ms = post.connect_timeout_ms = setup_.timeout_ms * 2 / 3;
        post.ca_bundle = setup_.ca_bundle;
        const web::Response r = web::perform(post);
        if (!r.ok) throw std::runtime_error(r.kind);
        // Status 200 only says that the API answered. Whether it took the mail is read from the
        // body, where no value from mail_api_failure() means success.
        if (r.status != 200) {
            log::error("[시스템 테스트] 서버 API 호출 실패: HTTP " + std::to_string(r.status));
            return false;
        }
        const auto failure = mail::mail_api_failure(r.body);
        if (!failure) return true;
        log::error("[시스템 테스트] 서버 API 이메일 발송 실패: " + *failure);
        return false;
    } catch (const std::exception& e) {
        log::error(std::string("[시스템 테스트] 서버 API 이메일 발송 오류: ") + e.what());
        return false;
    }
}

}  // namespace tovi::app
