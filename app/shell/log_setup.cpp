#include "app/shell/log_setup.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/log/process_log.h"

namespace tovi::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogFileName = "토비app.log";

fs::path from_qt(const QString& s) { return fs::path(s.toStdString()); }

fs::path application_data_folder() {
    for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
        const char* value = std::getenv(name);
        if (value && *value) return fs::path(value);
    }
    return from_qt(QDir::homePath());
}

// True when `file` can be opened for appending inside `folder` (made when missing).
bool can_append(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

fs::path get_writable_log_path() {
    const fs::path folder = application_data_folder() / "ToviToviNote";
    const fs::path file = folder / kLogFileName;
    if (can_append(folder, file)) return file;
    const fs::path temp_folder = from_qt(QDir::tempPath()) / "tovitovinote";
    const fs::path temp_file = temp_folder / kLogFileName;
    can_append(temp_folder, temp_file);
    return temp_file;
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
