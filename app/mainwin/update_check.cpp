/*
 * Runs the update from the version query to the end of the process, and the clean-up at the first
 * start after it. The free `verck` drives both: it reads the service's row, then downloads and
 * starts the installer and exits, or, when the session's `up` says that an update has just run,
 * opens the row's page and deletes leftovers. A failed download or start ends in the failure
 * dialog, whose retry enters `verck` again with `re` 1. Boxes, browser and exit go through the
 * window's seams; settings, signature check, installer start and pauses go through its
 * UpdateLayer.
 */
#include "app/mainwin/update_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "app/mainwin/gateway.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/window.h"
#include "engine/services/engine_settings.h"
#include "engine/services/files.h"
#include "platform/env/environment.h"
#include "platform/log/process_log.h"
#include "platform/registry/registry.h"

namespace tovi::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kVersionQuery = "SELECT `경로`, `버전` FROM `태그토비토비버전관리` WHERE `프로그램명` = ?";
constexpr const char* kModulesKey = "Software\\HNC\\HwpAutomation\\Modules";

QString q(const std::string& s) { return QString::fromStdString(s); }

// While a file is there, removes it, at most 6 attempts; a failure goes to the caller.
void remove_file_if_exists(const fs::path& path) {
    // These overloads throw on failure, so a further attempt follows only a removal that reported
    // no error and yet left the file visible.
    for (int i = 0; i < 6 && fs::exists(path); ++i) fs::remove(path);
}

// Scope guard for the cursor. It puts back the arrow, not the cursor that was set before, and does
// nothing for a null widget; the widget must outlive it.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* w) : w_(w) {
        if (w_) w_->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (w_) w_->setCursor(Qt::ArrowCursor);
    }

private:
    QWidget* w_;
};

}  // namespace

// With `create` false the disk is not touched, so the clean-up after an update does not make the
// folder just to look into it. The temporary-folder fallback is returned only when creating fails.
fs::path installer_folder(bool create) {
    const fs::path base = env::app_data_folder().value_or(fs::path(QDir::homePath().toStdString()));
    const fs::path folder = base / "ToviToviNote";
    if (!create) return folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec && fs::is_directory(folder)) return folder;
    const fs::path fallback = fs::temp_directory_path() / "tovitovinote";
    fs::create_directories(fallback, ec);
    return fallback;
}

// Call this after the application object exists, because applicationDirPath needs it. `settings`
// is read again at each call, while the CA bundle and the program folder are fixed here. `query`
// stays empty, which sends `verck` to the window's own gateway.
UpdateLayer default_update_layer() {
    UpdateLayer l;
    l.settings = [] { return settings::vault_config(); };
    l.verify = [](const std::string& file, const std::string& publisher, const std::string& store) {
        return platform::codesign::verify(file, publisher, store);
    };
    l.start = [](const std::string& file, const std::vector<std::string>& args, std::string* error) {
        // Each argument stays a separate list entry, so one that contains spaces is not split.
        QStringList list;
        for (const auto& a : args) list << q(a);
        // Started directly, never through a command shell.
        if (QProcess::startDetached(q(file), list)) return true;
        if (error) *error = "설치 파일을 시작할 수 없습니다: " + file;
        return false;
    };
    l.sleep = real_sleep();
    l.ca_bundle = settings::ca_bundle();
    l.program_folder = QCoreApplication::applicationDirPath().toStdString();
    return l;
}

std::optional<QString> download_setup_installer(const UpdateLayer& layer, QWidget* parent_widget) {
    // Declared first, so the cursor is restored on every return below.
    WaitCursor cursor(parent_widget);
    const InstallerSource source{layer.settings,
                                 session().FTPUR.toStdString(),
                                 session().SFTP_HOST_KEY.toStdString(),
                                 session().INSTALLER_PUBLISHER.toStdString(),
                                 layer.ca_bundle,
                                 layer.verify};
    InstallerLimits limits;
    limits.whole = layer.installer_whole;
    limits.sftp_connect = layer.sftp_connect;
    limits.https_wait_ms = layer.https_timeout_ms;
    const auto path = download_installer(installer_folder(), source, limits);
    if (!path) return std::nullopt;
    return q(path->string());
}

