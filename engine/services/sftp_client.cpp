/*
 * Runs one SFTP session over libssh on a TCP socket it opens itself, and moves single files
 * through it. The constructor connects, starts the watchdog, exchanges keys, checks the host key,
 * logs in and opens the channel; what it has built so far sits in Impl, whose destructor also
 * cleans up when a step throws. chdir stores the server's canonical path in cwd, and the file
 * methods resolve their names against it. The watchdog thread unblocks a hanging libssh call by
 * shutting the socket down, and Impl::fail then adds the cause to the error text.
 */
#include "engine/services/sftp_client.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace tovi::sftp {
namespace {

using Clock = std::chrono::steady_clock;

// A text of blanks alone gives "", which is how the constructor recognises a host key that is not
// set.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Cuts the connection when the session's time is up or its stop flag is
// set, so that no blocking libssh call can outlive either.
class Watchdog {
public:
    // The caller keeps ownership of `fd` and `cancel`; both must outlive this object, because the
    // thread reads them until it is joined.
    Watchdog(int fd, Clock::time_point deadline, const std::atomic<bool>* cancel)
        : thread_([this, fd, deadline, cancel] {
              std::unique_lock lock(mutex_);
              for (;;) {
                  // A plain atomic cannot wake the condition variable, so with a stop flag the
                  // thread looks again every 50 ms at the latest. Without one it sleeps straight
                  // through to the deadline.
                  const auto next =
                      cancel ? std::min(deadline, Clock::now() + std::chrono::milliseconds(50)) : deadline;
                  if (cv_.wait_until(lock, next, [this] { return stop_; })) return;
                  const bool cancelled = cancel && cancel->load();
                  if (cancelled || Clock::now() >= deadline) {
                      // Both flags are stored before the shutdown, so a libssh call that fails
                      // because of the cut finds them set when Impl::fail reads them. If the stop
                      // flag is set and the deadline has passed as well, it counts as cancelled.
                      cancelled_ = cancelled;
                      fired_ = true;
                      ::shutdown(fd, SHUT_RDWR);
                      return;
                  }
              }
          }) {}
    // Setting stop_ under the mutex keeps the thread from missing it between its test and its
    // sleep. After the join no shutdown can follow, so the owner may close the descriptor.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool fired() const { return fired_.load(); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<bool> fired_{false};
    std::atomic<bool> cancelled_{false};
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the mutex, the condition variable and the flags above.
    std::thread thread_;
};

// Tries the resolved addresses in turn and returns the first socket that connects, which the
// caller then owns. One deadline covers them together: with a limit of 20000 ms, a first address
// that uses up 15000 leaves 5000 for the rest.
int connect_tcp(const std::string& host, int port, std::chrono::milliseconds limit) {
    if (host.empty()) throw Error("SFTP 서버 주소가 비어 있습니다");
    if (port <= 0 || port > 65535) throw Error("SFTP 포트가 올바르지 않습니다: " + std::to_string(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int gai = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (gai != 0) throw Error(std::string("SFTP 서버 주소를 찾을 수 없습니다: ") + ::gai_strerror(gai));
    const auto deadline = Clock::now() + limit;
    // Holds the reason of the latest failed address; only that one reaches the error text.
    std::string last = "연결할 주소가 없습니다";
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and poll can bound the wait.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) {
            last = std::strerror(errno);
            continue;
        }
        int rc = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{s, POLLOUT, 0};
            // A deadline that has already passed gives a negative rest. It is raised to 0, since
            // poll takes a negative time-out as "wait for ever".
            rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (rc == 0) {
                last = "연결 시간 초과";
                ::close(s);
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            // Writable only means that the attempt has ended. SO_ERROR tells whether it succeeded,
            // with 0 for a connected socket.
            if (rc < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
            if (err != 0) {
                last = std::strerror(err);
                ::close(s);
                continue;
            }
        } else if (rc < 0) {
            last = std::strerror(errno);
            ::close(s);
            continue;
        }
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK);
        // The socket is handed on in blocking mode, and a set fd ends the loop.
        fd = s;
    }
    ::freeaddrinfo(found);
    if (fd < 0) throw Error("SFTP 서버에 연결할 수 없습니다: " + last);
    return fd;
}

// The SFTP status is looked at first because it says why the request was refused. For a status not
// listed here the SSH layer's text is used, and a fixed sentence when that is empty.
std::string sftp_reason(sftp_session sftp, ssh_session ssh) {
    switch (sftp_get_error(sftp)) {
        case SSH_FX_NO_SUCH_FILE:
            return "파일이나 폴더가 없습니다";
        case SSH_FX_PERMISSION_DENIED:
            return "권한이 없습니다";
        case SSH_FX_NO_SUCH_PATH:
            return "경로가 없습니다";
        case SSH_FX_FILE_ALREADY_EXISTS:
            return "이미 있습니다";
        case SSH_FX_WRITE_PROTECT:
            return "쓰기가 금지되어 있습니다";
        case SSH_FX_NO_MEDIA:
            return "저장 매체가 없습니다";
        case SSH_FX_OK:
            break;
        default:
            break;
    }
    const char* e = ssh_get_error(ssh);
    return e && *e ? e : "SFTP 서버가 요청을 거절했습니다";
}

}  // namespace

