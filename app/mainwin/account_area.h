#pragma once
// The account area of the main window: sign-in three ways (this PC's
// remembered member, the partner named on the command line, the login page)
// and logout (account_signin.cpp); the member's options on the conversion
// page's tabs, applied from and stored as `설정` and `띄` (account_options.cpp);
// sign-up, the forgotten password and the password change (account_signup.cpp).
//
// It owns: whether a member has signed in in this process (a second sign-in
// is refused), the sign-up code last mailed with its address, and whether a
// temporary-password mail is on its way. The member's values themselves are
// the session's. It reaches the machine through AccountSeams and the rest of
// the window through AccountLinks. GUI thread only.

#include <QString>
#include <functional>
#include <optional>

#include "app/mainwin/account_platform.h"
#include "app/mainwin/account_secrets.h"
#include "app/mainwin/area.h"

namespace tovi::app {

// What sign-in asks of the rest of the window; an empty one is skipped.
struct AccountLinks {
    // The start page's loading animation, stopped when a sign-in ends.
    std::function<void()> stop_loading;
    // Asks the member for the two output folders.
    std::function<void()> choose_folders;
    // The version check at sign-in, for the member class given.
    std::function<void(const QString& 루미셈)> check_version;
    // The reduced window of partner accounts, or the full one with its menu.
    std::function<void()> reduce_window;
    std::function<void()> open_window;
    // The post-login wiring.
    std::function<void()> wire_after_sign_in;
    // The event banner, and the self-test's recommendation.
    std::function<void()> show_event_banner;
    std::function<void()> recommend_self_test;
};

class AccountArea : public WindowArea {
    Q_OBJECT
public:
    AccountArea(QWidget& form, Clients clients, Seams seams, AccountSeams machine, SessionState& session,
                AccountLinks links, QObject* parent = nullptr);

    // --- sign-in and logout
    // The start-up query's answer for this PC's token; with no member, the
    // partner named on the command line, else the login page.
    void process_auto_login_result(const Json& rows);
    void loginb();
    // Stops the workers the session holds, forgets this PC's token and ends the process.
    void logout();
    void _reset_login_ui();
    bool signed_in_once() const { return signed_in_once_; }

    // --- options
    void loginset(const QString& 설정, const std::optional<Json>& 띄);
    void seth();
    void seth_ch();
    void fontzz();
    void dpich();
    void rowcont();
    void h단선택(const QString& n, int ch = 0);
    // The option string the widgets hold now.
    QString option_string() const;
    // Shows the widgets the checked options unlock.
    void apply_option_visibility();
    // Every option widget stores the options when it changes (part of the post-login wiring).
    void connect_option_handlers();

    // --- sign-up and passwords
    void setup_registration_ui();
    void toggle_email_domain_input();
    void idvid();
    void pwvre();
    void pwvpw();
    void em();
    void pin();
    void newlog();
    void pwck();
    void pwch();
    // The end of the temporary-password mail (true when it was delivered).
    void password_mail_reported(bool sent);

    // The machine as this area sees it; tests put a real look-up or mailer here.
    AccountSeams& machine() { return machine_; }

private:
    void apply_options(const QString& 설정, const std::optional<Json>& 띄);
    void store_options(const QString& 설정, const Json& 띄);
    // Takes a member row into the session; false when the row is no member.
    bool take_member_row(const Json& row);
    void read_member_folders();
    void finish_member_folders();
    void push_member_into_engine();
    void remember_this_pc(bool remember);
    // The address field's editing ended: em() unless this address was checked last.
    void address_left();
    void invalidate_address();
    // Empties the password-change page's passwords and messages.
    void clear_password_change();
    bool registration_accepted() const;
    QString address_entered() const;
    void stop_loading();

    AccountSeams machine_;
    AccountLinks links_;
    bool signed_in_once_ = false;
    SignupCode code_;
    // The address em() last came to a verdict on; empty after an edit.
    QString checked_address_;
    bool password_mail_pending_ = false;
};

}  // namespace tovi::app
