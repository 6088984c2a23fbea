#pragma once
// What every area of the main window stands on: the widget that holds the
// form's widgets (the window itself, or a form built alone in a test), the
// window's clients and seams, and the session. An area finds the form's
// widgets by object name, as the window does, and shows its boxes over the
// form.
//
// Each area owns its own state; what it needs of the rest of the window comes
// in as a small table of callbacks (its "links"), filled by the window, empty
// where a test does not care. GUI thread only.

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "app/mainwin/seams.h"
#include "app/mainwin/session_state.h"
#include "engine/services/clients.h"

namespace tovi::app {

class WindowArea : public QObject {
public:
    // `form` and `session` outlive the area.
    WindowArea(QWidget& form, Clients clients, Seams seams, SessionState& session, QObject* parent = nullptr);

    // The form's widget or action named `name`, or nullptr.
    template <class T>
    T* w(const QString& name) const {
        return form_.findChild<T*>(name);
    }
    QWidget& form() const { return form_; }
    const Clients& clients() const { return clients_; }
    const Seams& seams() const { return seams_; }
    SessionState& session() const { return session_; }

    // The gateway calls of gateway.h on the area's clients.
    std::optional<Json> query(const std::string& sql, const Json& params = Json()) const;
    std::optional<Json> mysqll_any(const std::string& sql, const Json& params = Json()) const;
    // Shows page `page` of stackedWidget.
    void set_page(int page) const;

protected:
    // Connects `signal` of widget `name` to `slot` when the form has it.
    template <class W, class Signal, class Slot>
    void wire(const QString& name, Signal signal, Slot slot) {
        if (auto* widget = w<W>(name)) connect(widget, signal, this, slot);
    }

private:
    QWidget& form_;
    const Clients clients_;
    const Seams seams_;
    SessionState& session_;
};

}  // namespace tovi::app
