#pragma once
// Where a finished document goes: the output folders, the document's file
// name and the job counter that keeps names apart.
//
// The job's file name comes from the server (the job row), so its stem is
// reduced to one safe file name before it is joined to a folder. The job
// counter is the engine's g_작업n, shared by every worker; a name that is
// already taken by an existing file is never handed out, so a conversion
// never replaces an earlier document.
//
// All of this may run on any thread; the counter is raised atomically.

#include <filesystem>
#include <functional>
#include <string>

namespace tovi::builder {

// The job file name without its last extension (everything before the last
// dot of its last component), reduced to a name that stays inside the folder
// it is joined to: path separators, control characters and the characters
// Windows reserves become "_", trailing dots and blanks go, a name that is
// empty, "." or ".." or a device name (CON, NUL, COM1, ...) becomes
// "문서" or gets a leading "_", and the stem is cut to 180 bytes on a
// character boundary. Korean and every other visible character stay.
std::string output_stem(const std::string& 파일명);

// stem + "_" + date + "_" + counter + ".hwp".
std::string output_file_name(const std::string& stem, const std::string& date, long long counter);

// Today's local date as "YYYY-MM-DD".
std::string today();

// The job counter as the pipeline uses it. raise() adds 1 and gives the new
// value in one atomic step; current() reads it.
struct JobCounter {
    std::function<long long()> raise;
    std::function<long long()> current;
};
// The engine's g_작업n.
JobCounter engine_job_counter();

// A path in `folder` named for the job that no existing file holds. The
// first candidate uses `first` (the counter value the level asks for); while
// that name is held (by a file, a folder or a link, dangling or not) the
// counter is raised and the next value tried, at most 10000 times; then it
// throws std::filesystem::filesystem_error (file exists) rather than give a
// taken name.
std::filesystem::path free_output_path(const std::filesystem::path& folder, const std::string& stem,
                                       const std::string& date, long long first, const JobCounter& counter);

// The folder levels of the output path.
struct OutputFolders {
    std::filesystem::path home;  // the user's home folder
    std::filesystem::path temp;  // the system's temporary folder
};
// This user's folders ($HOME, the system's temporary folder).
OutputFolders user_folders();

// The primary folder: "토비토비완료" inside the output-folder setting when the
// setting names an existing folder, else the desktop folder below.
std::filesystem::path primary_folder(const std::string& g_토비토비완료, const OutputFolders& f);
// "토비토비완료" inside "Desktop" inside the home folder.
std::filesystem::path desktop_folder(const OutputFolders& f);
// "토비토비완료" inside the temporary folder.
std::filesystem::path temp_folder(const OutputFolders& f);

// The template's name in the data folder: "양식/" + paper + "_" + columns +
// "단_" + orientation + ".hwp".
std::string template_name(const std::string& 용지크기, const std::string& h단, const std::string& 용지방향);

}  // namespace tovi::builder
