#include "engine/services/safe_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/error/error.h"
#include "platform/files/new_file.h"
#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi {

namespace fs = std::filesystem;

namespace {

struct SaveFailure : Error {
    explicit SaveFailure(const std::string& text) : Error(ErrorKind::file_system, text) {}
};

bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::path(path), ec);
}

// Seconds since the epoch with fraction, printed as the shortest text that
// reads back as the same double.
double mtime(const std::string& path) {
    const auto t = fs::last_write_time(fs::path(path));
    const auto since = std::chrono::file_clock::to_sys(t).time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

std::string show(double seconds) { return nlohmann::json(seconds).dump(); }

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// A new name is taken by creating it, empty, before SaveAs writes over it:
// a file that appears at the last moment, or a link planted there, makes
// the creation fail instead of being replaced or written through.
class Reservation {
public:
    enum class Outcome { reserved, taken, impossible };
    explicit Reservation(const std::string& path) : path_(path) {
        const int fd = platform::files::create_new(path);
        if (fd >= 0) {
            ::fstat(fd, &made_);
            ::close(fd);
            outcome_ = Outcome::reserved;
        } else {
            outcome_ = errno == EEXIST ? Outcome::taken : Outcome::impossible;
        }
    }
    // The empty file stays only when the save wrote nothing into it.
    ~Reservation() {
        if (outcome_ == Outcome::reserved && still_empty()) ::unlink(path_.c_str());
    }
    Outcome outcome() const { return outcome_; }
    // True when the name now holds a saved document: a regular file, not
    // the empty one made here.
    bool saved() const {
        struct stat now {};
        if (::lstat(path_.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return false;
        return outcome_ != Outcome::reserved || !still_empty();
    }

private:
    bool still_empty() const {
        struct stat now {};
        return ::lstat(path_.c_str(), &now) == 0 && now.st_dev == made_.st_dev && now.st_ino == made_.st_ino &&
               now.st_size == 0;
    }
    std::string path_;
    struct stat made_ {};
    Outcome outcome_ = Outcome::impossible;
};

bool is_link(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(fs::path(path), ec));
}

std::string save_wanted(hwp::HwpObject& hwp, const std::string& base) {
    const std::string folder = folder_of(base);
    if (!folder.empty() && !exists(folder)) {
        log::info("디렉토리 생성: " + folder);
        std::error_code ec;
        fs::create_directories(fs::path(folder), ec);
        if (ec) {
            const std::string text = "디렉토리 생성 실패: " + folder + ", 오류: " + ec.message();
            log::error(text);
            throw SaveFailure(text);
        }
    }
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        throw SaveFailure("디렉토리 쓰기 권한 없음: " + folder);

    if (is_link(base)) throw SaveFailure("링크가 있는 이름에는 저장하지 않음: " + base);
    const bool existed = exists(base);
    double before = 0;
    if (existed) {
        before = mtime(base);
        log::info("기존 파일 존재. 수정시간: " + show(before));
    }
    std::optional<Reservation> reserved;
    if (!existed && reserved.emplace(base).outcome() == Reservation::Outcome::taken)
        throw SaveFailure("저장하려는 사이에 다른 파일이 생김: " + base);
    log::info("hwp.SaveAs 호출: " + base);
    const bool result = hwp.SaveAs(base, "HWP", "");
    log::info(std::string("hwp.SaveAs 결과: ") + (result ? "True" : "False"));
    if (!result) {
        const std::string text =
            "hwp.SaveAs가 False를 반환함. 파일: " + base + ", 디렉토리 존재: " + (exists(folder) ? "True" : "False");
        log::error(text);
        throw SaveFailure(text);
    }
    if (!exists(base) || (reserved && !reserved->saved())) throw SaveFailure("파일이 생성되지 않음");
    if (existed && !(mtime(base) > before)) throw SaveFailure("파일 수정 시간이 변경되지 않음");
    log::info("파일 저장 성공: " + base);
    return base;
}

std::string save_numbered(hwp::HwpObject& hwp, const std::string& name, int number) {
    const std::string prefix = "대체 파일명 " + std::to_string(number);
    // Anything holding the name (a dangling link too) keeps it; when the name
    // cannot be made at all, SaveAs still gets its try and its own failure.
    const Reservation reserved(name);
    if (reserved.outcome() == Reservation::Outcome::taken) throw SaveFailure(prefix + " 새 파일 생성 실패");
    if (!hwp.SaveAs(name, "HWP", "")) throw SaveFailure(prefix + " hwp.SaveAs가 False를 반환함");
    if (!reserved.saved()) throw SaveFailure(prefix + " 새 파일 생성 실패");
    log::info("대체 파일명으로 저장 성공: " + name);
    return name;
}

}  // namespace

std::pair<std::string, std::string> split_extension(const std::string& path) {
    const auto sep = path.rfind('/');
    const std::size_t name_start = sep == std::string::npos ? 0 : sep + 1;
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot < name_start) return {path, ""};
    for (std::size_t i = name_start; i < dot; ++i)
        if (path[i] != '.') return {path.substr(0, dot), path.substr(dot)};
    return {path, ""};
}

std::optional<std::string> safe_hwp_save(hwp::HwpObject& hwp, const std::string& base_filename) {
    log::info("safe_hwp_save 시작: " + base_filename);
    try {
        return save_wanted(hwp, base_filename);
    } catch (const std::exception& e) {
        log::warning("기본 파일명 저장 실패: " + base_filename + "," + e.what());
    } catch (...) {
        log::warning("기본 파일명 저장 실패: " + base_filename + ",알 수 없는 오류");
    }
    const auto [stem, ext] = split_extension(base_filename);
    for (int n = 1; n <= 99; ++n) {
        const std::string name = stem + "_" + std::to_string(n) + ext;
        try {
            return save_numbered(hwp, name, n);
        } catch (const std::exception& e) {
            log::debug("대체 파일명 " + std::to_string(n) + " 저장 실패: " + e.what());
        } catch (...) {
            log::debug("대체 파일명 " + std::to_string(n) + " 저장 실패: 알 수 없는 오류");
        }
    }
    log::error("모든 대체 파일명 저장 실패: " + base_filename);
    return std::nullopt;
}

}  // namespace tovi
