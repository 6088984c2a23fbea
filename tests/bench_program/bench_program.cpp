// The program's weight, measured from outside as a user meets it. Gates:
// - a process that converts an equation (the engine loaded, the shipped
//   rule set read, one equation converted) takes under 40 ms of processor
//   time from start to exit (median of nine; its wall time is shown too);
// - the main window is on the screen within 1.0 s of the program's start,
//   under Xvfb (median of five);
// - the program idle after a sign-in (the partner account, started with its
//   teacher's name) stays under 150 MB resident.
//
// The last two need Xvfb, xwininfo and the stand-ins (TOVI_STANDIN_ENV, else
// standins/run/env.sh); the program's vault must point at the stand-ins' port
// base (TOVI_DEV_PORT_BASE), as scripts/bench.sh builds it.
//
//   build-release/bin/bench_program                  the gates
//   build-release/bin/bench_program --program DIR    the window and memory
//                                                    of another build's program

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/builder/hwpwork.h"
#include "tests/bench_support/gate.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The child's part: what a process converting equations does.
int convert_one() {
    tovi::Clients clients = tovi::Clients::offline();
    clients.data_folder = TOVI_SOURCE_DIR "/data";
    tovi::HwpJobOptions options;
    options.rm = "[문서기준]";
    tovi::hwpwork worker(nullptr, options, clients);
    const tovi::Text script = worker.수식구조(U"\\frac{1}{2}+\\sqrt{x^{2}+1}");
    return script.empty() ? 1 : 0;
}

// NAME=value lines: this process's environment with `overrides` over it
// and without the variables named in `unset`.
std::vector<std::string> environment(const std::map<std::string, std::string>& overrides,
                                     const std::vector<std::string>& unset = {}) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!overrides.contains(name) && std::find(unset.begin(), unset.end(), name) == unset.end())
            out.push_back(entry);
    }
    for (const auto& [name, value] : overrides) out.push_back(name + "=" + value);
    return out;
}

// The program draws on the benchmark's own screen, whatever platform the caller chose.
const std::vector<std::string> kNotForTheProgram = {"QT_QPA_PLATFORM"};

// Starts `argv` with `env`, its output to `log` (nothing when empty) and, when
// `fd3` >= 0, that descriptor as its descriptor 3; -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
            int fd3 = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = log.empty() ? "/dev/null" : log;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int finish(pid_t pid, bool stop) {
    if (stop) ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::optional<std::map<std::string, std::string>> standin_env() {
    const char* named = std::getenv("TOVI_STANDIN_ENV");
    const fs::path path = named && *named ? fs::path(named) : fs::path(TOVI_SOURCE_DIR "/standins/run/env.sh");
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> vars;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("export ")) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        vars[line.substr(7, eq - 7)] = value;
    }
    return vars;
}

