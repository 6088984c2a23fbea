/*
 * Streams the document through a buffer into a partial file in the same folder, then publishes
 * that file under the first backup name not yet taken. Source holds the document open for the
 * length of the call, and fail turns read and file errors into the one error callers see. The data
 * must be synced before it is published, because publishing is what gives it a backup's name.
 */
#include "app/macro/backup_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error/error.h"
#include "platform/files/new_file.h"

namespace tovi::macro {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxBackupNames = 1000;
constexpr std::size_t kChunk = 1 << 20;

class Source {
public:
    explicit Source(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Source() {
        if (fd_ >= 0) ::close(fd_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void fail(const fs::path& document, const std::string& why) {
    throw Error(ErrorKind::file_system, "원본 사본을 만들 수 없습니다: " + document.string() + " (" + why + ")");
}

}  // namespace

fs::path backup_copy(const fs::path& document) {
    const fs::path folder = document.has_parent_path() ? document.parent_path() : fs::path(".");
    platform::files::remove_stale_partials(folder);
    const Source source(document);
    // Tested before other calls can overwrite errno.
    if (source.fd() < 0) fail(document, std::strerror(errno));
    try {
        platform::files::PartialFile copy(folder);
        std::vector<char> buffer(kChunk);
        for (;;) {
            const ssize_t n = ::read(source.fd(), buffer.data(), buffer.size());
            // A read broken off by a signal took no data, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(document, std::strerror(errno));
            if (n == 0) break;
            copy.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        copy.sync();
        const std::string stem = document.stem().string() + "_원본";
        for (int n = 1; n <= kMaxBackupNames; ++n) {
            const std::string suffix = n == 1 ? "" : " (" + std::to_string(n) + ")";
            const fs::path target = folder / (stem + suffix + ".hwp");
            // False means the name is taken and the next number is tried. A document given without
            // a folder gets a bare file name back, without "./" in front.
            if (copy.publish(target)) return document.has_parent_path() ? target : target.filename();
        }
    } catch (const platform::files::FileError& e) {
        fail(document, e.what());
    }
    throw Error(ErrorKind::file_system, "원본 사본의 이름을 정할 수 없습니다: " + document.string());
}

}  // namespace tovi::macro