// The configured key and the server's key both pass through here, so that padding cannot make
// equal keys differ: "SHA256:abc=" and "SHA256:abc" both give "SHA256:abc". The prefix is compared
// with case, and one character outside the base64 alphabet rejects the whole text.
std::string normalise_fingerprint(const std::string& text) {
    std::string t = trim(text);
    const std::string prefix = "SHA256:";
    if (t.size() <= prefix.size() || t.compare(0, prefix.size(), prefix) != 0) return "";
    std::string b64 = t.substr(prefix.size());
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    if (b64.empty()) return "";
    for (char c : b64) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return "";
    }
    return prefix + b64;
}

struct Session::Impl {
    int fd = -1;      // ours: the watchdog may cut it until the end
    int ssh_fd = -1;  // libssh's copy of it
    std::unique_ptr<Watchdog> watchdog;
    ssh_session ssh = nullptr;
    sftp_session sftp = nullptr;
    // Empty until the first successful chdir, then the canonical path from the server.
    std::string cwd;

    ~Impl() {
        // The channel is freed before the session it runs on. The watchdog is still running here,
        // so a peer that stalls during the disconnect is also cut at the deadline.
        if (sftp) sftp_free(sftp);
        if (ssh) {
            ssh_disconnect(ssh);
            ssh_free(ssh);
        }
        // libssh leaves a descriptor it was given open; close it only while
        // it is still the copy of our socket.
        struct stat a {
        }, b{};
        if (ssh_fd >= 0 && ::fstat(ssh_fd, &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino)
            ::close(ssh_fd);
        // The watchdog is joined before our descriptor is closed. Otherwise its shutdown could hit
        // an unrelated socket that had been given the same number.
        watchdog.reset();
        if (fd >= 0) ::close(fd);
    }

    // The failure text, marked when the session's time ran out.
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const {
        // The host is a setting: no text names it.
        std::string text = what + ": " + reason;
        // Cancellation is tested first because fired() is true in that case too.
        if (watchdog && watchdog->cancelled())
            text += " (취소됨)";
        else if (watchdog && watchdog->fired())
            text += " (시간 초과)";
        throw Error(text);
    }

    std::string ssh_reason() const {
        const char* e = ssh ? ssh_get_error(ssh) : nullptr;
        return e && *e ? e : "알 수 없는 오류";
    }

    // With cwd "/in", "a.pdf" becomes "/in/a.pdf"; with cwd "/" it becomes "/a.pdf", without a
    // doubled slash. Absolute paths can only come from chdir, as check_remote_name refuses a
    // slash.
    std::string remote(const std::string& path) const {
        if (path.empty() || path.front() == '/' || cwd.empty()) return path;
        return cwd.back() == '/' ? cwd + path : cwd + "/" + path;
    }
};

void check_remote_name(const std::string& name) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!plain) throw Error("SFTP 파일 이름이 올바르지 않습니다 (폴더 밖을 가리킴): " + name);
}

