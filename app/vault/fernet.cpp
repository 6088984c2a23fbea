/*
 * Turns text into signed, enciphered tokens and back, with OpenSSL for the cryptography and ICU
 * for the UTF-8 check. Encryption gathers version, time stamp, IV and ciphertext in one buffer,
 * signs that buffer and encodes the result as Base64. Decryption takes these steps in reverse and
 * stops at the first check that fails. Both directions share one CBC helper and one HMAC helper,
 * so a change to either affects reading and writing alike. A pass phrase is first turned into a
 * key text, so both ways of making a key end in the same split.
 */
#include "app/vault/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace tovi::vault {
namespace {

constexpr unsigned char kVersion = 0x80;
// 25 bytes, so the IV starts at offset 9 and the ciphertext at offset 25. The shortest token that
// decrypt accepts has 25 + 16 + 32 = 73 bytes before Base64.
constexpr std::size_t kHeader = 1 + 8 + 16;  // version, time stamp, IV
constexpr std::size_t kMac = 32;

using Bytes = std::vector<unsigned char>;

bool is_base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

Bytes hmac_sha256(const std::array<unsigned char, 16>& key, const unsigned char* data, std::size_t size) {
    Bytes out(kMac);
    std::size_t out_size = 0;
    // The length is checked too, because decrypt compares exactly kMac bytes of the result.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), data, size, out.data(),
                   out.size(), &out_size) ||
        out_size != kMac)
        throw InvalidToken("HMAC을 계산할 수 없습니다");
    return out;
}

