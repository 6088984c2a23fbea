// Operations that later features fill in. They are wired already, so that
// each wiring table is complete; until then they do nothing.
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::loginseting() {}
void WindowClass::process_auto_login_result(const Json&) {}
void WindowClass::poin_re(int, int) {}
void WindowClass::fnc_changed(const QString&, int, int) {}
void WindowClass::firstwo() {}
void WindowClass::tablere(const QString&, long long, int, int) {}
void WindowClass::setup_registration_ui() {}
void WindowClass::setup_periodic_job_check() {}
void WindowClass::pdfup_set(int) {}
void WindowClass::pdfupb_fi() {}
void WindowClass::dirse() {}
void WindowClass::hwsq() {}
void WindowClass::send_email(const QString&, const QString&, const QString&, const QStringList&) {}
void WindowClass::loginb() {}
void WindowClass::logout() {}
void WindowClass::pwck() {}
void WindowClass::pwch() {}
void WindowClass::show_payment_options(const QString&) {}
void WindowClass::errr(int) {}
void WindowClass::dirfind() {}
void WindowClass::run_system_test() {}
void WindowClass::workingg(int) {}
void WindowClass::_show_update_failure_message() {}
void WindowClass::on_tableWidget_5_cellChanged(int, int) {}
void WindowClass::on_pushButton_27_clicked() {}

}  // namespace tovi::app
