#pragma once
// The main window `WindowClass`: a Qt main window built from the form
// "ui_img/토비토비노트.ui", every widget of the form reachable under its
// object name (w<T>("pushButton_27")).
//
// Its operations are defined by feature, one file each: construction and the
// pre-sign-in wiring (window.cpp), the lazy start (lazy_start.cpp), help links
// (help_links.cpp), navigation and closing (navigation.cpp), notices and
// notifications (notices.cpp), the modes (modes.cpp), output folders
// (folders.cpp), the start-up queries (sql_worker.cpp), support mail
// (mail_window.cpp), the version check and update (update_check.cpp) and the
// self-test (selftest_window.cpp). Operations that later
// features fill in are declared here with empty bodies (later.cpp) so that
// every wiring table is complete.
//
// Everything runs on the GUI thread. Workers are owned by the window until
// they have ended; a handle never destroys a running thread.
//
// The window reaches the outside services only through the clients handed
// to its constructor (the process default unless a test hands in others),
// and the rest of the outside (boxes, dialogs, browser, exit, clock, the
// machine, the update's downloads, the form) only through the seams handed
// in beside them; the units it owns get the same bundle and seams.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "app/mainwin/account_area.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/selftest_thread.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/window_seams.h"
#include "engine/job/job_options.h"
#include "engine/services/clients.h"

class QSplashScreen;
class QMovie;
class QTimer;
class QTabWidget;
class QLabel;
class QCloseEvent;
class QHBoxLayout;
class QMessageBox;
class QShowEvent;
class QDragEnterEvent;
class QDropEvent;

namespace tovi::cleanup {
class CleanupTab;
class MessageBoxes;
}  // namespace tovi::cleanup
namespace tovi::macro {
class MacroProcessThread;
}

namespace tovi::app {

class SqlWorker;
class ToviFolderDialog;
class OutlineSettingsWidget;

class WindowClass : public QMainWindow {
    Q_OBJECT
public:
    using ToviFolderDialog = tovi::app::ToviFolderDialog;

    // Builds the window from the form of `seams`.
    explicit WindowClass(QSplashScreen* splash = nullptr, QWidget* parent = nullptr,
                         Clients clients = Clients::process_default(), WindowSeams seams = {});
    ~WindowClass() override;

    // The window's outside services and its other ways out.
    const Clients& clients() const { return clients_; }
    const Seams& seams() const { return seams_.ui; }
    UpdateLayer& update_layer() { return seams_.update; }
    // The gateway calls of gateway.h on the window's clients.
    std::optional<Json> query(const std::string& sql, const Json& params = Json()) const;
    std::optional<Json> mysqll_any(const std::string& sql, const Json& params = Json()) const;

    // The form's widget or action named `name`, or nullptr.
    template <class T>
    T* w(const QString& name) const {
        return findChild<T*>(name);
    }

    // --- start-up and construction
    void lazy_initialize();
    void setup_advanced_ui();
    void setup_basic_events();
    void setup_pdf_upload_buttons();
    void setup_tab_styles();
    void setup_loading_animation();
    void cleanup_temp_folders_async();
    void setup_clickable_labels();
    void setup_text_label_click(QLabel* label, const QString& label_name, const QString& url);
    void setup_image_label_click(QLabel* label, const QString& label_name, const QString& url);
    void handle_initialization_error(const QString& e);
    bool lazy_initialized() const { return _lazy_initialized; }

    // --- post-login wiring, navigation and closing
    void loginseting_nomal(int pg = 0);
    void loginseting();
    bool account_wired() const { return account_wired_; }
    void smart_navigate(std::optional<int> target_page = std::nullopt, std::optional<int> target_tab = std::nullopt,
                        std::function<void()> callback_func = nullptr);
    void goto_pdf_and_highlight_checkbox();
    void goto_hwp_tab3_and_highlight();
    void goto_hwp_tab4_and_highlight();
    void goto_hwp_tab5_and_highlight();
    void highlight_tab_with_effect(QTabWidget* tab_widget, const QString& tab_name);
    void openfolder(const QString& 종류 = QStringLiteral("h"));
    // Opens an address in the browser; failures are logged.
    void open_url(const QString& url);

    // --- notices, notifications, modes
    void info(const Json& rows);
    void hwwin();
    void fnaltpahide();
    void 알림();
    void setup_mode_toggle();
    void toggle_application_mode();
    void load_user_mode();
    void update_button_texts();
    void update_tab_settings();
    void update_event_image();
    void save_user_mode();
    void update_ui_for_loaded_mode();
    QString window_title() const;