// Lets the unique_ptr free the context on the throwing and early-return paths as well.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// AES-128-CBC with PKCS7 padding; nullopt when the padding is wrong on decryption.
std::optional<Bytes> aes_cbc(bool encrypt, const std::array<unsigned char, 16>& key, const unsigned char* iv,
                             const unsigned char* data, std::size_t size) {
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0))
        throw InvalidToken("AES 암호기를 준비할 수 없습니다");
    // Padding adds 1 to 16 bytes, so the output can outgrow the input by one full block: 16 bytes
    // of plaintext become 32.
    Bytes out(size + 16);
    int n = 0;
    int tail = 0;
    if (!EVP_CipherUpdate(ctx.get(), out.data(), &n, data, static_cast<int>(size)))
        throw InvalidToken("AES 처리에 실패했습니다");
    // The final step writes behind the first n bytes and, on decryption, is where the padding is
    // checked. When it fails, the blocks already deciphered are wiped before the buffer is
    // released.
    if (!EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail)) {
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    // Cuts the spare room: 20 bytes of plaintext give n = 16 and tail = 16, so 36 bytes shrink to
    // 32.
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

bool is_utf8(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination buffer ICU only measures and validates. It then reports a buffer
    // overflow for ordinary text, which is why the result is tested for two specific errors and
    // not with U_FAILURE.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 32 bytes give 4 * 11 = 44. The
    // terminating zero that EVP_EncodeBlock writes lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    // At most two '=' count as padding. A third, as in "A===", stays in the part scanned below and
    // is rejected there.
    std::size_t padding = 0;
    while (padding < 2 && padding < standard.size() && standard[standard.size() - 1 - padding] == '=') ++padding;
    // EVP_DecodeBlock by itself tolerates surrounding white space, which would upset the length
    // worked out from the padding.
    for (std::size_t i = 0; i < standard.size() - padding; ++i)
        if (!is_base64_char(standard[i])) return std::nullopt;
    if (standard.empty()) return std::string();
    // Room for the padded length: a 44-character key text needs 33 bytes, and its single '='
    // brings the result back to 32.
    std::string out(3 * standard.size() / 4, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(standard.data()), static_cast<int>(standard.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

FernetKey FernetKey::from_pass_phrase(std::string_view pass_phrase) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(pass_phrase.data(), pass_phrase.size(), digest, &size, EVP_sha256(), nullptr) || size != 32)
        throw std::runtime_error("SHA-256을 계산할 수 없습니다");
    std::string key_text = base64url_encode(std::string_view(reinterpret_cast<const char*>(digest), size));
    OPENSSL_cleanse(digest, sizeof digest);
    FernetKey key = from_key_text(key_text);
    OPENSSL_cleanse(key_text.data(), key_text.size());
    return key;
}

FernetKey FernetKey::from_key_text(std::string_view key_text) {
    std::optional<std::string> raw = base64url_decode(key_text);
    if (!raw || raw->size() != 32) {
        // Text of the wrong length may still hold part of a key, so it is wiped before the throw.
        if (raw) OPENSSL_cleanse(raw->data(), raw->size());
        throw std::invalid_argument("Fernet 키는 32바이트의 URL-safe Base64 텍스트여야 합니다");
    }
    FernetKey key;
    std::copy_n(raw->begin(), 16, key.signing_.begin());
    std::copy_n(raw->begin() + 16, 16, key.encryption_.begin());
    OPENSSL_cleanse(raw->data(), raw->size());
    return key;
}

// Copies are allowed, and each one wipes its own two arrays here.
FernetKey::~FernetKey() {
    OPENSSL_cleanse(signing_.data(), signing_.size());
    OPENSSL_cleanse(encryption_.data(), encryption_.size());
}

std::string FernetKey::decrypt(std::string_view token) const {
    const std::optional<std::string> decoded = base64url_decode(token);
    if (!decoded) throw InvalidToken("토큰이 Base64 텍스트가 아닙니다");
    const auto* data = reinterpret_cast<const unsigned char*>(decoded->data());
    const std::size_t size = decoded->size();
    // The emptiness test must come first, since data[0] is read right after it.
    if (size == 0 || data[0] != kVersion) throw InvalidToken("토큰의 버전 바이트가 맞지 않습니다");
    // Keeps both unsigned subtractions below from wrapping around.
    if (size < kHeader + kMac) throw InvalidToken("토큰이 너무 짧습니다");

    const std::size_t signed_size = size - kMac;
    const Bytes mac = hmac_sha256(signing_, data, signed_size);
    if (CRYPTO_memcmp(mac.data(), data + signed_size, kMac) != 0) throw InvalidToken("토큰 서명이 맞지 않습니다");

    const std::size_t cipher_size = signed_size - kHeader;
    // Padded ciphertext has at least one block, even for an empty plaintext.
    if (cipher_size == 0 || cipher_size % 16 != 0) throw InvalidToken("암호문 길이가 블록 단위가 아닙니다");
    std::optional<Bytes> plain = aes_cbc(false, encryption_, data + 9, data + kHeader, cipher_size);
    if (!plain) throw InvalidToken("암호문의 채움이 맞지 않습니다");
    std::string text(plain->begin(), plain->end());
    OPENSSL_cleanse(plain->data(), plain->size());
    if (!is_utf8(text)) {
        OPENSSL_cleanse(text.data(), text.size());
        throw InvalidToken("평문이 UTF-8이 아닙니다");
    }
    return text;
}

std::string FernetKey::encrypt(std::string_view plaintext) const {
    std::array<unsigned char, 16> iv{};
    // RAND_bytes can return -1 as well as 0 on failure, so a plain truth test would not do.
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1)
        throw std::runtime_error("IV용 난수를 얻을 수 없습니다");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return encrypt(plaintext, static_cast<std::uint64_t>(now.count()), iv);
}

std::string FernetKey::encrypt(std::string_view plaintext, std::uint64_t timestamp,
                               const std::array<unsigned char, 16>& iv) const {
    Bytes token;
    token.push_back(kVersion);
    // Highest byte first: 0x01020304 is written as 00 00 00 00 01 02 03 04.
    for (int shift = 56; shift >= 0; shift -= 8) token.push_back(static_cast<unsigned char>(timestamp >> shift));
    token.insert(token.end(), iv.begin(), iv.end());
    const std::optional<Bytes> cipher = aes_cbc(
        true, encryption_, iv.data(), reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size());
    if (!cipher) throw std::runtime_error("AES 암호화에 실패했습니다");
    token.insert(token.end(), cipher->begin(), cipher->end());
    // Signed before the MAC is appended, so it covers the same range that decrypt calls
    // signed_size.
    const Bytes mac = hmac_sha256(signing_, token.data(), token.size());
    token.insert(token.end(), mac.begin(), mac.end());
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(token.data()), token.size()));
}

}  // namespace tovi::vault
