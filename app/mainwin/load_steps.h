#pragma once
// The main unit's load-time steps and its Qt environment set-up.
//
// run_load_steps runs once on the main thread before any Qt application
// object exists (the engine library is already loaded with this unit, and
// has read the settings vault). It throws std::runtime_error when the start
// cannot go on: the teacher lookup without a gateway answer, or a form file
// that is missing or not a Qt Designer form.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/services/clients.h"

namespace tovi::app {

// Argument 1 of the command line without the program name: the first
// argument that is not an option (options begin with "--"); "" when none.
QString argument_one(const QStringList& arguments);

// Steps 2 to 10, with `arguments` the command line without the program name;
// the teacher lookup asks the gateway of `clients`. Gives the form read in
// the last step, which the window is built from.
QByteArray run_load_steps(const QStringList& arguments, const Clients& clients = Clients::process_default());

// The command line handed to the unit (program name first).
QStringList& command_line();

// Chooses Qt's plug-in folder and publishes it (QT_PLUGIN_PATH and
// QT_QPA_PLATFORM_PLUGIN_PATH unless already set); "" when none was found.
QString _configure_qt_plugin_paths();
// Pins Qt's scaling variables to 1.
void suppress_qt_warnings();
// Flips the mode, pushes it into the engine and returns the new value.
bool toggle_mode();

}  // namespace tovi::app