void verck(WindowClass& main_window, const QString& 루미셈, int re) {
    if (루미셈 == QStringLiteral("루미셈정회원")) return;
    SessionState& s = session();
    WindowClass* window = &main_window;
    const UpdateLayer& layer = main_window.update_layer();
    const Seams& seams = main_window.seams();
    const Json params = Json::array({"토비토비노트"});
    const auto reply = layer.query ? layer.query(kVersionQuery, params) : window->query(kVersionQuery, params);
    if (!reply) {
        seams.boxes->ask(window, BoxIcon::critical, QStringLiteral("서버 오류"),
                         QStringLiteral("버전 정보를 가져오는 데 실패했습니다.\n서버 상태를 확인하거나 잠시 후 다시 "
                                        "시도해주세요."));
        seams.exit->exit(0);
        return;
    }
    QString server_version, page;
    try {
        // An empty table or a missing column is thrown to the handler below, so it ends like a
        // failed connection.
        if (!reply->is_array() || reply->empty()) throw std::runtime_error("버전 정보가 없습니다");
        const Json& row = reply->at(0);
        if (!row.is_object() || !row.contains("버전") || !row.contains("경로"))
            throw std::runtime_error("버전 정보의 열이 없습니다");
        // The comparison below is on text: a version stored as the number 12 becomes "12" through
        // dump().
        server_version = q(row["버전"].is_string() ? row["버전"].get<std::string>() : row["버전"].dump());
        page = row["경로"].is_string() ? q(row["경로"].get<std::string>()) : QString();
    } catch (const std::exception& e) {
        log::error(std::string("버전체크 중 DB 오류: ") + e.what());
        seams.boxes->ask(
            window, BoxIcon::critical, QStringLiteral("오프라인 경고"),
            QStringLiteral("토비토비노트가 서버와 연결되지 않았습니다.\n네트워크 연결을 확인해주세요.\n오류: ") +
                QString::fromStdString(e.what()));
        seams.exit->exit(0);
        return;
    }
    const bool after_update = s.up == QStringLiteral("up");
    // Any difference counts, not only a higher number: program 2.1 against server 2.0 also
    // updates. `after_update` breaks the loop that would arise if the versions still differed
    // after an installation.
    if (s.버전 != server_version && !after_update) {
        // With `re` 0 the update is announced and cannot be declined; with another value anything
        // but "Yes", a closed box included, leaves the program running.
        if (re == 0) {
            seams.boxes->ask(
                window, BoxIcon::information, QStringLiteral("새로운 업데이트가 있습니다."),
                QStringLiteral(" 토비토비노트가 종료되고 \n 업데이트가 자동으로 진행됩니다. \n 업데이트 "
                               "완료 후 토비토비노트가 재시작됩니다.\n\n[ok] 클릭 후 잠시만 기다려 주세요."));
        } else {
            const QString answer = seams.boxes->ask(
                window, BoxIcon::question, QStringLiteral("업데이트 발견"),
                QStringLiteral(
                    "새로운 버전이 있습니다!\n\n현재 버전: %1\n최신 버전: %2\n\n업데이트를 진행하시겠습니까?")
                    .arg(s.버전, server_version),
                {{QStringLiteral("Yes"), ButtonRole::accept}, {QStringLiteral("No"), ButtonRole::reject}});
            if (answer != QStringLiteral("Yes")) return;
        }
        const auto path = download_setup_installer(layer, window);
        if (!path || !QFileInfo::exists(*path)) {
            window->_show_update_failure_message(루미셈, QStringLiteral("Setup 파일 다운로드 실패"));
            return;
        }
        // Waits until the file has content, at most 50 × 100 ms = 5 s. A new QFileInfo is built
        // each time because one object caches the size it has read.
        for (int i = 0; i < 50 && QFileInfo(*path).size() <= 0; ++i) layer.sleep(std::chrono::milliseconds(100));
        std::string error;
        if (!layer.start(path->toStdString(), {"/SUPPRESSMSGBOXES", "/NORESTART", "/SP-"}, &error)) {
            log::error_with_trace("Setup 실행 오류: " + error, error);
            window->_show_update_failure_message(루미셈, QStringLiteral("Setup 실행 오류: ") + q(error));
            return;
        }
        // The shutdown begins only once the installer has started; a failed download or start has
        // returned above with the window's workers untouched.
        layer.sleep(std::chrono::seconds(1));
        // Uploads and conversions in progress end cleanly before the process does.
        window->stop_workers();
        // Pages that carry the password go before the process ends.
        window->jobs().remove_scan_pages();
        seams.exit->exit(0);
        return;
    }
    // A check with `re` 1 ends here, so the page and the clean-up below belong to the other calls.
    if (re == 1) {
        seams.boxes->ask(window, BoxIcon::information, QStringLiteral("업데이트 확인"),
                         QStringLiteral("현재 최신 버전입니다.\n\n현재 버전: ") + s.버전);
        return;
    }
    if (!after_update) return;
    const QUrl url(page);
    if (!page.isEmpty()) {
        // Only a web address is handed to the browser.
        if (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http")) {
            QString error;
            if (!seams.browser->open(page, &error)) log::error("Webbrowser Error: " + error.toStdString());
        } else {
            log::error("Webbrowser Error: 웹 주소가 아닙니다");
        }
    }
    try {
        const fs::path folder = installer_folder(false);
        for (const char* name : {kInstallerName, kInstallerTemp, kInstallerBackup})
            remove_file_if_exists(folder / name);
    } catch (const std::exception& e) {
        log::error(std::string("Setup 파일 정리 실패: ") + e.what());
    }
    const fs::path program = layer.program_folder;
    for (const char* name : {"토비토비updata.exe", "토비토비노트.exe", "토비토비updata_lite.exe"})
        remove_file_if_exists(program / name);
}

