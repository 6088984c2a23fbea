#pragma once
// Shared pieces of the vault tests: test pass phrases and the reference
// Fernet implementation (python3-cryptography) run at test time.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace tovi::test {

// Test-only pass phrases of the deployment form: seven Hangul syllables, 27 ASCII characters.
inline const std::string kTestPassPhrase = "시험용보관함키-unit-test-pass-phrase-0000";
inline const std::string kOtherPassPhrase = "다른보관함의키-another-pass-phrase-000000";

inline std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline bool have_python_fernet() {
    return std::system("/usr/bin/python3 -c 'import cryptography.fernet' >/dev/null 2>&1") == 0;
}

// Runs the reference tool in `mode` ("encrypt" or "decrypt") on `items`
// with the key of `pass_phrase`; nullopt when the tool fails.
inline std::optional<nlohmann::json> python_fernet(const std::string& mode, const nlohmann::json& items,
                                                   const std::string& pass_phrase) {
    TempDir dir;
    const auto in = dir.path() / "in.json", out = dir.path() / "out.json";
    std::ofstream(in) << items.dump();
    ScopedEnv env("TOVI_TEST_PASSPHRASE", pass_phrase);
    const std::string command = "/usr/bin/python3 '" TOVI_SOURCE_DIR "/tests/vault/fernet_tool.py' " + mode + " '" +
                                in.string() + "' '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream result(out);
    return nlohmann::json::parse(result, nullptr, false);
}

}  // namespace tovi::test