    // --- output folders
    void select_and_save_tovi_folder();
    bool check_folder_writable(const QString& folder_path);
    // False after a failed write (its box was shown).
    bool save_folder_to_registry(const QString& key_name, const QString& folder_path);
    std::optional<QString> load_folder_from_registry(const QString& key_name);

    // --- start-up queries
    void load_initial_data_async();
    void handle_sql_result(const Json& rows, const QString& identifier);
    void handle_sql_error(const QString& error_message, const QString& identifier);
    SqlWorker* sql_worker(const QString& identifier) const;

    // --- support: the version check, mail and the self-test (not yet an area)
    void hwsq();
    // Starts one mail and returns at once (app/mainwin/mail_window.cpp); the
    // outcome comes to handle_email_finished or handle_email_error.
    void send_email(const QString& to, const QString& subject, const QString& body, const QStringList& files = {},
                    int pno = 0);
    void errr(int a);
    void dirfind();
    void run_system_test();
    // The update failure dialog (app/mainwin/update_check.cpp).
    void _show_update_failure_message(const QString& 루미셈 = {}, const QString& error_details = {});
    // The version check (app/mainwin/update_check.cpp).
    void verck(QWidget* window, const QString& 루미셈, int re = 0);

    // --- macro tab (not yet an area)
    void start_macro_process(const QString& kind);
    void on_tab_changed(int index);

    // --- clean-up tab (app/cleanup_gui/cleanup_tab.h)
    void start_file_processing();
    void clear_tableutil();
    void move_tableutil_row_up();
    void move_tableutil_row_down();
    void show_shading_settings_dialog();
    void show_red_settings_dialog();
    void show_handwriting_settings_dialog();
    void update_settings_button_state();

    // Window attributes.
    QSplashScreen* _splash = nullptr;
    std::optional<QStringList> cached_hwp_fonts;
    QMovie* movie1 = nullptr;
    // Tab 1: its controls, the preview records and the run (app/mainwin/cleanup.cpp).
    cleanup::CleanupTab* cleanup_tab = nullptr;
    WorkerHandle file_process_worker;
    QPointer<QTimer> highlight_timer;
    int highlight_count = 0;
    QString original_stylesheet;
    // update and mail
    void handle_email_finished(bool success, const QString& message, int pno);
    void handle_email_error(const QString& error_message);
    void disable_email_buttons();
    void restore_button_states();
    void update_image_thumbnails();
    QWidget* create_thumbnail_widget(const QString& image_path);
    void remove_image_by_path(const QString& image_path);
    void clear_thumbnails();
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
    // Stops the macro, clean-up, poller, conversion and upload workers and
    // waits for each as closing does; true when one is still running.
    bool stop_workers();
    // self-test (app/mainwin/selftest_window.cpp)
    void check_system_test_needed();
    void show_system_test_recommendation();
    void highlight_test_button();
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

    // --- account (account_area.h), forwarded
    AccountArea& account() const { return *account_; }
    void process_auto_login_result(const Json& rows);
    void loginb();
    void logout();
    void _reset_login_ui();
    void loginset(const QString& 설정, const std::optional<Json>& 띄);
    void seth();
    void seth_ch();
    void fontzz();
    void dpich();
    void rowcont();
    void h단선택(const QString& n, int ch = 0);
    void setup_registration_ui();
    void toggle_email_domain_input();
    void idvid();
    void pwvre();
    void pwvpw();
    void em();
    void pin();
    void newlog();
    void pwck();
    void pwch();

