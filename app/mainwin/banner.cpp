/*
 * Downloads a banner picture and puts it on a button; fetch_banner throws on every failure it
 * detects, so show_banner only ever has to deal with a finished picture.
 */
#include "app/mainwin/banner.h"

#include <QPushButton>
#include <QUrl>
#include <stdexcept>

#include "app/mainwin/off_gui.h"
#include "engine/services/web_client.h"

namespace tovi::app {

QPixmap fetch_banner(const Clients& clients, const QString& url) {
    if (QUrl(url).scheme().toLower() != QLatin1String("https"))
        throw std::runtime_error("배너 주소가 https가 아닙니다");
    web::Request get;
    get.url = url.toStdString();
    get.timeout_ms = 10000;
    get.connect_timeout_ms = 10000;
    get.ca_bundle = clients.images->settings().ca_bundle;
    // The lambda may refer to the local request because off_gui hands back the finished reply.
    const web::Response reply = off_gui([&get] { return web::perform(get); });
    if (!reply.ok) throw std::runtime_error("배너를 받을 수 없습니다 (" + reply.kind + ")");
    if (!reply.success()) throw std::runtime_error("배너 응답 상태 " + std::to_string(reply.status));
    QPixmap picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(reply.body.data()), static_cast<uint>(reply.body.size())))
        throw std::runtime_error("배너가 그림이 아닙니다");
    // Height follows the width: 1800x600 becomes 900x300, and a narrower picture is enlarged.
    return picture.scaledToWidth(900, Qt::SmoothTransformation);
}

void show_banner(QPushButton* banner, const QPixmap& picture) {
    banner->setText(QString());
    banner->setIcon(QIcon(picture));
    // Without this the button would shrink the picture to its default icon size.
    banner->setIconSize(picture.size());
    banner->setStyleSheet(QStringLiteral("border:0px;"));
    banner->show();
}

}  // namespace tovi::app
