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

// X core fonts hold no Hangul of their own: the box draws its UTF-8 text
// through a font set of a Latin font and a Korean one, with the fonts of any
// other script the server has behind them.
constexpr const char* kFontSet =
    "*fontSet: -misc-fixed-medium-r-normal--14-*-*-*-*-*-iso8859-1,"
    "-baekmuk-gulim-medium-r-normal--14-*-*-*-*-*-ksc5601.1987-0,-*-*-medium-r-normal--14-*-*-*-*-*-*-*";

// The text goes in on standard input, so nothing in it is ever taken for an option.
bool run_xmessage(const std::string& title, const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> args{"xmessage", "-center", "-title",   title,  "-xrm",  "*international: true",
                                  "-xrm",     kFontSet,  "-buttons", "OK:0", "-file", "-"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Our texts are UTF-8 whatever the user's locale says.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 7) != "LC_ALL=") env.emplace_back(*e);
    env.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "xmessage", &actions, nullptr, argv.data(), envp.data());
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
    // Standard error always gets the text: the server may lack the fonts.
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
