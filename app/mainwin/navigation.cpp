// Navigation between pages and tabs, the highlight jumps, opening the output
// folders, and closing the window.
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/mainwin/seams.h"
#include "app/mainwin/styles.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {

void WindowClass::open_url(const QString& url) {
    // Addresses can come from the server; only web pages are handed to the browser.
    const QString scheme = QUrl(url).scheme().toLower();
    // An address without a scheme, such as a bare host name, has an empty scheme and is refused
    // too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        log::warning("웹 주소가 아니어서 열지 않습니다: " + url.toStdString());
        return;
    }
    QString error;
    if (!seams().browser->open(url, &error)) log::error("브라우저 실행 실패: " + error.toStdString());
}

// Shows the menu bar and sets up the clickable labels; the page argument is ignored.
void WindowClass::loginseting_nomal(int /*pg*/) {
    menuBar()->show();
    setup_clickable_labels();
}

// Moves to a page, then to a tab, then runs the callback. An empty optional leaves that part
// untouched, but a requested page or tab whose widget is missing counts as an error.
void WindowClass::smart_navigate(std::optional<int> target_page, std::optional<int> target_tab,
                                 std::function<void()> callback_func) {
    try {
        auto* stack = w<QStackedWidget>("stackedWidget");
        auto* tabs = w<QTabWidget>("tabWidget");
        if (target_page) {
            if (!stack) throw std::runtime_error("stackedWidget이 없습니다");
            stack->setCurrentIndex(*target_page);
        }
        if (target_tab) {
            if (!stack || !tabs) throw std::runtime_error("stackedWidget 또는 tabWidget이 없습니다");
            const int shown = stack->currentIndex();
            // Pages 0 and 8 may stay in front during a tab change; from elsewhere the stack
            // returns to 0. Asking for page 3 and tab 1 therefore ends on page 0, while page 8 and
            // tab 1 stays on page 8.
            if (shown != 0 && shown != 8) stack->setCurrentIndex(0);
            tabs->setCurrentIndex(*target_tab);
        }
        if (callback_func) callback_func();
    } catch (const std::exception& e) {
        log::error(std::string("스마트 네비게이션 오류: ") + e.what());
        // The callback also runs when the navigation failed, so the caller's next step is not
        // lost. What it throws here is dropped.
        if (callback_func) {
            try {
                callback_func();
            } catch (...) {
            }
        }
    }
}

