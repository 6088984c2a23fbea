/*
 * Checks the Fernet token code and the Base64 layer under it from four sides: fixed vectors, round
 * trips, exchange with Python's cryptography package, and damaged tokens. The round trip and the
 * exchange share one list of plaintexts, and the fixed example key and token serve both as the
 * known answer and as the raw material for damage. Tokens that must fail behind the signature
 * check are signed here with the right key, since otherwise the HMAC would refuse them first.
 */
#include "app/vault/fernet.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>

#include "tests/support/vault_support.h"

namespace {

using tovi::vault::base64url_decode;
using tovi::vault::base64url_encode;
using tovi::vault::FernetKey;
using tovi::vault::InvalidToken;

// The published example of the token format: key, time, IV and plaintext give exactly this token.
constexpr const char* kExampleKey = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr const char* kExampleToken =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";

// The example token was made with the IV bytes 0, 1, 2 up to 15. Handing them to encrypt() in
// place of a random IV makes its output repeatable, so it can be compared character for character.
std::array<unsigned char, 16> counting_iv() {
    std::array<unsigned char, 16> iv{};
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<unsigned char>(i);
    return iv;
}

// The lengths lie around the 16-byte AES block, where padding changes: 15 bytes get 1 byte of
// padding, 16 get 16 and 17 get 15. The list is static, so the returned reference stays valid and
// index i means the same text in each call.
const std::vector<std::string>& plaintexts() {
    static const std::vector<std::string> texts = {
        "",
        "a",
        std::string(15, 'b'),
        std::string(16, 'c'),  // a whole block: a full block of padding follows
        std::string(17, 'd'),
        "https://127.0.0.1:18443/sql_gateway.php",
        "한글 설정값 — 수식 ∑",
        std::string(5000, 'z') + "끝",
    };
    return texts;
}

// The bytes fb ff fe split into the six-bit values 62, 63, 63, 62, which are the two characters
// where the URL-safe alphabet differs from the standard one: "-__-" against "+//+".
TEST(Base64Url, EncodesUrlSafeWithPaddingAndDecodesStrictly) {
    EXPECT_EQ(base64url_encode(std::string("\xfb\xff\xfe", 3)), "-__-");
    EXPECT_EQ(base64url_encode("a"), "YQ==");
    EXPECT_EQ(base64url_encode(""), "");

    // An empty optional means the text is refused, which is not the same as the empty text
    // decoding to no bytes. The blank, line-end and asterisk cases are four characters long on
    // purpose: they pass a check on the length and must fail on the character itself.
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"-__-", std::string("\xfb\xff\xfe", 3)},
        {"+//+", std::string("\xfb\xff\xfe", 3)},  // the standard alphabet is taken too
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"", ""},
        {"YQ", std::nullopt},        // padding missing
        {"YQ=", std::nullopt},       // length not a multiple of four
        {"Y===", std::nullopt},      // three padding characters
        {"YQ==YQ==", std::nullopt},  // padding inside
        {"Y Q=", std::nullopt},      // blank
        {"YQ\n=", std::nullopt},     // line end
        {"Y*Q=", std::nullopt},      // outside the alphabet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64url_decode(c.text), c.bytes);
    }
}

// With time and IV fixed, encrypt() has no varying input left, so equality with the example covers
// layout, padding, cipher and HMAC at once.
TEST(Fernet, MatchesThePublishedExampleToken) {
    const FernetKey key = FernetKey::from_key_text(kExampleKey);
    EXPECT_EQ(key.encrypt("hello", 499162800, counting_iv()), kExampleToken);
    EXPECT_EQ(key.decrypt(kExampleToken), "hello");  // a 1985 stamp: no age limit
}

