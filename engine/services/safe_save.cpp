#include "engine/services/safe_save.h"

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi {

namespace fs = std::filesystem;

namespace {

struct SaveFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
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

    const bool existed = exists(base);
    double before = 0;
    if (existed) {
        before = mtime(base);
        log::info("기존 파일 존재. 수정시간: " + show(before));
    }
    log::info("hwp.SaveAs 호출: " + base);
    const bool result = hwp.SaveAs(base, "HWP", "");
    log::info(std::string("hwp.SaveAs 결과: ") + (result ? "True" : "False"));
    if (!result) {
        const std::string text =
            "hwp.SaveAs가 False를 반환함. 파일: " + base + ", 디렉토리 존재: " + (exists(folder) ? "True" : "False");
        log::error(text);
        throw SaveFailure(text);
    }
    if (!exists(base)) throw SaveFailure("파일이 생성되지 않음");
    if (existed && !(mtime(base) > before)) throw SaveFailure("파일 수정 시간이 변경되지 않음");
    log::info("파일 저장 성공: " + base);
    return base;
}

std::string save_numbered(hwp::HwpObject& hwp, const std::string& name, int number) {
    const std::string prefix = "대체 파일명 " + std::to_string(number);
    if (exists(name)) throw SaveFailure(prefix + " 새 파일 생성 실패");
    if (!hwp.SaveAs(name, "HWP", "")) throw SaveFailure(prefix + " hwp.SaveAs가 False를 반환함");
    if (!exists(name)) throw SaveFailure(prefix + " 새 파일 생성 실패");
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
