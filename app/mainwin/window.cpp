// Construction of the main window and its pre-sign-in wiring.
#include "app/mainwin/window.h"

#include <QAction>
#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>

#include "app/cleanup_gui/cleanup_tab.h"
#include "app/cleanup_gui/message_boxes.h"
#include "app/mainwin/account_area.h"
#include "app/mainwin/form.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/load_steps.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/outline_settings.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/sql_worker.h"
#include "engine/services/core_state.h"
#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {

namespace {
// How long the end of start-up waits for its report mail.
constexpr unsigned long kReportMailWaitMs = 60000;
}  // namespace

QString data_file(const char* relative) { return QString::fromStdString(resource_path(relative)); }

// Only construct() is guarded: an exception from make_areas() or init_core() leaves the
// constructor, while one from the form or its wiring goes to handle_initialization_error(), which
// retries or asks for the program to end. The areas are made before the form and only once, so a
// retry reuses them.
WindowClass::WindowClass(QSplashScreen* splash, QWidget* parent, Clients clients, WindowSeams seams)
    : QMainWindow(parent), _splash(splash), clients_(std::move(clients)), seams_(std::move(seams)) {
    log::info("WindowClass 초기화 시작");
    _lazy_initialized = false;
    // Files dragged from other programs reach dropEvent only when the window takes drops.
    setAcceptDrops(true);
    make_areas();
    const SessionState& s = session();
    core::init_core(s.토비토비완료.toStdString(), 0, s.루미셈.toStdString(), s.할인종료.toStdString(), s.is_lite_mode,
                    s.고유번호, s.id.toStdString(), s.버전.toStdString());
    log::info("WindowClass UI 설정 시작");
    try {
        construct();
    } catch (const std::exception& e) {
        log::error(std::string("메인 화면 초기화 오류: ") + e.what());
        log::error_with_trace("트레이스백:", e.what());
        handle_initialization_error(QString::fromUtf8(e.what()));
    }
}

WindowClass::~WindowClass() {
    // The tab goes before the boxes it was handed.
    delete cleanup_tab;
    // A query thread destroyed while it runs would abort the process; each is
    // bounded by the gateway's time-out.
    for (SqlWorker* worker : findChildren<SqlWorker*>()) worker->wait();
    // The areas go before the window's own members, which their links reach.
    macro_tab_.reset();
    jobs_.reset();
    account_.reset();
    support_.reset();
}

std::optional<Json> WindowClass::query(const std::string& sql, const Json& params) const {
    return app::query(clients_, sql, params);
}

std::optional<Json> WindowClass::mysqll_any(const std::string& sql, const Json& params) const {
    return app::mysqll_any(clients_, sql, params);
}

// The built form is a temporary window that serves as a donor: its actions, central widget and
// bars are reparented here, and whatever was not taken is destroyed with it on return. A missing
// form factory throws, which the constructor turns into the error box.
void WindowClass::build_from_form() {
    if (!seams_.form) throw std::runtime_error("the window was given no form");
    const std::unique_ptr<QMainWindow> form = build_form(seams_.form());
    // Take the form's parts over; the actions must become this window's children
    // so that they are found by name.
    const auto actions = form->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction* a : actions) a->setParent(this);
    if (QWidget* central = form->centralWidget()) setCentralWidget(central);
    // QMainWindow::menuBar() makes an empty bar when there is none, so this differs from the
    // status bar below, which is looked up to avoid that.
    if (QMenuBar* bar = form->menuBar()) setMenuBar(bar);
    // statusBar() would make one; a form without a status bar leaves the window without one.
    if (auto* status = form->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) setStatusBar(status);
    setObjectName(form->objectName());
    // The form's size, or the screen's room when that is smaller.
    QSize size = form->size();
    // Width and height are limited separately: a 1000x900 form on a screen with 1366x728 available
    // becomes 1000x728. Without a primary screen the form's size stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    setMinimumSize(form->minimumSize());
    setStyleSheet(form->styleSheet());
    // Must follow the adoption above, because Qt matches slot names against the children the
    // window has at this moment.
    QMetaObject::connectSlotsByName(this);
}

