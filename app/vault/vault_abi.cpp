// The vault's C interface for the engine, which loads this module by name.
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/vault/config_secure.h"

namespace {

char* copy_text(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) throw std::bad_alloc();
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void report(char** error_out, const char* what) {
    if (!error_out) return;
    try {
        *error_out = copy_text(what);
    } catch (...) {
        *error_out = nullptr;
    }
}

}  // namespace

extern "C" int tovi_config_secure_settings(char** json_out, char** error_out) {
    if (error_out) *error_out = nullptr;
    if (!json_out) {
        report(error_out, "json_out 인자가 없습니다");
        return 2;
    }
    *json_out = nullptr;
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [name, value] : tovi::vault::get_secure_config().get_config()) json[name] = value;
        // Values were checked as UTF-8; replacing keeps any byte of a value out of an error text.
        *json_out = copy_text(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        return 0;
    } catch (const std::exception& e) {
        report(error_out, e.what());
    } catch (...) {
        report(error_out, "설정 보관함을 읽는 중 알 수 없는 오류");
    }
    return 1;
}

extern "C" void tovi_config_secure_free(char* text) { std::free(text); }
