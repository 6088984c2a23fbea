#pragma once
// Secrets the account pages draw, all from the system's cryptographically
// secure source: the remembered-login token, the sign-up code and the
// temporary password. None of them is ever logged.

#include <QString>
#include <chrono>
#include <optional>

namespace tovi::app {

// 128 random bits as 32 lower-case hex digits.
QString new_login_token();
// A whole number from 100000 to 999999, uniformly.
QString new_signup_code();
// 10 characters from the ASCII letters of both cases and the digits.
QString new_temporary_password();

// The sign-up code last mailed. It is held here only, never in a widget, and
// is good for the address it went to, for ten minutes and for fewer than
// kWrongTries wrong tries; an expired or used-up code is refused until a new
// one is issued.
class SignupCode {
public:
    using Time = std::chrono::system_clock::time_point;
    static constexpr std::chrono::minutes kLifetime{10};
    static constexpr int kWrongTries = 5;

    enum class Verdict { accepted, none, wrong, expired, used_up };

    // Replaces any earlier code.
    void issue(QString code, QString address, Time now);
    // Checks a typed code; a wrong one counts as a try.
    Verdict check(const QString& typed, Time now);
    void forget() { *this = SignupCode(); }
    const QString& address() const { return address_; }

private:
    QString code_;
    QString address_;
    Time issued_{};
    int wrong_ = 0;
    bool expired_ = false;
};

// The value name of this PC's token under the program's per-user key.
inline constexpr const char* kTokenValue = "자동로그인";

// This PC's token; nothing when it is missing or empty. Throws when the
// store cannot be read.
std::optional<QString> read_login_token();
// Stores the token. Throws when the store cannot be written.
void write_login_token(const QString& token);

}  // namespace tovi::app
