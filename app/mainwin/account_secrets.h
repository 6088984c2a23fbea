#pragma once
// Secrets the account pages draw, all from the system's cryptographically
// secure source: the remembered-login token, the sign-up code and the
// temporary password. None of them is ever logged.

#include <QString>
#include <optional>

namespace tovi::app {

// 128 random bits as 32 lower-case hex digits.
QString new_login_token();
// A whole number from 100000 to 999999, uniformly.
QString new_signup_code();
// 10 characters from the ASCII letters of both cases and the digits.
QString new_temporary_password();

// The value name of this PC's token under the program's per-user key.
inline constexpr const char* kTokenValue = "자동로그인";

// This PC's token; nothing when it is missing or empty. Throws when the
// store cannot be read.
std::optional<QString> read_login_token();
// Stores the token. Throws when the store cannot be written.
void write_login_token(const QString& token);

}  // namespace tovi::app
