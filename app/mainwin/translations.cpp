/*
 * Tries the program's own folder before Qt's and installs the first catalogue that loads.
 */
#include "app/mainwin/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {

bool load_qt_translations(QCoreApplication& app) {
    const QString folders[] = {QString::fromStdString(resource_path("translations")),
                               QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    // `app` owns the translator, which must outlive this call because Qt keeps only the pointer;
    // when neither folder has the catalogue it is deleted below.
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_ko"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    log::warning("Qt 한국어 번역(qtbase_ko)을 찾을 수 없어 Qt의 기본 단추와 대화상자가 영어로 표시됩니다");
    return false;
}

}  // namespace tovi::app
