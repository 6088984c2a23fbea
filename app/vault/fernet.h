#pragma once
// Fernet tokens: the form every enciphered value of the settings vault takes.
//
// A token is URL-safe Base64 text of: version byte 0x80, a 64-bit big-endian
// time stamp, a 16-byte IV, the AES-128-CBC ciphertext (PKCS7 padding) and an
// HMAC-SHA256 over everything before it. A key is 32 bytes: the first 16 sign,
// the last 16 encrypt. Tokens are checked without an age limit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/error.h"

namespace tovi::vault {

// URL-safe Base64 with padding. decode also takes the standard alphabet
// ("+/"), as the usual Fernet readers do, and rejects every other character,
// text whose length is not a multiple of four and misplaced padding.
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

// A token that fails its check or cannot be deciphered. The text says what
// failed and never holds any part of the token or the plaintext.
class InvalidToken : public Error {
public:
    explicit InvalidToken(const std::string& text) : Error(ErrorKind::outside_input, text) {}
};

class FernetKey {
public:
    // The 44-character URL-safe Base64 key text of the SHA-256 digest of the
    // pass phrase's UTF-8 bytes, decoded into a key.
    static FernetKey from_pass_phrase(std::string_view pass_phrase);
    // Throws std::invalid_argument unless `key_text` decodes to 32 bytes.
    static FernetKey from_key_text(std::string_view key_text);

    FernetKey(const FernetKey&) = default;
    FernetKey& operator=(const FernetKey&) = default;
    ~FernetKey();

    // Verifies the HMAC (constant-time compare) before anything is deciphered,
    // then deciphers and checks that the plaintext is UTF-8. Throws InvalidToken.
    std::string decrypt(std::string_view token) const;

    // A new token for `plaintext` at the current time with a random IV.
    std::string encrypt(std::string_view plaintext) const;
    // The same with the given time stamp and IV.
    std::string encrypt(std::string_view plaintext, std::uint64_t timestamp,
                        const std::array<unsigned char, 16>& iv) const;

private:
    FernetKey() = default;
    std::array<unsigned char, 16> signing_{};
    std::array<unsigned char, 16> encryption_{};
};

}  // namespace tovi::vault
