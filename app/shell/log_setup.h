#pragma once
// Where the process log lives, opening it, and keeping it small.
//
// The entry point calls open_process_log() first thing, then
// manage_log_files(path, 10). Everything runs on the main thread.

#include <filesystem>

namespace tovi::shell {

// The log file's path: "토비app.log" in the folder "ToviToviNote" under
// LOCALAPPDATA, else APPDATA, else HOME (the folder is created when missing;
// an empty or relative variable counts as unset). When the file cannot be
// opened for appending there, or none of the three is set, the same name in
// the folder "tovitovinote" of the system temporary folder (QDir::tempPath
// when that is an existing absolute folder, else /tmp). That folder is made
// private (mode 0700); when it exists and is not a real folder of this user,
// "tovitovinote-<uid>" is used instead. The file is created by the probe,
// never through a symbolic link.
std::filesystem::path get_writable_log_path();

// Attaches the log file at get_writable_log_path() to the process log unless
// it is attached already, and returns its path. When even the fall-back cannot
// be opened nothing is attached and records go to no file.
std::filesystem::path open_process_log();

// Empties the file at `path` when it is larger than max_size_mb × 1,048,576
// bytes, then writes the info record "로그 파일 비우기: {path} ({size}MB)" with
// the old size in MiB to two decimals. An attached log keeps appending at the
// new end, so that notice is the first record of the emptied file. Failures
// are logged ("로그 파일 비우기 실패: {e}" when emptying, "로그 파일 관리 중
// 오류: {e}" otherwise) and never reach the caller. A missing file is left alone.
void manage_log_files(const std::filesystem::path& path, double max_size_mb = 1);

}  // namespace tovi::shell
