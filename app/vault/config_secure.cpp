/*
 * Turns the table of settings into a map once and answers lookups from it. Construction only
 * derives the key or notes why it cannot; the first lookup runs build, which fills the map or logs
 * that reason. The free functions and a default SecureEnviron share one instance made on first
 * use. Its inputs come from the compiled-in JSON and from the environment or a key file beside the
 * library.
 */
#include "app/vault/config_secure.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/vault/fernet.h"
#include "app/vault/vault_table.h"
#include "platform/env/environment.h"
#include "platform/log/process_log.h"

namespace tovi::vault {
namespace {

constexpr std::string_view kTokenPrefix = "gAAAAAB";

}  // namespace

SecureConfig::SecureConfig() : SecureConfig(built_in_table(), find_pass_phrase(module_folder())) {}

SecureConfig::SecureConfig(std::optional<Table> table, std::optional<std::string> pass_phrase)
    : table_(std::move(table)) {
    // After these branches either problem_ is set, or table_ and key_ are both present; build
    // relies on that. The table is tested first, so when both inputs are missing only the table is
    // reported.
    if (!table_) {
        problem_ = "설정 보관함에 설정 표가 없어 모든 설정을 비워 둡니다";
    } else if (!pass_phrase || pass_phrase->empty()) {
        problem_ = "설정 보관함의 암호 문구가 없어 모든 설정을 비워 둡니다 (TOVI_VAULT_PASSPHRASE 또는 vault.key)";
    } else {
        try {
            key_ = std::make_unique<FernetKey>(FernetKey::from_pass_phrase(*pass_phrase));
        } catch (const std::exception& e) {
            problem_ = std::string("설정 보관함의 키를 만들 수 없어 모든 설정을 비워 둡니다: ") + e.what();
        }
    }
    // Comes last because the key derivation reads the phrase, and runs also when that derivation
    // threw. It wipes this constructor's own copy.
    if (pass_phrase) OPENSSL_cleanse(pass_phrase->data(), pass_phrase->size());
}

// Defined here because destroying key_ needs the full FernetKey type, which the header only
// declares.
SecureConfig::~SecureConfig() = default;

const Settings& SecureConfig::get_config() {
    // Threads arriving during the first call wait for build to finish. Afterwards the map no
    // longer changes, so the reference can be read without a lock.
    std::call_once(built_, [this] { build(); });
    return settings_;
}

void SecureConfig::build() {
    // Logged at the first read, and once per instance, because build runs under the once flag.
    if (!problem_.empty()) {
        log::error(problem_);
        return;
    }
    for (const auto& [name, value] : *table_) {
        if (!std::string_view(value).starts_with(kTokenPrefix)) {
            settings_[name] = value;
            continue;
        }
        ++decryptions_;
        try {
            settings_[name] = key_->decrypt(value);
        } catch (const std::exception& e) {
            log::warning("설정값 복호화 실패 " + name + ": " + e.what());
            // The entry stays in the map, so get returns empty text and not the caller's default,
            // and SecureEnviron's indexing throws.
            settings_[name] = std::string();
        }
    }
}

std::string SecureConfig::get(const std::string& key, const std::string& default_value) {
    const Settings& settings = get_config();
    const auto it = settings.find(key);
    return it == settings.end() ? default_value : it->second;
}

SecureConfig& get_secure_config() {
    static SecureConfig instance;
    return instance;
}

std::string get_config_value(const std::string& key, const std::string& default_value) {
    return get_secure_config().get(key, default_value);
}

KeyNotFound::KeyNotFound(const std::string& key)
    : Error(ErrorKind::outside_input, "'" + key + "' not found in secure config") {}

SecureEnviron::SecureEnviron() : config_(&get_secure_config()) {}

std::string SecureEnviron::get(const std::string& key, const std::string& default_value) const {
    return config_->get(key, default_value);
}

std::string SecureEnviron::operator[](const std::string& key) const {
    // The default is empty text, so a missing, an empty and an undecipherable setting all end in
    // the same exception.
    std::string value = config_->get(key);
    if (value.empty()) throw KeyNotFound(key);
    return value;
}

SecureEnviron& secure_environ() {
    static SecureEnviron environ;
    return environ;
}

std::optional<Table> built_in_table() {
    if (!generated::kTablePresent) return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(generated::kTableJson);
    // With exceptions turned off, malformed JSON yields a discarded value, which the object test
    // below rejects.
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(begin, begin + generated::kTableJsonSize, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    Table table;
    for (const auto& [name, value] : json.items()) {
        // A single value that is not text rejects the whole table.
        if (!value.is_string()) return std::nullopt;
        table.emplace_back(name, value.get<std::string>());
    }
    return table;
}

std::optional<std::string> find_pass_phrase(const std::filesystem::path& folder) {
    if (auto phrase = env::vault_pass_phrase()) return phrase;
    // Only a regular file of bounded size: a FIFO would block the load and a
    // device such as /dev/zero would read without end. Non-blocking so that
    // opening a FIFO returns at once.
    const std::string path = (folder / "vault.key").string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // Examines the opened descriptor and not the path, so the file checked is the one read even if
    // the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxPassPhraseFile)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the limit, so a file that grew shows up as 4097 bytes read while exactly
    // 4096 is accepted.
    std::string text(kMaxPassPhraseFile + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxPassPhraseFile) {  // grew while being read
        OPENSSL_cleanse(text.data(), text.size());
        return std::nullopt;
    }
    OPENSSL_cleanse(text.data() + got, text.size() - got);
    text.resize(got);
    // Only the first line counts: "abc\r\nxyz" gives "abc". The rest is wiped before the resize,
    // which would leave the old bytes in the buffer.
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        OPENSSL_cleanse(text.data() + end, text.size() - end);
        text.resize(end);
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::filesystem::path module_folder() {
    // Looks up the loaded object that contains this very function, which gives the library's path
    // and not the main program's. Links are then resolved, so the result is the real file's
    // folder.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&module_folder), &info) || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return (ec ? std::filesystem::path(info.dli_fname) : file).parent_path();
}

}  // namespace tovi::vault