// Runs once from the constructor and again for each retry, so whatever it creates must be among
// the children that handle_initialization_error() deletes. The form comes first since the later
// steps look its widgets up by name.
void WindowClass::construct() {
    log::info("UI 파일 로드 시작");
    build_from_form();
    log::info("UI 파일 로드 완료");

    set_page(6);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(window_title());
    if (_splash) log::info("스플래시 화면은 메인 창이 보이면 닫힙니다");
    set_window_icon_for_mode();
    menuBar()->hide();
    setup_loading_animation();
    setup_basic_events();
    setup_mode_toggle();
    setup_periodic_job_check();
    // The window is the timer's context object, so nothing fires if it is destroyed within the ten
    // seconds.
    QTimer::singleShot(10000, this, [this] { after_waits(this, [this] { cleanup_temp_folders_async(); }); });
    // More than two tabs means that indexes 1 and 2 both exist; with two tabs or fewer, nothing is
    // hidden.
    if (auto* tabs = w<QTabWidget>("tabWidget"); tabs && tabs->count() > 2) {
        tabs->setTabVisible(1, false);
        tabs->setTabVisible(2, false);
    }
}

// The three values are filled in by a single arg() call, so a percent sign inside one of them is
// not taken for another placeholder. Version 3.1 in lite mode gives "V3.1 - Lite 모드-" followed by
// `up`.
QString WindowClass::window_title() const {
    const SessionState& s = session();
    return QStringLiteral("◆◆토비토비노트 통합 V%1 - %2-%3")
        .arg(s.버전, s.is_lite_mode ? QStringLiteral("Lite 모드") : QStringLiteral("일반 모드"), s.up);
}

void WindowClass::set_window_icon_for_mode() {
    setWindowIcon(
        ui_icon(QString::fromUtf8(session().is_lite_mode ? "ui_img/토비토비노트_lite.png" : "ui_img/xhql.ico")));
}

// Does nothing when the stack is absent, and Qt ignores an index outside its pages, so a wrong
// number leaves the current page showing.
void WindowClass::set_page(int page) {
    if (auto* stack = w<QStackedWidget>("stackedWidget")) stack->setCurrentIndex(page);
}

// A failure here is caught and logged, so an unreadable animation does not count as a failed
// construction and the window opens without it.
void WindowClass::setup_loading_animation() {
    try {
        auto* label = w<QLabel>("label_66");
        if (!label) return;
        movie1 = new QMovie(ui_picture_path(QStringLiteral("ui_img/로딩.gif")), QByteArray(), this);
        if (!movie1->isValid()) throw std::runtime_error("ui_img/로딩.gif cannot be read");
        // Decoded frames are kept, so each further loop of the animation needs no new decoding.
        movie1->setCacheMode(QMovie::CacheAll);
        movie1->setScaledSize(QSize(50, 50));
        label->setMovie(movie1);
        movie1->start();
    } catch (const std::exception& e) {
        log::error(std::string("로딩 애니메이션 설정 오류: ") + e.what());
    }
}

