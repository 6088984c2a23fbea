/*
 * Looks up environment variables through one helper, value(), which turns unset and empty alike
 * into nullopt. Two wrappers make paths of the result: absolute_folder() also drops relative ones,
 * as_path() takes the text unchecked. The public functions pair variable names with one of these
 * helpers, and nothing is cached.
 */
#include "platform/env/environment.h"

#include <cstdlib>

namespace tovi::env {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> value(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    // Copied at once, because a later change of the environment may invalidate the pointer
    // getenv() returned.
    return std::string(v);
}

std::optional<fs::path> absolute_folder(const char* name) {
    const auto v = value(name);
    if (!v || !fs::path(*v).is_absolute()) return std::nullopt;
    return fs::path(*v);
}

// No test for an absolute path: a Windows path such as C:\Users\a counts as relative under POSIX
// rules and would be dropped.
std::optional<fs::path> as_path(const char* name) {
    const auto v = value(name);
    if (!v) return std::nullopt;
    return fs::path(*v);
}

}  // namespace

std::optional<fs::path> app_data_folder() {
    // A relative LOCALAPPDATA counts as unset, so APPDATA gets its turn then too.
    if (auto local = absolute_folder("LOCALAPPDATA")) return local;
    return absolute_folder("APPDATA");
}

std::optional<fs::path> home_folder() { return absolute_folder("HOME"); }
std::optional<fs::path> config_home() { return absolute_folder("XDG_CONFIG_HOME"); }
std::optional<fs::path> user_profile() { return as_path("USERPROFILE"); }
std::optional<fs::path> program_files(bool x86) { return as_path(x86 ? "ProgramFiles(x86)" : "ProgramFiles"); }
std::optional<std::string> display() { return value("DISPLAY"); }

std::optional<std::string> registry_file() { return value("TOVI_REGISTRY_FILE"); }
std::optional<std::string> ca_bundle() { return value("TOVI_CA_BUNDLE"); }
std::optional<std::string> vault_pass_phrase() { return value("TOVI_VAULT_PASSPHRASE"); }
std::optional<std::string> mx_resolver() { return value("TOVI_MX_RESOLVER"); }
std::optional<std::string> browser() { return value("TOVI_BROWSER"); }
std::optional<std::string> file_manager() { return value("TOVI_FILE_MANAGER"); }
bool qt_plugin_path_set() { return value("QT_PLUGIN_PATH").has_value(); }
bool qt_platform_plugin_path_set() { return value("QT_QPA_PLATFORM_PLUGIN_PATH").has_value(); }
bool qt_xcb_gl_integration_set() { return value("QT_XCB_GL_INTEGRATION").has_value(); }

}  // namespace tovi::env
