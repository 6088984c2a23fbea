#include "platform/log/process_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

namespace tovi::log {
namespace {

struct FileHandler {
    std::filesystem::path path;
    std::FILE* file = nullptr;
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
    out += message;
    return out;
}

void write(Level level, std::string_view message) {
    if (level >= Level::info) {
        const std::string line = format_record(level, message) + "\n";
        std::lock_guard lock(state().mutex);
        for (auto& h : state().files) {
            std::fwrite(line.data(), 1, line.size(), h.file);
            std::fflush(h.file);
        }
    }
    std::lock_guard lock(state().sink_mutex);
    if (state().sinks.empty()) return;
    const std::string msg(message);
    // A copy: a sink may add or remove sinks while it runs.
    const auto sinks = state().sinks;
    for (auto& [id, entry] : sinks)
        if (level >= entry.first) entry.second(level, msg);
}

void error_with_trace(std::string_view message, std::string_view trace) {
    // The trace's own final line end would leave an empty line in the file.
    while (!trace.empty() && (trace.back() == '\n' || trace.back() == '\r')) trace.remove_suffix(1);
    std::string m(message);
    if (!trace.empty()) {
        m += "\n";
        m += trace;
    }
    write(Level::error, m);
}

bool attach_file(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    std::lock_guard lock(state().mutex);
    state().files.push_back({path, f});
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
    for (auto& h : state().files) std::fclose(h.file);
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
