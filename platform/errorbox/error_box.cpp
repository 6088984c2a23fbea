#include "platform/errorbox/error_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/env/environment.h"

extern char** environ;

namespace tovi::platform::errorbox {
namespace {

// The text goes in on standard input, so nothing in it is ever taken for an option.
bool run_xmessage(const std::string& title, const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> args{"xmessage", "-center", "-title", title, "-buttons", "OK:0", "-file", "-"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "xmessage", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    const ssize_t written = ::write(fds[1], text.data(), text.size());
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // xmessage exits 1 when it cannot open the display.
    return written >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool default_show(const std::string& title, const std::string& text) {
    // Standard error always gets the text: X core fonts may lack Hangul.
    const bool written = std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str()) > 0;
    if (env::display() && run_xmessage(title, text)) return true;
    return written;
}

}  // namespace

bool show(const std::string& title, const std::string& text) {
    try {
        return default_show(title, text);
    } catch (...) {
        return false;
    }
}

}  // namespace tovi::platform::errorbox
