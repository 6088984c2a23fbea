#pragma once
// Qt's own texts in Korean: the standard buttons of message boxes and button
// boxes ("예", "아니요", "취소"), the file and folder dialogs. The catalogue
// "qtbase_ko" is looked for in the folder "translations" beside the program,
// then in Qt's translations folder. GUI thread, once, after the application
// object exists.

class QCoreApplication;

namespace tovi::app {

// Installs the catalogue on `app`; false, with one warning in the log, when
// none was found (Qt's texts then stay in English).
bool load_qt_translations(QCoreApplication& app);

}  // namespace tovi::app
