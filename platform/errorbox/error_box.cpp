#include "platform/errorbox/error_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

extern char** environ;

namespace tovi::platform::errorbox {
namespace {

std::mutex g_mutex;
Handler g_handler;

bool run_xmessage(const std::string& title, const std::string& text) {
    std::vector<std::string> args{"xmessage", "-center", "-title", title, "-buttons", "OK:0", "--", text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // xmessage exits 1 when it cannot open the display.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool default_show(const std::string& title, const std::string& text) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display && run_xmessage(title, text)) return true;
    return std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str()) > 0;
}

}  // namespace

bool show(const std::string& title, const std::string& text) {
    Handler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    try {
        return handler ? handler(title, text) : default_show(title, text);
    } catch (...) {
        return false;
    }
}

void set_handler(Handler handler) {
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

}  // namespace tovi::platform::errorbox
