// Program entry: opens the log, binds missing standard streams, then loads
// the main unit "libmainwin_25.so" from the program's own folder and hands
// over to it. Start failures show a box and end with exit code 1.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/log_setup.h"
#include "platform/errorbox/error_box.h"
#include "platform/log/process_log.h"

namespace {

constexpr const char* kBoxTitle = "ToviToviNote Error";

// Resolves the running executable through /proc, so the module is found whatever the working
// directory is. The working directory serves as fallback when the link cannot be read.
std::filesystem::path own_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

void bind_missing_streams() {
    try {
        for (int fd = 0; fd <= 2; ++fd) {
            // F_GETFD fails on a closed descriptor. Left closed, its number could go to a file
            // opened later, which would then receive standard output or error text.
            if (::fcntl(fd, F_GETFD) != -1) continue;
            const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null_fd < 0) throw std::runtime_error("/dev/null cannot be opened");
            // open() returns the lowest free number, so usually it is already `fd` and must stay
            // open. Otherwise it is duplicated onto `fd` and the spare is closed.
            if (null_fd != fd) {
                ::dup2(null_fd, fd);
                ::close(null_fd);
            }
        }
    } catch (const std::exception& e) {
        // A failure here is logged and the start goes on.
        tovi::log::error(std::string("표준 입출력 리다이렉션 오류: ") + e.what());
    }
}

int fail(const std::string& text, bool with_trace, const std::string& trace = {}) {
    tovi::log::error(text);
    if (with_trace) tovi::log::error_with_trace("Traceback:", trace);
    tovi::platform::errorbox::show(kBoxTitle, text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    tovi::shell::open_process_log();
    bind_missing_streams();

    const std::string module = (own_folder() / "libmainwin_25.so").string();
    // RTLD_NOW resolves the module's functions at once, so a missing one fails here instead of in
    // mid-run. RTLD_GLOBAL offers its symbols to libraries loaded later.
    void* unit = ::dlopen(module.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!unit) {
        // Reading dlerror() clears it, so the text is copied once and used for both the box and
        // the trace.
        const std::string e = ::dlerror();
        return fail("Failed to load mainwin_25 module.\n\nDetail: " + e, true, e);
    }
    using Init = int (*)(int, char**, char**);
    using Main = int (*)();
    auto init = reinterpret_cast<Init>(::dlsym(unit, "tovi_mainwin_init"));
    if (!init) {
        const std::string e = "undefined symbol: tovi_mainwin_init";
        return fail("Failed to load mainwin_25 module.\n\nDetail: " + e, true, e);
    }
    char* error = nullptr;
    if (init(argc, argv, &error) != 0) {
        // The text is copied before free() releases the buffer that init handed back. A null
        // pointer gets a fixed text, and free() accepts null.
        const std::string e = error ? error : "unknown failure";
        std::free(error);
        return fail("An unexpected error occurred.\n\nDetail: " + e.substr(0, 200), false);
    }
    auto run = reinterpret_cast<Main>(::dlsym(unit, "tovi_mainwin_main"));
    if (!run) return fail("Error: main function not found in mainwin_25 module", false);
    return run();
}
