#include "app/macro/backup_copy.h"

#include <string>
#include <system_error>

#include "platform/error/error.h"

namespace tovi::macro {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxBackupNames = 1000;
}

fs::path backup_copy(const fs::path& document) {
    const std::string stem = document.stem().string() + "_원본";
    for (int n = 1; n <= kMaxBackupNames; ++n) {
        const std::string suffix = n == 1 ? "" : " (" + std::to_string(n) + ")";
        const fs::path target = document.parent_path() / (stem + suffix + ".hwp");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // copy_options::none refuses an existing target, so a file that
        // appeared since the look above is not replaced either.
        if (fs::copy_file(document, target, fs::copy_options::none, ec)) return target;
        if (ec == std::errc::file_exists) continue;
        throw Error(ErrorKind::file_system,
                    "원본 사본을 만들 수 없습니다: " + target.string() + " (" + ec.message() + ")");
    }
    throw Error(ErrorKind::file_system, "원본 사본의 이름을 정할 수 없습니다: " + document.string());
}

}  // namespace tovi::macro
