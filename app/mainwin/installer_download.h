#pragma once
// The installer's download without the window: the SFTP store first (host
// key pinned), then the web host over verified HTTPS, the code signature
// checked, and the new installer put in place of the earlier one.
//
// Bounded in time and size: connecting and every wait have their limits,
// the whole call ends by `whole` (the SFTP attempt by three fifths of it, so
// that the HTTPS fall-back keeps the rest), and neither way takes more than
// web::kInstallerCap bytes. A set stop flag ends the call within a fraction
// of a second. It touches no widget, so any thread may run it; `progress` is
// called on that thread. Every failure is logged and gives nothing; the
// earlier installer then stays in place.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/services/web_download.h"
#include "platform/codesign/codesign.h"

namespace tovi::app {

inline constexpr const char* kInstallerName = "install_토비토비노트.exe";
inline constexpr const char* kInstallerTemp = "install_토비토비노트.tmp";
inline constexpr const char* kInstallerBackup = "install_토비토비노트.exe.bak";

struct InstallerSource {
    // The vault's settings, read when the download starts: "SFTPUR",
    // "FTPPR", "SFTPUSER", "SFTPPASS", "SFTPPH", "CODESIGN_TRUST_STORE".
    std::function<std::map<std::string, std::string>()> settings;
    std::string web_host;   // FTPUR
    std::string host_key;   // the SFTP store's pinned key
    std::string publisher;  // the installer's expected signer
    std::string ca_bundle;
    std::function<platform::codesign::Verdict(const std::string& file, const std::string& publisher,
                                              const std::string& trust_store)>
        verify;
};

struct InstallerLimits {
    std::chrono::milliseconds whole{web::kInstallerTotalMs};
    std::chrono::milliseconds sftp_connect{20000};  // SFTP connection and each reply
    long https_wait_ms = 30000;                     // HTTPS connection and each read
    const std::atomic<bool>* stop = nullptr;        // set: give up
    web::Progress progress;                         // bytes so far, announced total (0: unknown)
};

// Downloads into `folder` and gives the installer's full path there.
std::optional<std::filesystem::path> download_installer(const std::filesystem::path& folder,
                                                        const InstallerSource& source, const InstallerLimits& limits);

}  // namespace tovi::app
