#pragma once
// The member's point balance, asked of the web host on a thread of its own.
//
// Built on the GUI thread; run() posts the form and emits once: point_result
// with the balance, or point_failed with the reason (the caller keeps the
// balance it had). It deletes itself once its thread has ended.

#include <QString>
#include <QThread>

namespace tovi::app {

class PointQueryThread : public QThread {
    Q_OBJECT
public:
    PointQueryThread(QString ftp_url, QString user_id, long long member_id, QString ca_bundle,
                     QObject* parent = nullptr);

    const QString ftp_url;
    const QString user_id;
    const long long member_id;

signals:
    void point_result(int balance);
    void point_failed(QString error);

protected:
    void run() override;

private:
    QString ca_bundle_;
};

}  // namespace tovi::app
