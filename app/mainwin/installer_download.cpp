/*
 * Fetches the installer into a temporary file, over SFTP or else HTTPS, and checks its size and
 * signature before touching the installed copy. Both ways report failure by throwing, so
 * download_installer has one place that cleans up, restores the backup and turns the error into an
 * empty result. Deadlines are fixed from a single start time, and the stop flag is both handed
 * down to the transfers and looked at between steps.
 */
#include "app/mainwin/installer_download.h"

#include <stdexcept>

#include "engine/services/sftp_client.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kStopped = "다운로드를 취소했습니다";

// The fallback stands in for an absent key only; a key with an empty value gives the empty string.
std::string setting(const std::map<std::string, std::string>& table, const char* key, const char* fallback = "") {
    auto it = table.find(key);
    return it == table.end() ? std::string(fallback) : it->second;
}

// While a file is there, removes it, at most 6 attempts; a failure goes to the caller.
void remove_file_if_exists(const fs::path& path) {
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // there and is removed.
    for (int i = 0; i < 6 && fs::exists(fs::symlink_status(path)); ++i) fs::remove(path);
}

// Used while another error is being handled, where a failed removal must not replace the first
// cause.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool stopped(const InstallerLimits& limits) { return limits.stop && limits.stop->load(); }

// Negative once the deadline has passed, so callers test for zero or less before using it as a
// time-out.
milliseconds left(Clock::time_point deadline) {
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

// The SFTP attempt; throws with the failure text.
void sftp_download(const std::map<std::string, std::string>& cfg, const InstallerSource& source,
                   const InstallerLimits& limits, Clock::time_point deadline, const fs::path& tmp) {
    const std::string host = setting(cfg, "SFTPUR"), user = setting(cfg, "SFTPUSER"), pass = setting(cfg, "SFTPPASS"),
                      dir = setting(cfg, "SFTPPH");
    if (host.empty() || user.empty() || pass.empty() || dir.empty())
        throw std::runtime_error("SFTP 설정값이 올바르게 구성되지 않았습니다.");
    // Without FTPPR the port is 22. A value that is no number makes stoi throw, which counts as a
    // failed SFTP attempt and leads on to HTTPS.
    sftp::Target target{host, std::stoi(setting(cfg, "FTPPR", "22")), user, pass, source.host_key};
    sftp::Limits session_limits;
    session_limits.connect = limits.sftp_connect;
    session_limits.session = left(deadline);
    session_limits.stop = limits.stop;
    if (session_limits.session.count() <= 0) throw std::runtime_error("다운로드 시간 초과");
    sftp::Session s(target, session_limits);
    s.chdir(dir);
    const sftp::Session::Entry e = s.stat(kInstallerName);
    if (!e.regular_file) throw std::runtime_error("원격 경로가 파일이 아닙니다.");
    if (e.size == 0) throw std::runtime_error("SFTP 서버의 파일 크기가 0이거나 알 수 없습니다.");
    // Refuses an oversized file before any transfer; get receives the cap as well, because the
    // file could grow after stat.
    if (e.size > web::kInstallerCap) throw std::runtime_error("SFTP 서버의 파일이 너무 큽니다.");
    const auto progress = [&](unsigned long long done) {
        if (limits.progress) limits.progress(done, e.size);
    };
    s.get(kInstallerName, tmp.string(), web::kInstallerCap, progress);
}

void https_download(const InstallerSource& source, const InstallerLimits& limits, Clock::time_point deadline,
                    const fs::path& tmp) {
    const long total = static_cast<long>(left(deadline).count());
    if (total <= 0) throw std::runtime_error("다운로드 시간 초과");
    web::DownloadRequest r;
    r.url = web::host_url(source.web_host, std::string("/ftp/") + web::path_segment(kInstallerName));
    r.ca_bundle = source.ca_bundle;
    r.local_path = tmp.string();
    r.connect_timeout_ms = r.read_timeout_ms = limits.https_wait_ms;
    r.total_timeout_ms = total;
    r.stop = limits.stop;
    r.progress = limits.progress;
    const web::DownloadResult d = web::download_to_file(r);
    if (!d.ok) throw std::runtime_error(d.error);
}

}  // namespace

std::optional<fs::path> download_installer(const fs::path& folder, const InstallerSource& source,
                                           const InstallerLimits& limits) {
    // Sharing one folder keeps the renames below on one file system.
    const fs::path exe = folder / kInstallerName, tmp = folder / kInstallerTemp, bak = folder / kInstallerBackup;
    const auto start = Clock::now();
    const auto deadline = start + limits.whole;
    try {
        // Leftovers must go first: an old temporary file could pass for a finished download, and
        // the catch block could put an old backup over the current installer.
        remove_file_if_exists(tmp);
        remove_file_if_exists(bak);
        const auto cfg = source.settings();
        std::string sftp_error;
        try {
            // With `whole` at 100 s, SFTP has until 60 s and HTTPS keeps at least 40 s. The
            // multiplication must come first, as 3 / 5 alone is 0 in integers.
            sftp_download(cfg, source, limits, start + limits.whole * 3 / 5, tmp);
        } catch (const std::exception& e) {
            sftp_error = e.what();
            log::warning("SFTP 다운로드 실패: " + sftp_error);
            remove_quietly(tmp);
        }
        // A cancelled SFTP transfer may also end as an exception; without this test it would start
        // the HTTPS attempt.
        if (stopped(limits)) throw std::runtime_error(kStopped);
        if (!sftp_error.empty()) {
            try {
                https_download(source, limits, deadline, tmp);
            } catch (const std::exception& e) {
                log::error(std::string("HTTP(S) 다운로드도 실패: ") + e.what());
                remove_quietly(tmp);
                if (stopped(limits)) throw std::runtime_error(kStopped);
                throw std::runtime_error("모든 다운로드 방법 실패. SFTP: " + sftp_error + ", HTTP: " + e.what());
            }
        }
        if (!fs::exists(tmp)) throw std::runtime_error("다운로드된 임시 파일을 찾을 수 없습니다.");
        if (fs::file_size(tmp) == 0) throw std::runtime_error("다운로드된 파일 크기가 0입니다.");
        // Checked under the temporary name, so a file that fails never takes the installer's
        // place.
        const auto verdict = source.verify(tmp.string(), source.publisher, setting(cfg, "CODESIGN_TRUST_STORE"));
        if (!verdict.trusted) throw std::runtime_error("설치 파일 서명 확인 실패: " + verdict.reason);
        if (stopped(limits)) throw std::runtime_error(kStopped);
        // The old installer steps aside before the new one takes its name; if the second rename
        // fails, the catch block moves it back. On a first download there is nothing to set aside.
        if (fs::exists(exe)) fs::rename(exe, bak);
        fs::rename(tmp, exe);
        // Still part of the exchange: if this throws, the catch block moves the backup over the
        // new installer and the call gives nothing.
        remove_file_if_exists(bak);
        return exe;
    } catch (const std::exception& e) {
        log::error(std::string("install 파일 다운로드 최종 오류: ") + e.what());
        remove_quietly(tmp);
        try {
            // After a failed transfer or signature check there is no backup, and the installer has
            // not been moved.
            if (fs::exists(bak)) fs::rename(bak, exe);
        } catch (const std::exception& rollback_err) {
            log::error(std::string("install 파일 롤백 실패: ") + rollback_err.what());
        }
        return std::nullopt;
    }
}

}  // namespace tovi::app
