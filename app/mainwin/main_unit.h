#pragma once
// The main unit's two entry points, found by name by the program's entry.
//
//   tovi_mainwin_init(argc, argv, &error): the load-time steps; 0 on
//     success, otherwise 1 and *error a malloc'd text (freed by the caller).
//   tovi_mainwin_main(): runs the application (start-up, event loop) and
//     returns the process exit code.

extern "C" {
__attribute__((visibility("default"))) int tovi_mainwin_init(int argc, char** argv, char** error_out);
__attribute__((visibility("default"))) int tovi_mainwin_main();
}

#include <QByteArray>

#include "platform/errorbox/error_box.h"

class QSplashScreen;

namespace tovi::app {

// `main` of the unit: prepares Qt, shows the splash unless "--no-splash" is
// on the command line, builds the window from `form` 100 ms into the event
// loop and runs it. The event loop's exit code, or 1 when preparing Qt failed
// (shown in `box`).
int main_unit_main(const QByteArray& form, const platform::errorbox::Handler& box = platform::errorbox::show);

// The box of a failed start ("시작 오류"), after the log record; true when
// `box` showed it.
bool report_start_failure(const std::string& e, const platform::errorbox::Handler& box);

// Window creation as the start-up timer runs it: builds and shows the
// window from `form`; when that fails, once more without the splash.
void create_and_show_main(QSplashScreen* splash, const QByteArray& form);

}  // namespace tovi::app
