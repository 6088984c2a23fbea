/*
 * Writes a file under a temporary name and gives it its final name once the caller is done. A
 * PartialFile creates and locks its file, takes bytes through write() and ends in publish(), which
 * never overwrites, or replace(), which does; destroyed before that, it deletes its file. sync()
 * has to come before either, since neither flushes the contents. The lock, held while the
 * descriptor is open, tells remove_stale_partials() which files still have a writer.
 */
#include "platform/files/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace tovi::platform::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".tovi_writing_";
constexpr std::string_view kSuffix = ".part";
constexpr int kNameTries = 100;

std::string reason(int error) { return std::strerror(error); }

std::string random_letters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // sizeof counts the closing NUL: 63 - 2 = 61, the index of the last of the 62 characters.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    std::string out(6, 'X');
    for (char& c : out) c = letters[pick(engine)];
    return out;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True while `path` still names the file open at `fd`.
bool names(const fs::path& path, int fd) {
    struct stat by_fd {
    }, by_name{};
    return ::fstat(fd, &by_fd) == 0 && ::lstat(path.c_str(), &by_name) == 0 && same_file(by_fd, by_name);
}

void sync_folder(const fs::path& folder) {
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // Some file systems cannot sync a folder; the file itself is synced already.
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

// Returns the open descriptor, which the caller closes, or -1 with errno set; a name already
// taken, even by a dangling link, gives EEXIST.
int create_new(const fs::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool is_partial_name(std::string_view name) {
    // The strict length test keeps prefix and suffix from overlapping and asks for a character
    // between them: 14 + 5 = 19, so the shortest match has 20.
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

PartialFile::PartialFile(const fs::path& folder) {
    int last = EEXIST;
    for (int i = 0; i < kNameTries; ++i) {
        const fs::path candidate = folder / (std::string(kPrefix) + random_letters() + std::string(kSuffix));
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            last = errno;
            if (last == EEXIST || last == EINTR) continue;
            break;
        }
        // A sweep may have taken the new file for a stale one before the lock
        // was ours; then it is gone and another name is drawn.
        if (::flock(fd, LOCK_EX) == 0 && names(candidate, fd)) {
            path_ = candidate;
            fd_ = fd;
            return;
        }
        ::close(fd);
        last = EEXIST;
    }
    throw FileError("임시 파일을 만들 수 없습니다: " + folder.string() + " (" + reason(last) + ")");
}

PartialFile::~PartialFile() {
    if (fd_ < 0) return;
    // Deletes only while the name still leads to our own file, and before release(), which clears
    // path_ and drops the lock.
    if (names(path_, fd_)) ::unlink(path_.c_str());
    release();
}

void PartialFile::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void PartialFile::write(std::string_view bytes) {
    if (fd_ < 0) throw FileError("닫힌 임시 파일에 쓸 수 없습니다");
    while (!bytes.empty()) {
        // write() may take fewer bytes than asked: if 4 of 10 go out, the loop continues with the
        // other 6.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw FileError("파일에 쓸 수 없습니다: " + path_.string() + " (" + reason(n < 0 ? errno : EIO) + ")");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PartialFile::sync() {
    if (fd_ < 0) throw FileError("닫힌 임시 파일을 기록할 수 없습니다");
    if (::fsync(fd_) != 0)
        throw FileError("파일을 디스크에 기록할 수 없습니다: " + path_.string() + " (" + reason(errno) + ")");
}

// False means that target exists already; the partial file then stays open and locked, so the
// caller can try another name. It stays open after an exception too.
bool PartialFile::publish(const fs::path& target) {
    if (fd_ < 0) throw FileError("닫힌 임시 파일은 옮길 수 없습니다");
    int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno != EEXIST) {
        // File systems without an exclusive rename take a link, which never
        // replaces either, and the partial name goes after it.
        const int rename_error = errno;
        if (rename_error != EINVAL && rename_error != ENOSYS && rename_error != ENOTSUP)
            throw FileError("파일 이름을 바꿀 수 없습니다: " + target.string() + " (" + reason(rename_error) + ")");
        rc = ::link(path_.c_str(), target.c_str());
        if (rc != 0 && errno != EEXIST)
            throw FileError("파일 이름을 바꿀 수 없습니다: " + target.string() + " (" + reason(errno) + ")");
        if (rc == 0) ::unlink(path_.c_str());
    }
    if (rc != 0) return false;
    sync_folder(target.parent_path());
    release();
    return true;
}

void PartialFile::replace(const fs::path& target) {
    if (fd_ < 0) throw FileError("닫힌 임시 파일은 옮길 수 없습니다");
    // rename() swaps the name in one step, so a reader opening target gets the old file or the new
    // one, never a mix. On failure the partial file is kept until the destructor.
    if (::rename(path_.c_str(), target.c_str()) != 0)
        throw FileError("파일 이름을 바꿀 수 없습니다: " + target.string() + " (" + reason(errno) + ")");
    release();
}

int remove_stale_partials(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path path = it->path();
        if (!is_partial_name(path.filename().string())) continue;
        // O_NONBLOCK keeps a FIFO with such a name from blocking the open; the fstat() below then
        // lets only regular files through.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A writer may publish between our open and our lock. Then fd is the finished file,
        // names() no longer finds it at path, and nothing is deleted.
        struct stat st {};
        // A writer that still runs holds the lock; the lock dies with its process.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names(path, fd) &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace tovi::platform::files