// impl_ is complete before the body runs, so a throw from any step below still runs ~Impl, which
// releases whatever has been set by then.
Session::Session(const Target& t, Limits limits) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    if (trim(t.host_key).empty())
        throw Error("SFTP 서버의 호스트 키가 설정되지 않아 연결하지 않습니다 (SFTP_HOST_KEY)");
    const std::string pinned = normalise_fingerprint(t.host_key);
    if (pinned.empty()) throw Error("SFTP 호스트 키 설정의 형식이 올바르지 않습니다 (SFTP_HOST_KEY)");

    // The session's time starts before the TCP connect, so time spent connecting is taken from it.
    const auto deadline = Clock::now() + limits.session;
    s.fd = connect_tcp(t.host, t.port, std::min(limits.connect, limits.session));
    s.watchdog = std::make_unique<Watchdog>(s.fd, deadline, limits.stop);

    // A function-local static is initialised once, even when several threads build their first
    // session together.
    static const int initialised = ssh_init();
    (void)initialised;
    s.ssh = ssh_new();
    if (!s.ssh) s.fail("SFTP 세션을 만들 수 없습니다", "ssh_new");

    // libssh gets a copy, so that ours stays valid for the watchdog whatever
    // libssh does with its own.
    int copy = ::fcntl(s.fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) s.fail("SFTP 세션을 만들 수 없습니다", std::strerror(errno));
    if (ssh_options_set(s.ssh, SSH_OPTIONS_FD, &copy) != SSH_OK) {
        ::close(copy);
        s.fail("SFTP 세션을 만들 수 없습니다", s.ssh_reason());
    }
    // Recorded only once libssh has accepted the copy. On the failure path above it is closed by
    // hand, and ssh_fd stays -1 so that ~Impl does not close it again.
    s.ssh_fd = copy;
    // Keeps libssh from reading the user's and the system's OpenSSH configuration files, which
    // could change the settings made here.
    const bool no_config = false;
    // libssh takes whole seconds here, so the limit is rounded up and is at least 1: 20000 ms
    // gives 20, 1500 ms gives 2, and 0 gives 1.
    const long wait_s = std::max<long>(1, static_cast<long>((limits.connect.count() + 999) / 1000));
    const int verbosity = SSH_LOG_NOLOG;
    const unsigned int port = static_cast<unsigned int>(t.port);
    if (ssh_options_set(s.ssh, SSH_OPTIONS_PROCESS_CONFIG, &no_config) != SSH_OK ||
        ssh_options_set(s.ssh, SSH_OPTIONS_HOST, t.host.c_str()) != SSH_OK ||
        ssh_options_set(s.ssh, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        ssh_options_set(s.ssh, SSH_OPTIONS_USER, t.user.c_str()) != SSH_OK ||
        ssh_options_set(s.ssh, SSH_OPTIONS_TIMEOUT, &wait_s) != SSH_OK ||
        ssh_options_set(s.ssh, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK)
        s.fail("SFTP 세션을 설정할 수 없습니다", s.ssh_reason());

    if (ssh_connect(s.ssh) != SSH_OK) s.fail("SFTP 서버에 연결할 수 없습니다", s.ssh_reason());

    // The host key is checked before anything of the account leaves this side.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s.ssh, &key) != SSH_OK || !key)
        s.fail("SFTP 서버의 호스트 키를 읽을 수 없습니다", s.ssh_reason());
    unsigned char* hash = nullptr;
    size_t hash_len = 0;
    const int hrc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hash_len);
    // Freed before the result is tested, since fail throws and would skip it.
    ssh_key_free(key);
    if (hrc != SSH_OK || !hash) s.fail("SFTP 서버의 호스트 키를 읽을 수 없습니다", s.ssh_reason());
    char* fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hash_len);
    ssh_clean_pubkey_hash(&hash);
    // A missing fingerprint becomes "", which the test below treats as a mismatch.
    const std::string got = normalise_fingerprint(fp ? fp : "");
    ssh_string_free_char(fp);
    if (got.empty() || got != pinned)
        s.fail("SFTP 서버의 호스트 키가 설정된 키와 다릅니다", "받은 키 " + (got.empty() ? "없음" : got));

    // The null user name makes libssh use SSH_OPTIONS_USER from above. Anything but full success
    // ends the session, including a server that asks for a further login step.
    const int auth = ssh_userauth_password(s.ssh, nullptr, t.password.c_str());
    if (auth != SSH_AUTH_SUCCESS) s.fail("SFTP 로그인에 실패했습니다", s.ssh_reason());

    s.sftp = sftp_new(s.ssh);
    if (!s.sftp) s.fail("SFTP 채널을 열 수 없습니다", s.ssh_reason());
    if (sftp_init(s.sftp) != SSH_OK) s.fail("SFTP 채널을 열 수 없습니다", sftp_reason(s.sftp, s.ssh));
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Session::~Session() = default;

