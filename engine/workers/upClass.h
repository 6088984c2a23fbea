#pragma once
// The upload worker: sends one batch of the member's PDFs to the math OCR
// service, one after the other, and records each accepted file as a job row
// in state "해독중".
//
// Threads: built on the GUI thread, which connects upii and then calls
// start(); run() and upload() work on the worker's own thread and report only
// through upii (queued to the GUI thread). stop() only asks the thread to
// quit: a started batch always works through all of its files. The worker
// serves one batch; the next batch gets a new worker.
//
// Per file: oversize pages are redrawn onto A4 in a temporary copy, which is
// sent instead and deleted after the upload whatever its outcome; the reply's
// "pdf_id" must be in the service's character set; the job row's INSERT is
// checked and tried a second time before the file is reported failed.

#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include "engine/services/clients.h"
#include "engine/workers/worker_clock.h"

namespace tovi {

class upClass : public QThread {
    Q_OBJECT
public:
    // Five parallel lists, one entry per upload-list row; `rowi` is the index
    // of the last row (the batch holds rowi + 1 files; -1 means none). Copies
    // the member id and number, the version and the lite flag from the engine
    // state now.
    upClass(QStringList file, QStringList page, QStringList 파명, QStringList 작업pa, QStringList p단, int rowi,
            Clients clients = Clients::process_default(), WorkerClock clock = {});

    // Sends file i and records it: "성공" (a text) when accepted, 300 after an
    // upload error, 400 when the service gave an empty document id, 500 when
    // the job row could not be written.
    QVariant upload(int i);
    // The path to send for `src_path`: an A4 copy when it has oversize pages.
    static QString _scale_pdf_to_a4_if_needed(const QString& src_path);
    // Asks the thread to quit; the batch goes on.
    void stop();

    // The options object sent with a file as "options_json", keys in the
    // service's order; "page_ranges" only when `page` is not empty.
    static std::string options_json(const QString& page);

signals:
    // Per file: (document id, 1, i), ("실패:API 업로드 오류", 0, i),
    // ("실패:API 업로드 실패", 0, i) or ("실패:작업 등록 오류", 0, i); after
    // the last file ("pdfid", 1, number of files).
    void upii(QString 결과, int 성공, int 행);

protected:
    void run() override;

private:
    QStringList file, page, 파명, 작업pa, p단;
    int rowi;
    std::string g_id;
    long long g_고유번호;
    std::string g_버전;
    bool g_is_lite_mode;
    Clients clients_;
    WorkerClock clock_;
};

}  // namespace tovi
