// The start-up queries and the routing of their answers.
#include "app/mainwin/sql_worker.h"

#include <QStackedWidget>

#include "app/mainwin/folders.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/off_gui.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "platform/log/process_log.h"

namespace tovi::app {

SqlWorker::SqlWorker(QString sql, Json p, QString id, QObject* parent, Clients clients)
    : QThread(parent),
      sql_template(std::move(sql)),
      params(std::move(p)),
      identifier(std::move(id)),
      clients_(std::move(clients)) {
    // Queued signals copy their arguments, so Qt must know Json under the name used in the signal;
    // the static registers it once per process.
    static const int registered = qRegisterMetaType<tovi::app::Json>("tovi::app::Json");
    (void)registered;
    delete_when_ended(this);
}

SqlWorker::SqlWorker(QString sql, Json p, QString id, WindowClass* window)
    : SqlWorker(std::move(sql), std::move(p), std::move(id), window, window->clients()) {}

// A result without any rows still counts as finished, while an unset result or an exception gives
// error. Both signals carry the identifier, by which the window routes the answer.
void SqlWorker::run() {
    try {
        const auto rows = query(clients_, sql_template.toStdString(), params);
        if (rows)
            emit finished(*rows, identifier);
        else
            emit error(QStringLiteral("서버 통신 중 오류 발생"), identifier);
    } catch (const std::exception& e) {
        log::error("SqlWorker Error (" + identifier.toStdString() + "): " + e.what());
        emit error(QStringLiteral("서버 통신 중 오류 발생: ") + QString::fromUtf8(e.what()), identifier);
    }
}

// Gives null when nothing is registered under the identifier; an entry goes once its answer has
// been handled.
SqlWorker* WindowClass::sql_worker(const QString& identifier) const {
    const auto it = sql_workers_.find(identifier);
    return it == sql_workers_.end() ? nullptr : it->second.data();
}

// Starts the notice query and, if a saved token exists, the sign-in query beside it; the answers
// may come in either order. Without a token it shows the sign-in page (7) at once.
void WindowClass::load_initial_data_async() {
    log::info("[load_initial_data_async] 초기 데이터 로딩 시작");
    const auto start = [this](const char* sql, Json params, const QString& identifier) {
        auto* worker = new SqlWorker(QString::fromUtf8(sql), std::move(params), identifier, this);
        // Connected and registered before start(), so that a quick answer finds its receiver. This
        // finished carries rows and hides QThread's signal of the same name.
        connect(worker, &SqlWorker::finished, this, held(this, &WindowClass::handle_sql_result));
        connect(worker, &SqlWorker::error, this, held(this, &WindowClass::handle_sql_error));
        sql_workers_[identifier] = worker;
        worker->start();
    };
    try {
        start(sql::kNotices, Json(), QStringLiteral("notice"));
        std::optional<QString> token;
        // Caught separately, so that a failed registry read counts as no token and leaves the
        // notice query running.
        try {
            token = load_folder_from_registry(QStringLiteral("자동로그인"));
        } catch (const std::exception& e) {
            log::warning(std::string("[load_initial_data_async] 자동 로그인 값을 읽을 수 없습니다: ") + e.what());
        }
        if (token && !token->isEmpty()) {
            // The one-element array binds the statement's single ? parameter.
            start(sql::kMemberByToken, Json::array({token->toStdString()}), QStringLiteral("auto_login"));
        } else {
            log::warning("[load_initial_data_async] 자동 로그인 정보 없음 - 로그인 화면 표시");
            set_page(7);
        }
    } catch (const std::exception& e) {
        log::error(std::string("[load_initial_data_async] 초기 데이터 로딩 오류: ") + e.what());
        log::error(std::string("트레이스백: ") + e.what());
        set_page(7);
    }
}

// An unknown identifier calls no receiver but still resets the cursor and drops its entry. An
// exception from a receiver is logged and goes no further.
void WindowClass::handle_sql_result(const Json& rows, const QString& identifier) {
    try {
        if (identifier == QLatin1String("notice")) {
            info(rows);
        } else if (identifier == QLatin1String("auto_login")) {
            process_auto_login_result(rows);
        } else if (identifier == QLatin1String("pending_check")) {
            jobs_->pending_jobs_found(rows);
        }
        setCursor(Qt::ArrowCursor);
    } catch (const std::exception& e) {
        log::error("handle_sql_result Error (" + identifier.toStdString() + "): " + e.what());
        setCursor(Qt::ArrowCursor);
    }
    sql_workers_.erase(identifier);
}

void WindowClass::handle_sql_error(const QString& error_message, const QString& identifier) {
    log::error("SQL Error (" + identifier.toStdString() + "): " + error_message.toStdString());
    setCursor(Qt::ArrowCursor);
    // Automatic sign-in cannot go on without its answer, so the sign-in page is shown; a failed
    // notice query leaves the page alone.
    if (identifier == QLatin1String("auto_login")) set_page(7);
    sql_workers_.erase(identifier);
}

}  // namespace tovi::app
