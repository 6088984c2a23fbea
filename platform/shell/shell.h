#pragma once
// Starting a program the way the desktop shell does (a verb, a file, its
// parameters), as the Hangul registration needs it.
//
// The result follows the shell's convention: a code above 32 means the start
// was accepted, 32 or less is the shell's error code (2 file not found,
// 3 path not found, 5 access denied or elevation declined, 8 out of memory,
// 11 not a program, 31 no way to start it). Where the layer can follow the
// started program, the result also carries a handle to learn its exit status.
//
// On this platform execute() runs the file as a child process of this one,
// with the parameters split at blanks, standard input and output on
// /dev/null when the show mode is 0 (hidden), in `directory` when not empty.
// There is no elevation here: the verb "runas" starts the child as the
// current user. A Windows implementation would call ShellExecuteEx with the
// verb and keep the process handle.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tovi::platform::shell {

// A started program that can be followed.
class Process {
public:
    virtual ~Process() = default;
    // Waits at most `limit` for the program to end. Its exit status when it
    // ended (128 + the signal number when a signal ended it), nothing when it
    // still runs.
    virtual std::optional<int> wait_for_exit(std::chrono::milliseconds limit) = 0;
};

struct StartResult {
    long long code = 0;                // > 32: accepted; otherwise the shell's error code
    std::unique_ptr<Process> process;  // when the start was accepted and can be followed
};

class Shell {
public:
    virtual ~Shell() = default;
    virtual StartResult execute(const std::string& verb, const std::string& file, const std::string& parameters,
                                const std::string& directory, int show) = 0;
};

// The shell of this machine.
Shell& desktop();

}  // namespace tovi::platform::shell
