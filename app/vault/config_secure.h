#pragma once
// The settings vault `config_secure`: named server addresses and credentials
// that the program and the engine need, carried as a built-in table of
// enciphered values and handed out as one map of text to text.
//
// Module. The vault is the shared library libconfig_secure.so in the
// program's folder. The program links it; the engine, which may not depend on
// program code, loads it by name at run time (dlopen from its own folder) and
// calls the two C functions at the end of this header. Both then use the same
// process-wide instance.
//
// Table. Each value is either a Fernet token (see fernet.h) or plain text; a
// value that does not begin with "gAAAAAB" (the start of every token stamped
// between 2004 and 2038) is taken unchanged. The table is deployment data,
// compiled in from the JSON object (name → value, in table order) named by
// the CMake cache variable TOVI_VAULT_TABLE. The default is the development
// table app/vault/dev/vault_table.dev.json, whose values point at the local
// stand-ins; scripts/make_dev_vault.py makes such a table from a file of
// plain settings and a pass phrase. No deployment's table is in the sources.
//
// Pass phrase. The key is the URL-safe Base64 text of the SHA-256 digest of
// the pass phrase's UTF-8 bytes. The pass phrase is a deployment setting kept
// outside the table: the environment variable TOVI_VAULT_PASSPHRASE when set
// and not empty, else the file "vault.key" in the folder of
// libconfig_secure.so (one line; a final line end is ignored), else none.
// Development builds with the development table place its pass phrase there.
//
// Missing table or pass phrase: every setting is absent (get gives its
// default), one error record says which is missing, and nothing fails.
// A token that fails to check or decipher becomes empty text with the warning
// "설정값 복호화 실패 {key}: {reason}". No record or error text ever holds a
// value or the pass phrase.
//
// Threads: the process-wide instance is created and first read during the
// engine's load on the main thread; afterwards readers only read the cached
// map. An instance of one's own fills its cache on its first use.

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/ordered_map.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.h"

namespace tovi::vault {

// Entries of the enciphered table, in table order.
using Table = std::vector<std::pair<std::string, std::string>>;
// Setting name → deciphered text, in table order.
using Settings = nlohmann::ordered_map<std::string, std::string>;

class FernetKey;

class SecureConfig {
public:
    // The built-in table and the deployment's pass phrase. Derives the key;
    // nothing is deciphered yet.
    SecureConfig();
    // A given table and pass phrase (nullopt: missing). The pass phrase is
    // wiped from memory once the key is derived.
    SecureConfig(std::optional<Table> table, std::optional<std::string> pass_phrase);
    ~SecureConfig();
    SecureConfig(const SecureConfig&) = delete;
    SecureConfig& operator=(const SecureConfig&) = delete;

    // The settings map. The first call deciphers every entry in table order;
    // every later call returns the same map.
    const Settings& get_config();
    // The setting's text; `default_value` only when the map has no entry for
    // `key` (a present but empty entry gives empty text).
    std::string get(const std::string& key, const std::string& default_value = {});

    // How many tokens this instance has deciphered or tried to.
    int decryptions() const { return decryptions_; }

private:
    void build();

    std::optional<Table> table_;
    std::unique_ptr<FernetKey> key_;
    std::string problem_;  // why every setting is absent; empty when nothing is missing
    std::once_flag built_;
    Settings settings_;
    int decryptions_ = 0;
};

// The process-wide instance, created on the first call.
SecureConfig& get_secure_config();
// get() of the process-wide instance.
std::string get_config_value(const std::string& key, const std::string& default_value = {});

// Thrown by SecureEnviron's indexing; what() is "'{key}' not found in secure config".
class KeyNotFound : public Error {
public:
    explicit KeyNotFound(const std::string& key);
};

// An environment-like view of a vault (by default the process-wide one).
class SecureEnviron {
public:
    SecureEnviron();
    explicit SecureEnviron(SecureConfig& config) : config_(&config) {}
    std::string get(const std::string& key, const std::string& default_value = {}) const;
    // The value; throws KeyNotFound when it is absent or empty.
    std::string operator[](const std::string& key) const;

private:
    SecureConfig* config_;
};

// The shared view over the process-wide instance.
SecureEnviron& secure_environ();

// The compiled-in table; nullopt when the build had none.
std::optional<Table> built_in_table();
// The pass phrase from TOVI_VAULT_PASSPHRASE, else from `folder`/"vault.key"
// when that is a regular file (or a link to one) of at most
// kMaxPassPhraseFile bytes; anything else counts as no pass phrase.
inline constexpr std::size_t kMaxPassPhraseFile = 4096;
std::optional<std::string> find_pass_phrase(const std::filesystem::path& folder);
// The folder that holds libconfig_secure.so.
std::filesystem::path module_folder();

}  // namespace tovi::vault

// The C interface the engine calls after loading libconfig_secure.so by name.
//
// tovi_config_secure_settings: reads the process-wide vault (creating it and
// filling its cache on the first call). Returns 0 and sets *json_out to a
// JSON object (UTF-8) of setting name → plain value in table order; a vault
// without table or pass phrase gives "{}". Returns non-zero when the settings
// cannot be produced and sets *error_out (when error_out is not null) to the
// failure's text; *json_out is then null. Both texts belong to the caller and
// are released with tovi_config_secure_free. The value texts are secrets:
// callers never log them.
extern "C" {
__attribute__((visibility("default"))) int tovi_config_secure_settings(char** json_out, char** error_out);
__attribute__((visibility("default"))) void tovi_config_secure_free(char* text);
}
