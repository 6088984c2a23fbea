// The lazy start: what runs 100 ms after the window is first shown.
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplashScreen>
#include <QTabWidget>
#include <QTimer>
#include <thread>

#include "app/mainwin/off_gui.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/styles.h"
#include "app/mainwin/temp_cleanup.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {

void WindowClass::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Whoever shows the window finishes the splash after show(): finishing here, before Qt has put the
    // window on the screen, waits out the splash's whole second for nothing.
    _splash = nullptr;
    // Each show before a successful setup arms another timer, so two quick shows can queue two
    // calls; the flag test in lazy_initialize turns the second away once the first has succeeded.
    // With this as the timer's context, a window destroyed within the 100 ms gets no call.
    if (!_lazy_initialized && isVisible())
        QTimer::singleShot(100, this, [this] { after_waits(this, [this] { lazy_initialize(); }); });
}

// The flag is set last, so an exception that reaches the catch leaves it false and the next show
// tries again. setup_advanced_ui catches standard exceptions itself, so a failure in there is
// logged and still counts as initialised.
void WindowClass::lazy_initialize() {
    if (_lazy_initialized) return;
    try {
        log::info("setup_advanced_ui() 호출...");
        setup_advanced_ui();
        log::info("setup_advanced_ui() 완료");
        log::info("load_initial_data_async() 호출...");
        load_initial_data_async();
        log::info("load_initial_data_async() 완료");
        _lazy_initialized = true;
        log::info("지연 초기화 완료");
    } catch (const std::exception& e) {
        log::error(std::string("지연 초기화 오류: ") + e.what());
        log::error(std::string("트레이스백: ") + e.what());
    }
}

// The steps share one try block: an exception that leaves setup_registration_ui skips the upload
// buttons and the tab styles. Those two catch standard exceptions of their own, so one failing
// doesn't stop the other.
void WindowClass::setup_advanced_ui() {
    log::info("[setup_advanced_ui] 시작");
    try {
        wire<QCommandLinkButton>("commandLinkButton_2", &QAbstractButton::clicked, [this] { poin_re(1, 1); });
        if (auto* label = w<QLabel>("label_61")) label->hide();
        setup_registration_ui();
        setup_pdf_upload_buttons();
        setup_tab_styles();
    } catch (const std::exception& e) {
        log::error(std::string("[setup_advanced_ui] 고급 UI 설정 오류: ") + e.what());
        log::error(std::string("[setup_advanced_ui] 트레이스백: ") + e.what());
    }
}

void WindowClass::setup_pdf_upload_buttons() {
    try {
        make_cleanup_tab();
        // Runs once right away with the same argument that pushButton_3 passes on a click.
        pdfup_set(1);
        using P = QPushButton;
        wire<P>("pushButton_3", &QAbstractButton::clicked, [this] { pdfup_set(1); });
        wire<P>("pushButton_4", &QAbstractButton::clicked, [this] { pdfupb_fi(); });
        wire<P>("pushButton", &QAbstractButton::clicked, [this] { dirse(); });
        wire<P>("pushButton_5", &QAbstractButton::clicked, [this] { start_file_processing(); });
        wire<P>("pushButton_13", &QAbstractButton::clicked, [this] { clear_tableutil(); });
        wire<P>("pushButton_14", &QAbstractButton::clicked, [this] { move_tableutil_row_up(); });
        wire<P>("pushButton_16", &QAbstractButton::clicked, [this] { move_tableutil_row_down(); });
        wire<P>("pushButton_17", &QAbstractButton::clicked, [this] { show_shading_settings_dialog(); });
        wire<P>("pushButton_18", &QAbstractButton::clicked, [this] { show_red_settings_dialog(); });
        wire<P>("pushButton_19", &QAbstractButton::clicked, [this] { show_handwriting_settings_dialog(); });
        for (const char* name : {"checkBox_24", "checkBox_25", "checkBox_26"})
            wire<QCheckBox>(name, &QCheckBox::stateChanged, [this] { update_settings_button_state(); });
        // stateChanged reports changes only, so this direct call covers the state the three boxes
        // already have.
        update_settings_button_state();
    } catch (const std::exception& e) {
        log::error(std::string("[setup_pdf_upload_buttons] 트레이스백: ") + e.what());
    }
}

void WindowClass::setup_tab_styles() {
    try {
        if (auto* tabs = w<QTabWidget>("tabWidget")) {
            tabs->setStyleSheet(styles::tab_style());
            // Connecting doesn't report the tab that is already open, so on_tab_changed first runs
            // through this connection at the next switch. tabWidget_2 gets the style alone.
            connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { on_tab_changed(index); });
        }
        if (auto* tabs = w<QTabWidget>("tabWidget_2")) tabs->setStyleSheet(styles::tab_style());
    } catch (const std::exception& e) {
        log::error(std::string("탭 스타일 설정 오류: ") + e.what());
    }
}

// The thread is detached, so nothing waits for it and it ends with the process, even in the middle
// of the work. It captures the clock by value and not this, so it uses no window member.
void WindowClass::cleanup_temp_folders_async() {
    std::thread([clock = seams().clock] {
        // An exception leaving a thread's function would end the whole program, so the catch has
        // to sit inside the lambda.
        try {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            cleanup_old_temp_folders(QDir::tempPath(), clock->now());
        } catch (const std::exception& e) {
            log::error(std::string("백그라운드 임시 폴더 정리 중 오류: ") + e.what());
        }
    }).detach();
}

}  // namespace tovi::app
