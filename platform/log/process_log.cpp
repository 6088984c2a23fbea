#include "platform/log/process_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

namespace tovi::log {
namespace {

struct FileHandler {
    std::filesystem::path path;
    int fd = -1;
};

struct State {
    std::mutex mutex;
    std::vector<FileHandler> files;
    // Sinks are called under their own lock so that remove_sink never returns
    // while another thread is still inside the sink being removed. Recursive
    // because a sink may itself write a record.
    std::recursive_mutex sink_mutex;
    std::map<int, std::pair<Level, Sink>> sinks;  // with the lowest level each one takes
    int next_sink = 1;
};

State& state() {
    static State* s = new State;  // never destroyed: records may come from late destructors
    return *s;
}

// One write call per record on a descriptor opened for appending, so that
// records of several processes sharing the file never interleave.
void write_all(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Control characters as visible escapes: a line break in a value from
// outside must not start a record of its own.
void append_escaped(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out.push_back(ch);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\x";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
}

void write_line(const std::string& line) {
    std::lock_guard lock(state().mutex);
    for (auto& h : state().files) write_all(h.fd, line);
}

}  // namespace

const char* level_name(Level level) {
    switch (level) {
        case Level::debug:
            return "DEBUG";
        case Level::info:
            return "INFO";
        case Level::warning:
            return "WARNING";
        case Level::error:
            return "ERROR";
    }
    return "INFO";
}

std::string format_record(Level level, std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    std::string out = stamp;
    out += " - ";
    out += level_name(level);
    out += " - ";
    append_escaped(out, message);
    return out;
}

namespace {

void to_sinks(Level level, std::string_view message) {
    std::lock_guard lock(state().sink_mutex);
    if (state().sinks.empty()) return;
    const std::string msg(message);
    // A copy: a sink may add or remove sinks while it runs.
    const auto sinks = state().sinks;
    for (auto& [id, entry] : sinks)
        if (level >= entry.first) entry.second(level, msg);
}

}  // namespace

void write(Level level, std::string_view message) {
    if (level >= Level::info) write_line(format_record(level, message) + "\n");
    to_sinks(level, message);
}

void error_with_trace(std::string_view message, std::string_view trace) {
    // The trace's own final line end would leave an empty line in the file.
    while (!trace.empty() && (trace.back() == '\n' || trace.back() == '\r')) trace.remove_suffix(1);
    // The trace's lines continue the record; each is escaped like a message.
    std::string line = format_record(Level::error, message);
    std::string m(message);
    while (!trace.empty()) {
        const std::size_t end = trace.find('\n');
        std::string_view part = trace.substr(0, end);
        if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
        line += "\n";
        append_escaped(line, part);
        m += "\n";
        m += part;
        trace = end == std::string_view::npos ? std::string_view() : trace.substr(end + 1);
    }
    write_line(line + "\n");
    to_sinks(Level::error, m);
}

int open_for_appending(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool attach_file(const std::filesystem::path& path) {
    const int fd = open_for_appending(path);
    if (fd < 0) return false;
    std::lock_guard lock(state().mutex);
    state().files.push_back({path, fd});
    return true;
}

bool has_file(const std::filesystem::path& path) {
    std::lock_guard lock(state().mutex);
    std::error_code ec;
    for (auto& h : state().files) {
        if (h.path == path || std::filesystem::equivalent(h.path, path, ec)) return true;
    }
    return false;
}

void detach_files() {
    std::lock_guard lock(state().mutex);
    for (auto& h : state().files) ::close(h.fd);
    state().files.clear();
}

int add_sink(Sink sink, Level min_level) {
    std::lock_guard lock(state().sink_mutex);
    const int id = state().next_sink++;
    state().sinks.emplace(id, std::make_pair(min_level, std::move(sink)));
    return id;
}

void remove_sink(int id) {
    std::lock_guard lock(state().sink_mutex);
    state().sinks.erase(id);
}

Capture::Capture(Level min_level) {
    id_ = add_sink(
        [this](Level level, const std::string& message) {
            std::lock_guard lock(mutex_);
            records_.push_back({level, message});
        },
        min_level);
}

Capture::~Capture() { remove_sink(id_); }

std::vector<Capture::Record> Capture::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

bool Capture::contains(std::string_view needle) const { return count(needle) > 0; }

int Capture::count(std::string_view needle) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& r : records_)
        if (r.message.find(needle) != std::string::npos) ++n;
    return n;
}

std::string Capture::text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (auto& r : records_) {
        out += level_name(r.level);
        out += ": ";
        out += r.message;
        out += "\n";
    }
    return out;
}

void Capture::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace tovi::log