// A null `window`, or one that is not a WindowClass, falls back to this window. The call is
// qualified because the member's name hides the free function.
void WindowClass::verck(QWidget* window, const QString& 루미셈, int re) {
    auto* main_window = qobject_cast<WindowClass*>(window);
    tovi::app::verck(main_window ? *main_window : *this, 루미셈, re);
}

void WindowClass::_show_update_failure_message(const QString& 루미셈, const QString& error_details) {
    QString text = error_details.isEmpty()
                       ? QStringLiteral("업데이트 중 오류가 발생했습니다.\n\n")
                       : QStringLiteral("업데이트 파일을 다운로드하거나 적용하는 중 오류가 발생했습니다.\n(%1)\n\n")
                             .arg(error_details);
    text += QStringLiteral("다시 시도해 볼까요?");
    const QString answer = seams().boxes->ask(this, BoxIcon::critical, QStringLiteral("자동 업데이트 실패"), text,
                                              {{QStringLiteral("다시 시도"), ButtonRole::action},
                                               {QStringLiteral("직접 받기"), ButtonRole::accept},
                                               {QStringLiteral("취소"), ButtonRole::reject}});
    if (answer == QStringLiteral("다시 시도")) {
        // With `re` 1 the retry queries the version again and asks before it downloads; if the
        // versions now agree, it reports that instead.
        verck(this, 루미셈, 1);
    } else if (answer == QStringLiteral("직접 받기")) {
        QString error;
        seams().browser->open(q(web::host_url(session().FTPUR.toStdString(), "/index.php#down")), &error);
    }
}

void WindowClass::hwsq() {
    namespace reg = platform::registry;
    try {
        const std::string wanted = resource_path("FilePathCheckerModuleExample.dll");
        const auto key = reg::machine().open_read(reg::Root::current_user, kModulesKey);
        const auto current = key ? key->value("FilePathCheckerModule") : std::nullopt;
        // A missing key or value counts as different. The registry is written only when the stored
        // path is not the wanted one, for example after the program has moved.
        if (!current || current->text != wanted)
            reg::machine().set_string(reg::Root::current_user, kModulesKey, "FilePathCheckerModule", wanted);
    } catch (const std::exception& e) {
        log::error(std::string("레지스트리 작업 중 오류 발생: ") + e.what());
    }
}

}  // namespace tovi::app