// Connects the form's widgets, found by object name, to page changes and to the account, macro and
// browser actions. Renaming a widget in the form means changing its name here too.
void WindowClass::setup_basic_events() {
    using B = QCommandLinkButton;
    // exit(0) makes the event loop return, so the code after exec() still runs.
    for (const char* name : {"commandLinkButton_18", "commandLinkButton_24"})
        wire<B>(name, &QAbstractButton::clicked, [] { QCoreApplication::exit(0); });
    wire<B>("commandLinkButton_4", &QAbstractButton::clicked, [this] { set_page(9); });
    wire<B>("commandLinkButton_3", &QAbstractButton::clicked, [this] { set_page(4); });
    for (const char* name :
         {"commandLinkButton_33", "commandLinkButton_20", "commandLinkButton_23", "commandLinkButton_27"})
        wire<B>(name, &QAbstractButton::clicked, [this] { set_page(7); });
    // The address is read from the session at each click, not when the button is wired, so a later
    // change to it takes effect.
    for (const char* name : {"commandLinkButton_32", "commandLinkButton_16"})
        wire<B>(name, &QAbstractButton::clicked, [this] { open_url(session().SITE_URL); });
    wire<B>("commandLinkButton_47", &QAbstractButton::clicked,
            [this] { open_url(session().SITE_URL + QStringLiteral("/document/")); });
    wire<QPushButton>("btn_4", &QAbstractButton::clicked, [this] { loginb(); });
    wire<QLineEdit>("pw", &QLineEdit::returnPressed, [this] { loginb(); });
    wire<B>("commandLinkButton_50", &QAbstractButton::clicked, [this] { logout(); });
    wire<QPushButton>("pushButton_26", &QAbstractButton::clicked, [this] { pwck(); });
    wire<B>("commandLinkButton_7", &QAbstractButton::clicked, [this] { start_macro_process(QStringLiteral("문서")); });
    wire<B>("commandLinkButton_31", &QAbstractButton::clicked, [this] { start_macro_process(QStringLiteral("해설")); });
    wire<B>("commandLinkButton_62", &QAbstractButton::clicked,
            [this] { show_payment_options(QStringLiteral("member")); });
    // This stack is separate from the one set_page() turns, so the main page stays as it is.
    wire<B>("commandLinkButton_26", &QAbstractButton::clicked, [this] {
        if (auto* s = w<QStackedWidget>("stackedWidget_2")) s->setCurrentIndex(2);
    });
    wire<B>("commandLinkButton_14", &QAbstractButton::clicked, [this] {
        if (auto* s = w<QStackedWidget>("stackedWidget_2")) s->setCurrentIndex(1);
    });
}

// Offers retry, report or cancel after construct() has thrown. Retry returns to the caller once a
// construction succeeds; the other answers reach the exit call at the end.
void WindowClass::handle_initialization_error(const QString& e) {
    // Cleared as well as closed, because construct() tests the pointer again on a retry.
    if (_splash) {
        _splash->close();
        _splash = nullptr;
    }
    // The answer is compared by the button's text, so a label changed here must be changed in the
    // tests below too, or its choice falls through to the exit.
    const QString answer = seams().boxes->ask(nullptr, BoxIcon::information, QStringLiteral("메인화면 오류"),
                                              QStringLiteral("메인 화면 실행 중 오류가 발생했습니다."),
                                              {{QStringLiteral("다시 시도"), ButtonRole::accept},
                                               {QStringLiteral("오류 신고"), ButtonRole::action},
                                               {QStringLiteral("취소"), ButtonRole::reject}});
    if (answer == QStringLiteral("다시 시도")) {
        // Everything the failed attempt made goes before the form is built again.
        const QObjectList made = children();
        // Walks a copy of the child list, since each deletion removes an entry from the window's
        // own. Children of other kinds are kept.
        for (QObject* child : made)
            if (child->isWidgetType() || qobject_cast<QAction*>(child) || qobject_cast<QTimer*>(child) ||
                qobject_cast<QMovie*>(child))
                delete child;
        // The loop has just deleted the movie as a child of the window, so the pointer must not
        // outlive it.
        movie1 = nullptr;
        try {
            construct();
        } catch (const std::exception& again) {
            log::error(std::string("메인 화면 초기화 오류: ") + again.what());
            // Each failed retry asks again one call deeper, and the return below then unwinds all
            // levels without reaching the exit.
            handle_initialization_error(QString::fromUtf8(again.what()));
        }
        return;
    }
    // The wait blocks this thread for up to 60 seconds. If the worker is still running then, a
    // warning is logged and the exit goes ahead; without a worker there is no wait.
    if (answer == QStringLiteral("오류 신고")) {
        send_email(session().SUPPORT_EMAIL, QStringLiteral("오류"), QStringLiteral("메인 화면 실행 중 오류. ") + e, {});
        seams().boxes->ask(this, BoxIcon::information, QStringLiteral("오류"),
                           QStringLiteral("오류 정보가 전송되었습니다. 빠른 확인을 하도록 하겠습니다."));
        // Ending the process under a sending worker would lose the report
        // and tear the TLS library down beneath it.
        if (support_->email_worker && !support_->email_worker->wait(kReportMailWaitMs))
            log::warning("오류 신고 메일이 끝나기 전에 프로그램을 종료합니다");
    }
    // Reached after a report, and for any answer other than retry, cancel included.
    seams().exit->exit(0);
}

}  // namespace tovi::app
