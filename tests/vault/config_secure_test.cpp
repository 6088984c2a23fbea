/*
 * Checks how a table of names and Fernet tokens becomes plain settings, and what is logged when
 * that fails. make_fixture mixes good, damaged and plain entries; a case hands the table and a
 * pass phrase to SecureConfig, whose first read deciphers all of it and keeps the result. A
 * Capture opened before that read collects the log records, which must name each bad setting
 * without showing its value. SecureEnviron reads the same settings by index and treats an empty
 * one as missing. Later cases cover the search for the pass phrase and, in a development build,
 * the built-in table.
 */
#include "app/vault/config_secure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "app/vault/fernet.h"
#include "platform/log/process_log.h"
#include "tests/support/vault_support.h"

namespace {

using tovi::log::Capture;
using tovi::log::Level;
using tovi::test::kOtherPassPhrase;
using tovi::test::kTestPassPhrase;
using tovi::test::ScopedEnv;
using tovi::test::TempDir;
using tovi::vault::FernetKey;
using tovi::vault::KeyNotFound;
using tovi::vault::SecureConfig;
using tovi::vault::SecureEnviron;
using tovi::vault::Table;

// Plain values of the fixture; none may show up in a log record.
const std::vector<std::pair<std::string, std::string>> kSecrets = {
    {"API_URL2", "https://127.0.0.1:18443/sql_gateway.php"},
    {"API_KEY", "fixture-gateway-key-7f3a"},
    {"SFTPPASS", "픽스처-비밀번호-19"},
    {"EMPTY_TOKEN", ""},
};

// Flips one bit of the decoded token and encodes it again, so the result is still valid base64url
// of the same length. The token must decode, and at must lie inside the decoded bytes.
std::string damaged(std::string token, std::size_t at) {
    std::string raw = *tovi::vault::base64url_decode(token);
    raw[at] = static_cast<char>(raw[at] ^ 0x40);
    return tovi::vault::base64url_encode(raw);
}

struct Fixture {
    Table table;
    std::vector<std::string> bad;  // names whose values must come back empty with a warning
    // Number of entries that look like tokens, bad ones included; the vault's count of decryptions
    // must match it.
    int tokens = 0;
};

// Good entries stand between and after bad ones, so the good values are only right if a failure
// does not stop the rest of the table. Of the 13 entries 10 count as tokens, 4 good and 6 bad; the
// other 3 are passed on as they are.
Fixture make_fixture() {
    const FernetKey key = FernetKey::from_pass_phrase(kTestPassPhrase);
    const FernetKey other = FernetKey::from_pass_phrase(kOtherPassPhrase);
    Fixture f;
    auto good = [&](const std::string& name, const std::string& value) {
        f.table.emplace_back(name, key.encrypt(value));
        ++f.tokens;
    };
    // Bad tokens are counted as well, because an attempt that fails is still a decryption to the
    // vault.
    auto bad = [&](const std::string& name, const std::string& token) {
        f.table.emplace_back(name, token);
        f.bad.push_back(name);
        ++f.tokens;
    };
    good("API_URL2", kSecrets[0].second);
    bad("OTHER_KEY", other.encrypt("fixture-gateway-key-7f3a"));
    good("API_KEY", kSecrets[1].second);
    f.table.emplace_back("SITE_URL", "https://127.0.0.1:18444");  // plain text passes unchanged
    f.table.emplace_back("PLAIN_EMPTY", "");
    // A Fernet token has 25 bytes before the ciphertext: version, time and IV. This text is 25
    // bytes of UTF-8, padded to 32, so the ciphertext fills bytes 25 to 56 and the HMAC bytes 57
    // to 88. Byte 30 hits the first, byte 60 in the next line the second.
    bad("TAMPERED_CIPHERTEXT", damaged(key.encrypt("픽스처-비밀번호-19"), 30));
    bad("TAMPERED_HMAC", damaged(key.encrypt("픽스처-비밀번호-19"), 60));
    good("SFTPPASS", kSecrets[2].second);
    bad("TRUNCATED", key.encrypt("fixture-gateway-key-7f3a").substr(0, 60));
    // The value keeps the usual start of a token. Without it the entry would pass as plain text
    // and give no warning.
    bad("NOT_BASE64", "gAAAAAB~~~not base64~~~");
    // The key and the HMAC are right here, so deciphering succeeds and the value is refused only
    // because the three bytes are not UTF-8. The explicit length belongs to the raw bytes.
    bad("NOT_UTF8", key.encrypt(std::string("\xff\xfe\xfd", 3)));
    // Deciphers to an empty string without a warning, so an empty result alone does not mean
    // failure.
    good("EMPTY_TOKEN", "");
    // Another version byte changes the first characters, so the value no longer looks like a token.
    f.table.emplace_back("VERSION_CHANGED", damaged(key.encrypt("x"), 0));
    return f;
}

// Looks for plain values, parts of table values and the pass phrase in each record. Empty values
// are skipped, since find reports an empty string as present in any text.
void expect_no_secret_in(const Capture& capture, const Table& table) {
    for (const auto& record : capture.records()) {
        for (const auto& [name, value] : kSecrets)
            if (!value.empty()) {
                EXPECT_EQ(record.message.find(value), std::string::npos) << "value of " << name;
            }
        for (const auto& [name, value] : table)
            if (value.size() > 7) {
                // The first seven characters are the same in the fixture's tokens, so the search
                // takes the 16 after them. The size check keeps substr from starting beyond the
                // end.
                EXPECT_EQ(record.message.find(value.substr(7, 16)), std::string::npos) << name;
            }
        EXPECT_EQ(record.message.find(kTestPassPhrase), std::string::npos) << "pass phrase in a record";
        // Also without its first seven bytes, which catches a record that shows only the rest of
        // the phrase.
        EXPECT_EQ(record.message.find(kTestPassPhrase.substr(7)), std::string::npos) << "pass phrase in a record";
    }
}

TEST(SecureConfig, DecipheringEveryEntryOnceWithAWarningForEachBadOne) {
    const Fixture f = make_fixture();
    Capture capture;
    SecureConfig vault(f.table, kTestPassPhrase);
    EXPECT_EQ(vault.decryptions(), 0);  // nothing before the first read

    const auto& settings = vault.get_config();
    std::vector<std::string> names;
    for (const auto& [name, value] : settings) names.push_back(name);
    std::vector<std::string> table_names;
    for (const auto& [name, value] : f.table) table_names.push_back(name);
    // The map must be walked in the order of the table, not sorted by name.
    EXPECT_EQ(names, table_names);  // table order

    for (const auto& [name, value] : kSecrets) EXPECT_EQ(settings.at(name), value) << name;
    EXPECT_EQ(settings.at("SITE_URL"), "https://127.0.0.1:18444");
    EXPECT_EQ(settings.at("PLAIN_EMPTY"), "");
    // The changed version byte, 0x80 to 0xC0, turns the first base64 character from g into w. The
    // value is then handled as plain text and must come back unchanged.
    EXPECT_FALSE(f.table.back().second.starts_with("gAAAAAB"));
    EXPECT_EQ(settings.at("VERSION_CHANGED"), f.table.back().second);
    for (const auto& name : f.bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(settings.at(name), "");
        // Each bad name has exactly one warning. Together with the total below this leaves no room
        // for a record about a good or plain entry.
        EXPECT_EQ(capture.count("설정값 복호화 실패 " + name + ": "), 1);
    }
    const auto records = capture.records();
    EXPECT_EQ(records.size(), f.bad.size());
    for (const auto& r : records) EXPECT_EQ(r.level, Level::warning) << r.message;
    // 10 for this fixture: one attempt for each token and none for the three plain entries.
    EXPECT_EQ(vault.decryptions(), f.tokens);
    expect_no_secret_in(capture, f.table);

    // The second read is the cached map: nothing deciphered, nothing logged again.
    EXPECT_EQ(&vault.get_config(), &settings);
    EXPECT_EQ(vault.decryptions(), f.tokens);
    EXPECT_EQ(capture.records().size(), f.bad.size());
}

// The default stands in for a name that is not in the table. A name that is there with an empty
// value gives the empty value, even when a default is passed: PRESENT_EMPTY with "기본" is "".
TEST(SecureConfig, GetGivesTheDefaultOnlyForAbsentNames) {
    SecureConfig vault(Table{{"PRESENT", "값"}, {"PRESENT_EMPTY", ""}}, kTestPassPhrase);
    struct Case {
        const char* key;
        std::optional<std::string> default_value;
        std::string expected;
    } cases[] = {
        {"PRESENT", std::nullopt, "값"}, {"PRESENT", "기본", "값"}, {"PRESENT_EMPTY", "기본", ""},
        {"ABSENT", std::nullopt, ""},    {"ABSENT", "22", "22"},    {"ABSENT", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.default_value.value_or("(none)"));
        EXPECT_EQ(c.default_value ? vault.get(c.key, *c.default_value) : vault.get(c.key), c.expected);
        // get on the environment follows the same rule as the vault; only indexing, tested next,
        // is stricter.
        SecureEnviron environ(vault);
        EXPECT_EQ(c.default_value ? environ.get(c.key, *c.default_value) : environ.get(c.key), c.expected);
    }
}

TEST(SecureEnviron, IndexingFailsForAbsentOrEmptySettings) {
    SecureConfig vault(Table{{"SFTPUSER", "tovi"}, {"SFTPPASS", ""}}, kTestPassPhrase);
    const SecureEnviron environ(vault);
    EXPECT_EQ(environ["SFTPUSER"], "tovi");
    // SFTPPASS is in the table but empty, EMAIL_PASSWORD is not there at all. Both must fail in
    // the same way and with the same text.
    for (const char* key : {"SFTPPASS", "EMAIL_PASSWORD"}) {
        SCOPED_TRACE(key);
        try {
            (void)environ[key];
            ADD_FAILURE() << "no error";
        } catch (const KeyNotFound& e) {
            EXPECT_STREQ(e.what(), ("'" + std::string(key) + "' not found in secure config").c_str());
        }
    }
    // The error can also be caught as the common tovi::Error, and its kind must survive that.
    try {
        (void)environ["EMAIL_PASSWORD"];
        ADD_FAILURE() << "no error";
    } catch (const tovi::Error& e) {
        EXPECT_EQ(e.kind(), tovi::ErrorKind::outside_input);
    }
}

// Without a table or a pass phrase even the plain entries are absent, although they need no
// deciphering. An empty pass phrase counts as none, and when both are missing the message names
// the table.
TEST(SecureConfig, MissingTableOrPassPhraseLeavesEverySettingAbsentWithOneError) {
    const Fixture f = make_fixture();
    struct Case {
        const char* what;
        std::optional<Table> table;
        std::optional<std::string> pass_phrase;
        const char* says;
    } cases[] = {
        {"no table", std::nullopt, kTestPassPhrase, "표"},
        {"no pass phrase", f.table, std::nullopt, "암호 문구"},
        {"empty pass phrase", f.table, std::string(), "암호 문구"},
        {"neither", std::nullopt, std::nullopt, "표"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        SecureConfig vault(c.table, c.pass_phrase);
        EXPECT_TRUE(vault.get_config().empty());
        EXPECT_EQ(vault.get("API_KEY"), "");
        EXPECT_EQ(vault.get("FTPPR", "22"), "22");
        EXPECT_TRUE(vault.get_config().empty());
        const auto records = capture.records();
        // The settings were read four times above, yet there is one record: the empty result is
        // kept like a full one, so the error is not repeated on each read.
        ASSERT_EQ(records.size(), 1u) << capture.text();
        EXPECT_EQ(records[0].level, Level::error);
        EXPECT_NE(records[0].message.find(c.says), std::string::npos) << records[0].message;
        EXPECT_EQ(vault.decryptions(), 0);
        expect_no_secret_in(capture, f.table);
    }
}

TEST(SecureConfig, PassPhraseComesFromTheEnvironmentThenVaultKeyBesideTheModule) {
    TempDir with_file, without_file;
    // Binary mode writes the \r\n unchanged; both characters must be gone from the phrase that is
    // read back.
    std::ofstream(with_file.path() / "vault.key", std::ios::binary) << "파일에서온키입니다-from-the-vault-key-file\r\n";
    struct Case {
        const char* what;
        std::optional<std::string> env;
        const TempDir& folder;
        std::optional<std::string> expected;
    } cases[] = {
        {"environment wins", "환경변수의키입니다-from-the-environment-000", with_file,
         "환경변수의키입니다-from-the-environment-000"},
        {"file, line end dropped", std::nullopt, with_file, "파일에서온키입니다-from-the-vault-key-file"},
        {"empty environment counts as unset", std::string(), with_file, "파일에서온키입니다-from-the-vault-key-file"},
        {"none", std::nullopt, without_file, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds for one case only. nullopt leaves the variable unset, while an empty string sets
        // it to nothing, which must still lead on to the file.
        ScopedEnv env("TOVI_VAULT_PASSPHRASE", c.env);
        // Compared inside EXPECT_TRUE, so a failure prints the expression and not the two phrases.
        EXPECT_TRUE(tovi::vault::find_pass_phrase(c.folder.path()) == c.expected);
    }
}

// Only a regular file of bounded size is read: a FIFO used to block the
// engine's load, a link to /dev/zero to read without end.
TEST(SecureConfig, VaultKeyOfTheWrongKindCountsAsMissing) {
    // Unset, or the phrase from the environment would win and the file would not be looked at.
    ScopedEnv env("TOVI_VAULT_PASSPHRASE", std::nullopt);
    // make puts something at the path of vault.key. The size limit is inclusive: 4096 bytes are
    // read, 5000 count as missing. A link is judged by what it points to, so one to a regular file
    // is accepted and one to a device is not.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        std::optional<std::string> expected;
    } cases[] = {
        {"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt},
        {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, std::nullopt},
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, std::nullopt},
        {"too large", [](const auto& p) { std::ofstream(p) << std::string(5000, 'k'); }, std::nullopt},
        {"largest allowed", [](const auto& p) { std::ofstream(p) << std::string(4096, 'k'); }, std::string(4096, 'k')},
        {"link to a regular file",
         [](const auto& p) {
             std::ofstream(p.string() + ".real") << "링크된-키-linked-key\n";
             std::filesystem::create_symlink(p.string() + ".real", p);
         },
         "링크된-키-linked-key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        c.make(folder.path() / "vault.key");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(tovi::vault::find_pass_phrase(folder.path()) == c.expected);
        // Refusing the wrong kind must be quick as well, not just end in nothing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(SecureConfig, ModuleFolderHoldsTheLibrary) {
    // This is the folder beside which the key file is searched for, so it has to be that of the
    // library and not the working directory.
    EXPECT_TRUE(std::filesystem::exists(tovi::vault::module_folder() / "libconfig_secure.so"));
}

#if TOVI_VAULT_IS_DEV
// The committed development table, made by python3-cryptography, gives the plain development settings.
TEST(SecureConfig, DevelopmentTableDeciphersToTheDevelopmentSettings) {
    // ordered_json keeps the order of the file. The tokens are compared with the built-in table by
    // position, which a sorted object would break.
    const auto read_json = [](const char* path) {
        std::ifstream in(path);
        return nlohmann::ordered_json::parse(in);
    };
    const auto plain = read_json(TOVI_DEV_SETTINGS);
    const auto tokens = read_json(TOVI_DEV_TABLE);
    std::ifstream key_file(std::string(TOVI_SOURCE_DIR) + "/app/vault/dev/passphrase.dev.txt");
    std::string pass_phrase;
    // getline drops the line end, so the phrase can go straight to SecureConfig, which is given it
    // here without find_pass_phrase.
    std::getline(key_file, pass_phrase);

    const auto table = tovi::vault::built_in_table();
    ASSERT_TRUE(table.has_value());
    // Must stop the test on a mismatch, because the loop below indexes the table without a bounds
    // check.
    ASSERT_EQ(table->size(), tokens.size());
    std::size_t i = 0;
    for (const auto& [name, value] : tokens.items()) {
        EXPECT_EQ((*table)[i].first, name);
        EXPECT_EQ((*table)[i].second, value.get<std::string>());
        ++i;
    }

    Capture capture;
    SecureConfig vault(table, pass_phrase);
    const auto& settings = vault.get_config();
    ASSERT_EQ(settings.size(), plain.size());
    for (const auto& [name, value] : plain.items())
        EXPECT_EQ(vault.get(name, "(absent)"), value.get<std::string>()) << name;
    EXPECT_TRUE(capture.records().empty()) << capture.records().size() << " records";
    EXPECT_LT(vault.decryptions(), static_cast<int>(plain.size()));  // a few values are kept plain
    EXPECT_GT(vault.decryptions(), 0);
}
#endif

}  // namespace
