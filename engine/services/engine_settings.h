#pragma once
// The engine's settings constants and the set-up that fixes them when the
// engine library loads.
//
// When the library loads, a static initialiser runs run_load_setup() on the
// vault module "libconfig_secure.so" in the library's own folder, before any
// worker exists: the vault is loaded by name (dlopen) and asked once for its
// settings through
//
//     extern "C" int tovi_config_secure_settings(char** json_out, char** error_out);
//     extern "C" void tovi_config_secure_free(char*);
//
// (0 = success and *json_out is a JSON object of setting name to plain value;
// otherwise *error_out describes the failure). A module that cannot be loaded
// or lacks those functions logs "보안 설정 모듈을 가져올 수 없습니다: " + the
// reason; any other failure logs "보안 설정 로딩 오류: " + the reason. In both
// cases every constant is "" and REQUEST_TIMEOUT 5, and the load goes on.
// A setting the vault lacks gives "" for its constant only. Values are never
// logged.
//
// The set-up also chooses the CA bundle that every HTTPS request verifies
// against: the file named by the environment variable TOVI_CA_BUNDLE when
// set, else resource_path("cacert.pem") when that file exists, else the
// system's default store.
//
// The constants do not change after load; they may be read from any thread.
// Code reaches the services through clients built from them (clients.h),
// and tests build their own clients instead of changing these.

#include <filesystem>
#include <map>
#include <string>

namespace tovi::settings {

struct Constants {
    std::string API_URL;        // "API_URL2": the SQL gateway's address
    std::string API_KEY;        // "API_KEY": the gateway key
    int REQUEST_TIMEOUT = 5;    // seconds, fixed
    std::string MATH_AP;        // "MATH_AP": the math OCR service's address
    std::string APID;           // "APID": the OCR service's application id
    std::string APPKEY;         // "APPKEY": the OCR service's application key
    std::string FTPUR;          // "FTPUR": host of the product's web server
    std::string MATHPI;         // "MATHP": address prefix of the OCR picture links
    std::string SFTP_HOST_KEY;  // "SFTP_HOST_KEY": the SFTP store's pinned host key
    std::string COM_HELP_URL;   // "COM_HELP_URL": help article on registering Hangul
};

// A copy of the current constants.
Constants constants();

std::string API_URL();
std::string API_KEY();
int REQUEST_TIMEOUT();
std::string MATH_AP();
std::string APID();
std::string APPKEY();
std::string FTPUR();
std::string MATHPI();
std::string SFTP_HOST_KEY();
std::string COM_HELP_URL();

// The vault module the engine loads: "libconfig_secure.so" in data_folder().
std::filesystem::path vault_module_path();

// Reads the settings from the vault module at `module_path` and turns them
// into constants (failures logged as above, giving the empty constants).
Constants read_vault(const std::filesystem::path& module_path);

// The vault's whole table of setting names to values, read now through the
// module at `module_path` (the process-wide vault the load used). Throws
// Error (file_system) when the module or its table cannot be read (the reason
// is logged as at load time); values are never part of the text.
std::map<std::string, std::string> vault_config(const std::filesystem::path& module_path = vault_module_path());

// The CA bundle chosen as described above ("" for the default store).
std::string chosen_ca_bundle();
// The bundle chosen at load.
std::string ca_bundle();

// The constants and CA bundle as the last load fixed them, with that load's
// number (0 before the first; each run_load_setup counts one), read at once.
struct Loaded {
    Constants constants;
    std::string ca_bundle;
    unsigned long number = 0;
};
Loaded loaded();

// The whole load-time set-up: read_vault(module_path), then fix the
// constants and chosen_ca_bundle().
void run_load_setup(const std::filesystem::path& module_path);

}  // namespace tovi::settings
