#pragma once
// Test helpers: an environment variable set (or unset) for one scope, fresh
// temporary folders unique to the run, and file contents.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tovi::test {

class ScopedEnv {
public:
    // Sets `name` to `value`, or unsets it when `value` is nullopt.
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A folder name no other run or test uses: the process id and random digits.
inline std::filesystem::path unique_temp_path(const std::string& stem) {
    std::random_device rd;
    return std::filesystem::temp_directory_path() /
           (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(rd()) + std::to_string(rd()));
}

// A fresh empty folder, removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir() : path_(unique_temp_path("tovi_test")) { std::filesystem::create_directories(path_); }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A test may have left a read-only folder behind.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// An empty folder named `name` inside this run's own temporary folder, which
// goes when the test program ends. A second call with the same name empties it.
inline std::filesystem::path fresh_dir(const std::string& name) {
    namespace fs = std::filesystem;
    static TempDir root;
    const fs::path dir = root.path() / name;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);  // a read-only leftover
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

// A file's bytes ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// The names of everything in `dir` (hidden files and links, dangling or
// not, included), sorted.
inline std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace tovi::test
