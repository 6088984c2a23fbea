#pragma once
// A thread that runs one gateway statement and reports by signal.
//
// Built on the GUI thread with the window as parent; run() works on its own
// thread, only calls the gateway of its clients (the window's, unless others
// are handed in) and emits (queued to the GUI thread). It deletes itself
// once its thread has ended, never before.

#include <QString>
#include <QThread>

#include "app/mainwin/session_state.h"
#include "engine/services/clients.h"

Q_DECLARE_METATYPE(tovi::app::Json)

namespace tovi::app {

class WindowClass;

class SqlWorker : public QThread {
    Q_OBJECT
public:
    SqlWorker(QString sql_template, Json params, QString identifier, QObject* parent, Clients clients);
    // On the window's clients.
    SqlWorker(QString sql_template, Json params, QString identifier, WindowClass* window);

    const QString sql_template;
    const Json params;
    const QString identifier;

signals:
    // The gateway's rows (possibly none).
    void finished(const tovi::app::Json& rows, const QString& identifier);
    void error(const QString& message, const QString& identifier);

protected:
    void run() override;

private:
    const Clients clients_;
};

}  // namespace tovi::app
