/*
 * Ties the conversion worker to its surroundings: the picture folder, the job's source path and
 * the Qt signals. The constructor makes the folder and reads the path, and the destructor deletes
 * the folder. The report methods only turn their texts into QString and emit. ask_columns is the
 * one that waits: it holds the calling thread in a local event loop and then reads
 * user_chose_to_proceed, so the answer has to be written there before the window's signal is
 * emitted.
 */
#include "engine/builder/hwpwork.h"

#include <QDir>
#include <QEventLoop>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <filesystem>

#include "engine/services/core_state.h"
#include "platform/log/process_log.h"

namespace tovi {

hwpwork::hwpwork(QObject* main_window_, const HwpJobOptions& o, Clients clients, hwp::HwpFactory& factory)
    : QThread(nullptr), DocumentBuilder(o, std::move(clients)), factory_(&factory) {
    main_window = main_window_;

    QTemporaryDir dir(QDir::tempPath() + "/tovitovinote_images_XXXXXX");
    if (!dir.isValid())
        throw Error(ErrorKind::file_system, "임시 폴더를 만들 수 없습니다: " + dir.errorString().toStdString());
    // The QTemporaryDir is a local and would delete the folder when the constructor returns. From
    // here on cleanup_temp_dir() is what removes it.
    dir.setAutoRemove(false);
    temp_dir = dir.path().toStdString();

    if (g_is_lite_mode) _should_stop = false;

    경로 = std::string();
    try {
        // The GUI thread waits for this one: bounded as a whole by the
        // gateway's time-out, as a reply sent a byte at a time passes every
        // per-wait limit.
        const SqlGateway& gateway = *this->clients().gateway;
        const auto rows = gateway.query("SELECT `경로` FROM `태그토비토비노트작업목록` where `pdfid`=?",
                                        Json::array({pdfid}), gateway.settings().timeout_s);
        if (rows && rows->is_array() && !rows->empty()) {
            // A null or absent value leaves 경로 without a value, which differs from the empty text
            // kept for no row, a failed query or a value that is not a string.
            const auto& v = (*rows)[0].value("경로", Json());
            if (v.is_null())
                경로.reset();
            else if (v.is_string())
                경로 = v.get<std::string>();
            else
                경로 = std::string();
        }
    } catch (...) {
        경로 = std::string();
    }
    user_chose_to_proceed = true;
}

hwpwork::~hwpwork() { cleanup_temp_dir(); }

void hwpwork::stop() {
    // run() tests the flag once, before the job starts.
    if (g_is_lite_mode) _should_stop = true;
    quit();
}

void hwpwork::cleanup_temp_dir() {
    try {
        // The throw only leads to the handler below, so a missing folder ends as a log entry. The
        // destructor calls this method, and an exception must not leave it.
        if (!std::filesystem::exists(temp_dir)) {
            throw Error(ErrorKind::file_system, "폴더가 없습니다: " + temp_dir);
        }
        std::filesystem::remove_all(temp_dir);
    } catch (const std::exception& e) {
        log::error(std::string("임시 디렉토리 삭제 중 오류 발생: ") + e.what());
    }
}

void hwpwork::result(const std::string& 결과, const std::string& 파일명, const std::string& pdfid_, int 행수_) {
    emit relu(QString::fromStdString(결과), QString::fromStdString(파일명), QString::fromStdString(pdfid_), 행수_);
}

void hwpwork::notice(const std::string& 결과, const std::string& 오류정보, const std::string& pdfid_, int 행수_) {
    emit relu2(QString::fromStdString(결과), QString::fromStdString(오류정보), QString::fromStdString(pdfid_), 행수_);
}

void hwpwork::progress(const std::string& pr, int 행수_) { emit wopr(QString::fromStdString(pr), 행수_); }

bool hwpwork::ask_columns(const std::string& 파일명_, int 단_, int 예측단) {
    QEventLoop loop;
    QMetaObject::Connection answered;
    if (main_window) {
        // The main window's type lives in the program; its signal is found by name.
        const QMetaObject* window = main_window->metaObject();
        // Both lookups give -1 for an unknown name. No connection is made then, and the method
        // returns the current flag without waiting.
        const int signal = window->indexOfSignal("column_choice_interaction_done()");
        const int slot = loop.metaObject()->indexOfSlot("quit()");
        if (signal >= 0 && slot >= 0) {
            // Queued, so the answer is posted to the thread that owns the loop. One that arrives
            // before exec() stays in the queue and ends the loop as soon as it starts.
            answered = QObject::connect(main_window, window->method(signal), &loop, loop.metaObject()->method(slot),
                                        Qt::QueuedConnection);
        }
    }
    // Connected first, so that an answer given at once is not lost.
    emit request_column_choice(QString::fromStdString(파일명_), 단_, 예측단);
    if (answered) {
        loop.exec();
        QObject::disconnect(answered);
    }
    return user_chose_to_proceed;
}

}  // namespace tovi
