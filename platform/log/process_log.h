#pragma once
// The process log: one UTF-8 file shared by the program and the engine.
//
// The program opens the file (attach_file) before it loads anything else; all
// code then writes records through info/warning/error. Records below info are
// dropped. Records are written whole, one line each, from any thread.
//
// Record format: "2026-12-21 20:41:21,123 - INFO - message", local time.
// Control characters of the message (line breaks included) are written as
// escapes ("\n", "\x1b"), so a value from outside cannot forge a record; a
// failure trace's lines are the only continuation lines. Each record is one
// write on a file opened for appending, whole even when several processes
// share the file.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovi::log {

enum class Level { debug = 10, info = 20, warning = 30, error = 40 };

// "INFO", "WARNING", "ERROR", "DEBUG".
const char* level_name(Level level);

// Formats one record as it is written to the file, without the line end.
std::string format_record(Level level, std::string_view message);

void write(Level level, std::string_view message);
inline void debug(std::string_view m) { write(Level::debug, m); }
inline void info(std::string_view m) { write(Level::info, m); }
inline void warning(std::string_view m) { write(Level::warning, m); }
inline void error(std::string_view m) { write(Level::error, m); }
// An error record followed by the lines of a failure trace.
void error_with_trace(std::string_view message, std::string_view trace);

// Opens `path` for appending (created with mode 0600; a symbolic link at
// `path` is not followed) and returns its descriptor, or -1.
int open_for_appending(const std::filesystem::path& path);
// Opens `path` with open_for_appending and adds it as a file handler. Returns
// false when the file cannot be opened; nothing is attached then.
bool attach_file(const std::filesystem::path& path);
// True when a file handler for `path` is attached.
bool has_file(const std::filesystem::path& path);
// Closes every file handler (tests).
void detach_files();

// Extra receivers of every written record at or above `min_level`. The file
// never gets debug records; a sink asks for them only to look (tests).
using Sink = std::function<void(Level, const std::string& message)>;
int add_sink(Sink sink, Level min_level = Level::info);
void remove_sink(int id);

// Collects the records written while it lives; for tests. Debug records are
// collected only when asked for with Level::debug.
class Capture {
public:
    struct Record {
        Level level;
        std::string message;
    };
    explicit Capture(Level min_level = Level::info);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Record> records() const;
    // True when some record's message contains `needle`.
    bool contains(std::string_view needle) const;
    // Number of records whose message contains `needle`.
    int count(std::string_view needle) const;
    // Every message joined with line ends, for assertion output.
    std::string text() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    int id_;
};

}  // namespace tovi::log
