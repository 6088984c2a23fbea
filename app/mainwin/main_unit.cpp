/*
 * Starts the program in two stages that share this unit's globals: the init entry stores the
 * command line and the form built by the load steps, and the main entry then hands that form to
 * the start-up. That start-up sets Qt's environment, creates the application object, shows an
 * optional splash and leaves building the window to a timer inside the event loop. Init therefore
 * has to run before main. Failures while Qt is being prepared end in a log record and the
 * start-failure box, while window failures are logged and tried once more without the splash.
 */
#include "app/mainwin/main_unit.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/translations.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "platform/env/environment.h"
#include "platform/errorbox/error_box.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

QPointer<WindowClass> g_window;
// The form the load steps read, kept from the unit's init to its main.
QByteArray g_loaded_form;
// Qt's message handler takes no context: the box of the start being prepared.
const platform::errorbox::Handler* g_box_while_preparing = nullptr;

// While Qt is being prepared, its fatal errors (no display, no platform
// plug-in) end the start with the start-failure box instead of an abort.
void fatal_while_preparing(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Non-fatal messages go to stderr and the start continues.
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    report_start_failure(message.toStdString(),
                         g_box_while_preparing ? *g_box_while_preparing : platform::errorbox::Handler());
    // _exit runs no atexit handlers or static destructors and flushes no stdio buffers, hence the
    // explicit flush. Returning from here instead would let Qt abort the process.
    std::fflush(nullptr);
    ::_exit(1);
}

// Null means the start goes on without a splash: switched off, image file missing, or an
// exception. An image that exists but cannot be decoded also yields null, because splash is then
// never assigned.
QSplashScreen* make_splash(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--no-splash"))) {
        log::info(">> 스플래시 화면 건너뜀 (--no-splash 옵션 감지)");
        return nullptr;
    }
    try {
        const QString path = QString::fromStdString(resource_path("ui_img/splash.png"));
        if (!QFile::exists(path)) {
            log::warning(">> 스플래시 이미지 없음");
            return nullptr;
        }
        QSplashScreen* splash = nullptr;
        const QPixmap picture(path);
        if (!picture.isNull()) {
            log::info(">> [Main] 스플래시 화면 show 시도 (Direct)");
            splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
            splash->show();
            splash->showMessage(QStringLiteral("Ver: ") + session().버전, Qt::AlignBottom | Qt::AlignRight, Qt::white);
            // The event loop is not running yet, so without this call the splash would not be
            // painted until exec().
            QApplication::processEvents();
            log::info(">> [Main] 스플래시 화면 show 완료 및 이벤트 처리");
        }
        log::info("스플래시 화면 설정 완료");
        return splash;
    } catch (const std::exception& e) {
        log::error(std::string("Splash init error: ") + e.what());
        return nullptr;
    }
}

WindowClass* build_window(QSplashScreen* splash, const QByteArray& form) {
    WindowSeams seams;
    seams.form = [form] { return form; };
    auto* window = new WindowClass(splash, nullptr, Clients::process_default(), std::move(seams));
    // Closing must not delete the window: main_unit_main deletes it after the event loop has
    // ended.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    if (splash) splash->finish(window);
    return window;
}

}  // namespace

bool report_start_failure(const std::string& e, const platform::errorbox::Handler& box) {
    log::error("Main Error: " + e);
    bool shown = false;
    try {
        // An empty handler counts as not shown. Nothing the box throws may escape, since this also
        // runs inside Qt's message handler and inside a catch block.
        shown = box && box("시작 오류", "프로그램 시작 중 오류가 발생했습니다:\n" + e);
    } catch (...) {
    }
    if (!shown) log::error("Fatal Error: " + e);
    return shown;
}

void create_and_show_main(QSplashScreen* splash, const QByteArray& form) {
    log::info("_create_and_show_main 함수 진입");
    try {
        g_window = build_window(splash, form);
    } catch (const std::exception& e) {
        log::error_with_trace(std::string("Splash/Window error occurred: ") + e.what(), e.what());
        try {
            if (splash) splash->finish(g_window);
        } catch (...) {
        }
        log::info("스플래시 없이 WindowClass 재생성 시도");
        try {
            delete g_window.data();
            g_window = build_window(nullptr, form);
        } catch (const std::exception& e2) {
            log::error_with_trace(std::string("Window show failed critically: ") + e2.what(), e2.what());
        }
    }
    // Covers a splash that finish() did not take down. close() leaves the object alive, and
    // main_unit_main still deletes it.
    if (splash && splash->isVisible()) splash->close();
}

int main_unit_main(const QByteArray& form, const platform::errorbox::Handler& box) {
    try {
        log::info("토비토비노트 시작");
        // Qt reads these variables while the application object is created, so they must be set
        // before that point.
        qputenv("QT_OPENGL", "software");
        qputenv("QT_ANGLE_PLATFORM", "warp");
        // The widgets draw without OpenGL, so on X11 no GL driver (with its LLVM) is loaded either.
        if (!env::qt_xcb_gl_integration_set()) qputenv("QT_XCB_GL_INTEGRATION", "none");
        _configure_qt_plugin_paths();
        QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);

        // QApplication keeps references to argc and argv for its whole life, so the storage behind
        // them is static.
        static int argc = 0;
        static std::vector<QByteArray> storage;
        static std::vector<char*> argv;
        storage.clear();
        argv.clear();
        for (const QString& a : command_line()) storage.push_back(a.toLocal8Bit());
        for (auto& b : storage) argv.push_back(b.data());
        // The closing null is not counted: a program name plus "--no-splash" gives argc 2 and
        // three entries in argv.
        argv.push_back(nullptr);
        argc = static_cast<int>(storage.size());

        g_box_while_preparing = &box;
        const QtMessageHandler previous = qInstallMessageHandler(fatal_while_preparing);
        QApplication app(argc, argv.data());
        qInstallMessageHandler(previous);
        g_box_while_preparing = nullptr;
        QApplication::setQuitOnLastWindowClosed(true);
        load_qt_translations(app);
        QSplashScreen* splash = make_splash(command_line().mid(1));
        suppress_qt_warnings();
        // The form is captured by value, so the delayed call has its own copy.
        QTimer::singleShot(100, [splash, form] { create_and_show_main(splash, form); });
        const int code = app.exec();
        // Widgets must go before app leaves scope. g_window is a QPointer, so a window already
        // destroyed reads as null and the delete does nothing.
        delete g_window.data();
        delete splash;
        return code;
    } catch (const std::exception& e) {
        g_box_while_preparing = nullptr;
        report_start_failure(e.what(), box);
        return 1;
    }
}

}  // namespace tovi::app

extern "C" int tovi_mainwin_init(int argc, char** argv, char** error_out) {
    try {
        QStringList& args = tovi::app::command_line();
        // Clearing first keeps a repeated init from appending to the earlier arguments.
        args.clear();
        for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        tovi::app::g_loaded_form = tovi::app::run_load_steps(args.mid(1));
        return 0;
    } catch (const std::exception& e) {
        if (error_out) *error_out = ::strdup(e.what());
        return 1;
    }
}

extern "C" int tovi_mainwin_main() { return tovi::app::main_unit_main(tovi::app::g_loaded_form); }
