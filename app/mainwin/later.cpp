// Operations that later features fill in. They are wired already, so that
// each wiring table is complete; until then they do nothing.
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::hwsq() {}
void WindowClass::start_macro_process(const QString&) {}
void WindowClass::on_tab_changed(int) {}
void WindowClass::run_system_test() {}
void WindowClass::_show_update_failure_message() {}
void WindowClass::verck(QWidget*, const QString&, int) {}
void WindowClass::check_system_test_needed() {}

}  // namespace tovi::app
