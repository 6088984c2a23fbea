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

class QSplashScreen;

namespace tovi::app {

// `main` of the unit: prepares Qt, shows the splash unless "--no-splash" is
// on the command line, builds the window 100 ms into the event loop and runs
// it. The event loop's exit code, or 1 when preparing Qt failed.
int main_unit_main();

// Window creation as the start-up timer runs it: builds and shows the
// window; when that fails, once more without the splash.
void create_and_show_main(QSplashScreen* splash);

}  // namespace tovi::app
