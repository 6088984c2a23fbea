#include "app/mainwin/form.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <stdexcept>

#include "engine/services/files.h"

namespace tovi::app {

QByteArray read_form(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("form file cannot be read: " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    QXmlStreamReader xml(bytes);
    bool is_form = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && !is_form) {
            if (xml.name() != QLatin1String("ui")) break;
            is_form = true;
        }
    }
    if (!is_form || xml.hasError())
        throw std::runtime_error("form file is not a Qt Designer form: " + path.toStdString() +
                                 (xml.hasError() ? ": " + xml.errorString().toStdString() : std::string()));
    return bytes;
}

FormSource data_folder_form() {
    return [] { return read_form(QString::fromStdString(resource_path("ui_img/토비토비노트.ui"))); };
}

std::unique_ptr<QMainWindow> build_form(const QByteArray& description) {
    // The form holds Qt's own widgets only. A loader loads every Designer plugin of the library paths
    // when it is made, and those (the web view, the Quick widget) would bring WebKit, Qt Quick and an
    // OpenGL stack into the program for nothing: so it is made while no library path is set.
    const QStringList library_paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QUiLoader loader;
    QCoreApplication::setLibraryPaths(library_paths);
    loader.setWorkingDirectory(QDir(QString::fromStdString(resource_path("ui_img"))));
    QByteArray bytes = description;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QWidget* loaded = loader.load(&buffer, nullptr);
    std::unique_ptr<QMainWindow> form(qobject_cast<QMainWindow*>(loaded));
    if (!form) {
        delete loaded;
        throw std::runtime_error("form cannot be built: " + loader.errorString().toStdString());
    }
    return form;
}

}  // namespace tovi::app
