#pragma once
// `SystemTestThread`: the self-test's worker. It runs the file-transfer
// check, hands on the conversion check's line (made on the GUI thread before
// it starts), runs the database check and the mail check with its result
// mail and, when something important failed, a report to support.
//
// Threads: constructed on the GUI thread with copies of everything it needs
// (SelfTestSetup); run() and the checks on its own thread; stop() from the
// GUI thread sets an atomic flag that the run looks at between and inside
// the checks. A stopped run sends no test_finished. The report to support
// runs on a further EmailWorker, waited for up to 5 s and kept alive until
// it ends (it deletes itself).

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/mainwin/mail_worker.h"
#include "app/mainwin/session_state.h"

namespace tovi::app {

struct SelfTestSetup {
    // The module's settings dictionary (SFTP values) and, for each mail try,
    // the vault read afresh.
    std::map<std::string, std::string> config;
    std::function<std::map<std::string, std::string>()> vault;
    // The database check's query (no result when the gateway gave none).
    std::function<std::optional<Json>(const std::string& sql, const Json& params)> query;
    std::string user_id;
    std::string support_email;
    std::string blog_url;
    std::string web_host;  // FTPUR, the mail API's host
    std::string sftp_host_key;
    std::string ca_bundle;
    std::optional<QString> logpath;
    // Where the test download goes ("ToviToviNote" in the local application
    // data folder).
    std::filesystem::path local_folder;
    std::function<std::chrono::system_clock::time_point()> now;
    long timeout_ms = 30000;  // HTTPS and SMTP limits; tests shorten them
    // Builds the report-to-support worker; empty: a real EmailWorker.
    std::function<EmailWorker*(const QString& to, const QString& subject, const QString& body,
                               const std::optional<QString>& logpath)>
        make_report_worker;
};

class SystemTestThread : public QThread {
    Q_OBJECT
public:
    SystemTestThread(QObject* parent, const QString& user_email, const std::optional<QString>& hwp_result,
                     SelfTestSetup setup);

    void stop() { _stop_requested = true; }
    bool stop_requested() const { return _stop_requested; }

    QString test_ftp_connection();
    QString test_hwp_execution();
    QString test_database_connection();
    QString test_email_sending_with_results(const QStringList& previous_results);
    bool try_email_with_backup(const QString& to, const QString& subject, const QString& body);
    bool try_smtp_send(const QString& to, const QString& subject, const QString& body);
    bool try_server_send(const QString& to, const QString& subject, const QString& body);

    // The result mail's subject and body for the three lines before it (the
    // mail check counts itself as passed), and whether it carries warnings.
    struct ResultMail {
        QString subject;
        QString body;
        bool warnings = false;
    };
    ResultMail result_mail(const QStringList& previous_results) const;

    QString user_email;
    std::optional<QString> hwp_result;

signals:
    void test_progress(const QString& test_name, const QString& result);
    void test_finished(const QString& final_result);

protected:
    void run() override;

private:
    SelfTestSetup setup_;
    std::atomic<bool> _stop_requested{false};
};

// "❌ 실패 - " and the first 50 characters of `error` and "...".
QString failure_line(const QString& error);

}  // namespace tovi::app
