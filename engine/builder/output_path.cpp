/*
 * Builds the path a finished document is saved under from a job's file name, a date and a counter
 * value. output_stem reduces the name to one path component, output_file_name adds date and
 * counter, and free_output_path probes the file system with the result, raising the counter while
 * a name is held. The folder functions join paths without creating anything, which is left to the
 * caller. No state is kept here between calls; the counter lives behind the JobCounter passed in.
 */
#include "engine/builder/output_path.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/core/text.h"
#include "engine/services/core_state.h"
#include "platform/env/environment.h"

namespace tovi::builder {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestStem = 180;  // bytes; leaves room for date, counter and ".hwp"
// Limits the raises of the counter, not the probes: the first name is tested before any raise, so
// up to 10001 names are looked at.
constexpr int kMostTakenNames = 10000;

bool unsafe(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;                          // C0, DEL, C1
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;  // bidi overrides
    if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) return true;
    switch (c) {
        case U'/':
        case U'\\':
        case U'<':
        case U'>':
        case U':':
        case U'"':
        case U'|':
        case U'?':
        case U'*':
            return true;
        default:
            return false;
    }
}

bool device_name(const Text& stem) {
    // Windows refuses these as names whatever extension follows.
    const auto dot = find(stem, U".");
    // The first dot counts, not the last, so "con.tar" gives "CON"; rstrip makes "NUL .x" match as
    // well.
    const Text base = to_upper(rstrip(dot < 0 ? stem : slice(stem, 0, dot)));
    static const char32_t* const names[] = {U"CON", U"PRN", U"AUX", U"NUL"};
    for (const char32_t* n : names)
        if (base == n) return true;
    if (base.size() == 4 && (starts_with(base, U"COM") || starts_with(base, U"LPT")) && base[3] >= U'1' &&
        base[3] <= U'9')
        return true;
    return false;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut(const std::string& s, std::size_t limit) {
    if (s.size() <= limit) return s;
    // One "a" and 60 Hangul syllables make 181 bytes: byte 180 is the last of a syllable, so end
    // steps back to its lead byte at 178 and that syllable goes whole.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

}  // namespace

std::string output_stem(const std::string& 파일명) {
    const Text name = u32(파일명);
    // The last component, as the server may send either separator.
    Pos start = 0;
    for (Pos i = 0; i < static_cast<Pos>(name.size()); ++i)
        if (name[i] == U'/' || name[i] == U'\\') start = i + 1;
    const Pos dot = rfind(name, U".");
    // A dot before the last separator belongs to a folder: "a.b/c" has start 4 and dot 1, so the
    // whole text stays and later becomes "a.b_c". Without a dot the -1 is below start too.
    Text stem = dot >= start ? slice(name, 0, dot) : name;

    for (char32_t& c : stem)
        if (unsafe(c)) c = U'_';
    while (!stem.empty() && (stem.back() == U'.' || is_space(stem.back()))) stem.pop_back();
    stem = lstrip(stem);
    if (stem.empty() || stem == U"." || stem == U"..") return "문서";
    if (device_name(stem)) stem.insert(stem.begin(), U'_');
    // The cut can expose a new trailing dot or blank, hence a second trim after it.
    std::string out = cut(u8(stem), kLongestStem);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out.empty() ? "문서" : out;
}

std::string output_file_name(const std::string& stem, const std::string& date, long long counter) {
    return stem + "_" + date + "_" + std::to_string(counter) + ".hwp";
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form, since std::localtime shares one static buffer between threads.
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

JobCounter engine_job_counter() { return {core::next_job_number, core::g_작업n}; }

fs::path free_output_path(const fs::path& folder, const std::string& stem, const std::string& date, long long first,
                          const JobCounter& counter) {
    fs::path path = folder / output_file_name(stem, date, first);
    // A link holds its name too, dangling or not.
    auto taken = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(p, ec));
    };
    for (int i = 0; i < kMostTakenNames; ++i) {
        if (!taken(path)) return path;
        path = folder / output_file_name(stem, date, counter.raise());
    }
    // The loop has not yet tested the name made by its last raise.
    if (!taken(path)) return path;
    throw fs::filesystem_error("같은 이름의 파일이 너무 많아 저장할 이름이 없습니다", folder,
                               std::make_error_code(std::errc::file_exists));
}

OutputFolders user_folders() {
    OutputFolders f;
    f.home = env::home_folder().value_or(fs::path("/"));
    std::error_code ec;
    f.temp = fs::temp_directory_path(ec);
    if (ec) f.temp = "/tmp";
    return f;
}

fs::path primary_folder(const std::string& g_토비토비완료, const OutputFolders& f) {
    std::error_code ec;
    // The error_code overload answers false instead of throwing, so a setting that cannot be
    // examined falls through to the desktop folder.
    if (!g_토비토비완료.empty() && fs::is_directory(g_토비토비완료, ec))
        return fs::path(g_토비토비완료) / "토비토비완료";
    return desktop_folder(f);
}

fs::path desktop_folder(const OutputFolders& f) { return f.home / "Desktop" / "토비토비완료"; }

fs::path temp_folder(const OutputFolders& f) { return f.temp / "토비토비완료"; }

std::string template_name(const std::string& 용지크기, const std::string& h단, const std::string& 용지방향) {
    return "양식/" + 용지크기 + "_" + h단 + "단_" + 용지방향 + ".hwp";
}

}  // namespace tovi::builder
