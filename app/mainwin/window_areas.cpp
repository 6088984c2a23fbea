// The window's areas: how they are built and linked, and the designed
// operations of each, forwarded in one line.
#include <QMovie>

#include "app/mainwin/account_area.h"
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::make_areas() {
    AccountSeams machine = seams_.account;
    if (!machine.mailer) machine.mailer = window_mailer(*this);
    AccountLinks a;
    a.stop_loading = [this] {
        if (movie1) movie1->stop();
    };
    a.choose_folders = [this] { select_and_save_tovi_folder(); };
    a.check_version = [this](const QString& 루미셈) { verck(this, 루미셈, 0); };
    a.reduce_window = [this] { fnaltpahide(); };
    a.open_window = [this] { loginseting_nomal(); };
    a.wire_after_sign_in = [this] { loginseting(); };
    a.show_event_banner = [this] { update_event_image(); };
    a.recommend_self_test = [this] { check_system_test_needed(); };
    account_ = std::make_unique<AccountArea>(*this, clients_, seams_.ui, std::move(machine), session(), std::move(a));
}

// account
void WindowClass::process_auto_login_result(const Json& rows) { account_->process_auto_login_result(rows); }
void WindowClass::loginb() { account_->loginb(); }
void WindowClass::logout() { account_->logout(); }
void WindowClass::_reset_login_ui() { account_->_reset_login_ui(); }
void WindowClass::loginset(const QString& 설정, const std::optional<Json>& 띄) { account_->loginset(설정, 띄); }
void WindowClass::seth() { account_->seth(); }
void WindowClass::seth_ch() { account_->seth_ch(); }
void WindowClass::fontzz() { account_->fontzz(); }
void WindowClass::dpich() { account_->dpich(); }
void WindowClass::rowcont() { account_->rowcont(); }
void WindowClass::h단선택(const QString& n, int ch) { account_->h단선택(n, ch); }
void WindowClass::setup_registration_ui() { account_->setup_registration_ui(); }
void WindowClass::toggle_email_domain_input() { account_->toggle_email_domain_input(); }
void WindowClass::idvid() { account_->idvid(); }
void WindowClass::pwvre() { account_->pwvre(); }
void WindowClass::pwvpw() { account_->pwvpw(); }
void WindowClass::em() { account_->em(); }
void WindowClass::pin() { account_->pin(); }
void WindowClass::newlog() { account_->newlog(); }
void WindowClass::pwck() { account_->pwck(); }
void WindowClass::pwch() { account_->pwch(); }

}  // namespace tovi::app