void Session::chdir(const std::string& dir) {
    Impl& s = *impl_;
    if (dir.empty()) return;
    // A relative `dir` starts from the present cwd, so calls add up: "a" and then "b" lead to a/b.
    char* real = sftp_canonicalize_path(s.sftp, s.remote(dir).c_str());
    if (!real) s.fail("SFTP 폴더로 이동할 수 없습니다: " + dir, sftp_reason(s.sftp, s.ssh));
    const std::string path = real;
    ssh_string_free_char(real);
    sftp_attributes a = sftp_stat(s.sftp, path.c_str());
    if (!a) s.fail("SFTP 폴더로 이동할 수 없습니다: " + dir, sftp_reason(s.sftp, s.ssh));
    // Copied out first, as the attributes are freed before the test that may throw.
    const bool is_dir = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
    sftp_attributes_free(a);
    if (!is_dir) s.fail("SFTP 폴더로 이동할 수 없습니다: " + dir, "폴더가 아닙니다");
    // Set only after the checks have passed, so a failed chdir leaves the earlier folder in force.
    s.cwd = path;
}

void Session::put(const std::string& local_path, const std::string& remote_path) {
    check_remote_name(remote_path);
    Impl& s = *impl_;
    // Opened before the remote file, whose O_TRUNC would otherwise empty it even when there is
    // nothing to upload.
    std::ifstream in(local_path, std::ios::binary);
    if (!in) throw Error("업로드할 파일을 열 수 없습니다: " + local_path);
    const std::string target = s.remote(remote_path);
    sftp_file file = sftp_open(s.sftp, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file) s.fail("SFTP 파일을 만들 수 없습니다: " + target, sftp_reason(s.sftp, s.ssh));

    std::vector<char> buffer(32768);
    unsigned long long total = 0;
    std::string failure;
    while (failure.empty()) {
        // The last block is usually short and sets the stream's fail state, so the loop goes by
        // gcount. A file of 70000 bytes gives 32768, 32768, 4464 and then 0, which ends it; an
        // empty file goes straight to the end.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = in.gcount();
        if (n <= 0) break;
        std::streamsize done = 0;
        while (done < n) {
            const ssize_t w = sftp_write(file, buffer.data() + done, static_cast<size_t>(n - done));
            // The server may take less than was offered, hence the inner loop. A result of 0
            // counts as failure, as it would otherwise repeat without end.
            if (w <= 0) {
                failure = sftp_reason(s.sftp, s.ssh);
                break;
            }
            done += w;
        }
        total += static_cast<unsigned long long>(done);
    }
    // bad() marks a real read error; the ordinary end of the file sets only eof and fail.
    if (failure.empty() && in.bad()) failure = "로컬 파일을 읽을 수 없습니다: " + local_path;
    // The handle is closed before any throw. The result matters as well, because a server may
    // report a write error only at this point.
    const int closed = sftp_close(file);
    if (!failure.empty()) s.fail("SFTP 파일 쓰기에 실패했습니다: " + target, failure);
    if (closed != SSH_NO_ERROR) s.fail("SFTP 파일 쓰기에 실패했습니다: " + target, sftp_reason(s.sftp, s.ssh));

    sftp_attributes a = sftp_stat(s.sftp, target.c_str());
    if (!a) s.fail("업로드한 SFTP 파일을 확인할 수 없습니다: " + target, sftp_reason(s.sftp, s.ssh));
    const unsigned long long size = a->size;
    sftp_attributes_free(a);
    // Compares what the server now holds with the bytes sent, to catch a file cut short without an
    // error.
    if (size != total)
        s.fail("업로드한 SFTP 파일의 크기가 다릅니다: " + target,
               std::to_string(size) + " / " + std::to_string(total) + " bytes");
}

