#pragma once
// Files that are made new: they never replace anything and are never written
// through a link.
//
// Outputs and backups are written as a PartialFile: a hidden file
// ".tovi_writing_XXXXXX.part" created exclusively in the folder the output
// goes to, written, synced, and only then published under its final name. A
// name held by anything (a file, a folder, a link, dangling or not) counts
// as taken when publishing, so a reader never finds half a file under a
// final name, and a planted link or a file that appears at the last moment
// is neither written through nor replaced.
//
// While a partial file exists its writer holds a lock on it.
// remove_stale_partials removes partial files whose writer is gone (a
// process killed while writing), never one that a running process, this one
// included, still holds.
//
// Failures throw FileError naming the path and the system's reason. A
// PartialFile belongs to the thread that uses it; the free functions may run
// on any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error/error.h"

namespace tovi::platform::files {

class FileError : public tovi::Error {
public:
    explicit FileError(const std::string& text) : tovi::Error(ErrorKind::file_system, text) {}
};

// Creates `path` as a new empty regular file (permissions 0666 less the
// umask) and returns its descriptor, open for writing and closed on exec;
// the caller closes it. -1 with errno set when that fails: EEXIST whenever
// anything holds the name. Never follows a link.
int create_new(const std::filesystem::path& path);

// True when `name` has the form of our partial files.
bool is_partial_name(std::string_view name);

class PartialFile {
public:
    // A new, empty, locked partial file in `folder`. Throws FileError.
    explicit PartialFile(const std::filesystem::path& folder);
    // Removes the partial file unless it was published.
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The open file, for writers that take a descriptor (a PDF library's
    // output); they write from its current offset and leave it open. Writers
    // must not open path() by name: one that replaces the file there would
    // write outside the lock.
    int fd() const { return fd_; }

    // Appends `bytes`; throws FileError (a full disk, a write error).
    void write(std::string_view bytes);
    // Forces the content to the disk; throws FileError.
    void sync();

    // Gives the file the name `target` (in the same folder) when nothing
    // holds that name, and the folder entry is then synced too: true. False,
    // with nothing changed, when the name is taken. Throws FileError for any
    // other failure. After true the object holds no file any more.
    bool publish(const std::filesystem::path& target);
    // Renames the file over `target`, replacing what is there (a document
    // saved over its own file). A link at `target` is replaced, not followed.
    void replace(const std::filesystem::path& target);

private:
    void release();

    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes the partial files in `folder` that no running writer holds and
// gives how many went. Never fails; a folder that cannot be read gives 0.
int remove_stale_partials(const std::filesystem::path& folder);

}  // namespace tovi::platform::files
