// Operations that later features fill in. They are wired already, so that
// each wiring table is complete; until then they do nothing.
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::loginseting() {}
void WindowClass::process_auto_login_result(const Json&) {}
void WindowClass::setup_registration_ui() {}
void WindowClass::hwsq() {}
void WindowClass::send_email(const QString&, const QString&, const QString&, const QStringList&) {}
void WindowClass::loginb() {}
void WindowClass::logout() {}
void WindowClass::pwck() {}
void WindowClass::pwch() {}
void WindowClass::start_macro_process(const QString&) {}
void WindowClass::on_tab_changed(int) {}
void WindowClass::errr(int) {}
void WindowClass::dirfind() {}
void WindowClass::run_system_test() {}
void WindowClass::_show_update_failure_message() {}
void WindowClass::on_pushButton_27_clicked() {}

}  // namespace tovi::app