class Screen {
public:
    // An Xvfb of its own on a free display; display() is empty when none could start.
    Screen() {
        for (int tries = 0; tries < 10 && display_.empty(); ++tries) {
            const std::string display = ":" + std::to_string(200 + (::getpid() + tries * 37) % 700);
            if (fs::exists("/tmp/.X11-unix/X" + display.substr(1))) continue;
            pid_ = spawn({"Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, environment({}), "");
            for (int wait = 0; wait < 100 && pid_ > 0; ++wait) {
                std::this_thread::sleep_for(50ms);
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;  // another server took the display
                    break;
                }
                if (output_of("xwininfo -display " + display + " -root 2>/dev/null").find("Width") !=
                    std::string::npos) {
                    display_ = display;
                    break;
                }
            }
        }
    }
    ~Screen() {
        if (pid_ > 0) finish(pid_, true);
    }
    const std::string& display() const { return display_; }

    // True once a window whose name holds `title` is mapped and viewable.
    bool shows(const std::string& title) const {
        const std::string tree = output_of("xwininfo -display " + display_ + " -root -tree 2>/dev/null");
        std::istringstream lines(tree);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(title) == std::string::npos) continue;
            std::istringstream words(line);
            std::string id;
            words >> id;
            if (output_of("xwininfo -display " + display_ + " -id " + id + " 2>/dev/null").find("IsViewable") !=
                std::string::npos)
                return true;
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The folder of the program measured.
std::string g_program_dir = TOVI_BIN_DIR;

struct Program {
    std::map<std::string, std::string> env;
    fs::path home;
};

// The environment the program runs in against the stand-ins, in a fresh home.
Program program_env(const std::map<std::string, std::string>& standins, const Screen& screen, const fs::path& home) {
    fs::create_directories(home);
    Program p{standins, home};
    std::ifstream phrase(TOVI_SOURCE_DIR "/app/vault/dev/passphrase.dev.txt");
    std::string passphrase;
    std::getline(phrase, passphrase);
    p.env["TOVI_CA_BUNDLE"] = standins.at("TOVI_STANDIN_CA");
    p.env["TOVI_VAULT_PASSPHRASE"] = passphrase;
    p.env["TOVI_REGISTRY_FILE"] = (home / "registry.json").string();
    p.env["TOVI_BROWSER"] = g_program_dir + "/record-open";
    p.env["TOVI_FILE_MANAGER"] = g_program_dir + "/record-open";
    p.env["TOVI_OPEN_LOG"] = (home / "opened.log").string();
    p.env["HOME"] = home.string();
    p.env["DISPLAY"] = screen.display();
    return p;
}

const char* kTitle = "◆◆토비토비노트";

// Milliseconds from the program's start to its main window on the screen; -1 when it never came.
double window_ms(const Program& p, const Screen& screen) {
    const auto start = Clock::now();
    const pid_t pid =
        spawn({g_program_dir + "/ToviToviNote"}, environment(p.env, kNotForTheProgram), (p.home / "out.log").string());
    if (pid < 0) return -1;
    double ms = -1;
    while (ms_since(start) < 15000) {
        if (screen.shows(kTitle)) {
            ms = ms_since(start);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    finish(pid, true);
    return ms;
}

// Megabytes resident, the program idle after the partner's sign-in; -1 when the sign-in was not seen.
double idle_after_sign_in_mb(const Program& base, const Screen& screen) {
    Program p = base;
    // A remembered token no member holds, and the teacher's name: the partner account signs in.
    const std::string folder = p.home.string();
    std::ofstream(p.home / "registry.json")
        << R"({"HKEY_CURRENT_USER": {"Software\\토비토비노트": [)"
        << R"({"name": "토비토비완료", "type": "REG_SZ", "data": ")" << folder << R"("},)"
        << R"({"name": "토비토비유틸", "type": "REG_SZ", "data": ")" << folder << R"("},)"
        << R"({"name": "자동로그인", "type": "REG_SZ", "data": "ffffffffffffffffffffffffffffffff"}]}})";
    const std::string control = p.env.at("TOVI_CONTROL_URL");
    const std::string fetch =
        "/usr/bin/python3 -c 'import sys, urllib.request; "
        "print(urllib.request.urlopen(sys.argv[1], data=sys.argv[2].encode() or None, "
        "timeout=10).read().decode())' ";
    output_of(fetch + "'" + control + "/reset' '{}'");
    const pid_t pid = spawn({g_program_dir + "/ToviToviNote", "김토비"}, environment(p.env, kNotForTheProgram),
                            (p.home / "out.log").string());
    if (pid < 0) return -1;
    const auto start = Clock::now();
    bool signed_in = false;
    while (!signed_in && ms_since(start) < 20000) {
        std::this_thread::sleep_for(200ms);
        // After the sign-in the window asks for the partner's pending jobs.
        const std::string seen = output_of(fetch + "'" + control + "/requests?service=gateway' ''");
        signed_in = seen.find("작업목록") != std::string::npos && seen.find("김토비") != std::string::npos &&
                    screen.shows(kTitle);
    }
    double mb = -1;
    if (signed_in) {
        std::this_thread::sleep_for(3s);
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:")) mb = std::stod(line.substr(6)) / 1024.0;
    }
    finish(pid, true);
    return mb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--convert") return convert_one();
    const bool other = argc > 2 && std::string(argv[1]) == "--program";
    if (other) g_program_dir = argv[2];
    tovi::bench::Gates gates;

    std::vector<double> walls, cpus;
    if (!other) {
        for (int i = 0; i < 9; ++i) {
            const auto start = Clock::now();
            const pid_t pid = spawn({fs::canonical("/proc/self/exe").string(), "--convert"}, environment({}), "");
            int status = 0;
            rusage used{};
            if (pid < 0 || ::wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                gates.fail("the equation process did not convert");
                break;
            }
            walls.push_back(ms_since(start));
            cpus.push_back((used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                           (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3);
        }
        // Its processor time: what the start costs, apart from other processes' share of a busy machine.
        if (cpus.size() == 9) {
            std::printf("a process that converts an equation: %.1f ms from start to exit, %.1f ms of processor\n",
                        median(walls), median(cpus));
            gates.at_most("a process that converts an equation (processor time)", median(cpus), 40);
        }
    }

    const auto standins = standin_env();
    if (!standins) {
        gates.fail("the stand-ins were never started (standins/run/env.sh)");
        return gates.exit_code();
    }
    const Screen screen;
    if (screen.display().empty()) {
        gates.fail("Xvfb did not start");
        return gates.exit_code();
    }
    const fs::path scratch = fs::temp_directory_path() / ("tovi_bench_program_" + std::to_string(::getpid()));
    std::vector<double> windows;
    for (int i = 0; i < 5; ++i) {
        const double ms = window_ms(program_env(*standins, screen, scratch / ("w" + std::to_string(i))), screen);
        if (ms < 0) {
            gates.fail("the main window never showed");
            break;
        }
        windows.push_back(ms);
    }
    if (windows.size() == 5) gates.at_most("the main window from the program's start", median(windows), 1000);

    const double mb = idle_after_sign_in_mb(program_env(*standins, screen, scratch / "m"), screen);
    if (mb < 0)
        gates.fail("the partner's sign-in was not seen");
    else
        gates.at_most("the program idle after a sign-in", mb, 150, "MB");
    std::error_code ec;
    if (!std::getenv("KEEP")) fs::remove_all(scratch, ec);
    return gates.exit_code();
}
