// Operations that later features fill in. They are wired already, so that
// each wiring table is complete; until then they do nothing.
#include "app/mainwin/window.h"

namespace tovi::app {

void WindowClass::start_macro_process(const QString&) {}
void WindowClass::on_tab_changed(int) {}

}  // namespace tovi::app
