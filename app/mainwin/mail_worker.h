#pragma once
// `EmailWorker`: delivers one mail on its own thread, first over SMTP (two
// tries, STARTTLS required, certificate and host name verified against the
// CA bundle), then through the service's mail API (three tries with their
// pauses and growing time-outs). It reports once: `finished` when a way
// delivered the mail, `error` when both failed.
//
// Threads: constructed on the owner's thread (the settings are read there),
// `run` on the worker's thread, touching only the worker's own fields, the
// log file and the network. The owner connects both signals before start()
// and keeps the object alive until QThread::finished; it must not have a
// parent on another thread. Pauses go through the `Sleep` handed in, so that
// tests see the schedule without waiting. No password or key is ever logged.

#include <QString>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tovi::app {

using Sleep = std::function<void(std::chrono::milliseconds)>;

// The real pause.
Sleep real_sleep();

struct MailSettings {
    std::string EMAIL_SENDER;
    std::optional<std::string> EMAIL_PASSWORD;
    std::string SMTP_SERVER;
    int SMTP_PORT = 587;
    std::string SERVER_EMAIL_API;  // https address of "/api/send_email_api.php"
    std::string EMAIL_API_KEY;
    std::string ca_bundle;  // "" for the default store
    // Time limits; tests shorten them.
    long smtp_timeout_ms = 20000;
    long api_timeout_ms = 20000;  // first try; each further try adds api_timeout_step_ms
    long api_timeout_step_ms = 10000;
};

// The settings from the vault table: a missing key takes its default, a
// present but empty one stays empty. `support_email` is the sender's default,
// `web_host` (FTPUR) the mail API's host. Throws std::invalid_argument when
// "SMTP_PORT" holds no number.
MailSettings mail_settings_from(const std::map<std::string, std::string>& vault, const std::string& support_email,
                                const std::string& web_host, const std::string& ca_bundle);

class EmailWorker : public QThread {
    Q_OBJECT
public:
    // Reads the settings from the process-wide vault; when that fails as a
    // whole the log gets "이메일 설정 로딩 오류: {e}" and the defaults hold
    // (no password, so only the mail API remains).
    EmailWorker(int pno, const QString& to, const QString& subject, const QString& body,
                const std::optional<QString>& logpath, const QStringList& attachment, QObject* parent = nullptr);
    // With settings and a pause of the caller's.
    EmailWorker(MailSettings settings, Sleep sleep, int pno, const QString& to, const QString& subject,
                const QString& body, const std::optional<QString>& logpath, const QStringList& attachment,
                QObject* parent = nullptr);

    // The two ways, each true on delivery (worker thread).
    bool try_smtp_send();
    bool try_server_send();

    const MailSettings& settings() const { return settings_; }
    const QStringList& attachments() const { return attachments_; }
    // True when the body goes as HTML: only the temporary-password mail does,
    // told by its subject, whatever the member's text holds.
    bool body_is_html() const;

signals:
    void finished(bool success, const QString& subject, int pno);
    void error(const QString& message);

protected:
    void run() override;

private:
    MailSettings settings_;
    Sleep sleep_;
    int pno_;
    QString to_, subject_, body_;
    std::optional<QString> logpath_;
    QStringList attachments_;
};

}  // namespace tovi::app
