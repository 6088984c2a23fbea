#include "app/shell/log_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "platform/env/environment.h"
#include "platform/log/process_log.h"

namespace tovi::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogFileName = "토비app.log";
constexpr const char* kTempFolder = "tovitovinote";

fs::path from_qt(const QString& s) { return fs::path(s.toStdString()); }

// LOCALAPPDATA, else APPDATA, else HOME; none when all are unset, empty or
// relative (a relative one would put the log under the working folder, and
// Qt's home without HOME is the file-system root).
std::optional<fs::path> application_data_folder() {
    if (auto folder = env::app_data_folder()) return folder;
    return env::home_folder();
}

// The system temporary folder when it is an absolute path to a folder
// (TMPDIR naming a missing one makes Qt's answer empty), else /tmp.
fs::path system_temp_folder() {
    const fs::path qt = from_qt(QDir::tempPath());
    std::error_code ec;
    if (qt.is_absolute() && fs::is_directory(qt, ec)) return qt;
    return "/tmp";
}

// `base`/`name` as a folder only this user can enter: made with mode 0700, or
// when it exists, a real folder (no link) of this user, closed to others.
std::optional<fs::path> private_folder(const fs::path& base, const std::string& name) {
    const fs::path folder = base / name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

// True when `file` can be opened for appending inside `folder` (made when missing).
bool can_append(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    const int fd = log::open_for_appending(file);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

fs::path get_writable_log_path() {
    if (const auto base = application_data_folder()) {
        const fs::path folder = *base / "ToviToviNote";
        const fs::path file = folder / kLogFileName;
        if (can_append(folder, file)) return file;
    }
    // The shared temporary folder: another user may have planted the folder
    // or a link in it, so only a private folder of ours is used.
    const fs::path temp = system_temp_folder();
    for (const std::string& name :
         {std::string(kTempFolder), std::string(kTempFolder) + "-" + std::to_string(::geteuid())}) {
        const auto folder = private_folder(temp, name);
        if (folder && can_append(*folder, *folder / kLogFileName)) return *folder / kLogFileName;
    }
    return temp / kTempFolder / kLogFileName;
}

fs::path open_process_log() {
    const fs::path path = get_writable_log_path();
    if (!log::has_file(path)) log::attach_file(path);
    return path;
}

void manage_log_files(const fs::path& path, double max_size_mb) {
    try {
        if (!fs::exists(path)) return;
        const std::uintmax_t size = fs::file_size(path);
        if (static_cast<double>(size) <= max_size_mb * 1048576.0) return;
        try {
            // The attached log was opened for appending, so its next record lands at the new end.
            fs::resize_file(path, 0);
        } catch (const std::exception& e) {
            log::error(std::string("로그 파일 비우기 실패: ") + e.what());
            return;
        }
        char mb[64];
        std::snprintf(mb, sizeof mb, "%.2f", static_cast<double>(size) / 1048576.0);
        log::info("로그 파일 비우기: " + path.string() + " (" + mb + "MB)");
    } catch (const std::exception& e) {
        log::error(std::string("로그 파일 관리 중 오류: ") + e.what());
    }
}

}  // namespace tovi::shell