Session::Entry Session::stat(const std::string& remote_name) {
    check_remote_name(remote_name);
    Impl& s = *impl_;
    const std::string target = s.remote(remote_name);
    sftp_attributes a = sftp_stat(s.sftp, target.c_str());
    if (!a) s.fail("SFTP 파일 정보를 읽을 수 없습니다: " + target, sftp_reason(s.sftp, s.ssh));
    Entry e;
    // sftp_stat follows links, so a link to a regular file counts as a regular file.
    e.regular_file = a->type == SSH_FILEXFER_TYPE_REGULAR;
    e.size = a->size;
    sftp_attributes_free(a);
    return e;
}

unsigned long long Session::get(const std::string& remote_name, const std::string& local_path,
                                unsigned long long max_bytes,
                                const std::function<void(unsigned long long done)>& progress) {
    check_remote_name(remote_name);
    Impl& s = *impl_;
    const std::string target = s.remote(remote_name);
    // The remote file is opened first, so a missing one leaves an existing local file untouched.
    sftp_file file = sftp_open(s.sftp, target.c_str(), O_RDONLY, 0);
    if (!file) s.fail("SFTP 파일을 열 수 없습니다: " + target, sftp_reason(s.sftp, s.ssh));
    // A link in the local file's place is removed, never written through.
    int out = ::open(local_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    // O_NOFOLLOW reports a link as ELOOP. unlink removes the link and not its target, and O_EXCL
    // makes the second open fail if something has taken the name again.
    if (out < 0 && errno == ELOOP && ::unlink(local_path.c_str()) == 0)
        out = ::open(local_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        sftp_close(file);
        throw Error("내려받을 파일을 만들 수 없습니다: " + local_path);
    }
    std::vector<char> buffer(32768);
    unsigned long long total = 0;
    std::string failure;
    bool too_big = false;
    for (;;) {
        const ssize_t n = sftp_read(file, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            failure = sftp_reason(s.sftp, s.ssh);
            break;
        }
        // total never exceeds max_bytes, so the subtraction cannot wrap, while total + n could
        // with the default limit. With a limit of 40000 and 32768 bytes stored, 7232 remain; a
        // block of 10000 stops here before any of it is written.
        if (static_cast<unsigned long long>(n) > max_bytes - total) {
            too_big = true;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        if (done < n) {
            failure = "로컬 파일에 쓸 수 없습니다: " + local_path;
            break;
        }
        total += static_cast<unsigned long long>(n);
        if (progress) progress(total);
    }
    sftp_close(file);
    // Both handles are closed before the throws below. The local close is checked because some
    // file systems report a failed write only then.
    const bool closed = ::close(out) == 0;
    if (too_big)
        throw Error("SFTP 서버의 파일이 너무 큽니다 (" + std::to_string(max_bytes) + "바이트 초과): " + target);
    if (!failure.empty()) s.fail("SFTP 파일 읽기에 실패했습니다: " + target, failure);
    if (!closed) throw Error("로컬 파일에 쓸 수 없습니다: " + local_path);
    return total;
}

void Session::remove(const std::string& remote_name) {
    check_remote_name(remote_name);
    Impl& s = *impl_;
    const std::string target = s.remote(remote_name);
    // The status must be read straight after a failed unlink, before another SFTP request replaces
    // it.
    if (sftp_unlink(s.sftp, target.c_str()) == SSH_OK) return;
    // A file that is already gone is what the caller asked for.
    if (sftp_get_error(s.sftp) == SSH_FX_NO_SUCH_FILE) return;
    s.fail("SFTP 파일을 지울 수 없습니다: " + target, sftp_reason(s.sftp, s.ssh));
}

}  // namespace tovi::sftp
