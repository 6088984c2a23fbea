#pragma once
// One SMTP delivery on libcurl: connect (time-out), EHLO, STARTTLS (required:
// a server that offers none fails before any login), EHLO, AUTH, one
// envelope, DATA, QUIT. The certificate and host name are verified against
// the CA bundle. Any thread; blocks it for the exchange.

#include <stdexcept>
#include <string>

namespace tovi::app {

struct SmtpTarget {
    std::string host;
    int port = 587;
    std::string user;
    std::string password;
    std::string ca_bundle;  // "" for the default store
    long timeout_ms = 20000;
};

// Throws std::runtime_error with libcurl's reason (never the password).
void smtp_send(const SmtpTarget& target, const std::string& from, const std::string& to, const std::string& message);

}  // namespace tovi::app
