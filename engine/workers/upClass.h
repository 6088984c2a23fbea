#pragma once
// The upload worker: normalises oversize PDF pages to A4, uploads each PDF to
// the OCR service, creates the job rows and reports each file by signal.
//
// Built and owned on the GUI thread; run() works on its own thread and
// reports only through upii (queued to the GUI thread).
//
// Not built yet: only the class and its signals exist; run() does nothing.

#include <QString>
#include <QThread>

namespace tovi {

class upClass : public QThread {
    Q_OBJECT
public:
    explicit upClass(QObject* parent = nullptr) : QThread(parent) {}

signals:
    // Job id, or a text beginning with "실패" and the reason; 1 uploaded,
    // 0 failed; upload-list row. Sent once more after the last file with
    // "pdfid".
    void upii(QString 결과, int 성공, int 행);

protected:
    void run() override {}
};

}  // namespace tovi
