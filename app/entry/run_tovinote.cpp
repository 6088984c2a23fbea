// Program entry: opens the process log, then hands over to the main module.
#include "app/shell/log_setup.h"
#include "platform/log/process_log.h"

namespace {
constexpr const char* kVersion = "26-2-25-3";
}

int main() {
    const auto log_path = tovi::shell::open_process_log();
    tovi::shell::manage_log_files(log_path, 10);
    tovi::log::warning(std::string("버전: ") + kVersion + "***##!!!");
    return 0;
}
