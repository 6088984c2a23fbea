#pragma once
// The main window `WindowClass`: a Qt main window built from the form
// "ui_img/토비토비노트.ui", every widget of the form reachable under its
// object name (w<T>("pushButton_27")).
//
// The window itself is the shell: construction and the pre-sign-in wiring
// (window.cpp), the lazy start (lazy_start.cpp), help links (help_links.cpp),
// the post-login wiring (account_wiring.cpp), navigation and closing
// (navigation.cpp), notices and the modes (notices.cpp, modes.cpp), output
// folders (folders.cpp), the start-up queries and their router
// (sql_worker.cpp) and the clean-up tab's controller (cleanup.cpp). The rest
// are its areas, each a class of its own built from the form, the clients,
// the seams and the session: AccountArea, JobsArea, SupportArea and MacroTab.
// The window builds and links them (window_areas.cpp); each area's designed
// operations stay callable on the window through a small base beside the
// area (AccountForwards, JobsForwards, SupportForwards, MacroForwards), which
// holds the area and forwards each in one line.
//
// Everything runs on the GUI thread. Workers are owned by the window or the
// area that started them until they have ended; a handle never destroys a
// running thread.
//
// The window reaches the outside services only through the clients handed
// to its constructor (the process default unless a test hands in others),
// and the rest of the outside (boxes, dialogs, browser, exit, clock, the
// machine, the update's downloads, the form) only through the seams handed
// in beside them; its areas get the same clients and seams.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/mainwin/account_area.h"
#include "app/mainwin/jobs_area.h"
#include "app/mainwin/macro_tab.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/support_area.h"
#include "app/mainwin/window_seams.h"
#include "engine/services/clients.h"

class QSplashScreen;
class QMovie;
class QTimer;
class QTabWidget;
class QLabel;
class QCloseEvent;
class QShowEvent;
class QDragEnterEvent;
class QDropEvent;

namespace tovi::cleanup {
class CleanupTab;
class MessageBoxes;
}  // namespace tovi::cleanup

namespace tovi::app {

class SqlWorker;
class ToviFolderDialog;

class WindowClass : public QMainWindow,
                    public AccountForwards,
                    public JobsForwards,
                    public SupportForwards,
                    public MacroForwards {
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
    // Stops the macro, clean-up, poller, conversion and upload workers and
    // waits for each as closing does; true when one is still running.
    bool stop_workers();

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

    // --- start-up queries and the pending-job check, routed by identifier
    void load_initial_data_async();
    void handle_sql_result(const Json& rows, const QString& identifier);
    void handle_sql_error(const QString& error_message, const QString& identifier);
    SqlWorker* sql_worker(const QString& identifier) const;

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
    QMovie* movie1 = nullptr;
    // Tab 1: its controls, the preview records and the run (app/mainwin/cleanup.cpp).
    cleanup::CleanupTab* cleanup_tab = nullptr;
    WorkerHandle file_process_worker;
    QPointer<QTimer> highlight_timer;
    int highlight_count = 0;
    QString original_stylesheet;

signals:
    void column_choice_interaction_done();

public slots:
    void on_tableWidget_5_cellChanged(int row, int column);
    void on_pushButton_27_clicked();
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
    // Builds and links the areas, before the form: they outlive a rebuilt form.
    void make_areas();
    // Connects `signal` of widget `name` to `slot` when the form has it.
    template <class W, class Signal, class Slot>
    void wire(const QString& name, Signal signal, Slot slot) {
        if (auto* widget = w<W>(name)) connect(widget, signal, this, slot);
    }
    void set_page(int page);
    void make_cleanup_tab();
    void set_window_icon_for_mode();
    void connect_wiring_group(char group);

    const Clients clients_;
    WindowSeams seams_;
    // The clean-up tab's boxes, through this window's box seam.
    std::unique_ptr<cleanup::MessageBoxes> cleanup_boxes_;
    bool _lazy_initialized = false;
    bool account_wired_ = false;
    std::map<QString, QPointer<SqlWorker>> sql_workers_;
};

}  // namespace tovi::app
