/*
 * Turns a relative picture name into a path, a pixmap or an icon, each step built on the one
 * before.
 */
#include "app/mainwin/pictures.h"

#include <QFileInfo>
#include <mutex>
#include <set>

#include "engine/services/files.h"
#include "platform/log/process_log.h"

namespace tovi::app {
namespace {

// A label drawn many times (every row of the job table) reports its gap once.
bool first_report(const QString& relative) {
    // Missing and unreadable files share this set, so a name is logged once in total, whichever
    // gap came first.
    static std::mutex lock;
    static std::set<QString> reported;
    std::lock_guard<std::mutex> hold(lock);
    return reported.insert(relative).second;
}

}  // namespace

QString ui_picture_path(const QString& relative) {
    const QString path = QString::fromStdString(resource_path(relative.toStdString()));
    if (!QFileInfo(path).isFile() && first_report(relative))
        log::warning("그림 파일이 없습니다: " + path.toStdString());
    return path;
}

QPixmap ui_picture(const QString& relative) {
    const QString path = ui_picture_path(relative);
    QPixmap picture(path);
    // A missing file was already handled by ui_picture_path(), so only one that exists but does
    // not decode is reported here.
    if (picture.isNull() && QFileInfo(path).isFile() && first_report(relative))
        log::warning("그림 파일을 읽을 수 없습니다: " + path.toStdString());
    return picture;
}

QIcon ui_icon(const QString& relative) { return QIcon(ui_picture(relative)); }

}  // namespace tovi::app
