#pragma once
// The support area of the main window: the version check and the forced
// update with its installer download (update_check.cpp), support mail with
// the error-report page and its pictures (mail_window.cpp), and the system
// self-test seen from the window (selftest_window.cpp).
//
// It owns: the update's outside effects (UpdateLayer), the mail worker of the
// latest mail and the pictures chosen for the report, the self-test's box,
// thread and conversion result. It reaches the rest of the window through
// SupportLinks.
//
// GUI thread only: the installer download blocks it, under the wait cursor,
// for at most its time-outs, and so does the self-test's conversion (a local
// event loop of at most hwp_test_limit). The mail and self-test workers'
// signals arrive queued.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/mainwin/area.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/selftest_thread.h"
#include "app/mainwin/update_check.h"
#include "engine/job/job_options.h"

class QHBoxLayout;
class QMessageBox;
class QThread;

namespace tovi::app {

// What the support area asks of the rest of the window; an empty one is skipped.
struct SupportLinks {
    // Stops the window's workers and waits for each, before the installer takes over.
    std::function<void()> stop_workers;
    // Removes the web pages that carry the password, before the process ends.
    std::function<void()> remove_scan_pages;
    // The end of a temporary-password mail (true when it was delivered).
    std::function<void(bool sent)> password_mail_reported;
};

class SupportArea : public WindowArea {
    Q_OBJECT
public:
    SupportArea(QWidget& form, Clients clients, Seams seams, UpdateLayer update, SessionState& session,
                SupportLinks links, QObject* parent = nullptr);
    ~SupportArea() override;

    // --- version check and update
    // The boxes and the download's wait cursor stand over `window` (the form when null).
    void verck(QWidget* window, const QString& 루미셈, int re = 0);
    std::optional<QString> download_setup_installer(QWidget* parent_widget = nullptr);
    void _show_update_failure_message(const QString& 루미셈 = {}, const QString& error_details = {});
    void hwsq();
    UpdateLayer& update_layer() { return update_; }

    // --- support mail
    // Starts one mail and returns at once; the outcome comes to
    // handle_email_finished or handle_email_error.
    void send_email(const QString& to, const QString& subject, const QString& body, const QStringList& files = {},
                    int pno = 0);
    void handle_email_finished(bool success, const QString& message, int pno);
    void handle_email_error(const QString& error_message);
    void disable_email_buttons();
    void restore_button_states();
    void errr(int a);
    void dirfind();
    void update_image_thumbnails();
    QWidget* create_thumbnail_widget(const QString& image_path);
    void remove_image_by_path(const QString& image_path);
    void clear_thumbnails();
    void on_pushButton_27_clicked();
    void mail(const QString& to, const QString& msgt, int pno, const QString& 종류,
              const std::optional<QString>& temp_pw = std::nullopt);
    // Builds the worker of one mail; tests put one pointed at the stand-ins.
    using EmailWorkerFactory =
        std::function<EmailWorker*(int pno, const QString& to, const QString& subject, const QString& body,
                                   const std::optional<QString>& logpath, const QStringList& attachment)>;
    EmailWorkerFactory make_email_worker;
    QPointer<EmailWorker> email_worker;
    QStringList selected_images;
    QPointer<QHBoxLayout> thumbnail_layout;

    // --- self-test
    void check_system_test_needed();
    void show_system_test_recommendation();
    void highlight_test_button();
    void run_system_test();
    QString test_hwp_in_main_thread();
    void update_test_progress(const QString& test_name, const QString& result);
    void cancel_test();
    void show_test_results(const QString& final_result);
    void log_system_test_results(const QString& final_result, int success_count, int fail_count);
    void handle_test_result_button(const QString& caption);
    void update_test_completion_status();
    void restore_test_button_style();
    QPointer<QMessageBox> test_dialog;
    QPointer<SystemTestThread> system_test_thread;
    std::optional<QString> hwp_test_result;
    bool hwp_test_completed = false;
    // How long the conversion check waits for its result, and what the worker
    // thread gets; tests shorten the one and point the other at stand-ins.
    std::chrono::milliseconds hwp_test_limit{50000};
    std::function<SelfTestSetup()> self_test_setup;
    // Starts the test conversion and reports its `relu` through the callback
    // (queued to the GUI thread); empty: the engine's hwpwork.
    using TestConversion = std::function<QThread*(
        const HwpJobOptions& options, std::function<void(const QString& 결과, const QString& 파일명)> done)>;
    TestConversion start_test_conversion;

private:
    UpdateLayer update_;
    SupportLinks links_;
};

// The temporary-password mail (HTML; the id and password escaped).
QString temporary_password_html(const QString& id, const QString& temp_pw, const QString& site_url);

// The support area's designed operations on the main window, each a one-line
// forward (window_areas.cpp). `WindowClass` holds the area through this base.
class SupportForwards {
public:
    SupportArea& support() const { return *support_; }

    void verck(QWidget* window, const QString& 루미셈, int re = 0);
    void _show_update_failure_message(const QString& 루미셈 = {}, const QString& error_details = {});
    void hwsq();
    void send_email(const QString& to, const QString& subject, const QString& body, const QStringList& files = {},
                    int pno = 0);
    void handle_email_finished(bool success, const QString& message, int pno);
    void handle_email_error(const QString& error_message);
    void disable_email_buttons();
    void restore_button_states();
    void errr(int a);
    void dirfind();
    void update_image_thumbnails();
    QWidget* create_thumbnail_widget(const QString& image_path);
    void remove_image_by_path(const QString& image_path);
    void clear_thumbnails();
    void mail(const QString& to, const QString& msgt, int pno, const QString& 종류,
              const std::optional<QString>& temp_pw = std::nullopt);
    void check_system_test_needed();
    void show_system_test_recommendation();
    void highlight_test_button();
    void run_system_test();
    QString test_hwp_in_main_thread();
    void update_test_progress(const QString& test_name, const QString& result);
    void cancel_test();
    void show_test_results(const QString& final_result);
    void log_system_test_results(const QString& final_result, int success_count, int fail_count);
    void handle_test_result_button(const QString& caption);
    void update_test_completion_status();
    void restore_test_button_style();

protected:
    SupportForwards() = default;
    ~SupportForwards() = default;
    std::unique_ptr<SupportArea> support_;
};

}  // namespace tovi::app