// In order: no text, valid Base64 of too few bytes, the example key without its padding, and the
// example key with its first character outside the alphabet.
TEST(Fernet, KeyTextMustDecodeTo32Bytes) {
    for (const char* bad : {"", "c2hvcnQ=", "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4",
                            "!w_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FernetKey::from_key_text(bad), std::invalid_argument);
    }
}

TEST(Fernet, OwnTokensRoundTrip) {
    const FernetKey key = FernetKey::from_pass_phrase(tovi::test::kTestPassPhrase);
    for (const auto& text : plaintexts()) {
        SCOPED_TRACE(text.size());
        const std::string token = key.encrypt(text);
        // Seven characters carry 42 bits: the version byte 0x80 and the top 34 bits of the 64-bit
        // time stamp. The final "B" stands for the bits 000001, so the check holds for stamps from
        // 2^30 up to, but not including, 2^31 seconds.
        EXPECT_TRUE(token.starts_with("gAAAAAB"));
        EXPECT_EQ(key.decrypt(token), text);
        EXPECT_NE(key.encrypt(text), token);  // a fresh IV each time
    }
}

// A round trip alone would pass if encrypt() and decrypt() shared the same mistake; here each
// direction has the Python side as its partner. Without that package the test is skipped, not
// failed.
TEST(Fernet, InteroperatesWithTheReferenceImplementation) {
    if (!tovi::test::have_python_fernet()) GTEST_SKIP() << "/usr/bin/python3 with python3-cryptography is needed";
    const FernetKey key = FernetKey::from_pass_phrase(tovi::test::kTestPassPhrase);
    // Plaintexts travel as hex so that their bytes pass through JSON unchanged.
    nlohmann::json hex = nlohmann::json::array();
    for (const auto& text : plaintexts()) hex.push_back(tovi::test::to_hex(text));

    // Their tokens, our key derived from the same pass phrase.
    const auto foreign = tovi::test::python_fernet("encrypt", hex, tovi::test::kTestPassPhrase);
    // The order matters: the optional is tested before it is dereferenced, and the size before the
    // loop indexes the reply by plaintext.
    ASSERT_TRUE(foreign && foreign->is_array() && foreign->size() == plaintexts().size());
    for (std::size_t i = 0; i < plaintexts().size(); ++i)
        EXPECT_EQ(key.decrypt((*foreign)[i].get<std::string>()), plaintexts()[i]) << "plaintext " << i;

    // Our tokens, read by them; a token of another key is refused there too.
    nlohmann::json ours = nlohmann::json::array();
    for (const auto& text : plaintexts()) ours.push_back(key.encrypt(text));
    // This makes the list one longer than plaintexts(). The loop below stops before the extra
    // entry, and the last check expects null for it.
    ours.push_back(FernetKey::from_pass_phrase(tovi::test::kOtherPassPhrase).encrypt("x"));
    const auto read = tovi::test::python_fernet("decrypt", ours, tovi::test::kTestPassPhrase);
    ASSERT_TRUE(read && read->is_array() && read->size() == ours.size());
    for (std::size_t i = 0; i < plaintexts().size(); ++i) EXPECT_EQ((*read)[i], hex[i]) << "plaintext " << i;
    EXPECT_TRUE(read->back().is_null());
}

// A token with a valid HMAC over the given body (version, stamp, IV, ciphertext).
std::string sign(const std::string& key_text, const std::string& body) {
    // The key text must be valid Base64, because the optional is dereferenced unchecked.
    const std::string raw = *base64url_decode(key_text);
    unsigned char mac[32];
    std::size_t size = 0;
    // A Fernet key is 32 bytes: the first 16 sign and the last 16 encrypt. So only 16 bytes of raw
    // go into the HMAC, whose SHA-256 result fills the 32 bytes of mac.
    EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, raw.data(), 16,
              reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, sizeof mac, &size);
    return base64url_encode(body + std::string(reinterpret_cast<const char*>(mac), size));
}

TEST(Fernet, RefusesEveryDamagedTokenWithAReasonThatHoldsNoData) {
    const FernetKey key = FernetKey::from_key_text(kExampleKey);
    const std::string raw = *base64url_decode(kExampleToken);  // 1 + 8 + 16 + 16 + 32 bytes
    // Flips the lowest bit of one byte. In the 73 raw bytes, 0 is the version, 1 to 8 the stamp, 9
    // to 24 the IV, 25 to 40 the ciphertext and 41 to 72 the HMAC, so each index used below hits a
    // different field.
    auto flipped = [&](std::size_t at) {
        std::string r = raw;
        r[at] = static_cast<char>(r[at] ^ 0x01);
        return base64url_encode(r);
    };
    // Version, stamp and IV: 1 + 8 + 16 = 25 bytes, everything in front of the ciphertext.
    const std::string header = raw.substr(0, 25);
    const std::string garbage_block(16, '\x5a');

    // The expected reason shows which check fires first. Cutting 4 of the token's 100 characters
    // leaves valid Base64 of 72 bytes, so the signature fails; 30 characters are no multiple of
    // four, so Base64 fails. The last three cases are correctly signed and padded, and are refused
    // only for the text they hold.
    struct Case {
        const char* what;
        std::string token;
        const char* reason;  // part of the error text
    } cases[] = {
        {"version byte", flipped(0), "버전"},
        {"time stamp", flipped(3), "서명"},
        {"IV", flipped(12), "서명"},
        {"ciphertext", flipped(30), "서명"},
        {"HMAC", flipped(raw.size() - 1), "서명"},
        {"other key", FernetKey::from_pass_phrase(tovi::test::kOtherPassPhrase).encrypt("hello"), "서명"},
        {"truncated by 4 characters", std::string(kExampleToken).substr(0, std::strlen(kExampleToken) - 4), "서명"},
        {"truncated to 8 characters", std::string(kExampleToken).substr(0, 8), "짧"},
        {"cut inside Base64", std::string(kExampleToken).substr(0, 30), "Base64"},
        {"not Base64", "gAAAAAB!!!!!", "Base64"},
        {"empty", "", "버전"},
        // HMAC checked before any deciphering: a bad signature wins over bad padding.
        {"bad padding, bad HMAC", base64url_encode(header + garbage_block + std::string(32, '\0')), "서명"},
        {"bad padding, good HMAC", sign(kExampleKey, header + garbage_block), "채움"},
        {"no ciphertext", sign(kExampleKey, header), "길이"},
        {"partial block", sign(kExampleKey, header + "12345"), "길이"},
        {"plaintext not UTF-8", key.encrypt(std::string("\xff\xfe", 2)), "UTF-8"},
        {"plaintext an encoded surrogate", key.encrypt("\xed\xa0\x80"), "UTF-8"},
        {"plaintext overlong", key.encrypt("\xc0\xaf"), "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only InvalidToken counts as a refusal; an exception of another type leaves the loop and
        // fails the test.
        try {
            key.decrypt(c.token);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidToken& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            // The error text must repeat neither the plaintext nor the start of the token.
            EXPECT_EQ(why.find("hello"), std::string::npos);
            EXPECT_EQ(why.find("gAAAA"), std::string::npos);
        }
    }
}

}  // namespace
