/*
 * Runs a file as a child process and reports the outcome as a shell-style code. A successful spawn
 * hands its pid to a Child, which then owns the duty of reaping it: either wait_for_exit()
 * collects the status, or the destructor leaves that to a detached thread.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/shell/shell.h"

extern char** environ;

namespace tovi::platform::shell {
namespace {

constexpr long long kAccepted = 42;

// Each result stays at or below 32, so callers read it as a failure; ENOENT gives 2, and an errno
// without its own case gives 31.
long long shell_code(int err) {
    switch (err) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
            return 5;
        case ENOMEM:
            return 8;
        case ENOEXEC:
            return 11;
        default:
            return 31;
    }
}

class Child final : public Process {
public:
    explicit Child(pid_t pid) : pid_(pid) {}

    ~Child() override {
        if (reaped_) return;
        // Nobody waits for it any more; reap it when it ends so it leaves no zombie.
        const pid_t pid = pid_;
        // The thread works on a copy of the pid, since this object is gone before the child may
        // end.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    // Polls every 20 ms and tests the deadline after each poll, so a zero limit still checks once
    // and a 50 ms limit gives up at about 60 ms.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit) override {
        // Once reaped, the pid may belong to another process, so later calls answer from the
        // stored status.
        if (reaped_) return exit_;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                // An exit status of 3 gives 3; death by SIGKILL (9) gives 137.
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                return exit_;
            }
            if (r < 0 && errno != EINTR) {
                reaped_ = true;  // not our child any more; its status is lost
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t pid_;
    bool reaped_ = false;
    std::optional<int> exit_;
};

class PosixShell final : public Shell {
public:
    StartResult execute(const std::string& /*verb*/, const std::string& file, const std::string& parameters,
                        const std::string& directory, int show) override {
        std::vector<std::string> args{file};
        std::istringstream split(parameters);
        for (std::string a; split >> a;) args.push_back(a);
        std::vector<char*> argv;
        // Pointers are taken only after args is complete, because a growing vector would move its
        // strings and leave them dangling.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (show == 0) {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        // The change happens in the child before the program is loaded, so a relative `file` is
        // resolved from `directory`.
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);

        StartResult result;
        if (rc != 0) {
            result.code = shell_code(rc);
            return result;
        }
        result.code = kAccepted;
        result.process = std::make_unique<Child>(pid);
        return result;
    }
};

}  // namespace

Shell& desktop() {
    static PosixShell shell;
    return shell;
}

}  // namespace tovi::platform::shell
