#pragma once
// The form description "ui_img/토비토비노트.ui" and the widgets built from it.
//
// The window takes its form from a FormSource, asked anew at every build (a
// failed build may be tried again after the source was mended); the areas
// work on whatever widget holds the form's widgets, so a test builds the form
// alone with build_form and hands it to one area. GUI thread only.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QMainWindow;

namespace tovi::app {

using FormSource = std::function<QByteArray()>;

// Reads and checks the form at `path` (throws when missing or not a form).
QByteArray read_form(const QString& path);
// The form of the program's data folder, read when asked.
FormSource data_folder_form();
// The form as a main window of its own, its connections by name not made;
// throws with Qt's reason when the description cannot be built.
std::unique_ptr<QMainWindow> build_form(const QByteArray& description);

}  // namespace tovi::app
