/*
 * Finds Hangul's program file and starts it elevated so that it registers its automation server. A
 * search walks the registry keys first and turns to the program folders only when no key gives a
 * hit; a path is handed on only after is_file has seen it on disk. Registry exceptions end inside
 * from_key, while folder listing errors leave the search. try_register_hwp_com searches before its
 * try block, so those errors reach its caller, whereas failures of the start come back as a
 * message.
 */
#include "engine/services/hwp_register.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/env/environment.h"
#include "platform/log/process_log.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// Order is priority, since the first key with a hit ends the search. 64-bit Windows keeps the
// machine settings of 32-bit programs under WOW6432Node, hence the pairs.
constexpr const char* kKeys[] = {
    "SOFTWARE\\HNC\\HwpAutomation",
    "SOFTWARE\\WOW6432Node\\HNC\\HwpAutomation",
    "SOFTWARE\\Hnc\\Hwp\\Path",
    "SOFTWARE\\WOW6432Node\\Hnc\\Hwp\\Path",
};
constexpr const char* kValueNames[] = {"", "InstallPath", "Path", "ExePath"};

// The error_code overload turns a missing path or denied access into false, so probing a candidate
// does not end the search.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Only ASCII letters are folded, so the bytes of Korean folder names stay as they are, and the
// file test uses the original text. "C:\Hnc\HWP.EXE" passes the ending test; a command line with
// arguments after the program does not.
bool names_program(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.ends_with("hwp.exe") && is_file(text);
}

std::optional<std::string> from_key(const reg::Registry& registry, const char* path) {
    try {
        const auto key = registry.open_read(reg::Root::local_machine, path);
        if (!key) return std::nullopt;
        const std::size_t count = key->value_count();
        for (std::size_t i = 0; i < count; ++i) {
            const reg::Value v = key->value_at(i);
            if (v.is_text() && names_program(v.text)) return v.text;
        }
        // This pass adds the folder reading: a Path of "C:\Hnc\Bin" leads to "C:\Hnc\Bin\Hwp.exe".
        // A missing or non-text value only moves on to the next name.
        for (const char* name : kValueNames) {
            const auto v = key->value(name);
            if (!v || !v->is_text()) continue;
            if (names_program(v->text)) return v->text;
            const fs::path joined = fs::path(v->text) / "Hwp.exe";
            if (is_file(joined)) return joined.string();
        }
    } catch (const std::exception&) {
        // Any registry failure only ends this key's handling.
    }
    return std::nullopt;
}

std::optional<std::string> from_program_files() {
    const std::pair<bool, const char*> bases[] = {
        {true, "C:\\Program Files (x86)"},
        {false, "C:\\Program Files"},
    };
    for (const auto& [x86, fallback] : bases) {
        const fs::path hnc = env::program_files(x86).value_or(fs::path(fallback)) / "Hnc";
        if (!is_folder(hnc)) continue;
        std::vector<std::string> versions;
        // Names are collected first because directory_iterator gives no set order. The sort
        // compares text, not numbers: "Office 2022" precedes "Office 2018", and "9" precedes "10".
        for (const auto& entry : fs::directory_iterator(hnc)) versions.push_back(entry.path().filename().string());
        // UTF-8 byte order is code-point order.
        std::sort(versions.begin(), versions.end(), std::greater<>());
        for (const auto& name : versions) {
            const fs::path version = hnc / name;
            if (!is_folder(version)) continue;
            for (const auto& entry : fs::directory_iterator(version)) {
                const fs::path exe = version / entry.path().filename() / "Bin" / "Hwp.exe";
                if (is_file(exe)) return exe.string();
            }
            const fs::path exe = version / "Bin" / "Hwp.exe";
            if (is_file(exe)) return exe.string();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_hwp_exe(const reg::Registry& registry) {
    for (const char* key : kKeys) {
        if (auto found = from_key(registry, key)) return found;
    }
    return from_program_files();
}

std::optional<std::string> find_hwp_exe() { return find_hwp_exe(reg::machine()); }

std::pair<bool, std::string> try_register_hwp_com(platform::shell::Shell& shell, std::chrono::milliseconds pause) {
    const auto exe = find_hwp_exe();
    if (!exe) {
        log::error("한글 프로그램(Hwp.exe)을 찾을 수 없습니다. 한글이 설치되어 있는지 확인해주세요.");
        return {false, "한글 프로그램을 찾을 수 없습니다."};
    }
    log::info("한글 프로그램 발견: " + *exe);
    try {
        auto started = shell.execute("runas", *exe, "-regserver", "", 0);
        if (started.code <= 32) {
            const std::string code = std::to_string(started.code);
            log::error("한글 COM 등록 실패 (ShellExecute 반환값: " + code + ")");
            return {false, "COM 등록 실행 실패 (코드: " + code + ")"};
        }
        log::info("한글 COM 등록 명령 실행 성공 (반환값: " + std::to_string(started.code) + ")");
        // The pause lets the registration settle; where the shell can follow
        // the program, its own outcome decides.
        const auto pause_end = std::chrono::steady_clock::now() + pause;
        if (started.process) {
            const auto exit = started.process->wait_for_exit(pause);
            if (exit && *exit != 0) {
                const std::string code = std::to_string(*exit);
                log::error("한글 COM 등록 실패 (종료 코드: " + code + ")");
                return {false, "COM 등록 실행 실패 (코드: " + code + ")"};
            }
        }
        // The end was fixed before the wait, so both share one pause: a program that exits with 0
        // after 1 of 3 seconds is followed by 2 seconds of sleep.
        std::this_thread::sleep_until(pause_end);
        return {true, *exe};
    } catch (const std::exception& e) {
        log::error(std::string("한글 COM 등록 중 오류: ") + e.what());
        return {false, e.what()};
    }
}

std::pair<bool, std::string> try_register_hwp_com() { return try_register_hwp_com(platform::shell::desktop()); }

}  // namespace tovi
