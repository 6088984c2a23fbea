#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/registry/registry.h"

namespace tovi::platform::registry {
namespace {

using Json = nlohmann::ordered_json;

constexpr long kAccessDenied = 5;
constexpr long kInvalidData = 13;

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
    }
    return "";
}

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
            if (entry.is_object() && fold(entry.value("name", "")) == wanted) return decode(entry);
        }
        return std::nullopt;
    }

private:
    Json values_;
};

class FileRegistry final : public Registry {
public:
    std::unique_ptr<Key> open_read(Root root, const std::string& path) const override {
        const char* file = std::getenv("TOVI_REGISTRY_FILE");
        if (!file || !*file) return nullptr;
        std::ifstream in(file, std::ios::binary);
        if (!in) return nullptr;
        Json store;
        try {
            store = Json::parse(in);
        } catch (const Json::exception& e) {
            throw Error(kInvalidData, std::string("registry store is not JSON: ") + e.what());
        }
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
};

}  // namespace

const Registry& machine() {
    static const FileRegistry registry;
    return registry;
}

}  // namespace tovi::platform::registry
