/*
 * Prepares the state the main window starts from and the environment Qt reads at its own start.
 * run_load_steps fills the shared session record in a set order: fixed values, the name from the
 * command line, the log file, the vault settings, then the teacher row; it hands back the form's
 * bytes. Trouble with the vault is logged and passed over, while a lookup without an answer stops
 * the start. toggle_mode later changes the same session record.
 */
#include "app/mainwin/load_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <stdexcept>

#include "app/mainwin/form.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/session_state.h"
#include "app/mainwin/statements.h"
#include "app/shell/log_setup.h"
#include "app/vault/config_secure.h"
#include "engine/services/core_state.h"
#include "engine/services/files.h"
#include "platform/env/environment.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// Leaves the session with an empty settings object when the vault cannot be read, so that failure
// alone does not end the start.
void take_vault_settings(SessionState& s) {
    try {
        const auto& settings = vault::get_secure_config().get_config();
        Json map = Json::object();
        for (const auto& [k, v] : settings) map[k] = v;
        s.take_settings(map);
    } catch (const std::exception& e) {
        log::error(std::string("보안 설정 로딩 오류: ") + e.what());
        s.take_settings(Json::object());
    }
}

}  // namespace

// Given "--no-splash" and then "abc" this returns "abc"; an argument with a single dash counts as
// a name.
QString argument_one(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (!a.startsWith(QLatin1String("--"))) return a;
    return {};
}

QStringList& command_line() {
    static QStringList args;
    return args;
}

QByteArray run_load_steps(const QStringList& arguments, const Clients& clients) {
    SessionState& s = session();
    s.버전 = kVersion;
    s.is_lite_mode = false;
    // Options such as "--no-splash" are never taken for a teacher's name.
    s.up = argument_one(arguments);

    const auto log_path = shell::get_writable_log_path();
    shell::manage_log_files(log_path, 10);
    if (!log::has_file(log_path)) log::attach_file(log_path);
    log::warning("버전: " + s.버전.toStdString() + "***##!!!");

    take_vault_settings(s);
    // Our automation layer keeps no typed-wrapper cache, so there is nothing to delete.
    s.reset_member();

    // Cleared first, so a name without a matching row leaves it empty and not holding an earlier
    // result.
    s.tns.clear();
    if (!s.up.isEmpty() && s.up != QLatin1String("up")) {
        const auto rows = query(clients, sql::kTeacherByName, Json::array({s.up.toStdString()}));
        // No result at all is an error; an empty result only means that no row matched.
        if (!rows) throw std::runtime_error("teacher lookup failed: the SQL gateway gave no result");
        if (rows->is_array() && !rows->empty() && (*rows)[0].contains("성명") && (*rows)[0]["성명"].is_string())
            s.tns = QString::fromStdString((*rows)[0]["성명"].get<std::string>());
    }

    return read_form(QString::fromStdString(resource_path("ui_img/토비토비노트.ui")));
}

QString _configure_qt_plugin_paths() {
    try {
        const QString root = QLibraryInfo::location(QLibraryInfo::PluginsPath);
        if (root.isEmpty() || !QDir(root).exists()) return {};
        QCoreApplication::addLibraryPath(root);
        const QString platforms = QDir(root).filePath(QStringLiteral("platforms"));
        // A value already in the environment wins, but the library path above is added in either
        // case.
        if (QDir(platforms).exists() && !env::qt_platform_plugin_path_set())
            qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(platforms));
        if (!env::qt_plugin_path_set()) qputenv("QT_PLUGIN_PATH", QFile::encodeName(root));
        return root;
    } catch (...) {
        return {};
    }
}

// These replace values already set, unlike the plug-in paths. Qt reads them while the application
// object is built, so the call must come before that.
void suppress_qt_warnings() {
    qputenv("QT_DEVICE_PIXEL_RATIO", "0");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    qputenv("QT_SCREEN_SCALE_FACTORS", "1");
    qputenv("QT_SCALE_FACTOR", "1");
}

bool toggle_mode() {
    SessionState& s = session();
    s.is_lite_mode = !s.is_lite_mode;
    core::set_lite_mode(s.is_lite_mode);
    return s.is_lite_mode;
}

}  // namespace tovi::app
