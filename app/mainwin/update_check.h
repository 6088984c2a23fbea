#pragma once
// The version check and forced update: `verck` compares the program's
// version with the service's version table and, when they differ, downloads
// the installer (SFTP with the pinned host key, then HTTPS), checks its code
// signature and starts it; `download_setup_installer` and the failure dialog
// (WindowClass::_show_update_failure_message) come with it, and `hwsq`
// writes the automation module's registry value.
//
// GUI thread only: the download (installer_download.h) blocks it, under the
// wait cursor, for at most its whole-call limit. The outside effects go
// through the UpdateLayer the window was handed, so that tests hand in fakes
// or stand-in addresses.

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwin/installer_download.h"
#include "app/mainwin/mail_worker.h"
#include "app/mainwin/session_state.h"
#include "platform/codesign/codesign.h"

class QWidget;

namespace tovi::app {

class WindowClass;

struct UpdateLayer {
    // The vault's settings, read afresh for each download.
    std::function<std::map<std::string, std::string>()> settings;
    // The version-table query; empty: the window's gateway (no result on failure).
    std::function<std::optional<Json>(const std::string& sql, const Json& params)> query;
    // The code-signature check.
    std::function<platform::codesign::Verdict(const std::string& file, const std::string& publisher,
                                              const std::string& trust_store)>
        verify;
    // Starts the installer directly and detached; false with `error` set
    // when it could not be started.
    std::function<bool(const std::string& file, const std::vector<std::string>& args, std::string* error)> start;
    Sleep sleep;
    std::string ca_bundle;
    // Where the program's files lie (earlier releases are deleted there).
    std::filesystem::path program_folder;
    // Time limits of the downloads; tests shorten them.
    std::chrono::milliseconds sftp_connect{20000};
    long https_timeout_ms = 30000;
    std::chrono::milliseconds installer_whole{web::kInstallerTotalMs};
};

UpdateLayer default_update_layer();

// The installer folder: "ToviToviNote" in LOCALAPPDATA, else APPDATA, else
// the home folder; "tovitovinote" in the temporary folder when that cannot
// be created. `create` false only names the first one.
std::filesystem::path installer_folder(bool create = true);

// The check on the window's layer and seams; the boxes stand over `window`.
void verck(WindowClass& window, const QString& 루미셈, int re = 0);
std::optional<QString> download_setup_installer(const UpdateLayer& layer, QWidget* parent_widget = nullptr);

}  // namespace tovi::app
