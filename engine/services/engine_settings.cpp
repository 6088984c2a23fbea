/*
 * Loads the vault module, turns its JSON table into constants and keeps them with the chosen CA
 * bundle in one locked store. A static initialiser at the end of the file runs this once at
 * library load; after that the getters hand out copies. vault_table() does the module work for
 * both readers: read_vault() turns a failure into empty constants, vault_config() into an
 * exception. Reading the vault does not touch the store; only run_load_setup() writes it.
 */
#include "engine/services/engine_settings.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/services/files.h"
#include "platform/env/environment.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi::settings {
namespace {

using Json = nlohmann::ordered_json;
using SettingsFn = int (*)(char**, char**);
using FreeFn = void (*)(char*);

// Function-local: the load-time set-up runs from a static initialiser.
struct Store {
    std::mutex mutex;
    Constants values;
    std::string ca_bundle;
    // Raised by each set-up, so a holder of built clients can compare numbers and see that the
    // settings were loaded again.
    unsigned long loads = 0;
};
Store& store() {
    static Store s;
    return s;
}

// Strings come without JSON quotes, and numbers and booleans as their JSON text, so 5 gives "5"
// and true gives "true". Null, arrays and objects give the empty text.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number() || v.is_boolean()) return v.dump();
    return "";
}

// Two table names differ from their fields: API_URL is read from "API_URL2" and MATHPI from
// "MATHP". The timeout is not taken from the table.
Constants from_table(const std::map<std::string, std::string>& table) {
    auto get = [&](const char* key) {
        const auto it = table.find(key);
        return it == table.end() ? std::string() : it->second;
    };
    Constants c;
    c.API_URL = get("API_URL2");
    c.API_KEY = get("API_KEY");
    c.REQUEST_TIMEOUT = 5;
    c.MATH_AP = get("MATH_AP");
    c.APID = get("APID");
    c.APPKEY = get("APPKEY");
    c.FTPUR = get("FTPUR");
    c.MATHPI = get("MATHP");
    c.SFTP_HOST_KEY = get("SFTP_HOST_KEY");
    c.COM_HELP_URL = get("COM_HELP_URL");
    return c;
}

// The vault's table, or nothing after logging why not.
std::optional<std::map<std::string, std::string>> vault_table(const std::filesystem::path& module_path) {
    const std::string cannot_load = "보안 설정 모듈을 가져올 수 없습니다: ";
    // Clears any older error, so that the text read after a failed dlopen belongs to that call.
    dlerror();
    // Kept loaded for the life of the process: it holds the process-wide vault.
    void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        log::error(cannot_load + (why ? why : module_path.string()));
        return std::nullopt;
    }
    auto settings_fn = reinterpret_cast<SettingsFn>(dlsym(module, "tovi_config_secure_settings"));
    auto free_fn = reinterpret_cast<FreeFn>(dlsym(module, "tovi_config_secure_free"));
    // Both functions must be there before the first is called: texts the module allocates can only
    // be given back through its own free function.
    if (!settings_fn || !free_fn) {
        log::error(cannot_load + module_path.string() + ": tovi_config_secure_settings/tovi_config_secure_free 없음");
        return std::nullopt;
    }
    const std::string loading_error = "보안 설정 로딩 오류: ";
    char* json_out = nullptr;
    char* error_out = nullptr;
    int rc = 0;
    try {
        rc = settings_fn(&json_out, &error_out);
    } catch (const std::exception& e) {
        log::error(loading_error + e.what());
        return std::nullopt;
    } catch (...) {
        log::error(loading_error + "알 수 없는 오류");
        return std::nullopt;
    }
    // Copies come first because the buffers are freed next. The null checks are needed: a
    // std::string must not be built from a null pointer.
    const std::string json_text = json_out ? json_out : "";
    const std::string error_text = error_out ? error_out : "";
    if (json_out) free_fn(json_out);
    if (error_out) free_fn(error_out);
    // Tested only after both buffers are freed, so the failure path leaks neither. A failure
    // without a text is logged by its code, such as "코드 3".
    if (rc != 0) {
        log::error(loading_error + (error_text.empty() ? "코드 " + std::to_string(rc) : error_text));
        return std::nullopt;
    }
    std::map<std::string, std::string> table;
    try {
        const Json parsed = Json::parse(json_text);
        if (!parsed.is_object()) throw Error(ErrorKind::outside_input, "설정 표가 JSON 객체가 아닙니다");
        for (auto it = parsed.begin(); it != parsed.end(); ++it) table[it.key()] = text_of(it.value());
    } catch (const std::exception&) {
        // The parser's message may quote the text, which holds the values.
        log::error(loading_error + "설정 표를 읽을 수 없습니다");
        return std::nullopt;
    }
    return table;
}

}  // namespace

// The copy is made under the lock, so the caller can use it after a later load replaces the stored
// values.
Constants constants() {
    std::lock_guard lock(store().mutex);
    return store().values;
}

std::string API_URL() { return constants().API_URL; }
std::string API_KEY() { return constants().API_KEY; }
int REQUEST_TIMEOUT() { return constants().REQUEST_TIMEOUT; }
std::string MATH_AP() { return constants().MATH_AP; }
std::string APID() { return constants().APID; }
std::string APPKEY() { return constants().APPKEY; }
std::string FTPUR() { return constants().FTPUR; }
std::string MATHPI() { return constants().MATHPI; }
std::string SFTP_HOST_KEY() { return constants().SFTP_HOST_KEY; }
std::string COM_HELP_URL() { return constants().COM_HELP_URL; }

std::filesystem::path vault_module_path() { return data_folder() / "libconfig_secure.so"; }

// A failed read counts as an empty table, so from_table() still runs and sets the timeout to 5
// while every text stays empty.
Constants read_vault(const std::filesystem::path& module_path) {
    const auto table = vault_table(module_path);
    return from_table(table ? *table : std::map<std::string, std::string>{});
}

std::map<std::string, std::string> vault_config(const std::filesystem::path& module_path) {
    auto table = vault_table(module_path);
    if (!table) throw Error(ErrorKind::file_system, "보안 설정을 읽을 수 없습니다");
    return *table;
}

std::string chosen_ca_bundle() {
    if (auto chosen = env::ca_bundle()) return *chosen;
    const std::string shipped = resource_path("cacert.pem");
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as no file, and
    // the empty text is returned.
    if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
    return "";
}

std::string ca_bundle() {
    std::lock_guard lock(store().mutex);
    return store().ca_bundle;
}

Loaded loaded() {
    std::lock_guard lock(store().mutex);
    return {store().values, store().ca_bundle, store().loads};
}

// The slow work, loading the module and looking for the bundle, is done before the lock is taken.
// The three writes then share one lock, so loaded() never pairs new constants with an old bundle
// or load number.
void run_load_setup(const std::filesystem::path& module_path) {
    const Constants values = read_vault(module_path);
    const std::string bundle = chosen_ca_bundle();
    std::lock_guard lock(store().mutex);
    store().values = values;
    store().ca_bundle = bundle;
    ++store().loads;
}

}  // namespace tovi::settings

namespace {
// The engine's load: settings first, before any code of the program reads the vault.
const bool g_loaded = (tovi::settings::run_load_setup(tovi::settings::vault_module_path()), true);
}  // namespace
