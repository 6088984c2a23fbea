#pragma once
// Checking a downloaded program's code signature before it is started, in
// place of the Windows Authenticode check.
//
// A file passes only when all of these hold:
//   - it carries an Authenticode signature whose digest matches the file as
//     it is now (one changed byte fails it);
//   - the signing certificate chains to a root in `trust_store` (a PEM file
//     of trusted roots, named by a deployment setting);
//   - the signature has exactly one signer, whose certificate subject has
//     exactly one common name (CN), and that CN, read as UTF-8, equals
//     `publisher` byte for byte: no case folding, no trimming, no wildcard,
//     no match on other parts of the subject.
//
// On this platform the first two checks run `osslsigncode verify` (found on
// PATH, started directly with an argument list, bounded by `limit`); the
// signer is then read from the signature with OpenSSL. A Windows layer would
// call WinVerifyTrust and read the signer from the same signature.
// Any thread; blocks it for the check.

#include <chrono>
#include <string>

namespace tovi::platform::codesign {

struct Verdict {
    bool trusted = false;
    std::string signer;  // the signer's CN when it could be read
    std::string reason;  // why the file failed; "" when trusted
};

Verdict verify(const std::string& file, const std::string& publisher, const std::string& trust_store,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tovi::platform::codesign
