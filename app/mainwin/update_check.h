#pragma once
// What the version check and forced update (SupportArea::verck, with
// download_setup_installer, the failure dialog and hwsq, in support_area.h)
// do outside the window: the UpdateLayer of the window's seams, so that
// tests hand in fakes or stand-in addresses, and the installer folder.
//
// GUI thread only: the download (installer_download.h) blocks it, under the
// wait cursor, for at most its whole-call limit.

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

namespace tovi::app {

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

}  // namespace tovi::app
