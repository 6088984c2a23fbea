#pragma once
// The program's pictures and animations under "ui_img/" beside it. Every
// picture the window shows is found through here, so a file missing from the
// data folder (or one Qt cannot read) is logged, once per name, instead of
// leaving an empty label without a word. GUI thread only.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tovi::app {

// The full path of `relative` ("ui_img/suc.png"); logs a warning the first
// time a missing file is asked for.
QString ui_picture_path(const QString& relative);

// The picture, or a null picture (logged once) when it is missing or cannot be decoded.
QPixmap ui_picture(const QString& relative);
QIcon ui_icon(const QString& relative);

}  // namespace tovi::app
