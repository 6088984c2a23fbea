#pragma once
// The process environment, read here and nowhere else: where the per-user
// folders are, and which overrides a run has set (tests and the demo point
// the program at their own store, browser or CA bundle this way).
//
// Every answer reads the environment anew, because tests change it between
// calls; an empty value counts as unset. Folders that the program builds
// paths under must be absolute: a relative one would put files under the
// working folder, so it counts as unset too. Any thread; nothing here writes
// the environment.

#include <filesystem>
#include <optional>
#include <string>

namespace tovi::env {

// --- where the per-user folders are

// The application-data folder: LOCALAPPDATA, else APPDATA (absolute only).
std::optional<std::filesystem::path> app_data_folder();
// HOME (absolute only).
std::optional<std::filesystem::path> home_folder();
// XDG_CONFIG_HOME (absolute only).
std::optional<std::filesystem::path> config_home();
// USERPROFILE, as the platform writes it (it may be a Windows path).
std::optional<std::filesystem::path> user_profile();
// "ProgramFiles(x86)" (`x86`) or "ProgramFiles", as the platform writes it.
std::optional<std::filesystem::path> program_files(bool x86);
// The X display (DISPLAY).
std::optional<std::string> display();

// --- which overrides are set

// The JSON store that stands in for the registry (TOVI_REGISTRY_FILE).
std::optional<std::string> registry_file();
// The CA bundle every peer is verified against (TOVI_CA_BUNDLE).
std::optional<std::string> ca_bundle();
// The vault's pass phrase (TOVI_VAULT_PASSPHRASE); never logged.
std::optional<std::string> vault_pass_phrase();
// The DNS server of the mail-domain look-up, "address:port" (TOVI_MX_RESOLVER).
std::optional<std::string> mx_resolver();
// The programs that open addresses and folders (TOVI_BROWSER, TOVI_FILE_MANAGER).
std::optional<std::string> browser();
std::optional<std::string> file_manager();
// Qt's plug-in folders chosen from outside (QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH),
// and its X11 GL integration (QT_XCB_GL_INTEGRATION).
bool qt_plugin_path_set();
bool qt_platform_plugin_path_set();
bool qt_xcb_gl_integration_set();

}  // namespace tovi::env
