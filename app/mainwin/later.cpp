// Operations that later features fill in. They are wired already, so that
// each wiring table is complete; until then they do nothing.
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::poin_re(int, int) {}
void WindowClass::fnc_changed(const QString&, int, int) {}
void WindowClass::firstwo() {}
void WindowClass::tablere(const QString&, long long, int, int) {}
void WindowClass::setup_periodic_job_check() {}
void WindowClass::pdfup_set(int) {}
void WindowClass::pdfupb_fi() {}
void WindowClass::dirse() {}
void WindowClass::hwsq() {}
void WindowClass::show_payment_options(const QString&) {}
void WindowClass::run_system_test() {}
void WindowClass::workingg(int) {}
void WindowClass::_show_update_failure_message() {}
void WindowClass::verck(QWidget*, const QString&, int) {}
void WindowClass::check_system_test_needed() {}
void WindowClass::nexf(const QString&, long long) {}
void WindowClass::pdfup1(const QString&, long long, const QString&) {}
void WindowClass::hwps() {}
void WindowClass::prref() {}
void WindowClass::prre() {}
void WindowClass::nex() {}
void WindowClass::but_en() {}
void WindowClass::open_tovitovi_scan() {}
void WindowClass::on_tableWidget_5_cellChanged(int, int) {}

}  // namespace tovi::app
