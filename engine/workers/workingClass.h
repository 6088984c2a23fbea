#pragma once
// The job poller: follows the member's jobs at the OCR service, has finished
// results stored on the server, charges points and reports by signal.
//
// Built and owned on the GUI thread; run() works on its own thread and
// reports only through the signals below (queued to the GUI thread).
//
// Not built yet: only the class and its signals exist; run() does nothing.

#include <QString>
#include <QThread>

namespace tovi {

class workingClass : public QThread {
    Q_OBJECT
public:
    explicit workingClass(QObject* parent = nullptr) : QThread(parent) {}

signals:
    // Point balance, outcome (1 bad page range, 2 result ready, 3 other OCR
    // error, 9 end of a polling run), file name or state word, message.
    void wor(int 포인트, int 결과, QString 파일명, QString 메시지);
    void worerr(QString 메시지);
    // Job serial, percent.
    void pring(QString 일련, int 퍼센트);

protected:
    void run() override {}
};

}  // namespace tovi
