#pragma once
// The event banner picture: downloaded over verified HTTPS only, within 10 s.

#include <QPixmap>
#include <QString>

#include "engine/services/clients.h"

class QPushButton;

namespace tovi::app {

// The picture at `url` scaled to width 900, the server verified against the
// CA bundle of the clients' image host. Throws std::runtime_error when the
// address is not https, the download fails or stalls, or the bytes are not
// a picture.
QPixmap fetch_banner(const Clients& clients, const QString& url);

// Puts the picture on the banner button at its own size and shows it.
void show_banner(QPushButton* banner, const QPixmap& picture);

}  // namespace tovi::app
