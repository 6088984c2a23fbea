#pragma once
// What the account pages need of the machine and the mail worker, one seam
// each: the MX look-up of a mail domain, the PC's MAC address, and the two
// mails (sign-up code, temporary password). Handed to the window with its
// other seams; default_account_seams() gives the real ones, tests hand in
// fakes. GUI thread only.

#include <QString>
#include <memory>
#include <optional>

namespace tovi::app {

class WindowClass;

class MxResolver {
public:
    virtual ~MxResolver() = default;
    // True when `domain` has at least one MX record. False for no such
    // domain, no MX record, no answer or a time-out. Blocks the caller.
    virtual bool has_mx(const QString& domain) = 0;
};

class MacSource {
public:
    virtual ~MacSource() = default;
    // Six two-digit lower-case hex groups joined by ":", or nothing.
    virtual std::optional<QString> mac() = 0;
};

class AccountMailer {
public:
    virtual ~AccountMailer() = default;
    // A plain-text mail (the sign-up code), sent in the background.
    virtual void send(const QString& to, const QString& subject, const QString& body) = 0;
    // The temporary-password mail; the mail worker's end reaches the account
    // area through AccountArea::password_mail_reported.
    virtual void send_temporary_password(const QString& to, const QString& temp_pw) = 0;
};

struct AccountSeams {
    std::shared_ptr<MxResolver> mx;
    std::shared_ptr<MacSource> mac;
    std::shared_ptr<AccountMailer> mailer;
};

// The real seams. The MX look-up asks the DNS server named by the setting
// TOVI_MX_RESOLVER ("address:port", IPv4) when it is set, else the system's
// resolvers. No mailer: the window then sends through its own support mail
// (window_mailer).
AccountSeams default_account_seams();
// The mails sent through `window`'s support mail.
std::shared_ptr<AccountMailer> window_mailer(WindowClass& window);

// QDnsLookup with this limit, in milliseconds.
inline constexpr int kMxTimeoutMs = 5000;

// The first interface that is not a loopback and has a hardware address.
std::optional<QString> first_mac_address();

}  // namespace tovi::app