    // --- jobs (jobs_area.h), forwarded
    JobsArea& jobs() const { return *jobs_; }
    void tablere(const QString& id, long long 고유번호, int a, int b);
    void prref();
    void prre();
    void nex();
    void nexf(const QString& id, long long 고유번호);
    void bt_del();
    void firstwo();
    void setup_periodic_job_check();
    void check_for_pending_jobs();
    void fnc_changed(const QString& kind, int a, int b);
    void work_th(int po, int 이동, const QString& fi, const QString& er);
    void errinfo(const QString& err);
    void pring(const QString& fi, int percent);
    void poin_re(int a, int b);
    void _on_point_result(int balance);
    void _on_point_failure(const QString& error);
    void but_en();
    void workingg(int a);
    void hwps();
    QList<int> get_selected_rows();
    void hwps_lite(const QList<int>& rows);
    void hwps_normal(const QList<int>& rows);
    JobsArea::FileResult process_single_file(int row_index);
    bool runing(const QString& pdfid, const JobsArea::StartOptions& o, const QString& 작업종류, const QString& 일련);
    void show_processing_result(const QStringList& successful_files, const QStringList& failed_files,
                                const QString& title);
    void handle_column_choice_request_from_hwp(const QString& 파일명, int 단, int 예측단);
    void wota(const QString& pr, int 행수);
    void wore(const QString& 결과, const QString& 파일명, const QString& pdfid, int 행수);
    void wore2(const QString& 결과, const QString& 오류정보, const QString& pdfid, int 행수);
    void ending(const QString& 파일명, const QString& pdfid);
    void fai(const QString& 파일명, const QString& pdfid);
    void fai2(const QString& 파일명, const QString& pdfid);
    void pdf_table();
    std::optional<long long> page_ck(int i);
    void pdfup1(const QString& id, long long 고유번호, const QString& 루미셈);
    void pdfup(const QString& id, long long 고유번호, const QString& 루미셈);
    void fiup(const QStringList& file, const QStringList& page, const QStringList& 파명, const QStringList& 작업pa,
              const QStringList& p단, int rowi);
    void pdfup_set(int a);
    void pdfupb_reset();
    void pdfupb_fi();
    bool check_upload_status();
    void dirse();
    void show_payment_options(const QString& kind);
    void open_tovitovi_scan();

    // macro tab (macro_tab.cpp): settings form, drop lists and the macro run
    void load_macro_settings();
    QStringList get_hwp_available_fonts();
    void method();
    void method_save();
    void method_load();
    void method_end1();
    void method_end2();
    static QString get_text_color(const QString& colour);
    void select_color_for_pushButton_20();
    void clear_hwp_list2();
    void clear_hwp_lists();
    void open_outline_number_settings();
    // Makes the thread of one start (mode, documents, settings text, answer
    // documents); tests put their own thread here.
    using MacroThreadMaker = std::function<macro::MacroProcessThread*(
        const QString&, const QStringList&, const QString&, const std::optional<QStringList>&)>;
    MacroThreadMaker macro_thread_maker;
    std::optional<std::array<int, 3>> selected_color_20;
    QPointer<OutlineSettingsWidget> outline_settings_widget;

signals:
    void column_choice_interaction_done();

public slots:
    void on_tableWidget_5_cellChanged(int row, int column);
    void on_pushButton_27_clicked();
    // macro tab: the thread's reports
    void macro_process_ing(const QString& message);
    void macro_process_ing2(const QString& message);
    void macro_process_finished(const QString& title, const QString& message);
    void macro_process_error(const QString& title, const QString& message, const QString& mode);

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Puts the form's widgets, menu bar and actions on this window.
    void build_from_form();
    // Constructor steps under the failure guard.
    void construct();
    // Connects `signal` of widget `name` to `slot` when the form has it.
    template <class W, class Signal, class Slot>
    void wire(const QString& name, Signal signal, Slot slot) {
        if (auto* widget = w<W>(name)) connect(widget, signal, this, slot);
    }
    void set_page(int page);
    void make_cleanup_tab();
    void set_window_icon_for_mode();

    const Clients clients_;
    WindowSeams seams_;
    // The clean-up tab's boxes, through this window's box seam.
    std::unique_ptr<cleanup::MessageBoxes> cleanup_boxes_;
    bool _lazy_initialized = false;
    std::map<QString, QPointer<SqlWorker>> sql_workers_;

    // The areas, built before the form and kept across a rebuilt form.
    void make_areas();
    std::unique_ptr<AccountArea> account_;
    std::unique_ptr<JobsArea> jobs_;

    // post-login wiring
    void connect_wiring_group(char group);
    bool account_wired_ = false;

    // macro tab
    void set_macro_buttons(bool enabled, const QString& text);
    void macro_thread_ended();
    void raise_macro_counter();
    bool macro_tab_wired_ = false;
    bool macro_form_wired_ = false;
    bool macro_form_loading_ = false;
    std::optional<Qt::WindowFlags> macro_saved_flags_;
};

// The temporary-password mail (HTML; the id and password escaped).
QString temporary_password_html(const QString& id, const QString& temp_pw, const QString& site_url);

}  // namespace tovi::app
