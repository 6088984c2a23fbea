// A stand-in for the vault module with the same two functions, steered by
// the environment: TOVI_FAKE_VAULT_FAIL set makes the call fail with that
// text; otherwise it answers TOVI_FAKE_VAULT_JSON.
#include <cstdlib>
#include <cstring>

extern "C" int tovi_config_secure_settings(char** json_out, char** error_out) {
    if (const char* fail = std::getenv("TOVI_FAKE_VAULT_FAIL")) {
        *error_out = strdup(fail);
        return 1;
    }
    const char* json = std::getenv("TOVI_FAKE_VAULT_JSON");
    *json_out = strdup(json ? json : "{}");
    return 0;
}

extern "C" void tovi_config_secure_free(char* p) { std::free(p); }
