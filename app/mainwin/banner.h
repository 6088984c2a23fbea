#pragma once
// The event banner picture: downloaded over verified HTTPS only, within 10 s.

#include <QPixmap>
#include <QString>

class QPushButton;

namespace tovi::app {

// The picture at `url` scaled to width 900. Throws std::runtime_error when
// the address is not https, the download fails or stalls, or the bytes are
// not a picture.
QPixmap fetch_banner(const QString& url);

// Puts the picture on the banner button at its own size and shows it.
void show_banner(QPushButton* banner, const QPixmap& picture);

}  // namespace tovi::app