void WindowClass::goto_pdf_and_highlight_checkbox() {
    try {
        set_page(1);
        auto* box = w<QCheckBox>("checkBox_20");
        // Without the checkbox the page change still stands, and there is just no blink.
        if (!box) return;
        if (highlight_timer) {
            // A blink still running: end it first so its style is not taken for the original.
            highlight_timer->stop();
            highlight_timer->deleteLater();
            box->setStyleSheet(original_stylesheet);
        }
        original_stylesheet = box->styleSheet();
        highlight_count = 0;
        auto* timer = new QTimer(this);
        timer->setInterval(500);
        highlight_timer = timer;
        // The lambda captures its own timer, so it stops that one whatever the member points to by
        // then.
        connect(timer, &QTimer::timeout, this, [this, box, timer] {
            // With a 500 ms interval the highlight appears at 500 ms, the original style returns
            // at 1000 ms, and the tick at 1500 ms restores it again and disposes of the timer.
            if (highlight_count < 2) {
                box->setStyleSheet(highlight_count % 2 == 0 ? styles::checkbox_highlight() : original_stylesheet);
                ++highlight_count;
                return;
            }
            box->setStyleSheet(original_stylesheet);
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
    } catch (const std::exception& e) {
        log::error(std::string("PDF 페이지 이동 및 체크박스 하이라이트 오류: ") + e.what());
        set_page(1);
    }
}

namespace {
// A jump target: tab is the position inside tabWidget_2, and name is used for log messages, not
// for finding the page.
struct HwpJump {
    int tab;
    const char* name;
};
constexpr HwpJump kHwpJumps[] = {{0, "tab_3"}, {1, "tab_4"}, {2, "tab_5"}};
}  // namespace

// Shared body of the three jumps below: page 2 of the stack, then the tab, then the blink. On an
// error it still tries to bring page 2 to the front.
static void hwp_jump(WindowClass* window, const HwpJump& jump) {
    try {
        if (auto* stack = window->w<QStackedWidget>("stackedWidget")) stack->setCurrentIndex(2);
        auto* tabs = window->w<QTabWidget>("tabWidget_2");
        if (!tabs) return;
        // Must come before the highlight, which works on the tab widget's current page and not on
        // the name it is given.
        tabs->setCurrentIndex(jump.tab);
        window->highlight_tab_with_effect(tabs, jump.name);
    } catch (const std::exception& e) {
        log::error(std::string("HWP 페이지 이동 및 ") + jump.name + " 하이라이트 오류: " + e.what());
        if (auto* stack = window->w<QStackedWidget>("stackedWidget")) stack->setCurrentIndex(2);
    }
}

void WindowClass::goto_hwp_tab3_and_highlight() { hwp_jump(this, kHwpJumps[0]); }
void WindowClass::goto_hwp_tab4_and_highlight() { hwp_jump(this, kHwpJumps[1]); }
void WindowClass::goto_hwp_tab5_and_highlight() { hwp_jump(this, kHwpJumps[2]); }

// Blinks the current page once. Unlike the checkbox blink, the saved style and the counter belong
// to the call and not to the window, so blinks on different tabs do not disturb each other.
void WindowClass::highlight_tab_with_effect(QTabWidget* tab_widget, const QString& tab_name) {
    try {
        QWidget* page = tab_widget ? tab_widget->currentWidget() : nullptr;
        if (!page) throw std::runtime_error("탭 페이지가 없습니다");
        const QString saved = page->styleSheet();
        // The page is both the timer's parent and the connection's context, so destroying the page
        // also ends the blink and no tick touches a dead widget.
        auto* timer = new QTimer(page);
        timer->setInterval(600);
        // Copies captured by a non-mutable lambda are const, so the counter sits behind a shared
        // pointer to survive from tick to tick. Highlight comes at 600 ms, the saved style at 1200
        // ms, clean-up at 1800 ms.
        auto count = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, page, [page, timer, saved, count] {
            if (*count < 2) {
                page->setStyleSheet(*count % 2 == 0 ? styles::tab_page_highlight() : saved);
                ++*count;
                return;
            }
            page->setStyleSheet(saved);
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
    } catch (const std::exception& e) {
        log::error("탭 " + tab_name.toStdString() + " 하이라이트 효과 오류: " + e.what());
    }
}

void WindowClass::openfolder(const QString& 종류) {
    try {
        const SessionState& s = session();
        // "h" selects the 토비토비완료 folder and any other value 토비토비유틸. The session holds the parent
        // directory, so a base of /data becomes /data/토비토비완료.
        const bool done = 종류 == QLatin1String("h");
        const QString path =
            QDir::toNativeSeparators((done ? s.토비토비완료 : s.토비토비유틸) + QDir::separator() +
                                     (done ? QStringLiteral("토비토비완료") : QStringLiteral("토비토비유틸")));
        if (QDir(path).exists()) {
            QString error;
            if (!seams().file_manager->open(path, &error)) log::error("탐색기 실행 실패: " + error.toStdString());
            return;
        }
        // A folder that does not exist leads to choosing one instead of an error message.
        select_and_save_tovi_folder();
    } catch (const std::exception& e) {
        log::error(std::string("토비토비완료 폴더 열기 오류: ") + e.what());
    }
}

// Asks each worker to stop and waits for it in turn, returning true when at least one outlived its
// wait. The waits add up: 3000 ms, 2000 ms and three times 2000 ms can block the calling thread
// for about 11 seconds.
bool WindowClass::stop_workers() {
    bool left_running = false;
    try {
        SessionState& s = session();
        if (s.macro_thread.running()) {
            log::info("MacroProcessThread 종료 중...");
            // quit() ends the thread's event loop; wait() returns false when the time runs out.
            s.macro_thread.thread->quit();
            if (!s.macro_thread.thread->wait(3000)) left_running = true;
        }
        s.macro_thread.clear();
        if (file_process_worker) {
            log::info("FileProcessWorker 스레드 종료 중...");
            // The stop callback goes first so the work itself can end; quit() alone does not
            // interrupt code that is still running.
            if (file_process_worker.stop) file_process_worker.stop();
            if (file_process_worker.running()) {
                file_process_worker.thread->quit();
                if (!file_process_worker.thread->wait(2000)) left_running = true;
            }
        }
        file_process_worker.clear();
        // These three get their stop callback and a wait, but no quit(). Idle ones are skipped and
        // cost no time.
        for (WorkerHandle* h : {&s.thread, &s.threadhwp, &s.threadup}) {
            if (!h->running()) continue;
            if (h->stop) h->stop();
            if (!h->thread->wait(2000)) left_running = true;
        }
        log::info("모든 스레드 종료 완료");
    } catch (const std::exception& e) {
        log::error(std::string("closeEvent 오류: ") + e.what());
    }
    return left_running;
}

// When every worker has ended, the close just goes through: as the last window it ends the event
// loop, and main_unit_main then deletes the window object.
void WindowClass::closeEvent(QCloseEvent* event) {
    // A QThread destroyed while it runs aborts the process, so a worker that
    // outlives its wait is never destroyed: the process ends at once instead.
    const bool left_running = stop_workers();
    // Pages that carry the password go before the process may end at once.
    jobs_->remove_scan_pages();
    event->accept();
    if (left_running) {
        log::warning("끝나지 않은 작업 스레드가 있어 프로그램을 바로 종료합니다");
        seams().exit->exit(0);
    }
}

}  // namespace tovi::app
