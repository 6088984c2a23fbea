/*
 * Draws the account secrets, judges typed sign-up codes and keeps the login token in the per-user
 * registry. SignupCode is a small state machine: issue resets it, and check moves it towards
 * expired or used up, from which only issue or forget brings it back. The caller passes in the
 * time, so no clock is read here.
 */
#include "app/mainwin/account_secrets.h"

#include <QRandomGenerator>

#include "app/mainwin/folders.h"
#include "platform/registry/registry.h"

namespace tovi::app {

QString new_login_token() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString out;
    // Padding keeps the length fixed: the word 0x2a becomes 0000002a, and four words make 32
    // digits.
    for (const quint32 word : words) out += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return out.toLower();
}

// The upper bound is exclusive, so the code has six digits and no leading zero.
QString new_signup_code() { return QString::number(QRandomGenerator::system()->bounded(100000, 1000000)); }

QString new_temporary_password() {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    // 26 + 26 + 10 characters make 62, which leaves out the array's closing null.
    for (int i = 0; i < 10; ++i) out += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return out;
}

void SignupCode::issue(QString code, QString address, Time now) {
    code_ = std::move(code);
    address_ = std::move(address);
    issued_ = now;
    wrong_ = 0;
    expired_ = false;
}

SignupCode::Verdict SignupCode::check(const QString& typed, Time now) {
    if (code_.isEmpty()) return Verdict::none;
    // Tested before the comparison, so even the right code is refused after five wrong ones.
    if (wrong_ >= kWrongTries) return Verdict::used_up;
    // A clock set back before the mail went out cannot vouch for the code either.
    if (expired_ || now - issued_ > kLifetime || now < issued_) {
        // Expiry is remembered, so setting the clock back later does not revive the code.
        expired_ = true;
        return Verdict::expired;
    }
    if (typed == code_) return Verdict::accepted;
    // The fifth wrong try already reports used_up, not wrong.
    return ++wrong_ >= kWrongTries ? Verdict::used_up : Verdict::wrong;
}

std::optional<QString> read_login_token() {
    namespace reg = platform::registry;
    const auto key = reg::machine().open_read(reg::Root::current_user, kUserKey);
    if (!key) return std::nullopt;
    const auto value = key->value(kTokenValue);
    // A value of another registry type counts as missing, so remember_this_pc then draws a new
    // token.
    if (!value || !value->is_text() || value->text.empty()) return std::nullopt;
    return QString::fromStdString(value->text);
}

void write_login_token(const QString& token) {
    namespace reg = platform::registry;
    reg::machine().set_string(reg::Root::current_user, kUserKey, kTokenValue, token.toStdString());
}

}  // namespace tovi::app
