/*
 * Spawns a program directly with one argument and this process's environment, then returns without
 * waiting. The two public functions differ only in which configured program they pass to start().
 */
#include "platform/shell/open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/env/environment.h"

extern char** environ;

namespace tovi::platform::shell {
namespace {

bool start(const std::optional<std::string>& chosen, const std::string& argument, std::string* error) {
    std::string program = chosen.value_or("xdg-open");
    std::string arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so the text comes from rc, not errno.
        if (error) *error = program + ": " + std::strerror(rc);
        return false;
    }
    // pid is captured by value because start() returns while this thread may still be blocked in
    // waitpid.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool open_url(const std::string& url, std::string* error) { return start(env::browser(), url, error); }

bool open_folder(const std::string& path, std::string* error) { return start(env::file_manager(), path, error); }

}  // namespace tovi::platform::shell
