/*
 * Serves registry reads and string writes from a JSON file. Each open_read parses the file, finds
 * the root and then the key by its folded path, and hands out a StoreKey with its own copy of that
 * key's values, which decode turns into typed values only when asked. set_string parses the file
 * again, changes the JSON in memory and passes it to write_store, which swaps the new file in. The
 * registry object has no fields of its own; writers share g_write_mutex.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/env/environment.h"
#include "platform/registry/registry.h"

namespace tovi::platform::registry {
namespace {

using Json = nlohmann::ordered_json;

constexpr long kAccessDenied = 5;
constexpr long kInvalidData = 13;

// Folds ASCII letters only, so "Software\HNC" matches "SOFTWARE\Hnc"; the bytes of Hangul names
// pass unchanged.
std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const char* root_name(Root root) {
    switch (root) {
        case Root::local_machine:
            return "HKEY_LOCAL_MACHINE";
        case Root::current_user:
            return "HKEY_CURRENT_USER";
    }
    return "";
}

// Two digits make a byte: "0aff" gives 10 and 255. A pair that stoul cannot parse throws, which
// decode reports as code 13.
std::vector<unsigned char> hex_bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Value decode(const Json& entry) {
    if (!entry.is_object()) throw Error(kInvalidData, "registry store: a value is not an object");
    Value v;
    v.name = entry.value("name", "");
    const std::string type = entry.value("type", "REG_SZ");
    if (type == "DENIED") throw Error(kAccessDenied, "access denied: value \"" + v.name + "\"");
    // A missing data field becomes null here, and the conversions below throw on null, so it ends
    // as kInvalidData rather than as an empty value.
    const Json data = entry.value("data", Json());
    try {
        if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
            v.type = type == "REG_SZ" ? Type::string : Type::expand_string;
            v.text = data.get<std::string>();
            return v;
        }
        if (type == "REG_MULTI_SZ") {
            v.type = Type::multi_string;
            v.texts = data.get<std::vector<std::string>>();
            return v;
        }
        if (type == "REG_DWORD" || type == "REG_QWORD") {
            v.type = type == "REG_DWORD" ? Type::dword : Type::qword;
            v.number = data.get<std::uint64_t>();
            return v;
        }
        if (type == "REG_BINARY") {
            v.type = Type::binary;
            v.bytes = hex_bytes(data.get<std::string>());
            return v;
        }
    } catch (const std::exception& e) {
        throw Error(kInvalidData, "registry store: bad data of value \"" + v.name + "\": " + e.what());
    }
    throw Error(kInvalidData, "registry store: unknown value type " + type);
}

// Decodes on each request, so a denied value or one with bad data fails only when it is itself
// read.
class StoreKey final : public Key {
public:
    explicit StoreKey(Json values) : values_(std::move(values)) {}

    std::size_t value_count() const override { return values_.size(); }

    Value value_at(std::size_t index) const override {
        if (index >= values_.size()) throw Error(259, "no more values");
        return decode(values_[index]);
    }

    std::optional<Value> value(const std::string& name) const override {
        const std::string wanted = fold(name);
        for (const auto& entry : values_) {
            // The first match wins. Entries that are not objects are passed over here, while
            // value_at throws for them.
            if (entry.is_object() && fold(entry.value("name", "")) == wanted) return decode(entry);
        }
        return std::nullopt;
    }

private:
    Json values_;
};

// Nothing when there is no store file yet.
std::optional<Json> read_store(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        Json store = Json::parse(in);
        if (!store.is_object()) throw Error(kInvalidData, "registry store is not a JSON object");
        return store;
    } catch (const Json::exception& e) {
        // The Error thrown above for a store that is not an object is no Json::exception, so it
        // passes this handler unchanged.
        throw Error(kInvalidData, std::string("registry store is not JSON: ") + e.what());
    }
}

Error write_error(const std::string& what) {
    // Taken first, since building the message may change errno. A read-only file system also
    // counts as access denied; other errors, such as a full disk, keep their own number.
    const int err = errno;
    return Error(err == EACCES || err == EPERM || err == EROFS ? kAccessDenied : err,
                 "registry store cannot be written (" + what + "): " + std::strerror(err));
}

void write_store(const std::string& file, const Json& store) {
    namespace fs = std::filesystem;
    const fs::path target(file);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The process id keeps writers in different processes off each other's temporary file;
    // g_write_mutex does that for threads.
    const fs::path temp = target.string() + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw write_error("open");
        out << store.dump(2);
        out.flush();
        if (!out) {
            // Built before the removal, which may overwrite errno.
            const Error e = write_error("write");
            fs::remove(temp, ec);
            throw e;
        }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const Error e = write_error("rename");
        fs::remove(temp, ec);
        throw e;
    }
}

// Held by set_string from reading to renaming; without it two threads could start from the same
// store and the later write would drop the earlier one's value.
std::mutex g_write_mutex;

class FileRegistry final : public Registry {
public:
    std::unique_ptr<Key> open_read(Root root, const std::string& path) const override {
        const std::optional<Json> read = read_store(store_path());
        if (!read) return nullptr;
        const Json& store = *read;
        const auto hive = store.find(root_name(root));
        if (hive == store.end() || !hive->is_object()) return nullptr;
        const std::string wanted = fold(path);
        for (auto it = hive->begin(); it != hive->end(); ++it) {
            if (fold(it.key()) != wanted) continue;
            const Json& key = it.value();
            if (key.is_object() && key.value("denied", false)) throw Error(kAccessDenied, "access denied: key " + path);
            if (!key.is_array()) throw Error(kInvalidData, "registry store: key " + path + " is not a list of values");
            return std::make_unique<StoreKey>(key);
        }
        return nullptr;
    }

    void set_string(Root root, const std::string& path, const std::string& name,
                    const std::string& text) const override {
        std::lock_guard lock(g_write_mutex);
        const std::string file = store_path();
        Json store = read_store(file).value_or(Json::object());
        Json& hive = store[root_name(root)];
        // The lookup above adds a missing root as null; it has to be an object before keys can be
        // searched or added.
        if (!hive.is_object()) hive = Json::object();
        Json* key = nullptr;
        const std::string wanted = fold(path);
        for (auto it = hive.begin(); it != hive.end(); ++it) {
            if (fold(it.key()) == wanted) {
                key = &it.value();
                break;
            }
        }
        // A new key keeps the caller's spelling. ordered_json stores members in a vector, so this
        // pointer stays valid only as long as no further key is added to the hive.
        if (!key) key = &(hive[path] = Json::array());
        if (key->is_object() && key->value("denied", false)) throw Error(kAccessDenied, "access denied: key " + path);
        if (!key->is_array()) throw Error(kInvalidData, "registry store: key " + path + " is not a list of values");
        const Json value = {{"name", name}, {"type", "REG_SZ"}, {"data", text}};
        bool replaced = false;
        for (Json& entry : *key) {
            if (!entry.is_object() || fold(entry.value("name", "")) != fold(name)) continue;
            if (entry.value("type", "") == "DENIED")
                throw Error(kAccessDenied, "access denied: value \"" + name + "\"");
            // Replaces the whole entry: a REG_DWORD named "Version" becomes a REG_SZ under the
            // caller's spelling, at the same place in the enumeration order.
            entry = value;
            replaced = true;
            break;
        }
        if (!replaced) key->push_back(value);
        write_store(file, store);
    }
};

}  // namespace

// With neither a configuration nor a home folder to use, the store goes below the system's
// temporary folder.
std::string store_path() {
    if (auto file = env::registry_file()) return *file;
    std::filesystem::path base;
    if (auto xdg = env::config_home())
        base = *xdg;
    else if (auto home = env::home_folder())
        base = *home / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return (base / "ToviToviNote" / "registry.json").string();
}

const Registry& machine() {
    static const FileRegistry registry;
    return registry;
}

}  // namespace tovi::platform::registry
