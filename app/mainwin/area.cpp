/*
 * Gives an area its database calls, made with the area's own clients, and its page switching.
 */
#include "app/mainwin/area.h"

#include <QStackedWidget>

#include "app/mainwin/gateway.h"

namespace tovi::app {

WindowArea::WindowArea(QWidget& form, Clients clients, Seams seams, SessionState& session, QObject* parent)
    : QObject(parent), form_(form), clients_(std::move(clients)), seams_(std::move(seams)), session_(session) {}

// The app:: prefix is needed: a bare query would find this member instead of the gateway function.
std::optional<Json> WindowArea::query(const std::string& sql, const Json& params) const {
    return app::query(clients_, sql, params);
}

std::optional<Json> WindowArea::mysqll_any(const std::string& sql, const Json& params) const {
    return app::mysqll_any(clients_, sql, params);
}

// QStackedWidget ignores an index that has no page.
void WindowArea::set_page(int page) const {
    if (auto* stack = w<QStackedWidget>(QStringLiteral("stackedWidget"))) stack->setCurrentIndex(page);
}

}  // namespace tovi::app
